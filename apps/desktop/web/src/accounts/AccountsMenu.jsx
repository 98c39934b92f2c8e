// The round button with the user's own picture at the end of the sidebar's
// header, the badge of the other accounts' unread messages, and its pop-up:
// the accounts, the chat with oneself, "Hesap ekle" and the settings.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { errorText } from '../api/errors.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { useEscape } from '../ui/escape.js';
import { BOOKMARK, GEAR, Icon, PLUS } from '../ui/icons.jsx';
import { AccountList } from './AccountList.jsx';
import { badgeText, othersUnread, ownName } from './account_texts.js';
import { openSavedMessages } from './saved_messages.js';
import { addAccount } from './switching.js';

function Popup({ menu, onClose }) {
  const box = useRef(null);
  // Escape gives the focus back to the button; a press elsewhere keeps its own.
  useEscape('menu', () => onClose(true));

  useEffect(() => {
    mainStore.loadAccounts();
  }, []);
  useLayoutEffect(() => {
    box.current.querySelector('button')?.focus();
    const onPress = (event) => {
      if (!menu.current?.contains(event.target)) onClose();
    };
    document.addEventListener('mousedown', onPress, true);
    return () => document.removeEventListener('mousedown', onPress, true);
  }, []);

  const savedMessages = () => {
    onClose();
    openSavedMessages();
  };
  const addOne = () => {
    onClose();
    addAccount().catch((error) => mainStore.showToast(errorText(error)));
  };
  const settings = () => {
    onClose();
    mainStore.setModal('settings');
  };
  const items = [
    [BOOKMARK, 'Kayıtlı Mesajlar', savedMessages],
    [PLUS, 'Hesap ekle', addOne],
    [GEAR, 'Profil ve ayarlar', settings],
  ];
  return (
    <div ref={box} class="popup-menu accounts-popup" role="menu">
      <div class="popup-title">{tr('Hesaplar')}</div>
      <AccountList onPick={() => onClose()} />
      <hr class="menu-separator" />
      {items.map(([icon, label, run]) => (
        <button type="button" key={label} role="menuitem" class="menu-item" onClick={run}>
          <Icon path={icon} size={17} />
          <span>{tr(label)}</span>
        </button>
      ))}
    </div>
  );
}

export function AccountsMenu() {
  const app = useField(mainStore, 'app');
  const accounts = useField(mainStore, 'accounts');
  const [open, setOpen] = useState(false);
  const menu = useRef(null);
  const button = useRef(null);
  const name = ownName(app);
  const unread = othersUnread(accounts);
  const close = (focusButton = false) => {
    setOpen(false);
    if (focusButton) button.current?.focus();
  };
  return (
    <div class="accounts-menu" ref={menu}>
      <button
        ref={button}
        type="button"
        class="accounts-button"
        title={name + ' · ' + tr('Hesaplar ve ayarlar')}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <Avatar id={app?.userId} user={null} name={name} ver={app?.avatarVer ?? null} size={32} />
        {unread > 0 && <span class="badge corner">{badgeText(unread)}</span>}
      </button>
      {open && <Popup menu={menu} onClose={close} />}
    </div>
  );
}
