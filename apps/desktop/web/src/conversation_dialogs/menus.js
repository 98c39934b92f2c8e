// The conversation menus as popup-menu items: the chat list's context menu
// and the pane header's "Diğer" entries, each entry running its action.
import { api } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { dialogEntry } from '../ui/dialogs.js';
import { menuPoint, openMenu } from '../ui/menu_store.js';
import { chooseTimer, clearChat, clearGroupChat, deleteChat, groupAction, runAndReport, setContact, toggleBlock, toggleMute } from './actions.jsx';
import { chatMenuEntries, headerMenuEntries } from './dialog_rules.js';

const ACTIONS = {
  pin: (conv) => setContact(conv, { pinned: true }),
  unpin: (conv) => setContact(conv, { pinned: false }),
  archive: (conv) => setContact(conv, { archived: true }, tr('Arşivlendi')),
  unarchive: (conv) => setContact(conv, { archived: false }, tr('Arşivden çıkarıldı')),
  mute: toggleMute,
  read: (conv) => runAndReport(api.markRead(conv.userId)),
  unread: (conv) => setContact(conv, { markedUnread: true }),
  clear: clearChat,
  clearGroup: clearGroupChat,
  delete: deleteChat,
  block: toggleBlock,
  group: groupAction,
  timer: chooseTimer,
  info: () => mainStore.setModal('contact'),
  safety: () => mainStore.setModal('safety'),
};

const asItems = (entries, conv, extra = {}) =>
  entries.map((e) => ({ label: e.label, danger: e.danger, onClick: () => (extra[e.action] ?? ACTIONS[e.action])(conv) }));

/** Opens the chat list's menu of `conv` where `event` happened. */
export function openChatMenu(event, conv) {
  event.preventDefault();
  openMenu(menuPoint(event), asItems(chatMenuEntries(conv, clock.now()), conv));
}

/** The header's menu items of `conv`; `showSearch` opens the in-chat search. */
export function headerMenuItems(conv, showSearch) {
  const entries = headerMenuEntries(conv, mainStore.ownId(), clock.now(), { info: !!dialogEntry('contact'), safety: !!dialogEntry('safety') });
  return asItems(entries, conv, { search: showSearch });
}
