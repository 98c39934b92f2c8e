// A group's ways into its call in the chat pane: the bar of a call going on
// without the user, a voice channel's button, and what a call plan's
// "Katıl" does there (join the call going on, else start the group's call).
import { callEngine } from '../calls/engine.js';
import { callStore, useInCall } from '../calls/call_store.js';
import { ongoingOfGroup } from '../calls/ongoing_calls.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { useNow } from '../store/use_now.js';
import { userLabel } from '../text/names.js';

const REDRAW_MS = 15_000;

/** The group's call going on without the user (the list redrawn while it may go stale). */
function useGroupCall(group) {
  useField(callStore, 'ongoing');
  useNow(REDRAW_MS);
  return ongoingOfGroup(callEngine.listOngoingCalls(), group);
}

/** Joins the group's call going on, or starts one. */
export function joinOrStart(group, video) {
  const going = ongoingOfGroup(callEngine.listOngoingCalls(), group);
  if (going) callEngine.joinOngoingCall(going.id, video);
  else callEngine.startGroupCall(group, video);
}

export function GroupCallBar({ conv }) {
  const going = useGroupCall(conv.userId);
  const inCall = useInCall();
  const convs = useField(mainStore, 'convs');
  if (!going) return null;
  const ownId = mainStore.ownId();
  const { id, room } = going;
  const names = room.participants
    .filter((p) => p.user !== ownId)
    .map((p) => userLabel(p.user, convs, ownId))
    .join(', ');
  return (
    <div class="group-call-bar">
      <span class="live-dot" />
      <span class="row-main">
        <strong>{room.video ? tr('Görüntülü görüşme sürüyor') : tr('Sesli görüşme sürüyor')}</strong>
        <span class="muted row-sub">
          <bdi>{names}</bdi>
        </span>
      </span>
      <button type="button" class="btn primary" title={tr('Sesli katıl')} disabled={inCall} onClick={() => callEngine.joinOngoingCall(id, false)}>
        {tr('Katıl')}
      </button>
      {room.video ? (
        <button type="button" class="btn secondary" title={tr('Görüntülü katıl')} disabled={inCall} onClick={() => callEngine.joinOngoingCall(id, true)}>
          {tr('Görüntülü')}
        </button>
      ) : null}
    </div>
  );
}

export function VoiceChannel({ conv, channel }) {
  const inCall = useInCall();
  return (
    <button type="button" class="chip voice-channel" title={tr('Sesli sohbete katıl')} disabled={inCall} onClick={() => joinOrStart(conv.userId, false)}>
      🔊 {channel.name}
    </button>
  );
}
