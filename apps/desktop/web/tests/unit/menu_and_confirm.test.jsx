import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mainStore } from '../../src/store/main_store.js';
import { ConfirmDialog } from '../../src/ui/ConfirmDialog.jsx';
import { DialogHost } from '../../src/ui/DialogHost.jsx';
import { registerDialog } from '../../src/ui/dialogs.js';
import { ask, closeMenu, menuPoint, menuStore, openMenu, placeMenu } from '../../src/ui/menu_store.js';
import { menuStep, PopupMenu } from '../../src/ui/PopupMenu.jsx';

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
const key = (name, init = {}) => document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true, ...init }));
// A control outside the layers that had the focus before something opened.
function opener() {
  const button = document.createElement('button');
  document.body.append(button);
  button.focus();
  return button;
}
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

describe('popup menu by keyboard', () => {
  const rect = { left: 40, right: 66, top: 100, bottom: 126 };
  const target = { getBoundingClientRect: () => rect };
  it.each([
    ['a mouse click opens at the pointer', { type: 'click', detail: 1, clientX: 7, clientY: 9 }, { x: 7, y: 9 }],
    ['Enter or Space (a click without a pointer) under the control', { type: 'click', detail: 0, clientX: 0, clientY: 0 }, { x: 40, y: 130 }],
    ['a right click at the pointer', { type: 'contextmenu', detail: 0, clientX: 7, clientY: 9 }, { x: 7, y: 9 }],
    ['the menu key under the control', { type: 'contextmenu', detail: 0, clientX: 0, clientY: 0 }, { x: 40, y: 130 }],
  ])('%s', (_, event, point) => {
    expect(menuPoint({ ...event, currentTarget: target })).toEqual(point);
  });

  it.each([
    ['Down from the last wraps to the first', 'ArrowDown', 2, 0],
    ['Up from the first wraps to the last', 'ArrowUp', 0, 2],
    ['Home', 'Home', 2, 0],
    ['End', 'End', 0, 2],
    ['another key is left alone', 'x', 1, null],
  ])('%s', (_, name, at, next) => {
    expect(menuStep(name, at, 3)).toBe(next);
  });

  it('focuses the first entry, moves with the arrows, and gives the focus back on Escape', () => {
    const back = opener();
    act(() => openMenu({ x: 1, y: 1 }, ['Bir', 'İki', 'Üç'].map((label) => ({ label, onClick() {} })), <button class="quick">👍</button>));
    const focusedText = () => document.activeElement.textContent;
    expect(focusedText()).toBe('Bir');
    act(() => key('ArrowDown'));
    expect(focusedText()).toBe('İki');
    act(() => key('End'));
    expect(focusedText()).toBe('Üç');
    act(() => key('Home'));
    expect(focusedText()).toBe('👍');
    act(escape);
    expect(menuStore.get().menu).toBeNull();
    expect(document.activeElement).toBe(back);
    back.remove();
  });

  it('a choice gives the focus back before its action runs; Tab closes the menu', () => {
    const back = opener();
    let focusedInAction = null;
    act(() => openMenu({ x: 1, y: 1 }, [{ label: 'Bir', onClick: () => (focusedInAction = document.activeElement) }]));
    act(() => document.activeElement.click());
    expect(focusedInAction).toBe(back);
    act(() => openMenu({ x: 1, y: 1 }, [{ label: 'Bir', onClick() {} }]));
    act(() => key('Tab'));
    expect([menuStore.get().menu, document.activeElement]).toEqual([null, back]);
    back.remove();
  });

  it('opens nothing without entries or header', () => {
    act(() => openMenu({ x: 1, y: 1 }, []));
    expect(menuStore.get().menu).toBeNull();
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

  it('takes the focus to its first field, keeps Tab inside, and gives the focus back on closing', () => {
    registerDialog('alanlı', {
      title: 'Alanlı',
      component: () => (
        <>
          <input type="checkbox" class="box" />
          <input class="first" />
          <button class="last">Tamam</button>
        </>
      ),
    });
    const back = opener();
    act(() => mainStore.setModal('alanlı'));
    expect(document.activeElement).toBe($('.first'));
    $('.last').focus();
    act(() => key('Tab'));
    expect(document.activeElement).toBe($('.dialog-head .icon-btn'));
    act(() => key('Tab', { shiftKey: true }));
    expect(document.activeElement).toBe($('.last'));
    // Focus that slipped out (onto the page behind) comes back in.
    back.focus();
    act(() => key('Tab'));
    expect(document.activeElement).toBe($('.dialog-head .icon-btn'));
    act(escape);
    expect(document.activeElement).toBe(back);
    back.remove();
  });

  it('a confirmation over a dialog takes the focus and gives it back to the dialog', async () => {
    const back = opener();
    act(() => mainStore.setModal('deneme'));
    const inner = $('.inner');
    expect(document.activeElement).toBe(inner);
    let answer;
    act(() => {
      answer = ask('Emin misin?', '', [{ label: 'Evet', value: 1 }]);
    });
    expect(document.activeElement.textContent).toBe('Evet');
    act(() => key('Tab', { shiftKey: true }));
    expect(document.activeElement.textContent).toBe('İptal');
    act(() => key('Tab'));
    expect(document.activeElement.textContent).toBe('Evet');
    act(escape);
    await expect(answer).resolves.toBeNull();
    expect(document.activeElement).toBe(inner);
    back.remove();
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
