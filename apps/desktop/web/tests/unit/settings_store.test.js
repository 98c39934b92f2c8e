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
    expect(fake.callsOf('get_settings')).toHaveLength(2);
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
    expect(fake.callsOf('get_settings')).toHaveLength(1);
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
});
