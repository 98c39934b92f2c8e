// The unsent text of each conversation, the one place the composer's text
// lives: the footer shows the selection bar or a notice in its place for a
// while, and the user moves between chats, and neither may lose what was
// typed. Besides the field's text: the text put aside while an edit is under
// way, the id of the message being edited (so a composer drawn again knows
// the field holds the edit), the error of an edit that failed to save, and
// the mentions picked so far.
import { useEffect, useReducer } from 'preact/hooks';

const EMPTY = Object.freeze({ text: '', aside: null, editing: null, editError: null, picked: new Map() });
const drafts = new Map();
const watchers = new Set();

export const draftOf = (conv) => drafts.get(conv) ?? EMPTY;

/** Lays `patch` over the draft of `conv`; a draft left with nothing in it goes. */
export function keepDraft(conv, patch) {
  const next = { ...draftOf(conv), ...patch };
  if (!next.text && next.aside === null && next.editing === null && next.picked.size === 0) drafts.delete(conv);
  else drafts.set(conv, next);
  for (const watch of [...watchers]) watch(conv);
}

/** An edit of `msg` begins: what was typed is put aside (once), the field holds the message's text. */
export function startEdit(conv, msg) {
  const draft = draftOf(conv);
  if (draft.editing === msg.id) return;
  keepDraft(conv, {
    aside: draft.editing === null ? draft.text : draft.aside,
    editing: msg.id,
    editError: null,
    text: msg.body ?? '',
  });
}

/** The edit could not be saved: it stays, with its text, and the reason is shown. */
export const editFailed = (conv, error) => keepDraft(conv, { editError: error });

/** A save is tried again: the old reason goes while it runs. */
export const editRetried = (conv) => keepDraft(conv, { editError: null });

/** The edit ended (saved, cancelled, the message gone): the text put aside comes back. */
export function endEdit(conv) {
  const draft = draftOf(conv);
  if (draft.editing === null) return;
  keepDraft(conv, { text: draft.aside ?? '', aside: null, editing: null, editError: null });
}

/** The draft of `conv`, drawn again whenever it changes. */
export function useDraft(conv) {
  const [, redraw] = useReducer((n) => n + 1, 0);
  useEffect(() => {
    const watch = (changed) => {
      if (changed === conv) redraw();
    };
    watchers.add(watch);
    return () => watchers.delete(watch);
  }, [conv]);
  return draftOf(conv);
}

export function forgetDrafts() {
  drafts.clear();
}
