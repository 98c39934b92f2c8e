// The English dictionary, one file per area of the program, merged in order;
// a later entry replaces an earlier one (corrections.js comes last for that).
// The chat pane's texts open with both kinds of every call text.
import { callTextEntries } from '../call_texts.js';
import backend, { FILLED } from './backend.js';
import backendLate from './backend_late.js';
import calls from './calls.js';
import chatPane from './chat_pane.js';
import corrections from './corrections.js';
import groupsStories from './groups_stories.js';
import onboarding from './onboarding.js';
import planning from './planning.js';
import settings from './settings.js';
import sidebar from './sidebar.js';

export const GROUPS = [
  backend,
  sidebar,
  calls,
  Object.assign(Object.fromEntries(callTextEntries()), chatPane),
  groupsStories,
  settings,
  onboarding,
  planning,
  backendLate,
  corrections,
];

export const EN = new Map(GROUPS.flatMap((group) => Object.entries(group)));

/** The keys the back end writes with their placeholders filled in. */
export const BACKEND_FILLED = FILLED;
