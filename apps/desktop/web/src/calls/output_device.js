// Routing an audio element or context to an output device. An output that
// cannot be chosen (gone, or a web view without sink choice for contexts)
// falls back to the default one.

/**
 * Sets `target`'s sink to `deviceId` ("" or null: the default); never
 * rejects. True when the chosen output is in use.
 */
export async function routeToOutput(target, deviceId) {
  if (typeof target?.setSinkId !== 'function') return false;
  try {
    await target.setSinkId(deviceId ?? '');
    return true;
  } catch {
    await target.setSinkId('').catch(() => {});
    return false;
  }
}
