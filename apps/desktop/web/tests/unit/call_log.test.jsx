import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { durationText, outcomeText, togglePick } from '../../src/call_log/call_log_rules.js';
import { createFakeTransport, startupAnswers } from '../support/fake_transport.js';
import { contact } from '../support/views.js';

describe('call log texts', () => {
  it.each([
    [{ outcome: 'answered', durationMs: 3_723_000 }, '1 sa 2 dk'],
    [{ outcome: 'answered', durationMs: 61_400 }, '1 dk 1 sn'],
    [{ outcome: 'answered', durationMs: 59_600 }, '1 dk 0 sn'],
    [{ outcome: 'answered', durationMs: 4_400 }, '4 sn'],
    [{ outcome: 'answered', durationMs: null, out: true }, 'Giden'],
    [{ outcome: 'answered', durationMs: null, out: false }, 'Gelen'],
    [{ outcome: 'missed' }, 'Cevapsız'],
    [{ outcome: 'missed', count: 50 }, 'Cevapsız (50)'],
    [{ outcome: 'missed', count: 1 }, 'Cevapsız'],
    [{ outcome: 'unanswered' }, 'Yanıtlanmadı'],
    [{ outcome: 'rejected' }, 'Reddedildi'],
    [{ outcome: 'declined' }, 'Reddettin'],
    [{ outcome: 'elsewhere' }, 'Başka cihazda yanıtlandı'],
    [{ outcome: 'odd' }, ''],
  ])('%o reads "%s"', (record, text) => expect(outcomeText(record)).toBe(text));

  it('writes durations past a minute with seconds, past an hour without', () => {
    expect([durationText(0), durationText(3_600_000)]).toEqual(['0 sn', '1 sa 0 dk']);
  });

  it('picks at most seven others, and unticks any', () => {
    const seven = ['a', 'b', 'c', 'd', 'e', 'f', 'g'];
    expect(togglePick(seven, 'h')).toBe(seven);
    expect(togglePick(seven, 'c')).toEqual(['a', 'b', 'd', 'e', 'f', 'g']);
    expect(togglePick(['a'], 'b')).toEqual(['a', 'b']);
  });
});

// The calls view in the window over a fake back end; fresh modules per test.
const NOW = new Date(2025, 2, 10, 14, 0).getTime();
const MIN = 60_000;
const record = (id, ago, fields) => ({ id, peer: 'ayse', ts: NOW - ago * MIN, out: false, video: false, outcome: 'answered', durationMs: 65_000, ...fields });
const LOG = [
  record('r3', 5, { outcome: 'missed', durationMs: null }),
  record('r2', 60, { out: true, video: true }),
  record('r1', 3000, { peer: 'bora', outcome: 'missed', durationMs: null }),
];

let root;
let fake;
let stores;

async function mount({ log = LOG, seen = null } = {}) {
  localStorage.clear();
  if (seen !== null) localStorage.setItem('aramalar_goruldu', String(seen));
  let kept = [...log];
  fake = createFakeTransport({
    ...startupAnswers(),
    app_state: { userId: 'ME', registered: true, conn: 'online' },
    get_settings: {},
    set_settings: null,
    conversations: [contact('ayse', { name: 'Ayşe', lastTs: NOW - 5 * MIN }), contact('bora', { name: 'Bora', lastTs: NOW - 9 * MIN })],
    messages: [],
    call_history: () => kept,
    delete_call_records: ({ ids }) => {
      kept = ids.length ? kept.filter((r) => !ids.includes(r.id)) : [];
      return null;
    },
    open_conversation: ({ userId }) => contact(userId, { name: userId === 'ayse' ? 'Ayşe' : 'Bora', lastTs: NOW - 5 * MIN }),
  });
  vi.resetModules();
  (await import('../../src/api/transport.js')).useTransport(fake);
  const { mainStore } = await import('../../src/store/main_store.js');
  const { menuStore } = await import('../../src/ui/menu_store.js');
  const { callEngine } = await import('../../src/calls/engine.js');
  const { callStore } = await import('../../src/calls/call_store.js');
  stores = { mainStore, menuStore, callEngine, callStore };
  const { default: App } = await import('../../src/app/App.jsx');
  root = document.createElement('div');
  document.body.append(root);
  await act(async () => render(<App />, root));
  await act(() => vi.advanceTimersByTimeAsync(0));
  return { setLog: (next) => (kept = next) };
}

const q = (selector) => root.querySelector(selector);
const all = (selector) => [...root.querySelectorAll(selector)];
const byText = (text, selector = 'button') => all(selector).find((b) => b.textContent.trim() === text);
const click = (el) => act(async () => el.click()).then(() => act(() => vi.advanceTimersByTimeAsync(0)));
const badge = () => q('.tab-badge')?.textContent ?? null;
const records = () => all('.call-record').map((r) => r.dataset.record);

describe('the calls view', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });
  afterEach(() => {
    act(() => render(null, root));
    root.remove();
    vi.useRealTimers();
  });

  it('counts missed calls since it was last seen, and entering it resets the badge for good', async () => {
    const { setLog } = await mount({ seen: NOW - 60 * MIN });
    expect(badge()).toBe('1');
    await click(byText('Aramalar1'));
    expect(badge()).toBeNull();
    expect(localStorage.getItem('aramalar_goruldu')).toBe(String(NOW));
    // A missed call while the view is shown raises nothing, nor after leaving it.
    vi.setSystemTime(NOW + MIN);
    setLog([record('r4', -1, { outcome: 'missed', durationMs: null }), ...LOG]);
    await act(async () => fake.emit('calls'));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(records()[0]).toBe('r4');
    await click(byText('Sohbetler'));
    expect(badge()).toBeNull();
  });

  it('filters the missed ones, and says so when there are none', async () => {
    await mount();
    await click(byText('Aramalar2'));
    expect(records()).toEqual(['r3', 'r2', 'r1']);
    expect(q('.call-record[data-record="r2"] .row-sub').textContent).toBe('↗ 📹 Görüntülü · 1 dk 5 sn');
    expect(q('.call-record[data-record="r3"] .row-name.marked')).not.toBeNull();
    await click(byText('Cevapsız'));
    expect(records()).toEqual(['r3', 'r1']);
    act(() => render(null, root));
    root.remove();
    await mount({ log: [record('r2', 60)] });
    await click(byText('Aramalar'));
    await click(byText('Cevapsız'));
    expect(records()).toEqual([]);
    expect(q('.call-empty').textContent).toContain('Cevapsız arama yok 🎉');
  });

  it('clears the history only once confirmed, and offers no clearing with nothing kept', async () => {
    await mount();
    await click(byText('Aramalar2'));
    await click(byText('Geçmişi temizle'));
    const { confirm } = stores.menuStore.get();
    expect([confirm.title, confirm.text, confirm.buttons[0]]).toEqual([
      'Arama geçmişi temizlensin mi?',
      'Kayıtlar yalnızca bu cihazdan silinir; sohbetlerdeki arama satırları kalır.',
      { label: 'Temizle', value: true, danger: true },
    ]);
    await act(async () => confirm.resolve(true));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(fake.callsOf('delete_call_records').map((c) => c.args)).toEqual([{ ids: [] }]);
    expect(records()).toEqual([]);
    expect(byText('Geçmişi temizle')).toBeUndefined();
    expect(q('.call-empty').textContent).toContain('Henüz arama yok');
  });

  it('starts one call of everyone picked, in the order picked', async () => {
    await mount();
    const multi = vi.spyOn(stores.callEngine, 'startMultiCall').mockImplementation(() => {});
    await click(byText('Aramalar2'));
    await click(q('.call-new'));
    expect(byText('📞 Sesli').disabled).toBe(true);
    await click(q('.pick-row[data-user="bora"]'));
    await click(q('.pick-row[data-user="ayse"]'));
    await click(byText('📹 Görüntülü'));
    expect(multi).toHaveBeenCalledWith(['bora', 'ayse'], true);
    expect(q('.call-new')).not.toBeNull();
  });

  it('starts a single pick as a one-to-one call', async () => {
    await mount();
    await click(byText('Aramalar2'));
    await click(q('.call-new'));
    await click(q('.pick-row[data-user="bora"]'));
    await click(byText('📞 Sesli'));
    // Without a microphone here the call ends at once; its view still says what kind it was.
    expect(stores.callStore.get().call).toMatchObject({ peer: 'bora', video: false, dir: 'out', multi: false, group: null, pending: [] });
    expect(q('.call-new')).not.toBeNull();
  });

  it('calls back and opens the chat from a row', async () => {
    await mount();
    const start = vi.spyOn(stores.callEngine, 'startCall').mockImplementation(() => {});
    await click(byText('Aramalar2'));
    await click(q('.call-record[data-record="r2"] button[title="Görüntülü ara"]'));
    expect(start).toHaveBeenCalledWith('ayse', true);
    await click(q('.call-record[data-record="r1"] .call-record-main'));
    expect(fake.callsOf('open_conversation').at(-1).args).toEqual({ userId: 'bora', username: null });
    expect(stores.mainStore.get()).toMatchObject({ view: 'chats', active: 'bora' });
  });
});

describe('a group’s ways into its call', () => {
  it('shows the call going on and joins it, so does a voice channel, and neither works during a call', async () => {
    vi.resetModules();
    const { callStore } = await import('../../src/calls/call_store.js');
    const { callEngine } = await import('../../src/calls/engine.js');
    const { GroupCallBar, VoiceChannel } = await import('../../src/call_screen/GroupBars.jsx');
    const { mount } = await import('../support/mount.js');
    const room = { group: 'g1', video: true, participants: [{ user: 'u1', device: 'd1' }] };
    callStore.set({ ongoing: new Map([['k1', { id: 'k1', room, ts: Date.now() }]]) });
    const join = vi.spyOn(callEngine, 'joinOngoingCall').mockImplementation(() => {});
    const start = vi.spyOn(callEngine, 'startGroupCall').mockImplementation(() => {});
    const conv = { userId: 'g1' };
    const bars = mount(
      <>
        <GroupCallBar conv={conv} />
        <VoiceChannel conv={conv} channel={{ id: 'v', name: 'Sohbet' }} />
      </>,
    );
    const button = (title) => bars.querySelector(`button[title="${title}"]`);
    expect(bars.querySelector('.group-call-bar').textContent).toContain('Görüntülü görüşme sürüyor');
    act(() => button('Görüntülü katıl').click());
    act(() => button('Sesli sohbete katıl').click());
    expect(join.mock.calls).toEqual([
      ['k1', true],
      ['k1', false],
    ]);
    act(() => callStore.set({ ongoing: new Map() }));
    expect(bars.querySelector('.group-call-bar')).toBeNull();
    act(() => button('Sesli sohbete katıl').click());
    expect(start).toHaveBeenCalledWith('g1', false);
    act(() => callStore.set({ call: { id: 'x' } }));
    expect(button('Sesli sohbete katıl').disabled).toBe(true);
    act(() => render(null, bars));
    bars.remove();
  });
});

describe('a new group during a call', () => {
  it('cannot be made: "Grubu oluştur" waits for the call to end', async () => {
    vi.resetModules();
    const { callStore } = await import('../../src/calls/call_store.js');
    const { mainStore } = await import('../../src/store/main_store.js');
    const { default: NewGroup } = await import('../../src/groups/NewGroup.jsx');
    const { mount } = await import('../support/mount.js');
    mainStore.set({ convs: new Map([['ayse', contact('ayse', { name: 'Ayşe', lastTs: NOW })]]) });
    const dialog = mount(<NewGroup onClose={() => {}} />);
    const field = dialog.querySelector('input.text');
    act(() => {
      field.value = 'Aile';
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    act(() => dialog.querySelector('.pick-row[data-user="ayse"]').click());
    const create = () => [...dialog.querySelectorAll('button')].find((b) => b.textContent.includes('Grubu oluştur'));
    expect(create().disabled).toBe(false);
    act(() => callStore.set({ call: { id: 'x' } }));
    expect(create().disabled).toBe(true);
    act(() => callStore.set({ call: null }));
    expect(create().disabled).toBe(false);
    act(() => render(null, dialog));
    dialog.remove();
  });
});
