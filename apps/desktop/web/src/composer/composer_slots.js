// Controls of other screens in the composer's row, each drawn only once its
// screen fills it: `emoji(doors)` gives the emoji button (before the field).
// `voice(doors)` gives the button that stands in for the send button while
// the field is blank. `doors` are what the composer lends (see
// `attach_entries.js`), `insertText(text)`, which puts text at the cursor,
// and `takeOver(node)`, which shows `node` in place of the whole footer
// (null gives the footer back).
export const composerSlots = { emoji: null, voice: null };
