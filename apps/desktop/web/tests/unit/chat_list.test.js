import { describe, expect, it } from 'vitest';
import { readFolders } from '../../src/folders/folders.js';
import { archivedCounts, listConversations, memoLast } from '../../src/sidebar/chat_list.js';
import { contact } from '../support/views.js';

const group = (id, extra) => contact(id, { group: { members: [] }, ...extra });
const CONVS = new Map(
  [
    contact('ayse', { name: 'Ayşe', lastTs: 50, lastBody: 'İstanbul’dayım' }),
    contact('bora', { name: 'Bora', lastTs: 40, unread: 2 }),
    contact('cem', { name: 'Cem', lastTs: 30, markedUnread: true }),
    contact('yeni', { name: 'Yeni', lastTs: 0 }),
    contact('arsiv', { name: 'Arşiv', lastTs: 60, archived: true, lastBody: 'istanbul' }),
    group('aile', { name: 'Aile', lastTs: 20 }),
    group('is', { name: 'İş', lastTs: 10, unread: 1 }),
    contact('pin1', { name: 'Pin eski', lastTs: 1, pinnedAt: 100 }),
    contact('pin2', { name: 'Pin yeni', lastTs: 2, pinnedAt: 200 }),
  ].map((c) => [c.userId, c]),
);
const FOLDERS = readFolders([
  { id: 'grp', name: 'Gruplar', groups: true },
  { id: 'okun', name: 'Okunmamış gruplar', groups: true, unread: true },
  { id: 'el', name: 'Elle', include: ['ayse', 'cem', 'aile'], exclude: ['cem'] },
]);
const base = { convs: CONVS, active: null, view: 'chats', filter: 'all', search: '', folders: FOLDERS, ownId: 'ME' };
const ids = (state) => listConversations({ ...base, ...state }).map((c) => c.userId);

describe('chat list', () => {
  it.each([
    ['pinned first, newest pin on top, then by time', {}, ['pin2', 'pin1', 'ayse', 'bora', 'cem', 'aile', 'is']],
    ['a chat without messages only while open', { active: 'yeni' }, ['pin2', 'pin1', 'ayse', 'bora', 'cem', 'aile', 'is', 'yeni']],
    ['archived view holds the archived only', { view: 'archived' }, ['arsiv']],
    ['a search shows archived chats too, by name or preview', { search: ' ISTANBUL ' }, ['arsiv', 'ayse']],
    ['a search by folded name', { search: 'İŞ' }, ['is']],
    ['unread keeps unread, marked and the open chat', { filter: 'unread', active: 'ayse' }, ['ayse', 'bora', 'cem', 'is']],
    ['people', { filter: 'people' }, ['pin2', 'pin1', 'ayse', 'bora', 'cem']],
    ['groups', { filter: 'groups' }, ['aile', 'is']],
    ['a groups folder', { filter: 'f:grp' }, ['aile', 'is']],
    ['a groups folder with unread', { filter: 'f:okun' }, ['is']],
    ['an unread folder keeps the open chat', { filter: 'f:okun', active: 'aile' }, ['aile', 'is']],
    ['included and excluded is left out', { filter: 'f:el' }, ['ayse', 'aile']],
    ['a deleted folder keeps all', { filter: 'f:gone' }, ['pin2', 'pin1', 'ayse', 'bora', 'cem', 'aile', 'is']],
    ['filters apply only in view "chats"', { view: 'archived', filter: 'groups' }, ['arsiv']],
  ])('%s', (_, state, expected) => {
    expect(ids(state)).toEqual(expected);
  });

  it('counts archived chats: unread ones only when not muted', () => {
    const convs = new Map([
      ['a', contact('a', { archived: true, unread: 3 })],
      ['b', contact('b', { archived: true, unread: 1, mutedUntil: 2000 })],
      ['c', contact('c', { archived: true })],
      ['d', contact('d', { unread: 5 })],
    ]);
    expect(archivedCounts(convs, 1000)).toEqual({ unread: 1, total: 3 });
    expect(archivedCounts(convs, 3000)).toEqual({ unread: 2, total: 3 });
  });

  it('is computed again only when an input changes', () => {
    let runs = 0;
    const list = memoLast((convs) => (runs++, [...convs.keys()]));
    const first = list(CONVS, null);
    expect(list(CONVS, null)).toBe(first);
    list(new Map(CONVS), null);
    expect(runs).toBe(2);
  });
});
