import { afterEach, describe, expect, it } from 'vitest';
import { EN } from '../../src/i18n/en/index.js';
import { installDictionary } from '../../src/i18n/translate.js';
import { callLine } from '../../src/rows/call_line.js';
import { jumboSize } from '../../src/rows/jumbo.js';
import { reactionGroups, readView } from '../../src/rows/read_view.js';
import { systemText } from '../../src/rows/system_text.js';
import { contact } from '../support/views.js';

afterEach(() => installDictionary(null));

describe('reading a view', () => {
  it('ignores fields of the wrong type', () => {
    const view = readView({
      id: 'm1',
      body: 7,
      fromMe: 'yes',
      status: 'hacked',
      reactions: { a: '👍', b: 3, c: ['x'] },
      x: { mentions: 'ali', preview: { title: 'no url' }, poll: { options: ['a', 2] }, plan: { at: 'soon' } },
      reply: { author: 'a' },
      file: { name: 5, size: '9' },
    });
    expect(view).toMatchObject({ id: 'm1', body: '', fromMe: false, status: 'received', reactions: { a: '👍' }, reply: null });
    expect(view.x).toEqual({ mentions: null, preview: null, poll: { options: ['a'], multi: false }, plan: null });
    expect(view.file).toMatchObject({ name: '', size: 0, local: false });
    expect(readView(null).kind).toBe('text');
  });

  it('is the same object for the same view', () => {
    const raw = { id: 'm1' };
    expect(readView(raw)).toBe(readView(raw));
  });

  it('groups reactions in the order each emoji first appears', () => {
    expect(reactionGroups({ a: '❤️', b: '👍', c: '❤️' })).toEqual([
      ['❤️', ['a', 'c']],
      ['👍', ['b']],
    ]);
  });
});

describe('jumbo emoji', () => {
  it.each([
    ['👍', 1],
    ['👍👍', 2],
    [' 👍 ❤️ ', 2],
    ['👨‍👩‍👧😀🇹🇷', 3],
    ['👍🏽', 1],
    ['😀😀😀😀', 0],
    ['7', 0],
    ['#1', 0],
    ['hi 👍', 0],
    ['', 0],
  ])('%s is size %i', (text, size) => {
    expect(jumboSize(text)).toBe(size);
  });
});

describe('system lines', () => {
  const convs = new Map([
    ['ali', contact('ali', { name: 'Ali' })],
    ['can', contact('can', { name: 'Can' })],
  ]);
  const now = Date.UTC(2026, 5, 10, 12);
  const line = (event) => systemText(JSON.stringify(event), { convs, ownId: 'ME', now });

  it.each([
    [{ t: 'created', by: 'ME' }, 'Grubu oluşturdun'],
    [{ t: 'created', by: 'ali' }, 'Ali grubu oluşturdu'],
    [{ t: 'added', by: 'ali', users: ['ME'] }, 'Ali seni gruba ekledi'],
    [{ t: 'added', by: 'ME', users: ['ME', 'can'] }, 'Gruba ekledin: Sen, Can'],
    [{ t: 'added', by: 'ali', users: ['can', 'zz11'] }, 'Ali gruba ekledi: Can, zz11'],
    [{ t: 'promoted', by: 'ME', users: ['ME'] }, 'Sen seni yönetici yaptı'],
    [{ t: 'renamed', by: 'can', name: 'Aile' }, 'Can grup adını “Aile” yaptı'],
    [{ t: 'timer', by: 'ME', secs: 0 }, 'Kaybolan mesajları kapattın'],
    [{ t: 'timer', by: 'ali', secs: 172800 }, 'Ali kaybolan mesajları açtı: 2 gün'],
    [{ t: 'timer', by: 'ali', secs: 5400 }, 'Ali kaybolan mesajları açtı: 90 dk'],
    [{ t: 'timer', by: 'ali', secs: 45 }, 'Ali kaybolan mesajları açtı: 45 sn'],
    [{ t: 'settings', by: 'ali', send: true, edit: false }, 'Ali: artık yalnızca yöneticiler mesaj gönderebilir, artık herkes grup bilgilerini düzenleyebilir'],
    [{ t: 'settings', by: 'ME', edit: true }, 'Grup ayarını değiştirdin: artık yalnızca yöneticiler grup bilgilerini düzenleyebilir'],
    [{ t: 'muted', by: 'ali', users: ['ME'], until: now + 157680000001 }, 'Ali seni sessize aldı (süresiz)'],
    [{ t: 'muted', by: 'ali', users: ['can'], until: now + 1000 }, 'Ali sessize aldı: Can'],
    [{ t: 'unmuted', by: 'ali', users: ['ME'] }, 'Ali sesini açtı, artık yazabilirsin'],
    [{ t: 'pinned', by: 'ME', name: 'x' }, 'Mesajı sabitledin: “x”'],
    [{ t: 'refused', by: 'ali', name: 'groups' }, 'Ali seni gruplara ekleyebilecekleri sınırlıyor; gruba eklenemedi'],
    [{ t: 'refused', by: 'ali' }, 'Ali yalnızca izin verdiği kişilerden mesaj kabul ediyor; mesajın ulaşmadı'],
    [{ t: 'nonsense', by: 'ali' }, ''],
    [{ t: 'toString', by: 'ali' }, ''],
  ])('%j', (event, text) => {
    expect(line(event)).toBe(text);
  });

  it('gives an empty line for an unreadable body', () => {
    for (const body of ['{', '[]', '"x"', '{"by":"ali"}']) expect(systemText(body, { convs, ownId: 'ME', now })).toBe('');
  });

  it('writes a bounded mute as a date', () => {
    expect(line({ t: 'muted', by: 'ME', users: ['can'], until: now + 3600000 })).toMatch(/^Sessize aldın: Can \(.+ saatine kadar\)$/);
  });

  it('is translated in English', () => {
    installDictionary(EN);
    expect(line({ t: 'created', by: 'ME' })).toBe('You created the group');
  });
});

describe('call lines', () => {
  it('marks missed calls and translates only the part before the last separator', () => {
    expect(callLine('Cevapsız sesli arama')).toMatchObject({ missed: true, video: false, text: 'Cevapsız sesli arama' });
    expect(callLine('Giden görüntülü arama · 02:15')).toMatchObject({ missed: false, video: true, text: 'Giden görüntülü arama · 02:15' });
    installDictionary(EN);
    const english = callLine('Giden görüntülü arama · 02:15').text;
    expect(english.endsWith(' · 02:15')).toBe(true);
    expect(english).not.toContain('Giden');
  });
});
