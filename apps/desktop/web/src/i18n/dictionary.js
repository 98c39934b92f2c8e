// Loads the English dictionary before the first screen; Turkish needs none.
import { currentLang } from './lang.js';
import { installDictionary } from './translate.js';

export async function loadDictionary() {
  if (currentLang !== 'en') return;
  try {
    const { EN, BACKEND_FILLED } = await import('./en/index.js');
    installDictionary(EN, BACKEND_FILLED);
  } catch {
    // Without it every text shows in Turkish, which is never wrong.
  }
}
