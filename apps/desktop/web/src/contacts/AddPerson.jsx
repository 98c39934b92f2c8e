// "Kişi ekle": finds someone by user name, id or contact link (or sends the
// join request of an invite link), shows the result card with the nickname
// field and the ways to start, and the user's own id and name to pass on.
import { useEffect, useRef } from 'preact/hooks';
import { openSavedMessages } from '../accounts/saved_messages.js';
import { errorText, parseTarget, shareText, targetHint } from '../api/index.js';
import { api } from '../api/commands.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { callEngine } from '../calls/engine.js';
import { tr } from '../i18n/translate.js';
import { copyText } from '../rows/message_actions.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { groupedId } from '../text/names.js';
import { dialogEntry } from '../ui/dialogs.js';
import { useFocusOnMount } from '../ui/focus_on_mount.js';
import { addStore } from './add_store.js';
import { inviteReceiverText, NICKNAME_MAX_CHARS, nicknameToSave, readInviteLink, resultCard } from './add_rules.js';

/** Opens the conversation with `found` (and a call with `call` "voice"/"video"), keeping a changed nickname. */
async function start(found, card, nickname, call, onClose) {
  try {
    let view = await api.openConversation(found.userId, found.username ?? null);
    const nick = nicknameToSave(nickname, card.nickname);
    if (nick !== null) view = await api.setContact(found.userId, { nickname: nick });
    mainStore.onContact(view);
    onClose();
    await mainStore.open(found.userId);
    if (call) callEngine.startCall(found.userId, call === 'video');
  } catch (error) {
    addStore.setError(errorText(error));
  }
}

function ResultCard({ found, onClose }) {
  const convs = useField(mainStore, 'convs');
  const nickname = useField(addStore, 'nickname');
  const ownId = mainStore.ownId();
  const card = resultCard(found, ownId, convs);
  const conv = convs.get(found.userId);
  const openSaved = () => {
    onClose();
    openSavedMessages();
  };
  return (
    <div class="result-card">
      <div class="result-head">
        <Avatar id={found.userId} user={card.own ? null : found.userId} name={card.title} ver={card.own ? mainStore.get().app?.avatarVer : conv?.avatarVer} size={56} />
        <div class="result-text">
          <bdi class="result-title">{card.title}</bdi>
          <span class="muted">{card.line}</span>
          {card.listed && <span class="tag">{tr('Zaten sohbet listende')}</span>}
        </div>
      </div>
      {card.own ? (
        <button type="button" class="btn primary" onClick={openSaved}>
          {tr("Kayıtlı Mesajlar'ı aç")}
        </button>
      ) : (
        <>
          <label class="field">
            <span class="field-label">{tr('Bu kişiyi şu adla kaydet (isteğe bağlı)')}</span>
            <input
              class="text"
              maxLength={NICKNAME_MAX_CHARS}
              placeholder={tr('ör. Ayşe (iş)')}
              value={nickname}
              onInput={(event) => addStore.setNickname(event.currentTarget.value)}
            />
            <span class="field-note">{tr('Bu ad yalnızca senin cihazında görünür; kişiye bildirilmez.')}</span>
          </label>
          <div class="row-buttons">
            <button type="button" class="btn primary" onClick={() => start(found, card, nickname, null, onClose)}>
              {card.exists ? tr('Sohbete git') : tr('Mesaj yaz')}
            </button>
            <button type="button" class="btn secondary" onClick={() => start(found, card, nickname, 'voice', onClose)}>
              {tr('Sesli ara')}
            </button>
            <button type="button" class="btn secondary" onClick={() => start(found, card, nickname, 'video', onClose)}>
              {tr('Görüntülü')}
            </button>
          </div>
          <p class="muted small">
            {tr('Sohbet başlayınca adın ve fotoğrafın ona şifreli gönderilir. Kimlerin sana yazabileceğini gizlilik ayarların belirler.')}
          </p>
        </>
      )}
    </div>
  );
}

// What the typed text is, and for an invite link what it claims and where it goes.
function Hint({ target, text }) {
  const convs = useField(mainStore, 'convs');
  const hint = targetHint(target.kind);
  // Untrimmed: the reader trims as the back end does.
  const link = target.kind === 'group' ? readInviteLink(text) : null;
  return (
    <>
      {hint && <p class={target.kind === 'bad' ? 'field-note warn' : 'field-note'}>{hint}</p>}
      {link && (
        <p class="field-note invite-claim">
          {link.name && <bdi class="invite-name">“{link.name}”</bdi>} <span>{inviteReceiverText(link.inviter, convs, mainStore.ownId())}</span>
        </p>
      )}
    </>
  );
}

function Joined({ joined }) {
  const convs = useField(mainStore, 'convs');
  const link = readInviteLink(joined.link);
  return (
    <div class="result-card joined">
      <p>{tr('“{name}” grubuna katılma isteği gönderildi.', { name: joined.name })}</p>
      {link && <p class="muted">{inviteReceiverText(link.inviter, convs, mainStore.ownId())}</p>}
      <p class="muted">{tr('Grup herkese açıksa birkaç saniye içinde, değilse yönetici onaylayınca sohbet listende görünür.')}</p>
    </div>
  );
}

function FindMe() {
  const app = useField(mainStore, 'app');
  if (!app?.userId) return null;
  const getName = () => mainStore.setModal('settings');
  return (
    <section class="find-me">
      <h3 class="settings-heading">{tr('Arkadaşların seni nasıl bulur?')}</h3>
      <p class="muted">{tr('Bunlardan birini paylaş:')}</p>
      <div class="row-buttons">
        <button type="button" class="id-chip own-id" title={tr('Kopyala')} onClick={() => copyText(app.userId, tr('ID kopyalandı'))}>
          {groupedId(app.userId)}
        </button>
        {app.username ? (
          <button type="button" class="id-chip" title={tr('Kopyala')} onClick={() => copyText('@' + app.username, tr('Kullanıcı adı kopyalandı'))}>
            @{app.username}
          </button>
        ) : (
          dialogEntry('settings') && (
            <button type="button" class="link-button" onClick={getName}>
              {tr('+ Kullanıcı adı al (akılda kalır)')}
            </button>
          )
        )}
      </div>
      <button type="button" class="btn secondary" onClick={() => copyText(shareText(app.userId, app.username ?? null), tr('Davet metni kopyalandı'))}>
        {tr('Davet mesajını kopyala')}
      </button>
    </section>
  );
}

export default function AddPerson({ onClose }) {
  const text = useField(addStore, 'text');
  const busy = useField(addStore, 'busy');
  const error = useField(addStore, 'error');
  const found = useField(addStore, 'found');
  const joined = useField(addStore, 'joined');
  const field = useRef(null);
  useFocusOnMount(field);
  useEffect(() => () => addStore.reset(), []);
  const target = parseTarget(text);
  const blocked = busy || target.kind === 'empty' || target.kind === 'bad';
  const nicknameOf = (answer) => mainStore.get().convs.get(answer.userId)?.nickname ?? '';
  const submit = (event) => {
    event.preventDefault();
    if (!blocked) addStore.submit(nicknameOf);
  };
  return (
    <div class="add-person">
      <p class="muted">
        {tr("Lumbrio'ta rehber ya da telefon numarası yok. Bir kişiyi ")}
        <b>{tr('kullanıcı adı')}</b>
        {tr(' ya da paylaştığı ')}
        <b>{tr('bağlantı')}</b>
        {tr(' ile bulursun.')}
      </p>
      <form class="field-row" onSubmit={submit}>
        <input
          ref={field}
          class="text"
          spellcheck={false}
          placeholder={tr('@kullanici_adi, ABCD-EFGH-JKMN ya da bağlantı')}
          value={text}
          onInput={(event) => addStore.setText(event.currentTarget.value)}
        />
        <button type="submit" class="btn primary" disabled={blocked}>
          {busy ? <span class="spinner" /> : target.kind === 'group' ? tr('Katıl') : tr('Bul')}
        </button>
      </form>
      <Hint target={target} text={text} />
      {error && <p class="field-note warn error-line">{error}</p>}
      {joined && <Joined joined={joined} />}
      {found && <ResultCard found={found} onClose={onClose} />}
      <FindMe />
      <p class="muted small">{tr("Sunucu yalnızca kullanıcı adını ve ID'yi eşleştirir; adını, fotoğrafını ve kimlerle konuştuğunu bilmez.")}</p>
    </div>
  );
}
