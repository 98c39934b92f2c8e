import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { builtinBytes, BAD_BUILTIN, isWholeWebp, readSet } from '../../src/pickers/builtin_set.js';
import { EMOJI_TABS, emojiTabs, openingTab } from '../../src/pickers/emoji_tabs.js';
import { EMPTY_LIBRARY, gifSections, readLibrary, recentCells, stickerSections } from '../../src/pickers/library_rules.js';
import { lineWindow, panelLines } from '../../src/pickers/panel_window.js';
import { readRecent, RECENT_KEY, withRecent } from '../../src/pickers/recent_emoji.js';
import { packButton, packInLibrary, readPack, stickerBox } from '../../src/pickers/row_rules.js';
import { fitWithin, NOT_CONVERTED, toStickerPng, TOO_MANY_PIXELS } from '../../src/pickers/new_stickers.js';
import { createStickerPictures } from '../../src/pickers/sticker_pictures.js';
import { pngHeader as png } from '../support/headers.js';

const SET_DIR = join(process.cwd(), 'public/stickers/noto');

// A RIFF/WEBP file of `length` bytes whose RIFF size says `riff`.
function webp(length, riff = length - 8) {
  const b = new Uint8Array(length);
  b.set([...'RIFF'].map((c) => c.charCodeAt(0)), 0);
  new DataView(b.buffer).setUint32(4, riff, true);
  b.set([...'WEBPVP8L'].map((c) => c.charCodeAt(0)), 8);
  return b;
}
const item = (id, over = {}) => ({ id, mime: 'image/png', name: id, width: 64, height: 64, ...over });
const lib = (over = {}) => readLibrary({ packs: [], gifs: [], favorites: [], recents: [], builtin: [], ...over });
const SET = [
  { e: '😀', cp: '1f600' },
  { e: '❤️', cp: '2764-fe0f' },
];

describe('the emoji table', () => {
  it('has the eight tabs at their counts, with no emoji twice', () => {
    const counts = { smileys: 105, people: 95, hearts: 51, nature: 103, food: 106, activity: 94, objects: 80, symbols: 95 };
    expect(Object.fromEntries(EMOJI_TABS.map((tab) => [tab.id, tab.emoji.length]))).toEqual(counts);
    const all = EMOJI_TABS.flatMap((tab) => tab.emoji);
    expect(new Set(all).size).toBe(all.length);
    expect(EMOJI_TABS.map((tab) => [tab.icon, tab.label])).toEqual([
      ['😀', 'İfadeler'],
      ['👍', 'İnsanlar'],
      ['❤️', 'Kalpler'],
      ['🐶', 'Hayvanlar ve doğa'],
      ['🍔', 'Yiyecek'],
      ['⚽', 'Etkinlik ve seyahat'],
      ['💡', 'Nesneler'],
      ['✅', 'Semboller'],
    ]);
  });

  it('shows the recent tab first only when there are recent emoji, and opens on it', () => {
    expect(emojiTabs([]).map((tab) => tab.id)[0]).toBe('smileys');
    expect(openingTab([])).toBe('smileys');
    const tabs = emojiTabs(['🎉']);
    expect([tabs[0].id, tabs[0].icon, tabs[0].label, tabs[0].emoji]).toEqual(['recent', '🕘', 'Son kullanılanlar', ['🎉']]);
    expect(openingTab(['🎉'])).toBe('recent');
  });
});

describe('recent emoji', () => {
  beforeEach(() => localStorage.clear());

  it('keep the newest first, once each, at most 32', () => {
    const distinct = Array.from({ length: 33 }, (_, i) => String.fromCodePoint(0x1f600 + i));
    const rows = [
      [['😀', '😂'], '😀', ['😀', '😂'], 'the same emoji again stays once, at the front'],
      [['😂', '😀'], '😀', ['😀', '😂'], 'an older one moves to the front'],
      [distinct.slice(0, 32).reverse(), distinct[32], [distinct[32], ...distinct.slice(1, 32).reverse()], 'the 33rd drops the oldest'],
    ];
    for (const [before, emoji, after, why] of rows) expect(withRecent(before, emoji), why).toEqual(after);
  });

  it('read what was stored, leaving out what cannot be an emoji list', () => {
    const rows = [
      ['not json', []],
      ['{"a":1}', []],
      [JSON.stringify(['😀', 7, '', '😀', '😂']), ['😀', '😂']],
    ];
    for (const [stored, list] of rows) {
      localStorage.setItem(RECENT_KEY, stored);
      expect(readRecent(), stored).toEqual(list);
    }
  });
});

describe('the sticker panel', () => {
  it('lists recent built-ins through their keys, then recent stickers that are not GIFs, 16 of each', () => {
    const many = Array.from({ length: 20 }, (_, i) => item(`s${i}`));
    const library = lib({
      packs: [{ id: 'p', name: 'P', items: many }],
      gifs: [item('g', { mime: 'image/gif' })],
      recents: ['g', 'b-heart', 's0', 'b-gone', 'b-smile', ...many.slice(1).map((s) => s.id)],
      builtin: [
        ['2764-fe0f', 'b-heart'],
        ['1f600', 'b-smile'],
        ['1f47d', 'b-gone'], // a key the set no longer has
      ],
    });
    const cells = recentCells(library, SET);
    expect(cells.slice(0, 2).map((c) => c.builtin.cp)).toEqual(['2764-fe0f', '1f600']);
    const stickers = cells.slice(2).map((c) => c.item.id);
    expect(stickers).toEqual(many.slice(0, 16).map((s) => s.id));
  });

  it('gives favourites that exist and are not GIFs, every pack, the empty-pack note and the set', () => {
    const library = lib({
      packs: [
        { id: 'p1', name: 'Kediler', items: [item('k1'), item('k2')] },
        { id: 'p2', name: 'Boş', items: [] },
      ],
      gifs: [item('g', { mime: 'image/gif' })],
      favorites: ['k2', 'g', 'gone'],
    });
    const sections = stickerSections(library, SET);
    expect(sections.map((s) => s.key)).toEqual(['favorites', 'pack:p1', 'pack:p2', 'empty:p2', 'builtin']);
    expect(sections[0].cells.map((c) => c.item.id)).toEqual(['k2']);
    expect(sections[1].cells.every((c) => c.pack.id === 'p1')).toBe(true);
    expect(sections[3].note).toBe('Boş paket. “Paket…” → Çıkartma ekle');
    expect(sections[4].cells.map((c) => c.builtin.e)).toEqual(['😀', '❤️']);
    expect(stickerSections(EMPTY_LIBRARY, []).map((s) => s.key)).toEqual(['no-packs']);
  });
});

describe('the GIF search', () => {
  const library = lib({
    gifs: [item('a', { mime: 'image/gif', name: 'Kedi dans' }), item('b', { mime: 'image/gif', name: 'ALKIŞ bravo' }), item('c', { mime: 'image/gif', name: '' })],
    favorites: ['b', 'k'],
  });
  it('matches folded names only, and hides the favourites while searching', () => {
    const rows = [
      ['', ['favorites:b', 'mine:a,b,c'], 'no search: favourites, then all'],
      ['   ', ['favorites:b', 'mine:a,b,c'], 'blanks are no search'],
      ['dans', ['hits:a'], 'a tag only one GIF carries'],
      ['alkis', ['hits:b'], 'Turkish letters fold: ALKIŞ'],
      ['KEDİ', ['hits:a'], 'İ folds to i'],
      ['köpek', ['no-hits'], 'nothing matches'],
    ];
    const shape = (sections) => sections.map((s) => (s.cells ? `${s.key}:${s.cells.map((c) => c.item.id)}` : s.key));
    for (const [query, expected, why] of rows) expect(shape(gifSections(library, query)), why).toEqual(expected);
    expect(gifSections(library, 'dans')[0].head).toBe('Sonuçlar');
    expect(gifSections(library, 'x')[0].note).toBe('Eşleşen GIF yok.');
    expect(gifSections(EMPTY_LIBRARY, '').map((s) => s.key)).toEqual(['no-gifs', 'privacy']);
  });
});

describe('the panel window', () => {
  it('draws only the lines near the view of a library of a thousand', () => {
    const cells = Array.from({ length: 1000 }, (_, i) => ({ key: `s${i}` }));
    const layout = panelLines([{ key: 'p', pack: {}, cells }, { key: 'n', note: 'Boş paket.' }], 4);
    expect(layout.lines).toHaveLength(1 + 250 + 1);
    const top = lineWindow(layout, 0, 340);
    expect(top.from).toBe(0);
    expect(top.to).toBeLessThan(12);
    const middle = lineWindow(layout, 84 * 120, 340);
    expect(middle.to - middle.from).toBeLessThan(12);
    expect(middle.before + (middle.to - middle.from) * 84 + middle.after).toBe(layout.height);
    const end = lineWindow(layout, layout.height, 340);
    expect([end.to, end.after]).toEqual([layout.lines.length, 0]);
  });
});

describe('sticker pictures', () => {
  const urls = () => {
    let n = 0;
    const revoked = [];
    return { createObjectURL: () => `blob:${++n}`, revokeObjectURL: (u) => revoked.push(u), revoked };
  };
  const settle = async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  };

  it('fetch at most six at a time, newest wish first, and drop a wish whose cell went', async () => {
    const waiting = new Map();
    const fetch = vi.fn((id) => new Promise((resolve) => waiting.set(id, resolve)));
    const pictures = createStickerPictures({ fetch, urls: urls() });
    const ends = Array.from({ length: 10 }, (_, i) => pictures.watch(`s${i}`, () => {}));
    expect(fetch.mock.calls.map(([id]) => id)).toEqual(['s0', 's1', 's2', 's3', 's4', 's5']);
    ends[6](); // scrolled away before its turn
    waiting.get('s0')(png(8, 8));
    await settle();
    expect(fetch.mock.calls.map(([id]) => id).slice(6)).toEqual(['s9']);
    expect(pictures.peek('s0')).toBe('blob:1');
  });

  it('forget failures, refuse what is no picture or past 40 megapixels, and keep a bounded number', async () => {
    const answers = { bad: () => Promise.reject('çıkartma yok'), big: () => png(8000, 6000), text: () => new Uint8Array(20) };
    const fetch = vi.fn((id) => (answers[id] ?? (() => png(4, 4)))());
    const own = urls();
    const pictures = createStickerPictures({ fetch, urls: own, maxKept: 3 });
    for (const id of ['bad', 'big', 'text']) pictures.watch(id, () => {})();
    await settle();
    for (const id of ['bad', 'big', 'text']) expect(pictures.peek(id), id).toBe(undefined);
    const endBad = pictures.watch('bad', () => {});
    await settle();
    expect(fetch.mock.calls.filter(([id]) => id === 'bad')).toHaveLength(2); // the failure was forgotten: shown again, tried again
    endBad();
    const shown = pictures.watch('keep', () => {});
    await settle();
    for (const id of ['a', 'b', 'c', 'd']) pictures.watch(id, () => {})();
    await settle();
    expect(pictures.size()).toBe(3);
    expect(pictures.peek('keep')).toBeTruthy(); // still shown: never the one to go
    shown();
  });

  it('hold no more bytes than their bound once the cells that showed them are gone', async () => {
    const one = png(16, 16).length;
    const own = urls();
    const pictures = createStickerPictures({ fetch: async () => png(16, 16), urls: own, maxKeptBytes: Math.floor(2.5 * one) });
    // An open picker shows five: all stay while shown, past the bound.
    const ends = ['a', 'b', 'c', 'd', 'e'].map((id) => pictures.watch(id, () => {}));
    await settle();
    expect(pictures.size()).toBe(5);
    expect(own.revoked).toEqual([]);
    // Closed: the least recently shown go, their addresses revoked, down to the bound.
    for (const end of ends) end();
    expect(pictures.bytes()).toBeLessThanOrEqual(2.5 * one);
    expect(pictures.size()).toBe(2);
    expect(own.revoked).toEqual(['blob:1', 'blob:2', 'blob:3']);
    expect([pictures.peek('d'), pictures.peek('e')]).toEqual(['blob:4', 'blob:5']);
    // A forgotten sticker gives its bytes back too.
    pictures.forget('d');
    expect(pictures.bytes()).toBe(one);
  });
});

describe('the built-in set', () => {
  it('reads only sound entries of paket.json', () => {
    const raw = [{ e: '😀', cp: '1f600' }, { e: '😀', cp: '1f600' }, { e: 'x', cp: '../x' }, { e: 1, cp: '1f601' }, { e: '❤️', cp: '2764-fe0f' }, 'junk'];
    expect(readSet(raw).map((entry) => entry.cp)).toEqual(['1f600', '2764-fe0f']);
    expect(readSet({ e: '😀' })).toEqual([]);
  });

  it('sends only a whole WebP that the page really served', async () => {
    const rows = [
      [null, false, 'the read failed'],
      [webp(16).buffer, false, 'a bare signature'],
      [webp(400, 900).buffer, false, 'cut short: the RIFF size says more'],
      [png(4, 4).buffer, false, 'not a WebP'],
      [webp(2_097_160).buffer, false, 'past 2 MB'],
      [webp(400).buffer, true, 'a whole WebP'],
    ];
    for (const [answer, sent, why] of rows) {
      const read = vi.fn(async () => answer);
      const result = await builtinBytes('1f600', read).then(
        () => true,
        (error) => (error === BAD_BUILTIN ? false : error),
      );
      expect(result, why).toBe(sent);
      expect(read).toHaveBeenCalledWith('/stickers/noto/1f600.webp');
    }
  });

  it('ships 83 stickers, each with its picture and preview as whole WebP files, and the licence', () => {
    const set = readSet(JSON.parse(readFileSync(join(SET_DIR, 'paket.json'), 'utf8')));
    expect(set).toHaveLength(83);
    for (const { cp } of set) {
      for (const name of [`${cp}.webp`, `${cp}-p.webp`]) expect(isWholeWebp(new Uint8Array(readFileSync(join(SET_DIR, name)))), name).toBe(true);
    }
    expect(readFileSync(join(SET_DIR, 'LICENSE'), 'utf8')).toContain('SIL OPEN FONT LICENSE Version 1.1');
  });
});

describe('new stickers', () => {
  it('fit pictures into 512 px, never enlarging', () => {
    const rows = [
      [2000, 1000, { width: 512, height: 256 }],
      [300, 200, { width: 300, height: 200 }],
      [1000, 3000, { width: 171, height: 512 }],
      [5000, 1, { width: 512, height: 1 }],
    ];
    for (const [w, h, fitted] of rows) expect(fitWithin(w, h), `${w}×${h}`).toEqual(fitted);
  });

  it('decode nothing whose header is unreadable or past 40 megapixels', async () => {
    const draw = vi.fn(async () => new Uint8Array([1]));
    const rows = [
      [png(8000, 5001), TOO_MANY_PIXELS],
      [png(0, 10), TOO_MANY_PIXELS],
      [new Uint8Array([0x42, 0x4d, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]), NOT_CONVERTED],
    ];
    for (const [bytes, error] of rows) await expect(toStickerPng(bytes, draw)).rejects.toBe(error);
    expect(draw).not.toHaveBeenCalled();
    await expect(toStickerPng(png(8000, 5000), draw)).resolves.toEqual(new Uint8Array([1]));
    await expect(toStickerPng(png(10, 10), () => Promise.reject(new Error('encode')))).rejects.toBe(NOT_CONVERTED);
  });
});

describe('stickers and packs in rows', () => {
  it('box stickers within 180 px, 160 when the size is unknown', () => {
    expect(stickerBox(512, 256)).toEqual({ width: 180, height: 90 });
    expect(stickerBox(136, 128)).toEqual({ width: 136, height: 128 });
    expect(stickerBox(null, 128)).toEqual({ width: 160, height: 160 });
  });

  it('read the shared pack and choose the button', () => {
    expect(readPack('{"id":"p","name":"Kediler","items":[{},{}]}')).toEqual({ id: 'p', name: 'Kediler', count: 2 });
    expect(readPack('{"name":3}')).toEqual({ id: null, name: '?', count: 0 });
    expect(readPack('bozuk')).toEqual({ id: null, name: '?', count: 0 });
    const rows = [
      [{ adding: true, fromMe: true }, 'Ekleniyor…'],
      [{ added: true }, 'Eklendi'],
      [{ inLibrary: true }, 'Eklendi'],
      [{ fromMe: true, inLibrary: true }, 'Yeniden ekle'],
      [{ fromMe: true }, 'Yeniden ekle'],
      [{}, 'Ekle'],
    ];
    for (const [state, label] of rows) expect(packButton(state), JSON.stringify(state)).toBe(label);
  });

  it('find a shared pack in the library by its id and its author, never by the id alone', () => {
    const lib = {
      packs: [
        { id: 'p1', name: 'Benim' },
        { id: 'x9', name: 'Ayşe’nin', shared: 'p1', author: 'AYSE00000001' },
        { id: 'g1', name: 'Grup', shared: 'g1', author: 'MERT00000002' },
      ],
    };
    const pack = (id) => ({ id, name: 'n', count: 1 });
    const rows = [
      [pack('p1'), { conv: 'AYSE00000001' }, true, 'installed from this peer, under a fresh id'],
      [pack('p1'), { conv: 'CAN000000003' }, false, 'another peer’s pack of the same id'],
      [pack('g1'), { conv: 'g_1', sender: 'MERT00000002' }, true, 'a group member’s pack'],
      [pack('g1'), { conv: 'g_1' }, false, 'a group message without its sender: the group is no author'],
      [pack('q'), { conv: 'AYSE00000001' }, false, 'only the user’s own pack has the id q'],
      [pack('p1'), { conv: 'AYSE00000001', fromMe: true }, false, 'an own message is re-added, never matched'],
      [{ id: null, name: '?', count: 0 }, { conv: 'AYSE00000001' }, false, 'an unreadable pack'],
    ];
    lib.packs.push({ id: 'q', name: 'Kendi' });
    for (const [p, m, found, why] of rows) expect(packInLibrary(lib, p, m), why).toBe(found);
  });
});

describe('the picker on the page', async () => {
  const { render } = await import('preact');
  const { act } = await import('preact/test-utils');
  const { useTransport } = await import('../../src/api/transport.js');
  const { Picker } = await import('../../src/pickers/Picker.jsx');
  const { addPictures } = await import('../../src/pickers/new_stickers.js');
  const { libraryStore } = await import('../../src/pickers/library_store.js');
  const { mainStore } = await import('../../src/store/main_store.js');
  const { createFakeTransport } = await import('../support/fake_transport.js');

  const { mount } = await import('../support/mount.js');

  it('outside a conversation offers only the emoji, and a pick is remembered and handed on', async () => {
    localStorage.clear();
    const picked = [];
    const root = mount(<Picker conv={null} onPick={(e) => picked.push(e)} onClose={() => {}} />);
    expect(root.querySelector('.picker-modes')).toBe(null);
    expect(root.querySelector('.emoji-head').textContent).toBe('İfadeler');
    await act(async () => root.querySelector('.emoji-cell').click());
    expect(picked).toEqual(['😀']);
    expect(JSON.parse(localStorage.getItem(RECENT_KEY))).toEqual(['😀']);
    act(() => render(null, root));
  });

  it('puts three pictures into one new pack, and a failing file does not stop the rest', async () => {
    let packs = [];
    const fake = createFakeTransport({
      dialog_open: ['/r/a.png', '/r/b.png', '/r/c.gif', '/r/d.png'],
      read_local_file: ({ path }) => (path.endsWith('c.gif') ? new Uint8Array([0x47, 0x49, 0x46, 0x38]) : png(4, 4)),
      sticker_add: ({ headers }) => {
        const target = decodeURIComponent(headers['x-target']);
        if (decodeURIComponent(headers['x-name']) === 'd.png') return Promise.reject('bir pakette en fazla 120 çıkartma olabilir');
        if (target.startsWith('new:')) packs = [...packs, { id: 'yeni', name: target.slice(4), items: [] }];
        packs[0].items.push(item(headers['x-name']));
        return { packs, gifs: [], favorites: [], recents: [], builtin: [] };
      },
    });
    useTransport(fake);
    await addPictures('new:Tatil', async () => new Uint8Array([0x89]));
    const adds = fake.callsOf('sticker_add').map((c) => [decodeURIComponent(c.headers['x-target']), decodeURIComponent(c.headers['x-name'])]);
    expect(adds).toEqual([
      ['new:Tatil', 'a.png'],
      ['pack:yeni', 'b.png'],
      ['pack:yeni', 'c.gif'],
      ['pack:yeni', 'd.png'],
    ]);
    expect(fake.callsOf('sticker_add')[2].bytes).toEqual(new Uint8Array([0x47, 0x49, 0x46, 0x38])); // a GIF goes as it is
    expect(fake.callsOf('dialog_open')[0].args).toEqual({
      title: 'Çıkartma yapılacak görselleri seç',
      filters: [{ name: 'Görseller', extensions: ['png', 'webp', 'gif', 'jpg', 'jpeg'] }],
      multiple: true,
    });
    expect(libraryStore.get().lib.packs.map((p) => p.items.length)).toEqual([3]);
    expect(mainStore.get().toast).toBe('bir pakette en fazla 120 çıkartma olabilir');
  });
});

describe('the pack menu and the message menu', async () => {
  const { useTransport } = await import('../../src/api/transport.js');
  const { packMenu } = await import('../../src/pickers/sticker_actions.js');
  const { messageMenuItems } = await import('../../src/rows/message_menu.js');
  await import('../../src/pickers/index.jsx');
  const { createFakeTransport } = await import('../support/fake_transport.js');
  const { readView } = await import('../../src/rows/read_view.js');
  const settle = async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  };

  it('delete a pack only after OK in the native box', async () => {
    for (const ok of [false, true]) {
      const fake = createFakeTransport({ dialog_confirm: ok, pack_delete: { packs: [], gifs: [], favorites: [], recents: [], builtin: [] } });
      useTransport(fake);
      const menu = packMenu('c1', { id: 'p1', name: 'Kediler', items: [] });
      expect(menu.map((i) => [i.label, !!i.danger])).toEqual([
        ['Bu sohbette paylaş', false],
        ['Çıkartma ekle…', false],
        ['Yeniden adlandır…', false],
        ['Paketi sil', true],
      ]);
      menu[3].onClick();
      await settle();
      expect(fake.callsOf('dialog_confirm')[0].args.message).toBe('"Kediler" paketi silinsin mi?');
      expect(fake.callsOf('pack_delete').map((c) => c.args), String(ok)).toEqual(ok ? [{ id: 'p1' }] : []);
    }
  });

  it('keep a received GIF among the GIFs and any other picture among the stickers', () => {
    const rows = [
      [{ mime: 'image/gif' }, "GIF'lerime kaydet"],
      [{ mime: 'image/gif', sticker: true }, 'Çıkartmalarıma kaydet'],
      [{ mime: 'image/webp', sticker: true }, 'Çıkartmalarıma kaydet'],
      [{ mime: 'image/jpeg' }, 'Çıkartmalarıma kaydet'],
    ];
    for (const [file, label] of rows) {
      const m = readView({ id: 'm1', kind: 'file', body: '', file: { name: 'x', size: 1, local: true, ...file } });
      const labels = messageMenuItems({ m, raw: m, conv: { userId: 'c1' }, ownId: 'me' }).map((i) => i.label);
      expect(labels, file.mime).toContain(label);
    }
  });
});
