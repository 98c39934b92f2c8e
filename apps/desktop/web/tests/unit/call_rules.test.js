import { describe, expect, it } from 'vitest';
import { MAX_PEOPLE, clockText, endNote, hasRelay, logBody, logOutcome, placesLeft, wireReason } from '../../src/calls/call_rules.js';
import { lossBetween, qualityLevel, readReport } from '../../src/calls/quality.js';
import { loadPeerVolumes, playbackVolume, savePeerVolume } from '../../src/calls/volumes.js';

describe('call texts', () => {
  it.each([
    ['unreachable', null, false, 'Ulaşılamıyor — kişi çevrimdışı'],
    ['no_answer', null, false, 'Yanıt yok'],
    ['rejected', null, false, 'Arama reddedildi'],
    ['declined', 65000, false, 'Arama reddedildi'],
    ['norelay', null, false, 'IP gizleme açık ama sunucuda aktarıcı yok'],
    ['privacy', null, false, 'Bu kişinin gizlilik ayarı aramana izin vermiyor'],
    ['remote', 65400, false, 'Arama sona erdi · 1:05'],
    ['local', 3723000, true, 'Görüşmeden ayrıldın · 1:02:03'],
    ['local', null, true, 'Arama sona erdi'],
    ['whatever', 1000, false, 'Arama sona erdi · 0:01'],
  ])('end note for %s after %s ms (multi %s)', (reason, durationMs, multi, note) => {
    expect(endNote(reason, { durationMs, multi })).toBe(note);
  });

  it.each([
    // started, dir, reason -> outcome
    [true, 'in', 'remote', 'answered'],
    [false, 'out', 'rejected', 'rejected'],
    [false, 'out', 'privacy', 'unanswered'],
    [false, 'in', 'answered_elsewhere', 'elsewhere'],
    [false, 'in', 'declined', 'declined'],
    [false, 'in', 'missed', 'missed'],
  ])('outcome of started=%s %s %s is %s', (started, dir, reason, outcome) => {
    expect(logOutcome({ started, dir, reason })).toBe(outcome);
  });

  it.each([
    [{ started: true, dir: 'out', video: true, durationMs: 61000 }, 'Giden görüntülü arama · 1:01'],
    [{ started: true, dir: 'in', video: false, durationMs: 400 }, 'Gelen sesli arama · 0:00'],
    [{ dir: 'out', reason: 'privacy', video: false }, 'Gizlilik nedeniyle ulaşmayan sesli arama'],
    [{ dir: 'out', reason: 'rejected', video: true }, 'Reddedilen görüntülü arama'],
    [{ dir: 'out', reason: 'no_answer', video: false }, 'Yanıtlanmayan sesli arama'],
    [{ dir: 'in', reason: 'answered_elsewhere', video: false }, 'Başka cihazda yanıtlanan sesli arama'],
    [{ dir: 'in', reason: 'declined', video: true }, 'Reddettiğin görüntülü arama'],
    [{ dir: 'in', reason: 'missed', video: false }, 'Cevapsız sesli arama'],
    [{ group: 'g1', started: true, dir: 'in', video: true, durationMs: 3600000 }, 'Grup görüntülü görüşme · 1:00:00'],
    [{ multi: true, started: true, dir: 'out', video: false, durationMs: 5000 }, 'Çok kişili sesli görüşme · 0:05'],
    [{ multi: true, dir: 'out', reason: 'no_answer', video: false }, 'Yanıtlanmayan sesli grup görüşmesi'],
    [{ group: 'g1', dir: 'in', reason: 'declined', video: false }, 'Reddettiğin sesli görüşme'],
    [{ group: 'g1', dir: 'in', reason: 'missed', video: false }, 'Cevapsız sesli görüşme'],
  ])('log body %o', (call, body) => {
    expect(logBody({ group: null, multi: false, started: false, durationMs: null, ...call })).toBe(body);
  });

  it.each([
    ['local', false, 'hangup'],
    ['local', true, 'left'],
    ['declined', false, 'rejected'],
    ['norelay', false, 'failed'],
    ['media', false, 'failed'],
    ['no_answer', false, 'no_answer'],
  ])('%s goes on the wire as %s', (reason, multi, wire) => {
    expect(wireReason(reason, multi)).toBe(wire);
  });

  it('counts only turn: and turns: addresses as relays, in a text or a list', () => {
    expect(hasRelay([{ urls: 'stun:127.0.0.1:3478' }])).toBe(false);
    expect(hasRelay([{ urls: ['stun:a', 'turns:b'] }])).toBe(true);
    expect(hasRelay([{ urls: 'turn:127.0.0.1' }])).toBe(true);
    expect(hasRelay([{ urls: [' turn:x'] }, {}, null])).toBe(false);
    expect(hasRelay([])).toBe(false);
  });

  it('writes durations as minutes:seconds, with hours from one hour on', () => {
    expect([0, 999, 59499, 600000, 3599499, 3600000, 36000000].map(clockText)).toEqual([
      '0:00',
      '0:01',
      '0:59',
      '10:00',
      '59:59',
      '1:00:00',
      '10:00:00',
    ]);
  });
});

describe('quality statistics', () => {
  const report = (entries) => new Map(entries.map((e) => [e.id, e]));
  const pair = (extra) => ({ id: 'p', type: 'candidate-pair', nominated: true, state: 'succeeded', currentRoundTripTime: 0.0424, localCandidateId: 'l', ...extra });

  it('takes the round trip and the relay from the nominated working pair only', () => {
    const relayed = readReport(report([pair(), { id: 'l', type: 'local-candidate', candidateType: 'relay' }]));
    expect(relayed).toMatchObject({ rtt: 42, relayed: true });
    const direct = readReport(report([pair(), { id: 'l', type: 'local-candidate', candidateType: 'host' }]));
    expect(direct.relayed).toBe(false);
    const waiting = readReport(report([pair({ state: 'in-progress' }), pair({ id: 'q', nominated: false })]));
    expect(waiting).toMatchObject({ rtt: null, relayed: null });
  });

  it('sums inbound packets over both media, a negative loss counting as none', () => {
    const sample = readReport(
      report([
        { id: 'a', type: 'inbound-rtp', packetsReceived: 90, packetsLost: 10 },
        { id: 'v', type: 'inbound-rtp', packetsReceived: 200, packetsLost: -3 },
        { id: 'o', type: 'outbound-rtp', packetsSent: 999 },
      ]),
    );
    expect(sample).toMatchObject({ received: 290, lost: 10 });
  });

  it.each([
    ['first sample', null, { received: 90, lost: 10 }, 10],
    ['loss of the last two seconds only', { received: 90, lost: 10 }, { received: 190, lost: 12 }, 2],
    ['nothing moved', { received: 90, lost: 10 }, { received: 90, lost: 10 }, 0],
    ['counters that went back', { received: 90, lost: 10 }, { received: 50, lost: 3 }, 0],
    ['one decimal', { received: 0, lost: 0 }, { received: 299, lost: 1 }, 0.3],
  ])('loss: %s', (_, previous, sample, loss) => {
    expect(lossBetween(previous, sample)).toBe(loss);
  });

  // The one table of the thresholds both call windows draw by.
  it.each([
    ['no round trip yet', { rtt: null }, 0],
    ['a round trip above 400 ms', { rtt: 401, loss: 0 }, 1],
    ['a loss above 8 %', { rtt: 50, loss: 8.1 }, 1],
    ['a round trip above 250 ms', { rtt: 251, loss: 0 }, 2],
    ['a loss above 3 % with a good round trip', { rtt: 100, loss: 4 }, 2],
    ['a round trip above 120 ms, no loss given', { rtt: 121 }, 3],
    ['a loss above 1 %', { rtt: 50, loss: 1.5 }, 3],
    ['both at their edges', { rtt: 120, loss: 1 }, 4],
  ])('quality: %s', (_, figures, level) => {
    expect(qualityLevel(figures)).toBe(level);
  });
});

describe('places in a call', () => {
  // What the offer, the roster, the invite, the add panel and the call window all count by.
  it.each([
    ['a one-to-one call', 1, 0, MAX_PEOPLE - 2],
    ['the invited take places too', 2, 3, 2],
    ['seven peers and the user: full', 7, 0, 0],
    ['the last place taken by an invite', 6, 1, 0],
    ['more pending than places: below zero', 6, 3, -2],
  ])('%s', (_, peers, pending, left) => {
    expect(placesLeft(peers, pending)).toBe(left);
  });

  it('holds eight people, the user counted', () => {
    expect([MAX_PEOPLE, placesLeft(0)]).toEqual([8, 7]);
  });
});

describe('playback volumes', () => {
  const storage = () => {
    const map = new Map();
    return { getItem: (k) => map.get(k) ?? null, setItem: (k, v) => map.set(k, String(v)), map };
  };

  it.each([
    [{ outVolume: 1, own: 1, deaf: false }, 1],
    [{ outVolume: 0.5, own: 0.5, deaf: false }, 0.25],
    [{ outVolume: 2, own: 1, deaf: false }, 1],
    [{ outVolume: 0.8, own: undefined, deaf: false }, 0.8],
    [{ outVolume: 1, own: 0.7, deaf: true }, 0],
    [{ outVolume: -1, own: 1, deaf: false }, 0],
  ])('%o plays at %s', (input, volume) => {
    expect(playbackVolume(input)).toBeCloseTo(volume);
  });

  it('keeps a lowered volume, drops a nearly full one, and reads junk as empty', () => {
    const s = storage();
    expect(savePeerVolume('u1', 0.4, s)).toEqual({ u1: 0.4 });
    expect(savePeerVolume('u2', -3, s)).toEqual({ u1: 0.4, u2: 0 });
    expect(savePeerVolume('u1', 0.999, s)).toEqual({ u2: 0 });
    expect(JSON.parse(s.map.get('kisi_ses'))).toEqual({ u2: 0 });
    s.setItem('kisi_ses', '{nope');
    expect(loadPeerVolumes(s)).toEqual({});
    s.setItem('kisi_ses', '[1,2]');
    expect(loadPeerVolumes(s)).toEqual({});
  });

  it('keeps the volume for the page when storage refuses the write', () => {
    const refusing = { getItem: () => null, setItem: () => { throw new Error('full'); } };
    expect(savePeerVolume('u1', 0.3, refusing)).toEqual({ u1: 0.3 });
  });
});
