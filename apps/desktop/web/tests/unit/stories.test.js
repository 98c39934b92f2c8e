import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPictureCache } from '../../src/attachments/picture_cache.js';
import { useTransport } from '../../src/api/transport.js';
import { createMainStore } from '../../src/store/main_store.js';
import { createProgressTimer } from '../../src/stories/progress_timer.js';
import {
  ITEM_MS,
  STORY_COLOURS,
  authorStories,
  groupStories,
  nextAuthor,
  ringLabel,
  startIndex,
  storyBackground,
} from '../../src/stories/story_rules.js';
import { createStoryViewer } from '../../src/stories/viewer_store.js';
import { menuStore } from '../../src/ui/menu_store.js';
import { createFakeTransport } from '../support/fake_transport.js';
import { pngHeader } from '../support/headers.js';
import { contact, story } from '../support/views.js';

const ME = 'ME';

describe('story rings', () => {
  it('puts the own stories apart, then unseen authors, each by their newest story', () => {
    const stories = [
      story('m2', ME, 50),
      story('a1', 'ayse', 10),
      story('b1', 'bora', 40, { seen: false }),
      story('m1', ME, 5),
      story('c1', 'cem', 60),
      story('a2', 'ayse', 30, { seen: false }),
      story('d1', 'deniz', 20, { seen: false }),
    ];
    const { mine, groups } = groupStories(stories);
    expect(mine.map((s) => s.id)).toEqual(['m1', 'm2'], 'own stories oldest first');
    expect(groups.map((g) => [g.author, g.unseen, g.last])).toEqual([
      ['bora', true, 40],
      ['ayse', true, 30],
      ['deniz', true, 20],
      ['cem', false, 60],
    ]);
    expect(authorStories({ mine, groups }, 'ayse', ME).map((s) => s.id)).toEqual(['a1', 'a2']);
    expect(authorStories({ mine, groups }, 'nobody', ME)).toEqual([]);
  });

  it('labels a ring by the first word of the name, else the grouped id', () => {
    const convs = new Map([
      ['ayse', contact('ayse', { name: 'Ayşe Yılmaz' })],
      ['bora', contact('bora', { name: null, username: 'bora_k' })],
    ]);
    expect(ringLabel('ayse', convs, ME)).toBe('Ayşe');
    expect(ringLabel('bora', convs, ME)).toBe('@bora_k');
    expect(ringLabel('ABCDEFGH', convs, ME)).toBe('ABCD-EFGH');
  });

  it('opens an author on the first unseen story and goes on to the next unseen author, never after the own', () => {
    const three = [story('x1', 'ayse', 1), story('x2', 'ayse', 2, { seen: false }), story('x3', 'ayse', 3, { seen: false })];
    expect(startIndex(three)).toBe(1);
    expect(startIndex([story('y', 'ayse', 1)])).toBe(0);
    const grouped = groupStories([...three, story('b', 'bora', 9, { seen: false }), story('c', 'cem', 8), story('m', ME, 1)]);
    expect(nextAuthor(grouped, 'ayse', ME)).toBe('bora');
    expect(nextAuthor(grouped, 'bora', ME)).toBe('ayse');
    expect(nextAuthor(grouped, 'cem', ME)).toBe('bora');
    expect(nextAuthor(grouped, ME, ME)).toBe(null);
  });

  it('paints a text story only on a colour of "#" and six hex digits', () => {
    const rows = [
      ['#1fa67a', '#1fa67a'],
      ['#ABCDEF', '#ABCDEF'],
      [null, STORY_COLOURS[0]],
      ['red', STORY_COLOURS[0]],
      ['#fff', STORY_COLOURS[0]],
      ['#12345g', STORY_COLOURS[0]],
      ['#123456;background:url(http://x)', STORY_COLOURS[0]],
      ['url(http://x/a.png)', STORY_COLOURS[0]],
    ];
    for (const [bg, painted] of rows) expect(storyBackground(bg), String(bg)).toBe(painted);
  });
});

describe('the progress timer', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('holds its place while held, goes on from it when released, and ends once', () => {
    const onEnd = vi.fn();
    const timer = createProgressTimer({ onProgress: () => {}, onEnd });
    timer.start(ITEM_MS);
    vi.advanceTimersByTime(1000);
    expect(timer.progress()).toBe(1000);
    timer.hold(true);
    vi.advanceTimersByTime(1000);
    expect(timer.progress()).toBe(1000);
    timer.hold(false);
    vi.advanceTimersByTime(3950);
    expect([timer.progress(), onEnd.mock.calls.length]).toEqual([4950, 0]);
    vi.advanceTimersByTime(50);
    expect(onEnd).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(5000);
    expect(onEnd).toHaveBeenCalledTimes(1);
    timer.restart();
    vi.advanceTimersByTime(ITEM_MS);
    expect(onEnd).toHaveBeenCalledTimes(2);
  });
});

describe('the viewer', () => {
  let fake;
  let main;
  let viewer;
  let stop;
  const settle = () => vi.advanceTimersByTimeAsync(0);
  const text = (s) => new TextEncoder().encode(s);

  let revoked;
  async function open(stories, author, answers = {}) {
    fake = createFakeTransport({
      app_state: { userId: ME, registered: false },
      view_story: null,
      download_story: null,
      stories: () => stories,
      ...answers,
    });
    useTransport(fake);
    main = createMainStore();
    await main.boot();
    main.set({ stories });
    revoked = [];
    let made = 0;
    const urls = { createObjectURL: () => `blob:${++made}`, revokeObjectURL: (url) => revoked.push(url) };
    const media = createPictureCache({ fetch: (id) => fake.invoke('story_data', { id }), urls });
    viewer = createStoryViewer({ main, media });
    stop = viewer.follow();
    main.setStoryOpen(author);
    await settle();
  }

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    stop?.();
    menuStore.set({ confirm: null });
    vi.useRealTimers();
  });

  const shownId = () => viewer.current()?.id ?? null;

  it('starts on the first unseen story, marks it viewed, pauses on a typed reply and moves on at 5 s', async () => {
    await open([story('x1', 'ayse', 1), story('x2', 'ayse', 2, { seen: false }), story('x3', 'ayse', 3, { seen: false })], 'ayse');
    expect(shownId()).toBe('x2');
    expect(fake.callsOf('view_story').map((c) => c.args.id)).toEqual(['x2']);
    await vi.advanceTimersByTimeAsync(2000);
    viewer.setReply('güzel');
    await vi.advanceTimersByTimeAsync(10_000);
    expect([shownId(), viewer.get().progress]).toEqual(['x2', 2000]);
    viewer.setReply('');
    await vi.advanceTimersByTimeAsync(3000);
    expect(shownId()).toBe('x3');
    viewer.prev();
    expect(shownId()).toBe('x2');
  });

  it('skips media whose bytes are no picture or video, with a notice', async () => {
    await open(
      [story('v1', 'ayse', 1, { kind: 'video', seen: false }), story('p2', 'ayse', 2, { kind: 'image', seen: false })],
      'ayse',
      { story_data: ({ id }) => (id === 'v1' ? text('merhaba, ben bir metin dosyasıyım') : pngHeader(20, 20)) },
    );
    expect(shownId()).toBe('p2');
    expect(main.get().toast).toBe('Bu hikaye gösterilemiyor, sıradakine geçildi');
    expect(viewer.get().media?.type).toBe('image/png');
  });

  it('waits for a story not yet downloaded and shows it once the reload says it is here', async () => {
    const waiting = story('v1', 'ayse', 1, { kind: 'image', local: false, seen: false, thumb: 'AAAA' });
    await open([waiting], 'ayse', { story_data: pngHeader(20, 20) });
    expect(fake.callsOf('download_story').map((c) => c.args.id)).toEqual(['v1']);
    expect([viewer.get().ready, viewer.get().media]).toEqual([false, null]);
    main.set({ stories: [{ ...waiting, local: true }] });
    await settle();
    expect(viewer.get().media?.type).toBe('image/png');
    expect(fake.callsOf('story_data')).toHaveLength(1);
  });

  it('gives back the pictures it holds once closed, the one shown and the one fetched ahead', async () => {
    await open([story('p1', 'ayse', 1, { kind: 'image', seen: false }), story('p2', 'ayse', 2, { kind: 'image', seen: false })], 'ayse', {
      story_data: pngHeader(20, 20),
    });
    expect(viewer.get().media?.url).toBe('blob:1');
    expect(viewer.media.size()).toBe(2);
    main.setStoryOpen(null);
    expect(viewer.media.size()).toBe(0);
    expect(revoked.sort()).toEqual(['blob:1', 'blob:2']);
  });

  it('closes after the own last story though others wait, and goes to the next unseen author after someone else', async () => {
    const stories = [story('m1', ME, 1), story('a1', 'ayse', 2, { seen: false }), story('b1', 'bora', 3, { seen: false })];
    await open(stories, ME);
    viewer.next();
    expect(main.get().storyOpen).toBe(null);
    main.setStoryOpen('bora');
    await settle();
    viewer.next();
    await settle();
    expect([main.get().storyOpen, shownId()]).toEqual(['ayse', 'a1']);
  });

  it('sends a reply as a message quoting the story, and deletes an own story after asking', async () => {
    await open([story('a1', 'ayse', 1), story('m1', ME, 2), story('m2', ME, 3)], 'ayse', {
      open_conversation: contact('ayse'),
      send_message: ({ conv }) => ({ id: 'r', conv, fromMe: true, ts: 9, kind: 'text', body: 'x' }),
      delete_story: null,
    });
    viewer.setReply('  çok güzel ');
    await viewer.sendReply();
    expect(fake.callsOf('send_message')[0].args).toMatchObject({ conv: 'ayse', body: 'çok güzel', story: 'a1' });
    expect([viewer.get().reply, main.get().toast]).toEqual(['', 'Yanıt gönderildi']);

    main.setStoryOpen(ME);
    await settle();
    const asked = viewer.remove();
    await settle();
    expect(viewer.get().asking).toBe(true);
    menuStore.get().confirm.resolve(true);
    fake.answers.stories = [story('a1', 'ayse', 1), story('m2', ME, 3)];
    await asked;
    await settle();
    expect(fake.callsOf('delete_story').map((c) => c.args.id)).toEqual(['m1']);
    expect([shownId(), viewer.get().asking]).toEqual(['m2', false]);
  });
});
