// The registered account's window: the sidebar, the chat pane and the layers
// every screen shares (dialogs, menu, confirmation, toast).
import { tr } from '../i18n/translate.js';
import { Sidebar } from '../sidebar/Sidebar.jsx';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { ConfirmDialog } from '../ui/ConfirmDialog.jsx';
import { DialogHost } from '../ui/DialogHost.jsx';
import { PopupMenu } from '../ui/PopupMenu.jsx';
import { Toast } from '../ui/Toast.jsx';

function EmptyPane() {
  return (
    <div class="pane empty-pane">
      <p class="muted">{tr('Bir sohbet seç ya da yenisini başlat.')}</p>
    </div>
  );
}

export function Shell() {
  const active = useField(mainStore, 'active');
  return (
    <div class="shell">
      <Sidebar />
      {active ? <main class="pane" /> : <EmptyPane />}
      <DialogHost />
      <PopupMenu />
      <ConfirmDialog />
      <Toast />
    </div>
  );
}
