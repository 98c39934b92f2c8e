// Every change of the active account the page asks for. The back end binds a
// command to the account active when it arrives, so the settings' writes
// still out go first: a change made on this account never lands on the next.
import { api } from '../api/commands.js';
import { settingsStore } from '../store/settings_store.js';

const settled = () => settingsStore.settled().catch(() => {});

/** Rejects with the back end's error text; on success the page reloads. */
export async function switchAccount(profile) {
  await settled();
  return api.accountSwitch(profile);
}

export async function addAccount() {
  await settled();
  return api.accountAdd();
}

export async function discardAccount(profile) {
  await settled();
  return api.accountDiscard(profile);
}
