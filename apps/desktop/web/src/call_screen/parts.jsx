// Small pieces every form of the call screen shares: a stream's video, the
// quality indicator, the running status line.
import { useEffect, useRef, useState } from 'preact/hooks';
import * as clock from '../store/clock.js';
import { barHeight, qualityOf, statusText } from './screen_rules.js';

/** A muted video element showing `stream` (its sound plays elsewhere). */
export function StreamVideo({ stream, mirrored = false, className = '' }) {
  const ref = useRef(null);
  useEffect(() => {
    const video = ref.current;
    if (video && video.srcObject !== stream) video.srcObject = stream ?? null;
  }, [stream]);
  // A removed element would hold its stream's decoder until collected.
  useEffect(() => {
    const video = ref.current;
    return () => {
      if (video) video.srcObject = null;
    };
  }, []);
  return <video ref={ref} class={className + (mirrored ? ' mirrored' : '')} autoplay playsInline muted />;
}

/** The bars, the round-trip time and the loss, with the tooltip; nothing until a time is known. */
export function Quality({ call }) {
  if (call.phase !== 'active' || typeof call.rtt !== 'number') return null;
  const { level, text, tooltip } = qualityOf(call);
  return (
    <span class={'call-quality level-' + level} title={tooltip}>
      <QualityBars level={level} />
      {text}
    </span>
  );
}

/** The four bars of quality `level` (1..4). */
export function QualityBars({ level }) {
  return (
    <span class="bars" aria-hidden="true">
      {[0, 1, 2, 3].map((i) => (
        <i key={i} class={i < level ? 'lit' : ''} style={{ height: barHeight(i) + 'px' }} />
      ))}
    </span>
  );
}

/**
 * The text `text(now)`, drawn again every second while `live`: a component
 * of its own, so the running duration redraws this text and not the screen around it.
 */
export function LiveText({ live, text }) {
  const [, tick] = useState(0);
  useEffect(() => {
    if (!live) return undefined;
    const id = clock.every(1000, () => tick((n) => n + 1));
    return () => clock.stopEvery(id);
  }, [live]);
  return text(clock.now());
}

/** The status line of `call`, counting while it is active. */
export const CallStatus = ({ call }) => <LiveText live={call.phase === 'active'} text={(now) => statusText(call, now)} />;
