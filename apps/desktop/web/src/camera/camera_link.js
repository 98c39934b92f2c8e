// The call window's end of the local link: it answers the main window's
// offer (without ICE servers) and hands on the tracks of every transceiver
// in order: the first is the own picture, the rest the remote slots. A new
// offer replaces the connection; failures are dropped.
const ignore = () => {};

/** `send(message)` reaches the main window; `onTracks({self, remote})` on every arriving track. */
export function createCameraLink({ RTCPeerConnectionImpl, send, onTracks }) {
  let pc = null;

  const tracksOf = (conn) => {
    const [first, ...rest] = conn.getTransceivers().map((t) => t.receiver.track);
    return { self: first ?? null, remote: rest };
  };

  return {
    async offer(sdp) {
      if (typeof sdp !== 'string') return;
      pc?.close();
      const conn = new RTCPeerConnectionImpl({ iceServers: [] });
      pc = conn;
      conn.onicecandidate = (event) => {
        if (event.candidate && pc === conn) send({ t: 'ice', c: event.candidate.toJSON() });
      };
      conn.ontrack = () => {
        if (pc === conn) onTracks(tracksOf(conn));
      };
      try {
        await conn.setRemoteDescription({ type: 'offer', sdp });
        const answer = await conn.createAnswer();
        await conn.setLocalDescription(answer);
        if (pc === conn) send({ t: 'answer', sdp: answer.sdp });
      } catch {
        // The window shows avatars instead.
      }
    },
    addIce(candidate) {
      if (pc && candidate && typeof candidate === 'object') pc.addIceCandidate(candidate).catch(ignore);
    },
    close() {
      pc?.close();
      pc = null;
    },
  };
}
