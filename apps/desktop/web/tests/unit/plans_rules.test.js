import { describe, expect, it } from 'vitest';
import { joinable, planDraft, planStart, relativeText } from '../../src/plans/plan_rules.js';
import { nextChoice, pollDraft, pollResults, typedOption } from '../../src/polls/poll_rules.js';
import { readView } from '../../src/rows/read_view.js';
import { byTime, canSchedule } from '../../src/scheduled/schedule_rules.js';
import { fromLocalInput, toLocalInput } from '../../src/ui/local_time.js';
import { timePresets } from '../../src/ui/time_presets.js';

const MIN = 60_000;
const HOUR = 60 * MIN;
const local = (y, mo, d, h, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();

describe('time presets', () => {
  it.each([
    ['18:59 still offers this evening', local(2025, 3, 10, 18, 59), [
      ['20 dakika sonra', local(2025, 3, 10, 19, 19)],
      ['1 saat sonra', local(2025, 3, 10, 19, 59)],
      ['3 saat sonra', local(2025, 3, 10, 21, 59)],
      ['Bu akşam 20:00', local(2025, 3, 10, 20)],
      ['Yarın 09:00', local(2025, 3, 11, 9)],
    ]],
    ['19:00 no longer does', local(2025, 3, 10, 19), [
      ['20 dakika sonra', local(2025, 3, 10, 19, 20)],
      ['1 saat sonra', local(2025, 3, 10, 20)],
      ['3 saat sonra', local(2025, 3, 10, 22)],
      ['Yarın 09:00', local(2025, 3, 11, 9)],
    ]],
    ['just after midnight "tomorrow" is the next calendar day', local(2025, 12, 31, 0, 30), [
      ['20 dakika sonra', local(2025, 12, 31, 0, 50)],
      ['1 saat sonra', local(2025, 12, 31, 1, 30)],
      ['3 saat sonra', local(2025, 12, 31, 3, 30)],
      ['Bu akşam 20:00', local(2025, 12, 31, 20)],
      ['Yarın 09:00', local(2026, 1, 1, 9)],
    ]],
  ])('%s', (_, now, expected) => {
    expect(timePresets(now).map((p) => [p.label, p.at])).toEqual(expected);
  });
});

describe('date-time inputs', () => {
  it('round-trip a local minute and refuse what names no time', () => {
    const at = local(2025, 3, 10, 9, 5);
    expect(toLocalInput(at)).toBe('2025-03-10T09:05');
    expect(fromLocalInput('2025-03-10T09:05')).toBe(at);
    for (const bad of ['', '2025-03-10', '2025-13-01T09:00', '2025-02-30T09:00', '2025-03-10T25:00', null]) {
      expect(fromLocalInput(bad)).toBeNull();
    }
  });
});

describe('poll dialog rules', () => {
  it.each([
    ['typing into the last input adds one', ['a', ''], 1, 'b', ['a', 'b', '']],
    ['typing spaces into the last adds none', ['a', ''], 1, '  ', ['a', '  ']],
    ['typing into an earlier input adds none', ['', ''], 0, 'a', ['a', '']],
    ['the twelfth input adds no thirteenth', [...Array(11).fill('x'), ''], 11, 'y', [...Array(11).fill('x'), 'y']],
  ])('%s', (_, options, index, text, expected) => {
    expect(typedOption(options, index, text)).toEqual(expected);
  });

  it.each([
    ['a question and one filled option', 'Ne yiyelim?', ['Pizza', ' '], false, null],
    ['a blank question', '  ', ['a', 'b'], false, null],
    ['trimmed, blanks left out, order kept', ' Ne? ', [' b ', '', 'a', ''], true, { body: 'Ne?', x: { poll: { options: ['b', 'a'], multi: true } } }],
  ])('%s', (_, question, options, multi, expected) => {
    expect(pollDraft(question, options, multi)).toEqual(expected);
  });
});

describe('poll card rules', () => {
  const poll = (votes, extra = {}) =>
    readView({ id: 'p', conv: 'g1', body: 'Ne?', x: { poll: { options: ['A', 'B', 'C'], multi: extra.multi ?? false } }, votes, ...extra });

  it('counts voters once each, and rounds against the number of voters', () => {
    const r = pollResults(poll({ ME: [0], ali: [0], veli: [1] }), 'ME');
    expect(r.options.map((o) => [o.count, o.percent])).toEqual([[2, 67], [1, 33], [0, 0]]);
    expect([r.voters, r.voted, r.shown]).toEqual([3, true, true]);
    expect(r.options[0].by).toEqual(['ME', 'ali']);
    // A repeated index from a peer is still one voter's choice.
    expect(pollResults(poll({ ali: [2, 2] }), 'ME').options[2].count).toBe(1);
  });

  it('lets multiple-choice percentages pass 100 and shows results only after voting or closing', () => {
    const multi = pollResults(poll({ ali: [0, 1], veli: [0] }, { multi: true }), 'ME');
    expect(multi.options.map((o) => o.percent)).toEqual([100, 50, 0]);
    expect(multi.shown).toBe(false);
    expect(pollResults(poll({}, { pollClosed: true }), 'ME')).toMatchObject({ shown: true, voters: 0 });
    expect(pollResults(poll({}), 'ME').options.every((o) => o.percent === 0)).toBe(true);
  });

  it.each([
    ['single: choose', [], 1, false, [1]],
    ['single: another replaces', [0], 1, false, [1]],
    ['single: the same again chooses nothing', [1], 1, false, []],
    ['multi: add in option order', [2], 0, true, [0, 2]],
    ['multi: remove', [0, 2], 2, true, [0]],
  ])('%s', (_, mine, index, multi, expected) => {
    expect(nextChoice(mine, index, multi)).toEqual(expected);
  });
});

describe('call plan rules', () => {
  it.each([
    ['9 minutes ahead', 9 * MIN, '9 dk sonra', true],
    ['11 minutes ahead', 11 * MIN, '11 dk sonra', false],
    ['20 seconds ahead', 20_000, '1 dk sonra', true],
    ['2 hours ahead', 2 * HOUR, '2 saat sonra', false],
    ['3 days ahead', 72 * HOUR, '3 gün sonra', false],
    ['2 h 59 min after', -(2 * HOUR + 59 * MIN), 'Şimdi', true],
    ['3 hours after', -3 * HOUR, 'Geçti', false],
  ])('%s', (_, d, text, canJoin) => {
    expect([relativeText(d), joinable(d)]).toEqual([text, canJoin]);
  });

  it('starts an hour ahead rounded down to a half hour, and needs a title and a time to come', () => {
    const now = Date.UTC(2025, 2, 10, 9, 47, 12);
    expect(planStart(now)).toBe(Date.UTC(2025, 2, 10, 10, 30));
    expect(planDraft(' Toplantı ', now + 1, true, now)).toEqual({ body: 'Toplantı', x: { plan: { at: now + 1, video: true } } });
    expect(planDraft('  ', now + HOUR, true, now)).toBeNull();
    expect(planDraft('Toplantı', now, false, now)).toBeNull();
    expect(planDraft('Toplantı', null, false, now)).toBeNull();
  });
});

describe('schedule rules', () => {
  it('needs more than 30 s ahead, and sorts ties stably', () => {
    expect([canSchedule(20_000, 0), canSchedule(30_000, 0), canSchedule(30_001, 0), canSchedule(null, 0)]).toEqual([false, false, true, false]);
    const list = [{ id: 'b', at: 5 }, { id: 'a', at: 2 }, { id: 'c', at: 5 }];
    expect(byTime(list).map((e) => e.id)).toEqual(['a', 'b', 'c']);
  });
});

describe('the date-time field speaks the program language, not the system locale', async () => {
  const { setCurrentLang } = await import('../../src/i18n/lang.js');
  const { dayChoices, hourChoices, partsOf, timeOfParts } = await import('../../src/ui/date_time_parts.js');
  const { formatWhen } = await import('../../src/text/when.js');
  const at = local(2026, 12, 17, 13, 56);

  it.each([
    ['tr', '17 Aralık 2026 Per', '13', '17 Ara Per 13:56'],
    ['en', 'Thu, December 17, 2026', '01 PM', 'Thu, Dec 17, 01:56 PM'],
  ])('%s', (lang, day, hour, when) => {
    setCurrentLang(lang);
    try {
      expect(dayChoices(at, 2).map((d) => d.label)[0]).toBe(day);
      expect(hourChoices()[13].label).toBe(hour);
      expect(formatWhen(at)).toBe(when);
    } finally {
      setCurrentLang('tr');
    }
  });

  it('turns a time into its parts and back, across a month end', () => {
    expect(partsOf(at)).toEqual({ day: '2026-12-17', hour: 13, minute: 56 });
    expect(timeOfParts(partsOf(at))).toBe(at);
    expect(dayChoices(local(2026, 12, 31, 23), 2).map((d) => d.key)).toEqual(['2026-12-31', '2027-01-01']);
  });
});
