// How the main window shows the current call: a pill while the call window
// shows it, the floating mini box while the user is back in the chats, else
// the full call screen. It reads the call store and calls engine operations;
// it keeps no call state of its own besides the boxes' places.
import { useRef, useState } from 'preact/hooks';
import { Avatar } from '../appearance/Avatar.jsx';
import { callEngine } from '../calls/engine.js';
import { callStore } from '../calls/call_store.js';
import { callWindowStore } from '../calls/window_store.js';
import { api } from '../api/commands.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { useEscape } from '../ui/escape.js';
import { CLOSE, EXPAND, Icon } from '../ui/icons.jsx';
import { useTrapFocus } from '../ui/trap_focus.js';
import { AddPanel } from './AddPanel.jsx';
import { CallControls, RingingControls } from './Controls.jsx';
import { DeviceMenu } from './DeviceMenu.jsx';
import { FloatingBox } from './FloatingBox.jsx';
import { CallGrid } from './Grid.jsx';
import { inviteHint, inviteStatus } from './group_rules.js';
import { CallStatus, Quality, StreamVideo } from './parts.jsx';
import { BOXES, callName } from './screen_rules.js';

const conversationOf = (call) => call.group ?? call.peer;

function useNames(call) {
  const convs = useField(mainStore, 'convs');
  const view = convs.get(conversationOf(call));
  return { name: callName(call, convs, mainStore.ownId()), view };
}

function CallAvatar({ call, view, name, size, pulse = false }) {
  return (
    <span class={pulse ? 'call-avatar pulse' : 'call-avatar'}>
      <Avatar id={conversationOf(call)} name={name} ver={view?.avatarVer} group={!!call.group} size={size} />
    </span>
  );
}

/** Back to the chats with the call in the mini box, its conversation open. */
function goToChat(call) {
  callEngine.setCallMini(true);
  if (mainStore.get().view !== 'chats') mainStore.setView('chats');
  mainStore.open(conversationOf(call));
}

function CallPill({ call }) {
  const { name } = useNames(call);
  return (
    <button type="button" class="call-pill" title={tr('Görüşme penceresini göster')} onClick={() => api.callWindowFocus().catch(() => {})}>
      <span class="live-dot" />
      <bdi>{name}</bdi>
      <span class="muted">
        <CallStatus call={call} />
      </span>
      {call.muted ? <span class="mark">🔇</span> : null}
    </button>
  );
}

function MiniBox({ call }) {
  const { name, view } = useNames(call);
  const ended = call.phase === 'ended';
  const shown = call.peers.find((p) => p.video);
  return (
    <FloatingBox kind={BOXES.mini} className="call-mini" onClick={() => callEngine.setCallMini(false)}>
      {shown ? <StreamVideo stream={shown.stream} className="call-mini-video" /> : <CallAvatar call={call} view={view} name={name} size={64} />}
      <div class="call-mini-top">
        <bdi>{name}</bdi>
        <span class="muted">
          <CallStatus call={call} />
        </span>
        {!call.multi && call.remoteMuted ? <span class="muted">🔇 {tr('mikrofonu kapalı')}</span> : null}
      </div>
      <div class="call-mini-buttons">
        <button type="button" disabled={ended} title={call.muted ? tr('Mikrofonu aç') : tr('Sessize al')} onClick={() => callEngine.toggleMute()}>
          {call.muted ? '🔇' : '🎙'}
        </button>
        <button type="button" title={tr('Görüşmeye dön')} onClick={() => callEngine.setCallMini(false)}>
          <Icon path={EXPAND} size={16} />
        </button>
        <button type="button" class="danger" disabled={ended} title={call.multi ? tr('Görüşmeden ayrıl') : tr('Kapat')} onClick={() => callEngine.hangUpCall()}>
          <Icon path={CLOSE} size={16} />
        </button>
      </div>
    </FloatingBox>
  );
}

/** A call of several people that is not ringing in: a top bar over the grid of tiles. */
function GridScreen({ call, name, extra }) {
  return (
    <>
      <div class="call-topbar">
        <h2 class="call-name">
          <bdi>{name}</bdi>
        </h2>
        <span class="call-status">
          <CallStatus call={call} />
        </span>
        <span class="call-secure">
          🔒 {tr('Uçtan uca şifreli')} <Quality call={call} />
        </span>
      </div>
      <CallGrid call={call} />
      {call.notice ? <p class="call-notice">{call.notice}</p> : null}
      {extra}
    </>
  );
}

function FullScreen({ call }) {
  const { name, view } = useNames(call);
  const layer = useRef(null);
  const [devices, setDevices] = useState(false);
  const [adding, setAdding] = useState(false);
  useTrapFocus(layer);
  const ringingIn = call.phase === 'incoming';
  const ended = call.phase === 'ended';
  const active = call.phase === 'active';
  useEscape('frame', () => {
    if (!ringingIn && !ended && !devices && !adding) goToChat(call);
  });
  const remoteShown = call.remoteVideo && !ended;
  const controls = (
    <>
      {ringingIn ? (
        <RingingControls call={call} />
      ) : (
        <CallControls
          call={call}
          devicesOpen={devices}
          onDevices={() => setDevices(!devices)}
          onChat={() => goToChat(call)}
          addOpen={adding}
          onAdd={() => setAdding(!adding)}
        />
      )}
      {devices && !ended ? <DeviceMenu onClose={() => setDevices(false)} /> : null}
      {adding && !ended ? <AddPanel call={call} onClose={() => setAdding(false)} /> : null}
    </>
  );
  if (call.multi && !ringingIn) {
    return (
      <div class="call-screen multi" role="dialog" aria-modal="true" aria-label={tr('Arama')} tabIndex={-1} ref={layer}>
        <GridScreen call={call} name={name} extra={controls} />
      </div>
    );
  }
  const invite = ringingIn && call.multi;
  return (
    <div class={'call-screen' + (remoteShown ? ' with-video' : '')} role="dialog" aria-modal="true" aria-label={tr('Arama')} tabIndex={-1} ref={layer}>
      {remoteShown ? (
        <StreamVideo stream={call.remote} className="call-remote" />
      ) : (
        <div class="call-hero">
          <CallAvatar call={call} view={view} name={name} size={128} pulse={call.phase === 'ringing' || ringingIn} />
          {active && call.remoteMuted ? <span class="call-badge">{tr('Mikrofonu kapalı')}</span> : null}
        </div>
      )}
      <div class="call-info">
        <h2 class="call-name">
          <bdi>{name}</bdi>
        </h2>
        <p class="call-status">{invite ? inviteStatus(call, mainStore.get().convs, mainStore.ownId()) : <CallStatus call={call} />}</p>
        {active && (call.remoteMuted || (call.video && call.remoteCamOff)) ? (
          <p class="call-flags">
            {call.remoteMuted ? <span>{tr('Mikrofonu kapalı')}</span> : null}
            {call.video && call.remoteCamOff ? <span>{tr('Kamerası kapalı')}</span> : null}
          </p>
        ) : null}
        {active && call.video && !call.remoteVideo && !call.remoteCamOff ? (
          <p class="call-hint">{tr('Karşı tarafın kamerası kapalı veya yok')}</p>
        ) : null}
        {invite ? <p class="call-hint">{inviteHint(call)}</p> : null}
        {call.notice ? <p class="call-notice">{call.notice}</p> : null}
        <p class="call-secure">
          🔒 {tr('Uçtan uca şifreli')} <Quality call={call} />
        </p>
      </div>
      {call.local && !ended ? (
        <FloatingBox kind={BOXES.preview} className="call-preview">
          <StreamVideo stream={call.local} mirrored={!call.sharing} className="call-preview-video" />
          <span class="call-preview-label">{tr('Sen')}</span>
        </FloatingBox>
      ) : null}
      {controls}
    </div>
  );
}

export function CallScreen() {
  const call = useField(callStore, 'call');
  const mini = useField(callStore, 'mini');
  const windowOpen = useField(callWindowStore, 'open');
  if (!call) return null;
  if (windowOpen) return call.phase === 'ended' ? null : <CallPill call={call} />;
  if (mini && call.phase !== 'incoming') return <MiniBox call={call} />;
  return <FullScreen call={call} />;
}
