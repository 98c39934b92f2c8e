// The web view of this desktop shares a whole screen without letting the
// user pick one, so the user is asked first. One function, so the native
// OK/Cancel box can take the question over from the page's own.
import { tr } from '../i18n/translate.js';
import { ask } from '../ui/menu_store.js';

/** Resolves to true when the user agreed to share the screen. */
export async function confirmScreenShare() {
  const answer = await ask(tr('Ekranını paylaş'), tr('Ekranının tamamı görüşmedeki herkese gösterilir.'), [
    { label: tr('Paylaş'), value: true, primary: true },
  ]);
  return answer === true;
}
