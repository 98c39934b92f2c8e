// The group information's sections below the members: rules, channels, the
// invite link with its join requests, and the group settings.
import { api, errorText } from '../api/index.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { localeTag } from '../i18n/lang.js';
import { tr } from '../i18n/translate.js';
import { groupPermissions } from '../store/group_permissions.js';
import { copyText } from '../rows/message_actions.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { groupedId, userLabel } from '../text/names.js';
import { SwitchRow } from '../ui/SwitchRow.jsx';
import { channelIcon, channelLine, readyChannels } from './channel_rules.js';
import { EditableText } from './EditableText.jsx';
import { RULES_MAX_CHARS, groupInviteLink } from './info_rules.js';
import { infoStore } from './info_store.js';
import { sendPatch } from './patch.js';

export function Rules({ conv, perms }) {
  const editing = useField(infoStore, 'editing') === 'rules';
  const { rules, rulesPinned } = conv.group;
  const canInfo = perms.can('info');
  const save = (text) => sendPatch(conv, { rules: text }, tr('Kurallar kaydedildi'));
  return (
    <section class="info-section rules">
      <h3 class="settings-heading">{tr('Grup kuralları')}</h3>
      {editing ? (
        <EditableText editing value={rules} rows={6} max={RULES_MAX_CHARS} placeholder={tr('1. Saygılı ol\n2. Reklam yok\n…')} onEdit={(on) => infoStore.edit(on ? 'rules' : null)} onSave={save} />
      ) : (
        <>
          <p class="rules-text">{rules || tr('Henüz kural yok.')}</p>
          {canInfo && (
            <div class="row-buttons">
              <button type="button" class="btn secondary" onClick={() => infoStore.edit('rules')}>
                {rules ? tr('Düzenle') : tr('Kural ekle')}
              </button>
              {rules && (
                <button type="button" class="btn secondary" onClick={() => sendPatch(conv, { rulesPinned: !rulesPinned })}>
                  {rulesPinned ? tr('Sabitlemeyi kaldır') : tr('Sohbetin üstüne sabitle')}
                </button>
              )}
            </div>
          )}
        </>
      )}
    </section>
  );
}

export function Channels({ conv, perms, ownId, now, readyOffered }) {
  const manage = perms.can('channels');
  const channels = (conv.group.channels ?? []).filter((c) => groupPermissions(conv, ownId, c.id, now)?.canView);
  const edit = (id) => manage && infoStore.show({ kind: 'channel', id });
  return (
    <section class="info-section channels">
      <h3 class="settings-heading">{tr('Kanallar')}</h3>
      <div class="channel-row">
        <span class="channel-icon">#</span>
        <span class="row-main">
          <span class="row-name">{tr('Genel sohbet')}</span>
          <span class="muted row-sub">{tr('Tüm üyeler')}</span>
        </span>
      </div>
      {channels.map((c) => (
        <button key={c.id} type="button" class="channel-row" data-channel={c.id} disabled={!manage} onClick={() => edit(c.id)}>
          <span class="channel-icon">{channelIcon(c)}</span>
          <span class="row-main">
            <span class="row-name">
              <bdi>{c.name}</bdi>
            </span>
            <span class="muted row-sub">{channelLine(c)}</span>
          </span>
        </button>
      ))}
      {manage && (
        <div class="row-buttons">
          <button type="button" class="btn secondary" onClick={() => infoStore.show({ kind: 'channel', id: null })}>
            {tr('Kanal ekle')}
          </button>
          {readyOffered && (
            <button type="button" class="btn secondary" onClick={() => sendPatch(conv, { channels: readyChannels() }, tr('Hazır kanallar eklendi'))}>
              {tr('Hazır kanalları ekle')}
            </button>
          )}
        </div>
      )}
    </section>
  );
}

function Requests({ conv, convs, ownId }) {
  const requests = conv.group.requests ?? [];
  const deny = async (user) => {
    try {
      mainStore.onContact(await api.denyJoin(conv.userId, user));
    } catch (error) {
      mainStore.showToast(errorText(error));
    }
  };
  return (
    <div class="join-requests">
      <h4>{tr('Katılma istekleri ({n})', { n: requests.length })}</h4>
      {requests.map((r) => (
        <div key={r.user} class="pick-row request-row" data-user={r.user}>
          <Avatar id={r.user} name={userLabel(r.user, convs, ownId)} ver={convs.get(r.user)?.avatarVer} size={38} />
          <span class="row-main">
            <span class="row-name">
              <bdi>{userLabel(r.user, convs, ownId)}</bdi>
            </span>
            {/* The name is the requester's own choice: the id says who it is. */}
            <span class="muted row-sub">
              {groupedId(r.user)} · {new Date(r.ts).toLocaleString(localeTag)}
            </span>
          </span>
          <button type="button" class="btn primary" onClick={() => sendPatch(conv, { add: [r.user] }, tr('Gruba eklendi'))}>
            {tr('Onayla')}
          </button>
          <button type="button" class="btn secondary" onClick={() => deny(r.user)}>
            {tr('Reddet')}
          </button>
        </div>
      ))}
    </div>
  );
}

export function Invite({ conv, convs, ownId, showRequests }) {
  const group = conv.group;
  const link = groupInviteLink(conv, ownId);
  return (
    <section class="info-section invite">
      <h3 class="settings-heading">{tr('Davet bağlantısı')}</h3>
      {!link ? (
        <button type="button" class="btn secondary" onClick={() => sendPatch(conv, { invite: 'create' }, tr('Davet bağlantısı oluşturuldu'))}>
          {tr('Davet bağlantısı oluştur')}
        </button>
      ) : (
        <>
          <code class="invite-link">{link}</code>
          <div class="row-buttons">
            <button type="button" class="btn secondary" onClick={() => copyText(link, tr('Bağlantı kopyalandı'))}>
              {tr('Kopyala')}
            </button>
            <button type="button" class="btn secondary" onClick={() => sendPatch(conv, { invite: 'reset' }, tr('Yeni bağlantı oluşturuldu; eskisi artık çalışmaz'))}>
              {tr('Yenile')}
            </button>
            <button type="button" class="btn secondary" onClick={() => sendPatch(conv, { invite: 'remove' }, tr('Bağlantı kapatıldı'))}>
              {tr('Kapat')}
            </button>
          </div>
          <SwitchRow
            title={tr('Herkese açık grup')}
            description={tr('Bağlantıyı bilen herkes onaysız katılır. Kapalıysa özel grup: katılmak için onay gerekir.')}
            on={group.public === true}
            onChange={(on) => sendPatch(conv, { public: on })}
          />
          {!group.public && (
            <SwitchRow title={tr('Katılmak için yönetici onayı')} description={tr('İstekler aşağıda görünür.')} on={group.invite.approval === true} onChange={(on) => sendPatch(conv, { approval: on })} />
          )}
          <p class="field-note">
            {tr('Bağlantı senin cihazına katılma isteği gönderir; uygulaman açıkken (arka planda da) işlenir. Sunucu grubu ve bağlantıyı bilmez.')}
          </p>
        </>
      )}
      {showRequests && <Requests conv={conv} convs={convs} ownId={ownId} />}
    </section>
  );
}

export function Settings({ conv }) {
  const group = conv.group;
  return (
    <section class="info-section group-settings">
      <h3 class="settings-heading">{tr('Grup ayarları')}</h3>
      <SwitchRow
        title={tr('Yalnızca yöneticiler mesaj gönderebilir')}
        description={tr('Duyuru grubu gibi: diğer üyeler okur ve tepki verir.')}
        on={group.onlyAdminsSend === true}
        onChange={(on) => sendPatch(conv, { onlyAdminsSend: on })}
      />
      <SwitchRow
        title={tr('Grup bilgilerini yalnızca yöneticiler düzenleyebilir')}
        description={tr('Ad, açıklama ve fotoğraf.')}
        on={group.onlyAdminsEdit === true}
        onChange={(on) => sendPatch(conv, { onlyAdminsEdit: on })}
      />
    </section>
  );
}
