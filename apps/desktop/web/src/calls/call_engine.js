// The call engine: the one current call, its peers and its media, driven by
// the user's operations and the "call" events. It publishes a view into the
// call store and draws nothing. Every step awaits media or commands, so
// events interleave: after each await a step checks that its call (and its
// peer) is still the one it started with.
//
// This file holds the session's life (start, accept, decline, hang up, end)
// and the peers' connections; the incoming signals are in `call_signals.js`,
// the calls of more than two people in `group_calls.js`, the controls,
// settings and statistics in `call_controls.js`.
import { t, tr } from '../i18n/translate.js';
import { createBusyMemory } from './admission.js';
import { createCallMedia } from './call_media.js';
import {
  ENDED_KEPT_MS,
  NOTICE_MS,
  RING_MS,
  endNote,
  hasRelay,
  logBody,
  logOutcome,
  newCallId,
  wireReason,
} from './call_rules.js';
import { createControls } from './call_controls.js';
import { createGroupCalls } from './group_calls.js';
import { handleSignal } from './call_signals.js';
import { viewOf } from './call_view.js';
import { createPeerLink } from './peer_link.js';
import { loadPeerVolumes, playbackVolume } from './volumes.js';

const ignore = () => {};

/** A step of a start or accept that failed for a reason the end note names. */
export class CallFailure extends Error {
  constructor(reason) {
    super(reason);
    this.name = 'CallFailure';
    this.reason = reason;
  }
}

/**
 * `deps`: {api: {callSignal, callSyncOwn, iceServers, logCall}, clock, store,
 * platform (see `call_media.js` and `peer_link.js`), sounds: {dial, ring, end},
 * me() -> {user, device}, settings() -> the settings record, nameOf(user),
 * membersOf(group) -> the user ids of a group the user is in (else null),
 * knownStorage (optional; the page's session storage by default: `known_calls.js`),
 * confirmScreenShare() -> Promise<boolean>, log(text, error)}.
 */
export function createCallEngine(deps) {
  const { api, clock, store, sounds } = deps;
  let current = null;
  let volumes = loadPeerVolumes();

  const core = {
    deps,
    get current() {
      return current;
    },

    publish(s) {
      store.show(viewOf(s), s === current);
    },

    notice(s, text) {
      s.notice = text;
      clock.cancel(s.timers.notice);
      s.timers.notice = clock.after(NOTICE_MS, () => {
        s.notice = null;
        core.publish(s);
      });
      core.publish(s);
    },

    /** What offers and invites get while the user is busy (`admission.js`). */
    busy: createBusyMemory(),

    newSession({ id, dir, video, main, phase, group = null, multi = false }) {
      const s = {
        id,
        dir,
        video,
        group,
        main,
        multi,
        peers: new Map(),
        audience: new Set(),
        /** Devices connected peers listed in their rosters (`admission.js`). */
        vouched: new Set(),
        pending: new Set(),
        pendingTimers: new Map(),
        inviteRoom: null,
        ice: null,
        answered: false,
        ended: false,
        startedAt: null,
        timers: { ring: null, stats: null, notice: null, roster: null },
        ready: Promise.resolve(),
        stopTone: null,
        phase,
        muted: false,
        deaf: false,
        camOff: true,
        hasCam: false,
        note: null,
        notice: null,
        rtt: null,
        loss: null,
        relayed: null,
        reconnecting: false,
        samples: new Map(),
      };
      s.media = createCallMedia(deps.platform, {
        onCameraEnded: () => {
          s.hasCam = false;
          s.camOff = true;
          controls.swapVideo(s);
        },
        onScreenEnded: () => controls.swapVideo(s),
      });
      current = s;
      groups.know(id, { group, vouchers: group ? [] : [main] });
      return s;
    },

    stopTone(s) {
      s.stopTone?.();
      s.stopTone = null;
    },

    ringFor(s, ms, reason) {
      clock.cancel(s.timers.ring);
      s.timers.ring = clock.after(Math.max(0, ms), () => core.endCall(s, reason, reason === 'no_answer'));
    },

    /** The room sent with offers: the user first, then every peer with a device and a connection. */
    room(s) {
      const { user, device } = deps.me();
      const participants = [{ user, device }];
      for (const p of s.peers.values()) if (p.device && p.pc) participants.push({ user: p.user, device: p.device });
      return { participants, ...(s.group ? { group: s.group } : {}), video: s.video };
    },

    addPeer(s, user, device) {
      const link = createPeerLink({
        user,
        device,
        env: {
          ...deps.platform,
          clock,
          log: deps.log,
          signal: (to, toDevice, signal) => api.callSignal(to, toDevice, s.id, signal),
        },
        hooks: {
          onConnected: (l) => onConnected(s, l),
          onDisconnected: (l) => onDisconnected(s, l),
          onFailed: (l) => core.removePeer(s, l, 'failed', true),
          onChange: () => core.publish(s),
        },
      });
      link.setVolume(core.volumeOf(s, user));
      link.setOutput(deps.settings().speakerId);
      s.peers.set(user, link);
      return link;
    },

    volumeOf: (s, user) => playbackVolume({ outVolume: deps.settings().outVolume, own: volumes[user], deaf: s.deaf }),
    setVolumes(map) {
      volumes = map;
    },

    /** The call's ICE servers, asked for once (early, so a connection need not wait); a failure gives none. */
    iceServers(s) {
      s.ice ??= api.iceServers().then(
        (list) => (Array.isArray(list) ? list : []),
        () => [],
      );
      return s.ice;
    },

    /** Makes `link`'s connection; a relay is required while the IP is hidden. */
    async connection(s, link) {
      const ice = await core.iceServers(s);
      const relayOnly = deps.settings().hideIp !== false;
      if (relayOnly && !hasRelay(ice)) throw new CallFailure('norelay');
      link.open(ice, relayOnly);
    },

    async openMic(s) {
      try {
        await s.media.openMic(deps.settings());
      } catch {
        throw new CallFailure('media');
      }
      s.muted = false;
    },

    async startCamera(s) {
      await s.media.startCamera(deps.settings());
      s.hasCam = true;
      s.camOff = false;
    },

    /** Offers to `link`; resolves to the devices reached (null when the send failed). */
    async offerTo(s, link) {
      await core.connection(s, link);
      const fields = { video: s.video, room: core.room(s) };
      return link.offer(s.media.mic.output, s.media.videoSource(), fields);
    },

    /** Answers `sdp` with the microphone and `video` (the video source unless given). */
    async answerTo(s, link, sdp, video = s.media.videoSource()) {
      await core.connection(s, link);
      await link.answer(sdp, s.media.mic.output, video);
    },

    /** Sends "hangup" {reason} to `user` outside any chain (to one device or all). */
    hangUpTo(s, user, device, reason) {
      api.callSignal(user, device, s.id, { s: 'hangup', reason }).catch((error) => deps.log('arama sinyali gönderilemedi', error));
    },

    /** Drops `link` if it is still the peer kept for its user; ends the call when nobody is left. */
    removePeer(s, link, reason, sendHangup) {
      if (s.peers.get(link.user) !== link) return;
      if (sendHangup) link.send({ s: 'hangup', reason: 'left' });
      link.close();
      s.peers.delete(link.user);
      s.samples.delete(link);
      if (s.ended) return;
      // Nobody left and nobody still invited: the call is over, started or not
      // (a joiner whose every peer went would otherwise wait for nothing).
      const waiting = s.pending.size > 0 && s.startedAt === null;
      if (s.peers.size === 0 && !waiting) {
        core.endCall(s, reason === 'left' || reason === 'hangup' ? 'remote' : reason, false);
      } else {
        core.publish(s);
        groups.broadcastRoster(s, false);
      }
    },

    /** Ends call `s` once: tells the peers when `notify`, frees the media, logs it and shows the note. */
    endCall(s, reason, notify) {
      if (s.ended) return;
      if (notify) {
        const wire = wireReason(reason, s.multi);
        for (const link of s.peers.values()) link.send({ s: 'hangup', reason: wire });
        for (const user of s.pending) core.hangUpTo(s, user, null, 'hangup');
      }
      const lastOut = s.multi && s.startedAt !== null && s.peers.size === 0;
      s.ended = true;
      for (const timer of Object.values(s.timers)) {
        clock.cancel(timer);
        clock.stopEvery(timer);
      }
      for (const timer of s.pendingTimers.values()) clock.cancel(timer);
      core.stopTone(s);
      for (const link of s.peers.values()) link.close();
      s.media.stopAll();
      const wasCurrent = current === s;
      if (wasCurrent) current = null;
      if (lastOut) groups.broadcastRoster(s, true);

      // Who the call met vouch for it once the user is out of it.
      groups.know(s.id, { group: s.group, vouchers: [...s.audience] });
      const started = s.startedAt !== null;
      const durationMs = started ? clock.now() - s.startedAt : null;
      const call = { group: s.group, multi: s.multi, started, dir: s.dir, reason, video: s.video, durationMs };
      const outcome = logOutcome(call);
      // A missed call its caller tried again meanwhile is one entry of the log.
      const meta = { video: s.video, outcome, durationMs, ...(s.repeated && outcome === 'missed' ? { repeat: true } : {}) };
      api.logCall(s.group ?? s.main, logBody(call), s.dir === 'out', meta).catch(ignore);
      if (reason !== 'answered_elsewhere') sounds.end();

      s.peers.clear();
      s.pending.clear();
      s.phase = 'ended';
      s.note = endNote(reason, { durationMs, multi: s.multi });
      s.notice = null;
      store.show(viewOf(s), wasCurrent);
      clock.after(ENDED_KEPT_MS, () => store.drop(s.id));
    },

    /** A start or accept that failed: the note by its reason ("failed" unless a step named one). */
    failed(s, error, text, { notify }) {
      deps.log(text, error);
      const reason = error instanceof CallFailure ? error.reason : 'failed';
      core.endCall(s, reason, notify || reason === 'failed');
    },
  };

  const ONE_TO_ONE_CAMERA = t('Kamera bulunamadı veya başka bir uygulama kullanıyor — karşı taraf seni göremez, sen onu görebilirsin.');

  // The microphone and, for video, the camera, opened side by side; a call
  // goes on without the camera (with `cameraNotice`), but not without the microphone.
  async function openMedia(s, video, cameraNotice = ONE_TO_ONE_CAMERA) {
    const camera = video ? core.startCamera(s).catch(() => core.notice(s, tr(cameraNotice))) : null;
    try {
      await core.openMic(s);
    } finally {
      await camera;
      // Ended while the devices opened: they close again.
      if (s.ended) s.media.stopAll();
    }
  }

  function onConnected(s, link) {
    if (s.ended || s.peers.get(link.user) !== link) return;
    link.state = 'connected';
    clock.cancel(link.joinTimer);
    core.stopTone(s);
    controls.startStats(s);
    s.startedAt ??= clock.now();
    s.phase = 'active';
    s.reconnecting = false;
    controls.sendState(s, link);
    core.publish(s);
    groups.onPeerConnected(s, link);
  }

  function onDisconnected(s, link) {
    if (s.ended || s.peers.get(link.user) !== link) return;
    link.state = 'reconnecting';
    if (!s.multi) s.reconnecting = true;
    core.publish(s);
  }

  const controls = createControls(core);
  const groups = createGroupCalls(core);
  core.groups = groups;
  core.openMedia = openMedia;
  core.swapVideo = (s) => controls.swapVideo(s);
  core.handleEvent = (event) => handleSignal(core, event).catch((error) => deps.log('arama sinyali işlenemedi', error));

  async function startCall(user, video) {
    if (current || !user) return;
    const s = core.newSession({ id: newCallId(), dir: 'out', video: !!video, main: user, phase: 'outgoing' });
    core.publish(s);
    // Kept: a crossed call taken over meanwhile answers once the media are ready.
    core.iceServers(s);
    s.ready = openMedia(s, video);
    try {
      await s.ready;
      if (s.ended || s.answered) return;
      const link = core.addPeer(s, user, null);
      const reached = await core.offerTo(s, link);
      if (s.ended || s.peers.get(user) !== link) return;
      if (reached === 0) {
        core.endCall(s, 'unreachable', false);
        return;
      }
      if (s.answered || s.phase !== 'outgoing') return;
      s.phase = 'ringing';
      s.stopTone = sounds.dial();
      core.ringFor(s, RING_MS, 'no_answer');
      core.publish(s);
    } catch (error) {
      if (!s.ended) core.failed(s, error, 'arama başlatılamadı', { notify: false });
    }
  }

  async function acceptCall(video) {
    const s = current;
    if (!s || s.dir !== 'in' || s.answered || s.phase !== 'incoming') return;
    s.answered = true;
    clock.cancel(s.timers.ring);
    core.stopTone(s);
    s.phase = 'connecting';
    core.publish(s);
    // The relay addresses are asked for while the devices open.
    core.iceServers(s);
    try {
      if (s.inviteRoom) {
        await groups.joinWhileDevicesOpen(s, video && s.video, s.inviteRoom);
        api.callSyncOwn(s.id, { s: 'hangup', reason: 'answered_elsewhere' }).catch(ignore);
        return;
      }
      const media = openMedia(s, video && s.video, ONE_TO_ONE_CAMERA);
      const link = s.peers.get(s.main);
      if (!link?.offerSdp) throw new Error('no offer');
      // The chain's output track exists before its device opens: the answer
      // and the relay allocation go ahead meanwhile, the camera follows.
      const answering = s.media.mic ? core.answerTo(s, link, link.offerSdp, null) : null;
      answering?.catch(ignore);
      await media;
      if (s.ended) return;
      if (answering) {
        await answering;
        if (s.ended) return;
        // Swapped in as a camera turned on is: a peer connected meanwhile learns of it by the state.
        if (s.media.videoSource()) await controls.swapVideo(s);
      } else {
        await core.answerTo(s, link, link.offerSdp);
      }
      if (s.ended) return;
      api.callSyncOwn(s.id, { s: 'hangup', reason: 'answered_elsewhere' }).catch(ignore);
      core.publish(s);
    } catch (error) {
      if (!s.ended) core.failed(s, error, 'arama yanıtlanamadı', { notify: true });
    }
  }

  function declineCall() {
    const s = current;
    if (!s || s.dir !== 'in' || s.answered) return;
    if (!s.inviteRoom) {
      core.endCall(s, 'declined', true);
      return;
    }
    core.hangUpTo(s, s.main, null, 'declined');
    groups.remember(s.id, s.inviteRoom);
    core.endCall(s, 'declined', false);
  }

  function hangUpCall() {
    const s = current;
    if (!s) return;
    if (s.dir === 'in' && !s.answered) {
      declineCall();
      return;
    }
    // Left while others go on: it stays one to join again.
    if (s.multi && s.peers.size > 0) groups.remember(s.id, core.room(s));
    core.endCall(s, 'local', true);
  }

  core.startCall = startCall;

  return {
    store,
    startCall,
    acceptCall,
    declineCall,
    hangUpCall,
    setCallMini: (on) => store.setMini(on),
    /** Applies one "call" event; never rejects. */
    handleCallEvent: core.handleEvent,
    inCall: () => current !== null,
    /** The chat list's groups changed: a group's call follows its members. */
    groupsChanged: () => groups.groupsChanged(),
    ...controls.operations,
    ...groups.operations,
  };
}
