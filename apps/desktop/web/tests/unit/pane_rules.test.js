import { afterAll, describe, expect, it } from 'vitest';
import { groupPermissions } from '../../src/store/group_permissions.js';
import { presenceText, timerLabel } from '../../src/pane/header_texts.js';
import { anchorAt, MeasuredHeights, windowFits, itemOffsets, remeasured, windowAt } from '../../src/pane/list_window.js';
import { dayLabel, inCategory, listItems, runMarks } from '../../src/pane/message_list.js';
import { scrollMode } from '../../src/pane/scroll.js';
import { contact, msg } from '../support/views.js';

// Set before the tables below are built: they hold local times.
const zone = process.env.TZ;
process.env.TZ = 'Europe/Istanbul';
afterAll(() => {
  process.env.TZ = zone;
});

const NOW = new Date('2026-06-10T12:00').getTime();

describe('group permissions', () => {
  const group = (extra = {}, me = { user: 'ME', admin: false }) =>
    contact('g', {
      group: {
        members: [me, { user: 'ali', admin: true }],
        createdBy: 'ali',
        left: false,
        onlyAdminsSend: false,
        onlyAdminsEdit: true,
        channels: [
          { id: 'duyuru', name: 'Duyurular', kind: 'announce', admins_only: false },
          { id: 'gizli', name: 'Gizli', kind: 'text', admins_only: false, viewers: ['ali'] },
          { id: 'yazan', name: 'Yazan', kind: 'text', admins_only: false, posters: ['ali'] },
        ],
        ...extra,
      },
    });
  const member = { user: 'ME', admin: false };
  const admin = { user: 'ME', admin: true };

  it.each([
    ['a member posts in the main channel', group(), null, { member: true, canView: true, canPost: true, canEdit: false }],
    ['a left group allows nothing', group({ left: true }), null, { member: false, canView: false, canPost: false, canEdit: false }],
    ['someone not listed is no member', group({}, { user: 'zz', admin: false }), null, { member: false, canPost: false }],
    ['a member may not post in an announce channel', group(), 'duyuru', { canView: true, canPost: false }],
    ['an admin posts in an announce channel', group({}, admin), 'duyuru', { canView: true, canPost: true, admin: true }],
    ['a viewers list keeps others out', group(), 'gizli', { canView: false, canPost: false }],
    ['a posters list keeps others quiet', group(), 'yazan', { canView: true, canPost: false }],
    ['an unknown channel is not viewable', group(), 'yok', { canView: false, canPost: false }],
    ['a muted member may not post', group({}, { ...member, muted_until: NOW + 1 }), null, { muted: true, canPost: false }],
    ['a mute that ran out no longer counts', group({}, { ...member, muted_until: NOW }), null, { muted: false, canPost: true }],
    ['a muted admin still posts', group({}, { ...admin, muted_until: NOW + 1 }), null, { muted: false, canPost: true }],
    ['only admins send', group({ onlyAdminsSend: true }), null, { canPost: false }],
    ['anyone edits when not only admins', group({ onlyAdminsEdit: false }), null, { canEdit: true }],
  ])('%s', (_, view, ch, expected) => {
    expect(groupPermissions(view, 'ME', ch, NOW)).toMatchObject(expected);
  });

  it('gives rights to the creator, an admin without a rights object, and a chosen admin its own', () => {
    const creator = groupPermissions(group({ createdBy: 'ME' }), 'ME', null, NOW);
    expect(['members', 'delete', 'pin', 'info', 'mute', 'channels', 'invite', 'promote'].every(creator.can)).toBe(true);
    expect(groupPermissions(group({}, admin), 'ME', null, NOW).can('promote')).toBe(true);
    const chosen = groupPermissions(group({}, { ...admin, rights: { pin: true, info: false } }), 'ME', null, NOW);
    expect([chosen.can('pin'), chosen.can('info'), chosen.canEdit]).toEqual([true, false, false]);
    expect(groupPermissions(group(), 'ME', null, NOW).can('pin')).toBe(false);
    expect(groupPermissions(group({ left: true, createdBy: 'ME' }), 'ME', null, NOW).can('pin')).toBe(false);
  });

  it('gives nothing outside groups', () => {
    expect(groupPermissions(contact('c'), 'ME')).toBeNull();
  });
});

describe('runs and days', () => {
  const at = (text) => new Date(`2026-06-10T${text}`).getTime();
  const marks = (list) => runMarks(list).map(({ first, last }) => (first ? 'F' : '-') + (last ? 'L' : '-')).join(' ');

  it.each([
    ['exactly 5 minutes later goes on', [msg('a', at('10:00:00')), msg('b', at('10:05:00'))], 'F- -L'],
    ['5:01 later starts a new run', [msg('a', at('10:00:00')), msg('b', at('10:05:01'))], 'FL FL'],
    ['another author starts a new run', [msg('a', at('10:00')), msg('b', at('10:01'), { fromMe: true })], 'FL FL'],
    ['another sender in a group starts a new run', [msg('a', at('10:00'), { sender: 'x' }), msg('b', at('10:01'), { sender: 'y' })], 'FL FL'],
    ['a system line stands alone', [msg('a', at('10:00')), msg('s', at('10:01'), { kind: 'system' }), msg('b', at('10:02'))], 'FL FL FL'],
    ['a call line stands alone', [msg('a', at('10:00')), msg('c', at('10:01'), { kind: 'call' }), msg('b', at('10:02'))], 'FL FL FL'],
    ['a new day starts a new run', [msg('a', new Date('2026-06-09T23:59').getTime()), msg('b', new Date('2026-06-10T00:01').getTime())], 'FL FL'],
  ])('%s', (_, list, expected) => {
    expect(marks(list)).toBe(expected);
  });

  it('puts a separator before the first message of each day', () => {
    const list = [msg('a', at('09:00')), msg('b', at('10:00')), msg('c', new Date('2026-06-11T08:00').getTime())];
    expect(runMarks(list).map((m) => m.newDay)).toEqual([true, false, true]);
  });

  it.each([
    ['2026-06-10T00:01', 'Bugün'],
    ['2026-06-09T23:59', 'Dün'],
    ['2026-06-04T10:00', 'Perşembe'],
    ['2026-06-03T10:00', '3 Haziran 2026'],
  ])('day label of %s', (ts, text) => {
    expect(dayLabel(new Date(ts).getTime(), NOW)).toBe(text);
  });
});

describe('what the list draws', () => {
  const at = (text) => new Date(`2026-06-${text}`).getTime();
  // Two days of 50 messages a minute apart.
  const all = ['09T10', '10T10'].flatMap((hour, d) => Array.from({ length: 50 }, (_, i) => msg(`${d}-${i}`, at(hour + ':00') + i * 60000)));

  it('lists a separator before each day and a row per message, under keys that hold while pages join either end', () => {
    const keys = (list) => listItems(list).items.map((item) => item.key);
    expect(keys(all.slice(48, 52))).toEqual(['d:Tue Jun 09 2026', 'm:0-48', 'm:0-49', 'd:Wed Jun 10 2026', 'm:1-0', 'm:1-1']);
    expect(keys(all)).toEqual(expect.arrayContaining(keys(all.slice(48, 52))));
    // A day that comes back out of order gets a key of its own.
    expect(new Set(keys([all[0], all[60], all[1]])).size).toBe(6);
  });

  // Rows of 56 px and separators of 40 px until measured: 102 items, 5680 px.
  const items = listItems(all).items;
  it.each([
    ['the bottom of a 600 px view, 120 px beyond it', 5680 - 600, 600, { from: 89, to: 102 }],
    ['the top', 0, 600, { from: 0, to: 14 }],
    ['a fifth of a tall view beyond each edge', 2000, 1200, { from: 31, to: 63 }],
  ])('draws %s', (_, top, view, expected) => {
    expect(windowAt(itemOffsets(items, new Map()), top, view)).toEqual(expected);
  });

  // What a 1200 px view at 2000 px drew: items 31 to 62, 1720 px to 3496 px.
  it.each([
    ['where it was drawn', 2000, new Map(), true],
    ['scrolled within half the margin', 1900, new Map(), true],
    ['scrolled up past it', 1800, new Map(), false],
    ['scrolled down past it', 2300, new Map(), false],
    // Rows drawn at 56 px each that measure 100: the last ones lie far below the view.
    ['whose rows came out taller than guessed', 2000, new Map(items.slice(31, 63).map((item) => [item.key, 100])), false],
  ])('the drawn window fits a view %s: %s', (_, top, heights, fits) => {
    expect(windowFits(itemOffsets(items, heights), 31, 63, top, 1200)).toBe(fits);
  });

  it('fits a view at either end of the list by the end itself', () => {
    const offsets = itemOffsets(items, new Map());
    expect([windowFits(offsets, 0, 14, 0, 600), windowFits(offsets, 89, 102, 5680 - 600, 600)]).toEqual([true, true]);
  });

  it('moves every later offset by what measured rows grew, as adding all up again would', () => {
    const heights = new Map([['m:0-20', 90], ['m:0-21', 30]]);
    const at = items.findIndex((item) => item.key === 'm:0-20');
    expect(remeasured(itemOffsets(items, new Map()), items, heights, at, at + 2)).toEqual(itemOffsets(items, heights));
  });

  it('takes measured heights over the estimates, and anchors a view by the item at its top', () => {
    const heights = new Map([
      ['d:Tue Jun 09 2026', 30],
      ['m:0-0', 100],
    ]);
    const offsets = itemOffsets(items, heights);
    expect([offsets[1], offsets[2], offsets[3]]).toEqual([30, 130, 186]);
    expect(anchorAt(items, offsets, 150)).toEqual({ key: 'm:0-1', above: 20 });
    // A separator at the top anchors by the row under it.
    expect(anchorAt(items, offsets, 10)).toEqual({ key: 'm:0-0', above: -20 });
    expect(anchorAt([], offsets, 0)).toBeNull();
  });

  it('guesses an item not yet drawn at the mean of the drawn ones of its kind, a row measured again counted once', () => {
    const heights = new MeasuredHeights();
    // Before any is drawn: the fixed guesses.
    expect(itemOffsets(items.slice(0, 3), heights)).toEqual([0, 40, 96, 152]);
    heights.set('m:0-0', 30);
    heights.set('m:0-1', 50);
    heights.set('m:0-1', 42);
    heights.set('d:Tue Jun 09 2026', 24);
    // The separator, the two rows, then rows at (30 + 42) / 2.
    expect(itemOffsets(items.slice(0, 5), heights)).toEqual([0, 24, 54, 96, 132, 168]);
  });

  const plain = (built) => built.items.map(({ key, first, last }) => [key, first, last]);
  const heights = new Map([['m:0-3', 80], ['m:1-2', 20]]);
  it.each([
    ['an arrival', all.slice(10, 60), all.slice(10, 61)],
    ['an arrival on a new day', all.slice(10, 50), all.slice(10, 51)],
    ['an older page of the same day', all.slice(30, 60), all.slice(5, 60)],
    ['an older page of the day before', all.slice(50, 60), all.slice(20, 60)],
    ['an older page whose day comes back later', [all[0], all[70], all[71]], [all[60], all[61], all[0], all[70], all[71]]],
  ])('lists %s as listing it all again would, and adds up the same offsets', (_, before, after) => {
    const prev = listItems(before);
    const grown = listItems(after, prev);
    const fresh = listItems(after);
    expect(plain(grown)).toEqual(plain(fresh));
    expect(itemOffsets(grown.items, heights, itemOffsets(prev.items, heights), grown.keep)).toEqual(itemOffsets(fresh.items, heights));
  });

  it.each([
    ['an older page holds the view', { atBottom: true, olderPage: true }, 'anchor'],
    ['a highlight holds it', { atBottom: true, lit: true }, 'anchor'],
    ['near the bottom it follows', { atBottom: true }, 'bottom'],
    ["the user's own new message brings it down", { atBottom: false, newestOwn: true }, 'bottom'],
    ['scrolled up it stays', { atBottom: false }, 'anchor'],
  ])('%s', (_, state, mode) => {
    expect(scrollMode({ olderPage: false, newestOwn: false, lit: false, ...state })).toBe(mode);
  });
});

describe('Saved Messages categories', () => {
  const file = (mime, extra = {}) => ({ name: 'f', mime, size: 1, voice: false, ...extra });
  const list = [
    msg('note', 1),
    msg('link', 2, { body: 'bak https://ornek.com' }),
    msg('bare', 3, { body: 'http:// değil' }),
    msg('photo', 4, { kind: 'file', body: '', file: file('image/jpeg') }),
    msg('voice', 5, { kind: 'file', body: '', file: file('audio/ogg', { voice: true }) }),
    msg('song', 6, { kind: 'file', body: '', file: file('audio/mpeg') }),
    msg('doc', 7, { kind: 'file', body: '', file: file('application/pdf') }),
    msg('gone', 8, { deleted: true, body: '' }),
    msg('sys', 9, { kind: 'system', body: '{"t":"created"}' }),
    msg('call', 10, { kind: 'call', body: 'Giden sesli arama' }),
  ];
  it.each([
    ['notes', ['note', 'bare']],
    ['links', ['link']],
    ['media', ['photo']],
    ['voice', ['voice', 'song']],
    ['files', ['doc']],
  ])('%s', (cat, ids) => {
    expect(inCategory(list, cat).map((m) => m.id)).toEqual(ids);
  });
  it('"all" keeps everything', () => {
    expect(inCategory(list, 'all')).toBe(list);
  });
});

describe('header texts', () => {
  it.each([
    [{ online: true, lastSeen: 0 }, 'çevrimiçi'],
    [{ online: false, lastSeen: 0 }, ''],
    [{ online: false, lastSeen: NOW - 59999 }, 'son görülme az önce'],
    [{ online: false, lastSeen: NOW - 3599999 }, 'son görülme 59 dk önce'],
    [{ online: false, lastSeen: new Date('2026-06-10T08:05').getTime() }, 'son görülme bugün 08:05'],
    [{ online: false, lastSeen: new Date('2026-06-09T23:30').getTime() }, 'son görülme dün 23:30'],
    [{ online: false, lastSeen: new Date('2026-06-04T09:00').getTime() }, 'son görülme Perşembe 09:00'],
    [{ online: false, lastSeen: new Date('2026-06-03T09:00').getTime() }, 'son görülme 03.06.26'],
  ])('presence %j', (p, text) => {
    expect(presenceText(p, NOW)).toBe(text);
  });

  it.each([
    [604800, 'Kaybolan mesajlar: 7 gün'],
    [7200, 'Kaybolan mesajlar: 2 saat'],
    [300, 'Kaybolan mesajlar: 5 dk'],
    [30, 'Kaybolan mesajlar: 30 sn'],
  ])('timer of %i s', (secs, text) => {
    expect(timerLabel(secs)).toBe(text);
  });
});
