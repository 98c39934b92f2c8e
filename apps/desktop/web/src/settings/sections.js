// The settings dialog's sections and its search index: each phrase names
// where a setting lives. The search folds the query and the translated texts
// alike (case, dotted and dotless i).
import { t, tr } from '../i18n/translate.js';
import { fold } from '../text/fold.js';

export const SECTIONS = [
  ['account', t('Hesap ve profil'), t('Fotoğraf, ad, kullanıcı adı, çıkış yap')],
  ['privacy', t('Gizlilik'), t('Son görülme, fotoğraf, kimler yazabilir; uygulama kilidi')],
  ['notify', t('Bildirimler'), t('Masaüstü bildirimleri')],
  ['media', t('Ses ve görüntü'), t('Mikrofon, hoparlör, kamera')],
  ['look', t('Görünüm'), t('Tema, renk, sohbet arka planı')],
  ['general', t('Genel'), t('Arka planda çalış, oturum açılınca başlat')],
  ['about', t('Hakkında ve güncelleme'), t('Sürüm, güncellemeler')],
].map(([id, label, description]) => ({ id, label, description }));

const PHRASES = {
  account: [
    t('Profil fotoğrafı'),
    t('Adım / görünen ad'),
    t('Hakkımda / durum mesajı'),
    t('Kullanıcı adı'),
    t('Hesap kimliği (ID) kopyala'),
    t('Çıkış yap / oturumu kapat'),
    t('Hesap ekle / hesap değiştir (çoklu hesap)'),
    t('Başka bilgisayarda giriş yap'),
  ],
  privacy: [
    t('Çevrimiçi / son görülme'),
    t('Aramalarda IP adresimi gizle'),
    t('Hikayemi kimler görür'),
    t('Engellenen kişiler'),
    t('Kimler mesaj atabilir'),
    t('Kimler arayabilir'),
    t('Kimler gruplara ekleyebilir'),
  ],
  notify: [t('Masaüstü bildirimleri aç / kapat'), t('Bildirimde mesaj içeriğini göster')],
  media: [
    t('Mikrofon seç'),
    t('Hoparlör / kulaklık seç'),
    t('Kamera seç'),
    t('Mikrofon ses seviyesi'),
    t('Karşı tarafın ses seviyesi'),
    t('Mikrofon testi, hoparlör testi'),
  ],
  look: [
    t('Tema: açık / koyu / sistem'),
    t('Vurgu rengi'),
    t('Sohbet arka planı / duvar kağıdı'),
    t('Renk paleti / tema rengi'),
    t('Hareketli / animasyonlu tema'),
    t('Mesaj balonu rengi ve şekli'),
    t('Yazı boyutu'),
    t('Sohbet listesi: sıkı / standart / geniş'),
    t('Profil fotoğrafı boyutu (liste)'),
    t('Sohbet listesi genişliği'),
  ],
  general: [t('Kapatınca arka planda çalışsın (tepside)'), t('Oturum açılınca otomatik başlat')],
  about: [t('Sürüm'), t('Güncellemeleri denetle / güncelle')],
};

export const SEARCH_INDEX = SECTIONS.flatMap((section) => PHRASES[section.id].map((phrase) => ({ section, phrase })));

export const sectionById = (id) => SECTIONS.find((section) => section.id === id) ?? SECTIONS[0];

/** The index pairs whose phrase or section label holds the folded query; null for an empty one. */
export function searchSettings(query) {
  const folded = fold(query.trim());
  if (!folded) return null;
  return SEARCH_INDEX.filter(({ section, phrase }) => fold(tr(phrase)).includes(folded) || fold(tr(section.label)).includes(folded));
}
