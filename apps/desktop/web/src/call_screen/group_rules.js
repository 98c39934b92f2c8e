// What the call screen shows of a call of several people, as pure rules:
// its grid's size, the texts of a ringing invite, and how many may still be
// added (who may is `calls/call_people.js`).
import { tr } from '../i18n/translate.js';
import { placesLeft } from '../calls/call_rules.js';
import { userLabel } from '../text/names.js';

/** The people the grid draws (peers, the invited, the user), as its class: "n1".."n9". */
export const gridClass = (call) => 'n' + Math.min(call.peers.length + call.pending.length + 1, 9);

/** Places still free in the call. */
export const freePlaces = (call) => Math.max(0, placesLeft(call.peers.length, call.pending.length));

/** The status line of a ringing invite, the inviter named in a group's. */
export function inviteStatus(call, convs, ownId) {
  if (!call.group) return call.video ? tr('görüntülü görüşmeye çağırıyor') : tr('sesli görüşmeye çağırıyor');
  const name = userLabel(call.inviter ?? call.peer, convs, ownId);
  return call.video ? tr('{name} görüntülü görüşmeye çağırıyor', { name }) : tr('{name} sesli görüşmeye çağırıyor', { name });
}

/** The hint under a ringing invite. */
export const inviteHint = (call) =>
  tr('Görüşmede {n} kişi olabilir · istediğin zaman çıkıp yeniden katılabilirsin', { n: call.pending.length + call.peers.length + 1 });

/** The ticks after a click on `user`: unticked, or ticked while places are free. */
export function toggleAdd(ticked, user, free) {
  if (ticked.includes(user)) return ticked.filter((u) => u !== user);
  return ticked.length < free ? [...ticked, user] : ticked;
}
