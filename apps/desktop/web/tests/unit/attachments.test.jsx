import { describe, expect, it, vi } from 'vitest';
import { cardState, drawAs, extensionOf, pictureBox, sizeText } from '../../src/attachments/file_rules.js';
import { CACHE_MAX, REFUSED_KIND, REFUSED_SIZE, createPictureCache } from '../../src/attachments/picture_cache.js';
import { DRAW_MAX_PIXELS } from '../../src/pictures/picture_judge.js';
import { judgeMedia, sniffMedia } from '../../src/pictures/sniff.js';
import { sharedLists, shownAddress } from '../../src/attachments/shared_media.js';
import { pngHeader as png } from '../support/headers.js';

// A baseline JPEG: SOI, an APP0 segment, then SOF0 with its size.
function jpeg(width, height) {
  const b = [0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 11, 8, height >> 8, height & 255, width >> 8, width & 255, 3, 0, 0];
  return new Uint8Array(b);
}
const ascii = (text) => [...text].map((c) => c.charCodeAt(0));
const file = (over = {}) => ({ name: 'a.pdf', mime: 'application/pdf', size: 10, local: false, ...over });

describe('drawing rules', () => {
  it('sizes, extensions and picture boxes', () => {
    const rows = [
      [1023, '1023 B'],
      [1024, '1 KB'],
      [1048575, '1023 KB'],
      [1048576, '1 MB'],
      [5 * 1048576 + 524288, '5,5 MB'],
    ];
    for (const [bytes, text] of rows) expect(sizeText(bytes, 'tr')).toBe(text);
    expect(sizeText(1572864, 'en')).toBe('1.5 MB');
    expect([extensionOf('rapor.final.PDF'), extensionOf('arsiv.tar.gzip'), extensionOf('README')]).toEqual(['PDF', 'GZIP', '']);
    expect(pictureBox(3000, 2000)).toEqual({ width: 300, height: 200 });
    expect(pictureBox(100, 50)).toEqual({ width: 120, height: 80 }, 'never below 120 × 80, never enlarged');
    expect(pictureBox(1000, 4000)).toEqual({ width: 120, height: 340 });
    expect(pictureBox(undefined, 10)).toEqual({ width: 260, height: 200 });
  });

  it('chooses picture, video or card, and the card state', () => {
    const rows = [
      [{ mime: 'image/jpeg', thumb: 'x' }, 'picture', 'a thumbnail is enough'],
      [{ mime: 'image/png', local: true }, 'picture', 'a local picture'],
      [{ mime: 'image/png' }, 'card', 'neither thumbnail nor local'],
      [{ mime: 'image/svg+xml', local: true, thumb: 'x' }, 'card', 'SVG is a file'],
      [{ mime: 'video/mp4', local: true }, 'video', 'a local video'],
      [{ mime: 'video/mp4' }, 'card', 'a video not here yet'],
    ];
    for (const [over, kind, why] of rows) expect(drawAs({ file: file(over) }), why).toBe(kind);
    const progress = new Map([['t', 0.4]]);
    expect(cardState({ id: 'i', file: file() }, progress)).toBe('idle');
    expect(cardState({ id: 't', file: file() }, progress)).toBe('transfer');
    expect(cardState({ id: 'l', file: file({ local: true }) }, progress)).toBe('local');
    expect(cardState({ id: 'f', fromMe: true, status: 'failed', file: file({ local: true }) }, progress)).toBe('failed');
  });
});

describe('what the bytes are', () => {
  it('takes only known picture and video signatures, whatever the sender said', () => {
    const rows = [
      [jpeg(10, 10), 'image/jpeg'],
      [png(10, 10), 'image/png'],
      [new Uint8Array([...ascii('GIF89a'), 10, 0, 10, 0, 0, 0]), 'image/gif'],
      [new Uint8Array([...ascii('RIFF'), 0, 0, 0, 0, ...ascii('WEBPVP8X'), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 9, 0, 0]), 'image/webp'],
      [new Uint8Array([0, 0, 0, 0x18, ...ascii('ftypisom'), 0, 0]), 'video/mp4'],
      [new Uint8Array([0x1a, 0x45, 0xdf, 0xa3, 0, 0, 0, 0, 0, 0, 0, 0]), 'video/webm'],
      [new Uint8Array([...ascii('<svg xmlns="">')]), null],
      [new Uint8Array([...ascii('<html><script>')]), null],
    ];
    for (const [bytes, type] of rows) expect(sniffMedia(bytes)).toBe(type);
  });

  it('refuses a picture past 40 megapixels by its header, before decoding', () => {
    expect(judgeMedia(png(8000, 5000))).toEqual({ type: 'image/png', verdict: 'draw', size: { width: 8000, height: 5000 }, frames: 1 });
    expect(judgeMedia(png(8000, 5001)).refused).toBe('size');
    expect(judgeMedia(jpeg(40000, 40000)).refused).toBe('size');
    expect(judgeMedia(jpeg(640, 480)).size).toEqual({ width: 640, height: 480 });
    expect(judgeMedia(png(0, 10)).refused).toBe('size');
    expect(8000 * 5000).toBe(DRAW_MAX_PIXELS);
  });
});

describe('the picture cache', () => {
  const urls = () => {
    let n = 0;
    const revoked = [];
    return { createObjectURL: () => `blob:${++n}`, revokeObjectURL: (u) => revoked.push(u), revoked };
  };

  it('keeps 40 addresses, releases the oldest and fetches a released one again', async () => {
    const fetch = vi.fn(async () => png(10, 10));
    const u = urls();
    const cache = createPictureCache({ fetch, urls: u });
    for (let i = 0; i < CACHE_MAX; i++) await cache.get(`p${i}`);
    await cache.get('p0'); // a fresh use: p1 is now the oldest
    await cache.get('p40');
    expect(cache.size()).toBe(CACHE_MAX);
    expect(u.revoked).toEqual(['blob:2']);
    expect(fetch).toHaveBeenCalledTimes(41);
    await cache.get('p1');
    expect(fetch).toHaveBeenCalledTimes(42);
  });

  it('shares a fetch under way, forgets a failed one and refuses what is no picture', async () => {
    let fail = true;
    const fetch = vi.fn(async (id) => {
      if (id === 'svg') return new Uint8Array(ascii('<svg onload="x()">  '));
      if (id === 'huge') return png(10000, 10000);
      if (fail) throw 'dosya henüz indirilmedi';
      return png(2, 2);
    });
    const cache = createPictureCache({ fetch, urls: urls() });
    const [a, b] = [cache.get('x'), cache.get('x')];
    await expect(a).rejects.toBe('dosya henüz indirilmedi');
    await expect(b).rejects.toBe('dosya henüz indirilmedi');
    expect(fetch).toHaveBeenCalledTimes(1);
    fail = false;
    expect((await cache.get('x')).type).toBe('image/png');
    await expect(cache.get('svg')).rejects.toBe(REFUSED_KIND);
    await expect(cache.get('huge')).rejects.toBe(REFUSED_SIZE);
  });

  it('is bounded by bytes where asked, releasing the oldest addresses and those it is told to drop', async () => {
    const u = urls();
    const cache = createPictureCache({ fetch: async () => png(10, 10), urls: u, maxBytes: 100 }); // 33 bytes each
    for (const id of ['a', 'b', 'c']) await cache.get(id);
    expect([cache.size(), cache.bytes(), u.revoked]).toEqual([3, 99, []]);
    await cache.get('d');
    expect([cache.size(), cache.bytes(), u.revoked]).toEqual([3, 99, ['blob:1']]);
    cache.retain((id) => id !== 'c');
    expect([cache.size(), u.revoked]).toEqual([2, ['blob:1', 'blob:3']]);
  });

  it('decodes a large picture scaled down', async () => {
    const scale = vi.fn(async () => new Blob(['x'], { type: 'image/jpeg' }));
    const cache = createPictureCache({ fetch: async () => png(6000, 4000), urls: urls(), scale });
    expect((await cache.get('big')).type).toBe('image/jpeg');
    expect(scale.mock.calls[0][1]).toEqual({ width: 6000, height: 4000 });
  });
});

describe('shared media lists', () => {
  it('sorts newest first and splits media, files and each message distinct links', () => {
    const msgs = [
      { id: 'a', ts: 1, kind: 'file', file: file({ mime: 'image/png' }) },
      { id: 'b', ts: 3, kind: 'file', file: file() },
      { id: 'c', ts: 2, kind: 'text', body: 'https://a.com x https://a.com https://b.com' },
      { id: 'd', ts: 4, kind: 'file', file: file({ mime: 'image/svg+xml' }) },
      { id: 'e', ts: 5, kind: 'file', once: true, file: file({ mime: 'image/jpeg' }) },
      { id: 'f', ts: 6, kind: 'file', deleted: true, file: file({ mime: 'image/jpeg' }) },
      { id: 'g', ts: 7, kind: 'file', file: file({ mime: 'audio/webm', voice: true }) },
    ];
    const lists = sharedLists(msgs);
    expect(lists.media.map((m) => m.id)).toEqual(['a']);
    expect(lists.files.map((m) => m.id)).toEqual(['d', 'b']);
    expect(lists.links.map((l) => l.url)).toEqual(['https://a.com', 'https://b.com']);
    expect(shownAddress('https://x.com/' + 'a'.repeat(56))).toHaveLength(70);
    expect(shownAddress('https://x.com/' + 'a'.repeat(57))).toBe('https://x.com/' + 'a'.repeat(53) + '…');
  });
});

describe('cards and the view-once button', async () => {
  const { act } = await import('preact/test-utils');
  const { useTransport } = await import('../../src/api/transport.js');
  const { FileContent, OnceContent } = await import('../../src/attachments/Attachment.jsx');
  const { resetOnceWarning, viewerStore } = await import('../../src/attachments/file_actions.js');
  const { initialMainState, mainStore } = await import('../../src/store/main_store.js');
  const { menuStore } = await import('../../src/ui/menu_store.js');
  const { createFakeTransport, deferred } = await import('../support/fake_transport.js');
  const { msg } = await import('../support/views.js');

  const { mount } = await import('../support/mount.js');
  const buttons = (root) => [...root.querySelectorAll('button')].map((b) => b.textContent.trim());
  const press = async (root, text) => {
    await act(async () => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text).click());
  };
  const settle = async () => {
    for (let i = 0; i < 5; i++) await act(async () => {});
  };

  it('a failed download removes the transfer and the download button returns', async () => {
    const download = deferred();
    useTransport(createFakeTransport({ download_file: () => download.promise }));
    mainStore.set(initialMainState());
    const m = msg('f1', 1, { kind: 'file', file: file({ name: 'rapor\u202Efdp.exe', size: 2048 }) });
    const root = mount(<FileContent m={m} />);
    expect(root.querySelector('bdi.file-name').textContent).toBe('rapor\u202Efdp.exe');
    await press(root, 'İndir');
    expect(root.querySelector('.file-card').className).toContain('transfer');
    expect(root.querySelector('.file-size').textContent).toBe('0% · 2 KB');
    await act(async () => mainStore.onProgress({ id: 'f1', done: 512, total: 1024 }));
    expect(root.querySelector('.file-size').textContent).toBe('50% · 2 KB');
    await act(async () => download.reject('indirilemedi'));
    await settle();
    expect(buttons(root)).toEqual(['İndir']);
    expect(mainStore.get().toast).toBe('indirilemedi');
  });

  it('a downloaded video is a player with its controls that waits for the user; refused bytes leave the card', async () => {
    const mp4 = new Uint8Array([0, 0, 0, 0x18, ...'ftypisom'.split('').map((c) => c.charCodeAt(0)), 0, 0, 0, 0, 0, 0, 0, 0]);
    useTransport(createFakeTransport({ file_data: ({ id }) => (id === 'v1' ? mp4 : new Uint8Array([0x4d, 0x5a, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])) }));
    globalThis.URL.createObjectURL = () => 'blob:film';
    mainStore.set(initialMainState());
    const video = mount(<FileContent m={msg('v1', 1, { kind: 'file', file: file({ name: 'film.mp4', mime: 'video/mp4', local: true, thumb: 'AAAA' }) })} />);
    await settle();
    const player = video.querySelector('video');
    expect(player.getAttribute('src')).toBe('blob:film');
    expect(player.hasAttribute('controls')).toBe(true);
    expect(player.hasAttribute('autoplay')).toBe(false);
    expect(player.getAttribute('preload')).toBe('metadata');
    expect(player.getAttribute('poster')).toBe('data:image/jpeg;base64,AAAA');
    expect(video.querySelector('.att-video-start')).toBe(null);
    const refused = mount(<FileContent m={msg('v2', 1, { kind: 'file', file: file({ name: 'film.mp4', mime: 'video/mp4', local: true }) })} />);
    await settle();
    expect(refused.querySelector('video')).toBe(null);
    expect(buttons(refused)).toEqual(['Aç', 'Kaydet']);
  });

  it('says honestly when this computer cannot keep a view-once photo out of capture', async () => {
    const fake = createFakeTransport({ set_capture_protection: ({ on }) => (on ? Promise.reject('ekran görüntüsü koruması açılamadı') : null) });
    useTransport(fake);
    resetOnceWarning();
    const m = msg('o1', 1, { kind: 'file', once: true, file: file({ mime: 'image/jpeg' }) });
    const root = mount(<OnceContent m={m} />);
    expect(buttons(root)).toEqual(['Fotoğraf · bir kez aç']);
    await press(root, 'Fotoğraf · bir kez aç');
    await settle();
    expect(menuStore.get().confirm.text).toMatch(/^Bu bilgisayarda tek gösterimlik fotoğraflar açılamaz/);
    expect(menuStore.get().confirm.buttons).toEqual([]);
    act(() => menuStore.get().confirm.resolve(null));
    await settle();
    expect(fake.callsOf('open_once')).toEqual([]);
  });

  it('opens once behind protection, refuses what is no picture or video, and switches protection off', async () => {
    const answers = [new Uint8Array([0x3c, 0x73, 0x76, 0x67, 0, 0, 0, 0, 0, 0, 0, 0]), png(4, 4)];
    const fake = createFakeTransport({ set_capture_protection: null, open_once: () => answers.shift() });
    useTransport(fake);
    resetOnceWarning();
    globalThis.URL.createObjectURL = () => 'blob:once';
    globalThis.URL.revokeObjectURL = () => {};
    const m = msg('o2', 1, { kind: 'file', once: true, file: file({ mime: 'video/mp4' }) });
    const root = mount(<OnceContent m={m} />);
    await press(root, 'Fotoğraf · bir kez aç');
    await settle();
    expect(menuStore.get().confirm.buttons.map((b) => b.label)).toEqual(['Aç']);
    act(() => menuStore.get().confirm.resolve(true));
    await settle();
    expect(viewerStore.get().once).toBe(null);
    expect(mainStore.get().toast).toBe('bu dosya gösterilemiyor');
    expect(buttons(root)).toEqual(['Fotoğraf · bir kez aç']);
    await press(root, 'Fotoğraf · bir kez aç');
    await settle();
    expect(menuStore.get().confirm).toBe(null); // asked once per page
    expect(viewerStore.get().once).toEqual({ url: 'blob:once', video: false });
    expect(fake.callsOf('set_capture_protection').map((c) => c.args.on)).toEqual([true, false, true]);
  });

  it('the view-once viewer hides while the window has no focus, and Escape releases it and ends protection', async () => {
    const { Viewers } = await import('../../src/attachments/Viewers.jsx');
    const fake = createFakeTransport({ set_capture_protection: null });
    useTransport(fake);
    const revoked = [];
    globalThis.URL.revokeObjectURL = (url) => revoked.push(url);
    viewerStore.set({ viewer: null, once: { url: 'blob:seen', video: false } });
    const root = mount(<Viewers />);
    const content = () => root.querySelector('.once-content').style.visibility;
    act(() => window.dispatchEvent(new Event('focus')));
    expect([content(), root.querySelector('.once-hidden')]).toEqual(['visible', null]);
    act(() => window.dispatchEvent(new Event('blur')));
    expect(content()).toBe('hidden');
    expect(root.querySelector('.once-hidden').textContent).toBe('Pencere arka planda — içerik gizlendi');
    act(() => window.dispatchEvent(new Event('focus')));
    expect(content()).toBe('visible');

    act(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    await settle();
    expect(root.querySelector('.once-viewer')).toBe(null);
    expect(revoked).toEqual(['blob:seen']);
    expect(fake.callsOf('set_capture_protection').map((c) => c.args.on)).toEqual([false]);
  });
});

describe('saving from the message menu', async () => {
  const { useTransport } = await import('../../src/api/transport.js');
  const { createFakeTransport } = await import('../support/fake_transport.js');
  const { messageMenuItems } = await import('../../src/rows/message_menu.js');
  const { readView } = await import('../../src/rows/read_view.js');
  await import('../../src/attachments/register.js');
  const SAVE = 'Farklı kaydet';
  const menuOf = (extra, file) => {
    const m = readView({ id: 'm1', conv: 'c1', kind: 'file', body: '', ...extra, file: { name: 'x', size: 1, ...file } });
    return messageMenuItems({ m, raw: m, conv: { userId: 'c1' }, ownId: 'me' });
  };

  it.each([
    ['a downloaded file', {}, { name: 'rapor.pdf', mime: 'application/pdf', local: true }, true],
    ['a downloaded picture', {}, { mime: 'image/jpeg', local: true }, true],
    ['a downloaded video', {}, { mime: 'video/mp4', local: true }, true],
    ['a downloaded voice message', { kind: 'voice' }, { mime: 'audio/ogg', voice: true, local: true }, true],
    ['a file not downloaded yet', {}, { mime: 'video/mp4', local: false }, false],
    ['a view-once photo', { kind: 'once', once: true }, { mime: 'image/jpeg', local: true }, false],
    ['a deleted message', { deleted: true }, { mime: 'image/jpeg', local: true }, false],
  ])('%s: offered %s', (_, extra, file, offered) => {
    expect(menuOf(extra, file).some((item) => item.label === SAVE)).toBe(offered);
  });

  it('writes the file where the user chose', async () => {
    const fake = createFakeTransport({ dialog_save: '/k/film.mp4', save_file: null });
    useTransport(fake);
    menuOf({}, { name: 'film.mp4', mime: 'video/mp4', local: true })
      .find((item) => item.label === SAVE)
      .onClick();
    await vi.waitFor(() => expect(fake.callsOf('save_file').map((c) => c.args)).toEqual([{ id: 'm1', dest: '/k/film.mp4' }]));
    expect(fake.callsOf('dialog_save')[0].args).toMatchObject({ title: SAVE, name: 'film.mp4' });
  });
});
