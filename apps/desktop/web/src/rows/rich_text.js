// A row's rich text: the one scan of text/rich_text.js, remembered per
// message id and body.
import { richNodes } from '../text/rich_text.js';

export { richNodes };

const cache = new Map();
const CACHE_LIMIT = 20000;

/** `richNodes` remembered per message id and body. */
export function richNodesOf(id, body, mentions) {
  const key = id + (mentions ? '\u0001' : '\u0000');
  const known = cache.get(key);
  if (known && known.body === body) return known.nodes;
  const nodes = richNodes(body, mentions);
  if (cache.size >= CACHE_LIMIT) cache.clear();
  cache.set(key, { body, nodes });
  return nodes;
}
