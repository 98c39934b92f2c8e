import { afterEach, describe, expect, it } from 'vitest';
import { contactLink, inviteLink, parseTarget, shareText, targetHint } from '../../src/api/links.js';
import { EN } from '../../src/i18n/en/index.js';
import { installDictionary } from '../../src/i18n/translate.js';

afterEach(() => installDictionary(null));

describe('parseTarget', () => {
  it.each([
    ['blank', '   ', { kind: 'empty' }],
    ['an id in groups with spaces', ' abcd efgh 12km ', { kind: 'id', value: 'ABCDEFGH12KM' }],
    ['an id in groups with hyphens', 'abcd-efgh-12km', { kind: 'id', value: 'ABCDEFGH12KM' }],
    ['"@", letters, digit and "_"', '@Ali5_', { kind: 'username', value: 'ali5_' }],
    ['twelve letters without a digit', 'abcdefghijkl', { kind: 'username', value: 'abcdefghijkl' }],
    ['an "@" never makes an id', '@abcdefgh12km', { kind: 'username', value: 'abcdefgh12km' }],
    ['two letters', 'ab', { kind: 'bad' }],
    ['a space inside that is no id', 'ali veli', { kind: 'bad' }],
    ['a hyphen inside that is no id', 'ali-veli', { kind: 'bad' }],
    ['33 characters', 'a'.repeat(33), { kind: 'bad' }],
    ['a contact link', 'lumbrio://kisi?id=abcd1234efgh', { kind: 'contact', value: 'ABCD1234EFGH' }],
    ['a contact link in capitals', 'LUMBRIO://KISI?ID=ABCD1234efgh', { kind: 'contact', value: 'ABCD1234EFGH' }],
    ['a contact link without an id', 'lumbrio://kisi?x=1', { kind: 'bad' }],
    [
      'an invite link keeps the whole text',
      '  Lumbrio://katil?g=g_1&t=T&a=A&n=Ad  ',
      { kind: 'group', value: 'Lumbrio://katil?g=g_1&t=T&a=A&n=Ad' },
    ],
  ])('%s', (_, text, expected) => {
    expect(parseTarget(text)).toEqual(expected);
  });

  it('gives a hint for every kind but empty', () => {
    expect(targetHint('empty')).toBe('');
    expect(targetHint('id')).toBe('ID ile aranacak');
  });
});

describe('links', () => {
  it('builds invite and contact links', () => {
    expect(inviteLink('g_ab', 'tok', 'ABCD', 'Aile & Dostlar')).toBe('lumbrio://katil?g=g_ab&t=tok&a=ABCD&n=Aile%20%26%20Dostlar');
    expect(contactLink('ABCD1234EFGH')).toBe('lumbrio://kisi?id=ABCD1234EFGH');
  });

  it.each([
    [
      'Turkish with a user name',
      false,
      'ali',
      "Lumbrio'ta bana yaz! Uçtan uca şifreli, telefon numarası istemiyor. Kullanıcı adım @ali (ya da ID: ABCD-1234-EFGH). Bağlantı: lumbrio://kisi?id=ABCD1234EFGH",
    ],
    [
      'Turkish without one',
      false,
      null,
      "Lumbrio'ta bana yaz! Uçtan uca şifreli, telefon numarası istemiyor. ID'm ABCD-1234-EFGH. Bağlantı: lumbrio://kisi?id=ABCD1234EFGH",
    ],
    [
      'English with a user name',
      true,
      'ali',
      "Message me on Lumbrio! It's end-to-end encrypted and needs no phone number. My username is @ali (or ID: ABCD-1234-EFGH). Link: lumbrio://kisi?id=ABCD1234EFGH",
    ],
    [
      'English without one',
      true,
      null,
      "Message me on Lumbrio! It's end-to-end encrypted and needs no phone number. My ID is ABCD-1234-EFGH. Link: lumbrio://kisi?id=ABCD1234EFGH",
    ],
  ])('share text: %s', (_, english, username, expected) => {
    if (english) installDictionary(EN);
    expect(shareText('ABCD1234EFGH', username)).toBe(expected);
  });
});
