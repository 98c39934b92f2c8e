// The one finder of web addresses in message texts: the links a row shows,
// as the rich-text scan finds them (never inside code, an emphasis mark
// around an address no part of it). The composer's preview asks only for
// such a link, a message's preview card opens only such a link, and the
// shared media lists them.
import { richNodes } from './rich_text.js';

function* linksOf(nodes) {
  for (const node of nodes) {
    if (node.type === 'link') yield node.url;
    else if (node.children) yield* linksOf(node.children);
  }
}

/** The addresses `text` shows as links, in order. */
export function* eachLink(text) {
  yield* linksOf(richNodes(text ?? ''));
}

/** The first address in `text`, or null. */
export function firstLink(text) {
  return eachLink(text).next().value ?? null;
}
