// The entries of the composer's attach menu, each registered by the screen
// that owns it: {id, order (ATTACH_ORDER), label (the Turkish text, marked
// with `t`; translated when shown), prefix (an optional mark before it, such
// as "📊 "), run(context)}.
// `context`: {conv (the contact view), text() (the field's text now),
// clear() (empties the field), restore(text) (puts a text back), focus()}.
// The button shows only while some entry is registered.
const entries = new Map();

export function registerAttachEntry(entry) {
  entries.set(entry.id, entry);
}

/** The entries in their order. */
export function attachEntries() {
  return [...entries.values()].sort((a, b) => a.order - b.order);
}

// Orders of the entries, as the menu lists them.
export const ATTACH_ORDER = { files: 10, once: 20, poll: 30, plan: 40, schedule: 50 };
