// What the avatar editor works on: the chosen file's bytes, refused past
// 25 MiB; a GIF kept as it is (its animation would not survive a crop),
// shown as its first frame when its animation is past the drawing bound;
// anything else decoded only once the judge lets it through, and then
// scaled to at most 1280 px a side, as the output is only 640.
import { api } from '../api/commands.js';
import { firstFrame } from '../pictures/frames.js';
import { checkedPicture } from '../pictures/sniff.js';
import { REFUSED_SIZE } from '../attachments/picture_cache.js';
import { fitWithin } from './editor_geometry.js';

export const AVATAR_MAX_BYTES = 26_214_400;
export const EDIT_MAX_SIDE = 1280;

async function decodeScaled(blob, size) {
  const fit = fitWithin(size, EDIT_MAX_SIDE);
  return createImageBitmap(blob, { resizeWidth: fit.width, resizeHeight: fit.height, resizeQuality: 'high' });
}

/**
 * Resolves to {gif: url} or {image, size} (the decoded picture and its
 * size); rejects with a text. `read(path)` gives the bytes, `decode(blob, size)` a drawable.
 */
export async function loadPicture(path, { read = (p) => api.readLocalFile(p), decode = decodeScaled, urls = URL, still = firstFrame } = {}) {
  const bytes = await read(path);
  if (bytes.length > AVATAR_MAX_BYTES) throw REFUSED_SIZE;
  const { type, size, error, verdict } = checkedPicture(bytes);
  if (error) throw error;
  const blob = new Blob([bytes], { type });
  if (type === 'image/gif') {
    const shown = verdict === 'still' ? await still(blob, size, EDIT_MAX_SIDE) : blob;
    return { gif: urls.createObjectURL(shown) };
  }
  const image = await decode(blob, size);
  return { image, size: { width: image.width, height: image.height } };
}
