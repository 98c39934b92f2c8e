// How stickers and shared packs are drawn in a message row: the sticker's
// box, and the pack card's reading of its body and its button.
import { t } from '../i18n/translate.js';

export const STICKER_BOX = 180;
export const STICKER_UNKNOWN = 160;

/** Within 180 × 180 keeping the proportions, never enlarged; 160 × 160 when the size is unknown. */
export function stickerBox(width, height) {
  if (!(width > 0) || !(height > 0)) return { width: STICKER_UNKNOWN, height: STICKER_UNKNOWN };
  const ratio = Math.min(1, STICKER_BOX / width, STICKER_BOX / height);
  return { width: Math.max(1, Math.round(width * ratio)), height: Math.max(1, Math.round(height * ratio)) };
}

/** The shared pack in a message body ({id, name, items}); an unreadable one is named "?" with no items. */
export function readPack(body) {
  let pack = null;
  try {
    pack = JSON.parse(body);
  } catch {
    // Unreadable: the card says so.
  }
  if (!pack || typeof pack !== 'object' || typeof pack.name !== 'string' || !Array.isArray(pack.items)) {
    return { id: null, name: '?', count: 0 };
  }
  return { id: typeof pack.id === 'string' ? pack.id : null, name: pack.name, count: pack.items.length };
}

/**
 * Whether the library holds the pack of someone else's pack message `m`: a
 * pack installed from that shared id and that author (the group member who
 * sent it, or the one-to-one peer). An id alone is the sharer's to choose,
 * so a pack of the user's own, or another person's, may carry it too.
 */
export function packInLibrary(lib, pack, m) {
  if (pack.id === null || m.fromMe) return false;
  const author = m.sender ?? m.conv;
  return (lib?.packs ?? []).some((p) => p.shared === pack.id && p.author === author);
}

/**
 * The pack card's button: "Ekleniyor…" while adding; "Eklendi" once added
 * here or when someone else's pack is in the library; "Yeniden ekle" for
 * the user's own; else "Ekle".
 */
export function packButton({ adding, added, fromMe, inLibrary }) {
  if (adding) return t('Ekleniyor…');
  if (added || (!fromMe && inLibrary)) return t('Eklendi');
  return fromMe ? t('Yeniden ekle') : t('Ekle');
}
