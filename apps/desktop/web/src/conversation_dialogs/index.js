// The conversation dialogs' places in the chat pane: the footer's "Engeli
// kaldır" and "Grubu sil", the header's "Diğer" menu, the selection bar's
// "Sil" and the message menu's "Sil…".
import { headerSlots } from '../pane/Header.jsx';
import { paneSlots } from '../pane/ChatPane.jsx';
import { fillMenuSlot } from '../rows/message_menu.js';
import { selectionSlots } from '../rows/SelectionBar.jsx';
import { deleteGroup, deleteMessages, toggleBlock } from './actions.jsx';
import { headerMenuItems } from './menus.js';

paneSlots.unblock = toggleBlock;
paneSlots.deleteGroup = deleteGroup;
headerSlots.menuItems = headerMenuItems;
selectionSlots.deleteMessages = deleteMessages;
fillMenuSlot('delete', (ctx) => [{ onClick: () => deleteMessages(ctx.conv.userId, [ctx.m.id]) }]);
