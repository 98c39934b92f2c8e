// The call window in its normal form: the header with the quality and the
// window's own buttons, the tiles of a multi call or the big and small video
// of a one-to-one call, the notice, the controls and the end overlay.
import { tr } from '../i18n/translate.js';
import { CLOSE, Icon, MINIMIZE, PLUS } from '../ui/icons.jsx';
import { AddPanel } from './AddPanel.jsx';
import { gridClass, isActive, isEnded, isGrid, peerTrack, ownTrack, ringingIn, stageVideos } from './camera_rules.js';
import { MainAvatar, PersonAvatar, TrackVideo, WindowButton, WindowQuality, WindowStatus } from './parts.jsx';

function Header({ snap, keepOnTop, onShrink, onPin }) {
  return (
    <div class="cam-header">
      <span class="cam-secure">🔒 {tr('Uçtan uca şifreli')}</span>
      <WindowQuality snap={snap} />
      <span class="cam-spacer" />
      <WindowButton title={tr('Küçük kutuya al')} label={<Icon path={MINIMIZE} />} onClick={onShrink} />
      <WindowButton title={keepOnTop ? tr('Üstte tutmayı bırak') : tr('Her zaman üstte tut')} label="📌" on={keepOnTop} onClick={onPin} />
    </div>
  );
}

function Grid({ snap, tracks }) {
  const own = ownTrack(snap, tracks.self);
  return (
    <div class={'cam-grid ' + gridClass(snap)}>
      {snap.peers.map((p) => {
        const track = peerTrack(p, tracks.remote);
        return (
          <div key={p.user} class={'cam-tile' + (p.state === 'connected' ? '' : ' dim')}>
            {track ? <TrackVideo track={track} /> : <PersonAvatar user={p.user} name={p.name} ver={p.ver} size={72} />}
            <span class="cam-tile-name">
              <bdi>{p.name}</bdi>
              {p.muted ? ' 🔇' : ''}
              {p.state === 'reconnecting' ? ' · ' + tr('Yeniden bağlanıyor…') : ''}
            </span>
          </div>
        );
      })}
      {snap.pending.map((p) => (
        <div key={p.user} class="cam-tile dim">
          <PersonAvatar user={p.user} name={p.name} ver={p.ver} size={72} />
          <span class="cam-tile-name">
            <bdi>{p.name}</bdi> · {tr('Çalıyor…')}
          </span>
        </div>
      ))}
      <div class="cam-tile">
        {own ? <TrackVideo track={own} mirrored={!snap.sharing} /> : <PersonAvatar user={snap.myId} name={snap.me} size={72} />}
        <span class="cam-tile-name">
          {tr('Sen')}
          {snap.muted ? ' 🔇' : ''}
        </span>
      </div>
    </div>
  );
}

function Single({ snap, tracks, swapped, onSwap }) {
  const { big, bigIsOwn, small, smallIsOwn } = stageVideos(snap, tracks, swapped);
  const active = isActive(snap);
  const ringing = ['ringing', 'outgoing', 'incoming'].includes(snap.phase);
  const prefix = ringingIn(snap) && snap.multi && snap.inviter ? snap.inviter + ' · ' : '';
  return (
    <div class="cam-stage">
      {big ? (
        <>
          <TrackVideo track={big} mirrored={bigIsOwn && !snap.sharing} className="call-remote cam-big" />
          <div class="cam-over">
            <bdi>{bigIsOwn ? tr('Sen') : snap.title}</bdi>
            <span class="muted">
              <WindowStatus snap={snap} />
              {!bigIsOwn && snap.remoteMuted ? ' · ' + tr('mikrofonu kapalı') : ''}
            </span>
          </div>
        </>
      ) : (
        <div class="cam-hero">
          <span class={'call-avatar' + (ringing ? ' pulse' : '')}>
            <MainAvatar snap={snap} size={132} />
          </span>
          {active && snap.remoteMuted ? <span class="call-badge">{tr('Mikrofonu kapalı')}</span> : null}
          <h2 class="cam-title">
            <bdi>{snap.title}</bdi>
          </h2>
          <p class="cam-status">
            {prefix}
            <WindowStatus snap={snap} />
          </p>
          {active && (snap.remoteMuted || (snap.video && snap.remoteCamOff)) ? (
            <p class="call-flags">
              {snap.remoteMuted ? <span>{tr('Mikrofonu kapalı')}</span> : null}
              {snap.video && snap.remoteCamOff ? <span>{tr('Kamerası kapalı')}</span> : null}
            </p>
          ) : null}
        </div>
      )}
      {small ? (
        <button type="button" class="cam-small" title={tr('Yer değiştir')} onClick={onSwap}>
          <TrackVideo track={small} mirrored={smallIsOwn && !snap.sharing} />
          <span class="cam-small-label">{smallIsOwn ? tr('Sen') : snap.title}</span>
        </button>
      ) : null}
    </div>
  );
}

function Controls({ snap, onCommand, onAdd }) {
  if (ringingIn(snap)) {
    return (
      <div class="cam-controls ringing">
        <WindowButton title={tr('Reddet')} label={tr('Reddet')} danger onClick={() => onCommand('decline')} />
        <WindowButton title={snap.video ? tr('Görüntülü yanıtla') : tr('Yanıtla')} label={snap.video ? '📹' : '📞'} on onClick={() => onCommand('accept')} />
        {snap.video ? (
          <button type="button" class="link-button" onClick={() => onCommand('acceptNoVideo')}>
            {tr('Kamerasız yanıtla')}
          </button>
        ) : null}
      </div>
    );
  }
  const active = isActive(snap);
  return (
    <div class="cam-controls">
      <WindowButton title={snap.muted ? tr('Mikrofonu aç') : tr('Sessize al')} label={snap.muted ? '🔇' : '🎙'} on={snap.muted} onClick={() => onCommand('mute')} />
      <WindowButton title={snap.camOff ? tr('Kamerayı aç') : tr('Kamerayı kapat')} label="📷" on={snap.camOff} onClick={() => onCommand('cam')} />
      <WindowButton title={snap.deaf ? tr('Hoparlörü aç') : tr('Hoparlörü kapat (kimseyi duyma)')} label="🔈" on={snap.deaf} onClick={() => onCommand('deaf')} />
      {active || snap.phase === 'connecting' ? (
        <WindowButton title={snap.sharing ? tr('Ekran paylaşımını durdur') : tr('Ekranını paylaş')} label="🖥" on={snap.sharing} onClick={() => onCommand('screen')} />
      ) : null}
      {active && snap.canAdd ? <WindowButton title={tr('Görüşmeye kişi ekle')} label={<Icon path={PLUS} />} onClick={onAdd} /> : null}
      <WindowButton title={tr('Sohbete git')} label="💬" onClick={() => onCommand('chat')} />
      <WindowButton title={isGrid(snap) ? tr('Görüşmeden ayrıl') : tr('Görüşmeyi bitir')} label={<Icon path={CLOSE} />} danger onClick={() => onCommand('hangup')} />
    </div>
  );
}

export function CallView({ snap, tracks, view, actions }) {
  return (
    <div class="cam-normal">
      <Header snap={snap} keepOnTop={view.keepOnTop} onShrink={actions.shrink} onPin={actions.pin} />
      {isGrid(snap) ? <Grid snap={snap} tracks={tracks} /> : <Single snap={snap} tracks={tracks} swapped={view.swapped} onSwap={actions.swap} />}
      {snap.notice ? <p class="call-notice cam-notice">{snap.notice}</p> : null}
      <Controls snap={snap} onCommand={actions.command} onAdd={actions.askPeople} />
      {isEnded(snap) ? (
        <div class="cam-ended">
          <p>{snap.status || tr('Görüşme bitti')}</p>
        </div>
      ) : null}
      {view.panel ? <AddPanel panel={view.panel} ticked={view.ticked} actions={actions} /> : null}
    </div>
  );
}
