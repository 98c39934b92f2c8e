// The viewer's media: decrypted story bytes as in-memory addresses, typed by
// what the bytes are. Bounded by count and by bytes, as one story may be
// 30 MiB of plaintext.
import { api } from '../api/commands.js';
import { createPictureCache } from '../attachments/picture_cache.js';

export const STORY_CACHE_MAX = 30;
export const STORY_CACHE_BYTES = 200 * 1024 * 1024;

export const createStoryMedia = (fetch = (id) => api.storyData(id), urls = URL) =>
  createPictureCache({ fetch, urls, max: STORY_CACHE_MAX, maxBytes: STORY_CACHE_BYTES });
