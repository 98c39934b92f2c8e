import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import { replaceFocusProbe } from '../../src/store/focus.js';
import { createMainStore, PAGE, pageKey } from '../../src/store/main_store.js';
import { mergeMessages } from '../../src/store/maps.js';
import { createFakeTransport, deferred } from '../support/fake_transport.js';
import { channelGroup, contact, history, msg, pager } from '../support/views.js';

let fake;
let store;
let focused;

function setup(answers = {}) {
  fake = createFakeTransport({ mark_read: null, ...answers });
  useTransport(fake);
  store = createMainStore();
  return store;
}

const ids = (conv = 'c1') => (store.get().msgs.get(conv) ?? []).map((m) => m.id);
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  focused = true;
  replaceFocusProbe(() => focused);
});
afterEach(() => vi.useRealTimers());

describe('boot', () => {
  it('fills the chat list, stories, calls and update for a registered account', async () => {
    setup({
      app_state: { userId: 'ME', registered: true, conn: 'offline' },
      conversations: [contact('c1'), contact('c2')],
      stories: [{ id: 's' }],
      call_history: [{ id: 'k' }],
      update_state: { status: 'idle' },
    });
    await store.boot();
    const s = store.get();
    expect([...s.convs.keys()]).toEqual(['c1', 'c2']);
    expect(s.stories).toEqual([{ id: 's' }]);
    expect(s.callLog).toEqual([{ id: 'k' }]);
    expect(s.update).toEqual({ status: 'idle' });
    expect(store.ownId()).toBe('ME');
  });

  it('asks nothing more of an account that is not registered', async () => {
    setup({ app_state: { registered: false } });
    await store.boot();
    expect(fake.calls.map((c) => c.cmd)).toEqual(['app_state']);
  });

  it('retries a failed app_state at 1, 2, 4, 8 and then every 10 s', async () => {
    let failures = 6;
    setup({
      app_state: () => {
        if (failures-- > 0) throw 'hesaplar hazır değil';
        return { registered: false };
      },
    });
    const booted = store.boot();
    const times = [];
    for (const wait of [1000, 2000, 4000, 8000, 10000, 10000]) {
      await vi.advanceTimersByTimeAsync(wait - 1);
      times.push(fake.callsOf('app_state').length);
      await vi.advanceTimersByTimeAsync(1);
    }
    await booted;
    expect(times).toEqual([1, 2, 3, 4, 5, 6]);
    expect(fake.callsOf('app_state')).toHaveLength(7);
    expect(store.get().app).toEqual({ registered: false });
  });

  it('keeps a "contact" event that arrives while the chat list loads', async () => {
    const list = deferred();
    setup({ app_state: { registered: true }, conversations: () => list.promise, stories: [], call_history: [], update_state: null });
    const booted = store.boot();
    await settle();
    store.onContact(contact('c1', { lastBody: 'yeni' }));
    list.resolve([contact('c1', { lastBody: 'eski' }), contact('c2')]);
    await booted;
    expect(store.get().convs.get('c1').lastBody).toBe('yeni');
  });
});

describe('open', () => {
  it('opens the first conversation and loads its newest page', async () => {
    setup({ messages: pager(history(70)) });
    await store.open('c1');
    expect(store.get().active).toBe('c1');
    expect(ids()).toHaveLength(PAGE);
    expect(store.get().hasMore.get('c1')).toBe(true);
  });

  it('clears reply, edit and selection only when the conversation changes', async () => {
    setup({ messages: [] });
    await store.open('c1');
    store.setReply(msg('m1', 1));
    await store.open('c1');
    expect(store.get().replyTo).not.toBeNull();
    await store.open('c2');
    expect(store.get()).toMatchObject({ active: 'c2', replyTo: null, editing: null, selected: null });
  });

  it.each([
    ['unread', { unread: 2 }, 1],
    ['marked unread', { markedUnread: true }, 1],
    ['read', {}, 0],
  ])('marks a %s conversation read', async (_, extra, marks) => {
    setup({ messages: [] });
    store.onContact(contact('c1', extra));
    fake.calls.length = 0;
    await store.open('c1');
    expect(fake.callsOf('mark_read')).toHaveLength(marks);
  });

  it('shows the remembered channel of a group with channels', async () => {
    setup({ messages: pager([msg('a', 1, { ch: 'duyuru' }), msg('b', 2)]) });
    store.onContact(channelGroup('c1'));
    await store.open('c1');
    await store.setChan('c1', 'duyuru');
    await store.open('c1');
    expect(fake.callsOf('messages').at(-1).args).toEqual({ conv: 'c1', before: null, limit: PAGE, ch: 'duyuru' });
    expect(store.get().chanMore.get('c1#duyuru')).toBe(false);
  });

  it('leaves the conversation without messages when the page fails', async () => {
    setup({
      messages: () => {
        throw 'zaman aşımı';
      },
    });
    await store.open('c1');
    expect(store.get().msgs.has('c1')).toBe(false);
  });
});

describe('events on loaded messages', () => {
  async function opened(list, answers = {}) {
    setup({ messages: list, ...answers });
    await store.open('c1');
  }

  it.each([
    ['appends a new message', [msg('a', 1)], msg('b', 2), ['a', 'b']],
    ['sorts an older one into place', [msg('a', 1), msg('c', 3)], msg('b', 2), ['a', 'b', 'c']],
    ['ignores a duplicate id', [msg('a', 1)], msg('a', 1), ['a']],
  ])('message: %s', async (_, list, event, expected) => {
    await opened(list);
    store.onMessage(event);
    expect(ids()).toEqual(expected);
  });

  it('a message of a conversation never loaded changes no messages', async () => {
    await opened([]);
    store.onMessage(msg('x', 5, { conv: 'c9' }));
    expect(store.get().msgs.has('c9')).toBe(false);
  });

  it.each([
    ['open, focused, from a peer', 'c1', true, false, 1],
    ['own message', 'c1', true, true, 0],
    ['window without focus', 'c1', false, false, 0],
    ['another conversation', 'c2', true, false, 0],
  ])('message marks read: %s', async (_, conv, focus, fromMe, marks) => {
    await opened([]);
    focused = focus;
    fake.calls.length = 0;
    store.onMessage(msg('n', 9, { conv, fromMe }));
    expect(fake.callsOf('mark_read')).toHaveLength(marks);
  });

  it('status with a new ts moves the message to its place', async () => {
    await opened([msg('a', 1, { fromMe: true, status: 'sending' }), msg('b', 2), msg('c', 3)]);
    store.onStatus({ id: 'a', conv: 'c1', status: 'sent', ts: 4 });
    expect(ids()).toEqual(['b', 'c', 'a']);
    expect(store.get().msgs.get('c1')[2]).toMatchObject({ status: 'sent', ts: 4 });
  });

  it('msgupdate replaces the message and ends its progress', async () => {
    await opened([msg('a', 1)]);
    store.onProgress({ id: 'a', conv: 'c1', done: 5, total: 10 });
    expect(store.get().progress.get('a')).toBe(0.5);
    store.onMsgUpdate(msg('a', 1, { body: 'düzenlendi' }));
    expect(store.get().msgs.get('c1')[0].body).toBe('düzenlendi');
    expect(store.get().progress.has('a')).toBe(false);
  });

  it.each([
    ['part done', 3, 4, 0.75],
    ['nothing known of the size', 3, 0, 0],
    ['complete', 4, 4, undefined],
  ])('progress: %s', async (_, done, total, expected) => {
    setup();
    store.onProgress({ id: 'f', done, total });
    expect(store.get().progress.get('f')).toBe(expected);
  });

  it('msgremoved drops the messages and every reference to them', async () => {
    await opened([msg('a', 1), msg('b', 2), msg('c', 3)]);
    store.toggleSelect('a');
    store.toggleSelect('c');
    store.setReply(msg('a', 1));
    store.set({ highlight: 'a' });
    store.onMsgRemoved({ conv: 'c1', ids: ['a'] });
    expect(ids()).toEqual(['b', 'c']);
    expect(store.get()).toMatchObject({ selected: ['c'], replyTo: null, highlight: null });
    store.setEditing(msg('c', 3));
    store.onMsgRemoved({ conv: 'c1', ids: ['c'] });
    expect(store.get()).toMatchObject({ selected: null, editing: null });
  });

  it('convcleared fetches the newest page again', async () => {
    const all = [msg('a', 1), msg('b', 2)];
    await opened(pager(all));
    store.setReply(msg('b', 2));
    all.splice(0, 2, msg('z', 9));
    await store.onConvCleared({ conv: 'c1' });
    expect(ids()).toEqual(['z']);
    expect(store.get().replyTo).toBeNull();
  });

  it('holds events that arrive while a page loads, then applies them', async () => {
    const page = deferred();
    setup({ messages: () => page.promise });
    const opening = store.open('c1');
    await settle();
    store.onStatus({ id: 'a', conv: 'c1', status: 'delivered', ts: 1 });
    store.onMessage(msg('n', 5));
    store.onMsgUpdate(msg('b', 2, { body: 'yeni' }));
    store.onMsgRemoved({ conv: 'c1', ids: ['c'] });
    page.resolve([msg('a', 1, { fromMe: true, status: 'sending' }), msg('b', 2), msg('c', 3)]);
    await opening;
    const list = store.get().msgs.get('c1');
    expect(list.map((m) => m.id)).toEqual(['a', 'b', 'n']);
    expect(list[0].status).toBe('delivered');
    expect(list[1].body).toBe('yeni');
  });
});

describe('paging through answers and failures', () => {
  // `fail(n)` says whether the n-th messages call (from 1) fails.
  function paged(all, fail) {
    let n = 0;
    const answer = pager(all);
    setup({
      messages: (args) => {
        n++;
        if (fail(n, args)) throw 'bağlantı yok';
        return answer(args);
      },
    });
  }
  const failed = (conv = 'c1', ch = null) => store.get().pageError.get(pageKey(conv, ch)) ?? null;
  const asked = () => fake.callsOf('messages').length;
  const both = [...history(90).map((m) => ({ ...m, ch: 'a' })), ...history(90).map((m) => ({ ...m, id: 'b' + m.id, ch: 'b' }))].sort((x, y) => x.ts - y.ts);
  const twoChannels = contact('c1', { group: { channels: ['a', 'b'].map((id) => ({ id, name: id, kind: 'text' })) } });
  let channelDown = true;

  it.each([
    [
      'only an empty answer ends paging',
      () => paged(history(PAGE), () => false),
      async () => {
        await store.open('c1');
        expect(store.get().hasMore.get('c1')).toBe(true);
        expect(await store.loadOlder('c1')).toBe(0);
        expect(store.get().hasMore.get('c1')).toBe(false);
        const before = asked();
        await store.loadOlder('c1');
        expect(asked()).toBe(before);
      },
    ],
    [
      'an error keeps paging and the retry in place loads the page',
      () => paged(history(100), (n) => n === 2),
      async () => {
        await store.open('c1');
        expect(await store.loadOlder('c1')).toBe(0);
        expect(store.get().hasMore.get('c1')).toBe(true);
        expect(failed()).toEqual({ first: false });
        await store.retryPage('c1');
        expect(ids()[0]).toBe('m1');
        expect(failed()).toBe(null);
      },
    ],
    [
      'an error then a later scroll asks again',
      () => paged(history(100), (n) => n === 2),
      async () => {
        await store.open('c1');
        await store.loadOlder('c1');
        expect(await store.loadOlder('c1')).toBe(40);
        expect(failed()).toBe(null);
        expect(store.get().hasMore.get('c1')).toBe(false);
      },
    ],
    [
      'a failed first page is asked again by the retry',
      () => paged(history(10), (n) => n === 1),
      async () => {
        await store.open('c1');
        expect(store.get().msgs.has('c1')).toBe(false);
        expect(failed()).toEqual({ first: true });
        await store.retryPage('c1');
        expect(ids()).toHaveLength(10);
        expect(failed()).toBe(null);
      },
    ],
    [
      "two channels: one channel's failure leaves the other paging, and its retry asks for its own page",
      () => paged(both, (n, { ch }) => ch === 'a' && channelDown),
      async () => {
        channelDown = true;
        store.onContact(twoChannels);
        await store.open('c1');
        await store.setChan('c1', 'a');
        expect(failed('c1', 'a')).toEqual({ first: true });
        expect(store.get().chanMore.get('c1#a')).toBe(undefined);
        await store.setChan('c1', 'b');
        expect(failed('c1', 'b')).toBe(null);
        expect(await store.loadOlder('c1')).toBe(30);
        expect(store.get().chanMore.get('c1#b')).toBe(false);
        await store.setChan('c1', 'a');
        expect(failed('c1', 'a')).toEqual({ first: true });
        channelDown = false;
        await store.retryPage('c1');
        expect(failed('c1', 'a')).toBe(null);
        expect(store.get().chanMore.get('c1#a')).toBe(true);
        expect(fake.callsOf('messages').at(-1).args).toMatchObject({ before: null, ch: 'a' });
      },
    ],
  ])('%s', async (_, arrange, act) => {
    arrange();
    await act();
  });

  it('a cleared chat whose new page fails shows nothing of what was cleared', async () => {
    paged(history(10), (n) => n === 2);
    await store.open('c1');
    await store.onConvCleared({ conv: 'c1' });
    expect(ids()).toEqual([]);
    expect(failed()).toEqual({ first: true });
  });
});

describe('laying a page into the loaded messages', () => {
  const at = (id, ts) => msg(id, ts, { body: 'yeni ' + id });
  const list = [msg('a', 10), msg('b', 10), msg('c', 20), msg('d', 30)];
  // Unique by id with the page's copy, in time order; of equal times a wholly older page's come first, else the list's.
  it.each([
    ['an older page that brings the first millisecond again', [at('y', 5), at('z', 8), at('a', 10), at('b', 10)], ['y', 'z', 'a', 'b', 'c', 'd']],
    ['an older page, answered newest first', [at('b', 10), at('a', 10), at('z', 8)], ['z', 'b', 'a', 'c', 'd']],
    ['a wholly older page ending at the first time', [at('z', 8), at('x', 10)], ['z', 'x', 'a', 'b', 'c', 'd']],
    ['a page whose message moved later in time', [at('z', 8), at('a', 25)], ['z', 'b', 'c', 'a', 'd']],
    ['a page holding a message further in', [at('z', 8), at('a', 10), at('c', 20)], ['z', 'b', 'a', 'c', 'd']],
    ['a newer page', [at('e', 30), at('f', 40)], ['a', 'b', 'c', 'd', 'e', 'f']],
    ['a page in the middle', [at('m', 15)], ['a', 'b', 'm', 'c', 'd']],
    ['a page of every message', [at('d', 30), at('c', 20), at('b', 10), at('a', 10)], ['b', 'a', 'c', 'd']],
    ['an empty page', [], ['a', 'b', 'c', 'd']],
  ])('lays in %s', (_, page, expected) => {
    const merged = mergeMessages(list, page);
    expect(merged.map((m) => m.id)).toEqual(expected);
    const fromPage = new Set(page.map((m) => m.id));
    expect(merged.filter((m) => fromPage.has(m.id)).every((m) => m.body === 'yeni ' + m.id)).toBe(true);
  });
});

describe('older pages and jumps', () => {
  it('loadOlder puts the older page in front and stops when none is left', async () => {
    setup({ messages: pager(history(100)) });
    await store.open('c1');
    expect(await store.loadOlder('c1')).toBe(40);
    expect(ids()[0]).toBe('m1');
    expect(store.get().hasMore.get('c1')).toBe(false);
    expect(await store.loadOlder('c1')).toBe(0);
  });

  it('loadOlder reaches the messages that share the oldest loaded millisecond', async () => {
    // A burst: m36 to m45 all at one time, the first page's edge among them.
    const all = history(100).map((m, i) => (i >= 35 && i < 45 ? { ...m, ts: 36 } : m));
    setup({ messages: pager(all) });
    await store.open('c1');
    expect(ids()[0]).toBe('m41');
    expect(await store.loadOlder('c1')).toBe(40);
    expect(ids()).toEqual(all.map((m) => m.id));
    // Five of that time were loaded already: five more than a page.
    expect(fake.callsOf('messages').at(-1).args).toMatchObject({ before: 37, limit: PAGE + 5 });
    expect(store.get().hasMore.get('c1')).toBe(false);
  });

  it('an older page fetched ahead goes in front at once, with every message of the oldest loaded millisecond', async () => {
    // A burst across the edge of the second page: m76 to m85 all at one time.
    const all = history(200).map((m, i) => (i >= 75 && i < 85 ? { ...m, ts: 76 } : m));
    setup({ messages: pager(all) });
    await store.open('c1');
    expect(await store.loadOlder('c1')).toBe(PAGE);
    // The third page is on its way while the second draws, asked with the five of that time already loaded.
    expect(fake.callsOf('messages').at(-1).args).toMatchObject({ before: 77, limit: PAGE + 5 });
    await settle();
    const loading = store.loadOlder('c1');
    expect(ids()).toHaveLength(PAGE * 3);
    expect(await loading).toBe(PAGE);
    while (await store.loadOlder('c1'));
    expect(ids()).toEqual(all.map((m) => m.id));
  });

  // 200 messages, two pages of them loaded and the next one fetched ahead; `asked` the pages asked for so far.
  const withPageAhead = async () => {
    const all = history(200);
    setup({ messages: pager(all) });
    await store.open('c1');
    await store.loadOlder('c1');
    await settle();
    return { all, asked: fake.callsOf('messages').length };
  };

  it('an event on the conversation throws the page fetched ahead away', async () => {
    const { all, asked } = await withPageAhead();
    // A message of the page fetched ahead changed meanwhile: that page is asked for again.
    all[50] = { ...all[50], body: 'düzenlendi' };
    store.onMsgUpdate(all[50]);
    await store.loadOlder('c1');
    expect(fake.callsOf('messages').length).toBe(asked + 2);
    expect(store.get().msgs.get('c1').find((m) => m.id === 'm51').body).toBe('düzenlendi');
  });

  it('receipts, changes and arrivals of loaded messages keep the page fetched ahead', async () => {
    const { all, asked } = await withPageAhead();
    const newest = all[199];
    store.onStatus({ id: newest.id, conv: 'c1', status: 'read' });
    store.onMsgUpdate({ ...all[150], body: 'düzenlendi' });
    store.onMessage(msg('yeni', 1000, { conv: 'c1' }));
    // Only the page after it is asked for: the one ahead went in front as it was.
    expect(await store.loadOlder('c1')).toBe(PAGE);
    expect(fake.callsOf('messages').length).toBe(asked + 1);
    const list = store.get().msgs.get('c1');
    expect(list.find((m) => m.id === newest.id).status).toBe('read');
    expect(list.find((m) => m.id === 'm151').body).toBe('düzenlendi');
    expect(list.at(-1).id).toBe('yeni');
  });

  it('jumpTo loads 40 pages back and highlights for 2.2 s', async () => {
    setup({ messages: pager(history(PAGE * 41)) });
    await store.open('c1');
    await store.jumpTo('c1', 'm1');
    // The newest page, 40 older ones and the next one fetched ahead.
    expect(fake.callsOf('messages')).toHaveLength(42);
    expect(store.get().highlight).toBe('m1');
    await vi.advanceTimersByTimeAsync(2199);
    expect(store.get().highlight).toBe('m1');
    await vi.advanceTimersByTimeAsync(1);
    expect(store.get().highlight).toBeNull();
  });

  it('jumpTo past 50 pages gives the toast', async () => {
    setup({ messages: pager(history(PAGE * 52)) });
    await store.open('c1');
    await store.jumpTo('c1', 'm1');
    // The newest page, 50 older ones and the next one fetched ahead.
    expect(fake.callsOf('messages')).toHaveLength(52);
    expect(store.get().toast).toBe('Mesaj bulunamadı (silinmiş olabilir)');
  });

  it('jumpTo stops as soon as a page adds nothing', async () => {
    setup({ messages: () => history(PAGE) });
    await store.open('c1');
    await store.jumpTo('c1', 'yok');
    expect(fake.callsOf('messages')).toHaveLength(2);
    expect(store.get().toast).toBe('Mesaj bulunamadı (silinmiş olabilir)');
  });

  it('jumpTo in a channel pages that channel by its own flag', async () => {
    const all = [...history(PAGE * 3).map((m) => ({ ...m, ch: 'duyuru' })), msg('main', 1000)];
    setup({ messages: pager(all) });
    store.onContact(channelGroup('c1'));
    await store.open('c1');
    await store.setChan('c1', 'duyuru');
    await store.jumpTo('c1', 'm1');
    expect(store.get().highlight).toBe('m1');
    expect(fake.callsOf('messages').slice(-2).map((c) => c.args.ch)).toEqual(['duyuru', 'duyuru']);
  });

  it('jumpToDate fetches enough to reach the message', async () => {
    setup({ messages: pager(history(500)), first_message_at: ['m100', 400] });
    await store.open('c1');
    await store.jumpToDate('c1', 12345);
    expect(fake.callsOf('first_message_at')[0].args).toEqual({ conv: 'c1', ch: null, ts: 12345 });
    expect(fake.callsOf('messages').at(-1).args).toEqual({ conv: 'c1', before: null, limit: 460, ch: null });
    expect(store.get().highlight).toBe('m100');
  });

  it('jumpToDate without an answer gives its toast', async () => {
    setup({ first_message_at: null });
    await store.jumpToDate('c1', 1);
    expect(store.get().toast).toBe('Bu tarihten sonra mesaj yok');
  });
});

describe('user actions', () => {
  it('send clears the reply once sent and keeps it when the send fails', async () => {
    let fail = true;
    setup({
      messages: [],
      send_message: ({ body }) => {
        if (fail) throw 'çevrimdışı';
        return msg('s1', 10, { body, fromMe: true });
      },
    });
    await store.open('c1');
    const reply = msg('r', 1);
    store.setReply(reply);
    await expect(store.send('merhaba')).rejects.toBe('çevrimdışı');
    expect(store.get().replyTo).toBe(reply);
    fail = false;
    await store.send('merhaba');
    expect(fake.callsOf('send_message').at(-1).args).toMatchObject({ conv: 'c1', replyTo: 'r', story: null, ch: null, x: null });
    expect(store.get().replyTo).toBeNull();
    expect(ids()).toEqual(['s1']);
  });

  it('a status and an update that come before the send answers are not lost', async () => {
    setup({
      messages: [],
      send_message: ({ body }) => {
        // The flush settles the message while the answer is still on its way.
        store.onMsgUpdate(msg('s1', 10, { body: body + '!', fromMe: true, status: 'sending' }));
        store.onStatus({ id: 's1', conv: 'c1', status: 'sent', ts: 11 });
        return msg('s1', 10, { body, fromMe: true, status: 'sending' });
      },
    });
    await store.open('c1');
    await store.send('merhaba');
    expect(store.get().msgs.get('c1')).toMatchObject([{ id: 's1', body: 'merhaba!', status: 'sent', ts: 11 }]);
  });

  it('sends to the shown channel of a group', async () => {
    setup({ messages: [], send_message: () => msg('s', 1, { ch: 'duyuru' }) });
    store.onContact(channelGroup('c1'));
    await store.open('c1');
    await store.setChan('c1', 'duyuru');
    await store.send('x');
    expect(fake.callsOf('send_message')[0].args.ch).toBe('duyuru');
  });

  it.each([
    ['only spaces added at the ends: nothing sent', '  eski  ', 0, 'eski'],
    ['a real change is saved', 'yeni', 1, 'yeni'],
  ])('saveEdit: %s', async (_, text, edits, body) => {
    setup({ messages: [msg('e', 1, { body: 'eski', fromMe: true })], edit_message: ({ body: b }) => msg('e', 1, { body: b }) });
    await store.open('c1');
    store.setEditing(store.get().msgs.get('c1')[0]);
    await store.saveEdit(text);
    expect(fake.callsOf('edit_message')).toHaveLength(edits);
    expect(store.get().msgs.get('c1')[0].body).toBe(body);
    expect(store.get().editing).toBeNull();
  });

  it('a failed edit keeps the old text, shows the error and stays under way', async () => {
    setup({
      messages: [msg('e', 1, { body: 'eski' })],
      edit_message: () => {
        throw 'mesaj bulunamadı';
      },
    });
    await store.open('c1');
    store.setEditing(store.get().msgs.get('c1')[0]);
    expect(await store.saveEdit('yeni')).toBe('mesaj bulunamadı');
    expect(store.get().msgs.get('c1')[0].body).toBe('eski');
    expect(store.get().toast).toBe('mesaj bulunamadı');
    expect(store.get().editing?.id).toBe('e');
  });

  it('sendFileBytes passes the channel header only in a channel', async () => {
    setup({ messages: [], send_file_bytes: msg('f', 1) });
    await store.open('c1');
    await store.sendFileBytes('a.txt', new Uint8Array(1));
    expect(fake.callsOf('send_file_bytes')[0].headers).toEqual({ 'x-conv': 'c1', 'x-name': 'a.txt' });
    expect(ids()).toEqual(['f']);
  });

  it('toggleSelect never leaves an empty selection', () => {
    setup();
    store.toggleSelect('a');
    expect(store.get().selected).toEqual(['a']);
    store.toggleSelect('a');
    expect(store.get().selected).toBeNull();
  });

  it('a toast clears 2.6 s after the latest one', async () => {
    setup();
    store.showToast('bir');
    await vi.advanceTimersByTimeAsync(2000);
    store.showToast('iki');
    await vi.advanceTimersByTimeAsync(2599);
    expect(store.get().toast).toBe('iki');
    await vi.advanceTimersByTimeAsync(1);
    expect(store.get().toast).toBeNull();
  });

  it('typing every 3 s shows without a gap and ends 5 to 5.1 s after the last', async () => {
    setup();
    for (let i = 0; i < 4; i++) {
      store.onTyping({ conv: 'c1', user: i === 0 ? 'U1' : null });
      await vi.advanceTimersByTimeAsync(3000);
      expect(store.get().typing.has('c1')).toBe(true);
    }
    expect(store.get().typingWho.get('c1')).toBe('U1');
    await vi.advanceTimersByTimeAsync(2099);
    expect(store.get().typing.has('c1')).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(store.get().typing.has('c1')).toBe(false);
  });

  it.each([
    ['the peer of a one-to-one chat', 'c1', 'U1', { conv: 'c1', sender: null }, false],
    ['the typing group member', 'g1', 'U1', { conv: 'g1', sender: 'U1' }, false],
    ['another group member', 'g1', 'U1', { conv: 'g1', sender: 'U2' }, true],
    ['another chat', 'c1', 'U1', { conv: 'c2', sender: null }, true],
  ])('a message from %s ends the typing shown, or not', (_, conv, typist, from, still) => {
    setup();
    store.onTyping({ conv, user: typist });
    store.onMessage(msg('n', 5, { fromMe: false, ...from }));
    expect(store.get().typing.has(conv)).toBe(still);
  });

  it('setConn changes only a loaded app', async () => {
    setup({ app_state: { registered: false, conn: 'offline' } });
    store.setConn('online');
    expect(store.get().app).toBeNull();
    await store.boot();
    store.setConn('connecting');
    expect(store.get().app.conn).toBe('connecting');
  });
});
