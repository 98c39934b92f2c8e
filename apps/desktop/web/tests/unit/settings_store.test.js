import { beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS } from '../../src/api/default_settings.js';
import { useTransport } from '../../src/api/transport.js';
import { createSettingsStore } from '../../src/store/settings_store.js';
import { createFakeTransport, deferred } from '../support/fake_transport.js';

let fake;
let errors;
let store;

function setup(getSettings) {
  fake = createFakeTransport({ get_settings: getSettings, set_settings: null });
  useTransport(fake);
  errors = [];
  store = createSettingsStore({ showError: (text) => errors.push(text) });
}

const stored = { theme: 'dark', appLock: { hash: 'h' }, privacy: { ...DEFAULT_SETTINGS.privacy, photo: { who: 'nobody', allow: [], deny: [] } } };
// A lock record of the form the lock writes.
const LOCK = { hash: btoa('h'.repeat(32)), salt: btoa('s'.repeat(16)), iter: 210000, minutes: 5 };
const failing = () => {
  throw 'hesaplar hazır değil';
};

beforeEach(() => vi.useRealTimers());

describe('settings store', () => {
  it('lays the stored record over the defaults and tells the listeners', async () => {
    setup(stored);
    const heard = [];
    store.listen((record, patch) => heard.push([record.theme, patch]));
    await store.load();
    expect(store.get().s).toMatchObject({ theme: 'dark', accent: 'violet', appLock: { hash: 'h' } });
    expect(heard).toEqual([['dark', undefined]]);
  });

  it('sends the whole record with the patch laid over it', async () => {
    setup(stored);
    await store.load();
    const heard = [];
    store.listen((record, patch) => heard.push(patch));
    await store.update({ accent: 'blue' });
    const sent = fake.callsOf('set_settings')[0].args.settings;
    expect(sent).toMatchObject({ theme: 'dark', accent: 'blue', appLock: { hash: 'h' } });
    expect(sent.privacy.photo.who).toBe('nobody');
    expect(heard).toEqual([{ accent: 'blue' }]);
  });

  it('an update before the load answers waits for it', async () => {
    const answer = deferred();
    setup(() => answer.promise);
    store.load();
    const updating = store.update({ accent: 'blue' });
    answer.resolve(stored);
    await updating;
    expect(fake.callsOf('set_settings')[0].args.settings).toMatchObject({ accent: 'blue', appLock: { hash: 'h' } });
  });

  it('after a failed load it retries once, then keeps the update', async () => {
    let calls = 0;
    setup(() => (calls++ === 0 ? failing() : stored));
    await store.load();
    expect(store.get().s).toEqual(DEFAULT_SETTINGS);
    expect(await store.update({ accent: 'blue' })).toBe(true);
    // The failed load, its retry, and the write's own reading of the lock.
    expect(fake.callsOf('get_settings')).toHaveLength(3);
    expect(fake.callsOf('set_settings')[0].args.settings.appLock).toEqual({ hash: 'h' });
  });

  it('saves nothing when the record cannot be read, and says why', async () => {
    setup(failing);
    await store.load();
    expect(await store.update({ accent: 'blue' })).toBe(false);
    expect(fake.callsOf('get_settings')).toHaveLength(2);
    expect(fake.callsOf('set_settings')).toHaveLength(0);
    expect(store.get().s.accent).toBe('violet');
    expect(errors).toEqual(['hesaplar hazır değil']);
  });

  it('an update with no load started starts one', async () => {
    setup(stored);
    await store.update({ theme: 'light' });
    // The load, then the write's own reading of the lock.
    expect(fake.callsOf('get_settings')).toHaveLength(2);
    expect(fake.callsOf('set_settings')[0].args.settings).toMatchObject({ theme: 'light', appLock: { hash: 'h' } });
  });

  it('a failed save shows the error', async () => {
    setup(stored);
    fake.answers.set_settings = () => {
      throw 'bozuk kayıt';
    };
    await store.load();
    expect(await store.update({ theme: 'light' })).toBe(false);
    expect(errors).toEqual(['bozuk kayıt']);
  });

  it.each([
    ['a lock set elsewhere is kept', { hash: 'neu' }],
    ['a lock removed elsewhere stays removed', null],
  ])('a write never sends a stale lock: %s', async (_, later) => {
    setup(stored);
    await store.load();
    const heard = [];
    store.listen((record, patch) => heard.push(patch));
    fake.answers.get_settings = { ...stored, appLock: later };
    expect(await store.update({ accent: 'blue' })).toBe(true);
    expect(fake.callsOf('set_settings')[0].args.settings).toMatchObject({ accent: 'blue', appLock: later });
    expect(store.get().s.appLock).toEqual(later);
    expect(heard).toEqual([{ accent: 'blue' }, { appLock: later }]);
  });

  it('writes go out one at a time; changes made meanwhile share the next write', async () => {
    setup(stored);
    await store.load();
    const first = deferred();
    fake.answers.set_settings = () => first.promise;
    const writes = [store.update({ accent: 'blue' })];
    await vi.waitFor(() => expect(fake.callsOf('set_settings')).toHaveLength(1));
    fake.answers.set_settings = null;
    writes.push(store.update({ theme: 'light' }), store.update({ wallpaper: 'plain' }));
    await Promise.resolve();
    expect(fake.callsOf('set_settings')).toHaveLength(1);
    first.resolve(null);
    expect(await Promise.all(writes)).toEqual([true, true, true]);
    const sent = fake.callsOf('set_settings').map((call) => call.args.settings);
    expect(sent).toHaveLength(2);
    expect(sent[1]).toMatchObject({ accent: 'blue', theme: 'light', wallpaper: 'plain', appLock: { hash: 'h' } });
  });

  it('a lock change starts from the stored lock and may decline', async () => {
    setup(stored);
    await store.load();
    fake.answers.get_settings = { ...stored, appLock: { ...LOCK, minutes: 5 } };
    expect(await store.changeLock((lock) => ({ ...lock, minutes: 15 }))).toBe(true);
    expect(fake.callsOf('set_settings')[0].args.settings.appLock).toEqual({ ...LOCK, minutes: 15 });
    expect(await store.changeLock(() => undefined)).toBe(false);
    expect(fake.callsOf('set_settings')).toHaveLength(1);
  });

  it.each([
    ['a value out of its range', () => store.update({ micGain: 5 }), 'geçersiz ayar: micGain'],
    ['an unknown choice', () => store.update({ theme: 'neon' }), 'geçersiz ayar: theme'],
    ['a lock no password opens', () => store.update({ appLock: { hash: '', salt: '' } }), 'uygulama kilidi kaydı geçersiz'],
    ['a lock of too few rounds', () => store.changeLock(() => ({ ...LOCK, iter: 1000 })), 'uygulama kilidi kaydı geçersiz'],
  ])('refuses %s without sending or laying it', async (_, change, error) => {
    setup(stored);
    await store.load();
    const before = store.get().s;
    expect(await change()).toBe(false);
    expect(errors).toEqual([error]);
    expect(fake.callsOf('set_settings')).toHaveLength(0);
    expect(store.get().s).toEqual(before);
  });

  it('a write the back end refused brings the stored record back', async () => {
    setup(stored);
    await store.load();
    fake.answers.set_settings = () => {
      throw 'geçersiz ayar: accent';
    };
    expect(await store.update({ accent: 'blue' })).toBe(false);
    expect(errors).toEqual(['geçersiz ayar: accent']);
    expect(store.get().s.accent).toBe(DEFAULT_SETTINGS.accent);
  });

  it('settled waits for the load, the write and the writes queued behind it', async () => {
    const answer = deferred();
    setup(() => answer.promise);
    let done = false;
    store.update({ accent: 'blue' });
    const settled = store.settled().then(() => (done = true));
    await Promise.resolve();
    expect(done).toBe(false);
    answer.resolve(stored);
    fake.answers.get_settings = stored;
    await settled;
    expect(fake.callsOf('set_settings').map((call) => call.args.settings.accent)).toEqual(['blue']);
  });
});
