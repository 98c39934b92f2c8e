// The conversation actions: each asks in the shared confirmation, then runs
// one command and reports it as a toast. The chat list, the pane and the
// contact and group screens all call these; none keeps state of its own.
import { api, errorText } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { displayName } from '../text/names.js';
import { ask } from '../ui/menu_store.js';
import { isMuted } from '../store/conversation_marks.js';
import { groupPermissions } from '../store/group_permissions.js';
import { everyoneOffered, groupGone, muteButtons, timerButtons, timerChoiceLabel } from './dialog_rules.js';

const DELETION_NOTE =
  '“Herkesten” seçilirse karşı tarafın uygulamasından da silinir. Ancak karşı taraf silinmeden önce görmüş veya ekran görüntüsü almış olabilir.';

/** Awaits `work`; on success shows `toast` (if any). Resolves to {ok, value}. */
export async function runAndReport(work, toast = null) {
  try {
    const value = await work;
    if (toast) mainStore.showToast(toast);
    return { ok: true, value };
  } catch (error) {
    mainStore.showToast(errorText(error));
    return { ok: false, value: null };
  }
}

const nameOf = (conv) => displayName(conv, mainStore.ownId());
const withNote = (text) => (
  <>
    <span class="confirm-line">{text}</span>
    <span class="confirm-note">{tr(DELETION_NOTE)}</span>
  </>
);
// The view a command answered replaces the stored one.
const takeView = (result) => {
  if (result.ok && result.value?.userId) mainStore.onContact(result.value);
  return result.ok;
};

/** Closes `conv` in the pane when it is the open one. */
function closeIfOpen(conv) {
  if (mainStore.get().active === conv.userId) mainStore.set({ active: null, replyTo: null, editing: null, selected: null });
}

export const setContact = async (conv, patch, toast = null) => takeView(await runAndReport(api.setContact(conv.userId, patch), toast));

export async function toggleMute(conv) {
  const now = clock.now();
  if (isMuted(conv, now)) return setContact(conv, { mutedUntil: 0 }, tr('Sessiz mod kapatıldı'));
  const until = await ask(tr('{name} sessize alınsın mı?', { name: nameOf(conv) }), tr('Bu sohbetten bildirim gelmez; mesajlar yine de ulaşır.'), muteButtons(now));
  if (until === null) return false;
  return setContact(conv, { mutedUntil: until }, tr('Sessize alındı'));
}

export async function clearChat(conv) {
  const choice = await ask(tr('Sohbet içeriği temizlensin mi?'), withNote(tr('{name} ile tüm mesajlar silinir; sohbet listede kalır.', { name: nameOf(conv) })), [
    { label: tr('Herkesten temizle'), value: 'everyone', danger: true },
    { label: tr('Yalnızca benden'), value: 'me' },
  ]);
  if (choice === null) return false;
  return (await runAndReport(api.clearChat(conv.userId, choice === 'everyone', false), tr('Sohbet temizlendi'))).ok;
}

export async function deleteChat(conv) {
  const choice = await ask(tr('Sohbet silinsin mi?'), withNote(tr('{name} ile sohbet ve tüm mesajlar silinir.', { name: nameOf(conv) })), [
    { label: tr('Herkesten sil'), value: 'everyone', danger: true },
    { label: tr('Yalnızca benden'), value: 'me' },
  ]);
  if (choice === null) return false;
  closeIfOpen(conv);
  return (await runAndReport(api.clearChat(conv.userId, choice === 'everyone', true), tr('Sohbet silindi'))).ok;
}

export async function toggleBlock(conv) {
  if (conv.blocked) return setContact(conv, { blocked: false }, tr('Engel kaldırıldı'));
  const yes = await ask(
    tr('{name} engellensin mi?', { name: nameOf(conv) }),
    tr('Engellediğin kişinin mesajları ve aramaları sana ulaşmaz. Engellendiğini bilmez. Engel yalnızca bu cihazda tutulur; sunucu bilmez.'),
    [{ label: tr('Engelle'), value: true, danger: true }],
  );
  if (yes !== true) return false;
  return setContact(conv, { blocked: true }, tr('Engellendi'));
}

export async function chooseTimer(conv) {
  const current = conv.disappear ?? 0;
  const text = (
    <>
      <span class="confirm-line">
        {tr('Açıkken bu sohbette ')}
        <b>{tr('yeni')}</b>
        {tr(' gönderilen mesajlar, seçtiğin süre sonunda ')}
        {conv.group ? tr('tüm üyelerin') : tr('iki tarafın')} {tr('cihazından silinir. Şu an: ')}
        <b>{timerChoiceLabel(current)}</b>
      </span>
      <span class="confirm-note">{tr('Karşı taraf silinmeden önce mesajı kaydedebilir veya ekran görüntüsü alabilir.')}</span>
    </>
  );
  const secs = await ask(tr('Kaybolan mesajlar'), text, timerButtons(current));
  if (secs === null) return false;
  return takeView(await runAndReport(api.setDisappear(conv.userId, secs)));
}

export async function clearGroupChat(conv) {
  const yes = await ask(tr('Sohbet içeriği temizlensin mi?'), tr('Mesajlar yalnızca bu cihazdan silinir; diğer üyelerde kalır.'), [
    { label: tr('Temizle'), value: true, danger: true },
  ]);
  if (yes !== true) return false;
  return (await runAndReport(api.clearChat(conv.userId, false, false), tr('Sohbet temizlendi'))).ok;
}

export async function deleteGroup(conv) {
  const yes = await ask(tr('Grup silinsin mi?'), tr('Grup sohbeti ve mesajları bu cihazdan silinir.'), [
    { label: tr('Grubu sil'), value: true, danger: true },
  ]);
  if (yes !== true) return false;
  closeIfOpen(conv);
  return (await runAndReport(api.leaveGroup(conv.userId, true), tr('Grup silindi'))).ok;
}

export async function leaveGroup(conv) {
  const choice = await ask(
    tr('{name} grubundan çıkılsın mı?', { name: nameOf(conv) }),
    tr('Diğer üyeler ayrıldığını görür. Tekrar katılmak için bir yöneticinin seni eklemesi gerekir.'),
    [
      { label: tr('Çık ve sil'), value: 'delete', danger: true },
      { label: tr('Gruptan çık'), value: 'leave', danger: true },
    ],
  );
  if (choice === null) return false;
  if (choice === 'delete') closeIfOpen(conv);
  return (await runAndReport(api.leaveGroup(conv.userId, choice === 'delete'), tr('Gruptan çıktın'))).ok;
}

/** Leaving, or deleting a group already left. */
export const groupAction = (conv) => (groupGone(conv) ? deleteGroup(conv) : leaveGroup(conv));

/** Deletes messages `ids` of conversation `convId` after asking; resolves whether the user went ahead. */
export async function deleteMessages(convId, ids) {
  const { convs, msgs } = mainStore.get();
  const conv = convs.get(convId);
  const chosen = (msgs.get(convId) ?? []).filter((m) => ids.includes(m.id));
  const admin = groupPermissions(conv, mainStore.ownId())?.admin === true;
  const everyone = chosen.length === ids.length && everyoneOffered(chosen, admin);
  const title = ids.length > 1 ? tr('{n} mesaj silinsin mi?', { n: ids.length }) : tr('Mesaj silinsin mi?');
  const text = everyone ? tr(DELETION_NOTE) : tr('Mesaj yalnızca bu cihazdan silinir.');
  const buttons = everyone
    ? [
        { label: tr('Herkesten sil'), value: 'everyone', danger: true },
        { label: tr('Benden sil'), value: 'me' },
      ]
    : [{ label: tr('Benden sil'), value: 'me', danger: true }];
  const choice = await ask(title, text, buttons);
  if (choice === null) return false;
  await runAndReport(api.deleteMessages(convId, ids, choice === 'everyone'));
  // Deleted for everyone, they come back changed through "msgupdate".
  if (choice === 'me') mainStore.onMsgRemoved({ conv: convId, ids });
  return true;
}
