// Typing notices: one when the user starts writing, then at most one every
// 3 s while the text is not blank; a send resets it so the next key notifies.
import { api } from '../api/commands.js';
import * as clock from '../store/clock.js';

export const TYPING_EVERY_MS = 3000;

export function createTypingNotices(conv) {
  let last = null;
  return {
    changed(text, editing) {
      if (editing || !text.trim()) return;
      const now = clock.now();
      if (last !== null && now - last <= TYPING_EVERY_MS) return;
      last = now;
      api.sendTyping(conv).catch(() => {});
    },
    reset() {
      last = null;
    },
  };
}
