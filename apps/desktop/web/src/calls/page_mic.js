// The page's one microphone context and denoiser node, shared by the calls
// and the settings' microphone test: a context or node made per use stayed
// in the renderer until the page went.
import { createDenoiser, loadDenoiser } from './denoiser.js';
import { createWarmMic } from './warm_mic.js';

export const pageMic = createWarmMic({ AudioContextImpl: globalThis.AudioContext, load: loadDenoiser, createDenoiser });
