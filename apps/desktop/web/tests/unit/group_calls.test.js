import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { VOUCH_WAIT_MS } from '../../src/calls/group_calls.js';
import { ONGOING_MAX, ONGOING_MS, afterRoster, listOngoing, withOngoing } from '../../src/calls/ongoing_calls.js';
import { connectAll, connections, createCallFixture, mesh, resetConnections, settle } from '../support/call_fixture.js';

beforeEach(() => {
  vi.useFakeTimers();
  resetConnections();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

const offer = (room, extra = {}) => ({ s: 'offer', sdp: 'v=0 remote-offer', video: false, room, ...extra });
const roomOf = (...people) => ({ participants: people.map(([user, device]) => ({ user, device })), video: false });
const peersOf = (f) => (f.call()?.peers ?? []).filter((p) => p.state === 'connected').map((p) => p.user).sort();

/** What each of A, B and C is connected to when all three are in. */
const EVERYONE = [
  ['BBBB', 'CCCC'],
  ['AAAA', 'CCCC'],
  ['AAAA', 'BBBB'],
];

/** Three engines that reach each other: A, B and C on devices dA, dB, dC. */
function threePeople() {
  const people = ['AAAA', 'BBBB', 'CCCC'].map((user) => createCallFixture({ user, device: 'd' + user[0] }));
  mesh(...people);
  return people;
}

describe('a call of several people', () => {
  it('connects everyone to everyone, lets one leave and join again, and the last end takes the bar away', async () => {
    const [a, b, c] = threePeople();
    a.engine.startMultiCall(['BBBB', 'CCCC'], false);
    await settle();
    expect(a.sent('invite').map((x) => x.peer)).toEqual(['BBBB', 'CCCC']);
    expect(a.call()).toMatchObject({ phase: 'ringing', multi: true, pending: ['BBBB', 'CCCC'] });
    for (const who of [b, c]) expect(who.call()).toMatchObject({ phase: 'incoming', multi: true });

    // Both accept before A's connections are up: A lets C in before B is
    // connected, and tells B of C once it is.
    b.engine.acceptCall(false);
    c.engine.acceptCall(false);
    await settle();
    await connectAll();
    // C learnt of B from A's roster and offered to it; B let C in on A's word.
    expect([a, b, c].map(peersOf)).toEqual(EVERYONE);
    expect(connections().filter((pc) => !pc.closed)).toHaveLength(6);
    const id = a.call().id;

    c.engine.hangUpCall();
    await settle();
    expect([a, b].map(peersOf)).toEqual([['BBBB'], ['AAAA']]);
    expect(c.engine.listOngoingCalls()).toMatchObject([{ id, room: { participants: [{ user: 'AAAA' }, { user: 'BBBB' }] } }]);
    await settle(2000);
    expect(c.call()).toBeNull();

    c.engine.joinOngoingCall(id, false);
    await settle();
    await connectAll();
    expect([a, b, c].map(peersOf)).toEqual(EVERYONE);
    expect(c.engine.listOngoingCalls()).toEqual([]);

    c.engine.hangUpCall();
    a.engine.hangUpCall();
    await settle();
    // B was the last: its end reaches those outside, and C's bar goes.
    expect(b.call()).toMatchObject({ phase: 'ended' });
    expect(b.sent('roster').at(-1).signal).toMatchObject({ ended: true });
    expect(c.engine.listOngoingCalls()).toEqual([]);
    expect(a.engine.listOngoingCalls()).toEqual([]);
    expect(b.logged.at(-1)).toMatchObject({ body: expect.stringMatching(/^Çok kişili sesli görüşme · \d+:\d\d$/), meta: { outcome: 'answered' } });
  });

  it('invites every other member of a group of eleven, saying only the first 7 get in', async () => {
    const members = ['BBBB', ...Array.from({ length: 10 }, (_, i) => 'M' + String(i).padStart(3, '0'))];
    const b = createCallFixture({ groups: { g1: members } });
    b.engine.startGroupCall('g1', true);
    await settle();
    expect(b.sent('invite').map((x) => x.peer)).toEqual(members.slice(1));
    expect(b.sent('invite')[0].signal).toMatchObject({ video: true, room: { group: 'g1', participants: [{ user: 'BBBB', device: 'dB' }] } });
    expect(b.call()).toMatchObject({ phase: 'ringing', group: 'g1', notice: 'İlk katılan 7 kişi görüşmeye girebilir.' });
    await settle(45000);
    expect(b.call()).toMatchObject({ phase: 'ended', note: 'Yanıt yok' });
    expect(b.logged).toMatchObject([{ conv: 'g1', body: 'Yanıtlanmayan görüntülü grup görüşmesi', meta: { outcome: 'unanswered' } }]);
  });

  it('holds eight people at most: a further offer is answered "full", a further invite not sent', async () => {
    const members = ['BBBB', ...Array.from({ length: 8 }, (_, i) => 'M00' + i)];
    const b = createCallFixture({ groups: { g1: members } });
    b.engine.startGroupCall('g1', false);
    await settle();
    const id = b.call().id;
    for (const user of members.slice(1, 8)) await b.receive(offer(roomOf([user, 'd' + user])), { from: user, device: 'd' + user, callId: id });
    await settle();
    await connectAll();
    expect(peersOf(b)).toHaveLength(7);
    await b.receive(offer(roomOf(['M007', 'dM007'])), { from: 'M007', device: 'dM007', callId: id });
    expect(b.sent('hangup').map((x) => [x.peer, x.signal.reason])).toEqual([['M007', 'full']]);
    expect(b.sent('answer')).toHaveLength(7);

    // The ring is over (nobody pending): a member invited again finds no place.
    await settle(45000);
    b.engine.addToCall(['M007']);
    expect(b.sent('invite').filter((x) => x.peer === 'M007')).toHaveLength(1);
    expect(b.call().notice).toBe('Görüşmede en fazla 8 kişi olabilir.');
  });

  it('ends a joined call whose every peer failed to connect within 25 s', async () => {
    const c = createCallFixture({ user: 'CCCC', device: 'dC' });
    await c.receive({ s: 'invite', video: false, room: roomOf(['AAAA', 'dA']) }, { callId: 'm1' });
    c.engine.acceptCall(false);
    await settle();
    expect(c.call()).toMatchObject({ phase: 'connecting', peers: [{ user: 'AAAA', state: 'connecting' }] });
    await settle(25000);
    expect(c.call()).toMatchObject({ phase: 'ended', note: 'Görüşme sona ermiş' });
  });

  it('declines an invite: the inviter is told and the call stays one to join', async () => {
    const c = createCallFixture({ user: 'CCCC', device: 'dC' });
    await c.receive({ s: 'invite', video: true, room: roomOf(['AAAA', 'dA'], ['BBBB', 'dB']) }, { callId: 'm1' });
    c.engine.declineCall();
    expect(c.sent('hangup')).toMatchObject([{ peer: 'AAAA', device: null, signal: { reason: 'declined' } }]);
    expect(c.call()).toMatchObject({ phase: 'ended', note: 'Arama reddedildi' });
    expect(c.logged).toMatchObject([{ conv: 'AAAA', body: 'Reddettiğin görüntülü görüşme', meta: { outcome: 'declined' } }]);
    expect(c.engine.listOngoingCalls().map((e) => e.id)).toEqual(['m1']);
  });
});

// Who may join: B is in a call with A (connected) and perhaps a roster from
// someone listed E's device; then E offers from device dE.
describe('who a call lets in', () => {
  const ROSTER = roomOf(['AAAA', 'dA'], ['BBBB', 'dB'], ['EEEE', 'dE']);
  const OTHER_DEVICE = roomOf(['AAAA', 'dA'], ['EEEE', 'dX']);
  it.each([
    ['a connected peer of a multi call lists E', 'multi', 'peer', ROSTER, true],
    ['a member in a group call lists E, who is no member', 'group', 'peer', ROSTER, false],
    ['the peer of a one-to-one call lists E: the call grows', 'one', 'peer', ROSTER, true],
    ['a stranger lists E in a one-to-one call', 'one', 'stranger', ROSTER, false],
    ['a connected peer lists another device of E', 'multi', 'peer', OTHER_DEVICE, false],
    ['a peer still connecting lists E: E waits for it, and gets in once it is connected', 'multi', 'connecting', ROSTER, true],
    ['a stranger lists E', 'multi', 'stranger', ROSTER, false],
    ['nobody lists E, but E is a member of the group', 'member', null, null, true],
    ['nobody lists E, who was invited', 'invited', null, null, true],
    ['nobody lists E', 'multi', null, null, false],
  ])('%s', async (_, kind, sender, room, accepted) => {
    const groups = { g1: ['AAAA', 'BBBB', ...(kind === 'member' ? ['EEEE'] : [])] };
    const b = createCallFixture({ groups });
    if (kind === 'one') {
      await b.receive(offer(undefined));
      b.engine.acceptCall(false);
    } else if (kind === 'group' || kind === 'member') {
      b.engine.startGroupCall('g1', false);
    } else {
      b.engine.startMultiCall(['AAAA', 'FFFF', ...(kind === 'invited' ? ['EEEE'] : [])], false);
    }
    await settle();
    const id = b.call().id;
    if (kind !== 'one') await b.receive(offer(roomOf(['AAAA', 'dA'])), { callId: id });
    await settle();
    if (sender !== 'connecting') connections().forEach((pc) => pc.setState('connected'));
    await settle();
    if (room) {
      const from = sender === 'stranger' ? { from: 'SSSS', device: 'dS' } : {};
      await b.receive({ s: 'roster', room, ended: false }, { callId: id, ...from });
    }
    await b.receive(offer(roomOf(['EEEE', 'dE'])), { from: 'EEEE', device: 'dE', callId: id });
    await settle();
    if (sender === 'connecting') {
      expect(b.sent('answer').some((x) => x.peer === 'EEEE') || b.sent('hangup').some((x) => x.peer === 'EEEE')).toBe(false);
      connections()[0].setState('connected');
      await settle();
    }
    // An unknown device waits 10 s for a peer's word before it is refused (in a group's call not at all).
    await settle(VOUCH_WAIT_MS);
    const answeredE = b.sent('answer').some((x) => x.peer === 'EEEE');
    const refusedE = b.sent('hangup').some((x) => x.peer === 'EEEE' && x.device === 'dE' && x.signal.reason === 'left');
    expect([answeredE, refusedE]).toEqual([accepted, !accepted]);
    // Let in, E makes the call one of several people.
    if (kind === 'one') expect(b.call().multi).toBe(accepted);
  });

  it('keeps the candidates that follow an offer waiting for a peer’s word, and applies them once it is let in', async () => {
    const b = createCallFixture();
    b.engine.startMultiCall(['AAAA', 'FFFF'], false);
    await settle();
    const id = b.call().id;
    await b.receive(offer(roomOf(['AAAA', 'dA'])), { callId: id });
    await settle();
    connections().forEach((pc) => pc.setState('connected'));
    await settle();
    const fromE = { from: 'EEEE', device: 'dE', callId: id };
    await b.receive(offer(roomOf(['EEEE', 'dE'])), fromE);
    await b.receive({ s: 'ice', candidates: ['{"candidate":"e1"}'] }, fromE);
    // A stranger's candidates are kept nowhere.
    await b.receive({ s: 'ice', candidates: ['{"candidate":"s1"}'] }, { from: 'SSSS', device: 'dS', callId: id });
    expect(b.sent('answer').some((x) => x.peer === 'EEEE')).toBe(false);
    await b.receive({ s: 'roster', room: roomOf(['AAAA', 'dA'], ['BBBB', 'dB'], ['EEEE', 'dE']), ended: false }, { callId: id });
    await settle();
    expect(b.sent('answer').map((x) => x.peer)).toContain('EEEE');
    expect(connections().at(-1).added.map((c) => c.candidate)).toEqual(['e1']);
  });

  it('a joiner sends its candidates right behind its offer to the known device, before any answer', async () => {
    const c = createCallFixture({ user: 'CCCC', device: 'dC' });
    await c.receive({ s: 'invite', video: false, room: roomOf(['AAAA', 'dA']) }, { callId: 'm1' });
    c.engine.acceptCall(false);
    await settle();
    connections()[0].candidate('c1');
    await settle(40);
    expect(c.sent('ice').map((x) => [x.peer, x.device, x.signal.candidates.length])).toEqual([['AAAA', 'dA', 1]]);
  });

  it.each([
    ['opens', null, []],
    ['fails', 'NotReadableError', [['AAAA', 'failed']]],
  ])('a joiner offers while its microphone opens, and tells the peer when it then %s', async (_, failure, hangups) => {
    const c = createCallFixture({ user: 'CCCC', device: 'dC' });
    let open;
    const real = c.media.getUserMedia;
    c.media.getUserMedia = (constraints) =>
      new Promise((resolve, reject) => (open = () => (failure ? reject(new DOMException('busy', failure)) : resolve(real(constraints)))));
    await c.receive({ s: 'invite', video: false, room: roomOf(['AAAA', 'dA']) }, { callId: 'm1' });
    c.engine.acceptCall(false);
    await settle();
    expect(c.sent('offer').map((x) => [x.peer, x.device])).toEqual([['AAAA', 'dA']]);
    open();
    await settle();
    expect(c.sent('hangup').map((x) => [x.peer, x.signal.reason])).toEqual(hangups);
    expect(c.call().phase).toBe(failure ? 'ended' : 'connecting');
  });

  // C joins a call through A; what A's roster lists is offered to only on A's word.
  it.each([
    ['a connected peer it joined through', { from: 'AAAA', device: 'dA' }, ['BBBB']],
    ['a stranger', { from: 'SSSS', device: 'dS' }, []],
    ['the peer, from a device it is not bound to', { from: 'AAAA', device: 'dA2' }, []],
  ])('a joiner offers to the devices a roster lists only from %s', async (_, from, offered) => {
    const c = createCallFixture({ user: 'CCCC', device: 'dC' });
    await c.receive({ s: 'invite', video: false, room: roomOf(['AAAA', 'dA']) }, { callId: 'm1' });
    c.engine.acceptCall(false);
    await settle();
    await c.receive({ s: 'answer', sdp: 'x' }, { callId: 'm1' });
    await c.receive({ s: 'roster', room: roomOf(['AAAA', 'dA'], ['BBBB', 'dB'], ['CCCC', 'dC']) }, { callId: 'm1', ...from });
    connections()[0].setState('connected');
    await settle();
    expect(c.sent('offer').map((x) => x.peer).filter((p) => p !== 'AAAA')).toEqual(offered);
  });
});

// Which rosters of calls the user is not in make a join bar, and with whom.
describe('calls one may join', () => {
  const room = roomOf(['AAAA', 'dA'], ['BBBB', 'dB']);
  const known = { group: null, vouchers: ['AAAA'] };
  const inGroup = { ...room, group: 'g1' };
  const MEMBERS = ['AAAA', 'BBBB', 'CCCC'];
  it.each([
    ['from who vouches for a call the user knows', 'AAAA', room, { known }, ['AAAA', 'BBBB']],
    ['from a participant who does not vouch for it', 'BBBB', room, { known }, null],
    ['from someone outside the room', 'SSSS', room, { known: { group: null, vouchers: ['SSSS'] } }, null],
    ['from a participant on a device the room does not list', ['AAAA', 'dZ'], room, { known }, null],
    ['for a call the user was never in nor invited to', 'AAAA', room, {}, null],
    ['from a member, for a call of a group the user is in', 'AAAA', inGroup, { members: MEMBERS }, ['AAAA', 'BBBB']],
    ['from a member naming others: only members count', 'AAAA', { ...inGroup, participants: [...inGroup.participants, { user: 'XXXX', device: 'dX' }] }, { members: MEMBERS }, ['AAAA', 'BBBB']],
    ['from someone no longer a member', 'AAAA', inGroup, { members: ['BBBB', 'CCCC'] }, null],
    ['naming a group for a call known without one', 'AAAA', inGroup, { known, members: MEMBERS }, null],
  ])('a roster %s', (_, sender, roster, facts, listed) => {
    const [user, device] = Array.isArray(sender) ? sender : [sender, 'd' + sender[0]];
    const next = afterRoster(new Map(), { id: 'k', room: roster, ended: false, sender: { user, device } }, { known: null, members: null, now: 1000, ...facts });
    const entry = listOngoing(next, 1000)[0];
    expect(entry ? entry.room.participants.map((p) => p.user) : null).toEqual(listed);
  });

  it('drops a call on its ended roster from whoever was left, not on a stranger’s', () => {
    const kept = withOngoing(new Map(), 'k', room, 1000);
    const facts = { known: { group: null, vouchers: ['AAAA', 'BBBB', 'SSSS'] }, members: null, now: 2000 };
    const ended = (user, device) => afterRoster(kept, { id: 'k', room: roomOf([user, device]), ended: true, sender: { user, device } }, facts);
    expect(ended('SSSS', 'dS').has('k')).toBe(true);
    expect(ended('BBBB', 'dB').has('k')).toBe(false);
  });

  it('keeps at most 32, prunes the stale on each insert and lists only fresh ones', () => {
    // k0..k36 heard of at 1000 + i ms: the newest 32 (k5..k36) are kept.
    let map = new Map();
    for (let i = 0; i <= 36; i++) map = withOngoing(map, 'k' + i, room, 1000 + i);
    const ids = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => 'k' + (from + i));
    expect([...map.keys()]).toEqual(ids(5, 36));
    expect(map.size).toBe(ONGOING_MAX);
    // 150 s after 1010 ms, k10 and older are stale: not listed, and gone at the next insert.
    const later = 1010 + ONGOING_MS;
    expect(listOngoing(map, later).map((e) => e.id)).toEqual(ids(11, 36));
    expect([...withOngoing(map, 'new', room, later).keys()]).toEqual([...ids(11, 36), 'new']);
  });

  it('the engine keeps a roster’s call only for a call the user knows of', async () => {
    const c = createCallFixture({ user: 'CCCC', device: 'dC', groups: { g1: ['AAAA', 'CCCC'] } });
    await c.receive({ s: 'roster', room, ended: false }, { callId: 'unknown' });
    await c.receive({ s: 'roster', room: { ...room, group: 'g1' }, ended: false }, { callId: 'grp' });
    expect(c.engine.listOngoingCalls().map((e) => e.id)).toEqual(['grp']);
    await settle(ONGOING_MS);
    expect(c.engine.listOngoingCalls()).toEqual([]);
  });
});
