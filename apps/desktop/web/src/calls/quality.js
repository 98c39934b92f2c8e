// Reading a connection's statistics into the figures the call screen shows:
// round-trip time and relay from the nominated candidate pair, packet loss
// from the inbound counters' change since the previous sample; and the
// quality level both call windows draw from them.

/** {rtt, relayed, received, lost} of one `getStats` report (rtt and relayed null without a working pair). */
export function readReport(report) {
  const entries = [...report.values()];
  const byId = new Map(entries.map((entry) => [entry.id, entry]));
  let rtt = null;
  let relayed = null;
  let received = 0;
  let lost = 0;
  for (const entry of entries) {
    if (entry.type === 'candidate-pair' && entry.nominated && entry.state === 'succeeded') {
      if (typeof entry.currentRoundTripTime === 'number') rtt = Math.round(entry.currentRoundTripTime * 1000);
      relayed = byId.get(entry.localCandidateId)?.candidateType === 'relay';
    } else if (entry.type === 'inbound-rtp') {
      received += Math.max(0, entry.packetsReceived ?? 0);
      lost += Math.max(0, entry.packetsLost ?? 0);
    }
  }
  return { rtt, relayed, received, lost };
}

/** Loss in percent (one decimal) between two samples of one peer; 0 when nothing moved. */
export function lossBetween(previous, sample) {
  const received = Math.max(0, sample.received - (previous?.received ?? 0));
  const lost = Math.max(0, sample.lost - (previous?.lost ?? 0));
  if (received + lost === 0) return 0;
  return Math.round((lost / (received + lost)) * 1000) / 10;
}

/** The thresholds, worst first: loss (percent) or round-trip time (ms) above a row's gives its level. */
const LEVELS = [
  { level: 1, loss: 8, rtt: 400 },
  { level: 2, loss: 3, rtt: 250 },
  { level: 3, loss: 1, rtt: 120 },
];

/** 0 without a round-trip time, else 1 (weak) .. 4 (excellent). */
export function qualityLevel({ rtt, loss }) {
  if (typeof rtt !== 'number') return 0;
  const lost = loss ?? 0;
  return LEVELS.find((l) => lost > l.loss || rtt > l.rtt)?.level ?? 4;
}
