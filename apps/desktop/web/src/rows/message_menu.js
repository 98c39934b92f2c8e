// The message menu: one ordered table of items with their conditions. Items
// that belong to other screens (saving a file, stickers, pins, reminders, the
// delete dialog) are slots those screens fill with `fillMenuSlot`; a slot not
// filled yet adds nothing.
import { t, tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { copyText, saveToSaved } from './message_actions.js';

export const QUICK_REACTIONS = ['👍', '❤️', '😂', '😮', '😢', '🙏'];

const slots = new Map();

/** `make(ctx)` gives the slot's items (a list, maybe empty) for one message; returns the emptying of the slot. */
export function fillMenuSlot(name, make) {
  slots.set(name, make);
  return () => {
    if (slots.get(name) === make) slots.delete(name);
  };
}

const usable = (c) => !c.m.deleted && c.m.kind !== 'call';
const localFile = (c) => c.m.file?.local === true && !c.m.once;
const isPack = (c) => c.m.kind === 'pack';
const isSystem = (c) => c.m.kind === 'system';

// Each row: a text with its condition and action, or a slot with its condition.
const ITEMS = [
  { label: t('Yanıtla'), when: usable, run: (c) => mainStore.setReply(c.raw) },
  { label: t('Kopyala'), when: (c) => usable(c) && c.m.body !== '' && !isPack(c), run: (c) => copyText(c.m.body) },
  { label: t('Düzenle'), when: (c) => usable(c) && c.m.fromMe && c.m.kind === 'text', run: (c) => mainStore.setEditing(c.raw) },
  { slot: 'saveAs', when: (c) => usable(c) && localFile(c) },
  { slot: 'stickerSave', when: (c) => usable(c) && localFile(c) && /^image\/(png|webp|gif|jpeg)$/.test(c.m.file.mime) },
  {
    label: t("Kayıtlı Mesajlar'a kaydet"),
    when: (c) => usable(c) && !c.m.once && !isSystem(c) && !isPack(c) && c.conv?.userId !== c.ownId,
    run: (c) => saveToSaved(c.m, c.ownId),
  },
  { label: t('İlet…'), when: (c) => usable(c) && !c.m.once && !isSystem(c) && !isPack(c), run: (c) => mainStore.set({ forwarding: [c.m.id] }) },
  { slot: 'pin', when: (c) => usable(c) && !isSystem(c) },
  { slot: 'remind', when: (c) => usable(c) && !isSystem(c) },
  { label: t('Seç'), when: (c) => c.m.kind !== 'call', run: (c) => mainStore.set({ selected: [c.m.id] }) },
  { slot: 'delete', label: t('Sil…'), danger: true, when: () => true },
];

/**
 * The menu items for `ctx` = {m: the read view, raw: the view as stored,
 * conv: the conversation's contact view, ownId, point}, as popup-menu entries.
 */
export function messageMenuItems(ctx) {
  const out = [];
  for (const item of ITEMS) {
    if (!item.when(ctx)) continue;
    if (item.slot) {
      const filled = slots.get(item.slot)?.(ctx) ?? [];
      // A fixed entry keeps its place and text; its screen gives the action.
      if (item.label) {
        if (filled[0]?.onClick) out.push({ label: tr(item.label), danger: item.danger, onClick: filled[0].onClick });
      } else out.push(...filled);
      continue;
    }
    out.push({ label: tr(item.label), danger: item.danger, onClick: () => item.run(ctx) });
  }
  return out;
}

/** Whether the menu's head holds the quick reactions. */
export const hasQuickReactions = (ctx) => usable(ctx);
