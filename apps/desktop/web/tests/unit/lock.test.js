import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RING_MS } from '../../src/calls/call_rules.js';
import { LOCK_ITERATIONS, checkPassword, isLockRecord, makeLock } from '../../src/store/lock_record.js';
import { WAIT_MS, createLockStore } from '../../src/lock/lock_store.js';

// The app lock's rules against real derivations: every check below costs a
// full PBKDF2 run, as the window's does.
let told;
let record;
let rewrites;
let switched;

const newStore = () =>
  createLockStore({ setLocked: (on) => told.push(on), rewriteSettings: () => rewrites++, switchTo: (p) => switched.push(p) });
const configured = async (lock = record) => {
  const store = newStore();
  store.onSettings({ appLock: lock });
  return store;
};

beforeEach(async () => {
  localStorage.clear();
  told = [];
  rewrites = 0;
  switched = [];
  record ??= await makeLock('doğru parola', 5);
});
afterEach(() => vi.useRealTimers());

describe('lock record', () => {
  it.each([
    ['the right password', (r) => r, 'doğru parola', true],
    ['a wrong one', (r) => r, 'yanlış', false],
    ['a record without iter, at the usual count', ({ iter: _, ...r }) => r, 'doğru parola', true],
    ['a record naming another count', (r) => ({ ...r, iter: 1000 }), 'doğru parola', false],
    ['a hash of another length', (r) => ({ ...r, hash: btoa('short') }), 'doğru parola', false],
    ['a salt that is not base64', (r) => ({ ...r, salt: '%%' }), 'doğru parola', false],
    ['no record at all', () => null, 'doğru parola', false],
  ])('checks %s', async (_, shape, password, expected) => {
    expect(await checkPassword(shape(record), password)).toBe(expected);
  });

  // What a stored record is taken for: a lock only when a password could open it.
  it.each([
    ['as the lock makes it', (r) => r, true],
    ['from before its count was written', ({ iter: _, ...r }) => r, true],
    ['with an empty hash and salt', () => ({ hash: '', salt: '' }), false],
    ['with a salt of another length', (r) => ({ ...r, salt: btoa('kisa tuz') }), false],
    ['with rounds that would never end', (r) => ({ ...r, iter: 1e12 }), false],
    ['a text', () => 'kilit', false],
  ])('a stored record %s counts as a lock: %s', (_, shape, expected) => {
    expect(isLockRecord(shape(record))).toBe(expected);
  });

  it('draws a fresh salt and keeps only the derived key', async () => {
    const other = await makeLock('doğru parola', 0);
    expect(other).toMatchObject({ iter: LOCK_ITERATIONS, minutes: 0 });
    expect(other.salt).not.toBe(record.salt);
    expect(other.hash).not.toBe(record.hash);
    expect(JSON.stringify(other)).not.toContain('doğru');
  });
});

describe('unlock', () => {
  it('four failures leave no wait, the fifth waits 30 s, during which even the right password is refused unchecked', async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const store = await configured();
    for (let i = 1; i <= 4; i++) {
      expect(await store.unlock('yanlış')).toBe(false);
      expect(store.get()).toMatchObject({ fails: i, waitUntil: 0, locked: true });
    }
    expect(await store.unlock('yanlış')).toBe(false);
    expect(store.get()).toMatchObject({ fails: 5, waitUntil: 1_000_000 + WAIT_MS });

    const derive = vi.spyOn(crypto.subtle, 'deriveBits');
    vi.setSystemTime(1_000_000 + WAIT_MS - 1);
    expect(await store.unlock('doğru parola')).toBe(false);
    expect(derive).not.toHaveBeenCalled();

    vi.setSystemTime(1_000_000 + WAIT_MS);
    expect(await store.unlock('doğru parola')).toBe(true);
    expect(store.get()).toMatchObject({ locked: false, fails: 0, waitUntil: 0 });
    expect(told.at(-1)).toBe(false);
  });

  it('the count runs on until a success: the tenth failure waits again', async () => {
    vi.useFakeTimers({ now: 0 });
    const store = await configured();
    for (let i = 1; i <= 10; i++) {
      if (store.get().waitUntil) vi.setSystemTime(store.get().waitUntil);
      await store.unlock('yanlış');
    }
    expect(store.get()).toMatchObject({ fails: 10 });
    expect(store.get().waitUntil).toBeGreaterThan(Date.now());
  });
});

describe('throttle across reloads', () => {
  it.each([
    ['a fifth failure after four stored ones waits', { fails: 4, waitUntil: 0 }, 'yanlış', { fails: 5, waiting: true }],
    ['a stored wait still refuses the right password', { fails: 5, waitUntil: 20_000 }, 'doğru parola', { fails: 5, waiting: true }],
    ['a wait stored by a clock set back lasts 30 s at most', { fails: 5, waitUntil: 10_000_000 }, null, { fails: 5, until: 10_000 + WAIT_MS }],
    ['unreadable values start afresh', { fails: 'x', waitUntil: 'y' }, null, { fails: 0, until: 0 }],
  ])('%s', async (_, stored, password, expected) => {
    vi.useFakeTimers({ now: 10_000 });
    localStorage.setItem('kilit_deneme', JSON.stringify(stored));
    const store = await configured();
    if (password) expect(await store.unlock(password)).toBe(false);
    expect(store.get().fails).toBe(expected.fails);
    if ('waiting' in expected) expect(store.get().waitUntil > Date.now()).toBe(expected.waiting);
    if ('until' in expected) expect(store.get().waitUntil).toBe(expected.until);
  });

  it('the failures written by one page are read by the next; a success clears them', async () => {
    vi.useFakeTimers({ now: 0 });
    const first = await configured();
    for (let i = 0; i < 5; i++) await first.unlock('yanlış');
    const reloaded = await configured();
    expect(reloaded.get()).toMatchObject({ fails: 5, waitUntil: WAIT_MS });
    vi.setSystemTime(WAIT_MS);
    expect(await reloaded.unlock('doğru parola')).toBe(true);
    expect(localStorage.getItem('kilit_deneme')).toBeNull();
    expect((await configured()).get()).toMatchObject({ fails: 0, waitUntil: 0 });
  });
});

describe('lock state and settings', () => {
  it.each([
    ['"kilit" set: locked and decided at once', '1', { locked: true, decided: true }],
    ['"kilit" missing: undecided until the settings say', null, { locked: false, decided: false }],
  ])('%s', (_, kilit, expected) => {
    if (kilit) localStorage.setItem('kilit', kilit);
    const store = newStore();
    expect(store.get()).toMatchObject(expected);
    store.start();
    expect(told).toEqual(kilit ? [true] : []);
  });

  it.each([
    ['a lock locks at once and marks "kilit"', null, true, { locked: true, kilit: '1', told: [true] }],
    ['no lock opens a window that a stale "kilit" locked', '1', false, { locked: false, kilit: null, told: [false] }],
    ['no lock and no "kilit" stays open', null, false, { locked: false, kilit: null, told: [] }],
  ])('the first settings: %s', (_, kilit, withLock, expected) => {
    if (kilit) localStorage.setItem('kilit', kilit);
    const store = newStore();
    store.onSettings({ appLock: withLock ? record : null });
    expect(store.get()).toMatchObject({ locked: expected.locked, decided: true });
    expect(localStorage.getItem('kilit')).toBe(expected.kilit);
    expect(told).toEqual(expected.told);
  });

  it('a failed settings load never opens a window that "kilit" locked; the first unlock reads them again', async () => {
    localStorage.setItem('kilit', '1');
    let stored = null;
    const store = createLockStore({
      setLocked: (on) => told.push(on),
      rewriteSettings: () => {},
      reloadSettings: async () => (stored ? store.onSettings({ appLock: stored }) : store.onSettings({ appLock: null }, undefined, true)),
    });
    store.onSettings({ appLock: null }, undefined, true);
    expect(store.get()).toMatchObject({ locked: true, decided: true });
    expect(localStorage.getItem('kilit')).toBe('1');
    expect(await store.unlock('herhangi')).toBe(false);
    expect(store.get()).toMatchObject({ locked: true, fails: 0 });

    stored = record;
    expect(await store.unlock('yanlış')).toBe(false);
    expect(store.get().fails).toBe(1);
    expect(await store.unlock('doğru parola')).toBe(true);
    expect(told).toEqual([true, false]);
  });

  it('a failed load with no "kilit" leaves the window open and undecided no longer', () => {
    const store = newStore();
    store.onSettings({ appLock: null }, undefined, true);
    expect(store.get()).toMatchObject({ locked: false, decided: true });
    expect(told).toEqual([]);
  });

  it('later: a new lock does not lock at once, a removed one unlocks; other changes leave it', async () => {
    const store = newStore();
    store.onSettings({ appLock: null });
    store.onSettings({ appLock: record }, { appLock: record });
    expect(store.get().locked).toBe(false);
    expect(localStorage.getItem('kilit')).toBe('1');
    store.lockNow();
    store.onSettings({ appLock: null, theme: 'dark' }, { theme: 'dark' });
    expect(store.get().locked).toBe(true);
    store.onSettings({ appLock: null }, { appLock: null });
    expect(store.get().locked).toBe(false);
    expect(told).toEqual([true, false]);
  });

  it.each([
    ['5 idle minutes lock after them', 5, 5 * 60_000 + 15_000, true],
    ['an input in between keeps it open', 5, 'input', false],
    ['minutes 0 never lock by idleness', 0, 60 * 60_000, false],
  ])('%s', async (_, minutes, wait, locked) => {
    vi.useFakeTimers({ now: 0 });
    const store = await configured({ ...record, minutes });
    await store.unlock('doğru parola');
    if (wait === 'input') {
      vi.setSystemTime(4 * 60_000);
      store.noteInput();
      vi.setSystemTime(6 * 60_000);
    } else {
      vi.setSystemTime(wait);
    }
    store.checkIdle();
    expect(store.get().locked).toBe(locked);
  });

  it('a right password stores the settings record whole again, a wrong one does not', async () => {
    const store = await configured();
    expect(await store.unlock('yanlış')).toBe(false);
    expect(rewrites).toBe(0);
    expect(await store.unlock('doğru parola')).toBe(true);
    expect(rewrites).toBe(1);
  });

  it('a background account ringing behind the lock is switched to on unlock while it rings, and only then', async () => {
    vi.useFakeTimers({ now: 0 });
    const store = await configured();
    expect(store.ringElsewhere('hesap-2')).toBe(true);
    expect(store.get().ringingElsewhere).toBe('hesap-2');
    vi.advanceTimersByTime(RING_MS - 1);
    expect(await store.unlock('doğru parola')).toBe(true);
    expect(switched).toEqual(['hesap-2']);
    expect(store.get().ringingElsewhere).toBeNull();
    expect(store.ringElsewhere('hesap-2'), 'unlocked: the caller switches itself').toBe(false);

    store.lockNow();
    store.ringElsewhere('hesap-3');
    vi.advanceTimersByTime(RING_MS);
    expect(store.get().ringingElsewhere).toBeNull();
    await store.unlock('doğru parola');
    expect(switched).toEqual(['hesap-2']);
  });

  it('work held while locked runs once unlocked, in order', async () => {
    const store = await configured();
    const done = [];
    store.whenUnlocked(() => done.push(1));
    store.whenUnlocked(() => done.push(2));
    expect(done).toEqual([]);
    await store.unlock('doğru parola');
    expect(done).toEqual([1, 2]);
    store.whenUnlocked(() => done.push(3));
    expect(done).toEqual([1, 2, 3]);
  });
});
