// How an attachment is drawn and described: its kind of drawing, the box of
// a picture, the size text, the extension mark and the state of its card.
import { currentLang } from '../i18n/lang.js';

const KB = 1024;
const MB = 1024 * 1024;

export const isPictureType = (mime) => /^image\//.test(mime ?? '') && mime !== 'image/svg+xml';
export const isVideoType = (mime) => /^video\//.test(mime ?? '');

/** Bytes below 1 KB, whole kilobytes below 1 MB, else megabytes with at most one decimal. */
export function sizeText(bytes, lang = currentLang) {
  if (bytes < KB) return `${bytes} B`;
  if (bytes < MB) return `${Math.floor(bytes / KB)} KB`;
  const mb = new Intl.NumberFormat(lang, { maximumFractionDigits: 1 }).format(bytes / MB);
  return `${mb} MB`;
}

/** The text after the last ".", at most 4 characters, upper-cased; empty without a dot. */
export function extensionOf(name) {
  const dot = (name ?? '').lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1, dot + 5).toUpperCase();
}

/** "picture", "video" or "card" for a plain file message. */
export function drawAs(m) {
  const f = m.file;
  if (isPictureType(f.mime) && (f.thumb || f.local)) return 'picture';
  if (isVideoType(f.mime) && f.local) return 'video';
  return 'card';
}

const BOX = { width: 300, height: 340 };
const MIN = { width: 120, height: 80 };
const UNKNOWN = { width: 260, height: 200 };

/** The picture's size fitted into 300 × 340 without enlarging, at least 120 × 80. */
export function pictureBox(width, height) {
  if (!(width > 0) || !(height > 0)) return UNKNOWN;
  const scale = Math.min(1, BOX.width / width, BOX.height / height);
  return {
    width: Math.max(MIN.width, Math.round(width * scale)),
    height: Math.max(MIN.height, Math.round(height * scale)),
  };
}

/**
 * "transfer" while a transfer runs (its share in `progress`), "local" once
 * downloaded, "failed" for an own file that could not be sent, else "idle".
 */
export function cardState(m, progress) {
  if (progress?.has(m.id)) return 'transfer';
  if (m.fromMe && m.status === 'failed') return 'failed';
  if (m.file?.local) return 'local';
  return 'idle';
}

/** The whole percentage of a transfer share (0..1). */
export const percent = (share) => Math.floor((share ?? 0) * 100);
