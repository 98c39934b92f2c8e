// Reading a chosen file for its preview: the bytes (given, or read from the
// path), an in-memory address, and for a still picture its decoded image,
// but only once its header names at most 40 megapixels. What cannot be
// previewed goes as a plain file, as it is.
import { checkedPicture } from '../pictures/sniff.js';

const TYPES = { image: 'image/*', gif: 'image/gif', video: 'video/*' };

/** The picture's size from its header, or a refusal text when it has none or is too large. */
export function checkedSize(bytes) {
  const { error, size } = checkedPicture(bytes);
  return error ? { error } : { size };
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
