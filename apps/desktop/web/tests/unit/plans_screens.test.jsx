import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS } from '../../src/api/default_settings.js';
import { useTransport } from '../../src/api/transport.js';
import { Composer } from '../../src/composer/Composer.jsx';
import '../../src/pane/screens.js';
import { PlanDialog } from '../../src/plans/PlanDialog.jsx';
import { PollDialog } from '../../src/polls/PollDialog.jsx';
import { MessageRow } from '../../src/rows/MessageRow.jsx';
import { messageMenuItems } from '../../src/rows/message_menu.js';
import { readView } from '../../src/rows/read_view.js';
import { ScheduleDialog } from '../../src/scheduled/ScheduleDialog.jsx';
import { initialMainState, mainStore } from '../../src/store/main_store.js';
import { settingsStore } from '../../src/store/settings_store.js';
import { formatWhen } from '../../src/text/when.js';
import { toLocalInput } from '../../src/ui/local_time.js';
import { menuStore } from '../../src/ui/menu_store.js';
import { createFakeTransport } from '../support/fake_transport.js';
import { contact, msg } from '../support/views.js';

const NOW = new Date(2025, 2, 10, 9, 47, 12).getTime();
const MIN = 60_000;
const peer = contact('c1', { name: 'Ayşe' });
const convs = new Map([
  ['c1', peer],
  ['ali', contact('ali', { name: 'Ali' })],
]);

let root;
let fake;
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const $ = (selector) => root.querySelector(selector);
const $$ = (selector) => [...root.querySelectorAll(selector)];
const button = (text) => $$('button').find((b) => b.textContent.trim() === text);
const toast = () => mainStore.get().toast;

function click(el) {
  act(() => el.dispatchEvent(new MouseEvent('click', { bubbles: true })));
}

function input(el, value) {
  act(() => {
    el.value = value;
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

function choose(el, value) {
  act(() => {
    el.value = String(value);
    el.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

/** The date-time field's day, hour and minute, as picked. */
const picked = () => ({ day: $('.dt-day').value, hour: Number($('.dt-hour').value), minute: Number($('.dt-minute').value) });

/** Picks "YYYY-MM-DDTHH:MM" in the date-time field. */
function pickTime(value) {
  const [day, time] = value.split('T');
  const [hour, minute] = time.split(':').map(Number);
  choose($('.dt-day'), day);
  choose($('.dt-hour'), hour);
  choose($('.dt-minute'), minute);
}

function show(node) {
  act(() => render(node, root));
}

beforeEach(async () => {
  vi.useFakeTimers({ now: NOW });
  root = document.createElement('div');
  document.body.append(root);
  fake = createFakeTransport({ app_state: { userId: 'ME' }, send_typing: null, link_preview: null, scheduled_list: [] });
  useTransport(fake);
  mainStore.set(initialMainState());
  await mainStore.refreshApp();
  mainStore.set({ convs, active: 'c1', msgs: new Map([['c1', []]]) });
  settingsStore.set({ s: DEFAULT_SETTINGS });
});
afterEach(() => {
  act(() => render(null, root));
  root.remove();
  menuStore.set({ menu: null });
  vi.useRealTimers();
});

describe('poll dialog', () => {
  it('keeps "Gönder" off until two options are filled, stops at twelve inputs and hands back the trimmed poll', () => {
    const onSubmit = vi.fn();
    show(<PollDialog onSubmit={onSubmit} onClose={() => {}} />);
    const question = $('input.text');
    expect(document.activeElement).toBe(question);
    input(question, '  Ne yiyelim? ');
    const options = () => $$('.poll-option-input input');
    input(options()[0], 'Pizza');
    expect(button('Gönder').disabled).toBe(true);
    expect($$('[title="Kaldır"]')).toHaveLength(0);
    for (let i = 1; i < 12; i++) input(options()[i], i === 1 ? ' Döner ' : `S${i}`);
    expect(options()).toHaveLength(12);
    expect($$('[title="Kaldır"]')).toHaveLength(12);
    // Two removed from the end, one blanked: blanks are left out.
    click($$('[title="Kaldır"]')[11]);
    click($$('[title="Kaldır"]')[10]);
    input(options()[2], '   ');
    expect(options()[9].placeholder).toBe('Seçenek 10');
    click($('input[type="checkbox"]'));
    click(button('Gönder'));
    const poll = onSubmit.mock.calls[0][0];
    expect(poll.body).toBe('Ne yiyelim?');
    expect(poll.x.poll).toEqual({ options: ['Pizza', 'Döner', 'S3', 'S4', 'S5', 'S6', 'S7', 'S8', 'S9'], multi: true });
  });
});

describe('call plan dialog', () => {
  it('starts at the next half hour an hour ahead, and hands back the title, time and kind', () => {
    const onSubmit = vi.fn();
    show(<PlanDialog onSubmit={onSubmit} onClose={() => {}} />);
    expect(picked()).toEqual({ day: '2025-03-10', hour: 10, minute: 30 });
    // The days offered begin today.
    expect($('.dt-day option').value).toBe('2025-03-10');
    expect(button('Gönder').disabled).toBe(true);
    input($('input.text'), ' Haftalık ');
    click($$('input[type="radio"]')[1]);
    pickTime('2025-03-10T08:00');
    expect(button('Gönder').disabled).toBe(true);
    pickTime('2025-03-11T14:00');
    click(button('Gönder'));
    expect(onSubmit.mock.calls[0][0]).toEqual({ body: 'Haftalık', x: { plan: { at: new Date(2025, 2, 11, 14).getTime(), video: false } } });
  });
});

describe('schedule dialog', () => {
  it('hands back a preset at once, and a time of its own only while more than 30 s ahead', async () => {
    const onPick = vi.fn();
    show(<ScheduleDialog onPick={onPick} onClose={() => {}} />);
    const presets = $$('.preset');
    expect(presets.map((p) => p.firstChild.textContent)).toEqual(['20 dakika sonra', '1 saat sonra', '3 saat sonra', 'Bu akşam 20:00', 'Yarın 09:00']);
    expect(presets[0].textContent).toContain(formatWhen(NOW + 20 * MIN));
    click(presets[0]);
    expect(onPick).toHaveBeenLastCalledWith(NOW + 20 * MIN);
    expect(toLocalInput(NOW + 60 * MIN)).toBe(`${picked().day}T10:47`);
    expect(picked()).toMatchObject({ hour: 10, minute: 47 });
    // The field speaks the program's language: Turkish day names and a 24-hour clock.
    expect($('.dt-day option').textContent).toBe('10 Mart 2025 Pzt');
    expect($$('.dt-hour option').map((o) => o.textContent).slice(12, 15)).toEqual(['12', '13', '14']);
    // 09:48 is 48 s ahead of 09:47:12; it turns off as the clock comes within 20 s of it.
    pickTime('2025-03-10T09:48');
    expect(button('Zamanla').disabled).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(28_000));
    expect(button('Zamanla').disabled).toBe(true);
    pickTime('2025-03-10T09:50');
    click(button('Zamanla'));
    expect(onPick).toHaveBeenLastCalledWith(new Date(2025, 2, 10, 9, 50).getTime());
  });
});

describe('poll card', () => {
  const pollMsg = (extra = {}) =>
    msg('p1', 1, { body: 'Ne yiyelim?', x: { poll: { options: ['Pizza', 'Döner', 'Salata'], multi: false } }, votes: {}, ...extra });
  const showRow = (m) => show(<MessageRow msg={m} conv={peer} first last ownId="ME" convs={convs} now={NOW} />);
  const percents = () => $$('.poll-percent').map((el) => el.textContent);

  it('hides results until the user votes, then shows them; the same option again takes the vote back', async () => {
    fake.answers.vote = ({ choices }) => pollMsg({ votes: { ali: [0], veli: [0], ...(choices.length ? { ME: choices } : {}) } });
    const first = pollMsg({ votes: { ali: [0], veli: [0] } });
    mainStore.set({ msgs: new Map([['c1', [first]]]) });
    showRow(first);
    expect(percents()).toEqual([]);
    expect($('.poll-foot').textContent).toBe('2 oy');
    expect($$('.poll-option')[0].title).toBe('Ali, veli');
    click($$('.poll-option')[1]);
    await settle();
    expect(fake.callsOf('vote').at(-1).args).toEqual({ id: 'p1', choices: [1], close: false });
    const voted = mainStore.get().msgs.get('c1')[0];
    showRow(voted);
    expect(percents()).toEqual(['%67', '%33', '%0']);
    expect($('.poll-option.chosen .poll-text').textContent).toBe('Döner');
    click($$('.poll-option')[1]);
    await settle();
    expect(fake.callsOf('vote').at(-1).args.choices).toEqual([]);
  });

  it('offers closing on the own open poll, draws a closed one without votes, and toasts a refusal', async () => {
    fake.answers.vote = () => Promise.reject('anket kapandı');
    showRow(pollMsg({ fromMe: true }));
    click(button('Anketi kapat'));
    await settle();
    expect(fake.callsOf('vote')[0].args).toEqual({ id: 'p1', choices: [], close: true });
    expect(toast()).toBe('anket kapandı');
    showRow(pollMsg({ fromMe: true, pollClosed: true }));
    expect($('.poll-foot').textContent).toBe('0 oy · Anket kapandı');
    expect(button('Anketi kapat')).toBeUndefined();
    expect($$('.poll-option').every((b) => b.disabled)).toBe(true);
  });
});

describe('call plan card', () => {
  it('follows the time every 30 s and offers "Katıl" from ten minutes before', async () => {
    const plan = msg('c', 1, { body: 'Haftalık', x: { plan: { at: NOW + 11 * MIN, video: true } } });
    show(<MessageRow msg={plan} conv={peer} first last ownId="ME" convs={convs} now={NOW} />);
    expect($('.plan-head').textContent).toContain('Planlanmış görüntülü görüşme');
    expect($('.plan-when').textContent).toBe(formatWhen(NOW + 11 * MIN) + ' · 11 dk sonra');
    await act(() => vi.advanceTimersByTimeAsync(2 * 30_000));
    expect($('.plan-when').textContent).toContain('10 dk sonra');
    expect(button('Katıl')).toBeUndefined();
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    const { callEngine } = await import('../../src/calls/engine.js');
    const start = vi.spyOn(callEngine, 'startCall').mockImplementation(() => {});
    await act(() => button('Katıl').click());
    expect(start).toHaveBeenCalledWith('c1', true);
  });

  it('in a group joins the group’s call going on, else starts the group’s call', async () => {
    const group = contact('g1', { name: 'Aile', group: { members: [{ user: 'ME' }, { user: 'c1' }] } });
    const plan = msg('g1', 1, { body: 'Toplantı', x: { plan: { at: NOW + 5 * MIN, video: false } } });
    const { callEngine } = await import('../../src/calls/engine.js');
    const start = vi.spyOn(callEngine, 'startGroupCall').mockImplementation(() => {});
    const join = vi.spyOn(callEngine, 'joinOngoingCall').mockImplementation(() => {});
    const listed = vi.spyOn(callEngine, 'listOngoingCalls').mockReturnValue([]);
    show(<MessageRow msg={plan} conv={group} first last ownId="ME" convs={convs} now={NOW} />);
    await act(() => button('Katıl').click());
    expect(start).toHaveBeenCalledWith('g1', false);
    listed.mockReturnValue([{ id: 'k9', room: { group: 'g1', participants: [{ user: 'c1', device: 'd' }], video: true }, ts: NOW }]);
    await act(() => button('Katıl').click());
    expect(join).toHaveBeenCalledWith('k9', false);
  });
});

describe('scheduled bar', () => {
  it('shows the count and the first time, follows "scheduled" events and keeps the list when a fetch fails', async () => {
    const entries = [
      { id: 's2', conv: 'c1', body: 'sonra', at: NOW + 90 * MIN, x: null },
      { id: 's1', conv: 'c1', body: 'Ne yiyelim?', at: NOW + 20 * MIN, x: { poll: { options: ['a', 'b'] } } },
    ];
    fake.answers.scheduled_list = () => entries;
    fake.answers.scheduled_cancel = ({ id }) => {
      entries.splice(entries.findIndex((e) => e.id === id), 1);
      return null;
    };
    fake.answers.scheduled_send_now = () => Promise.reject('çevrimdışı');
    show(<Composer key="c1" conv={peer} />);
    await settle();
    expect(fake.callsOf('scheduled_list')[0].args).toEqual({ conv: 'c1' });
    expect($('.scheduled-bar').textContent).toBe(`🕓 2 zamanlanmış mesaj · ilki ${formatWhen(NOW + 20 * MIN)}`);
    click($('.scheduled-bar'));
    expect($$('.scheduled-body').map((el) => el.textContent)).toEqual(['📊 Ne yiyelim?', 'sonra']);
    click(button('Şimdi gönder'));
    await settle();
    expect(toast()).toBe('çevrimdışı');
    click($$('.scheduled-entry button')[1]);
    await settle();
    expect(fake.callsOf('scheduled_cancel')[0].args).toEqual({ id: 's1' });
    act(() => fake.emit('scheduled'));
    await settle();
    expect($('.scheduled-bar').textContent).toContain('1 zamanlanmış mesaj');
    fake.answers.scheduled_list = () => Promise.reject('kayıt yok');
    act(() => fake.emit('scheduled'));
    await settle();
    expect($$('.scheduled-entry')).toHaveLength(1);
  });
});

describe('composer doors', () => {
  const menuItems = () => menuStore.get().menu?.items ?? [];
  const chooseMenu = (label) => act(() => menuItems().find((item) => item.label === label).onClick());
  const field = () => $('textarea');
  const openAttach = () => click($('.attach-button'));

  it('lists poll, plan and schedule in the attach menu, and asks for a text before scheduling', async () => {
    show(<Composer key="c1" conv={peer} />);
    await settle();
    openAttach();
    expect(menuItems().map((item) => item.label)).toEqual([
      'Dosya, fotoğraf veya video',
      'Tek gösterimlik fotoğraf',
      '📊 Anket',
      '📅 Görüşme planla',
      '🕓 Mesajı zamanla',
    ]);
    chooseMenu('🕓 Mesajı zamanla');
    expect(toast()).toBe('Önce mesajını yaz, sonra zamanla');
    expect($('.schedule-dialog')).toBeNull();
  });

  it('schedules the text from a preset, and puts it back when the back end refuses', async () => {
    fake.answers.schedule_message = ({ body, at }) => ({ id: 's1', conv: 'c1', body, at });
    show(<Composer key="c1" conv={peer} />);
    await settle();
    input(field(), ' yarın görüşürüz ');
    act(() => $('.send-button').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })));
    chooseMenu('Mesajı zamanla');
    click($$('.preset')[0]);
    await settle();
    expect(fake.callsOf('schedule_message')[0].args).toEqual({ conv: 'c1', body: 'yarın görüşürüz', replyTo: null, ch: null, x: null, at: NOW + 20 * MIN });
    expect([field().value, toast(), $('.schedule-dialog')]).toEqual(['', 'Mesaj zamanlandı', null]);
    fake.answers.schedule_message = () => Promise.reject('zaman en az 1 dakika sonrası olmalı');
    input(field(), 'tekrar');
    openAttach();
    chooseMenu('🕓 Mesajı zamanla');
    click($$('.preset')[1]);
    await settle();
    expect([field().value, toast()]).toEqual(['tekrar', 'zaman en az 1 dakika sonrası olmalı']);
  });

  it('sends a call plan and sets the own reminder at its time; a failed send keeps the dialog', async () => {
    fake.answers.send_message = () => Promise.reject('çevrimdışı');
    fake.answers.remind = null;
    show(<Composer key="c1" conv={peer} />);
    await settle();
    openAttach();
    chooseMenu('📅 Görüşme planla');
    input($('.plan-dialog input.text'), 'Haftalık');
    click(button('Gönder'));
    await settle();
    expect([toast(), !!$('.plan-dialog')]).toEqual(['çevrimdışı', true]);
    fake.answers.send_message = ({ body, x }) => msg('n1', NOW, { body, x, fromMe: true });
    click(button('Gönder'));
    await settle();
    const at = new Date(2025, 2, 10, 10, 30).getTime();
    expect(fake.callsOf('send_message').at(-1).args).toMatchObject({ conv: 'c1', body: 'Haftalık', x: { plan: { at, video: true } } });
    expect(fake.callsOf('remind')[0].args).toEqual({ id: 'n1', at });
    expect($('.plan-dialog')).toBeNull();
  });
});

describe('reminder entries', () => {
  it('open the presets in place from "Bana hatırlat…", and remind with a toast of the time', async () => {
    fake.answers.remind = null;
    const m = readView(msg('m1', 1));
    const items = messageMenuItems({ m, raw: m, conv: peer, ownId: 'ME', point: { x: 40, y: 50 } });
    const remind = items.find((item) => item.label === 'Bana hatırlat…');
    act(() => remind.onClick());
    const menu = menuStore.get().menu;
    expect([menu.x, menu.y, menu.owner]).toEqual([40, 50, 'm1']);
    expect(menu.items.map((item) => item.label)).toEqual(['⏰ 20 dakika sonra', '⏰ 1 saat sonra', '⏰ 3 saat sonra', '⏰ Bu akşam 20:00', '⏰ Yarın 09:00']);
    await act(() => menu.items[4].onClick());
    const at = new Date(2025, 2, 11, 9).getTime();
    expect(fake.callsOf('remind')[0].args).toEqual({ id: 'm1', at });
    expect(toast()).toBe(`Hatırlatılacak: ${formatWhen(at)}`);
    fake.answers.remind = () => Promise.reject('mesaj yok');
    await act(() => menu.items[0].onClick());
    expect(toast()).toBe('mesaj yok');
  });
});
