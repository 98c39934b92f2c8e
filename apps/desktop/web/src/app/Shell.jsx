// The registered account's window: the sidebar, the chat pane and the layers
// every screen shares (dialogs, menu, confirmation, toast).
import { ChatPane } from '../pane/ChatPane.jsx';
import { ForwardDialog } from '../rows/ForwardDialog.jsx';
import { Welcome } from '../pane/Welcome.jsx';
import { Sidebar } from '../sidebar/Sidebar.jsx';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { ConfirmDialog } from '../ui/ConfirmDialog.jsx';
import { DialogHost } from '../ui/DialogHost.jsx';
import { PopupMenu } from '../ui/PopupMenu.jsx';
import { Toast } from '../ui/Toast.jsx';

export function Shell() {
  const active = useField(mainStore, 'active');
  return (
    <div class="shell">
      <Sidebar />
      {active ? <ChatPane /> : <Welcome />}
      <DialogHost />
      <ForwardDialog />
      <PopupMenu />
      <ConfirmDialog />
      <Toast />
    </div>
  );
}
