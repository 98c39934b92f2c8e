// The story viewer's place in the window: its module is loaded the first
// time some author's stories are opened.
import { lazy, Suspense } from 'preact/compat';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';

const StoryViewer = lazy(() => import('./StoryViewer.jsx'));

export function StoryLayer() {
  const open = useField(mainStore, 'storyOpen');
  return open === null ? null : (
    <Suspense fallback={null}>
      <StoryViewer />
    </Suspense>
  );
}
