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
    ['Ctrl+N opens the new chat', { key: 'n', ctrlKey: true }, 'new'],
    ['Ctrl+, opens the settings', { key: ',', ctrlKey: true }, 'settings'],
    ['N alone opens nothing', { key: 'n' }, null],
  ])('%s', async (_, init, modal) => {
    const { mainStore } = await mount(registered);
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
