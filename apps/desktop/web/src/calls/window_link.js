// The local link that carries the call's video to the call window: one peer
// connection without ICE servers from this page to the window's page, one
// send-only video slot for the user's own picture and one per remote slot.
// It is never renegotiated: a change of picture only swaps a slot's track.
// Every failure is dropped; the window then shows avatars.
import { REMOTE_SLOTS } from './window_snapshot.js';

const ignore = () => {};

/** `send(message)` reaches the window's page; resolves once the offer went out. */
export async function openWindowLink({ RTCPeerConnectionImpl, send }) {
  const pc = new RTCPeerConnectionImpl({ iceServers: [] });
  const own = pc.addTransceiver('video', { direction: 'sendonly' });
  const remote = Array.from({ length: REMOTE_SLOTS }, () => pc.addTransceiver('video', { direction: 'sendonly' }));
  let closed = false;
  pc.onicecandidate = (event) => {
    if (event.candidate && !closed) send({ t: 'ice', c: event.candidate.toJSON() });
  };
  const swap = (transceiver, track) => {
    if (closed || transceiver.sender.track === track) return;
    transceiver.sender.replaceTrack(track).catch(ignore);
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
      swap(own, ownTrack ?? null);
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
