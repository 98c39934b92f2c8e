// The settings record before the back end's is known; the back end reads the
// same keys and defaults.
const rule = () => ({ who: 'everyone', allow: [], deny: [] });

export const DEFAULT_SETTINGS = Object.freeze({
  hideIp: true,
  notifications: true,
  notifyPreview: true,
  theme: 'system',
  sharePresence: true,
  micId: null,
  speakerId: null,
  cameraId: null,
  micGain: 1,
  outVolume: 1,
  storyPrivacy: 'contacts',
  linkPreviews: true,
  privacy: {
    messages: rule(),
    calls: rule(),
    groups: rule(),
    presence: rule(),
    photo: rule(),
    about: rule(),
  },
  storyList: [],
  runInBackground: true,
  accent: 'violet',
  wallpaper: 'aurora',
  look: null,
  readReceipts: true,
  appLock: null,
  noise: 'strong',
  camBg: 'none',
  folders: null,
});
