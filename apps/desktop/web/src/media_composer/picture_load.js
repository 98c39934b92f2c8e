// Reading a chosen file for its preview: the bytes (given, or read from the
// path), an in-memory address, and for a still picture its decoded image,
// but only once its header names at most 40 megapixels. What cannot be
// previewed goes as a plain file, as it is.
import { MAX_PICTURE_PIXELS, pictureSize, sniffMedia } from '../attachments/sniff.js';

const TYPES = { image: 'image/*', gif: 'image/gif', video: 'video/*' };

// BMP is no picture the attachments show, so its header is read here.
function bmpSize(b) {
  if (b.length < 26 || b[0] !== 0x42 || b[1] !== 0x4d) return null;
  const view = new DataView(b.buffer, b.byteOffset, b.byteLength);
  return { width: Math.abs(view.getInt32(18, true)), height: Math.abs(view.getInt32(22, true)) };
}

/** The picture's size from its header, or a refusal text when it has none or is too large. */
export function checkedSize(bytes) {
  const type = sniffMedia(bytes);
  const size = type ? pictureSize(bytes, type) : bmpSize(bytes);
  if (!size || !(size.width > 0) || !(size.height > 0)) return { error: 'görsel okunamadı' };
  if (size.width * size.height > MAX_PICTURE_PIXELS) return { error: 'görsel çok büyük' };
  return { size };
}

function decode(url) {
  const img = new Image();
  img.src = url;
  return img.decode().then(() => img);
}

/**
 * {bytes, url, image?, width?, height?} for an item of `kind` from `seed`
 * ({path} or {bytes}); rejects with the reason it cannot be previewed.
 * `read(path)` gives a file's bytes; `urls` makes addresses.
 */
export async function loadPreview(kind, seed, { read, urls = URL, decodeImage = decode }) {
  const bytes = seed.bytes ?? (await read(seed.path));
  if (kind === 'image' || kind === 'gif') {
    const checked = checkedSize(bytes);
    if (checked.error) throw checked.error;
  }
  const url = urls.createObjectURL(new Blob([bytes], { type: TYPES[kind] ?? '' }));
  if (kind !== 'image') return { bytes, url };
  try {
    const image = await decodeImage(url);
    return { bytes, url, image, width: image.naturalWidth, height: image.naturalHeight };
  } catch {
    urls.revokeObjectURL(url);
    throw 'görsel açılamadı';
  }
}
