// The pane's header: avatar, title with its marks, the subtitle, and the
// search and "Diğer" buttons. Call buttons and the conversation menu's
// dialogs belong to their own screens (`headerSlots`).
import { memo } from 'preact/compat';
import { Avatar } from '../appearance/Avatar.jsx';
import { localeTag } from '../i18n/lang.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { displayName, groupedId, userLabel } from '../text/names.js';
import { dialogEntry } from '../ui/dialogs.js';
import { openMenu } from '../ui/menu_store.js';
import { presenceText, timerLabel } from './header_texts.js';

/** Filled by the call engine and the conversation dialogs (`menuItems(conv, showSearch)`). */
export const headerSlots = { calls: null, menuItems: null };

/** The subtitle, the first that applies. */
export function subtitleText({ conv, ownId, convs, typing, typist, presence, now }) {
  if (conv.userId === ownId) return '🔒 ' + tr('Yalnızca sen görürsün · bu bilgisayarda şifreli');
  if (typing) return conv.group && typist ? tr('{name} yazıyor…', { name: userLabel(typist, convs, ownId) }) : tr('yazıyor…');
  if (conv.group) {
    if (conv.group.left) return tr('Bu grubun üyesi değilsin');
    const members = (conv.group.members ?? []).map((m) => m.user).filter((u) => u !== ownId);
    const names = members.map((u) => userLabel(u, convs, ownId)).sort((a, b) => a.localeCompare(b, localeTag));
    if ((conv.group.members ?? []).some((m) => m.user === ownId)) names.push(tr('Sen'));
    return names.join(', ');
  }
  const seen = conv.blocked ? '' : presenceText(presence, now);
  if (seen) return seen;
  return '🔒 ' + tr('Uçtan uca şifreli') + ' · ' + (conv.username ? '@' + conv.username : groupedId(conv.userId));
}

function conversationMenu(event, conv, ownId, search) {
  const rect = event.currentTarget.getBoundingClientRect();
  const point = { x: rect.right - 220, y: rect.bottom + 4 };
  const show = () => search.show();
  const saved = conv.userId === ownId;
  // The conversation dialogs give the whole menu, their search entry included.
  const items = headerSlots.menuItems?.(conv, show) ?? [{ label: saved ? tr('Kayıtlı mesajlarda ara') : tr('Sohbette ara'), onClick: show }];
  openMenu(point, items);
}

// Memoised: a page of messages merged into the pane does not draw it again;
// the call buttons in its slot follow their own stores.
export const Header = memo(function Header({ conv, ownId, convs, typing, typist, presence, now, search }) {
  const saved = conv.userId === ownId;
  const name = displayName(conv, ownId);
  // The contact dialog opens from here once it exists; until then, and for
  // Saved Messages, the avatar and title are no control.
  const info = !saved && dialogEntry('contact');
  const infoTitle = saved ? tr('Kayıtlı Mesajlar') : conv.group ? tr('Grup bilgisi') : tr('Kişi bilgisi');
  const muted = conv.mutedUntil > now;
  const Who = info ? 'button' : 'div';
  return (
    <header class="pane-header">
      <Who type={info ? 'button' : undefined} class="header-who" title={info || saved ? infoTitle : undefined} onClick={info ? () => mainStore.setModal('contact') : undefined}>
        <Avatar id={conv.userId} name={name} ver={conv.avatarVer} group={!!conv.group} saved={saved} size={40} />
        <span class="header-text">
          <span class="header-title">
            {name}
            {conv.verified ? <span class="mark" title={tr('Güvenlik numarası doğrulandı')}>✔</span> : null}
            {muted ? <span class="mark">🔕</span> : null}
            {conv.disappear ? <span class="mark" title={timerLabel(conv.disappear)}>⏱</span> : null}
          </span>
          <span class="header-subtitle">{subtitleText({ conv, ownId, convs, typing, typist, presence, now })}</span>
        </span>
      </Who>
      {headerSlots.calls?.(conv) ?? null}
      <button type="button" class="icon-button" title={tr('Sohbette ara (Ctrl+F)')} onClick={() => search.setOpen(!search.get().open)}>
        🔍
      </button>
      <button type="button" class="icon-button" title={tr('Diğer')} onClick={(event) => conversationMenu(event, conv, ownId, search)}>
        ⋮
      </button>
    </header>
  );
});
