import { describe, expect, it, vi } from 'vitest';
import {
  baseEdits,
  dragCorner,
  drawPlan,
  exportScale,
  isEdited,
  jpegName,
  kindOf,
  mirror,
  ratioCrop,
  rotate,
  settledCrop,
} from '../../src/media_composer/edit_rules.js';
import { checkedSize } from '../../src/media_composer/picture_load.js';
import { createMediaStore } from '../../src/media_composer/media_store.js';

const edited = () => ({
  ...baseEdits(),
  crop: { x: 0.1, y: 0.2, w: 0.3, h: 0.6 },
  strokes: [{ color: '#ef4444', size: 0.012, pts: [[0.1, 0.7], [0.33, 0.9]] }],
  texts: [{ id: 't', text: 'Yazı', x: 0.7, y: 0.3, color: '#ffffff', size: 0.07, bg: false }],
});

describe('rotating and mirroring', () => {
  it.each([
    ['plain', false],
    ['mirrored', true],
  ])('four turns give back the same edits, crop and points (%s)', (_, flip) => {
    const start = { ...edited(), flip };
    expect(rotate(rotate(rotate(rotate(start))))).toEqual(start);
  });

  it('one turn moves the crop and every point a quarter round', () => {
    const once = rotate(edited());
    expect(once.rot).toBe(90);
    expect(once.crop).toEqual({ x: 0.2, y: 0.1, w: 0.6, h: 0.3 });
    expect(once.strokes[0].pts).toEqual([[0.3, 0.1], [0.1, 0.33]]);
    expect([once.texts[0].x, once.texts[0].y]).toEqual([0.7, 0.7]);
  });

  it('a turn while mirrored counts down, and mirroring twice is no change', () => {
    expect(rotate(mirror(baseEdits())).rot).toBe(270);
    const start = edited();
    expect(mirror(start).crop.x).toBe(0.6);
    expect(mirror(mirror(start))).toEqual(start);
  });

  it.each([
    ['nothing', baseEdits(), false],
    ['a full turn', { ...baseEdits(), rot: 0 }, false],
    ['a turn', { ...baseEdits(), rot: 90 }, true],
    ['a mirror', { ...baseEdits(), flip: true }, true],
    ['brightness', { ...baseEdits(), adj: { b: 101, c: 100, s: 100 } }, true],
    ['a crop', { ...baseEdits(), crop: { x: 0, y: 0, w: 1, h: 0.5 } }, true],
  ])('%s counts as edited: %s', (_, e, expected) => {
    expect(isEdited(e)).toBe(expected);
  });
});

describe('crop frame', () => {
  it.each([
    // W × H, ratio -> the largest centred crop of that ratio
    ['a square of a wide picture', 1600, 900, 1, { x: 0.21875, y: 0, w: 0.5625, h: 1 }],
    ['16:9 of a tall picture', 900, 1600, 16 / 9, { x: 0, y: 0.3417968750, w: 1, h: 0.316406250 }],
    ['4:3 of a 4:3 picture is all of it', 800, 600, 4 / 3, { x: 0, y: 0, w: 1, h: 1 }],
    ['free is all of it', 800, 600, null, { x: 0, y: 0, w: 1, h: 1 }],
  ])('%s', (_, W, H, r, expected) => {
    const crop = ratioCrop(W, H, r);
    for (const key of ['x', 'y', 'w', 'h']) expect(crop[key]).toBeCloseTo(expected[key], 9);
    // The crop has the ratio on screen: (w·W) / (h·H) = r.
    if (r) expect((crop.w * W) / (crop.h * H)).toBeCloseTo(r, 9);
  });

  it('a dragged corner keeps the opposite one and at least 0.05 between sides', () => {
    const c = { x: 0.2, y: 0.2, w: 0.5, h: 0.5 };
    const grown = dragCorner(c, 'se', 0.9, 0.8, null, 100, 100);
    expect([grown.x, grown.y]).toEqual([0.2, 0.2]);
    expect([grown.w, grown.h].map((v) => v.toFixed(9))).toEqual(['0.700000000', '0.600000000']);
    const tiny = dragCorner(c, 'nw', 0.69, 0.7, null, 100, 100);
    expect(tiny.w).toBeCloseTo(0.05, 9);
    expect(tiny.x + tiny.w).toBeCloseTo(0.7, 9);
  });

  it('with a ratio the height follows the width, and the width the height at the edge', () => {
    const c = { x: 0, y: 0.2, w: 0.2, h: 0.2 };
    const square = dragCorner(c, 'se', 0.3, 0.3, 1, 200, 100);
    expect(square.h).toBeCloseTo(0.6, 9); // w 0.3 of 200 px = h 0.6 of 100 px
    const atEdge = dragCorner(c, 'se', 0.9, 0.9, 1, 200, 100);
    expect(atEdge.h).toBeCloseTo(0.8, 9);
    expect(atEdge.w).toBeCloseTo(0.4, 9);
  });

  it('leaving the tool drops a crop of more than 99.5 % both ways', () => {
    expect(settledCrop({ x: 0, y: 0, w: 0.996, h: 1 })).toBeNull();
    expect(settledCrop({ x: 0, y: 0, w: 0.99, h: 1 })).toEqual({ x: 0, y: 0, w: 0.99, h: 1 });
  });
});

describe('drawing and export sizes', () => {
  it.each([
    ['a big PNG is brought within 2048', 4000, 3000, baseEdits(), false, 0.512],
    ['4096 with HD', 8000, 2000, baseEdits(), true, 0.512],
    ['a small one is not enlarged', 800, 600, baseEdits(), false, 1],
    ['the crop counts, not the whole', 4000, 3000, { ...baseEdits(), crop: { x: 0, y: 0, w: 0.25, h: 1 } }, false, 2048 / 3000],
  ])('%s', (_, w, h, e, hd, k) => {
    expect(exportScale(w, h, e, hd)).toBeCloseTo(k, 9);
  });

  it('a quarter turn swaps the canvas, and the crop sets its size and shift', () => {
    const e = { ...baseEdits(), rot: 90, crop: { x: 0.5, y: 0.25, w: 0.5, h: 0.5 } };
    expect(drawPlan(400, 200, e, 1)).toEqual({ S: 200, T: 400, width: 100, height: 200, shiftX: -100, shiftY: -100 });
    expect(drawPlan(400, 200, e, 1, false)).toMatchObject({ width: 200, height: 400, shiftX: -0, shiftY: -0 });
  });

  it.each([
    ['foto.PNG', 'image', 'foto.jpg'],
    ['a.b.jfif', 'image', 'a.b.jpg'],
    ['kedi.gif', 'gif', 'kedi.jpg'],
    ['film.M4V', 'video', 'film.jpg'],
    ['rapor.pdf', 'file', 'rapor.jpg'],
    ['README', 'file', 'README.jpg'],
  ])('%s is a %s', (name, kind, jpeg) => {
    expect(kindOf(name)).toBe(kind);
    expect(jpegName(name)).toBe(jpeg);
  });
});

describe('picture headers', () => {
  const png = (w, h) => {
    const b = new Uint8Array(33);
    b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
    new DataView(b.buffer).setUint32(16, w);
    new DataView(b.buffer).setUint32(20, h);
    return b;
  };
  const bmp = (w, h) => {
    const b = new Uint8Array(54);
    b.set([0x42, 0x4d]);
    new DataView(b.buffer).setUint32(14, 40, true);
    new DataView(b.buffer).setInt32(18, w, true);
    new DataView(b.buffer).setInt32(22, h, true);
    return b;
  };
  it.each([
    ['a PNG of 40 megapixels passes', png(8000, 5000), { size: { width: 8000, height: 5000 } }],
    ['one pixel row more is refused before decoding', png(8000, 5001), { error: 'görsel çok büyük' }],
    ['a top-down BMP reads its height', bmp(640, -480), { size: { width: 640, height: 480 } }],
    ['bytes of no picture are refused', new Uint8Array(40).fill(7), { error: 'görsel okunamadı' }],
  ])('%s', (_, bytes, expected) => {
    expect(checkedSize(bytes)).toEqual(expected);
  });
});

/** A composer store over recorded commands; files named "bad…" cannot be previewed. */
function composer({ failAt = null } = {}) {
  const sent = [];
  let calls = 0;
  const step = (what) => {
    calls++;
    if (calls === failAt) throw 'bağlantı koptu';
    sent.push(what);
    return { id: 'm' + calls };
  };
  const deps = {
    api: {
      sendFileBytes: vi.fn(async (conv, name, body, headers) => step(['bytes', name, headers])),
      sendFiles: vi.fn(async (conv, paths, once, caption, ch) => [step(['paths', paths, once, caption, ch])]),
    },
    urls: { createObjectURL: () => 'blob:x', revokeObjectURL: vi.fn() },
    load: vi.fn(async (kind, seed) => {
      if ((seed.name ?? seed.path).includes('bad')) throw 'görsel açılamadı';
      return kind === 'image' ? { bytes: new Uint8Array(1), url: 'blob:x', image: {}, width: 10, height: 10 } : { bytes: new Uint8Array(1), url: 'blob:x' };
    }),
    exportItem: vi.fn(async () => new Blob(['jpeg'])),
    onMessage: vi.fn(),
    toast: vi.fn(),
    close: vi.fn(),
  };
  return { store: createMediaStore(deps), deps, sent };
}
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the composer', () => {
  it('takes only the first 30 of a batch of 40', async () => {
    const { store } = composer();
    store.open({ conv: 'c', seeds: Array.from({ length: 40 }, (_, i) => ({ path: `/t/f${i}.pdf` })), once: false });
    expect(store.get().items.map((i) => i.name)).toEqual(Array.from({ length: 30 }, (_, i) => `f${i}.pdf`));
  });

  it('sends pictures re-encoded, others by path or bytes, with caption, view-once and channel headers', async () => {
    const { store, sent } = composer();
    store.open({ conv: 'c', seeds: [{ path: '/t/a.png' }, { path: '/t/b.mp4' }, { name: 'pasted.gif', bytes: new Uint8Array(3) }], once: true });
    await settle();
    store.setCaption('  merhaba dünya ');
    await store.send();
    expect(sent).toEqual([
      ['bytes', 'a.jpg', { 'x-caption': 'merhaba%20d%C3%BCnya', 'x-once': '1' }],
      ['paths', ['/t/b.mp4'], true, null, null],
      ['bytes', 'pasted.gif', { 'x-once': '1' }],
    ]);
  });

  it('a file that cannot be previewed goes as a plain file, and view-once is then off', async () => {
    const { store, sent } = composer();
    store.open({ conv: 'c', seeds: [{ path: '/t/bad.jpg' }, { path: '/t/ok.jpg' }], once: false });
    await settle();
    expect(store.get().items[0]).toMatchObject({ kind: 'file', error: 'görsel açılamadı', wasPicture: true });
    store.toggleOnce();
    expect(store.get().once).toBe(false);
    await store.send();
    expect(sent[0]).toEqual(['paths', ['/t/bad.jpg'], false, null, null]);
  });

  it('a photo format the engine cannot draw is marked as going out untouched', async () => {
    const { store } = composer();
    store.open({ conv: 'c', seeds: [{ path: '/t/IMG_1.HEIC' }, { path: '/t/scan.tiff' }, { path: '/t/notes.pdf' }], once: false });
    await settle();
    expect(store.get().items.map((i) => [i.kind, i.wasPicture])).toEqual([
      ['file', true],
      ['file', true],
      ['file', false],
    ]);
  });

  it('a failure at the third of five leaves the last three, the first selected', async () => {
    const { store, deps } = composer({ failAt: 3 });
    store.open({ conv: 'c', seeds: [1, 2, 3, 4, 5].map((n) => ({ path: `/t/${n}.pdf` })), once: false });
    await store.send();
    expect(store.get().items.map((i) => i.name)).toEqual(['3.pdf', '4.pdf', '5.pdf']);
    expect(store.get()).toMatchObject({ index: 0, sending: false });
    expect(deps.toast).toHaveBeenCalledWith('bağlantı koptu');
    expect(deps.close).not.toHaveBeenCalled();
  });

  it('undo restores the edits saved before each change, and a removal moves the selection back', async () => {
    const { store, deps } = composer();
    store.open({ conv: 'c', seeds: [{ path: '/t/a.png' }, { path: '/t/b.png' }, { path: '/t/c.png' }], once: false });
    await settle();
    store.select(2);
    store.edit(rotate);
    store.edit(mirror);
    store.undo();
    expect(store.get().items[2].edits).toMatchObject({ rot: 90, flip: false });
    store.undo();
    expect(store.get().items[2].edits).toEqual(baseEdits());
    store.remove(0);
    expect(store.get().index).toBe(1);
    store.remove(1);
    store.remove(0);
    expect(deps.close).toHaveBeenCalled();
  });

  it('entering the crop tool starts a full crop, leaving it drops one left untouched', async () => {
    const { store } = composer();
    store.open({ conv: 'c', seeds: [{ path: '/t/a.png' }], once: false });
    await settle();
    store.setTool('crop');
    expect(store.get().items[0].edits.crop).toEqual({ x: 0, y: 0, w: 1, h: 1 });
    store.setTool('none');
    expect(store.get().items[0].edits.crop).toBeNull();
  });
});
