// Who gets into the user's calls, tried as strangers would: offers by who
// sends them, for which call and in which state of B's client; invites and
// the join bars they may leave; a group change that removes a member in the
// middle of the group's call.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { VOUCH_WAIT_MS } from '../../src/calls/group_calls.js';
import { connectAll, createCallFixture, mesh, resetConnections, settle } from '../support/call_fixture.js';

beforeEach(() => {
  vi.useFakeTimers();
  resetConnections();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

const offer = (room) => ({ s: 'offer', sdp: 'v=0 remote-offer', video: false, ...(room ? { room } : {}) });
const roomOf = (...people) => ({ participants: people.map((user) => ({ user, device: 'd' + user[0] })), video: false });
const at = (user) => ({ from: user, device: 'd' + user[0] });
const GROUP = ['AAAA', 'BBBB', 'MMMM', 'RRRR'];

/** B's client in `state`, with A as the peer of its call; returns the fixture and the call's id. */
async function clientIn(state) {
  const b = createCallFixture({ groups: { g1: [...GROUP] } });
  if (state === 'idle') return { b, id: null };
  await b.receive(offer(), { ...at('AAAA'), callId: 'k1' });
  if (state === 'ringing') return { b, id: 'k1' };
  if (state === 'group call') {
    b.engine.declineCall();
    await settle(2000);
    b.engine.startGroupCall('g1', false);
    await settle();
    await b.receive(offer({ ...roomOf('AAAA'), group: 'g1' }), { ...at('AAAA'), callId: b.call().id });
  } else {
    b.engine.acceptCall(false);
  }
  await settle();
  await connectAll();
  return { b, id: b.call().id };
}

describe('an offer', () => {
  // What B does: "answered" (an answer to him), "refused" (told "left"),
  // "busy" (told "busy"), "rings", or "ignored" (nothing at all); and what
  // goes into the call log meanwhile.
  it.each([
    ['a stranger, idle: a one-to-one call rings', 'idle', 'SSSS', 'fresh', null, 'rings', []],
    ['a member, idle, into a group call going on: not for the user', 'idle', 'MMMM', 'fresh', 'group', 'ignored', []],
    ['a stranger while A rings: busy, one missed call', 'ringing', 'SSSS', 'fresh', null, 'busy', ['new']],
    ['A again while its own call rings: the same missed call', 'ringing', 'AAAA', 'fresh', null, 'busy', ['repeat']],
    ['a stranger three times during a call: one missed call counted thrice', 'one-to-one call', 'SSSS', 'fresh', null, 'busy', ['new', 'repeat', 'repeat'], 3],
    ['a stranger into another call during a call: not for the user', 'one-to-one call', 'SSSS', 'fresh', 'two', 'ignored', []],
    ['a member into the group call', 'group call', 'MMMM', 'current', null, 'answered', []],
    ['a removed member into the group call, naming the group', 'group call', 'RRRR', 'current', 'group', 'refused', [], 1, 'removed'],
    ['a removed member into the group call, naming no group', 'group call', 'RRRR', 'current', null, 'refused', [], 1, 'removed'],
    ['a stranger into the group call', 'group call', 'SSSS', 'current', null, 'refused', []],
    ['a stranger a member vouched for, into the group call', 'group call', 'SSSS', 'current', null, 'refused', [], 1, 'vouched'],
    ['someone unvouched into the one-to-one call: refused after the wait', 'one-to-one call', 'EEEE', 'current', null, 'refused', []],
    ['someone the peer vouched for, into the one-to-one call', 'one-to-one call', 'EEEE', 'current', null, 'answered', [], 1, 'vouched'],
  ])('%s', async (_, state, who, callId, room, outcome, logged, times = 1, before = null) => {
    const { b, id } = await clientIn(state);
    if (before === 'removed') {
      b.groups.g1 = GROUP.filter((u) => u !== 'RRRR');
      b.engine.groupsChanged();
    }
    if (before === 'vouched') await b.receive({ s: 'roster', room: { ...roomOf('AAAA', 'BBBB', who), ...(b.call().group ? { group: 'g1' } : {}) } }, { ...at('AAAA'), callId: id });
    const rooms = { group: { ...roomOf(who, 'AAAA'), group: 'g1' }, two: roomOf(who, 'AAAA'), null: null };
    const sentBefore = b.signals.length;
    for (let i = 0; i < times; i++) {
      await b.receive(offer(rooms[room]), { ...at(who), callId: callId === 'current' ? id : 'fresh-' + i });
    }
    await settle(VOUCH_WAIT_MS);
    const toHim = b.signals.slice(sentBefore).filter((x) => x.peer === who);
    const got = toHim.find((x) => x.signal.s === 'answer')
      ? 'answered'
      : toHim.find((x) => x.signal.reason === 'busy')
        ? 'busy'
        : toHim.find((x) => x.signal.reason === 'left')
          ? 'refused'
          : b.call()?.phase === 'incoming' && b.call().peer === who
            ? 'rings'
            : 'ignored';
    expect(got).toBe(outcome);
    const missed = b.logged.filter((x) => x.meta.outcome === 'missed' && x.conv === who);
    expect(missed.map((x) => (x.meta.repeat ? 'repeat' : 'new'))).toEqual(logged);
  });

  it('a removed member’s link goes at once, with a "left" to him, and his offers after it are refused', async () => {
    const { b, id } = await clientIn('group call');
    await b.receive(offer({ ...roomOf('RRRR'), group: 'g1' }), { ...at('RRRR'), callId: id });
    await settle();
    await connectAll();
    expect(b.call().peers.map((p) => p.user).sort()).toEqual(['AAAA', 'RRRR']);
    b.groups.g1 = GROUP.filter((u) => u !== 'RRRR');
    b.engine.groupsChanged();
    expect(b.call().peers.map((p) => p.user)).toEqual(['AAAA']);
    await settle();
    expect(b.sent('hangup').filter((x) => x.peer === 'RRRR').map((x) => x.signal.reason)).toEqual(['left']);
    // He offers again: refused, never answered.
    const answers = b.sent('answer').length;
    await b.receive(offer(), { ...at('RRRR'), callId: id });
    expect(b.sent('answer')).toHaveLength(answers);
    expect(b.sent('hangup').filter((x) => x.peer === 'RRRR')).toHaveLength(2);
    // The user removed from the group is out of its call too.
    b.groups.g1 = ['AAAA', 'MMMM'];
    b.engine.groupsChanged();
    expect(b.call()).toMatchObject({ phase: 'ended' });
  });
});

describe('an invite', () => {
  const invite = (room) => ({ s: 'invite', video: false, room });
  it.each([
    ['from a member of the group it names', 'MMMM', 'g1', true],
    ['from a stranger naming the group', 'SSSS', 'g1', false],
    ['from a member naming a group the user is not in', 'MMMM', 'g2', false],
    ['without a group (the back end let the caller through the "calls" rule)', 'SSSS', null, true],
  ])('%s: rings, and once declined leaves a call to join, only if admitted', async (_, who, group, admitted) => {
    const b = createCallFixture({ groups: { g1: [...GROUP], g2: ['MMMM', 'SSSS'] } });
    await b.receive(invite({ ...roomOf(who, 'XXXX'), ...(group ? { group } : {}) }), { ...at(who), callId: 'm1' });
    expect(b.call()?.phase === 'incoming').toBe(admitted);
    b.engine.declineCall();
    expect(b.engine.listOngoingCalls().map((e) => e.id)).toEqual(admitted ? ['m1'] : []);
  });

  it('while busy: a stranger naming a group gets no answer and no bar; one the rules admit gets "busy" and a bar', async () => {
    const { b } = await clientIn('one-to-one call');
    await b.receive(invite({ ...roomOf('SSSS'), group: 'g1' }), { ...at('SSSS'), callId: 'm1' });
    await b.receive(invite({ ...roomOf('MMMM'), group: 'g1' }), { ...at('MMMM'), callId: 'm2' });
    expect(b.sent('hangup').filter((x) => x.signal.reason === 'busy').map((x) => x.peer)).toEqual(['MMMM']);
    expect(b.engine.listOngoingCalls().map((e) => e.id)).toEqual(['m2']);
  });

  it('the bar of a call without a group follows only who vouches for it, also after a reload', async () => {
    const b = createCallFixture();
    await b.receive(invite(roomOf('SSSS', 'XXXX')), { ...at('SSSS'), callId: 'm1' });
    b.engine.declineCall();
    const people = (f) => f.engine.listOngoingCalls().map((e) => e.room.participants.map((p) => p.user));
    // Someone the inviter named cannot rewrite the bar; the inviter can.
    await b.receive({ s: 'roster', room: roomOf('XXXX', 'YYYY') }, { ...at('XXXX'), callId: 'm1' });
    expect(people(b)).toEqual([['SSSS', 'XXXX']]);
    await b.receive({ s: 'roster', room: roomOf('SSSS', 'ZZZZ') }, { ...at('SSSS'), callId: 'm1' });
    expect(people(b)).toEqual([['SSSS', 'ZZZZ']]);
    // The page reloads: the call is still known, and its inviter's roster brings the bar back.
    const again = createCallFixture({ session: b.session });
    await again.receive({ s: 'roster', room: roomOf('SSSS', 'ZZZZ') }, { ...at('SSSS'), callId: 'm1' });
    expect(people(again)).toEqual([['SSSS', 'ZZZZ']]);
    await again.receive({ s: 'roster', room: roomOf('QQQQ') }, { ...at('QQQQ'), callId: 'q1' });
    expect(again.engine.listOngoingCalls().map((e) => e.id)).toEqual(['m1']);
  });
});

describe('a one-to-one call its peer extends', () => {
  it('connects the user to the added person too: everyone hears everyone', async () => {
    const people = ['AAAA', 'BBBB', 'CCCC'].map((user) => createCallFixture({ user, device: 'd' + user[0] }));
    const [a, b, c] = people;
    mesh(...people);
    b.engine.startCall('AAAA', false);
    await settle();
    a.engine.acceptCall(false);
    await settle();
    await connectAll();
    a.engine.addToCall(['CCCC']);
    await settle();
    c.engine.acceptCall(false);
    await settle();
    await connectAll();
    await settle(VOUCH_WAIT_MS);
    const peersOf = (f) => f.call().peers.filter((p) => p.state === 'connected').map((p) => p.user).sort();
    expect(people.map(peersOf)).toEqual([
      ['BBBB', 'CCCC'],
      ['AAAA', 'CCCC'],
      ['AAAA', 'BBBB'],
    ]);
    expect(b.call().multi).toBe(true);
    expect(b.sent('hangup')).toEqual([]);
  });
});
