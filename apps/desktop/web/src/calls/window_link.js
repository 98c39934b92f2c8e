// The local link that carries the call's video to the call window: one peer
// connection without ICE servers from this page to the window's page, one
// send-only video slot for the user's own picture and one per remote slot.
// It is never renegotiated: a change of picture only swaps a slot's track.
// Every failure is dropped; the window then shows avatars.
// Every slot is encoded again for the window's page, so the own picture,
// drawn there as a small tile, goes at most OWN_SIDE on its longer side, OWN_FPS
// and OWN_BITRATE (the loopback link's estimate would otherwise climb to the
// engine's most); the people's pictures go as they come.
import { REMOTE_SLOTS } from './window_snapshot.js';

const ignore = () => {};

/** The own picture's longer side, its frame rate and bits per second on the link. */
export const OWN_SIDE = 640;
export const OWN_FPS = 15;
export const OWN_BITRATE = 600_000;

/** The own slot's scale for a track of `settings` {width, height} (1: as it is). */
export function ownScale({ width, height } = {}) {
  const side = Math.max(...[width, height].filter((n) => typeof n === 'number' && n > 0), 0);
  return side > OWN_SIDE ? side / OWN_SIDE : 1;
}

// Sets the own slot's encoding for `track`; a sender that refuses keeps sending as it is.
function fitOwn(sender, track) {
  if (!track) return;
  try {
    const params = sender.getParameters();
    if (!params.encodings?.length) return;
    const scale = ownScale(track.getSettings?.());
    params.encodings = params.encodings.map((e) => ({ ...e, scaleResolutionDownBy: scale, maxFramerate: OWN_FPS, maxBitrate: OWN_BITRATE }));
    sender.setParameters(params).catch(ignore);
  } catch {
    // An engine without sender parameters.
  }
}

/** `send(message)` reaches the window's page; resolves once the offer went out. */
export async function openWindowLink({ RTCPeerConnectionImpl, send }) {
  const pc = new RTCPeerConnectionImpl({ iceServers: [] });
  const own = pc.addTransceiver('video', { direction: 'sendonly', sendEncodings: [{ maxFramerate: OWN_FPS, maxBitrate: OWN_BITRATE }] });
  const remote = Array.from({ length: REMOTE_SLOTS }, () => pc.addTransceiver('video', { direction: 'sendonly' }));
  let closed = false;
  pc.onicecandidate = (event) => {
    if (event.candidate && !closed) send({ t: 'ice', c: event.candidate.toJSON() });
  };
  const swap = (transceiver, track, fit = null) => {
    if (closed || transceiver.sender.track === track) return;
    transceiver.sender.replaceTrack(track).then(() => !closed && fit?.(transceiver.sender, track), ignore);
  };
  const link = {
    pc,
    answer(sdp) {
      if (!closed && typeof sdp === 'string') pc.setRemoteDescription({ type: 'answer', sdp }).catch(ignore);
    },
    addIce(candidate) {
      if (!closed && candidate && typeof candidate === 'object') pc.addIceCandidate(candidate).catch(ignore);
    },
    /** The own picture and the REMOTE_SLOTS remote tracks (null: nothing in that slot). */
    setTracks(ownTrack, remoteTracks) {
      swap(own, ownTrack ?? null, fitOwn);
      remote.forEach((t, i) => swap(t, remoteTracks[i] ?? null));
    },
    close() {
      closed = true;
      pc.close();
    },
  };
  try {
    const offer = await pc.createOffer();
    await pc.setLocalDescription(offer);
    if (!closed) send({ t: 'offer', sdp: offer.sdp });
  } catch (error) {
    link.close();
    throw error;
  }
  return link;
}
