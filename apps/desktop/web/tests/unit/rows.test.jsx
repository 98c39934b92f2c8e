import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTransport } from '../../src/api/transport.js';
import { MessageRow } from '../../src/rows/MessageRow.jsx';
import { fillMenuSlot, messageMenuItems } from '../../src/rows/message_menu.js';
import { readView } from '../../src/rows/read_view.js';
import { initialMainState, mainStore } from '../../src/store/main_store.js';
import { menuStore } from '../../src/ui/menu_store.js';
import { createFakeTransport } from '../support/fake_transport.js';
import { contact, msg } from '../support/views.js';

let root;
let fake;
beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
  fake = createFakeTransport({});
  useTransport(fake);
  mainStore.set(initialMainState());
});
afterEach(() => {
  act(() => render(null, root));
  root.remove();
  menuStore.set({ menu: null });
});

const peer = contact('c1', { name: 'Ayşe' });
const group = contact('g1', { name: 'Aile', group: { members: [{ user: 'ME', admin: true }, { user: 'ali', admin: false }] } });
const convs = new Map([
  ['c1', peer],
  ['ali', contact('ali', { name: 'Ali' })],
]);

function row(m, props = {}) {
  act(() => render(<MessageRow msg={m} conv={peer} first last ownId="ME" convs={convs} now={0} {...props} />, root));
  return root.querySelector('.row');
}

describe('rows', () => {
  it.each([
    ['👍👍', 'jumbo jumbo-2'],
    ['7', null],
    ['😀😀😀😀', null],
  ])('draws %s at its size', (body, size) => {
    const bubble = row(msg('m1', 1, { body })).querySelector('.bubble');
    expect(bubble.className.includes('jumbo')).toBe(size !== null);
    if (size) expect(bubble.className).toContain(size);
  });

  it('draws system and call lines', () => {
    expect(row(msg('s', 1, { kind: 'system', body: '{"t":"created","by":"ali"}' })).textContent).toBe('Ali grubu oluşturdu');
    expect(row(msg('s', 1, { kind: 'system', body: 'bozuk' })).textContent).toBe('');
    const missed = row(msg('c', 1, { kind: 'call', body: 'Cevapsız sesli arama' }));
    expect([missed.classList.contains('missed'), missed.querySelector('.call-icon').textContent]).toEqual([true, '📞']);
    const out = row(msg('c', 1, { kind: 'call', body: 'Giden görüntülü arama · 02:15' }));
    expect([out.classList.contains('missed'), out.querySelector('.call-icon').textContent, out.querySelector('.call-text').textContent]).toEqual([
      false,
      '🎥',
      'Giden görüntülü arama · 02:15',
    ]);
  });

  it.each([
    ['someone else deleted for everyone', { deletedBy: 'c1' }, peer, 'Bu mesaj silindi'],
    ['the user deleted their own', { fromMe: true, deletedBy: 'ME' }, peer, 'Bu mesajı sildin'],
    ['the user deleted as admin', { sender: 'ali', deletedBy: 'ME' }, group, 'Bu mesajı yönetici olarak sildin'],
    ['another admin deleted it', { sender: 'ali', deletedBy: 'c1' }, group, 'Ayşe (yönetici) bu mesajı sildi'],
  ])('deleted: %s', (_, extra, conv, text) => {
    const drawn = row(msg('d', 1, { deleted: true, body: '', edited: true, reply: { id: 'x', author: 'c1', snippet: 's' }, ...extra }), { conv });
    expect(drawn.querySelector('.deleted-text').textContent).toBe('🚫 ' + text);
    expect(drawn.querySelector('.quote')).toBeNull();
    expect(drawn.querySelector('.edited')).toBeNull();
  });

  it('shows a bad row as an empty line and keeps the others', () => {
    // A view whose reading throws stands for any render error inside one row.
    const bad = msg('bad', 1, { kind: 'file', file: { name: 'x', size: 1, mime: 'a/b' } });
    Object.defineProperty(bad, 'body', {
      get() {
        throw new Error('crafted');
      },
    });
    act(() =>
      render(
        <div>
          <MessageRow msg={bad} conv={peer} first last ownId="ME" convs={convs} now={0} />
          <MessageRow msg={msg('ok', 2)} conv={peer} first last ownId="ME" convs={convs} now={0} />
        </div>,
        root,
      ),
    );
    expect(root.querySelector('[data-id="bad"]').className).toBe('row empty-row');
    expect(root.querySelector('[data-id="ok"]').textContent).toContain('mesaj ok');
  });

  it('shows a file as its name and size and a poll as its body', () => {
    expect(row(msg('f', 1, { kind: 'file', body: '', file: { name: 'rapor.pdf', mime: 'application/pdf', size: 2048 } })).textContent).toContain('rapor.pdf · 2.0 KB');
    expect(row(msg('p', 1, { body: 'Nereye?', x: { poll: { options: ['a', 'b'] } } })).querySelector('.text').textContent).toBe('Nereye?');
  });

  it('marks own statuses and retries a failed send', async () => {
    fake.answers.retry_message = null;
    expect(row(msg('s', 1, { fromMe: true, status: 'delivered' })).querySelector('.status').className).toBe('status delivered');
    const failed = row(msg('s', 1, { fromMe: true, status: 'failed' })).querySelector('.status.failed');
    expect(failed.title).toBe('Gönderilemedi — tekrar dene');
    await act(async () => failed.click());
    expect(fake.callsOf('retry_message')).toEqual([{ cmd: 'retry_message', args: { id: 's' } }]);
  });

  it('orders reaction chips by first appearance and toggles the own one', async () => {
    const m = msg('r', 1, { reactions: { a: '❤️', ME: '👍', b: '❤️' } });
    fake.answers.react = ({ id }) => ({ ...m, id, reactions: { a: '❤️', b: '❤️' } });
    const chips = [...row(m).querySelectorAll('.reaction')];
    expect(chips.map((c) => [c.textContent, c.title])).toEqual([
      ['❤️2', 'Sen de tepki ver'],
      ['👍', 'Tepkini kaldır'],
    ]);
    await act(async () => chips[1].click());
    await act(async () => chips[0].click());
    expect(fake.callsOf('react').map((c) => c.args)).toEqual([
      { id: 'r', emoji: null },
      { id: 'r', emoji: '❤️' },
    ]);
  });

  it('toggles selection instead of opening the menu in selection mode', () => {
    mainStore.set({ selected: ['x'] });
    const drawn = row(msg('m1', 1), { selecting: true });
    act(() => drawn.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true })));
    expect(menuStore.get().menu).toBeNull();
    expect(mainStore.get().selected).toEqual(['x', 'm1']);
    act(() => drawn.querySelector('.bubble').click());
    expect(mainStore.get().selected).toEqual(['x']);
  });

  it('opens the menu with the quick reactions on right click', () => {
    act(() => row(msg('m1', 1)).dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5, clientY: 6 })));
    const menu = menuStore.get().menu;
    expect([menu.x, menu.y, menu.owner, menu.header !== null]).toEqual([5, 6, 'm1', true]);
  });
});

describe('message menu', () => {
  const labels = (m, conv = peer) => messageMenuItems({ m: readView(m), raw: m, conv, ownId: 'ME' }).map((i) => i.label);
  // The delete dialog's screen has filled its slot.
  let emptySlot;
  beforeEach(() => {
    emptySlot = fillMenuSlot('delete', () => [{ onClick: () => {} }]);
  });
  afterEach(() => emptySlot());

  it.each([
    ['a received text', msg('a', 1), ['Yanıtla', 'Kopyala', "Kayıtlı Mesajlar'a kaydet", 'İlet…', 'Seç', 'Sil…']],
    ['an own text', msg('a', 1, { fromMe: true }), ['Yanıtla', 'Kopyala', 'Düzenle', "Kayıtlı Mesajlar'a kaydet", 'İlet…', 'Seç', 'Sil…']],
    ['a deleted message', msg('a', 1, { deleted: true, body: '' }), ['Seç', 'Sil…']],
    ['a call', msg('a', 1, { kind: 'call', body: 'Giden sesli arama' }), ['Sil…']],
    ['a system line', msg('a', 1, { kind: 'system', body: '{}' }), ['Yanıtla', 'Kopyala', 'Seç', 'Sil…']],
    ['a view-once photo', msg('a', 1, { kind: 'file', body: '', once: true, file: { name: 'p', mime: 'image/jpeg', size: 1, local: true } }), ['Yanıtla', 'Seç', 'Sil…']],
    ['a sticker pack', msg('a', 1, { kind: 'pack', body: 'paket' }), ['Yanıtla', 'Seç', 'Sil…']],
  ])('%s', (_, m, expected) => {
    expect(labels(m)).toEqual(expected);
  });

  it('offers no saving to Saved Messages inside it', () => {
    expect(labels(msg('a', 1), contact('ME'))).not.toContain("Kayıtlı Mesajlar'a kaydet");
  });

  it('starts the selection and the forwarding with this message', () => {
    const items = messageMenuItems({ m: readView(msg('a', 1)), raw: msg('a', 1), conv: peer, ownId: 'ME' });
    items.find((i) => i.label === 'İlet…').onClick();
    items.find((i) => i.label === 'Seç').onClick();
    expect([mainStore.get().forwarding, mainStore.get().selected]).toEqual([['a'], ['a']]);
  });

  it('copies with the async clipboard', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    const items = messageMenuItems({ m: readView(msg('a', 1)), raw: msg('a', 1), conv: peer, ownId: 'ME' });
    await items.find((i) => i.label === 'Kopyala').onClick();
    expect(writeText).toHaveBeenCalledWith('mesaj a');
    expect(mainStore.get().toast).toBe('Kopyalandı');
    vi.unstubAllGlobals();
  });
});
