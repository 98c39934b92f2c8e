// The introduction's four slides.
import { t } from '../i18n/translate.js';

export const SLIDES = [
  {
    icon: 'app',
    title: t("Lumbrio'a hoş geldin"),
    text: t(
      'Arkadaşlarınla yazış, sesli ve görüntülü konuş. Her şey uçtan uca şifreli: senden ve konuştuğun kişiden başka kimse — sunucu sahibi bile — okuyamaz.',
    ),
    points: [],
  },
  {
    icon: '🔐',
    title: t('Numara yok, rehber yok'),
    text: t(
      "Telefon numarası ya da e-posta istemiyoruz. Seni kullanıcı adınla ya da anonim ID'nle bulurlar; rehberin hiçbir yere yüklenmez.",
    ),
    points: [t('Şifreleme anahtarların yalnızca bu cihazda üretilir'), t('Sunucu kimin kiminle konuştuğunu, adını ve fotoğrafını bilmez')],
  },
  {
    icon: '🎥',
    title: t('Konuşmanın her hali'),
    text: t('Birebir ve grup görüşmeleri, ekran paylaşımı, sesli mesajlar, hikayeler, çıkartmalar ve kaybolan mesajlar.'),
    points: [t('Görüntülü görüşmeyi pencereden dışarı sürükle, ekranın her yerinde kalsın'), t('Kanallı gruplar, yönetici yetkileri, davet bağlantıları')],
  },
  {
    icon: '🛡️',
    title: t('Senin kuralların'),
    text: t(
      'Kimlerin sana yazabileceğini, arayabileceğini, son görülmeni ve fotoğrafını kimlerin göreceğini sen seçersin. Temalar, desenli arka planlar ve uygulama kilidi de cabası.',
    ),
    points: [],
  },
];
