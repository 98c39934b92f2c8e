// What other screens add to the settings dialog. A control whose slot is
// empty is not shown:
// - `photoEditor`: true once the avatar editor shows `mainStore.avatarEdit`;
// - `choosePhoto`: ({title, filters}) => a promise of the chosen path or
//   null, the desktop's native file dialog;
// - `micTest`, `cameraPreview`: components drawn under the microphone and
//   the camera choice, given the settings record as `settings`;
// - `speakerTest`: () => plays the speaker test through the output chosen
//   in the settings (`speakerId`).
const slots = new Map();

export function fillSettingsSlot(name, value) {
  slots.set(name, value);
}

export const settingsSlot = (name) => slots.get(name) ?? null;
