// The web view of this desktop shares a whole screen without letting the
// user pick one, so the user is asked first, in the native OK/Cancel box.
import { confirmBox } from '../api/dialogs.js';
import { tr } from '../i18n/translate.js';

/** Resolves to true when the user agreed to share the screen. */
export async function confirmScreenShare() {
  const answer = await confirmBox(tr('Ekranının tamamı görüşmedeki herkese gösterilir.'), tr('Ekranını paylaş'), tr('Paylaş')).catch(
    () => false,
  );
  return answer === true;
}
