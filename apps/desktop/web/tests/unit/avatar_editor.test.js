import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import {
  OUTPUT_PX,
  dragged,
  drawEdit,
  fitWithin,
  initialEdit,
  offsetLimit,
  rotated,
  wheeled,
  zoomed,
} from '../../src/avatar_editor/editor_geometry.js';
import { createAvatarEditor } from '../../src/avatar_editor/editor_store.js';
import { AVATAR_MAX_BYTES, EDIT_MAX_SIDE, loadPicture } from '../../src/avatar_editor/load_picture.js';
import { createMainStore } from '../../src/store/main_store.js';
import { createFakeTransport } from '../support/fake_transport.js';
import { gifHeader, pngHeader } from '../support/headers.js';

const WIDE = { width: 1000, height: 500 };

// A 2D context that records what is drawn, rounded so float noise does not count.
function recorder() {
  const calls = [];
  const round = (v) => (typeof v === 'number' ? Math.round(v * 1e6) / 1e6 : v);
  const ctx = new Proxy(
    {},
    {
      get: (_, name) => (...args) => calls.push([name, ...args.map(round)]),
      set: (_, name, value) => (calls.push(['=' + String(name), value]), true),
    },
  );
  return { ctx, calls };
}

describe('crop and zoom', () => {
  it('lets a wide picture move sideways only, and swaps the limits when turned', () => {
    expect(offsetLimit(WIDE, 0, 1)).toEqual({ x: 160, y: 0 });
    let edit = dragged(initialEdit(), WIDE, 500, -500);
    expect(edit.offset).toEqual({ x: 160, y: 0 });
    edit = dragged(edit, WIDE, -400, 0);
    expect(edit.offset).toEqual({ x: -160, y: 0 });
    edit = rotated(edit);
    expect([edit.rotation, edit.offset]).toEqual([90, { x: 0, y: 0 }]);
    expect(offsetLimit(WIDE, 90, 1)).toEqual({ x: 0, y: 160 });
    expect(dragged(edit, WIDE, 500, 500).offset).toEqual({ x: 0, y: 160 });
  });

  it('clamps the offset again when zooming out, so the stage stays covered', () => {
    let edit = zoomed(initialEdit(), WIDE, 2);
    edit = dragged(edit, WIDE, 1000, 1000);
    expect(edit.offset).toEqual({ x: 480, y: 160 });
    edit = zoomed(edit, WIDE, 1.5);
    expect(edit.offset).toEqual({ x: 320, y: 80 });
    expect(zoomed(edit, WIDE, 1).offset).toEqual({ x: 160, y: 0 });
  });

  it('keeps the zoom within 1 to 4, by wheel or slider', () => {
    const rows = [
      [zoomed(initialEdit(), WIDE, 9).zoom, 4],
      [zoomed(initialEdit(), WIDE, 0.2).zoom, 1],
      [zoomed(initialEdit(), WIDE, NaN).zoom, 1],
      [wheeled(initialEdit(), WIDE, -100).zoom, 1.08],
      [wheeled(initialEdit(), WIDE, 100).zoom, 1],
      [wheeled(zoomed(initialEdit(), WIDE, 3.9), WIDE, -1).zoom, 4],
    ];
    for (const [got, want] of rows) expect(got).toBeCloseTo(want, 10);
  });

  it('draws the same picture after four quarter turns, and the same at any side', () => {
    const image = {};
    const start = zoomed(dragged(initialEdit(), WIDE, 40, 0), WIDE, 1.5);
    const draw = (edit, side = 320) => {
      const { ctx, calls } = recorder();
      drawEdit(ctx, image, WIDE, edit, side);
      return calls;
    };
    const turned = (edit, n) => Array.from({ length: n }).reduce((e) => rotated(e), edit);
    const unturned = { ...start, offset: { x: 0, y: 0 } };
    expect(draw(turned(start, 4))).toEqual(draw(unturned));
    expect(draw(turned(start, 1))).not.toEqual(draw(unturned));
    // 640 px is the 320 px stage at twice the scale.
    const small = draw(start).find((c) => c[0] === 'drawImage');
    const large = draw(start, OUTPUT_PX).find((c) => c[0] === 'drawImage');
    expect(large.slice(2)).toEqual(small.slice(2).map((v) => v * 2));
    expect(draw(start).some((c) => c[0] === '=filter'), 'no filter pass at 100 %').toBe(false);
    expect(draw({ ...start, brightness: 120 })).toContainEqual(['=filter', 'brightness(120%)']);
  });
});

describe('loading a picture', () => {
  const urls = { createObjectURL: () => 'blob:gif', revokeObjectURL: () => {} };
  const padded = (head, length) => {
    const b = new Uint8Array(length);
    b.set(head);
    return b;
  };
  const gif = (w, h, frames) => gifHeader(w, h, frames);
  const bmp = (w, h) => {
    const b = new Uint8Array(54);
    b.set([0x42, 0x4d]);
    const view = new DataView(b.buffer);
    view.setUint32(14, 40, true);
    view.setInt32(18, w, true);
    view.setInt32(22, -h, true);
    return b;
  };

  it('refuses too many bytes or pixels before decoding, keeps a GIF as it is and decodes the rest scaled', async () => {
    const rows = [
      [padded(pngHeader(10, 10), AVATAR_MAX_BYTES + 1), 'görsel çok büyük', 'one byte past 25 MiB'],
      [padded(pngHeader(10, 10), AVATAR_MAX_BYTES), 'decoded', 'exactly 25 MiB'],
      [pngHeader(8000, 5001), 'görsel çok büyük', 'past 40 megapixels'],
      [gif(9000, 9000), 'görsel çok büyük', 'a GIF past 40 megapixels'],
      [new TextEncoder().encode('<svg xmlns="http://www.w3.org/2000/svg"/>'), 'görsel okunamadı', 'no picture'],
      [gif(2000, 2000), 'gif', 'a GIF larger than the output is kept'],
      [bmp(6000, 4000), 'decoded', 'a bottom-up BMP read by its header'],
    ];
    for (const [bytes, want, why] of rows) {
      const decode = vi.fn(async (blob, size) => ({ ...fitWithin(size, EDIT_MAX_SIDE), type: blob.type }));
      const got = await loadPicture('/x', { read: async () => bytes, decode, urls }).then(
        (p) => (p.gif ? 'gif' : 'decoded'),
        (error) => error,
      );
      expect(got, why).toBe(want);
      if (want !== 'decoded') expect(decode, why).not.toHaveBeenCalled();
    }
    const picture = await loadPicture('/x', { read: async () => bmp(6000, 4000), decode: async (_, size) => fitWithin(size, EDIT_MAX_SIDE), urls });
    expect(picture.size).toEqual({ width: 1280, height: 853 });

    // 6000 × 6000 in 200 frames: only its first frame is drawn, made small.
    const still = vi.fn(async () => new Blob(['ilk kare']));
    const bomb = await loadPicture('/x', { read: async () => gif(6000, 6000, 200), urls, still });
    expect(bomb.gif).toBeTruthy();
    expect(still).toHaveBeenCalledWith(expect.any(Blob), { width: 6000, height: 6000 }, EDIT_MAX_SIDE);
  });
});

describe('saving', () => {
  let fake;
  let main;
  let editor;
  let stop;
  const encoded = new Uint8Array([0xff, 0xd8, 0xff, 1]);

  function setup(picture, answers = {}) {
    fake = createFakeTransport({
      app_state: { userId: 'ME', registered: false, avatarVer: 'v2' },
      set_avatar_bytes: null,
      set_avatar: null,
      set_group_avatar: null,
      ...answers,
    });
    useTransport(fake);
    main = createMainStore();
    editor = createAvatarEditor({
      main,
      load: async () => picture,
      encode: async () => encoded,
      urls: { createObjectURL: () => 'blob:x', revokeObjectURL: vi.fn() },
    });
    stop = editor.follow();
  }

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    stop?.();
    vi.useRealTimers();
  });

  it('sends the edit as JPEG bytes, with the group header only for a group photo', async () => {
    const rows = [
      [null, {}, 'Profil fotoğrafı güncellendi'],
      ['GRP', { 'x-group': 'GRP' }, 'Grup fotoğrafı güncellendi'],
    ];
    for (const [group, headers, toast] of rows) {
      setup({ image: { width: 640, height: 640 }, size: { width: 640, height: 640 } });
      main.set({ avatarEdit: { path: '/p.png', group } });
      await vi.advanceTimersByTimeAsync(0);
      await editor.save();
      const [sent] = fake.callsOf('set_avatar_bytes');
      expect([sent.bytes, sent.headers]).toEqual([encoded, headers]);
      expect(fake.callsOf('app_state').length, 'the own account is read again').toBe(group ? 0 : 1);
      expect([main.get().toast, main.get().avatarEdit]).toEqual([toast, null]);
      stop();
    }
  });

  it('sends a GIF by its path, and keeps the editor open with the error on a refusal', async () => {
    setup({ gif: 'blob:g' }, { set_group_avatar: () => Promise.reject('grup fotoğrafını yalnızca yöneticiler değiştirebilir') });
    const target = { path: '/a.gif', group: 'GRP' };
    main.set({ avatarEdit: target });
    await vi.advanceTimersByTimeAsync(0);
    await editor.save();
    expect(fake.callsOf('set_group_avatar')[0].args).toEqual({ conv: 'GRP', path: '/a.gif' });
    expect(fake.callsOf('set_avatar_bytes')).toEqual([]);
    expect([main.get().avatarEdit, editor.get().error, editor.get().busy]).toEqual([
      target,
      'grup fotoğrafını yalnızca yöneticiler değiştirebilir',
      false,
    ]);
  });
});
