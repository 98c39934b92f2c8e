// What a picture costs to draw, read from its headers alone: the canvas every
// frame is drawn on (the logical screen grown to hold every frame, wherever
// it is placed) times the number of frames. The back end holds the same rule
// (client/media/picture_judge.cpp); both are held to tests/pictures/.
//
// JPEG's markers are read as libjpeg finds them (stray bytes and 0xFF fill
// bytes before a marker skipped), PNG's chunks (an APNG's frame controls),
// GIF's blocks and WebP's chunks (an animation's frames), BMP's header.

/** The most pixels one picture may cost to draw: its canvas, times its frames for an animation. */
export const DRAW_MAX_PIXELS = 40_000_000;

const has = (b, at, text) => at + text.length <= b.length && [...text].every((c, i) => b[at + i] === c.charCodeAt(0));
const be16 = (b, i) => (b[i] << 8) | b[i + 1];
const le16 = (b, i) => b[i] | (b[i + 1] << 8);
const le24 = (b, i) => le16(b, i) + b[i + 2] * 0x10000;
const be32 = (b, i) => be16(b, i) * 0x10000 + be16(b, i + 2);
const le32 = (b, i) => le16(b, i) + le16(b, i + 2) * 0x10000;

/** The picture format of the leading bytes, as a media type, or null. */
export function pictureFormat(b) {
  if (!b) return null;
  if (has(b, 0, '\xff\xd8\xff')) return 'image/jpeg';
  if (has(b, 0, '\x89PNG\r\n\x1a\n')) return 'image/png';
  if (has(b, 0, 'GIF87a') || has(b, 0, 'GIF89a')) return 'image/gif';
  if (has(b, 0, 'RIFF') && has(b, 8, 'WEBP')) return 'image/webp';
  if (has(b, 0, 'BM')) return 'image/bmp';
  return null;
}

const canvas = (width, height, frames = 1) => ({ width, height, frames });
const hold = (c, right, bottom) => {
  c.width = Math.max(c.width, right);
  c.height = Math.max(c.height, bottom);
};

// The frame header libjpeg would read: baseline, extended, progressive or arithmetic.
function jpegCanvas(b) {
  let i = 2;
  for (;;) {
    while (i < b.length && b[i] !== 0xff) i++;
    while (i < b.length && b[i] === 0xff) i++;
    if (i >= b.length) return null;
    const marker = b[i++];
    if (marker === 0x00 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue; // stuffed byte, TEM, RSTn
    if (marker === 0xd8 || marker === 0xd9 || marker === 0xda) return null; // SOI again, EOI or SOS before a frame
    if (i + 2 > b.length) return null;
    if ([0xc0, 0xc1, 0xc2, 0xc9, 0xca].includes(marker)) return i + 8 > b.length ? null : canvas(be16(b, i + 5), be16(b, i + 3));
    // Lossless and hierarchical frames: no decoder here draws them.
    if (marker >= 0xc3 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) return null;
    i += Math.max(be16(b, i), 2);
  }
}

// IHDR, and for an animated PNG (acTL before the first IDAT) every frame control.
function pngCanvas(b) {
  if (b.length < 33 || be32(b, 8) !== 13 || !has(b, 12, 'IHDR')) return null;
  const still = canvas(be32(b, 16), be32(b, 20));
  if (still.width > 0x7fffffff || still.height > 0x7fffffff) return null;
  const frames = canvas(still.width, still.height, 0);
  let animated = false;
  let imageData = false;
  for (let at = 33; at + 8 <= b.length; ) {
    const length = be32(b, at);
    if (length > 0x7fffffff || has(b, at + 4, 'IEND')) break;
    if (has(b, at + 4, 'IDAT')) imageData = true;
    if (has(b, at + 4, 'acTL') && !imageData) animated = true;
    if (has(b, at + 4, 'fcTL') && length >= 26 && at + 28 <= b.length) {
      const d = at + 8;
      frames.frames++;
      hold(frames, be32(b, d + 12) + be32(b, d + 4), be32(b, d + 16) + be32(b, d + 8));
    }
    at += 12 + length;
  }
  if (!animated) return still;
  frames.frames = Math.max(frames.frames, 1);
  return frames;
}

function skipSubBlocks(b, at) {
  while (at < b.length) {
    const n = b[at];
    at += 1 + n;
    if (n === 0) break;
  }
  return at;
}

// The logical screen grown to every image descriptor; a truncated or unknown
// block ends the frames as it ends a decoder's.
function gifCanvas(b) {
  if (b.length < 13) return null;
  const c = canvas(le16(b, 6), le16(b, 8), 0);
  let at = 13;
  if (b[10] & 0x80) at += 3 << ((b[10] & 7) + 1);
  while (at < b.length) {
    const block = b[at];
    if (block === 0x21) {
      at = skipSubBlocks(b, at + 2);
    } else if (block === 0x2c && at + 10 <= b.length) {
      c.frames++;
      hold(c, le16(b, at + 1) + le16(b, at + 5), le16(b, at + 3) + le16(b, at + 7));
      const flags = b[at + 9];
      at += 10;
      if (flags & 0x80) at += 3 << ((flags & 7) + 1);
      at = skipSubBlocks(b, at + 1); // after the LZW code size
    } else {
      break;
    }
  }
  return c;
}

// The first chunk decides: a lossy or lossless still, or the extended
// header's canvas with, for an animation, every frame.
function webpCanvas(b) {
  if (b.length < 30) return null;
  const end = Math.min(b.length, le32(b, 4) + 8);
  const d = 20;
  if (has(b, 12, 'VP8 ')) {
    if ((b[d] & 1) !== 0 || b[d + 3] !== 0x9d || b[d + 4] !== 0x01 || b[d + 5] !== 0x2a) return null;
    return canvas(le16(b, d + 6) & 0x3fff, le16(b, d + 8) & 0x3fff);
  }
  if (has(b, 12, 'VP8L')) {
    if (b[d] !== 0x2f) return null;
    const bits = le32(b, d + 1);
    return canvas((bits % 0x4000) + 1, (Math.floor(bits / 0x4000) % 0x4000) + 1);
  }
  if (!has(b, 12, 'VP8X') || le32(b, 16) < 10) return null;
  const c = canvas(le24(b, d + 4) + 1, le24(b, d + 7) + 1);
  if ((b[d] & 0x02) === 0) return c;
  c.frames = 0;
  for (let at = 20 + le32(b, 16) + (le32(b, 16) % 2); at + 8 <= end; ) {
    const length = le32(b, at + 4);
    if (has(b, at, 'ANMF') && length >= 16 && at + 20 <= b.length) {
      const f = at + 8;
      c.frames++;
      hold(c, le24(b, f) * 2 + le24(b, f + 6) + 1, le24(b, f + 3) * 2 + le24(b, f + 9) + 1);
    }
    at += 8 + length + (length % 2);
  }
  return c;
}

function bmpCanvas(b) {
  if (b.length < 26) return null;
  const header = le32(b, 14);
  if (header === 12) return canvas(le16(b, 18), le16(b, 20));
  if (![40, 52, 56, 108, 124].includes(header)) return null;
  const i32 = (i) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24);
  const width = i32(18);
  const height = i32(22);
  if (width <= 0 || height === 0 || height === -0x80000000) return null;
  return canvas(width, Math.abs(height));
}

const READERS = { 'image/jpeg': jpegCanvas, 'image/png': pngCanvas, 'image/gif': gifCanvas, 'image/webp': webpCanvas, 'image/bmp': bmpCanvas };

/**
 * {verdict, type, width, height, frames}: "draw" (every frame), "still"
 * (only the first frame: the animation costs more than the bound) or
 * "refuse" (no picture, an unreadable header, or a canvas past the bound;
 * `type` null for no picture). `tooLarge` marks a refusal for size alone.
 */
export function judgePicture(bytes) {
  const type = pictureFormat(bytes);
  const judged = { verdict: 'refuse', type, width: 0, height: 0, frames: 0, tooLarge: false };
  const c = type ? READERS[type](bytes) : null;
  if (!c) return judged;
  Object.assign(judged, c);
  if (!c.width || !c.height || !c.frames) return judged;
  const area = c.width * c.height;
  if (area > DRAW_MAX_PIXELS) return { ...judged, tooLarge: true };
  return { ...judged, verdict: c.frames > Math.floor(DRAW_MAX_PIXELS / area) ? 'still' : 'draw' };
}
