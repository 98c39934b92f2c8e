import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeTransport } from '../support/fake_transport.js';

// The accounts button and its pop-up, against a fake back end.
const ACCOUNTS = [
  { profile: 'default', registered: true, userId: 'MEMEMEMEMEME', name: 'Deniz', active: true, unread: 5 },
  { profile: 'is', registered: true, userId: 'ABCDEFGHIJKL', name: null, username: null, active: false, unread: 0 },
  { profile: 'ev', registered: true, userId: 'ZZZZYYYYXXXX', name: 'Ev', active: false, unread: 120 },
];

let root;
let fake;
let mainStore;

beforeEach(async () => {
  vi.resetModules();
  fake = createFakeTransport({ accounts_list: ACCOUNTS, account_switch: null, account_add: () => Promise.reject('bu modda hesap eklenemez') });
  (await import('../../src/api/transport.js')).useTransport(fake);
  ({ mainStore } = await import('../../src/store/main_store.js'));
  mainStore.set({ app: { userId: 'MEMEMEMEMEME', name: 'Deniz', registered: true }, accounts: ACCOUNTS });
  const { AccountsMenu } = await import('../../src/accounts/AccountsMenu.jsx');
  const { Toast } = await import('../../src/ui/Toast.jsx');
  root = document.createElement('div');
  document.body.append(root);
  await act(() =>
    render(
      <>
        <AccountsMenu />
        <Toast />
      </>,
      root,
    ),
  );
});

afterEach(() => {
  act(() => render(null, root));
  root.remove();
});

const q = (selector) => root.querySelector(selector);
const button = () => q('.accounts-button');
const openMenu = () => act(() => button().click());
const row = (profile) => q(`.account-row[data-profile="${profile}"]`);
const item = (label) => [...root.querySelectorAll('.menu-item')].find((b) => b.textContent === label);
const commands = () => fake.calls.map((call) => call.cmd).filter((cmd) => cmd !== 'accounts_list');

describe('accounts menu', () => {
  it('badges the other accounts\' unread, marks the active row and names each account', async () => {
    expect(button().title).toBe('Deniz · Hesaplar ve ayarlar');
    expect(q('.accounts-button .badge').textContent).toBe('99+');
    await openMenu();
    expect(fake.callsOf('accounts_list')).toHaveLength(1);
    expect(row('default').querySelector('.badge')).toBeNull();
    expect(row('default').getAttribute('aria-current')).toBe('true');
    expect(row('is').querySelector('.badge')).toBeNull();
    expect(row('is').textContent).toContain('ABCD-EFGH-IJKL');
    expect(row('ev').querySelector('.badge').textContent).toBe('99+');
  });

  it.each([
    ['Escape', () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))],
    ['a press outside', () => document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))],
    ['the active row', () => row('default').click()],
  ])('%s closes the pop-up and runs no command', async (_, close) => {
    await openMenu();
    await act(close);
    expect(q('.accounts-popup')).toBeNull();
    expect(commands()).toEqual([]);
  });

  it('another row switches to it', async () => {
    await openMenu();
    await act(async () => row('ev').click());
    await vi.waitFor(() => expect(fake.callsOf('account_switch')[0]?.args).toEqual({ profile: 'ev' }));
    expect(q('.accounts-popup')).toBeNull();
  });

  it('"Hesap ekle" refused shows the reason; "Profil ve ayarlar" opens the settings', async () => {
    await openMenu();
    await act(async () => item('Hesap ekle').click());
    await vi.waitFor(() => expect(q('.toast')?.textContent).toBe('bu modda hesap eklenemez'));
    await openMenu();
    await act(() => item('Profil ve ayarlar').click());
    expect(mainStore.get().modal).toBe('settings');
  });

  it.each([
    ['a fresh account makes its own chat first, then opens it', false, 1],
    ['a chat already there is only opened', true, 0],
  ])('"Kayıtlı Mesajlar": %s', async (_, exists, made) => {
    const own = { userId: 'MEMEMEMEMEME', name: 'Deniz' };
    fake.answers.open_conversation = own;
    const { openSavedMessages } = await import('../../src/accounts/saved_messages.js');
    const seen = [];
    const store = {
      ownId: () => own.userId,
      get: () => ({ view: 'chats', convs: new Map(exists ? [[own.userId, own]] : []) }),
      setView: () => {},
      onContact: (contact) => seen.push(['contact', contact.userId]),
      open: async (conv) => seen.push(['open', conv]),
      showToast: (text) => seen.push(['toast', text]),
    };
    await openSavedMessages(store);
    expect(fake.callsOf('open_conversation').map((call) => call.args)).toEqual(made ? [{ userId: own.userId, username: null }] : []);
    expect(seen).toEqual([...(made ? [['contact', own.userId]] : []), ['open', own.userId]]);
  });
});
