import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { canGoBack, DEFAULT_SERVER, guessLang, moveSlide, serverAddress, startStep } from '../../src/onboarding/rules.js';
import { createFakeTransport } from '../support/fake_transport.js';

describe('onboarding rules', () => {
  it('starts with the language only when none was chosen, guessing from the browser', () => {
    expect(startStep(false)).toBe('lang');
    expect(startStep(true)).toBe('intro');
    expect(['tr-TR', 'TR', 'en-US', 'de', undefined].map(guessLang)).toEqual(['tr', 'tr', 'en', 'en', 'en']);
  });

  it('stops the slides at both ends', () => {
    expect([moveSlide(0, -1), moveSlide(0, 1), moveSlide(3, 1), moveSlide(3, -1)]).toEqual([0, 1, 3, 2]);
  });

  it('sends the trimmed server text, the default when empty', () => {
    expect(serverAddress('  ws://127.0.0.1:9/ws  ')).toBe('ws://127.0.0.1:9/ws');
    expect(serverAddress('   ')).toBe(DEFAULT_SERVER);
    expect(DEFAULT_SERVER.split('|')).toHaveLength(2);
    expect(DEFAULT_SERVER).toMatch(/^wss:\/\/\S+\/ws#spki=\w+,\w+\|wss:\/\/\S+\/ws#sha256=\w+$/);
  });

  it.each([
    ['two accounts, the active one empty', [{ profile: 'a', registered: true }, { profile: 'b', active: true, registered: false }], true],
    ['one empty account', [{ profile: 'a', active: true, registered: false }], false],
    ['two accounts, the active one registered', [{ profile: 'a', active: true, registered: true }, { profile: 'b' }], false],
    ['no active account', [{ profile: 'a' }, { profile: 'b' }], false],
  ])('back to the account: %s', (_, accounts, shown) => expect(canGoBack(accounts)).toBe(shown));
});

// The screen itself, over a fake back end, with fresh modules per test.
let root;
let fake;
let mainStore;

async function mount(answers = {}, { lang = 'tr' } = {}) {
  if (lang) localStorage.setItem('dil', lang);
  else localStorage.removeItem('dil');
  fake = createFakeTransport({ set_language: null, accounts_list: [], ...answers });
  vi.resetModules();
  (await import('../../src/api/transport.js')).useTransport(fake);
  if (lang === 'en') {
    const { installDictionary } = await import('../../src/i18n/translate.js');
    installDictionary((await import('../../src/i18n/en/index.js')).EN);
  }
  ({ mainStore } = await import('../../src/store/main_store.js'));
  const page = await import('../../src/bridge/page.js');
  vi.spyOn(page, 'reloadPage').mockImplementation(() => {});
  const { default: Onboarding } = await import('../../src/onboarding/Onboarding.jsx');
  root = document.createElement('div');
  document.body.append(root);
  await act(async () => render(<Onboarding />, root));
}

const q = (selector) => root.querySelector(selector);
const all = (selector) => [...root.querySelectorAll(selector)];
const byText = (text, selector = 'button') => all(selector).find((b) => b.textContent.trim() === text);
const step = () => q('.onb-card').dataset.step + (q('.onb-card').dataset.mode ? ':' + q('.onb-card').dataset.mode : '');
const type = (input, value) =>
  act(() => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
const click = (el) => act(() => el.click());
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  if (root) act(() => render(null, root));
  root?.remove();
  root = null;
  localStorage.clear();
  vi.useRealTimers();
});

describe('onboarding screen', () => {
  it('asks for the language first, untranslated, and the choice is stored and told', async () => {
    await mount({}, { lang: null });
    expect(step()).toBe('lang');
    expect(q('.onb-lang')).toBeNull();
    expect(q('.onb-card').textContent).toContain('Dilini seç · Choose your language');
    await click(q('[data-lang="en"]'));
    await settle();
    expect(localStorage.getItem('dil')).toBe('en');
    expect(fake.callsOf('set_language').map((c) => c.args.lang)).toEqual(['en']);
  });

  it('walks the slides with the arrows and dots, stopping at the ends', async () => {
    await mount();
    expect(step()).toBe('intro');
    const slide = () => q('.onb-card').dataset.slide;
    const arrow = (key) => act(() => window.dispatchEvent(new KeyboardEvent('keydown', { key })));
    await arrow('ArrowLeft');
    expect(slide()).toBe('1');
    await arrow('ArrowRight');
    await arrow('ArrowRight');
    await arrow('ArrowRight');
    await arrow('ArrowRight');
    expect(slide()).toBe('4');
    expect(byText('Hesap oluştur')).toBeDefined();
    expect(byText('Geç')).toBeUndefined();
    await click(all('.dot')[1]);
    expect(slide()).toBe('2');
    expect(all('.dot').map((d) => d.getAttribute('aria-label'))).toEqual(['Sayfa 1', 'Sayfa 2', 'Sayfa 3', 'Sayfa 4']);
    expect(q('.dot.on').getAttribute('aria-label')).toBe('Sayfa 2');
    await click(byText('Geç'));
    expect(step()).toBe('form:new');
  });

  it('enables the buttons only for a name, or a user and a password', async () => {
    await mount();
    await click(byText('Geç'));
    const create = q('button[type="submit"]');
    expect(create.disabled).toBe(true);
    await type(q('input.name'), '   ');
    expect(create.disabled).toBe(true);
    await type(q('input.name'), ' Deniz ');
    expect(create.disabled).toBe(false);
    expect(q('input.name').maxLength).toBe(64);

    await click(byText('Giriş yap'));
    expect(step()).toBe('form:login');
    const login = q('button[type="submit"]');
    await type(q('input.query'), 'deniz');
    expect(login.disabled).toBe(true);
    await type(q('input.password'), 'gizli şifre');
    expect(login.disabled).toBe(false);
    expect([q('input.query').getAttribute('autocomplete'), q('input.password').getAttribute('autocomplete')]).toEqual([
      'username',
      'current-password',
    ]);
  });

  it('registers with the trimmed name and server; a failing start-up afterwards is no form error', async () => {
    let app = 0;
    await mount({
      register: null,
      app_state: () => {
        app += 1;
        if (app === 1) throw 'bağlantı koptu';
        return { registered: true, userId: 'ME' };
      },
      conversations: [],
      stories: [],
      call_history: [],
      update_state: null,
    });
    await click(byText('Geç'));
    await click(byText('Gelişmiş ayarlar'));
    await type(q('input.server'), '  ws://127.0.0.1:1/ws ');
    await type(q('input.name'), ' Deniz ');
    await act(() => q('form').dispatchEvent(new Event('submit', { cancelable: true, bubbles: true })));
    await settle();
    expect(fake.callsOf('register').map((c) => c.args)).toEqual([{ name: 'Deniz', serverUrl: 'ws://127.0.0.1:1/ws' }]);
    expect(q('.form-error')).toBeNull();
    expect(q('button[type="submit"]').disabled).toBe(true);
    expect(q('button[type="submit"]').textContent).toContain('Anahtarlar üretiliyor…');
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(mainStore.get().app).toEqual({ registered: true, userId: 'ME' });
    expect(fake.callsOf('register')).toHaveLength(1);
  });

  it('shows errors in the chosen language and keeps the inputs', async () => {
    await mount(
      {
        register: () => {
          throw 'adres ws:// veya wss:// ile başlamalı';
        },
        login_account: () => {
          throw 'kullanıcı bulunamadı';
        },
      },
      { lang: 'en' },
    );
    await click(byText('Skip'));
    await type(q('input.name'), 'Deniz');
    await click(byText('Advanced settings'));
    await type(q('input.server'), 'http://yanlis');
    await click(q('button[type="submit"]'));
    await settle();
    expect(q('.form-error').textContent).toBe('The address must start with ws:// or wss://');
    expect([q('input.name').value, q('input.server').value]).toEqual(['Deniz', 'http://yanlis']);
    expect(q('button[type="submit"]').disabled).toBe(false);

    await click(byText('Log in'));
    expect(q('input.server').value).toBe('http://yanlis');
    await type(q('input.query'), 'kimse');
    await type(q('input.password'), 'şifre1234');
    await click(q('button[type="submit"]'));
    await settle();
    expect(fake.callsOf('login_account')[0].args).toEqual({ query: 'kimse', password: 'şifre1234', serverUrl: 'http://yanlis' });
    expect(q('.form-error').textContent).toBe('User not found');
    expect(q('input.password').value).toBe('şifre1234');
  });

  it('the back button discards the empty profile; a failure is a toast', async () => {
    await mount({
      accounts_list: [
        { profile: 'default', registered: true },
        { profile: 'p2', active: true, registered: false },
      ],
      account_discard: () => {
        throw 'hesap bulunamadı';
      },
    });
    await act(() => mainStore.loadAccounts());
    await click(q('.onb-back'));
    await settle();
    expect(fake.callsOf('account_discard')[0].args).toEqual({ profile: 'p2' });
    expect(q('.toast').textContent).toBe('hesap bulunamadı');
  });
});
