import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import { replacePageReload } from '../../src/bridge/page.js';
import { lockStore } from '../../src/lock/lock_store.js';
import { wireMainEvents } from '../../src/app/event_wiring.js';
import { replaceFocusProbe } from '../../src/store/focus.js';
import { createMainStore } from '../../src/store/main_store.js';
import { createFakeTransport } from '../support/fake_transport.js';
import { contact, msg } from '../support/views.js';

let fake;
let store;
let unwire;
let reloads;

beforeEach(async () => {
  vi.useFakeTimers();
  replaceFocusProbe(() => true);
  fake = createFakeTransport({
    accounts_list: [{ profile: 'default' }],
    account_switch: null,
    messages: [msg('m1', 1)],
    mark_read: null,
    stories: [],
    call_history: [],
    app_state: { registered: true, name: 'Yeni ad' },
  });
  useTransport(fake);
  store = createMainStore();
  reloads = 0;
  replacePageReload(() => reloads++);
  unwire = await wireMainEvents(store);
});

afterEach(() => {
  unwire();
  lockStore.set({ locked: false });
  vi.useRealTimers();
});

describe('event wiring', () => {
  it('five "accounts" events within 400 ms cause one accounts_list', async () => {
    for (let i = 0; i < 5; i++) {
      if (i) await vi.advanceTimersByTimeAsync(90);
      fake.emit('accounts');
    }
    await vi.advanceTimersByTimeAsync(399);
    expect(fake.callsOf('accounts_list')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.callsOf('accounts_list')).toHaveLength(1);
    expect(store.get().accounts).toEqual([{ profile: 'default' }]);
  });

  it.each([
    ['switches when free', false, 1, null],
    ['behind the app lock waits for the unlock', true, 0, 'is'],
  ])('account-ring %s', async (_, locked, switches, held) => {
    lockStore.set({ locked });
    fake.emit('account-ring', 'is');
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf('account_switch')).toEqual(switches ? [{ cmd: 'account_switch', args: { profile: 'is' } }] : []);
    expect(lockStore.get().ringingElsewhere).toBe(held);
  });

  it('account-switched reloads the page', () => {
    fake.emit('account-switched', 'is');
    expect(reloads).toBe(1);
  });

  it('a reminder shows its text and jumps to the message', async () => {
    fake.emit('reminder', { id: 'm1', conv: 'c1', at: 5, text: 'Faturayı öde', call: false });
    expect(store.get().toast).toBe('Faturayı öde');
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get()).toMatchObject({ active: 'c1', highlight: 'm1' });
  });

  it('behind the lock a reminder waits: no text, no chat, until unlocked', async () => {
    lockStore.set({ locked: true });
    fake.emit('reminder', { id: 'm1', conv: 'c1', at: 5, text: 'Faturayı öde', call: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get()).toMatchObject({ toast: null, active: null });
    // The lock taken away opens the window, as a right password would.
    lockStore.onSettings({ appLock: null }, { appLock: null });
    expect(store.get().toast).toBe('Faturayı öde');
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get()).toMatchObject({ active: 'c1', highlight: 'm1' });
  });

  it.each([
    ['conn', 'online', (s) => s.app, null],
    ['update', { status: 'ready' }, (s) => s.update, { status: 'ready' }],
    ['presence', { userId: 'u', online: true, lastSeen: 3 }, (s) => s.presence.get('u'), { online: true, lastSeen: 3 }],
    ['contact', contact('c5'), (s) => s.convs.get('c5')?.userId, 'c5'],
  ])('"%s" reaches the store', async (name, payload, read, expected) => {
    fake.emit(name, payload);
    expect(read(store.get())).toEqual(expected);
  });

  it('"presenceoff" empties presence and "me" refreshes the account', async () => {
    fake.emit('presence', { userId: 'u', online: true, lastSeen: 0 });
    fake.emit('presenceoff');
    expect(store.get().presence.size).toBe(0);
    fake.emit('me');
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get().app.name).toBe('Yeni ad');
  });

  it('stops listening once unwired', () => {
    unwire();
    fake.emit('account-switched', 'x');
    expect(reloads).toBe(0);
    unwire = () => {};
  });
});
