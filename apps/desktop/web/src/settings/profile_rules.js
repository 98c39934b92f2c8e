// The account section's rules: what each profile field keeps and when its
// "Kaydet" is enabled.
import { t } from '../i18n/translate.js';

export const ABOUT_MAX_CHARS = 140;
export const NAME_MAX_CHARS = 64;
export const USERNAME_MAX = 32;

export const ABOUT_PRESETS = [t('Müsait'), t('Meşgul'), t('Okulda'), t('İşte'), t('Toplantıda'), t('Yalnızca acil aramalar'), t('Uyuyorum 😴')];

/** Lower case, and nothing but a-z, 0-9 and "_". */
export const cleanUsername = (value) => value.toLowerCase().replace(/[^a-z0-9_]/g, '').slice(0, USERNAME_MAX);

export const aboutChanged = (text, current) => text.trim() !== (current ?? '');
export const nameSavable = (text, current) => text.trim() !== '' && text.trim() !== (current ?? '');
export const usernameChanged = (text, current) => text !== (current ?? '');
