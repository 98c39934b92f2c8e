// The incoming "call" events, by signal kind. A call takes signals only
// from its peers' bound devices, and lets a new participant in only by the
// rules of `admission.js`; offers for another call are answered "busy" only
// where they would have rung, and a caller's further tries add to the one
// missed call it already has. Invites and rosters are `group_calls.js`'s.
import { tr } from '../i18n/translate.js';
import { RING_MS, busyMissedBody, keepsOwnOffer, placesLeft } from './call_rules.js';

const ignore = () => {};

const roomSize = (signal) => (Array.isArray(signal.room?.participants) ? signal.room.participants.length : 0);
/** A one-to-one offer: the only kind that rings on an idle client. */
const ringsAlone = (signal) => roomSize(signal) <= 1;

/** The peer of the current call that may speak for `event`: known, and from its bound device. */
function knownPeer(core, event) {
  const s = core.current;
  if (!s || s.id !== event.callId || s.ended) return null;
  const link = s.peers.get(event.from);
  if (!link || (link.device && link.device !== event.device)) return null;
  return link;
}

function ringIn(core, event) {
  const { deps } = core;
  const { from, device, callId, signal } = event;
  const s = core.newSession({ id: callId, dir: 'in', video: !!signal.video, main: from, phase: 'incoming' });
  const link = core.addPeer(s, from, device);
  link.offerSdp = signal.sdp;
  // A parked offer rang from when it arrived, not from when the page took it.
  const waited = typeof event.receivedAt === 'number' ? Math.max(0, deps.clock.now() - event.receivedAt) : 0;
  if (waited >= RING_MS) {
    core.endCall(s, 'missed', false);
    return;
  }
  s.stopTone = deps.sounds.ring();
  core.ringFor(s, RING_MS - waited, 'missed');
  core.iceServers(s);
  core.publish(s);
}

// Both called each other at once: the lower id keeps its own call and the
// other side takes the incoming one over in the same session, which it is
// already in with its microphone open (once its media are ready).
async function takeOverCrossedCall(core, s, event) {
  const { deps } = core;
  const oldId = s.id;
  const old = s.peers.get(event.from);
  core.stopTone(s);
  deps.clock.cancel(s.timers.ring);
  old?.close();
  s.peers.delete(event.from);
  s.id = event.callId;
  s.answered = true;
  s.phase = 'connecting';
  core.publish(s);
  // The own offer may ring on the peer's other devices.
  deps.api.callSignal(event.from, null, oldId, { s: 'hangup', reason: 'hangup' }).catch(ignore);
  await s.ready.catch(ignore);
  if (s.ended) return;
  const link = core.addPeer(s, event.from, event.device);
  try {
    await core.answerTo(s, link, event.signal.sdp);
  } catch (error) {
    deps.log('katılımcı yanıtlanamadı', error);
    core.removePeer(s, link, 'failed', true);
  }
}

function crossedCall(core, s, event) {
  return (
    s.dir === 'out' &&
    !s.multi &&
    !s.answered &&
    s.main === event.from &&
    s.startedAt === null &&
    ringsAlone(event.signal)
  );
}

async function onOffer(core, event) {
  const { deps } = core;
  const { from, device, callId, signal } = event;
  const s = core.current;
  if (!s) {
    if (ringsAlone(signal) && typeof signal.sdp === 'string') ringIn(core, event);
    return;
  }
  if (s.id !== callId) {
    if (crossedCall(core, s, event)) {
      if (!keepsOwnOffer(deps.me().user, from)) await takeOverCrossedCall(core, s, event);
      return;
    }
    if (!ringsAlone(signal)) return;
    // Its own call still ringing, or told "busy" a moment ago: the same missed call again.
    const ringing = s.dir === 'in' && !s.answered && !s.multi && s.main === from;
    const verdict = core.busy.offer(from, callId, deps.clock.now(), { ringing });
    if (!verdict.reply) return;
    if (ringing) s.repeated = true;
    deps.api.callSignal(from, device, callId, { s: 'hangup', reason: 'busy' }).catch(ignore);
    const meta = { video: !!signal.video, outcome: 'missed', durationMs: null, ...(verdict.log === 'repeat' ? { repeat: true } : {}) };
    deps.api.logCall(from, busyMissedBody(!!signal.video), false, meta).catch(ignore);
    return;
  }
  // Offers for the current call: from its own peer (another device of it),
  // or from a newcomer the call lets in while there is room.
  if ((s.dir === 'in' && !s.answered) || s.ended) return;
  const existing = s.peers.get(from);
  // A group's call asks its current members even of a peer it holds.
  if ((!existing || s.group) && !core.groups.admits(s, event)) return;
  if (existing?.pc) {
    if (existing.state !== 'connected' && !existing.answered) {
      if (keepsOwnOffer(deps.me().user, from)) return;
      existing.close();
      s.peers.delete(from);
    } else if (existing.device === device) {
      return;
    } else {
      core.removePeer(s, existing, 'left', false);
      if (s.ended) return;
    }
  }
  if (placesLeft(s.peers.size) <= 0) {
    core.hangUpTo(s, from, device, 'full');
    return;
  }
  if (from !== s.main) s.multi = true;
  s.pending.delete(from);
  deps.clock.cancel(s.pendingTimers.get(from));
  s.pendingTimers.delete(from);
  s.audience.add(from);
  const link = core.addPeer(s, from, device);
  try {
    await core.answerTo(s, link, signal.sdp);
    if (s.ended || s.peers.get(from) !== link) return;
    s.answered = true;
    core.groups.welcome(s, link);
  } catch (error) {
    deps.log('katılımcı yanıtlanamadı', error);
    core.removePeer(s, link, 'failed', true);
  }
}

async function onAnswer(core, event) {
  const s = core.current;
  if (!s || s.id !== event.callId || s.ended) return;
  const link = s.peers.get(event.from);
  if (!link?.pc) return;
  if (link.answered) {
    // Another device of the peer answered too late: it must not wait for a connection.
    if (link.device !== event.device) core.hangUpTo(s, event.from, event.device, 'answered_elsewhere');
    return;
  }
  if (link.device && link.device !== event.device) return;
  link.answered = true;
  link.device = event.device;
  s.answered = true;
  if (!s.multi) {
    core.deps.clock.cancel(s.timers.ring);
    core.stopTone(s);
    s.phase = 'connecting';
  }
  core.publish(s);
  try {
    await link.applyAnswer(event.signal.sdp);
  } catch (error) {
    core.deps.log('yanıt uygulanamadı', error);
    core.removePeer(s, link, 'failed', true);
  }
}

function onIce(core, event) {
  const link = knownPeer(core, event);
  // A joiner's candidates follow its offer at once: an offer waiting for a peer's word keeps them.
  if (link) link.addRemoteCandidates(event.signal.candidates).catch(ignore);
  else core.groups.holdIce(event);
}

function onState(core, event) {
  const link = knownPeer(core, event);
  if (!link) return;
  const s = core.current;
  const { muted, video, screen } = event.signal;
  if (link.state === 'connected' && !!muted !== link.muted) {
    const name = core.deps.nameOf(event.from);
    core.notice(s, muted ? tr('{name} mikrofonunu kapattı', { name }) : tr('{name} mikrofonunu açtı', { name }));
  }
  link.muted = !!muted;
  link.camOff = !video;
  link.screen = !!screen;
  if (video) link.video = link.hasLiveVideo();
  else link.videoOff();
  core.publish(s);
}

function onHangup(core, event) {
  const s = core.current;
  if (!s || s.id !== event.callId || s.ended) return;
  const reason = event.signal.reason;
  if (s.pending.has(event.from) && !s.peers.has(event.from)) {
    s.pending.delete(event.from);
    core.deps.clock.cancel(s.pendingTimers.get(event.from));
    s.pendingTimers.delete(event.from);
    core.publish(s);
    if (!s.peers.size && !s.pending.size && s.startedAt === null) {
      core.endCall(s, reason === 'busy' || reason === 'privacy' ? reason : 'rejected', false);
    }
    return;
  }
  if (s.dir === 'in' && !s.answered && event.from === s.main) {
    if (s.inviteRoom) core.groups.remember(s.id, s.inviteRoom);
    core.endCall(s, 'missed', false);
    return;
  }
  const link = knownPeer(core, event);
  if (!link) return;
  const mapped = reason === 'hangup' ? 'remote' : reason;
  if (s.dir === 'out' && !s.multi && s.startedAt === null) core.endCall(s, typeof mapped === 'string' ? mapped : 'remote', false);
  else core.removePeer(s, link, reason, false);
}

const HANDLERS = {
  offer: onOffer,
  answer: onAnswer,
  ice: onIce,
  state: onState,
  hangup: onHangup,
  invite: (core, event) => core.groups.onInvite(event),
  roster: (core, event) => core.groups.onRoster(event),
};

/** Applies one "call" event; resolves once its steps are done. */
export async function handleSignal(core, event) {
  const signal = event?.signal;
  if (!signal || typeof signal.s !== 'string' || typeof event.from !== 'string') return;
  if (event.fromMe) {
    // Only one thing from the user's own other devices: "answered there".
    const s = core.current;
    if (signal.s === 'hangup' && s?.id === event.callId && s.dir === 'in' && !s.answered) core.endCall(s, 'answered_elsewhere', false);
    return;
  }
  await HANDLERS[signal.s]?.(core, event);
}
