import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeTransport, startupAnswers } from '../support/fake_transport.js';
import { contact } from '../support/views.js';

// The root component against a fake back end; the store modules are fresh
// per test so no state leaks between them.
let root;
let fake;
let focused;

async function mount(answers) {
  fake = createFakeTransport({
    ...startupAnswers(),
    ...answers,
  });
  const { useTransport } = await import('../../src/api/transport.js');
  const { replaceFocusProbe } = await import('../../src/store/focus.js');
  useTransport(fake);
  replaceFocusProbe(() => focused);
  const { callEngine } = await import('../../src/calls/engine.js');
  const handled = vi.spyOn(callEngine, 'handleCallEvent');
  const { default: App } = await import('../../src/app/App.jsx');
  const { mainStore } = await import('../../src/store/main_store.js');
  root = document.createElement('div');
  document.body.append(root);
  await act(async () => render(<App />, root));
  await act(() => vi.advanceTimersByTimeAsync(0));
  return { mainStore, handled };
}

beforeEach(() => {
  vi.resetModules();
  vi.useFakeTimers();
  localStorage.clear();
  focused = true;
});

afterEach(() => {
  act(() => render(null, root));
  root.remove();
  vi.useRealTimers();
});

const registered = { app_state: { userId: 'ME', registered: true, conn: 'online' } };
const key = (init) => window.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, ...init }));

describe('main window root', () => {
  it('shows the splash until app_state answers, then the shell', async () => {
    let answer;
    await mount({ app_state: () => new Promise((resolve) => (answer = resolve)) });
    expect(root.querySelector('.splash')).not.toBeNull();
    await act(async () => answer(registered.app_state));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(root.querySelector('.shell')).not.toBeNull();
  });

  it('shows the onboarding to an account that is not registered', async () => {
    await mount({ app_state: { registered: false } });
    await act(() => vi.advanceTimersByTimeAsync(0));
    await vi.waitFor(() => expect(root.querySelector('.onboarding')).not.toBeNull(), { timeout: 10000 });
    expect(fake.callsOf('take_parked_calls')).toHaveLength(0);
  });

  it('starts up: language, accounts, parked calls to the call engine, settings', async () => {
    const parked = [{ callId: 'k1' }, { callId: 'k2' }];
    const { handled } = await mount({ ...registered, take_parked_calls: parked });
    expect(fake.callsOf('set_language')[0].args).toEqual({ lang: 'tr' });
    expect(fake.callsOf('accounts_list')).toHaveLength(1);
    expect(handled.mock.calls.map(([event]) => event.callId)).toEqual(['k1', 'k2']);
    expect(fake.callsOf('get_settings')).toHaveLength(1);
    expect(fake.callsOf('set_active')[0].args).toEqual({ active: true });
  });

  it.each([
    ['Ctrl+N opens the new chat', { key: 'n', ctrlKey: true }, ['new', 'settings'], 'new'],
    ['Ctrl+, opens the settings', { key: ',', ctrlKey: true }, ['new', 'settings'], 'settings'],
    ['N alone opens nothing', { key: 'n' }, ['new'], null],
    ['Ctrl+N opens the window\'s own "Kişi ekle"', { key: 'n', ctrlKey: true }, [], 'new'],
  ])('%s', async (_, init, dialogs, modal) => {
    const { mainStore } = await mount(registered);
    const { registerDialog } = await import('../../src/ui/dialogs.js');
    dialogs.forEach((name) => registerDialog(name, { title: name, component: () => null }));
    act(() => key(init));
    expect(mainStore.get().modal).toBe(modal);
  });

  it('the shortcuts need a registered account', async () => {
    const { mainStore } = await mount({ app_state: { registered: false } });
    act(() => key({ key: 'n', ctrlKey: true }));
    expect(mainStore.get().modal).toBeNull();
  });

  it('an incoming message in the open chat is read only once the window gains focus', async () => {
    const { mainStore } = await mount({ ...registered, messages: [] });
    await act(() => mainStore.open('c1'));
    focused = false;
    fake.calls.length = 0;
    act(() => {
      fake.emit('message', { id: 'n', conv: 'c1', fromMe: false, ts: 5 });
      fake.emit('contact', contact('c1', { unread: 1 }));
    });
    expect(fake.callsOf('mark_read')).toHaveLength(0);
    focused = true;
    act(() => window.dispatchEvent(new Event('focus')));
    expect(fake.callsOf('mark_read')).toEqual([{ cmd: 'mark_read', args: { conv: 'c1' } }]);
  });

  it('reports inactivity after three minutes without input, and activity on input', async () => {
    await mount(registered);
    await act(() => vi.advanceTimersByTimeAsync(180000));
    expect(fake.callsOf('set_active').map((c) => c.args.active)).toEqual([true, false]);
    act(() => window.dispatchEvent(new Event('mousemove')));
    expect(fake.callsOf('set_active').map((c) => c.args.active)).toEqual([true, false, true]);
  });
});

describe('behind the app lock', () => {
  let lock;
  const secret = { ...registered, conversations: [contact('c1', { name: 'Ayşe', lastBody: 'gizli mesaj', lastTs: 5 })] };
  const shown = () => root.textContent;
  const enterPassword = async (password) => {
    const field = root.querySelector('.lock-field');
    await act(() => {
      field.value = password;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(() => field.form.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
    // A derivation takes a while on a busy machine.
    await vi.waitFor(() => expect(root.querySelector('.lock-card button[type=submit] .spinner')).toBeNull(), { timeout: 15000 });
  };

  beforeEach(async () => {
    const { makeLock } = await import('../../src/store/lock_record.js');
    lock ??= await makeLock('açıl', 5);
  });

  it('a window that starts locked draws only the lock screen, and no shortcut but Ctrl+L works', async () => {
    localStorage.setItem('kilit', '1');
    const { mainStore } = await mount({ ...secret, get_settings: { appLock: lock }, set_locked: null });
    expect(root.querySelector('.lock-screen')).not.toBeNull();
    expect(root.querySelector('.shell')).toBeNull();
    expect(shown()).not.toContain('gizli');
    expect(fake.callsOf('set_locked')[0].args).toEqual({ locked: true });
    act(() => key({ key: 'n', ctrlKey: true }));
    act(() => key({ key: ',', ctrlKey: true }));
    expect(mainStore.get().modal).toBeNull();

    await enterPassword('yanlış');
    expect(root.querySelector('.shell')).toBeNull();
    await enterPassword('açıl');
    expect(root.querySelector('.lock-screen')).toBeNull();
    expect(shown()).toContain('gizli mesaj');
    expect(fake.callsOf('set_locked').at(-1).args).toEqual({ locked: false });
  });

  it('the lock screen says a call rings behind it, and stops saying so when it no longer does', async () => {
    localStorage.setItem('kilit', '1');
    await mount({ ...secret, get_settings: { appLock: lock }, set_locked: null, set_in_call: null });
    const { callStore } = await import('../../src/calls/call_store.js');
    const ringingLine = () => root.querySelector('.lock-ringing');
    expect(ringingLine()).toBeNull();
    act(() => callStore.set({ call: { id: 'k1', phase: 'incoming' } }));
    expect(ringingLine()).not.toBeNull();
    act(() => callStore.set({ call: { id: 'k1', phase: 'connecting' } }));
    expect(ringingLine()).toBeNull();
    act(() => callStore.set({ call: null }));
    expect(ringingLine()).toBeNull();
  });

  it('with "kilit" missing nothing of the account shows until the settings answer', async () => {
    let answer;
    await mount({ ...secret, get_settings: () => new Promise((resolve) => (answer = resolve)), set_locked: null });
    expect(root.querySelector('.splash')).not.toBeNull();
    expect(root.querySelector('.shell')).toBeNull();
    await act(async () => answer({ appLock: lock }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(root.querySelector('.lock-screen')).not.toBeNull();
    expect(shown()).not.toContain('gizli');
    expect(localStorage.getItem('kilit')).toBe('1');
  });

  it('Ctrl+L puts the shell out of sight and out of reach until unlocked', async () => {
    const { mainStore } = await mount({ ...secret, get_settings: { appLock: lock }, set_locked: null });
    await enterPassword('açıl');
    act(() => key({ key: 'l', ctrlKey: true }));
    const shell = root.querySelector('.shell');
    expect(root.querySelector('.lock-screen')).not.toBeNull();
    expect(shell.hidden).toBe(true);
    expect(shell.hasAttribute('inert')).toBe(true);
    act(() => key({ key: 'n', ctrlKey: true }));
    expect(mainStore.get().modal).toBeNull();
    await enterPassword('açıl');
    expect(root.querySelector('.shell').hidden).toBe(false);
  });
});

