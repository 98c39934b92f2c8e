// Choosing the language: remembered, told to the back end, and the page
// reloads so every text and format built at load follows.
import { api } from '../api/commands.js';
import { reloadPage } from '../bridge/page.js';
import { setCurrentLang } from './lang.js';

export async function chooseLanguage(lang, reload = true) {
  setCurrentLang(lang);
  await api.setLanguage(lang).catch(() => {});
  if (reload) reloadPage();
}
