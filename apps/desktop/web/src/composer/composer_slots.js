// Controls of other screens in the composer's row, each drawn only once its
// screen fills it: `emoji(doors)` gives the emoji button (before the field).
// `doors` are what the composer lends (see `attach_entries.js`) and
// `insertText(text)`, which puts text at the cursor.
export const composerSlots = { emoji: null };
