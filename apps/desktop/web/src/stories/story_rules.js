// The rules of the stories screen: how stories group into rings and in what
// order, where an author's stories start, who comes next, which background a
// text story may paint, and who a new story goes to.
import { t } from '../i18n/translate.js';
import { displayName, groupedId } from '../text/names.js';

/** How long a picture or text story stays, and how long a video without a known length. */
export const ITEM_MS = 5000;
export const TEXT_MAX_CHARS = 700;
export const REPLY_MAX_CHARS = 4000;
/** The text story's colours, the first the default. */
export const STORY_COLOURS = ['#7c6cff', '#e0457b', '#f08c2e', '#1fa67a', '#2a8bd8', '#3b3f4c'];
export const MEDIA_TYPES = ['jpg', 'jpeg', 'png', 'webp', 'gif', 'mp4', 'webm', 'mov'];

const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

/** The colour a text story is painted on: its own only when it is "#" and six hex digits. */
export const storyBackground = (bg) => (typeof bg === 'string' && HEX_COLOUR.test(bg) ? bg : STORY_COLOURS[0]);

/**
 * The user's own stories apart, and one group per other author
 * ({author, items, unseen, last}): items oldest first, groups with something
 * unseen first, then the newest last story first.
 */
export function groupStories(stories) {
  const sorted = [...(stories ?? [])].sort((a, b) => a.ts - b.ts);
  const mine = [];
  const byAuthor = new Map();
  for (const story of sorted) {
    if (story.mine) mine.push(story);
    else if (byAuthor.has(story.author)) byAuthor.get(story.author).push(story);
    else byAuthor.set(story.author, [story]);
  }
  const groups = [...byAuthor].map(([author, items]) => ({
    author,
    items,
    unseen: items.some((story) => !story.seen),
    last: items[items.length - 1].ts,
  }));
  groups.sort((a, b) => Number(b.unseen) - Number(a.unseen) || b.last - a.last);
  return { mine, groups };
}

/** The stories of `author` (the own ones when it is `ownId`), oldest first. */
export function authorStories(grouped, author, ownId) {
  if (author === ownId) return grouped.mine;
  return grouped.groups.find((group) => group.author === author)?.items ?? [];
}

/** Where an author's stories open: the first unseen one, else the first. */
export function startIndex(items) {
  const unseen = items.findIndex((story) => !story.seen);
  return unseen < 0 ? 0 : unseen;
}

/** The author the viewer goes on to after `author`'s last story: none after the user's own. */
export function nextAuthor(grouped, author, ownId) {
  if (author === ownId) return null;
  return grouped.groups.find((group) => group.author !== author && group.unseen)?.author ?? null;
}

/** Whether anything follows item `index` of `author`. */
export function hasNext(grouped, author, ownId, items, index) {
  return index < items.length - 1 || nextAuthor(grouped, author, ownId) !== null;
}

/** The ring's label: the first word of the author's name, or the grouped id. */
export function ringLabel(author, convs, ownId) {
  const view = convs.get(author);
  const name = view ? displayName(view, ownId) : groupedId(author);
  return name.trim().split(/\s+/)[0] || groupedId(author);
}

/** Who a new story goes to, as the text story dialog says it (a text for `tr`). */
export function audienceWho(settings) {
  switch (settings?.storyPrivacy) {
    case 'only':
      return t('seçtiğin kişiler');
    case 'except':
      return t('kişilerin (hariç tuttukların dışında)');
    default:
      return t('tüm kişilerin');
  }
}

/** Whether the item on screen waits: held down, the viewers open, a reply typed, a question asked. */
export const isPaused = ({ held, viewsOpen, reply, asking }) => held || viewsOpen || reply !== '' || asking;
