import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeTransport, deferred } from '../support/fake_transport.js';

let fake;
let pictures;
let avatar;

beforeEach(async () => {
  vi.resetModules();
  fake = createFakeTransport({});
  (await import('../../src/api/transport.js')).useTransport(fake);
  pictures = await import('../../src/appearance/avatar_pictures.js');
  avatar = await import('../../src/appearance/Avatar.jsx');
  let next = 0;
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => `blob:${++next}`);
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const GIF = new Uint8Array([0x47, 0x49, 0x46, 0x38]);
const JPEG = new Uint8Array([0xff, 0xd8, 0xff]);
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('avatar pictures', () => {
  it('fetches once per user and version, and releases the old address for a new version', async () => {
    const first = deferred();
    fake.answers.avatar_data = () => first.promise;
    pictures.wantPicture('u1', 'v1');
    pictures.wantPicture('u1', 'v1');
    expect(fake.callsOf('avatar_data')).toEqual([{ cmd: 'avatar_data', args: { user: 'u1' } }]);
    first.resolve(GIF);
    await settle();
    expect(pictures.pictureStore.get().urls.get('u1')).toEqual({ ver: 'v1', url: 'blob:1' });
    pictures.wantPicture('u1', 'v1');
    expect(fake.callsOf('avatar_data')).toHaveLength(1);

    fake.answers.avatar_data = JPEG;
    pictures.wantPicture('u1', 'v2');
    await settle();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:1');
    expect(pictures.pictureStore.get().urls.get('u1')).toEqual({ ver: 'v2', url: 'blob:2' });
  });

  it('keeps initials when the picture cannot be had, without asking again', async () => {
    fake.answers.avatar_data = () => {
      throw 'bu komut henüz desteklenmiyor';
    };
    pictures.wantPicture(null, 'v1');
    await settle();
    pictures.wantPicture(null, 'v1');
    expect(fake.callsOf('avatar_data')).toEqual([{ cmd: 'avatar_data', args: { user: null } }]);
    expect(pictures.pictureStore.get().urls.get('me')).toEqual({ ver: 'v1', url: null });
  });

  it('types the bytes as GIF or JPEG only', () => {
    expect([pictures.pictureType(GIF), pictures.pictureType(JPEG), pictures.pictureType(new Uint8Array([0x89, 0x50]))]).toEqual([
      'image/gif',
      'image/jpeg',
      'image/jpeg',
    ]);
  });
});

describe('initials and hue', () => {
  it.each([
    ['Ayşe Yılmaz', 'AY'],
    ['@deniz', 'DE'],
    ['ılgaz', 'ILGAZ'.slice(0, 2)],
    ['"Kitap" (kulübü)', 'KK'],
    ['😀 Ali', 'A'],
    ['x', 'X'],
  ])('%s gives %s', (name, expected) => {
    expect(avatar.initials(name)).toBe(expected);
  });

  it('takes the hue from the table by the id hash', () => {
    // "a" hashes to 97: index 7.
    expect(avatar.hueOf('a')).toBe(12);
    expect(avatar.hueOf('')).toBe(262);
    expect(avatar.gradientOf('a')).toBe('linear-gradient(135deg, hsl(12, 70%, 62%), hsl(40, 65%, 48%))');
  });
});
