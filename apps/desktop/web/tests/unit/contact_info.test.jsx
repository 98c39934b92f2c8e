import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeTransport, startupAnswers } from '../support/fake_transport.js';
import { contact } from '../support/views.js';

// "Kişi bilgisi" of a one-to-one chat in the window over a fake back end,
// opened as the header opens it; fresh modules per test.
let root;
let fake;
let mainStore;

// The back end's view after a nickname change: the nickname shows as the name.
const robin = (extra = {}) => contact('robin', { name: extra.nickname || 'Robin', profileName: 'Robin', nickname: null, lastTs: 10, ...extra });

async function mount(view, { setContact = ({ patch }) => robin({ nickname: patch.nickname || null }) } = {}) {
  fake = createFakeTransport({
    ...startupAnswers(),
    app_state: { userId: 'ME', registered: true, conn: 'online' },
    conversations: [view],
    messages: [],
    set_contact: setContact,
  });
  vi.resetModules();
  (await import('../../src/api/transport.js')).useTransport(fake);
  ({ mainStore } = await import('../../src/store/main_store.js'));
  const { default: App } = await import('../../src/app/App.jsx');
  root = document.createElement('div');
  document.body.append(root);
  await act(async () => render(<App />, root));
  await act(() => vi.advanceTimersByTimeAsync(0));
  await act(() => mainStore.open('robin'));
  act(() => mainStore.onPresence({ userId: 'robin', online: true, lastSeen: 0 }));
  act(() => mainStore.setModal('contact'));
  // The dialog's module loads on its first opening.
  await vi.waitFor(() => expect(q('.contact-info')).not.toBeNull(), { timeout: 10000 });
}

const q = (selector) => root.querySelector(selector);
const texts = (selector) => [...root.querySelectorAll(selector)].map((el) => el.textContent.trim());
const byText = (text) => [...root.querySelectorAll('.contact-info button')].find((b) => b.textContent.trim() === text);
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const type = (input, value) =>
  act(() => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  act(() => render(null, root));
  root.remove();
  vi.useRealTimers();
});

describe('contact information', () => {
  it.each([
    ['an online contact shows presence, the online mark and the call buttons', false, ['çevrimiçi'], 1, ['Mesaj', 'Sesli', 'Görüntülü']],
    ['a blocked one shows none of them', true, [], 0, []],
  ])('%s', async (_, blocked, presence, dots, actions) => {
    await mount(robin({ blocked }));
    expect(texts('.contact-info .info-head > .muted').filter((t) => t === 'çevrimiçi')).toEqual(presence);
    expect(root.querySelectorAll('.contact-info .online-dot')).toHaveLength(dots);
    expect(texts('.info-actions button')).toEqual(actions);
    expect(byText(blocked ? 'Engeli kaldır' : 'Engelle')).toBeDefined();
  });

  it('saves a nickname, shows the profile name beside it and removes it again', async () => {
    await mount(robin());
    expect(root.textContent).not.toContain('Profilindeki adı');
    await act(() => byText('Kendi verdiğin bir adla kaydet').click());
    const field = q('.nickname-form input');
    expect(field.placeholder).toBe('Robin');
    expect(byText('Kaldır')).toBeUndefined();
    await type(field, 'Robin (iş)');
    await act(() => q('.nickname-form button[type="submit"]').click());
    await settle();
    expect(fake.callsOf('set_contact').at(-1).args).toEqual({ conv: 'robin', patch: { nickname: 'Robin (iş)' } });
    expect(mainStore.get().toast).toBe('Ad kaydedildi');
    expect(q('.nickname-form')).toBeNull();
    expect(q('.contact-info .info-name').textContent).toBe('Robin (iş)');
    expect(texts('.info-head > .muted')).toContain('Profilindeki adı: Robin');

    await act(() => byText('Verdiğin adı değiştir').click());
    expect(q('.nickname-form input').value).toBe('Robin (iş)');
    await act(() => byText('Kaldır').click());
    await settle();
    expect(fake.callsOf('set_contact').at(-1).args.patch).toEqual({ nickname: '' });
    expect(mainStore.get().toast).toBe('Profildeki ada dönüldü');
    expect(q('.contact-info .info-name').textContent).toBe('Robin');
    expect(root.textContent).not.toContain('Profilindeki adı');
    expect(byText('Kendi verdiğin bir adla kaydet')).toBeDefined();
  });

  it('keeps the form open with the error as a toast when saving fails', async () => {
    await mount(robin(), { setContact: () => Promise.reject('kayıt başarısız') });
    await act(() => byText('Kendi verdiğin bir adla kaydet').click());
    await type(q('.nickname-form input'), 'Rob');
    await act(() => q('.nickname-form button[type="submit"]').click());
    await settle();
    expect(mainStore.get().toast).toBe('kayıt başarısız');
    expect(q('.nickname-form input').value).toBe('Rob');
    expect(q('.contact-info .info-name').textContent).toBe('Robin');
  });
});
