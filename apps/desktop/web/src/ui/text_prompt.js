// The page's one question that takes a line of text (a name, tags): asked
// over everything else, answered with the trimmed text, or null when
// cancelled. A new question cancels the one before it.
import { createStore } from '../store/store.js';

export const promptStore = createStore({ prompt: null });

let asked = 0;

/** Asks for a text labelled `label`, starting from `initial`. */
export function promptText(label, initial = '') {
  promptStore.get().prompt?.resolve(null);
  return new Promise((resolve) => {
    const prompt = {
      id: ++asked,
      label,
      initial,
      resolve(value) {
        if (promptStore.get().prompt === prompt) promptStore.set({ prompt: null });
        resolve(value === null ? null : value.trim());
      },
    };
    promptStore.set({ prompt });
  });
}
