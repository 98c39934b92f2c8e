// The toast line at the bottom of the window.
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';

export function Toast() {
  const toast = useField(mainStore, 'toast');
  return toast ? (
    <div class="toast" role="status">
      {toast}
    </div>
  ) : null;
}
