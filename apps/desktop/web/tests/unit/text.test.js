import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { excerpt, findFolded, fold } from '../../src/text/fold.js';
import { listTime } from '../../src/text/list_time.js';
import { displayName, groupedId, userLabel } from '../../src/text/names.js';

// Local midnights in a zone with daylight saving: days of 23 and 25 hours.
const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Europe/Berlin';
});
afterAll(() => {
  process.env.TZ = zone;
});

const at = (text) => new Date(text).getTime();

describe('list time', () => {
  it.each([
    ['nothing for 0', 0, '2026-06-10T12:00', ''],
    ['a minute before midnight is yesterday', '2026-06-09T23:59', '2026-06-10T00:01', 'Dün'],
    ['the first minute of today is today', '2026-06-10T00:01', '2026-06-10T23:59', '00:01'],
    ['over the spring change (a 23-hour day)', '2026-03-29T10:00', '2026-03-30T10:00', 'Dün'],
    ['over the autumn change (a 25-hour day)', '2026-10-25T10:00', '2026-10-26T09:00', 'Dün'],
    ['six days back is the weekday', '2026-06-04T10:00', '2026-06-10T09:00', 'Perşembe'],
    ['seven days back is the date', '2026-06-03T10:00', '2026-06-10T09:00', '03.06.26'],
  ])('%s', (_, ts, now, shown) => {
    expect(listTime(ts ? at(ts) : 0, at(now))).toBe(shown);
  });
});

describe('search folding', () => {
  it('folds every Turkish i the same way', () => {
    expect(['ISTANBUL', 'İstanbul', 'ıstanbul', 'istanbul'].map(fold)).toEqual(Array(4).fill('istanbul'));
    expect(fold('Ö').startsWith('o')).toBe(true);
    expect(fold('ö')).toBe(fold('Ö'));
  });

  it('marks the original letters when folding changes the length', () => {
    // "ö" folds to two units and "İ" keeps one: positions must map back.
    const text = 'öööö İSTANBUL’a gidiyoruz';
    const found = findFolded(text, 'istanbul');
    expect(text.slice(found.start, found.end)).toBe('İSTANBUL');
    expect(findFolded('göz', 'o')).toEqual({ start: 1, end: 2 });
  });

  it('cuts the excerpt 24 characters before the match over 110', () => {
    const text = 'x'.repeat(100) + 'Ankara' + 'y'.repeat(200);
    const part = excerpt(text, 'ANKARA');
    expect(part.cut).toBe(true);
    expect(part.before).toBe('x'.repeat(24));
    expect(part.match).toBe('Ankara');
    expect((part.before + part.match + part.after).length).toBe(110);
    expect(excerpt('kısa İzmir', 'izmir')).toEqual({ cut: false, before: 'kısa ', match: 'İzmir', after: '' });
  });
});

describe('names', () => {
  const convs = new Map([
    ['AAAABBBBCCCC', { userId: 'AAAABBBBCCCC', name: null, username: 'ayse' }],
    ['DDDDEEEE', { userId: 'DDDDEEEE', name: 'Deniz', username: 'dz' }],
  ]);
  it.each([
    [{ userId: 'ME' }, 'Kayıtlı Mesajlar'],
    [convs.get('DDDDEEEE'), 'Deniz'],
    [convs.get('AAAABBBBCCCC'), '@ayse'],
    [{ userId: 'ABCDEFGHJKM' }, 'ABCD-EFGH-JKM'],
  ])('display name of %o', (view, name) => expect(displayName(view, 'ME')).toBe(name));

  it('labels people', () => {
    expect(userLabel('ME', convs, 'ME')).toBe('Sen');
    expect(userLabel('DDDDEEEE', convs, 'ME')).toBe('Deniz');
    expect(userLabel('ZZZZYYYYXX', convs, 'ME')).toBe(groupedId('ZZZZYYYYXX'));
  });
});
