import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import { nicknameToSave, readInviteLink, resultCard } from '../../src/contacts/add_rules.js';
import { createAddStore } from '../../src/contacts/add_store.js';
import { createFakeTransport } from '../support/fake_transport.js';
import { contact } from '../support/views.js';

const OWN = 'OWNID0000001';
const ALI = 'ALI000000002';
const convs = new Map([[ALI, contact(ALI, { name: 'Ali', profileName: 'Ali Veli', nickname: 'Ali (iş)', lastTs: 5 })]]);

describe('"Kişi ekle" looks the text up', () => {
  let fake;
  let store;
  beforeEach(() => {
    fake = createFakeTransport({
      lookup: ({ query }) => {
        if (query === '@ben' || query === OWN) return { userId: OWN, username: 'ben' };
        if (query === '@ali_5' || query === ALI) return { userId: ALI, username: 'ali_5' };
        throw 'kullanıcı bulunamadı';
      },
      join_by_link: () => '',
    });
    useTransport(fake);
    store = createAddStore();
  });
  const submit = async (text) => {
    store.setText(text);
    await store.submit((found) => convs.get(found.userId)?.nickname ?? '');
    return store.get();
  };

  it.each([
    ['a user name, with the at sign and capitals', '@Ali_5', '@ali_5', ALI],
    ['a user name without the at sign', 'ali_5', '@ali_5', ALI],
    ['an id in lower-case groups of four', 'ali0-0000-0002', ALI, ALI],
    ['a contact link with a lower-case id', 'lumbrio://kisi?id=ali000000002', ALI, ALI],
    ['the user\'s own user name', 'ben', '@ben', OWN],
  ])('%s', async (_, text, query, userId) => {
    const state = await submit(text);
    expect(fake.callsOf('lookup').map((c) => c.args.query)).toEqual([query]);
    expect(state.found.userId).toBe(userId);
    expect(state.error).toBeNull();
  });

  it.each([
    ['an unknown user name names it', 'kimse_yok', "@kimse_yok adında bir kullanıcı yok. Harf hatası olmadığından emin ol ya da arkadaşından ID'sini iste."],
    ['an unknown id', 'ZZZZ-ZZZZ-ZZZ9', 'Bu ID ile kayıtlı bir hesap yok. 12 karakterin tamamını doğru yazdığından emin ol.'],
  ])('%s, not the raw error', async (_, text, shown) => {
    expect((await submit(text)).error).toBe(shown);
  });

  it('passes other failures through translated, and sends nothing for a bad text', async () => {
    fake.answers.lookup = () => {
      throw 'çevrimdışı';
    };
    expect((await submit('ali_5')).error).toBe('çevrimdışı');
    await submit('@ab');
    expect(fake.callsOf('lookup')).toHaveLength(1);
  });

  it('sends an invite link as it is and names the group, or "grup"', async () => {
    const link = 'lumbrio://katil?g=g_1&t=T&a=A&n=';
    expect((await submit(link)).joined.name).toBe('grup');
    expect(fake.callsOf('join_by_link')[0].args).toEqual({ link });
    expect(fake.callsOf('lookup')).toHaveLength(0);
  });

  it('fills the nickname field from the stored conversation', async () => {
    expect((await submit('ali_5')).nickname).toBe('Ali (iş)');
  });
});

describe('the result card', () => {
  it.each([
    ['the own account', { userId: OWN, username: 'ben' }, { own: true, title: 'Bu senin hesabın', line: '@ben · OWNI-D000-0001', exists: false, listed: false }],
    ['a known contact by profile name', { userId: ALI, username: 'ali_5' }, { own: false, title: 'Ali Veli', exists: true, listed: true }],
    ['a stranger with a user name', { userId: 'NEW000000003', username: 'yeni' }, { own: false, title: '@yeni', exists: false }],
    ['a stranger without one', { userId: 'NEW000000003', username: null }, { title: 'NEW0-0000-0003', line: 'NEW0-0000-0003' }],
  ])('%s', (_, found, expected) => {
    expect(resultCard(found, OWN, convs)).toMatchObject(expected);
  });

  it.each([
    ['the same name', ' Ali (iş) ', 'Ali (iş)', null],
    ['a new name, trimmed', '  Ayşe ', '', 'Ayşe'],
    ['blank removes it', '   ', 'Ali', ''],
    ['cut to 64 characters', 'ş'.repeat(70), '', 'ş'.repeat(64)],
  ])('the nickname to save: %s', (_, typed, stored, saved) => {
    expect(nicknameToSave(typed, stored)).toBe(saved);
  });
});

// The same rows the back end's reader is tested with: the screen claims what joining asks.
const INVITE_CASES = JSON.parse(readFileSync(join(process.cwd(), 'tests/unit/invite_link_cases.json'), 'utf8'));

describe('what an invite link claims', () => {
  it.each(INVITE_CASES.map((c) => [c.proves, c.link, c.read]))('%s', (_, link, read) => {
    expect(readInviteLink(link)).toEqual(read);
  });
});
