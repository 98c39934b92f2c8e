// The registered account's window: the sidebar, the chat pane and the layers
// every screen shares (dialogs, the story viewer, the avatar editor, the call
// screen, menu, confirmation, text question, toast).
import { lazy, Suspense } from 'preact/compat';
import { EditorLayer } from '../avatar_editor/EditorLayer.jsx';
import { CallScreen } from '../call_screen/CallScreen.jsx';
import { ForwardDialog } from '../rows/ForwardDialog.jsx';
import { Welcome } from '../pane/Welcome.jsx';
import { Sidebar } from '../sidebar/Sidebar.jsx';
import { StoryLayer } from '../stories/StoryLayer.jsx';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { ConfirmDialog } from '../ui/ConfirmDialog.jsx';
import { DialogHost } from '../ui/DialogHost.jsx';
import { PopupMenu } from '../ui/PopupMenu.jsx';
import { TextPrompt } from '../ui/TextPrompt.jsx';
import { Toast } from '../ui/Toast.jsx';

// Loaded on the first opened chat: the window starts without the pane's
// modules; the screens that plug into it come first.
const ChatPane = lazy(() =>
  import('../pane/screens.js')
    .then(() => import('../pane/ChatPane.jsx'))
    .then((m) => ({ default: m.ChatPane })),
);

/** `locked`: out of sight and out of reach behind the lock screen. */
export function Shell({ locked = false }) {
  const active = useField(mainStore, 'active');
  return (
    <div class="shell" hidden={locked} inert={locked}>
      <Sidebar />
      {active ? (
        <Suspense fallback={<main class="pane" />}>
          <ChatPane />
        </Suspense>
      ) : (
        <Welcome />
      )}
      <DialogHost />
      <StoryLayer />
      <EditorLayer />
      <ForwardDialog />
      <CallScreen />
      <PopupMenu />
      <ConfirmDialog />
      <TextPrompt />
      <Toast />
    </div>
  );
}
