// The main window's call engine, made from the web view's own media and
// WebRTC objects and the window's stores; and what keeps the back end told
// whether a call is going on.
import { api } from '../api/commands.js';
import { lockStore } from '../lock/lock_store.js';
import * as clock from '../store/clock.js';
import { mainStore } from '../store/main_store.js';
import { fillSettingsSlot } from '../settings/slots.js';
import { settingsStore } from '../store/settings_store.js';
import { userLabel } from '../text/names.js';
import { applyBackground } from './background_blur.js';
import { createCallEngine } from './call_engine.js';
import { createCallSounds } from './call_sounds.js';
import { groupMembers } from './call_people.js';
import { callStore } from './call_store.js';
import { pageMic as warmMic } from './page_mic.js';
import { logProblem } from './problems.js';
import { confirmScreenShare } from './screen_question.js';

const settings = () => settingsStore.get().s;
const sounds = createCallSounds({ speakerId: () => settings().speakerId });

export const callEngine = createCallEngine({
  api,
  clock,
  store: callStore,
  platform: {
    RTCPeerConnectionImpl: globalThis.RTCPeerConnection,
    MediaStreamImpl: globalThis.MediaStream,
    mediaDevices: globalThis.navigator?.mediaDevices,
    AudioContextImpl: globalThis.AudioContext,
    createAudio: () => new Audio(),
    createDenoiser: (context) => warmMic.denoiser(context),
    takeMicContext: () => warmMic.take(),
    releaseMicContext: (context) => warmMic.release(context),
    applyBackground,
  },
  sounds,
  me: () => ({ user: mainStore.get().app?.userId ?? '', device: mainStore.get().app?.deviceId ?? '' }),
  settings,
  nameOf: (user) => userLabel(user, mainStore.get().convs, mainStore.ownId()),
  membersOf: (group) => groupMembers(mainStore.get().convs.get(group)),
  confirmScreenShare,
  log: logProblem,
});

// The settings' speaker test plays in the calls' own sound context, so it
// comes out of the very output a ring would.
fillSettingsSlot('speakerTest', () => sounds.speakerTest());

/** Starts following the settings and the call store; returns the function that stops it. */
export function startCallEngine() {
  const stopSettings = settingsStore.listen((record, patch) => callEngine.applySettings(record, patch));
  // A member removed from a group leaves its call at once.
  const stopGroups = mainStore.subscribe((state, prev) => state.convs !== prev.convs && callEngine.groupsChanged());
  const stopInCall = callStore.subscribe((state, prev) => {
    if ((state.call === null) !== (prev.call === null)) api.setInCall(state.call !== null).catch(() => {});
    // The lock screen says when a call rings behind it.
    const ringing = state.call?.phase === 'incoming';
    if (ringing !== (prev.call?.phase === 'incoming')) lockStore.setRinging(ringing);
    if (ringing && (settings().noise ?? 'strong') === 'strong') warmMic.warm();
    if (state.call === null) warmMic.drop();
  });
  return () => {
    stopSettings();
    stopGroups();
    stopInCall();
  };
}
