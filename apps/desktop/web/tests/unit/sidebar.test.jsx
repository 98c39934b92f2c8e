import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import { normalizeLook } from '../../src/appearance/look.js';
import { ChatRow } from '../../src/sidebar/ChatRow.jsx';
import { HitExcerpt } from '../../src/sidebar/Hits.jsx';
import { createSidebarStore } from '../../src/sidebar/sidebar_store.js';
import { dragWidth } from '../../src/sidebar/width.js';
import { rowWindow } from '../../src/ui/window_rows.js';
import { createFakeTransport, deferred } from '../support/fake_transport.js';
import { contact } from '../support/views.js';

let root;
beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(() => {
  act(() => render(null, root));
  root.remove();
  vi.useRealTimers();
});

const NOW = 1_000_000;
function row(view, props = {}) {
  act(() =>
    render(<ChatRow view={contact('c', { lastTs: NOW - 1000, ...view })} ownId="ME" now={NOW} typing={false} typist={null} online={false} onOpen={() => {}} {...props} />, root),
  );
  const q = (selector) => root.querySelector(selector);
  return {
    bold: q('.chat-row').classList.contains('unread'),
    preview: q('.row-preview').textContent,
    previewKind: q('.row-preview').className.replace('row-preview ', ''),
    count: q('.badge.count')?.textContent ?? null,
    dot: !!q('.badge.dot'),
    mention: !!q('.badge.mention'),
    subdued: root.querySelectorAll('.badge.subdued').length,
  };
}

describe('chat-list rows', () => {
  it('counts above 99 as "99+", a marked chat without count as a dot', () => {
    expect(row({ unread: 150 }).count).toBe('99+');
    expect(row({ unread: 99 }).count).toBe('99');
    expect(row({ markedUnread: true })).toMatchObject({ count: null, dot: true, bold: true });
  });

  it('a muted unread chat is not bold and its badges are subdued', () => {
    expect(row({ unread: 3, mentioned: true, mutedUntil: NOW + 1 })).toMatchObject({ bold: false, subdued: 2 });
    expect(row({ unread: 3, mutedUntil: NOW - 1 })).toMatchObject({ bold: true, subdued: 0 });
  });

  it('shows "@" only while unread', () => {
    expect(row({ mentioned: true, unread: 1 }).mention).toBe(true);
    expect(row({ mentioned: true, unread: 0 }).mention).toBe(false);
  });

  it.each([
    ['a group typist by name', { group: {}, lastBody: 'x' }, { typing: true, typist: 'Deniz' }, 'Deniz yazıyor…', 'typing'],
    ['someone typing in a one-to-one chat', { lastBody: 'x' }, { typing: true, typist: 'Deniz' }, 'yazıyor…', 'typing'],
    ['a group whose typist is unknown', { group: {} }, { typing: true }, 'yazıyor…', 'typing'],
    ['an own last message', { lastBody: 'Selam', lastFromMe: true }, {}, 'Sen: Selam', 'plain'],
    ['no last message', { lastBody: null, lastFromMe: true }, {}, 'Uçtan uca şifreli sohbet', 'muted'],
    ['a peer message', { lastBody: 'Merhaba' }, {}, 'Merhaba', 'plain'],
  ])('previews %s', (_, view, props, preview, kind) => {
    expect(row(view, props)).toMatchObject({ preview, previewKind: kind });
  });

  it('marks the hit between text nodes', () => {
    act(() => render(<HitExcerpt text="Yarın İSTANBUL’a" query="istanbul" author="Sen" />, root));
    const span = root.querySelector('.hit-excerpt');
    expect(span.querySelector('mark').textContent).toBe('İSTANBUL');
    expect(span.textContent).toBe('Sen: Yarın İSTANBUL’a');
    expect([...span.childNodes].every((n) => n.nodeType === 3 || n.nodeName === 'MARK')).toBe(true);
  });
});

describe('message search', () => {
  let fake;
  let sidebar;
  beforeEach(() => {
    vi.useFakeTimers();
    fake = createFakeTransport({});
    useTransport(fake);
    sidebar = createSidebarStore({ settings: { get: () => ({ s: {} }) } });
  });
  const hit = (id) => ({ id, conv: 'c', body: 'ankara', ts: 1 });

  it('sends nothing for one character and waits 250 ms after the last change', async () => {
    fake.answers.search_all = [hit('h1')];
    sidebar.setSearch(' a ');
    await vi.advanceTimersByTimeAsync(1000);
    expect(fake.callsOf('search_all')).toHaveLength(0);
    sidebar.setSearch('an');
    await vi.advanceTimersByTimeAsync(200);
    sidebar.setSearch('ank');
    await vi.advanceTimersByTimeAsync(249);
    expect(fake.callsOf('search_all')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.callsOf('search_all').map((c) => c.args.query)).toEqual(['ank']);
    expect(sidebar.get().hits).toEqual([hit('h1')]);
  });

  it('a failure gives no hits', async () => {
    fake.answers.search_all = () => {
      throw 'zaman aşımı';
    };
    sidebar.setSearch('ankara');
    await vi.advanceTimersByTimeAsync(250);
    expect(sidebar.get().hits).toEqual([]);
  });

  it('applies only the latest answer, and none after the field is cleared', async () => {
    const answers = { an: deferred(), ank: deferred(), anka: deferred() };
    fake.answers.search_all = ({ query }) => answers[query].promise;
    sidebar.setSearch('an');
    await vi.advanceTimersByTimeAsync(250);
    sidebar.setSearch('ank');
    await vi.advanceTimersByTimeAsync(250);
    answers.ank.resolve([hit('new')]);
    await vi.advanceTimersByTimeAsync(0);
    answers.an.resolve([hit('old')]);
    await vi.advanceTimersByTimeAsync(0);
    expect(sidebar.get().hits).toEqual([hit('new')]);

    sidebar.setSearch('anka');
    await vi.advanceTimersByTimeAsync(250);
    sidebar.setSearch('');
    answers.anka.resolve([hit('late')]);
    await vi.advanceTimersByTimeAsync(0);
    expect(sidebar.get().hits).toEqual([]);
  });
});

describe('width and look', () => {
  it.each([
    [500, 400, 275],
    [1600, 900, 620],
    [1600, 100, 300],
    [1000, 412.6, 413],
  ])('a %i px window and a drag to %d gives %i', (win, x, width) => {
    expect(dragWidth(x, win)).toBe(width);
  });

  it('clamps sizes and gives a non-number its default', () => {
    expect(normalizeLook({ avatar: 100, sidebarW: '420', rowPad: NaN, nameSize: 11 })).toMatchObject({
      avatar: 72,
      sidebarW: 380,
      rowPad: 10,
      nameSize: 12,
    });
    expect(normalizeLook('bozuk')).toMatchObject({ avatar: 48, density: 'standard' });
  });
});

describe('rows in view', () => {
  it.each([
    ['unsized: the first rows', { count: 2000, rowHeight: 0, scrollTop: 0, viewHeight: 0 }, { from: 0, to: 60 }],
    ['the top', { count: 2000, rowHeight: 68, scrollTop: 0, viewHeight: 680 }, { from: 0, to: 18 }],
    ['the middle', { count: 2000, rowHeight: 68, scrollTop: 68 * 100 + 30, viewHeight: 680 }, { from: 92, to: 118 }],
    ['the end', { count: 2000, rowHeight: 68, scrollTop: 68 * 1995, viewHeight: 680 }, { from: 1987, to: 2000 }],
    ['above the block', { count: 5, rowHeight: 68, scrollTop: -200, viewHeight: 680 }, { from: 0, to: 5 }],
  ])('%s', (_, input, expected) => expect(rowWindow(input)).toEqual(expected));
});
