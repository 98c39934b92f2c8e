// The snapshot of a call that the call store publishes: everything a screen
// draws, nothing a screen could leak (no descriptions, candidates or
// servers), rebuilt from the session on every change.

/** The `CallView` of session `s`. */
export function viewOf(s) {
  const linked = [...s.peers.values()].filter((p) => p.pc);
  const first = s.peers.values().next().value ?? null;
  return {
    id: s.id,
    peer: s.main,
    video: s.video,
    dir: s.dir,
    phase: s.phase,
    startedAt: s.startedAt,
    muted: s.muted,
    deaf: s.deaf,
    camOff: s.camOff,
    hasCam: s.hasCam,
    sharing: !!s.media.screen,
    note: s.note,
    notice: s.notice,
    rtt: s.rtt,
    loss: s.loss,
    relayed: s.relayed,
    reconnecting: s.reconnecting,
    local: s.ended ? null : s.media.preview(),
    remote: first?.stream ?? null,
    remoteVideo: first?.video ?? false,
    remoteMuted: first?.muted ?? false,
    remoteCamOff: first?.camOff ?? false,
    group: s.group,
    /** Who rings with an invite, while it rings. */
    inviter: s.inviteRoom && s.phase === 'incoming' ? s.main : null,
    multi: s.multi || linked.length > 1 || s.pending.size > 0,
    peers: linked.map((p) => ({
      user: p.user,
      stream: p.stream,
      video: p.video && !p.camOff,
      state: p.state,
      muted: p.muted,
      camOff: p.camOff,
      screen: p.screen,
    })),
    pending: [...s.pending],
  };
}

const sameFields = (a, b) => {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((key) => Object.is(a[key], b[key]));
};
const sameList = (a, b, same) => a.length === b.length && a.every((x, i) => same(x, b[i]));

/**
 * Whether views `a` and `b` show the same: every field the same value, the
 * people entry by entry. A view rebuilt without a change (a statistics
 * sample that moved nothing) then draws nothing again.
 */
export function sameView(a, b) {
  if (!a || !b) return a === b;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => {
    if (key === 'peers') return sameList(a.peers, b.peers, sameFields);
    if (key === 'pending') return sameList(a.pending, b.pending, Object.is);
    return Object.is(a[key], b[key]);
  });
}
