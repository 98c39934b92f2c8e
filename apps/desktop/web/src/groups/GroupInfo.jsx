// "Grup bilgisi": the group's photo, name and description, its members,
// rules, channels, invite link, banned list and settings, the shared media
// and the conversation actions. Sub-views (rights, channel, adding members)
// replace the content.
import { useEffect } from 'preact/hooks';
import { chooseFile } from '../api/index.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { SharedMedia } from '../attachments/SharedMedia.jsx';
import { clearGroupChat, groupAction, toggleMute } from '../conversation_dialogs/actions.jsx';
import { groupGone } from '../conversation_dialogs/dialog_rules.js';
import { tr } from '../i18n/translate.js';
import { isMuted } from '../store/conversation_marks.js';
import { groupPermissions } from '../store/group_permissions.js';
import { settingsSlot } from '../settings/slots.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { useNow } from '../store/use_now.js';
import { displayName } from '../text/names.js';
import { menuPoint, openMenu } from '../ui/menu_store.js';
import { AddMembers } from './AddMembers.jsx';
import { ChannelEditor } from './ChannelEditor.jsx';
import { EditableText } from './EditableText.jsx';
import { GROUP_ABOUT_MAX_CHARS, GROUP_NAME_MAX_CHARS, aboutPatch, infoSections, namePatch } from './info_rules.js';
import { infoStore } from './info_store.js';
import { Banned, Members } from './Members.jsx';
import { sendPatch } from './patch.js';
import { RightsEditor } from './RightsEditor.jsx';
import { Channels, Invite, Rules, Settings } from './Sections.jsx';

const PHOTO_TYPES = ['jpg', 'jpeg', 'png', 'webp', 'gif', 'bmp'];

async function choosePhoto(conv) {
  const path = await chooseFile({ title: tr('Grup fotoğrafı seç'), filters: [{ name: tr('Görsel'), extensions: PHOTO_TYPES }] }).catch(() => null);
  if (path) mainStore.set({ avatarEdit: { path, group: conv.userId } });
}

function Photo({ conv, canEdit }) {
  const name = displayName(conv, mainStore.ownId());
  const avatar = <Avatar id={conv.userId} name={name} ver={conv.avatarVer} size={120} group />;
  // The photo is changed only through the avatar editor.
  if (!canEdit || !settingsSlot('photoEditor')) return avatar;
  const onClick = (event) => {
    if (!conv.avatarVer) return choosePhoto(conv);
    openMenu(menuPoint(event), [
      { label: tr('Fotoğrafı değiştir'), onClick: () => choosePhoto(conv) },
      { label: tr('Fotoğrafı kaldır'), onClick: () => sendPatch(conv, { removeAvatar: true }) },
    ]);
    return undefined;
  };
  return (
    <button type="button" class="group-photo" title={tr('Grup fotoğrafı')} onClick={onClick}>
      {avatar}
    </button>
  );
}

function Head({ conv, perms }) {
  const editing = useField(infoStore, 'editing');
  const edit = (field) => (on) => infoStore.edit(on ? field : null);
  const saveName = async (text) => {
    const patch = namePatch(text, conv.name);
    return patch ? sendPatch(conv, patch) : true;
  };
  const saveAbout = async (text) => {
    const patch = aboutPatch(text, conv.about);
    return patch ? sendPatch(conv, patch) : true;
  };
  let aboutShown = conv.about;
  if (!aboutShown) aboutShown = perms.canEdit ? tr('Grup açıklaması ekle') : tr('Açıklama yok');
  return (
    <div class="info-head">
      <Photo conv={conv} canEdit={perms.canEdit} />
      <EditableText class="info-name" editing={editing === 'name'} onEdit={edit('name')} value={conv.name} shown={<bdi>{conv.name}</bdi>} canEdit={perms.canEdit} max={GROUP_NAME_MAX_CHARS} onSave={saveName} />
      <span class="muted">{tr('Grup · {n} üye', { n: (conv.group.members ?? []).length })}</span>
      <EditableText class="about" editing={editing === 'about'} onEdit={edit('about')} value={conv.about} shown={aboutShown} canEdit={perms.canEdit} max={GROUP_ABOUT_MAX_CHARS} rows={3} onSave={saveAbout} />
    </div>
  );
}

export function GroupInfo({ conv, onClose }) {
  const sub = useField(infoStore, 'sub');
  const convs = useField(mainStore, 'convs');
  const now = useNow(30000);
  useEffect(() => () => infoStore.reset(), []);
  const ownId = mainStore.ownId();
  const perms = groupPermissions(conv, ownId, null, now);
  if (!perms) return null;
  if (sub?.kind === 'rights') return <RightsEditor conv={conv} perms={perms} convs={convs} user={sub.user} />;
  if (sub?.kind === 'channel') return <ChannelEditor conv={conv} convs={convs} id={sub.id} />;
  if (sub?.kind === 'add') return <AddMembers conv={conv} convs={convs} />;
  const shown = infoSections(conv.group, perms);
  const after = (action) => () => {
    onClose();
    action(conv);
  };
  return (
    <div class="info-dialog group-info">
      <Head conv={conv} perms={perms} />
      <Members conv={conv} perms={perms} convs={convs} now={now} canAdd={shown.addMembers} onClose={onClose} />
      {shown.rules && <Rules conv={conv} perms={perms} />}
      {shown.channels && <Channels conv={conv} perms={perms} ownId={ownId} now={now} readyOffered={shown.readyChannels} />}
      {shown.invite && <Invite conv={conv} convs={convs} ownId={ownId} showRequests={shown.requests} />}
      {shown.banned && <Banned conv={conv} convs={convs} />}
      {shown.settings && <Settings conv={conv} />}
      <SharedMedia conv={conv.userId} />
      <div class="info-list">
        <button type="button" class="menu-item" onClick={after(toggleMute)}>
          {isMuted(conv, now) ? tr('Sesi aç') : tr('Sessize al')}
        </button>
        <button type="button" class="menu-item" onClick={after(clearGroupChat)}>
          {tr('Sohbeti temizle')}
        </button>
        <button type="button" class="menu-item danger" onClick={after(groupAction)}>
          {groupGone(conv) ? tr('Grubu sil') : tr('Gruptan çık')}
        </button>
      </div>
      <p class="muted small">{tr('Yönetici yetkileri her üyenin cihazında denetlenir; sunucu grubu bilmez.')}</p>
    </div>
  );
}
