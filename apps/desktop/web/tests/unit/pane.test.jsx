import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import { createChatSearch, hitExcerpt } from '../../src/pane/chat_search.js';
import { footerNotice, paneSlots } from '../../src/pane/ChatPane.jsx';
import { groupPermissions } from '../../src/store/group_permissions.js';
import { subtitleText } from '../../src/pane/Header.jsx';
import { jumpCloser } from '../../src/pane/scroll.js';
import { forwardAll, forwardCandidates } from '../../src/rows/ForwardDialog.jsx';
import { selectionActions, SelectionBar } from '../../src/rows/SelectionBar.jsx';
import { readView } from '../../src/rows/read_view.js';
import { initialMainState, mainStore } from '../../src/store/main_store.js';
import { createFakeTransport, deferred } from '../support/fake_transport.js';
import { contact, msg } from '../support/views.js';

let fake;
beforeEach(() => {
  fake = createFakeTransport({});
  useTransport(fake);
  mainStore.set(initialMainState());
});
afterEach(() => vi.useRealTimers());

describe('in-chat search', () => {
  it('asks 200 ms after the last change and keeps only the latest answer', async () => {
    vi.useFakeTimers();
    const answers = { eski: deferred(), yeni: deferred() };
    fake.answers.search_messages = ({ query }) => answers[query].promise;
    const search = createChatSearch();
    search.setText('c1', 'es');
    await vi.advanceTimersByTimeAsync(150);
    search.setText('c1', 'eski');
    await vi.advanceTimersByTimeAsync(199);
    expect(fake.callsOf('search_messages')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    search.setText('c1', 'yeni');
    await vi.advanceTimersByTimeAsync(200);
    expect(fake.callsOf('search_messages').map((c) => c.args.query)).toEqual(['eski', 'yeni']);
    answers.yeni.resolve([msg('n', 2)]);
    await vi.advanceTimersByTimeAsync(0);
    answers.eski.resolve([msg('o', 1)]);
    await vi.advanceTimersByTimeAsync(0);
    expect(search.get().hits.map((h) => h.id)).toEqual(['n']);
  });

  it('counts a failure as no hits and sends nothing for blank text', async () => {
    vi.useFakeTimers();
    fake.answers.search_messages = () => Promise.reject('hata');
    const search = createChatSearch();
    search.setText('c1', '   ');
    await vi.advanceTimersByTimeAsync(500);
    expect(fake.callsOf('search_messages')).toHaveLength(0);
    search.setText('c1', 'x');
    await vi.advanceTimersByTimeAsync(500);
    expect(search.get().hits).toEqual([]);
  });

  it('cuts the excerpt 40 before and 80 after the match, at the original positions', () => {
    const body = 'a'.repeat(50) + 'İSTANBUL' + 'b'.repeat(100);
    const cut = hitExcerpt(body, 'istanbul');
    expect(cut).toEqual({ cut: true, before: 'a'.repeat(40), match: 'İSTANBUL', after: 'b'.repeat(80) });
    expect(hitExcerpt('kısa metin', 'yok')).toEqual({ cut: false, before: 'kısa metin', match: '', after: '' });
  });
});

describe('scrolling', () => {
  it.each([
    ['a near highlight scrolls smoothly all the way', 300, 0],
    ['a far one below comes to within one view first', 5000, 4600],
    ['a far one above as well', -5000, -4600],
  ])('%s', (_, offset, jump) => {
    expect(jumpCloser(offset, 400)).toBe(jump);
  });
});

describe('footer and header', () => {
  const group = (extra = {}, me = { user: 'ME', admin: false }) =>
    contact('g', { name: 'Aile', group: { members: [me, { user: 'zeki', admin: true }, { user: 'ali', admin: false }], createdBy: 'zeki', left: false, ...extra } });
  const notice = (conv, ch = null) => footerNotice(conv, conv.group ? groupPermissions(conv, 'ME', ch, 0) : null)?.text ?? 'composer';

  it.each([
    ['a blocked contact', contact('c', { blocked: true }), 'Bu kişiyi engelledin. Mesajları ve aramaları sana ulaşmaz.'],
    ['a left group', group({ left: true }), 'Bu grubun üyesi olmadığın için mesaj gönderemezsin.'],
    ['a muted member', group({}, { user: 'ME', admin: false, muted_until: 5 }), 'Bu grupta sessize alındın; şimdilik yazamazsın.'],
    ['only admins send', group({ onlyAdminsSend: true }), 'Bu grupta yalnızca yöneticiler mesaj gönderebilir.'],
    ['a contact', contact('c'), 'composer'],
  ])('%s', (_, conv, text) => {
    expect(notice(conv)).toBe(text);
  });

  it('tells an announce channel from the composer by role', () => {
    const channels = [{ id: 'd', name: 'Duyuru', kind: 'announce', admins_only: false }];
    expect(notice(group({ channels }), 'd')).toBe('Bu kanala yazma iznin yok (yalnızca yöneticiler ya da seçili üyeler yazabilir).');
    expect(notice(group({ channels }, { user: 'ME', admin: true }), 'd')).toBe('composer');
  });

  it('writes the subtitle', () => {
    const convs = new Map([
      ['zeki', contact('zeki', { name: 'Zeki' })],
      ['ali', contact('ali', { name: 'Ali' })],
    ]);
    const sub = (conv, extra = {}) => subtitleText({ conv, ownId: 'ME', convs, typing: false, typist: null, presence: null, now: 0, ...extra });
    expect(sub(group())).toBe('Ali, Zeki, Sen');
    expect(sub(group({ left: true }))).toBe('Bu grubun üyesi değilsin');
    expect(sub(group(), { typing: true, typist: 'ali' })).toBe('Ali yazıyor…');
    expect(sub(contact('c'), { typing: true })).toBe('yazıyor…');
    expect(sub(contact('ME'))).toBe('🔒 Yalnızca sen görürsün · bu bilgisayarda şifreli');
    expect(sub(contact('c', { username: 'ayse' }), { presence: { online: true } })).toBe('çevrimiçi');
    expect(sub(contact('c', { username: 'ayse', blocked: true }), { presence: { online: true } })).toBe('🔒 Uçtan uca şifreli · @ayse');
    expect(sub(contact('abcd1234'))).toBe('🔒 Uçtan uca şifreli · abcd-1234');
  });
});

describe('selection', () => {
  const list = [
    msg('b', 2, { kind: 'file', body: '', file: { name: 'f', mime: 'a/b', size: 1 } }),
    msg('a', 1),
    msg('gone', 3, { deleted: true, body: '' }),
    msg('once', 4, { kind: 'file', body: '', once: true, file: { name: 'p', mime: 'image/jpeg', size: 1 } }),
    msg('call', 5, { kind: 'call', body: 'Giden sesli arama' }),
  ].map(readView);

  it('forwards only texts and files that are neither deleted nor view-once, in time order', () => {
    expect(selectionActions(list)).toEqual({ copy: ['mesaj a', 'Giden sesli arama'], forward: ['a', 'b'] });
    expect(selectionActions([list[2], list[3]]).forward).toEqual([]);
  });

  it('copies the bodies joined by line breaks and ends the selection', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    const root = document.createElement('div');
    document.body.append(root);
    mainStore.set({ selected: ['a', 'b', 'c'] });
    const msgs = [msg('a', 1), msg('b', 2), msg('c', 3)];
    act(() => render(<SelectionBar ids={['a', 'b', 'c']} msgs={msgs} conv={contact('c1')} />, root));
    const copy = [...root.querySelectorAll('button')].find((b) => b.textContent === 'Kopyala');
    await act(async () => copy.click());
    expect(writeText).toHaveBeenCalledWith('mesaj a\nmesaj b\nmesaj c');
    expect([mainStore.get().toast, mainStore.get().selected]).toEqual(['3 mesaj kopyalandı', null]);
    act(() => render(null, root));
    root.remove();
    vi.unstubAllGlobals();
  });
});

describe('forwarding', () => {
  it('lists Saved Messages first, then chats with a last message by time, without blocked ones or groups one cannot post in', () => {
    const convs = new Map(
      [
        contact('old', { name: 'Eski', lastTs: 5 }),
        contact('new', { name: 'Yeni', lastTs: 9 }),
        contact('none', { name: 'Boş', lastTs: 0 }),
        contact('blocked', { name: 'Engelli', lastTs: 20, blocked: true }),
        contact('quiet', { name: 'Sessiz', lastTs: 30, group: { members: [{ user: 'ME', admin: false }], onlyAdminsSend: true } }),
        contact('open', { name: 'Açık', lastTs: 1, group: { members: [{ user: 'ME', admin: false }] } }),
      ].map((c) => [c.userId, c]),
    );
    expect(forwardCandidates(convs, 'ME', '').map((c) => c.userId)).toEqual(['ME', 'new', 'old', 'open']);
    expect(forwardCandidates(convs, 'ME', 'YEN').map((c) => c.userId)).toEqual(['new']);
  });

  it('sends two messages to two chats as four commands, chat by chat', async () => {
    fake.answers.forward_message = ({ id, to }) => msg(id + to, 1, { conv: to });
    const result = await forwardAll(['m1', 'm2'], ['a', 'b']);
    expect(fake.callsOf('forward_message').map((c) => [c.args.id, c.args.to])).toEqual([
      ['m1', 'a'],
      ['m2', 'a'],
      ['m1', 'b'],
      ['m2', 'b'],
    ]);
    expect(result.failed).toBe(0);
  });
});

describe('the pane', () => {
  it('draws the open chat: header, top note, one day separator per day, every row, and the calendar from a separator', async () => {
    fake.answers.message_days = [];
    const root = document.createElement('div');
    document.body.append(root);
    const day = new Date('2026-06-10T10:00').getTime();
    const msgs = [msg('a', day), msg('b', day + 60000, { fromMe: true, status: 'read' }), msg('c', day + 86400000)];
    mainStore.set({ active: 'c1', convs: new Map([['c1', contact('c1', { name: 'Ayşe' })]]), msgs: new Map([['c1', msgs]]) });
    const { ChatPane } = await import('../../src/pane/ChatPane.jsx');
    act(() => render(<ChatPane />, root));
    expect(root.querySelector('.header-title').textContent).toBe('Ayşe');
    expect(root.querySelector('.top-note').textContent).toBe('Uçtan uca şifreli · sunucu dahil hiç kimse okuyamaz');
    expect(root.querySelectorAll('.day-separator')).toHaveLength(2);
    expect([...root.querySelectorAll('.bubble-row')].map((r) => r.dataset.id)).toEqual(['a', 'b', 'c']);
    await act(async () => root.querySelector('.day-separator').click());
    expect(root.querySelector('.calendar')).not.toBeNull();
    act(() => render(null, root));
    root.remove();
  });

  it('places the call bar after the pins in a group not left, and the drop zone where the user may post', async () => {
    fake.answers.app_state = { userId: 'ME' };
    await mainStore.refreshApp();
    vi.spyOn(paneSlots, 'callBar', 'get').mockReturnValue((conv) => <div class="call-slot">{conv.userId}</div>);
    vi.spyOn(paneSlots, 'dropZone', 'get').mockReturnValue((conv) => <div class="drop-slot">{conv.userId}</div>);
    const group = (extra) => contact('g', { group: { members: [{ user: 'ME', admin: false }], left: false, onlyAdminsSend: false, rules: 'Saygı', rulesPinned: true, ...extra } });
    const root = document.createElement('div');
    document.body.append(root);
    const { ChatPane } = await import('../../src/pane/ChatPane.jsx');
    const shown = (conv) => {
      mainStore.set({ active: conv.userId, convs: new Map([[conv.userId, conv]]), msgs: new Map([[conv.userId, []]]) });
      act(() => render(<ChatPane />, root));
      const pane = root.querySelector('.chat-pane');
      return [...pane.children].map((el) => el.classList[0]).filter((c) => ['pin-bar', 'call-slot', 'message-list', 'drop-slot'].includes(c));
    };
    expect(shown(group())).toEqual(['pin-bar', 'call-slot', 'message-list', 'drop-slot']);
    expect(shown(group({ onlyAdminsSend: true }))).toEqual(['pin-bar', 'call-slot', 'message-list']);
    expect(shown(group({ left: true }))).toEqual(['message-list']);
    expect(shown(contact('c1'))).toEqual(['message-list', 'drop-slot']);
    act(() => render(null, root));
    root.remove();
  });

  it('lets the rows take the pointer again only once the list has not scrolled for a while', async () => {
    vi.useFakeTimers();
    const root = document.createElement('div');
    document.body.append(root);
    const msgs = Array.from({ length: 50 }, (_, i) => msg(`m${i}`, 1781078400000 + i * 60000));
    mainStore.set({ active: 'c1', convs: new Map([['c1', contact('c1')]]), msgs: new Map([['c1', msgs]]) });
    const { ChatPane } = await import('../../src/pane/ChatPane.jsx');
    const { SCROLL_CALM_MS } = await import('../../src/pane/MessageList.jsx');
    act(() => render(<ChatPane />, root));
    const list = root.querySelector('.message-list');
    const scroll = () => act(() => list.dispatchEvent(new Event('scroll')));
    scroll();
    expect(list.classList.contains('scrolling')).toBe(true);
    vi.advanceTimersByTime(SCROLL_CALM_MS - 1);
    scroll();
    vi.advanceTimersByTime(SCROLL_CALM_MS - 1);
    expect(list.classList.contains('scrolling')).toBe(true);
    vi.advanceTimersByTime(1);
    expect(list.classList.contains('scrolling')).toBe(false);
    // Leaving the chat while it scrolls leaves no timer behind.
    scroll();
    act(() => render(null, root));
    expect(vi.getTimerCount()).toBe(0);
    root.remove();
  });

  it('draws only the newest rows of a long history, the rest standing in as padding', async () => {
    const root = document.createElement('div');
    document.body.append(root);
    const start = new Date('2026-06-10T08:00').getTime();
    const msgs = Array.from({ length: 2000 }, (_, i) => msg(`m${i}`, start + i * 60000));
    mainStore.set({ active: 'c1', convs: new Map([['c1', contact('c1')]]), msgs: new Map([['c1', msgs]]) });
    const { ChatPane } = await import('../../src/pane/ChatPane.jsx');
    act(() => render(<ChatPane />, root));
    const rows = [...root.querySelectorAll('.bubble-row')].map((r) => r.dataset.id);
    expect(rows.length).toBeLessThan(40);
    expect(rows.at(-1)).toBe('m1999');
    // What is not drawn is there as height: rows of 56 px and a separator of 40 px each until measured.
    const drawnDays = root.querySelectorAll('.day-separator').length;
    const above = 56 * (2000 - rows.length) + 40 * (2 - drawnDays);
    expect(root.querySelector('.list-items').style.paddingTop).toBe(`${above}px`);
    act(() => render(null, root));
    root.remove();
  });
});
