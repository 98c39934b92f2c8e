// The call window as the small always-on-top box: one video or a strip with
// the avatar, and the few buttons. The whole box is a drag area: a press
// that moves more than a few pixels drags the window, one that does not
// makes the window big again.
import { useRef } from 'preact/hooks';
import { tr } from '../i18n/translate.js';
import { CLOSE, EXPAND, Icon } from '../ui/icons.jsx';
import { compactVideo, isActive, isDrag, isGrid, ringingIn } from './camera_rules.js';
import { MainAvatar, TrackVideo, WindowButton, WindowStatus } from './parts.jsx';

export function CompactBox({ snap, tracks, onCommand, onDrag, onLeave }) {
  const press = useRef(null);
  const shown = compactVideo(snap, tracks);

  const down = (event) => {
    if (event.button !== 0 || event.target.closest('button')) return;
    press.current = { x: event.screenX, y: event.screenY, dragged: false };
  };
  const move = (event) => {
    const start = press.current;
    if (!start || start.dragged || !(event.buttons & 1) || !isDrag(start, event.screenX, event.screenY)) return;
    start.dragged = true;
    onDrag();
  };
  const up = (event) => {
    const start = press.current;
    press.current = null;
    if (event.button === 0 && start && !start.dragged) onLeave();
  };

  const name = shown ? (shown.own ? tr('Sen') : shown.peer?.name ?? snap.title) : snap.title;
  return (
    <div class={shown ? 'cam-compact with-video' : 'cam-compact'} title={tr('Büyütmek için tıkla · taşımak için sürükle')} onPointerDown={down} onPointerMove={move} onPointerUp={up}>
      {shown ? (
        <>
          <TrackVideo track={shown.track} mirrored={shown.own && !snap.sharing} className="cam-compact-video" />
          <div class="cam-compact-top">
            <bdi>{name}</bdi>
            <span class="muted">
              <WindowStatus snap={snap} />
            </span>
            {shown.peer?.muted ? <span class="mark">🔇</span> : null}
          </div>
        </>
      ) : (
        <div class="cam-compact-strip">
          <MainAvatar snap={snap} size={48} />
          <div class="cam-compact-text">
            <bdi>{snap.title}</bdi>
            <span class="muted">
              <WindowStatus snap={snap} />
              {isActive(snap) && snap.muted ? ' 🔇' : ''}
            </span>
          </div>
        </div>
      )}
      <div class="cam-compact-buttons">
        {ringingIn(snap) ? (
          <>
            <WindowButton title={tr('Reddet')} label={<Icon path={CLOSE} />} danger onClick={() => onCommand('decline')} />
            <WindowButton title={snap.video ? tr('Görüntülü yanıtla') : tr('Yanıtla')} label={snap.video ? '📹' : '📞'} on onClick={() => onCommand('accept')} />
          </>
        ) : (
          <>
            <WindowButton title={snap.muted ? tr('Mikrofonu aç') : tr('Sessize al')} label={snap.muted ? '🔇' : '🎙'} on={snap.muted} onClick={() => onCommand('mute')} />
            {snap.video ? (
              <WindowButton title={snap.camOff ? tr('Kamerayı aç') : tr('Kamerayı kapat')} label="📷" on={snap.camOff} onClick={() => onCommand('cam')} />
            ) : null}
            <WindowButton title={tr('Büyüt')} label={<Icon path={EXPAND} />} onClick={onLeave} />
            <WindowButton title={isGrid(snap) ? tr('Görüşmeden ayrıl') : tr('Görüşmeyi bitir')} label={<Icon path={CLOSE} />} danger onClick={() => onCommand('hangup')} />
          </>
        )}
      </div>
    </div>
  );
}
