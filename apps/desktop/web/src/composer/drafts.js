// The unsent text of each conversation, kept outside the composer: the
// footer shows the selection bar or a notice in its place for a while, and
// the user moves between chats, and neither may lose what was typed. Besides
// the field's text: the text put aside while an edit is under way, the id of
// the message being edited (so a composer drawn again knows the field holds
// the edit) and the mentions picked so far.
const EMPTY = Object.freeze({ text: '', aside: null, editing: null, picked: new Map() });
const drafts = new Map();

export const draftOf = (conv) => drafts.get(conv) ?? EMPTY;

/** Lays `patch` over the draft of `conv`; a draft left with nothing in it goes. */
export function keepDraft(conv, patch) {
  const next = { ...draftOf(conv), ...patch };
  if (!next.text && next.aside === null && next.editing === null && next.picked.size === 0) drafts.delete(conv);
  else drafts.set(conv, next);
}

export function forgetDrafts() {
  drafts.clear();
}
