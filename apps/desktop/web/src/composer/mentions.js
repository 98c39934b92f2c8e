// Mentions in a group: the members offered for the query being typed, the
// text a pick leaves, and the user ids sent with a message.
import { fold } from '../text/fold.js';
import { userLabel } from '../text/names.js';

export const MENTION_MAX_QUERY = 32;
export const MENTION_MAX_SHOWN = 8;

const QUERY = new RegExp(String.raw`(?:^|\s)@([\p{L}\p{N}_.]{0,${MENTION_MAX_QUERY}})$`, 'u');
const NAME_CHAR = /[\p{L}\p{N}_]/u;

/** The mention being typed before `caret`: {query, at} (at: the "@"), or null. */
export function mentionQuery(text, caret) {
  const before = text.slice(0, caret);
  const found = QUERY.exec(before);
  if (!found) return null;
  return { query: found[1], at: before.length - found[1].length - 1 };
}

/** Members other than the user as {id, name}, white-space runs in their labels made "_". */
export function mentionCandidates(conv, convs, ownId) {
  const members = Array.isArray(conv?.group?.members) ? conv.group.members : [];
  return members
    .filter((m) => typeof m?.user === 'string' && m.user !== ownId)
    .map((m) => ({ id: m.user, name: userLabel(m.user, convs, ownId).replace(/\s+/g, '_') }));
}

export function matchingMembers(candidates, query) {
  const q = fold(query);
  return candidates.filter((c) => fold(c.name).includes(q)).slice(0, MENTION_MAX_SHOWN);
}

/** The text after picking `name` for the query at `at` ending at `caret`, with the caret after the space. */
export function insertMention(text, at, caret, name) {
  const head = text.slice(0, at) + '@' + name + ' ';
  return { text: head + text.slice(caret), caret: head.length };
}

/**
 * Whether "@name" stands in `text` as a whole mention: not followed by a
 * letter, digit or "_", nor by a "." that goes on into one (a full stop that
 * ends the sentence does not lengthen the name).
 */
export function mentionPresent(text, name) {
  const written = '@' + name;
  for (let at = text.indexOf(written); at >= 0; at = text.indexOf(written, at + 1)) {
    const rest = text.slice(at + written.length);
    const next = [...rest.slice(0, 2)][0] ?? '';
    const continues = NAME_CHAR.test(next) || (next === '.' && /^\.[\p{L}\p{N}_.]/u.test(rest));
    if (!continues) return true;
  }
  return false;
}

/** The user ids of the remembered names (`picked`: name -> id) still in `text`, each once. */
export function mentionedIds(text, picked) {
  const ids = new Set();
  for (const [name, id] of picked) if (mentionPresent(text, name)) ids.add(id);
  return [...ids];
}
