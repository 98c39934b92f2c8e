import { describe, expect, it, vi } from 'vitest';
import { canSave, cutName, newFolderId, readFolders, withSaved } from '../../src/folders/folders.js';
import { createSidebarStore } from '../../src/sidebar/sidebar_store.js';

const empty = { people: false, groups: false, unread: false, include: [], exclude: [] };

describe('folders', () => {
  it.each([
    ['null', null, []],
    ['an object', { id: 'a', name: 'x' }, []],
    ['a text', 'klasör', []],
    [
      'entries without a text id and name are skipped',
      [null, 7, { id: 1, name: 'x' }, { id: 'a' }, { id: 'b', name: 'B' }],
      [{ id: 'b', name: 'B', ...empty }],
    ],
    [
      'lists that are not lists are empty, flags only when true',
      [{ id: 'c', name: 'C', include: 'abc', exclude: { a: 1 }, people: 'yes', groups: true }],
      [{ id: 'c', name: 'C', ...empty, groups: true }],
    ],
    ['non-text ids in lists are dropped', [{ id: 'd', name: 'D', include: ['x', 3, null] }], [{ id: 'd', name: 'D', ...empty, include: ['x'] }]],
  ])('reads %s', (_, value, expected) => {
    expect(readFolders(value)).toEqual(expected);
  });

  it('cuts the name to 24 code points after trimming', () => {
    expect(cutName('  İş  ')).toBe('İş');
    expect(cutName('😀'.repeat(30))).toBe('😀'.repeat(24));
  });

  it.each([
    [{ name: ' ', people: true, groups: false, include: [] }, false],
    [{ name: 'A', people: false, groups: false, include: [] }, false],
    [{ name: 'A', people: true, groups: false, include: [] }, true],
    [{ name: 'A', people: false, groups: true, include: [] }, true],
    [{ name: 'A', people: false, groups: false, include: ['x'] }, true],
  ])('saving %o is allowed: %s', (draft, allowed) => {
    expect(canSave(draft)).toBe(allowed);
  });

  it('makes 8 base-36 ids from the secure source, never an existing one', () => {
    expect(newFolderId([])).toMatch(/^[0-9a-z]{8}$/);
    // A source that first repeats a taken id, and gives bytes above 251 that must be skipped.
    const rounds = [[0, 0, 0, 0, 0, 0, 0, 0], [252, 255, 1, 1, 1, 1, 1, 1], [1, 1, 1, 1, 1, 1, 1, 1]];
    const random = vi.fn((bytes) => (bytes.set(rounds.shift() ?? [2, 2, 2, 2, 2, 2, 2, 2]), bytes));
    expect(newFolderId(['00000000'], random)).toBe('11111111');
  });

  it('saving keeps the edited id, its exclusions and unknown keys; a new folder is appended', () => {
    const list = readFolders([
      { id: 'aaaa', name: 'Eski', exclude: ['x'], color: 'red' },
      { id: 'bbbb', name: 'Diğer', people: true },
    ]);
    const draft = { name: '  Yeni ad ', people: false, groups: true, unread: true, include: ['g1'] };
    const edited = withSaved(list, list[0], draft);
    expect(edited[0]).toEqual({ id: 'aaaa', name: 'Yeni ad', people: false, groups: true, unread: true, include: ['g1'], exclude: ['x'], color: 'red' });
    expect(edited[1]).toBe(list[1]);
    const added = withSaved(list, null, draft);
    expect(added).toHaveLength(3);
    expect(added.slice(0, 2)).toEqual(list);
    expect(added[2].exclude).toEqual([]);
    expect(['aaaa', 'bbbb']).not.toContain(added[2].id);
  });

  it('deleting the chosen folder saves the rest and returns the filter to "all"', async () => {
    let record = { folders: [{ id: 'aaaa', name: 'A' }, { id: 'bbbb', name: 'B' }] };
    const settings = { get: () => ({ s: record }), update: vi.fn(async (patch) => ((record = { ...record, ...patch }), true)) };
    const sidebar = createSidebarStore({ settings });
    sidebar.setFilter('f:aaaa');
    await sidebar.deleteFolder('aaaa');
    expect(sidebar.get().filter).toBe('all');
    expect(record.folders.map((f) => f.id)).toEqual(['bbbb']);
    sidebar.setFilter('unread');
    await sidebar.deleteFolder('bbbb');
    expect(sidebar.get().filter).toBe('unread');
  });
});
