import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeTransport, deferred } from '../support/fake_transport.js';
import { gifHeader, jpegHeader } from '../support/headers.js';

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

const GIF = gifHeader(64, 64, 3);
const JPEG = jpegHeader(64, 64);
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('avatar pictures', () => {
  // An avatar showing `user` for as long as the test needs it.
  const watch = (user) => pictures.watchPicture(user, () => {});

  it('fetches once per user and version, and releases the old address for a new version', async () => {
    watch('u1');
    const first = deferred();
    fake.answers.avatar_data = () => first.promise;
    pictures.wantPicture('u1', 'v1');
    pictures.wantPicture('u1', 'v1');
    expect(fake.callsOf('avatar_data')).toEqual([{ cmd: 'avatar_data', args: { user: 'u1' } }]);
    first.resolve(GIF);
    await settle();
    expect(pictures.pictureEntry('u1')).toEqual({ ver: 'v1', url: 'blob:1' });
    pictures.wantPicture('u1', 'v1');
    expect(fake.callsOf('avatar_data')).toHaveLength(1);

    fake.answers.avatar_data = JPEG;
    pictures.wantPicture('u1', 'v2');
    await settle();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:1');
    expect(pictures.pictureEntry('u1')).toEqual({ ver: 'v2', url: 'blob:2' });
  });

  it('keeps initials when the picture cannot be had, without asking again', async () => {
    watch(null);
    fake.answers.avatar_data = () => {
      throw 'bu komut henüz desteklenmiyor';
    };
    pictures.wantPicture(null, 'v1');
    await settle();
    pictures.wantPicture(null, 'v1');
    expect(fake.callsOf('avatar_data')).toEqual([{ cmd: 'avatar_data', args: { user: null } }]);
    expect(pictures.pictureEntry(null)).toEqual({ ver: 'v1', url: null });
  });

  it('fetches a few at a time, newest wish first, and skips users no avatar shows any more', async () => {
    const waiting = [];
    fake.answers.avatar_data = () => {
      const d = deferred();
      waiting.push(d);
      return d.promise;
    };
    const ends = new Map();
    for (let i = 0; i < 10; i++) {
      ends.set(`u${i}`, watch(`u${i}`));
      pictures.wantPicture(`u${i}`, 'v');
    }
    expect(fake.callsOf('avatar_data')).toHaveLength(pictures.MAX_FETCHING);
    // Scrolled past: u5 and u9 are no longer shown.
    ends.get('u5')();
    ends.get('u9')();
    waiting.splice(0).forEach((d) => d.resolve(JPEG));
    await settle();
    await settle();
    waiting.splice(0).forEach((d) => d.resolve(JPEG));
    await settle();
    const asked = fake.callsOf('avatar_data').map((call) => call.args.user);
    expect(asked).toEqual(['u0', 'u1', 'u2', 'u3', 'u8', 'u7', 'u6', 'u4']);
  });

  it('keeps a bounded number of addresses, releasing those no avatar shows', async () => {
    fake.answers.avatar_data = JPEG;
    const shown = watch('kept');
    pictures.wantPicture('kept', 'v');
    await settle();
    for (let i = 0; i < pictures.MAX_KEPT + 5; i++) {
      const end = watch(`u${i}`);
      pictures.wantPicture(`u${i}`, 'v');
      await settle();
      end();
    }
    expect(pictures.pictureEntry('kept')?.url).toBe('blob:1');
    // The oldest six unshown go, down to the bound.
    expect(pictures.pictureEntry('u5')).toBeUndefined();
    expect(pictures.pictureEntry('u6')?.url).toBe('blob:8');
    expect(URL.revokeObjectURL).toHaveBeenCalledTimes(6);
    shown();
  });

  it('redraws only the avatars of the user whose picture arrived', async () => {
    const arrived = new Map([
      ['u1', deferred()],
      ['u2', deferred()],
    ]);
    fake.answers.avatar_data = ({ user }) => arrived.get(user).promise;
    const draws = new Map();
    const { usePicture } = pictures;
    function Probe({ user }) {
      const url = usePicture(user, 'v');
      draws.set(user, (draws.get(user) ?? 0) + 1);
      return <i data-user={user}>{url ?? ''}</i>;
    }
    const root = document.createElement('div');
    act(() =>
      render(
        <>
          <Probe user="u1" />
          <Probe user="u2" />
        </>,
        root,
      ),
    );
    await act(async () => {
      arrived.get('u1').resolve(JPEG);
      await settle();
    });
    expect(root.querySelector('[data-user="u1"]').textContent).toBe('blob:1');
    expect(draws).toEqual(new Map([['u1', 2], ['u2', 1]]));
    act(() => render(null, root));
  });
});

describe('what an avatar draws of a picture', () => {
  // The still maker stands in for the decoder: it says what it was asked for.
  const still = async (_, size, side) => `still of ${size.width}×${size.height} within ${side}`;
  it.each([
    ['a small GIF as it is, every frame', gifHeader(64, 64, 3), 'blob'],
    ['a GIF of 6000 × 6000 and 200 frames only as a small first frame', gifHeader(6000, 6000, 200), 'still of 6000×6000 within 640'],
    ['a large photo made small', jpegHeader(4000, 3000), 'still of 4000×3000 within 640'],
    ['a header of 65535 × 65535 not at all', gifHeader(65535, 65535), null],
    ['bytes of no picture not at all', new Uint8Array(40).fill(7), null],
  ])('%s', async (_, bytes, drawn) => {
    const got = await pictures.avatarPicture(bytes, still);
    expect(got instanceof Blob ? 'blob' : got).toBe(drawn);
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
