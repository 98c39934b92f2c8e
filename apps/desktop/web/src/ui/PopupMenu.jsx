// The shared popup menu: opens at a point, kept 8 px inside the window, and
// closes on a press outside, Escape, a resize or the window losing focus.
// Its first entry takes the focus; arrows, Home and End move through its
// buttons, and closing from inside gives the focus back to its opener.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useField } from '../store/store.js';
import { useEscape } from './escape.js';
import { Icon } from './icons.jsx';
import { closeMenu, menuStore, placeMenu } from './menu_store.js';

const buttonsOf = (box) => [...box.querySelectorAll('button:not([disabled])')];

/** The index the focus goes to on `key` from `at` among `count` buttons, or null for a key the menu leaves alone. */
export function menuStep(key, at, count) {
  switch (key) {
    case 'ArrowDown':
      return (at + 1) % count;
    case 'ArrowUp':
      return at <= 0 ? count - 1 : at - 1;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

function Menu({ menu }) {
  const box = useRef(null);
  const [place, setPlace] = useState(null);
  useEscape('menu', closeMenu);

  // Back to the opener when the focus would otherwise be lost with the menu.
  const giveBack = () => {
    if (box.current?.contains(document.activeElement) && menu.opener?.isConnected) menu.opener.focus({ preventScroll: true });
  };

  useLayoutEffect(() => {
    const rect = box.current.getBoundingClientRect();
    setPlace(
      placeMenu(menu, { width: rect.width, height: rect.height }, { width: window.innerWidth, height: window.innerHeight }),
    );
  }, [menu]);

  // Once placed: a hidden menu cannot take the focus.
  useLayoutEffect(() => {
    if (!place) return;
    const first = box.current.querySelector('[role="menuitem"]:not([disabled])') ?? buttonsOf(box.current)[0];
    first?.focus({ preventScroll: true });
  }, [place]);

  useLayoutEffect(() => {
    const onPress = (event) => {
      if (!box.current?.contains(event.target)) closeMenu();
    };
    document.addEventListener('mousedown', onPress, true);
    window.addEventListener('blur', closeMenu);
    window.addEventListener('resize', closeMenu);
    return () => {
      giveBack();
      document.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('blur', closeMenu);
      window.removeEventListener('resize', closeMenu);
    };
  }, []);

  const choose = (item) => {
    // Before the action, so a dialog it opens finds the opener focused.
    giveBack();
    closeMenu();
    item.onClick?.();
  };

  const onKeyDown = (event) => {
    if (event.key === 'Tab') {
      event.preventDefault();
      giveBack();
      closeMenu();
      return;
    }
    const buttons = buttonsOf(box.current);
    const next = buttons.length ? menuStep(event.key, buttons.indexOf(document.activeElement), buttons.length) : null;
    if (next === null) return;
    event.preventDefault();
    buttons[next].focus();
  };

  const at = place ?? menu;
  return (
    <div
      ref={box}
      class="popup-menu"
      role="menu"
      style={{ left: `${at.x}px`, top: `${at.y}px`, visibility: place ? 'visible' : 'hidden' }}
      onKeyDown={onKeyDown}
    >
      {menu.header}
      {menu.items.map((item, i) => (
        <button key={i} type="button" role="menuitem" class={item.danger ? 'menu-item danger' : 'menu-item'} onClick={() => choose(item)}>
          {item.icon ? <Icon path={item.icon} size={18} /> : null}
          <span>{item.label}</span>
        </button>
      ))}
    </div>
  );
}

export function PopupMenu() {
  const menu = useField(menuStore, 'menu');
  return menu ? <Menu menu={menu} /> : null;
}
