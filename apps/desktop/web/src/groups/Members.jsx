// The member list of the group information with the member menu, and the
// banned list.
import { api, errorText } from '../api/index.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { displayName, groupedId, userLabel } from '../text/names.js';
import { menuPoint, openMenu } from '../ui/menu_store.js';
import { infoStore } from './info_store.js';
import { sendPatch } from './patch.js';
import { FULL_RIGHTS, MODERATOR_RIGHTS, isMemberMuted, memberMenuActions, memberTag, muteTimes, sortMembers } from './rights_rules.js';

// When this page was loaded: "Süresiz" mutes end a fixed time after it.
const LOADED_AT = Date.now();

const secondLine = (view, userId) => view?.about || (view?.username ? '@' + view.username : groupedId(userId));

async function messageMember(user, onClose) {
  try {
    mainStore.onContact(await api.openConversation(user, null));
    onClose();
    await mainStore.open(user);
  } catch (error) {
    mainStore.showToast(errorText(error));
  }
}

function memberItems(conv, perms, m, now, onClose) {
  const times = muteTimes(now, LOADED_AT);
  const patch = (p, toast = null) => () => sendPatch(conv, p, toast);
  const items = {
    message: [tr('Mesaj gönder'), () => messageMember(m.user, onClose)],
    makeAdmin: [tr('Yönetici yap (tam yetki)'), patch({ rights: [m.user, FULL_RIGHTS, null] })],
    makeModerator: [tr('Moderatör yap'), patch({ rights: [m.user, MODERATOR_RIGHTS, tr('Moderatör')] })],
    customRights: [tr('Özel yetkiler ver…'), () => infoStore.show({ kind: 'rights', user: m.user })],
    editRights: [tr('Yetkileri ve unvanı düzenle…'), () => infoStore.show({ kind: 'rights', user: m.user })],
    demote: [tr('Yöneticilikten al'), patch({ rights: [m.user, null, null] })],
    unmute: [tr('Sesini aç'), patch({ mute: [m.user, 0] })],
    muteHour: [tr('1 saat sessize al'), patch({ mute: [m.user, times.hour] })],
    muteDay: [tr('1 gün sessize al'), patch({ mute: [m.user, times.day] })],
    muteForever: [tr('Süresiz sessize al'), patch({ mute: [m.user, times.forever] })],
    remove: [tr('Gruptan çıkar'), patch({ remove: [m.user] }), true],
    ban: [tr('Uzaklaştır (bağlantıyla geri dönemez)'), patch({ ban: [m.user] }, tr('Uzaklaştırıldı')), true],
  };
  return memberMenuActions(perms, m, conv.group.createdBy, now).map((action) => {
    const [label, onClick, danger] = items[action];
    return { label, onClick, danger };
  });
}

export function Members({ conv, perms, convs, now, canAdd, onClose }) {
  const ownId = mainStore.ownId();
  const group = conv.group;
  const nameOf = (user) => userLabel(user, convs, ownId);
  const members = sortMembers(group.members ?? [], ownId, nameOf);
  return (
    <section class="info-section members">
      <h3 class="settings-heading">{tr('{n} üye', { n: members.length })}</h3>
      {canAdd && (
        <button type="button" class="pick-row add-row" onClick={() => infoStore.show({ kind: 'add' })}>
          <span class="add-icon">+</span>
          <span class="row-name">{tr('Üye ekle')}</span>
        </button>
      )}
      {members.map((m) => {
        const view = convs.get(m.user);
        const own = m.user === ownId;
        const tag = memberTag(m, group.createdBy);
        return (
          <button
            key={m.user}
            type="button"
            class="pick-row member-row"
            data-user={m.user}
            disabled={own}
            onClick={(event) => openMenu(menuPoint(event), memberItems(conv, perms, m, now, onClose))}
          >
            <Avatar id={m.user} name={nameOf(m.user)} ver={view?.avatarVer} size={38} />
            <span class="row-main">
              <span class="row-name">
                <bdi>{own ? tr('Sen') : nameOf(m.user)}</bdi>
              </span>
              <span class="muted row-sub">{secondLine(own ? null : view, m.user)}</span>
            </span>
            {isMemberMuted(m, now) && <span class="tag">{tr('Sessizde')}</span>}
            {tag && <span class="tag admin-tag">{tag}</span>}
          </button>
        );
      })}
    </section>
  );
}

export function Banned({ conv, convs }) {
  const ownId = mainStore.ownId();
  const banned = conv.group.banned ?? [];
  return (
    <section class="info-section banned">
      <h3 class="settings-heading">{tr('Uzaklaştırılanlar ({n})', { n: banned.length })}</h3>
      {banned.map((user) => (
        <div key={user} class="pick-row">
          <Avatar id={user} name={userLabel(user, convs, ownId)} ver={convs.get(user)?.avatarVer} size={38} />
          <span class="row-main">
            <span class="row-name">
              <bdi>{displayName(convs.get(user), ownId) || groupedId(user)}</bdi>
            </span>
          </span>
          <button type="button" class="btn secondary" onClick={() => sendPatch(conv, { unban: [user] })}>
            {tr('Kaldır')}
          </button>
        </div>
      ))}
    </section>
  );
}
