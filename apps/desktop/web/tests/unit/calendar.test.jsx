import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import { Calendar } from '../../src/pane/Calendar.jsx';
import { dayNumber, midnightOf, monthButtons, monthGrid, offsetMinutes, weekdayNames } from '../../src/pane/calendar.js';
import { initialMainState, mainStore } from '../../src/store/main_store.js';
import { createFakeTransport } from '../support/fake_transport.js';

// Set before the tables: they hold local times.
const zone = process.env.TZ;
process.env.TZ = 'Asia/Kolkata';
afterAll(() => {
  process.env.TZ = zone;
});

const NOW = new Date('2026-06-10T12:00').getTime();

describe('calendar arithmetic', () => {
  it('starts weeks on Monday', () => {
    // June 2026 begins on a Monday, February 2026 on a Sunday.
    expect(monthGrid(2026, 5)[0][0]).toBe(dayNumber(new Date(2026, 5, 1)));
    const feb = monthGrid(2026, 1);
    expect(feb[0].slice(0, 6)).toEqual([null, null, null, null, null, null]);
    expect(feb[0][6]).toBe(dayNumber(new Date(2026, 1, 1)));
    expect(weekdayNames()[0]).toBe('P');
  });

  it('gives the offset east positive in minutes and round-trips local midnights', () => {
    expect(offsetMinutes(NOW)).toBe(330);
    const day = dayNumber(new Date(NOW));
    expect(day).toBe(Math.floor(Date.UTC(2026, 5, 10) / 86400000));
    expect(midnightOf(day)).toBe(new Date('2026-06-10T00:00').getTime());
  });

  it.each([
    ['the current month has no next', 2026, 5, [dayNumber(new Date(2026, 3, 2))], { prev: false, next: true }],
    ['the month of the earliest day has no previous', 2026, 3, [dayNumber(new Date(2026, 3, 1))], { prev: true, next: false }],
    ['no days: neither way back', 2026, 4, [], { prev: true, next: false }],
  ])('%s', (_, year, month, days, expected) => {
    expect(monthButtons(year, month, new Set(days), NOW)).toEqual(expected);
  });
});

describe('calendar dialog', () => {
  let root;
  let fake;
  beforeEach(() => {
    vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
    root = document.createElement('div');
    document.body.append(root);
    fake = createFakeTransport({ message_days: [dayNumber(new Date(NOW)), dayNumber(new Date(2026, 5, 3))], first_message_at: null });
    useTransport(fake);
    mainStore.set(initialMainState());
  });
  afterEach(() => {
    act(() => render(null, root));
    root.remove();
    vi.useRealTimers();
  });

  it('asks for the days, enables only those, and jumps to the first message', async () => {
    const onClose = vi.fn();
    await act(async () => render(<Calendar conv="c1" ch={null} at={NOW} onClose={onClose} />, root));
    await act(async () => {});
    expect(fake.callsOf('message_days')[0].args).toEqual({ conv: 'c1', ch: null, offsetMin: 330 });
    const enabled = [...root.querySelectorAll('.day')].filter((b) => !b.disabled).map((b) => b.textContent);
    expect(enabled).toEqual(['3', '10']);
    expect(root.querySelector('.day.today').textContent).toBe('10');
    const first = [...root.querySelectorAll('button')].find((b) => b.textContent === 'İlk mesaja git');
    await act(async () => first.click());
    expect(onClose).toHaveBeenCalled();
    expect(fake.callsOf('first_message_at')[0].args).toEqual({ conv: 'c1', ch: null, ts: 0 });
  });
});
