// Small pieces of the call window page: a track as a video, the call's
// avatar, the quality bars, the status that counts while active, a button.
import { useMemo } from 'preact/hooks';
import { Avatar } from '../appearance/Avatar.jsx';
import { LiveText, QualityBars, StreamVideo } from '../call_screen/parts.jsx';
import { tr } from '../i18n/translate.js';
import { qualityLevel } from '../calls/quality.js';
import { isActive, statusOf } from './camera_rules.js';

/** One track in a video element; mirrored for the own camera. */
export function TrackVideo({ track, mirrored = false, className = '' }) {
  const stream = useMemo(() => (track ? new MediaStream([track]) : null), [track]);
  return <StreamVideo stream={stream} mirrored={mirrored} className={className} />;
}

/** The avatar of the call's conversation (`main`) or of one person. */
export function PersonAvatar({ user, name, ver = null, group = false, size }) {
  return <Avatar id={user} name={name} ver={ver} group={group} size={size} />;
}

export const MainAvatar = ({ snap, size }) => (
  <PersonAvatar user={snap.main.user} name={snap.title} ver={snap.main.ver} group={snap.main.group} size={size} />
);

/** The status line, counting every second while the call is active. */
export const WindowStatus = ({ snap }) => <LiveText live={isActive(snap)} text={(now) => statusOf(snap, now)} />;

/** Four bars with the round-trip time as the tooltip; nothing until it is known. */
export function WindowQuality({ snap }) {
  const level = qualityLevel(snap);
  if (!isActive(snap) || level === 0) return null;
  const title = `${snap.rtt} ms` + (snap.relayed ? tr(' · aktarıcı üzerinden (IP gizli)') : '');
  return (
    <span class={'call-quality level-' + level} title={title}>
      <QualityBars level={level} />
    </span>
  );
}

export function WindowButton({ title, label, on = false, danger = false, onClick }) {
  return (
    <button type="button" class={'call-control cam-button' + (on ? ' on' : '') + (danger ? ' danger' : '')} title={title} aria-label={title} onClick={onClick}>
      {label}
    </button>
  );
}
