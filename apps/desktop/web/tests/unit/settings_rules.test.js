import { afterEach, describe, expect, it } from 'vitest';
import { accountLabel, accountSubline, badgeText, othersUnread } from '../../src/accounts/account_texts.js';
import { EN } from '../../src/i18n/en/index.js';
import { installDictionary } from '../../src/i18n/translate.js';
import { newPasswordProblem, withMinutes } from '../../src/settings/lock_rules.js';
import { sliderPatch } from '../../src/appearance/look_options.js';
import { logoutCheck } from '../../src/settings/logout_rules.js';
import { loadStrength } from '../../src/settings/password_strength.js';
import { offeredSides, readRule, storyChoice, toggleUser } from '../../src/store/privacy_rules.js';
import { cleanUsername } from '../../src/settings/profile_rules.js';
import { searchSettings } from '../../src/settings/sections.js';

afterEach(() => installDictionary(null));

const found = (query) => searchSettings(query)?.map(({ section, phrase }) => section.id + ': ' + phrase);

describe('settings search', () => {
  it.each([
    ['a capital dotted İ finds the small i', 'ADRESİMİ', ['privacy: Aramalarda IP adresimi gizle']],
    ['a capital dotless I finds the small i', 'ADRESIMI', ['privacy: Aramalarda IP adresimi gizle']],
    ['a small dotless ı finds the dotted i', 'kımlığı', ['account: Hesap kimliği (ID) kopyala']],
    ['a section label lists all its phrases', 'bildirimler', ['notify: Masaüstü bildirimleri aç / kapat', 'notify: Bildirimde mesaj içeriğini göster']],
    ['nothing matching', 'zzz', []],
  ])('%s', (_, query, expected) => {
    expect(found(query)).toEqual(expected);
  });

  it('an empty or blank query lists the sections instead', () => {
    expect(searchSettings('')).toBeNull();
    expect(searchSettings('   ')).toBeNull();
  });

  it('searches the texts as shown, in English too', () => {
    installDictionary(EN);
    expect(found('log in')).toEqual(['account: Başka bilgisayarda giriş yap', 'general: Oturum açılınca otomatik başlat']);
  });
});

describe('privacy rules', () => {
  it.each([
    ['an empty who reads as everyone, with no allow button', { who: '', allow: ['a'] }, 'everyone', ['deny']],
    ['an absent rule is everyone with empty lists', undefined, 'everyone', ['deny']],
    ['contacts offers both lists', { who: 'contacts' }, 'contacts', ['allow', 'deny']],
    ['nobody offers only the allow list', { who: 'nobody' }, 'nobody', ['allow']],
  ])('%s', (_, rule, who, sides) => {
    const read = readRule({ photo: rule }, 'photo');
    expect(read.who).toBe(who);
    expect(offeredSides(read.who)).toEqual(sides);
  });

  it('switching contacts to everyone keeps the allow list stored', () => {
    const rule = readRule({ photo: { who: 'contacts', allow: ['a'], deny: [] } }, 'photo');
    expect({ ...rule, who: 'everyone' }.allow).toEqual(['a']);
  });

  it.each([
    ['a user moves from allow to deny', { who: 'contacts', allow: ['a', 'b'], deny: [] }, 'deny', 'a', { allow: ['b'], deny: ['a'] }],
    ['a second click takes the user out again', { who: 'contacts', allow: [], deny: ['a'] }, 'deny', 'a', { allow: [], deny: [] }],
  ])('%s', (_, rule, side, user, expected) => {
    expect(toggleUser(readRule({ r: rule }, 'r'), side, user)).toMatchObject(expected);
  });

  it.each([
    ['another choice empties the list', 'except', 'only', []],
    ['the same choice keeps it', 'only', 'only', ['a']],
  ])('story audience: %s', (_, before, after, list) => {
    expect(storyChoice({ storyPrivacy: before, storyList: ['a'] }, after)).toEqual({ storyPrivacy: after, storyList: list });
  });
});

describe('profile, lock and look rules', () => {
  it('the username field keeps lower-case letters, digits and "_" only', () => {
    expect(cleanUsername('Ali.Veli_42!')).toBe('aliveli_42');
    expect(cleanUsername('x'.repeat(40))).toHaveLength(32);
  });

  it.each([
    ['abc', 'abc', 'Parola en az 4 karakter olmalı'],
    ['abcd', 'abce', 'Parolalar aynı değil'],
    ['😀😀😀😀', '😀😀😀😀', null],
  ])('the lock password %s / %s', (password, repeat, problem) => {
    expect(newPasswordProblem(password, repeat)).toBe(problem);
  });

  it('the minutes choice keeps the verifier and changes only minutes; no lock stays none', () => {
    const lock = { hash: btoa('h'.repeat(32)), salt: btoa('s'.repeat(16)), iter: 210000, minutes: 5 };
    expect(withMinutes(lock, 0)).toEqual({ ...lock, minutes: 0 });
    const { iter: _, ...countless } = lock;
    expect(withMinutes(countless, 15)).toEqual({ ...lock, minutes: 15 });
    expect(withMinutes(null, 15)).toBeUndefined();
  });

  it('a chat-list size makes the density custom; the list width and message size do not', () => {
    expect(sliderPatch('avatar', 50)).toEqual({ avatar: 50, density: 'custom' });
    expect(sliderPatch('sidebarW', 400)).toEqual({ sidebarW: 400 });
  });
});

describe('logout password', () => {
  const check = (over) => logoutCheck({ password: 'x7#Kq!vP2m', repeat: 'x7#Kq!vP2m', online: true, score: 4, ...over });
  it.each([
    ['a strong password, twice, online', {}, [], true],
    ['1 to 7 characters', { password: 'abc', repeat: 'abc' }, ['En az 8 karakter olmalı.'], false],
    ['a different repeat', { repeat: 'x7#Kq!vP2' }, ['Şifreler aynı değil.'], false],
    ['an empty repeat says nothing yet', { repeat: '' }, [], false],
    ['offline, even with valid passwords', { online: false }, ['Çıkış için internet bağlantısı gerekli.'], false],
    ['a guessable password', { score: 2 }, ['Bu şifre kolay tahmin edilir; daha uzun ya da alışılmadık bir şifre seç.'], false],
    ['an estimate still loading', { score: null }, [], false],
  ])('%s', (_, over, problems, ready) => {
    expect(check(over)).toEqual({ problems, ready });
  });

  it.each([
    ['a common password', 'password123', false],
    ['the own username with digits', 'denizkaya2024', false],
    ['a long unusual passphrase', 'mavi-kedi-uçurtma-vapur-91', true],
  ])('the estimator judges %s', async (_, password, strong) => {
    const score = await loadStrength();
    expect(score(password, ['Deniz Kaya', 'denizkaya']) >= 3).toBe(strong);
  });
});

describe('accounts menu texts', () => {
  it.each([
    ['a name wins', { name: 'Ada', username: 'ada', userId: 'ABCDEFGHIJKL', registered: true }, 'Ada', '@ada'],
    ['no name nor username: the grouped id', { userId: 'ABCDEFGHIJKL', registered: true }, 'ABCD-EFGH-IJKL', 'ABCD-EFGH-IJKL'],
    ['a fresh account', { registered: false }, 'Yeni hesap', 'Kurulumu bitmedi'],
  ])('%s', (_, account, label, sub) => {
    expect([accountLabel(account), accountSubline(account)]).toEqual([label, sub]);
  });

  it('counts the other accounts only; above 99 reads 99+', () => {
    const accounts = [
      { active: true, unread: 5 },
      { active: false, unread: 0 },
      { active: false, unread: 120 },
    ];
    expect(badgeText(othersUnread(accounts))).toBe('99+');
    expect(badgeText(99)).toBe('99');
  });
});
