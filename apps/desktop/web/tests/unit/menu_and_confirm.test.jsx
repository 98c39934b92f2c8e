import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mainStore } from '../../src/store/main_store.js';
import { ConfirmDialog } from '../../src/ui/ConfirmDialog.jsx';
import { DialogHost } from '../../src/ui/DialogHost.jsx';
import { registerDialog } from '../../src/ui/dialogs.js';
import { ask, closeMenu, menuStore, openMenu, placeMenu } from '../../src/ui/menu_store.js';
import { PopupMenu } from '../../src/ui/PopupMenu.jsx';

let root;

function Layers() {
  return (
    <>
      <DialogHost />
      <PopupMenu />
      <ConfirmDialog />
    </>
  );
}

beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
  act(() => render(<Layers />, root));
});

afterEach(() => {
  act(() => {
    menuStore.get().confirm?.resolve(null);
    closeMenu();
    mainStore.setModal(null);
  });
  act(() => render(null, root));
  root.remove();
});

const press = (target) => target.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
const escape = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
const $ = (selector) => root.querySelector(selector);
const texts = (selector) => [...root.querySelectorAll(selector)].map((node) => node.textContent);

describe('popup menu', () => {
  it.each([
    ['fits as asked', { x: 100, y: 50 }, { x: 100, y: 50 }],
    ['bottom-right corner: moved inside, 8 px from the edges', { x: 790, y: 590 }, { x: 592, y: 382 }],
    ['never past the left or top edge', { x: 5, y: 5 }, { x: 5, y: 5 }],
  ])('placement: %s', (_, point, expected) => {
    expect(placeMenu(point, { width: 200, height: 210 }, { width: 800, height: 600 })).toEqual(expected);
  });

  it('draws the header, then the entries; choosing one closes the menu first', () => {
    const order = [];
    const onClick = vi.fn(() => order.push(menuStore.get().menu === null ? 'closed' : 'open'));
    act(() => openMenu({ x: 1, y: 1 }, [{ label: 'Yanıtla', onClick }, { label: 'Sil', danger: true, onClick() {} }], <div class="quick">👍</div>));
    expect($('.popup-menu').firstElementChild.className).toBe('quick');
    expect(texts('.menu-item')).toEqual(['Yanıtla', 'Sil']);
    expect($('.menu-item.danger').textContent).toBe('Sil');
    act(() => $('.menu-item').click());
    expect(order).toEqual(['closed']);
    expect($('.popup-menu')).toBeNull();
  });

  it('a second menu replaces the first', () => {
    act(() => openMenu({ x: 1, y: 1 }, [{ label: 'Bir' }]));
    act(() => openMenu({ x: 2, y: 2 }, [{ label: 'İki' }], null, 'm7'));
    expect(texts('.menu-item')).toEqual(['İki']);
    expect(menuStore.get().menu.owner).toBe('m7');
  });

  it.each([
    ['a press outside', () => press(document.body)],
    ['the window losing focus', () => window.dispatchEvent(new Event('blur'))],
    ['a resize', () => window.dispatchEvent(new Event('resize'))],
    ['Escape', escape],
  ])('closes on %s', (_, close) => {
    act(() => openMenu({ x: 1, y: 1 }, [{ label: 'Bir' }]));
    act(close);
    expect(menuStore.get().menu).toBeNull();
  });

  it('a press inside keeps it open', () => {
    act(() => openMenu({ x: 1, y: 1 }, [{ label: 'Bir' }]));
    act(() => press($('.menu-item')));
    expect(menuStore.get().menu).not.toBeNull();
  });
});

describe('confirmation', () => {
  const buttons = [
    { label: 'Sil', value: 'delete', danger: true },
    { label: 'Arşivle', value: 'archive', primary: true },
  ];

  it('shows the buttons in order, then "İptal", with the first focused', () => {
    act(() => {
      ask('Sohbet silinsin mi?', 'Geri alınamaz.', buttons);
    });
    expect(texts('.confirm-buttons button')).toEqual(['Sil', 'Arşivle', 'İptal']);
    expect(document.activeElement.textContent).toBe('Sil');
    expect($('.confirm-buttons .danger').textContent).toBe('Sil');
    expect($('.confirm-buttons .primary').textContent).toBe('Arşivle');
  });

  it.each([
    ['a button gives its value', () => root.querySelectorAll('.confirm-buttons button')[1].click(), 'archive'],
    ['"İptal" gives null', () => root.querySelectorAll('.confirm-buttons button')[2].click(), null],
    ['a press on the overlay gives null', () => press($('.confirm-overlay')), null],
    ['Escape gives null', escape, null],
  ])('%s', async (_, answer, expected) => {
    let asked;
    act(() => {
      asked = ask('Emin misin?', '', buttons);
    });
    act(answer);
    await expect(asked).resolves.toBe(expected);
    expect($('.confirm')).toBeNull();
  });

  it('a press inside the dialog answers nothing', () => {
    act(() => {
      ask('Emin misin?', '', buttons);
    });
    act(() => press($('.confirm')));
    expect(menuStore.get().confirm).not.toBeNull();
  });

  it('Escape over a dialog closes only the confirmation', async () => {
    registerDialog('deneme', { title: 'Deneme', component: () => <p class="content">içerik</p> });
    act(() => mainStore.setModal('deneme'));
    let asked;
    act(() => {
      asked = ask('Emin misin?', '', buttons);
    });
    act(escape);
    await expect(asked).resolves.toBeNull();
    expect(mainStore.get().modal).toBe('deneme');
    act(escape);
    expect(mainStore.get().modal).toBeNull();
  });

  it('a new question cancels the open one', async () => {
    let first;
    act(() => {
      first = ask('Bir', '', buttons);
    });
    act(() => {
      ask('İki', '', buttons);
    });
    await expect(first).resolves.toBeNull();
    expect($('.dialog-title').textContent).toBe('İki');
  });
});

describe('dialog frame', () => {
  beforeEach(() => registerDialog('deneme', { title: 'Deneme', component: ({ onClose }) => <button class="inner" onClick={onClose} /> }));

  it('shows the title, the content and a close button titled "Kapat (Esc)"', () => {
    act(() => mainStore.setModal('deneme'));
    expect($('.dialog-title').textContent).toBe('Deneme');
    expect($('.dialog-head .icon-btn').title).toBe('Kapat (Esc)');
    expect($('.inner')).not.toBeNull();
  });

  it.each([
    ['the close button', () => $('.dialog-head .icon-btn').click()],
    ['a press on the overlay', () => press($('.overlay'))],
    ['Escape', escape],
    ['the content itself', () => $('.inner').click()],
  ])('closes by %s', (_, close) => {
    act(() => mainStore.setModal('deneme'));
    act(close);
    expect(mainStore.get().modal).toBeNull();
  });

  it('a press inside the dialog keeps it', () => {
    act(() => mainStore.setModal('deneme'));
    act(() => press($('.dialog-body')));
    expect(mainStore.get().modal).toBe('deneme');
  });

  it('loads a dialog on first use; one that fails to load stays unshown', async () => {
    registerDialog('sonra', { title: 'Sonra', load: async () => ({ default: () => <p class="late">geç</p> }) });
    registerDialog('bozuk', { title: 'Bozuk', load: async () => Promise.reject(new Error('yok')) });
    await act(async () => mainStore.setModal('sonra'));
    await act(async () => {});
    expect($('.late')).not.toBeNull();
    await act(async () => mainStore.setModal('bozuk'));
    await vi.waitFor(() => expect(mainStore.get().modal).toBeNull());
    expect($('.dialog')).toBeNull();
  });
});
