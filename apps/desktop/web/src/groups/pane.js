// The group screens' place in the chat pane: the message menu's pin entry.
import { tr } from '../i18n/translate.js';
import { groupPermissions } from '../store/group_permissions.js';
import { fillMenuSlot } from '../rows/message_menu.js';
import { sendPatch } from './patch.js';

fillMenuSlot('pin', (ctx) => {
  const conv = ctx.conv;
  if (!conv?.group || !groupPermissions(conv, ctx.ownId)?.can('pin')) return [];
  const pinned = (conv.group.pins ?? []).some((p) => p.id === ctx.m.id);
  return pinned
    ? [{ label: tr('Sabitlemeyi kaldır'), onClick: () => sendPatch(conv, { unpin: ctx.m.id }, tr('Sabitleme kaldırıldı')) }]
    : [{ label: tr('Sabitle'), onClick: () => sendPatch(conv, { pin: ctx.m.id }, tr('Sabitlendi')) }];
});
