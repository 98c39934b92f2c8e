import { afterEach, describe, expect, it } from 'vitest';
import { callTextEntries } from '../../src/i18n/call_texts.js';
import { installDictionary, tr, trBackend, trCtx } from '../../src/i18n/translate.js';

const EN = new Map([
  ['{n} gün', '{n} day|{n} days'],
  ['Kapat', 'Close'],
  ['call::Kapat', 'End call'],
  ['açılamadı', "Couldn't open"],
  ['sohbet yok', 'Chat not found'],
  ['dosya yok', 'File not found'],
  ['{by} gruba ekledi: {users}', '{by} added: {users}'],
  ['Gönderilemedi', "Couldn't send"],
  ...callTextEntries(),
]);

// Back-end texts that arrive with their placeholder filled in.
const FILLED_EN = new Map([
  ['şifre en az {n} karakter olmalı', 'The password must be at least {n} characters'],
  ['en fazla {n} hesap eklenebilir', 'You can add at most {n} accounts'],
  ['geçersiz ayar: {key}', 'Invalid setting: {key}'],
]);

afterEach(() => installDictionary(null));

const english = () => installDictionary(EN);

describe('tr', () => {
  it.each([
    ['singular for n = 1', '{n} gün', { n: 1 }, '1 day'],
    ['plural for n = 2', '{n} gün', { n: 2 }, '2 days'],
    ['the text "1" counts as one', '{n} gün', { n: '1' }, '1 day'],
    ['plural for 0', '{n} gün', { n: 0 }, '0 days'],
    ['no value: both forms stay', '{n} gün', undefined, '{n} day|{n} days'],
    ['a missing entry shows the Turkish text', 'Bilinmeyen', undefined, 'Bilinmeyen'],
    ['empty and zero values still replace', '{by} gruba ekledi: {users}', { by: '', users: 0 }, ' added: 0'],
    ['a missing value stays in braces', '{by} gruba ekledi: {users}', { by: 'Ali' }, 'Ali added: {users}'],
    ['values are filled once', '{by} gruba ekledi: {users}', { by: '{users}', users: 'Can' }, '{users} added: Can'],
  ])('English: %s', (_, text, values, expected) => {
    english();
    expect(tr(text, values)).toBe(expected);
  });

  it.each([
    ['numbers with Turkish', '{n} gün', { n: 1 }, '1 gün'],
    ['never splits at a bar', 'a|b {n}', { n: 1 }, 'a|b 1'],
    ['values are filled once', 'Gruba ekledin: {users}', { users: '{n}', n: 5 }, 'Gruba ekledin: {n}'],
  ])('Turkish: %s', (_, text, values, expected) => {
    expect(tr(text, values)).toBe(expected);
  });

  it('a context key gives its own word, plain text the usual one', () => {
    english();
    expect(trCtx('call', 'Kapat')).toBe('End call');
    expect(tr('Kapat')).toBe('Close');
    expect(trCtx('toggle', 'Kapat')).toBe('Close');
    installDictionary(null);
    expect(trCtx('call', 'Kapat')).toBe('Kapat');
  });

  it('does not take inherited names as entries', () => {
    english();
    expect(tr('constructor')).toBe('constructor');
    expect(trBackend('toString')).toBe('toString');
  });
});

describe('trBackend', () => {
  it.each([
    ['a known text', 'sohbet yok', 'Chat not found'],
    ['empty text', '', ''],
    ['outgoing video call with its duration', 'Giden görüntülü arama · 3 dk 4 sn', 'Outgoing video call · 3 dk 4 sn'],
    ['incoming voice call', 'Gelen sesli arama · 12 sn', 'Incoming voice call · 12 sn'],
    ['group call with its rest', 'Grup sesli görüşme · 2 kişi', 'Group voice call · 2 kişi'],
    ['multi-party video call', 'Çok kişili görüntülü görüşme · 1 sa', 'Multi-party video call · 1 sa'],
    ['unanswered group call', 'Yanıtlanmayan görüntülü grup görüşmesi', 'Unanswered group video call'],
    ['declined group call', 'Reddettiğin sesli görüşme', 'Declined group voice call'],
    ['missed group call', 'Cevapsız görüntülü görüşme', 'Missed group video call'],
    ['privacy, kind capitalised', 'Gizlilik nedeniyle ulaşmayan sesli arama', 'Voice call not delivered (privacy settings)'],
    ['answered elsewhere', 'Başka cihazda yanıtlanan görüntülü arama', 'Video call answered on another device'],
    ['rejected', 'Reddedilen sesli arama', 'Rejected voice call'],
    ['a call text needs its rest', 'Giden sesli arama · ', 'Giden sesli arama · '],
    ['an unknown kind is no call text', 'Giden renkli arama · 3 sn', 'Giden renkli arama · 3 sn'],
    ['known cause after a prefix', 'yükleme: dosya yok', 'yükleme: File not found'],
    ['known prefix and known cause', 'açılamadı: sohbet yok', "Couldn't open: Chat not found"],
    ['known prefix, system text kept', 'açılamadı: No such file or directory', "Couldn't open: No such file or directory"],
    ['the rest translated again', 'adım: açılamadı: Permission denied', 'adım: Couldn\'t open: Permission denied'],
    ['a call text after a prefix', 'kayıt: Cevapsız sesli arama', 'kayıt: Missed voice call'],
    ['": " at 0 is left whole', ': sohbet yok', ': sohbet yok'],
    ['": " at 63 still splits', 'x'.repeat(63) + ': sohbet yok', 'x'.repeat(63) + ': Chat not found'],
    ['": " at 64 is left whole', 'x'.repeat(64) + ': sohbet yok', 'x'.repeat(64) + ': sohbet yok'],
    ['nothing known anywhere', 'a: b: c', 'a: b: c'],
  ])('English: %s', (_, text, expected) => {
    english();
    expect(trBackend(text)).toBe(expected);
  });

  it.each([
    ['a number where the key has {n}', 'şifre en az 8 karakter olmalı', 'The password must be at least 8 characters'],
    ['a name that holds pattern characters', 'geçersiz ayar: look.(a+)', 'Invalid setting: look.(a+)'],
    ['a filled text after a prefix', 'giriş: en fazla 6 hesap eklenebilir', 'giriş: You can add at most 6 accounts'],
    ['the words around the value must match', 'şifre en az 8 harf olmalı', 'şifre en az 8 harf olmalı'],
    ['an empty value is no value', 'şifre en az  karakter olmalı', 'şifre en az  karakter olmalı'],
  ])('English, filled in: %s', (_, text, expected) => {
    installDictionary(FILLED_EN, [...FILLED_EN.keys()]);
    expect(trBackend(text)).toBe(expected);
  });

  it('a key not named as filled in is matched only word for word', () => {
    installDictionary(FILLED_EN, []);
    expect(trBackend('şifre en az 8 karakter olmalı')).toBe('şifre en az 8 karakter olmalı');
  });

  it('leaves every text as it is in Turkish', () => {
    expect(trBackend('Giden görüntülü arama · 3 sn')).toBe('Giden görüntülü arama · 3 sn');
  });
});
