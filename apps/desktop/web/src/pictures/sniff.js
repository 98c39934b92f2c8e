// What the bytes of a file really are, whatever type its sender named: only
// these signatures become in-memory addresses, each typed by what it is, and
// a picture is judged by its headers (picture_judge.js) before anything
// decodes it.
import { judgePicture, pictureFormat } from './picture_judge.js';

const starts = (bytes, sig, at = 0) => sig.every((b, i) => bytes[at + i] === b);
const ascii = (text) => [...text].map((c) => c.charCodeAt(0));

/** The media type of the bytes, or null for anything but these pictures (BMP is only for the editors) and videos. */
export function sniffMedia(bytes) {
  if (!bytes || bytes.length < 12) return null;
  const picture = pictureFormat(bytes);
  if (picture) return picture === 'image/bmp' ? null : picture;
  if (starts(bytes, [0x1a, 0x45, 0xdf, 0xa3])) return 'video/webm';
  if (starts(bytes, ascii('ftyp'), 4)) return starts(bytes, ascii('qt  '), 8) ? 'video/quicktime' : 'video/mp4';
  return null;
}

/**
 * {type, verdict, size, frames} for bytes that may be shown (a picture's verdict
 * "draw", or "still" when only its first frame may be), else {refused}:
 * "kind" for anything that is no known picture or video, "size" for a
 * picture whose header is unreadable or whose canvas is past the bound.
 */
export function judgeMedia(bytes) {
  const type = sniffMedia(bytes);
  if (!type) return { refused: 'kind' };
  if (type.startsWith('video/')) return { type, verdict: 'draw' };
  const judged = judgePicture(bytes);
  if (judged.verdict === 'refuse') return { refused: 'size' };
  return { type, verdict: judged.verdict, size: { width: judged.width, height: judged.height }, frames: judged.frames };
}

/**
 * {type, size, verdict} of a picture the editors may decode (BMP too), else
 * {error} (a text for the user).
 */
export function checkedPicture(bytes) {
  const judged = judgePicture(bytes);
  if (judged.tooLarge) return { error: 'görsel çok büyük' };
  if (judged.verdict === 'refuse') return { error: 'görsel okunamadı' };
  return { type: judged.type, size: { width: judged.width, height: judged.height }, verdict: judged.verdict };
}
