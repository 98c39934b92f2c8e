// The local accounts, one row each: a click on another account switches to
// it (the page then reloads); the active row only runs `onPick`.
import { errorText } from '../api/errors.js';
import { Avatar } from '../appearance/Avatar.jsx';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { CHECK, Icon } from '../ui/icons.jsx';
import { accountLabel, accountSubline, badgeText } from './account_texts.js';
import { switchAccount } from './switching.js';

export function AccountList({ onPick = () => {} }) {
  const accounts = useField(mainStore, 'accounts');
  const app = useField(mainStore, 'app');
  const pick = (account) => {
    onPick();
    if (!account.active) switchAccount(account.profile).catch((error) => mainStore.showToast(errorText(error)));
  };
  return (
    <div class="account-list">
      {accounts.map((account) => {
        const label = accountLabel(account);
        return (
          <button
            type="button"
            key={account.profile}
            class={account.active ? 'menu-item account-row active' : 'menu-item account-row'}
            data-profile={account.profile}
            aria-current={account.active ? 'true' : undefined}
            onClick={() => pick(account)}
          >
            {account.active ? (
              <Avatar id={app?.userId ?? account.userId} user={null} name={label} ver={app?.avatarVer ?? null} size={36} />
            ) : (
              <Avatar id={account.userId || account.profile} user={account.userId || account.profile} name={label} size={36} />
            )}
            <span class="row-main">
              <bdi class="row-name">{label}</bdi>
              <span class="muted small">{accountSubline(account)}</span>
            </span>
            {account.active ? (
              <span class="accent">
                <Icon path={CHECK} size={16} />
              </span>
            ) : (
              account.unread > 0 && <span class="badge">{badgeText(account.unread)}</span>
            )}
          </button>
        );
      })}
    </div>
  );
}
