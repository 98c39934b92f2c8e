// One other participant of a call: its peer connection, the candidates both
// ways, its signals (sent strictly one after another), its incoming media
// with playback, and whether it shows video. Media are never renegotiated:
// every connection carries one audio track and one video slot from the
// start, and video changes only swap the track in that slot.
import { ICE_BATCH_MS, MAX_REMOTE_CANDIDATES, VIDEO_OFF_GRACE_MS } from './call_rules.js';
import { routeToOutput } from './output_device.js';

const SENDS = new Set(['sendrecv', 'sendonly']);

/**
 * `env`: {RTCPeerConnectionImpl, MediaStreamImpl, createAudio, clock,
 * signal(user, device, signal) -> devices reached, log(text, error)};
 * `hooks`: {onConnected, onDisconnected, onFailed, onChange}, each given the link.
 */
export function createPeerLink({ user, device = null, env, hooks }) {
  const { clock } = env;
  let chain = Promise.resolve();
  let iceTimer = null;
  let videoOffTimer = null;
  let remoteTaken = 0;
  let remoteQueue = [];
  let closed = false;
  // Gathering is over: nothing more can join a batch.
  let gathered = false;
  // No candidate has gone yet: the connection cannot start before the first one.
  let firstBatch = true;

  const link = {
    user,
    device,
    pc: null,
    outIce: [],
    canSendIce: false,
    stream: new env.MediaStreamImpl(),
    audio: null,
    volume: 1,
    sinkId: '',
    video: false,
    state: 'connecting',
    offerSdp: null,
    answered: false,
    joinTimer: null,
    muted: false,
    camOff: false,
    screen: false,

    /** Sends `signal` after the ones before it; resolves to the devices reached, or null when it failed. */
    send(signal) {
      const sent = chain.then(() =>
        env.signal(link.user, link.device, signal).then(
          (reached) => reached,
          (error) => {
            env.log('arama sinyali gönderilemedi', error);
            return null;
          },
        ),
      );
      chain = sent;
      return sent;
    },

    /** Resolves once every signal sent so far has gone out. */
    sent: () => chain,

    /** Makes the connection; relay-only when the IP is to stay hidden. */
    open(iceServers, relayOnly) {
      const pc = new env.RTCPeerConnectionImpl({
        iceServers,
        iceTransportPolicy: relayOnly ? 'relay' : 'all',
        bundlePolicy: 'max-bundle',
        rtcpMuxPolicy: 'require',
      });
      link.pc = pc;
      pc.onicecandidate = (event) => {
        if (closed) return;
        if (event.candidate) link.outIce.push(JSON.stringify(event.candidate.toJSON()));
        else gathered = true;
        scheduleIce();
      };
      pc.ontrack = (event) => addTrack(event.track);
      pc.onconnectionstatechange = () => {
        if (closed) return;
        const state = pc.connectionState;
        if (state === 'connected') hooks.onConnected(link);
        else if (state === 'disconnected') hooks.onDisconnected(link);
        else if (state === 'failed') hooks.onFailed(link);
      };
      return pc;
    },

    /**
     * Offers with the microphone and the video source (or an empty video
     * slot). An offer to one known device (a join) sends its candidates
     * right behind it; one to all of a peer's devices waits for the answer
     * that binds one.
     */
    async offer(mic, video, fields) {
      const { pc } = link;
      const stream = new env.MediaStreamImpl([mic]);
      pc.addTrack(mic, stream);
      if (video) pc.addTrack(video, stream);
      else pc.addTransceiver('video', { direction: 'sendrecv', streams: [stream] });
      const offer = await pc.createOffer();
      await pc.setLocalDescription(offer);
      const sent = link.send({ s: 'offer', sdp: pc.localDescription.sdp, ...fields });
      if (link.device) {
        link.canSendIce = true;
        scheduleIce();
      }
      return sent;
    },

    /**
     * Answers `sdp` with the microphone and the video source (or none yet)
     * in the offer's video slot. Nothing goes out once the link is closed.
     */
    async answer(sdp, mic, video) {
      const { pc } = link;
      await pc.setRemoteDescription({ type: 'offer', sdp });
      const stream = new env.MediaStreamImpl([mic]);
      pc.addTrack(mic, stream);
      const slot = videoSlot();
      if (slot) {
        slot.direction = 'sendrecv';
        slot.sender.setStreams?.(stream);
        if (video) await slot.sender.replaceTrack(video);
      }
      const answer = await pc.createAnswer();
      await pc.setLocalDescription(answer);
      if (closed) return;
      link.offerSdp = null;
      link.send({ s: 'answer', sdp: pc.localDescription.sdp });
      link.answered = true;
      await allowIce();
    },

    async applyAnswer(sdp) {
      await link.pc.setRemoteDescription({ type: 'answer', sdp });
      await allowIce();
    },

    /** Takes candidates from their JSON texts, at most MAX_REMOTE_CANDIDATES in all. */
    async addRemoteCandidates(texts) {
      for (const text of Array.isArray(texts) ? texts : []) {
        if (remoteTaken >= MAX_REMOTE_CANDIDATES) break;
        let candidate;
        try {
          candidate = JSON.parse(text);
        } catch {
          continue;
        }
        if (!candidate || typeof candidate !== 'object') continue;
        remoteTaken++;
        remoteQueue.push(candidate);
      }
      await applyRemote();
    },

    /** Puts `track` (or none) into the video slot; false when the connection has no sending one. */
    async replaceVideo(track) {
      const slot = videoSlot();
      if (!slot || !SENDS.has(slot.currentDirection ?? slot.direction)) return false;
      try {
        await slot.sender.replaceTrack(track);
        return true;
      } catch {
        return false;
      }
    },

    setVolume(volume) {
      link.volume = volume;
      if (link.audio) link.audio.volume = volume;
    },

    setOutput(deviceId) {
      link.sinkId = deviceId ?? '';
      if (link.audio) routeToOutput(link.audio, link.sinkId);
    },

    /** Whether a live, unmuted video track has come in. */
    hasLiveVideo: () => link.stream.getVideoTracks().some((t) => t.readyState === 'live' && !t.muted),

    close() {
      if (closed) return;
      closed = true;
      clock.cancel(iceTimer);
      clock.cancel(videoOffTimer);
      clock.cancel(link.joinTimer);
      if (link.audio) {
        link.audio.pause();
        link.audio.srcObject = null;
      }
      link.pc?.close();
    },
  };

  function videoSlot() {
    return link.pc
      ?.getTransceivers()
      .find((t) => !t.stopped && t.currentDirection !== 'stopped' && t.receiver?.track?.kind === 'video');
  }

  function flushIce() {
    if (closed || !link.outIce.length) return;
    const candidates = link.outIce;
    link.outIce = [];
    firstBatch = false;
    link.send({ s: 'ice', candidates });
  }

  // Candidates go out in batches, 40 ms after the last one came. The first
  // batch goes at once (the peer can try nothing before it: with the IP hidden
  // it is the relay's one candidate), and so does one the connection
  // completed by gathering all it will.
  function scheduleIce() {
    if (!link.outIce.length || !link.canSendIce || closed) return;
    clock.cancel(iceTimer);
    iceTimer = null;
    if (gathered || firstBatch) flushIce();
    else iceTimer = clock.after(ICE_BATCH_MS, flushIce);
  }

  async function allowIce() {
    link.canSendIce = true;
    scheduleIce();
    await applyRemote();
  }

  async function applyRemote() {
    const { pc } = link;
    if (!pc?.remoteDescription || closed) return;
    const queued = remoteQueue;
    remoteQueue = [];
    for (const candidate of queued) await pc.addIceCandidate(candidate).catch(() => {});
  }

  function addTrack(track) {
    if (closed) return;
    if (!link.stream.getTracks().includes(track)) link.stream.addTrack(track);
    if (track.kind === 'audio') {
      if (!link.audio) {
        link.audio = env.createAudio();
        link.audio.autoplay = true;
        link.audio.srcObject = link.stream;
        link.audio.volume = link.volume;
        routeToOutput(link.audio, link.sinkId);
        link.audio.play?.()?.catch?.(() => {});
      }
      return;
    }
    for (const name of ['mute', 'unmute', 'ended']) track.addEventListener(name, watchVideo);
    watchVideo();
  }

  // Video shows at once when it comes, and goes only after a grace period of
  // muted frames (a short stall must not drop the tile).
  function watchVideo() {
    if (closed) return;
    const live = link.stream.getVideoTracks().filter((t) => t.readyState === 'live');
    if (live.some((t) => !t.muted)) {
      clock.cancel(videoOffTimer);
      videoOffTimer = null;
      setVideo(true);
    } else if (live.length) {
      videoOffTimer ??= clock.after(VIDEO_OFF_GRACE_MS, () => {
        videoOffTimer = null;
        if (!link.hasLiveVideo()) setVideo(false);
      });
    } else {
      clock.cancel(videoOffTimer);
      videoOffTimer = null;
      setVideo(false);
    }
  }

  function setVideo(on) {
    if (link.video === on) return;
    link.video = on;
    hooks.onChange(link);
  }

  /** The peer's camera went off by its own word: no grace. */
  link.videoOff = () => {
    clock.cancel(videoOffTimer);
    videoOffTimer = null;
    setVideo(false);
  };

  return link;
}
