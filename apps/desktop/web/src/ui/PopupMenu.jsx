// The shared popup menu: opens at a point, kept 8 px inside the window, and
// closes on a press outside, Escape, a resize or the window losing focus.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useField } from '../store/store.js';
import { useEscape } from './escape.js';
import { Icon } from './icons.jsx';
import { closeMenu, menuStore, placeMenu } from './menu_store.js';

function Menu({ menu }) {
  const box = useRef(null);
  const [place, setPlace] = useState(null);
  useEscape('menu', closeMenu);

  useLayoutEffect(() => {
    const rect = box.current.getBoundingClientRect();
    setPlace(
      placeMenu(menu, { width: rect.width, height: rect.height }, { width: window.innerWidth, height: window.innerHeight }),
    );
  }, [menu]);

  useLayoutEffect(() => {
    const onPress = (event) => {
      if (!box.current?.contains(event.target)) closeMenu();
    };
    document.addEventListener('mousedown', onPress, true);
    window.addEventListener('blur', closeMenu);
    window.addEventListener('resize', closeMenu);
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('blur', closeMenu);
      window.removeEventListener('resize', closeMenu);
    };
  }, []);

  const choose = (item) => {
    closeMenu();
    item.onClick?.();
  };

  const at = place ?? menu;
  return (
    <div
      ref={box}
      class="popup-menu"
      role="menu"
      style={{ left: `${at.x}px`, top: `${at.y}px`, visibility: place ? 'visible' : 'hidden' }}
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
