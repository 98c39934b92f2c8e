import { afterAll, describe, expect, it } from 'vitest';
import { groupPermissions } from '../../src/pane/group_permissions.js';
import { presenceText, timerLabel } from '../../src/pane/header_texts.js';
import { addDrawn } from '../../src/pane/day_window.js';
import { dayLabel, daySections, inCategory, runMarks } from '../../src/pane/message_list.js';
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
  // Two days: the 9th from 10:00 and 11:00, the 10th from 09:00 and 10:00, ten messages a minute apart each.
  const hours = [['09T10', 'a'], ['09T11', 'b'], ['10T09', 'c'], ['10T10', 'd']];
  const all = hours.flatMap(([hour, tag]) => Array.from({ length: 10 }, (_, i) => msg(`${tag}${i}`, at(`${hour}:0${i}`))));
  const blockKeys = (sections) => sections.map((s) => s.blocks.map((b) => b.key));

  it('splits days into ten minutes whose keys hold while pages join either end', () => {
    const middle = daySections(all.slice(15, 25));
    const grown = daySections(all);
    expect(middle.map((s) => s.blocks.map((b) => b.rows.map((r) => r.m.id).join(' ')))).toEqual([
      ['b5 b6 b7 b8 b9'],
      ['c0 c1 c2 c3 c4'],
    ]);
    expect(blockKeys(grown).flat()).toEqual(expect.arrayContaining(blockKeys(middle).flat()));
    expect(blockKeys(grown).map((keys) => keys.length)).toEqual([2, 2]);
    // A day that comes back out of order gets a section key of its own.
    const back = daySections([all[0], all[25], all[1]]);
    expect(new Set(back.map((s) => s.key)).size).toBe(3);
  });

  // 10 rows of 56 px: one block is 560 px high.
  it.each([
    ['the newest hours fill twice the view', { viewPx: 250 }, ['d'], ['10']],
    ['a taller view takes more', { viewPx: 500 }, ['c', 'd'], ['10']],
    ['the block of a highlight', { viewPx: 250, lit: 'a3' }, ['a', 'd'], ['10']],
    ['after an older page as much again back from the old first', { viewPx: 300, frontTo: 'c2' }, ['b', 'c', 'd'], ['09', '10']],
  ])('%s', (_, opts, drawnTags, liveDays) => {
    const sections = daySections(all);
    const drawn = new Set();
    const live = addDrawn(drawn, sections, opts);
    const tagOf = new Map(sections.flatMap((s) => s.blocks.map((b) => [b.key, b.rows[0].m.id[0]])));
    expect([...drawn].map((key) => tagOf.get(key)).sort()).toEqual(drawnTags);
    expect([...live].map((key) => new Date(key).getDate().toString().padStart(2, '0')).sort()).toEqual(liveDays);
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
