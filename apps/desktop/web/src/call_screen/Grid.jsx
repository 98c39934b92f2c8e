// The full screen of a call of several people: one tile per peer (video or
// avatar, marks, its volume), one per invited person still ringing, and the
// user's own.
import { useMemo, useState } from 'preact/hooks';
import { Avatar } from '../appearance/Avatar.jsx';
import { callEngine } from '../calls/engine.js';
import { loadPeerVolumes } from '../calls/volumes.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from '../store/main_store.js';
import { useField } from '../store/store.js';
import { userLabel } from '../text/names.js';
import { StreamVideo } from './parts.jsx';
import { gridClass } from './group_rules.js';

const STEP = 5;

function VolumePanel({ user, name, volume, onChange }) {
  const [kept, setKept] = useState(volume > 0 ? volume : 1);
  const pct = Math.round(volume * 100);
  const set = (v) => {
    callEngine.setPeerVolume(user, v);
    onChange(v);
  };
  return (
    <div class="tile-volume-panel">
      <bdi>{name}</bdi>
      <input type="range" min="0" max="100" step={STEP} value={pct} onInput={(event) => set(Number(event.currentTarget.value) / 100)} />
      <span>%{pct}</span>
      {volume > 0 ? (
        <button type="button" class="link-button" onClick={() => (setKept(volume), set(0))}>
          {tr('Sessize al')}
        </button>
      ) : (
        <button type="button" class="link-button" onClick={() => set(kept || 1)}>
          {tr('Sesini aç')}
        </button>
      )}
    </div>
  );
}

function PeerTile({ peer, convs, ownId, video }) {
  const name = userLabel(peer.user, convs, ownId);
  const view = convs.get(peer.user);
  const [volume, setVolume] = useState(() => loadPeerVolumes()[peer.user] ?? 1);
  const [open, setOpen] = useState(false);
  // The tile's element gets the video alone: the sound already plays once, through the peer's audio element.
  const videoTracks = peer.stream?.getVideoTracks?.() ?? [];
  const videoStream = useMemo(() => (videoTracks.length ? new MediaStream(videoTracks) : null), [peer.stream, videoTracks.length, videoTracks[0]]);
  const state = peer.state === 'reconnecting' ? tr('yeniden bağlanıyor') : peer.state !== 'connected' ? tr('bağlanıyor') : null;
  return (
    <div class="call-tile" data-user={peer.user}>
      {videoStream ? <StreamVideo stream={videoStream} className={peer.video ? 'tile-video' : 'tile-video dim'} /> : null}
      {!peer.video ? <Avatar id={peer.user} name={name} ver={view?.avatarVer} size={72} /> : null}
      <div class="tile-name">
        {volume === 0 ? <span class="mark">🔈</span> : null}
        {peer.muted ? <span class="mark">🔇</span> : null}
        <bdi>{name}</bdi>
        {peer.screen ? ' · ' + tr('ekran paylaşıyor') : null}
        {state ? ' · ' + state : null}
      </div>
      {video && peer.camOff && !peer.video ? <div class="tile-flag muted">{tr('Kamera kapalı')}</div> : null}
      {volume < 1 || open ? (
        <button type="button" class="tile-volume" title={tr('{name} ses seviyesi', { name })} onClick={() => setOpen(!open)}>
          %{Math.round(volume * 100)}
        </button>
      ) : (
        <button type="button" class="tile-volume hover-only" title={tr('{name} ses seviyesi', { name })} onClick={() => setOpen(true)}>
          %100
        </button>
      )}
      {open ? <VolumePanel user={peer.user} name={name} volume={volume} onChange={setVolume} /> : null}
    </div>
  );
}

function PendingTile({ user, convs, ownId }) {
  const name = userLabel(user, convs, ownId);
  return (
    <div class="call-tile pending" data-user={user}>
      <span class="call-avatar pulse">
        <Avatar id={user} name={name} ver={convs.get(user)?.avatarVer} size={72} />
      </span>
      <div class="tile-name">
        <bdi>{name}</bdi> · {tr('çağrılıyor…')}
      </div>
    </div>
  );
}

function OwnTile({ call, ownId, convs }) {
  const name = userLabel(ownId, convs, ownId);
  return (
    <div class="call-tile own">
      {call.local ? (
        <StreamVideo stream={call.local} mirrored={!call.sharing} className="tile-video" />
      ) : (
        <Avatar id={ownId} name={name} ver={convs.get(ownId)?.avatarVer} size={72} />
      )}
      <div class="tile-name">
        {call.muted ? <span class="mark">🔇</span> : null}
        {tr('Sen')}
        {call.sharing ? ' · ' + tr('ekran paylaşılıyor') : null}
      </div>
    </div>
  );
}

export function CallGrid({ call }) {
  const convs = useField(mainStore, 'convs');
  const ownId = mainStore.ownId();
  return (
    <div class={'call-grid ' + gridClass(call)}>
      {call.peers.map((peer) => (
        <PeerTile key={peer.user} peer={peer} convs={convs} ownId={ownId} video={call.video} />
      ))}
      {call.pending.map((user) => (
        <PendingTile key={user} user={user} convs={convs} ownId={ownId} />
      ))}
      <OwnTile call={call} ownId={ownId} convs={convs} />
    </div>
  );
}
