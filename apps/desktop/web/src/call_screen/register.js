// The call screen's parts of the chat pane, registered when the pane loads:
// the header's call buttons, and the call plan's "Katıl" in a one-to-one chat
// (a group's waits for group calls).
import { h } from 'preact';
import { callEngine } from '../calls/engine.js';
import { headerSlots } from '../pane/Header.jsx';
import { planSlots } from '../plans/PlanCard.jsx';
import { CallButtons } from './CallButtons.jsx';

headerSlots.calls = (conv) => h(CallButtons, { conv });
planSlots.join = (conv) => (conv.group ? null : (plan) => callEngine.startCall(conv.userId, !!plan.video));
