// The chat header's voice and video call buttons: a one-to-one call, or in
// a group the user is in, the group's call.
import { callEngine } from '../calls/engine.js';
import { groupMembers } from '../calls/call_people.js';
import { useInCall } from '../calls/call_store.js';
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
  const inCall = useInCall();
  const ownId = mainStore.ownId();
  if (conv.userId === ownId) return null;
  const members = conv.group ? groupMembers(conv) : null;
  if (conv.group && !members?.includes(ownId)) return null;
  const why = refusal(conv, app, inCall);
  const alone = members !== null && !members.some((user) => user !== ownId);
  const title = conv.group
    ? (video) => (video ? tr('Görüntülü grup görüşmesi') : tr('Sesli grup görüşmesi'))
    : (video) => (video ? tr('Görüntülü arama') : tr('Sesli arama'));
  const start = (video) => (conv.group ? callEngine.startGroupCall(conv.userId, video) : callEngine.startCall(conv.userId, video));
  const button = (video) => (
    <button
      type="button"
      class="icon-button call-button"
      title={why ?? title(video)}
      disabled={why !== null || alone}
      onClick={() => start(video)}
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
