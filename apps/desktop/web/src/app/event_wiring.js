// The main window's subscription to back-end events: each changes the store.
import { switchAccount } from '../accounts/switching.js';
import { onEvent as subscribe } from '../api/events.js';
import { reloadPage } from '../bridge/page.js';
import { callStore } from '../calls/call_store.js';
import { callEngine } from '../calls/engine.js';
import { lockStore } from '../lock/lock_store.js';
import * as clock from '../store/clock.js';

const ACCOUNTS_SETTLE_MS = 400;
const ignore = () => {};

/** Subscribes `store` to the events; resolves to a function that ends it all. */
export async function wireMainEvents(store, { onEvent = subscribe } = {}) {
  let accountsTimer = null;
  const handlers = {
    conn: (status) => store.setConn(status),
    message: (view) => store.onMessage(view),
    status: (event) => store.onStatus(event),
    contact: (view) => store.onContact(view),
    call: (event) => callEngine.handleCallEvent(event),
    progress: (event) => store.onProgress(event),
    msgupdate: (view) => store.onMsgUpdate(view),
    typing: (event) => store.onTyping(event),
    msgremoved: (event) => store.onMsgRemoved(event),
    stories: () => store.loadStories(),
    calls: () => store.loadCalls(),
    update: (update) => store.set({ update }),
    convcleared: (event) => store.onConvCleared(event),
    presence: (event) => store.onPresence(event),
    presenceoff: () => store.clearPresence(),
    me: () => store.refreshApp(),
    // A burst from background accounts gives one reload of the list.
    accounts: () => {
      clock.cancel(accountsTimer);
      accountsTimer = clock.after(ACCOUNTS_SETTLE_MS, () => store.loadAccounts());
    },
    'account-switched': () => reloadPage(),
    // Behind the lock a reminder waits: its text and chat are the user's.
    reminder: ({ id, conv, text }) =>
      lockStore.whenUnlocked(() => {
        store.showToast(text);
        if (conv) store.open(conv).then(() => store.jumpTo(conv, id)).catch(ignore);
      }),
    // Never out of a call; behind the app lock it waits for the unlock while it rings.
    'account-ring': (profile) => {
      if (callStore.get().call !== null || lockStore.ringElsewhere(profile)) return;
      switchAccount(profile).catch(ignore);
    },
  };
  const ends = await Promise.all(Object.entries(handlers).map(([name, handler]) => onEvent(name, handler)));
  return () => {
    clock.cancel(accountsTimer);
    ends.forEach((end) => end());
  };
}
