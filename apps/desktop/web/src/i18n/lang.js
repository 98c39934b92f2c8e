// The page's language: read once when the page loads and fixed until the next
// load; a change of language reloads the page so every text follows it.
const STORAGE_KEY = 'dil';

function readStored() {
  try {
    const value = localStorage.getItem(STORAGE_KEY);
    return value === 'en' || value === 'tr' ? value : null;
  } catch {
    return null;
  }
}

const stored = readStored();

export let currentLang = stored ?? 'tr';
export let localeTag = tagOf(currentLang);

function tagOf(lang) {
  return lang === 'en' ? 'en-US' : 'tr-TR';
}

/** Whether a language was ever chosen (the onboarding asks first when not). */
export function languageChosen() {
  return stored !== null;
}

/** Makes `lang` current for the rest of this page and remembers it. */
export function setCurrentLang(lang) {
  try {
    localStorage.setItem(STORAGE_KEY, lang);
  } catch {
    // The choice still holds for this page.
  }
  currentLang = lang;
  localeTag = tagOf(lang);
  document.documentElement.lang = lang;
}

document.documentElement.lang = currentLang;
