// The onboarding's decisions, apart from its drawing.
import DEFAULT_SERVERS from '../../../net/default_servers.txt?raw';

/** The built-in address list, the one the back end also holds. */
export const DEFAULT_SERVER = DEFAULT_SERVERS.trim();
export const SLIDE_COUNT = 4;

export const startStep = (languageChosen) => (languageChosen ? 'intro' : 'lang');

export const guessLang = (browserLang) => ((browserLang ?? '').toLowerCase().startsWith('tr') ? 'tr' : 'en');

/** What both forms send: the field trimmed, or the default when empty. */
export const serverAddress = (text) => (text ?? '').trim() || DEFAULT_SERVER;

/** Offered while another account exists and the active one is not registered. */
export function canGoBack(accounts) {
  if (!Array.isArray(accounts) || accounts.length < 2) return false;
  const active = accounts.find((a) => a.active);
  return !!active && !active.registered;
}

/** The slide after moving by `step`, stopping at both ends. */
export const moveSlide = (slide, step) => Math.max(0, Math.min(SLIDE_COUNT - 1, slide + step));

export const canCreate = (name, busy) => !busy && name.trim() !== '';
export const canLogin = (query, password, busy) => !busy && query.trim() !== '' && password !== '';
