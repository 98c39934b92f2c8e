// Which conversations the chat list shows, in which order: one pure function
// of its inputs, remembered for the last inputs so a redraw that changed none
// of them costs nothing.
import { inFolder } from '../folders/folders.js';
import { isMuted, isUnread } from '../store/conversation_marks.js';
import { fold } from '../text/fold.js';
import { displayName } from '../text/names.js';

export const FILTERS = ['all', 'unread', 'people', 'groups'];
export const FOLDER_FILTER = 'f:';


function filterTest(filter, folders, active) {
  switch (filter) {
    case 'unread':
      return (view) => isUnread(view) || view.userId === active;
    case 'people':
      return (view) => !view.group;
    case 'groups':
      return (view) => !!view.group;
    default: {
      if (!filter?.startsWith(FOLDER_FILTER)) return null;
      const folder = folders.find((f) => FOLDER_FILTER + f.id === filter);
      // A deleted folder's filter keeps everything.
      return folder ? (view) => inFolder(folder, view, active) : null;
    }
  }
}

const byPinThenTime = (a, b) => (b.pinnedAt ?? 0) - (a.pinnedAt ?? 0) || b.lastTs - a.lastTs;

/**
 * The listed conversation views. `state`: {convs (Map), active, view
 * ("chats" or "archived"), filter, search, folders (read), ownId}.
 */
export function listConversations({ convs, active, view, filter, search, folders, ownId }) {
  const query = fold((search ?? '').trim());
  const archived = view === 'archived';
  const test = view === 'chats' ? filterTest(filter, folders, active) : null;
  const out = [];
  for (const c of convs.values()) {
    if (!(c.lastTs > 0 || c.userId === active)) continue;
    if (archived ? !c.archived : c.archived && !query) continue;
    if (query && !fold(displayName(c, ownId)).includes(query) && !fold(c.lastBody ?? '').includes(query)) continue;
    if (test && !test(c)) continue;
    out.push(c);
  }
  return out.sort(byPinThenTime);
}

/** The archived row's figures: unmuted archived chats with unread messages, and all archived ones. */
export function archivedCounts(convs, now) {
  let unread = 0;
  let total = 0;
  for (const c of convs.values()) {
    if (!c.archived) continue;
    total += 1;
    if (isUnread(c) && !isMuted(c, now)) unread += 1;
  }
  return { unread, total };
}

/** `fn` remembered for its last arguments, compared one by one. */
export function memoLast(fn) {
  let lastArgs = null;
  let lastValue;
  return (...args) => {
    if (lastArgs && args.length === lastArgs.length && args.every((a, i) => Object.is(a, lastArgs[i]))) return lastValue;
    lastArgs = args;
    lastValue = fn(...args);
    return lastValue;
  };
}
