// The link preview of the text being written: the first web address is asked
// for 700 ms after it appeared or changed; the answer is kept only when it is
// for the address asked last, so a slow earlier answer never hides a later one.
import { api } from '../api/commands.js';
import * as clock from '../store/clock.js';
import { createStore } from '../store/store.js';
import { eachLink, firstLink } from '../text/web_links.js';

export const PREVIEW_WAIT_MS = 700;

/** Whether `url` is one of the addresses the finder sees in `text`. */
export const textHoldsLink = (text, url) => [...eachLink(text)].includes(url);

export function createPreviewState({ fetch = (url) => api.linkPreview(url) } = {}) {
  // card: the preview offered for the current link, or null.
  const store = createStore({ card: null });
  let text = '';
  let link = null;
  let kept = null; // {url, preview or null}
  let requested = null;
  let dismissed = null;
  let timer = null;

  const offer = () => {
    const card = kept && kept.url === link && link !== dismissed ? kept.preview : null;
    if (store.get().card !== card) store.set({ card });
  };

  const stopWaiting = () => {
    clock.cancel(timer);
    timer = null;
  };

  async function ask(url) {
    timer = null;
    requested = url;
    let preview = null;
    try {
      const answer = await fetch(url);
      preview = answer && typeof answer === 'object' && typeof answer.url === 'string' ? answer : null;
    } catch {
      // A failed preview shows no card.
    }
    if (requested !== url) return;
    kept = { url, preview };
    offer();
  }

  return {
    ...store,
    /** The composer's text; empty while previews are off or a message is edited. */
    update(next) {
      if (next === text) return;
      text = next;
      link = firstLink(text);
      stopWaiting();
      if (link && link !== dismissed && link !== requested) {
        const url = link;
        timer = clock.after(PREVIEW_WAIT_MS, () => ask(url));
      }
      offer();
    },
    dismiss() {
      dismissed = link;
      offer();
    },
    reset() {
      stopWaiting();
      kept = null;
      requested = null;
      dismissed = null;
      text = '';
      link = null;
      offer();
    },
    /** The card to send with `body`, when the body still holds its address. */
    forSend(body) {
      const card = store.get().card;
      return card && textHoldsLink(body, card.url) ? card : null;
    },
  };
}
