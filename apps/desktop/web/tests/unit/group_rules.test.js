import { describe, expect, it } from 'vitest';
import { canSave, channelLine, channelRecord, editorStart, offersPosters, readyChannels, withChannel } from '../../src/groups/channel_rules.js';
import { aboutPatch, infoSections, namePatch } from '../../src/groups/info_rules.js';
import { FULL_RIGHTS, MODERATOR_RIGHTS, memberMenuActions, memberTag, rightEditable, rightsEditorStart, rightsPatch, sortMembers } from '../../src/groups/rights_rules.js';
import { groupPermissions } from '../../src/store/group_permissions.js';
import { contact } from '../support/views.js';

const NOW = 1_000_000;
const CREATOR = 'KURUCU';
const plain = (user, extra = {}) => ({ user, admin: false, ...extra });
const admin = (user, rights = undefined, extra = {}) => ({ user, admin: true, ...(rights ? { rights } : {}), ...extra });
const ONLY_MEMBERS = { ...Object.fromEntries(Object.keys(FULL_RIGHTS).map((r) => [r, false])), members: true, mute: true };

// The user "ME" in a group whose creator is KURUCU, holding `me`.
function permsAs(me, extra = {}) {
  const members = [admin(CREATOR), { ...me, user: 'ME' }, plain('UYE'), admin('YON'), plain('SUS', { muted_until: NOW + 5 })];
  return groupPermissions(contact('g', { group: { members, createdBy: me.creator ? 'ME' : CREATOR, left: false, ...extra } }), 'ME', null, NOW);
}
const ROLES = {
  creator: permsAs({ admin: true, creator: true }),
  fullAdmin: permsAs(admin('ME')),
  moderator: permsAs(admin('ME', MODERATOR_RIGHTS)),
  membersOnly: permsAs(admin('ME', ONLY_MEMBERS)),
  member: permsAs(plain('ME')),
};
const TARGETS = { plain: plain('UYE'), admin: admin('YON'), creator: admin(CREATOR), muted: plain('SUS', { muted_until: NOW + 5 }) };

describe('the member menu: what each role may do to whom', () => {
  const MUTE = ['muteHour', 'muteDay', 'muteForever'];
  it.each([
    ['creator', 'plain', ['message', 'makeAdmin', 'makeModerator', 'customRights', ...MUTE, 'remove', 'ban']],
    ['creator', 'admin', ['message', 'editRights', 'demote', ...MUTE, 'remove', 'ban']],
    ['creator', 'muted', ['message', 'makeAdmin', 'makeModerator', 'customRights', 'unmute', 'remove', 'ban']],
    ['fullAdmin', 'admin', ['message', 'editRights', 'demote', 'remove', 'ban']],
    ['fullAdmin', 'creator', ['message']],
    ['moderator', 'plain', ['message', ...MUTE]],
    ['moderator', 'admin', ['message']],
    ['membersOnly', 'plain', ['message', ...MUTE, 'remove', 'ban']],
    ['membersOnly', 'admin', ['message']],
    ['member', 'plain', ['message']],
  ])('%s on a %s member', (role, target, actions) => {
    expect(memberMenuActions(ROLES[role], TARGETS[target], CREATOR, NOW)).toEqual(actions);
  });
});

describe('the rights editor', () => {
  it.each([
    ['a plain member starts from the moderator preset', plain('U'), MODERATOR_RIGHTS, ''],
    ['a full admin from all eight', admin('U', undefined, { title: 'Baş' }), FULL_RIGHTS, 'Baş'],
    ['an admin from its own rights', admin('U', { pin: true }), { ...Object.fromEntries(Object.keys(FULL_RIGHTS).map((r) => [r, false])), pin: true }, ''],
  ])('%s', (_, m, rights, title) => {
    expect(rightsEditorStart(m)).toEqual({ rights, title });
  });

  it.each([
    ['creator', Object.keys(FULL_RIGHTS)],
    ['moderator', ['delete', 'pin', 'mute', 'invite']],
    ['member', []],
  ])('%s may switch only the rights held', (role, editable) => {
    expect(Object.keys(FULL_RIGHTS).filter((r) => rightEditable(ROLES[role], r))).toEqual(editable);
  });

  it('saves every right named and the trimmed title, or none', () => {
    expect(rightsPatch('U', { pin: true }, '  ')).toEqual({ rights: ['U', { ...Object.fromEntries(Object.keys(FULL_RIGHTS).map((r) => [r, false])), pin: true }, null] });
    expect(rightsPatch('U', FULL_RIGHTS, ' Moderatör ').rights[2]).toBe('Moderatör');
  });
});

describe('the member list', () => {
  it('tags admins: the creator, a title, a rights object, else a full admin', () => {
    expect([admin(CREATOR), admin('T', undefined, { title: 'Editör' }), admin('M', MODERATOR_RIGHTS), admin('F'), plain('P')].map((m) => memberTag(m, CREATOR))).toEqual([
      'Kurucu',
      'Editör',
      'Moderatör',
      'Yönetici',
      null,
    ]);
  });

  it('lists the user first, then admins, then by name', () => {
    const names = { ME: 'Zeynep', A: 'Ceren', B: 'Ahmet', C: 'Çağla' };
    const sorted = sortMembers([plain('A'), plain('C'), admin('B'), plain('ME')], 'ME', (u) => names[u]);
    expect(sorted.map((m) => m.user)).toEqual(['ME', 'B', 'A', 'C']);
  });
});

describe('what the group information shows', () => {
  it.each([
    ['the creator of a bare group', 'creator', {}, { addMembers: true, rules: true, channels: true, readyChannels: true, invite: true, requests: false, banned: false, settings: true }],
    ['a moderator: invites, no settings', 'moderator', { rules: 'Saygı' }, { addMembers: true, rules: true, channels: false, invite: true, settings: false }],
    ['a member of a group with channels and bans', 'member', { channels: [{ id: 'a', name: 'A' }], banned: ['X'] }, { addMembers: false, rules: false, channels: true, readyChannels: false, invite: false, banned: false }],
    ['the creator of a group one short of full may add', 'creator', { members: Array.from({ length: 63 }, (_, i) => plain('U' + i)) }, { addMembers: true }],
    ['the creator of a full group of 64: no add', 'creator', { members: Array.from({ length: 64 }, (_, i) => plain('U' + i)) }, { addMembers: false }],
    ['a moderator of a full group: no add', 'moderator', { members: Array.from({ length: 64 }, (_, i) => plain('U' + i)) }, { addMembers: false, invite: true }],
    ['the creator, once channels exist: no ready-made set', 'creator', { channels: [{ id: 'a', name: 'A' }], requests: [{ user: 'R', ts: 1 }] }, { readyChannels: false, requests: true }],
  ])('%s', (_, role, group, shown) => {
    expect(infoSections(group, ROLES[role])).toMatchObject(shown);
  });

  it.each([
    ['the same name', ' Grup ', 'Grup', null],
    ['a blank name', '   ', 'Grup', null],
    ['a new name, trimmed', ' Aile ', 'Grup', { name: 'Aile' }],
  ])('renaming to %s', (_, text, current, patch) => {
    expect(namePatch(text, current)).toEqual(patch);
  });

  it('a blank description removes it; the same one sends nothing', () => {
    expect(aboutPatch('  ', 'Eski')).toEqual({ about: '' });
    expect(aboutPatch(' Eski ', 'Eski')).toBeNull();
    expect(aboutPatch('', null)).toBeNull();
  });
});

describe('the channel editor', () => {
  const draft = (extra) => ({ ...editorStart(null), name: 'Kanal', ...extra });
  it.each([
    ['a blank name cannot be saved', draft({ name: '  ' }), false, null],
    ['a text channel for all', draft(), true, { id: '', name: 'Kanal', kind: 'text', admins_only: false, viewers: null, posters: null }],
    ['chosen viewers and posters', draft({ see: 'chosen', viewers: ['A'], write: 'chosen', posters: ['A'] }), true, { viewers: ['A'], posters: ['A'] }],
    ['an announce channel drops the posters', draft({ kind: 'announce', write: 'chosen', posters: ['A'] }), true, { kind: 'announce', posters: null }],
    ['admins only drops viewers and posters', draft({ see: 'admins', viewers: ['A'], write: 'chosen', posters: ['A'] }), true, { admins_only: true, viewers: null, posters: null }],
    ['a long name is cut to 40', draft({ name: ' ' + 'k'.repeat(45) }), true, { name: 'k'.repeat(40) }],
  ])('%s', (_, d, savable, record) => {
    expect(canSave(d)).toBe(savable);
    if (record) expect(channelRecord(d, '')).toMatchObject(record);
  });

  it.each([
    ['a new one', null, { name: '', kind: 'text', see: 'all', write: 'all' }],
    ['an old one of the empty kind', { id: 'a', name: 'A', kind: '' }, { kind: 'text', see: 'all' }],
    ['admins only', { id: 'a', name: 'A', kind: 'text', admins_only: true, viewers: ['X'] }, { see: 'admins' }],
    ['with viewers and posters', { id: 'a', name: 'A', kind: 'text', viewers: ['X'], posters: ['X'] }, { see: 'chosen', viewers: ['X'], write: 'chosen', posters: ['X'] }],
  ])('starts %s', (_, channel, start) => {
    expect(editorStart(channel)).toMatchObject(start);
  });

  it('offers posters only for a text channel not for admins only', () => {
    expect([draft(), draft({ kind: 'voice' }), draft({ kind: 'announce' }), draft({ see: 'admins' })].map(offersPosters)).toEqual([true, false, false, false]);
  });

  it('replaces the edited channel in place or adds a new one; the ready-made set has new ids', () => {
    const list = [{ id: 'a', name: 'A' }, { id: 'b', name: 'B' }];
    expect(withChannel(list, { id: 'a', name: 'Z' }, 'a').map((c) => c.name)).toEqual(['Z', 'B']);
    expect(withChannel(list, { id: '', name: 'C' }, null).map((c) => c.name)).toEqual(['A', 'B', 'C']);
    expect(readyChannels().map((c) => [c.name, c.kind, c.admins_only, c.id])).toEqual([
      ['Duyurular', 'announce', false, ''],
      ['Kurallar', 'announce', false, ''],
      ['Medya ve Fotoğraflar', 'text', false, ''],
      ['Yardım ve Destek', 'text', false, ''],
      ['Sesli Sohbet', 'voice', false, ''],
      ['Yönetici Odası', 'text', true, ''],
    ]);
    expect(channelLine({ kind: 'text', viewers: ['A', 'B'], posters: ['A'] })).toBe('Yazı · 2 kişi görebilir · 1 kişi yazabilir');
  });
});
