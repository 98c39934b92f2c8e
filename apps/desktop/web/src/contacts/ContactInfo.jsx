// "Kişi bilgisi" of a one-to-one conversation: who it is, how to reach them,
// the shared media, the nickname the user gave, and the conversation actions.
import { useRef, useState } from 'preact/hooks';
import { api, errorText } from '../api/index.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { SharedMedia } from '../attachments/SharedMedia.jsx';
import { callEngine } from '../calls/engine.js';
import { clearChat, toggleBlock, toggleMute } from '../conversation_dialogs/actions.jsx';
import { tr } from '../i18n/translate.js';
import { presenceText } from '../pane/header_texts.js';
import { copyText } from '../rows/message_actions.js';
import { isMuted } from '../store/conversation_marks.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { useNow } from '../store/use_now.js';
import { displayName, groupedId } from '../text/names.js';
import { useFocusOnMount } from '../ui/focus_on_mount.js';
import { NICKNAME_MAX_CHARS } from './add_rules.js';

function NicknameForm({ conv, onDone }) {
  const [text, setText] = useState(conv.nickname ?? '');
  const ref = useRef(null);
  useFocusOnMount(ref);
  const save = async (value) => {
    try {
      mainStore.onContact(await api.setContact(conv.userId, { nickname: value }));
      mainStore.showToast(value.trim() ? tr('Ad kaydedildi') : tr('Profildeki ada dönüldü'));
      onDone();
    } catch (error) {
      mainStore.showToast(errorText(error));
    }
  };
  return (
    <form
      class="nickname-form"
      onSubmit={(event) => {
        event.preventDefault();
        save(text);
      }}
    >
      <input ref={ref} class="text" maxLength={NICKNAME_MAX_CHARS} placeholder={conv.profileName || tr('Ad')} value={text} onInput={(event) => setText(event.currentTarget.value)} />
      <div class="row-buttons">
        <button type="submit" class="btn primary">
          {tr('Kaydet')}
        </button>
        {conv.nickname && (
          <button type="button" class="btn secondary" onClick={() => save('')}>
            {tr('Kaldır')}
          </button>
        )}
      </div>
      <p class="field-note">{tr('Yalnızca senin cihazında görünür.')}</p>
    </form>
  );
}

export function ContactInfo({ conv, onClose }) {
  const presence = useField(mainStore, 'presence').get(conv.userId);
  const now = useNow(30000);
  const [naming, setNaming] = useState(false);
  const ownId = mainStore.ownId();
  const name = displayName(conv, ownId);
  const seen = conv.blocked ? '' : presenceText(presence, now);
  const after = (action) => () => {
    onClose();
    action(conv);
  };
  const call = (video) => {
    onClose();
    callEngine.startCall(conv.userId, video);
  };
  return (
    <div class="info-dialog contact-info">
      <div class="info-head">
        <Avatar id={conv.userId} name={name} ver={conv.avatarVer} size={120} online={presence?.online === true && !conv.blocked} />
        <h3 class="info-name">
          <bdi>{name}</bdi>
          {conv.verified && (
            <span class="mark" title={tr('Güvenlik numarası doğrulandı')}>
              ✔
            </span>
          )}
        </h3>
        {seen && <span class="muted">{seen}</span>}
        {conv.nickname && conv.profileName && conv.profileName !== conv.nickname && (
          <span class="muted">{tr('Profilindeki adı: {name}', { name: conv.profileName })}</span>
        )}
        {conv.about && <span class="about">“<bdi>{conv.about}</bdi>”</span>}
        {conv.username && <span class="muted">@{conv.username}</span>}
        <button type="button" class="id-chip" title={tr('Kopyala')} onClick={() => copyText(conv.userId, tr('Kopyalandı'))}>
          {groupedId(conv.userId)}
        </button>
      </div>
      {!conv.blocked && (
        <div class="row-buttons info-actions">
          <button type="button" class="btn primary" onClick={onClose}>
            {tr('Mesaj')}
          </button>
          <button type="button" class="btn secondary" onClick={() => call(false)}>
            {tr('Sesli')}
          </button>
          <button type="button" class="btn secondary" onClick={() => call(true)}>
            {tr('Görüntülü')}
          </button>
        </div>
      )}
      <SharedMedia conv={conv.userId} />
      {naming ? (
        <NicknameForm conv={conv} onDone={() => setNaming(false)} />
      ) : (
        <button type="button" class="link-button" onClick={() => setNaming(true)}>
          {conv.nickname ? tr('Verdiğin adı değiştir') : tr('Kendi verdiğin bir adla kaydet')}
        </button>
      )}
      <div class="info-list">
        <button type="button" class="menu-item" onClick={() => mainStore.setModal('safety')}>
          {tr('Güvenlik numarasını doğrula')}
        </button>
        <button type="button" class="menu-item" onClick={after(toggleMute)}>
          {isMuted(conv, now) ? tr('Sesi aç') : tr('Sessize al')}
        </button>
        <button type="button" class="menu-item" onClick={after(clearChat)}>
          {tr('Sohbeti temizle')}
        </button>
        <button type="button" class="menu-item danger" onClick={after(toggleBlock)}>
          {conv.blocked ? tr('Engeli kaldır') : tr('Engelle')}
        </button>
      </div>
    </div>
  );
}
