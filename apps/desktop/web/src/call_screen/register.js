// The call screen's parts of the chat pane, registered when the pane loads:
// the header's call buttons, a group's call bar and voice channels, and the
// call plan's "Katıl" (the peer's call, or the group's).
import { h } from 'preact';
import { callEngine } from '../calls/engine.js';
import { headerSlots } from '../pane/Header.jsx';
import { paneSlots } from '../pane/ChatPane.jsx';
import { planSlots } from '../plans/PlanCard.jsx';
import { CallButtons } from './CallButtons.jsx';
import { GroupCallBar, VoiceChannel, joinOrStart } from './GroupBars.jsx';

headerSlots.calls = (conv) => h(CallButtons, { conv });
paneSlots.callBar = (conv) => h(GroupCallBar, { conv });
paneSlots.voiceChannel = (conv, channel) => h(VoiceChannel, { conv, channel, key: channel.id });
planSlots.join = (conv) =>
  conv.group ? (plan) => joinOrStart(conv.userId, !!plan.video) : (plan) => callEngine.startCall(conv.userId, !!plan.video);
