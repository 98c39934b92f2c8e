// What the bytes of a file really are, whatever type its sender named: only
// these signatures become in-memory addresses, each typed by what it is, and
// a picture's pixel count is read from its header before anything decodes it.
export const MAX_PICTURE_PIXELS = 40_000_000;

const starts = (bytes, sig, at = 0) => sig.every((b, i) => bytes[at + i] === b);
const ascii = (text) => [...text].map((c) => c.charCodeAt(0));

/** The media type of the bytes, or null for anything but these pictures and videos. */
export function sniffMedia(bytes) {
  if (!bytes || bytes.length < 12) return null;
  if (starts(bytes, [0xff, 0xd8, 0xff])) return 'image/jpeg';
  if (starts(bytes, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return 'image/png';
  if (starts(bytes, ascii('GIF87a')) || starts(bytes, ascii('GIF89a'))) return 'image/gif';
  if (starts(bytes, ascii('RIFF')) && starts(bytes, ascii('WEBP'), 8)) return 'image/webp';
  if (starts(bytes, [0x1a, 0x45, 0xdf, 0xa3])) return 'video/webm';
  if (starts(bytes, ascii('ftyp'), 4)) return starts(bytes, ascii('qt  '), 8) ? 'video/quicktime' : 'video/mp4';
  return null;
}

const u16be = (b, i) => (b[i] << 8) | b[i + 1];
const u16le = (b, i) => b[i] | (b[i + 1] << 8);
const u24le = (b, i) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16);
const u32be = (b, i) => ((b[i] << 24) >>> 0) + ((b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]);

// The first frame header (SOFn) after the markers before it.
function jpegSize(b) {
  for (let i = 2; i + 9 < b.length; ) {
    if (b[i] !== 0xff) return null;
    const marker = b[i + 1];
    if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      i += 2;
      continue;
    }
    const frame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
    if (frame) return { width: u16be(b, i + 7), height: u16be(b, i + 5) };
    i += 2 + u16be(b, i + 2);
  }
  return null;
}

function webpSize(b) {
  const chunk = String.fromCharCode(...b.subarray(12, 16));
  if (chunk === 'VP8X' && b.length >= 30) return { width: u24le(b, 24) + 1, height: u24le(b, 27) + 1 };
  if (chunk === 'VP8 ' && b.length >= 30) return { width: u16le(b, 26) & 0x3fff, height: u16le(b, 28) & 0x3fff };
  if (chunk === 'VP8L' && b.length >= 25) {
    const bits = b[21] | (b[22] << 8) | (b[23] << 16) | (b[24] << 24);
    return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
  }
  return null;
}

// Width and height of the DIB header after the 14-byte file header; an old
// 12-byte header holds them as 16 bits, a top-down one as a negative height.
function bmpSize(b) {
  if (b.length < 26) return null;
  const header = b[14] | (b[15] << 8) | (b[16] << 16) | (b[17] << 24);
  if (header === 12) return { width: u16le(b, 18), height: u16le(b, 20) };
  const i32 = (i) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24);
  return { width: Math.abs(i32(18)), height: Math.abs(i32(22)) };
}

/** The picture's size as its header states it, or null when the header cannot tell. */
export function pictureSize(bytes, type) {
  switch (type) {
    case 'image/png':
      return bytes.length >= 24 ? { width: u32be(bytes, 16), height: u32be(bytes, 20) } : null;
    case 'image/gif':
      return { width: u16le(bytes, 6), height: u16le(bytes, 8) };
    case 'image/jpeg':
      return jpegSize(bytes);
    case 'image/webp':
      return webpSize(bytes);
    case 'image/bmp':
      return bmpSize(bytes);
    default:
      return null;
  }
}

/**
 * {type} for bytes that may be shown, else {refused}: "kind" for anything
 * that is no known picture or video, "size" for a picture whose header is
 * unreadable or names more than 40 megapixels.
 */
export function judgeMedia(bytes) {
  const type = sniffMedia(bytes);
  if (!type) return { refused: 'kind' };
  if (type.startsWith('video/')) return { type };
  const size = pictureSize(bytes, type);
  if (!size || !(size.width > 0) || !(size.height > 0) || size.width * size.height > MAX_PICTURE_PIXELS) {
    return { refused: 'size' };
  }
  return { type, size };
}

const isBmp = (b) => b.length >= 26 && b[0] === 0x42 && b[1] === 0x4d;

/** A picture's type: a sniffed picture, or BMP (which only the editors decode, never an attachment), else null. */
export function pictureKind(bytes) {
  const type = sniffMedia(bytes);
  if (type?.startsWith('image/')) return type;
  return bytes && isBmp(bytes) ? 'image/bmp' : null;
}

/** {type, size} of a picture whose header names at most 40 megapixels, else {error} (a text for the user). */
export function checkedPicture(bytes) {
  const type = pictureKind(bytes);
  const size = type ? pictureSize(bytes, type) : null;
  if (!size || !(size.width > 0) || !(size.height > 0)) return { error: 'görsel okunamadı' };
  if (size.width * size.height > MAX_PICTURE_PIXELS) return { error: 'görsel çok büyük' };
  return { type, size };
}
