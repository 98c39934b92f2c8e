// Scheduling and reminders in the window: the attach menu's entry and the
// message menu's "Bana hatırlat…", which opens the reminder presets in place.
import { addAttachEntry } from '../composer/attach_entries.js';
import { tr } from '../i18n/translate.js';
import { fillMenuSlot } from '../rows/message_menu.js';
import { openMenu } from '../ui/menu_store.js';
import { reminderEntries } from './reminders.js';
import { openScheduleDialog } from './schedule_door.jsx';

addAttachEntry(50, (doors) => ({ label: '🕓 ' + tr('Mesajı zamanla'), onClick: () => openScheduleDialog(doors) }));

fillMenuSlot('remind', (ctx) => [
  { label: tr('Bana hatırlat…'), onClick: () => openMenu(ctx.point, reminderEntries(ctx.m.id), null, ctx.m.id) },
]);
