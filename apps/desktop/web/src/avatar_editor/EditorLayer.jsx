// The avatar editor's place in the window: its module is loaded the first
// time a picture is handed to it.
import { lazy, Suspense } from 'preact/compat';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';

const AvatarEditor = lazy(() => import('./AvatarEditor.jsx'));

export function EditorLayer() {
  const edit = useField(mainStore, 'avatarEdit');
  return edit ? (
    <Suspense fallback={null}>
      <AvatarEditor />
    </Suspense>
  ) : null;
}
