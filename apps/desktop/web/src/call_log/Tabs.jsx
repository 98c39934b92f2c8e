// The sidebar's tabs: the chats and the calls, the calls one carrying the
// number of missed calls not yet seen.
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { unseenMissed } from './call_log_rules.js';
import { callLogStore } from './call_log_store.js';

export function SidebarTabs() {
  const view = useField(mainStore, 'view');
  const log = useField(mainStore, 'callLog');
  const seenAt = useField(callLogStore, 'seenAt');
  const calls = view === 'calls';
  const badge = calls ? 0 : unseenMissed(log, seenAt);
  return (
    <div class="sidebar-tabs" role="tablist">
      <button type="button" role="tab" aria-selected={!calls} class={calls ? 'sidebar-tab' : 'sidebar-tab on'} onClick={() => calls && mainStore.setView('chats')}>
        {tr('Sohbetler')}
      </button>
      <button type="button" role="tab" aria-selected={calls} class={calls ? 'sidebar-tab on' : 'sidebar-tab'} onClick={() => mainStore.setView('calls')}>
        {tr('Aramalar')}
        {badge > 0 ? <span class="tab-badge">{badge > 99 ? '99+' : badge}</span> : null}
      </button>
    </div>
  );
}
