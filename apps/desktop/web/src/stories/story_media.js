// The viewer's media: decrypted story bytes as in-memory addresses, typed by
// what the bytes are. Bounded by count and by bytes, as one story may be
// 30 MiB of plaintext. A still picture larger than the viewer can show is
// kept decoded to its size: a camera's photo then costs the page a tenth.
import { api } from '../api/commands.js';
import { createPictureCache } from '../attachments/picture_cache.js';

export const STORY_CACHE_MAX = 30;
export const STORY_CACHE_BYTES = 200 * 1024 * 1024;
// Twice the viewer's largest box, for a display of double density.
export const STORY_SIDE = 1600;

// A GIF keeps its frames.
const largerThanShown = (size, type) => type !== 'image/gif' && (size.width > STORY_SIDE || size.height > STORY_SIDE);

export const createStoryMedia = (fetch = (id) => api.storyData(id), urls = URL) =>
  createPictureCache({
    fetch,
    urls,
    max: STORY_CACHE_MAX,
    maxBytes: STORY_CACHE_BYTES,
    scaleWhen: largerThanShown,
    scaledSide: STORY_SIDE,
  });

/** Decodes a picture ahead of its showing (the page keeps the decoded image for its address). */
export function warmPicture(entry) {
  if (!entry.type.startsWith('image/') || typeof Image !== 'function') return;
  const picture = new Image();
  picture.src = entry.url;
  picture.decode().catch(() => {});
}
