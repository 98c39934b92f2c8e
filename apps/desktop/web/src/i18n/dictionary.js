// Loads the English dictionary before the first screen; Turkish needs none.
import { currentLang } from './lang.js';
import { installDictionary } from './translate.js';

export async function loadDictionary() {
  if (currentLang !== 'en') return;
  try {
    installDictionary((await import('./en/index.js')).EN);
  } catch {
    // Without it every text shows in Turkish, which is never wrong.
  }
}
