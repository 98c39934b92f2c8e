// The state of "Kişi ekle": the typed text, a lookup or join under way, the
// found account or the joined group, the error line and the nickname field.
// Each submit is numbered so an answer to an older one is dropped.
import { api, errorRaw, errorText, parseTarget } from '../api/index.js';
import { tr } from '../i18n/translate.js';
import { createStore } from '../store/store.js';
import { lookupErrorText, lookupQuery } from './add_rules.js';

const blank = () => ({ text: '', busy: false, error: null, found: null, joined: null, nickname: '' });

export function createAddStore() {
  const store = createStore(blank());
  const { get, set } = store;
  let asked = 0;

  return {
    ...store,
    reset: () => set(blank()),
    setText: (text) => set({ text, error: null }),
    setNickname: (nickname) => set({ nickname }),
    setError: (error) => set({ error }),

    /** Looks the text up, or sends the join request of an invite link. */
    async submit(nicknameOf) {
      const target = parseTarget(get().text);
      if (target.kind === 'empty' || target.kind === 'bad' || get().busy) return;
      const mine = ++asked;
      set({ busy: true, error: null, found: null, joined: null });
      try {
        if (target.kind === 'group') {
          const name = await api.joinByLink(target.value);
          if (mine === asked) set({ joined: { name: name || tr('grup'), link: target.value } });
        } else {
          const found = await api.lookup(lookupQuery(target));
          if (mine === asked) set({ found, nickname: nicknameOf(found) });
        }
      } catch (error) {
        if (mine !== asked) return;
        const text = target.kind === 'group' ? errorText(error) : lookupErrorText(errorRaw(error), target, errorText(error));
        set({ error: text });
      } finally {
        if (mine === asked) set({ busy: false });
      }
    },
  };
}

export const addStore = createAddStore();
