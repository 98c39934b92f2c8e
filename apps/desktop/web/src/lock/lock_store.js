// The app lock's state: whether the window is locked, the failed attempts
// and the wait they impose. Attempts and wait live in local storage too, so
// a reload or a restart does not reset the throttle; only a correct password
// does. "kilit" ("1" while a lock is configured) lets a window start locked
// before the settings arrive; without it, only the settings tell whether a
// lock holds the window, and nothing of the account is drawn until they do.
//
// A call to a background account while locked is kept for as long as it
// rings: the lock screen says so, and unlocking switches to that account,
// whose page then takes the call. An unlock also stores the settings record
// whole again, so one the store could not read is replaced by what opened.
import { switchAccount } from '../accounts/switching.js';
import { api } from '../api/commands.js';
import { RING_MS } from '../calls/call_rules.js';
import * as clock from '../store/clock.js';
import { readLocal, readLocalJson, removeLocal, writeLocal } from '../store/local.js';
import { settingsStore } from '../store/settings_store.js';
import { createStore } from '../store/store.js';
import { checkPassword, isLockRecord } from '../store/lock_record.js';

export const FAILS_PER_WAIT = 5;
export const WAIT_MS = 30000;
const LOCK_KEY = 'kilit';
const THROTTLE_KEY = 'kilit_deneme';

function restoredThrottle(now) {
  const stored = readLocalJson(THROTTLE_KEY);
  const fails = Number.isSafeInteger(stored?.fails) && stored.fails > 0 ? stored.fails : 0;
  const until = Number.isFinite(stored?.waitUntil) ? stored.waitUntil : 0;
  // A clock set back never stretches a wait beyond its own length.
  return { fails, waitUntil: fails ? Math.min(until, now + WAIT_MS) : 0 };
}

const tellBackEnd = (locked) => api.setLocked(locked).catch(() => {});

export function createLockStore({
  setLocked = tellBackEnd,
  reloadSettings = () => settingsStore.load(),
  rewriteSettings = () => settingsStore.rewrite().catch(() => {}),
  switchTo = (profile) => switchAccount(profile).catch(() => {}),
} = {}) {
  const startsLocked = readLocal(LOCK_KEY) === '1';
  const store = createStore({
    locked: startsLocked,
    // Whether the settings (or "kilit") have said if a lock holds the window.
    decided: startsLocked,
    checking: false,
    ringing: false,
    // The background account whose call rings behind the lock, or null.
    ringingElsewhere: null,
    ...restoredThrottle(clock.now()),
  });
  const { get, set } = store;
  let record = null;
  let settingsSeen = false;
  let lastInput = clock.now();
  let ringTimer = null;
  const held = [];

  function saveThrottle(fails, waitUntil) {
    set({ fails, waitUntil });
    if (fails) writeLocal(THROTTLE_KEY, JSON.stringify({ fails, waitUntil }));
    else removeLocal(THROTTLE_KEY);
  }

  function open() {
    saveThrottle(0, 0);
    const profile = get().ringingElsewhere;
    clock.cancel(ringTimer);
    set({ locked: false, ringingElsewhere: null });
    setLocked(false);
    lastInput = clock.now();
    held.splice(0).forEach((work) => work());
    if (profile) switchTo(profile);
  }

  const ops = {
    /** Tells the back end about a window that starts locked. */
    start() {
      if (get().locked) setLocked(true);
    },

    configured: () => record !== null,

    lockNow() {
      if (!record) return;
      set({ locked: true });
      setLocked(true);
    },

    /** Resolves to whether the window is unlocked. */
    async unlock(password) {
      if (get().checking || clock.now() < get().waitUntil) return false;
      // Until the settings are read, a window locked by "kilit" has nothing to check against: it stays locked.
      if (!settingsSeen) await reloadSettings().catch(() => {});
      if (!settingsSeen) return false;
      if (record) {
        set({ checking: true });
        let right = false;
        try {
          right = await checkPassword(record, password);
        } finally {
          set({ checking: false });
        }
        if (!right) {
          const fails = get().fails + 1;
          saveThrottle(fails, fails % FAILS_PER_WAIT === 0 ? clock.now() + WAIT_MS : 0);
          return false;
        }
        rewriteSettings();
      }
      open();
      return true;
    },

    /**
     * The settings store's listener: the first record decides, later ones follow the lock.
     * A load that failed brings only defaults: it never opens a locked window.
     */
    onSettings(settings, patch, failed = false) {
      if (failed) {
        if (!get().locked) set({ decided: true });
        return;
      }
      if (patch && !('appLock' in patch)) return;
      record = isLockRecord(settings.appLock) ? settings.appLock : null;
      if (record) writeLocal(LOCK_KEY, '1');
      else removeLocal(LOCK_KEY);
      if (!settingsSeen) {
        settingsSeen = true;
        if (record) ops.lockNow();
        else if (get().locked) open();
        set({ decided: true });
      } else if (!record && get().locked) {
        open();
      }
    },

    noteInput() {
      lastInput = clock.now();
    },

    /** Locks once the configured idle minutes have passed without input. */
    checkIdle() {
      const minutes = record?.minutes;
      if (typeof minutes !== 'number' || minutes <= 0 || get().locked) return;
      if (clock.now() - lastInput > minutes * 60000) ops.lockNow();
    },

    /** Runs `work` now, or once the window is unlocked. */
    whenUnlocked(work) {
      if (get().locked) held.push(work);
      else work();
    },

    /** Whether a call rings, for the lock screen's line; the call engine sets it. */
    setRinging: (ringing) => set({ ringing }),

    /** A call rings on the background account `profile`: held while locked and ringing, else false (switch now). */
    ringElsewhere(profile) {
      if (!get().locked) return false;
      clock.cancel(ringTimer);
      set({ ringingElsewhere: profile });
      ringTimer = clock.after(RING_MS, () => set({ ringingElsewhere: null }));
      return true;
    },
  };
  return { ...store, ...ops };
}

export const lockStore = createLockStore();

export function appLocked() {
  return lockStore.get().locked;
}
