// The chat header's voice and video call buttons of a one-to-one chat.
import { callEngine } from '../calls/engine.js';
import { callStore } from '../calls/call_store.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';

/** Why calling is not possible now, or null. */
function refusal(conv, app, inCall) {
  if (conv.blocked) return tr('Engellediğin kişiyi arayamazsın');
  if (app?.conn !== 'online') return tr('Çevrimdışıyken arama yapılamaz');
  if (inCall) return tr('Zaten bir aramadasın');
  return null;
}

export function CallButtons({ conv }) {
  const app = useField(mainStore, 'app');
  const inCall = useField(callStore, 'call') !== null;
  if (conv.userId === mainStore.ownId() || conv.group) return null;
  const why = refusal(conv, app, inCall);
  const button = (video) => (
    <button
      type="button"
      class="icon-button call-button"
      title={why ?? (video ? tr('Görüntülü arama') : tr('Sesli arama'))}
      disabled={why !== null}
      onClick={() => callEngine.startCall(conv.userId, video)}
    >
      {video ? '📹' : '📞'}
    </button>
  );
  return (
    <>
      {button(false)}
      {button(true)}
    </>
  );
}
