// Late back-end texts and the context keys.
export default {
  "sunucuya bağlanılamadı": "Couldn't connect to the server",
  "kayıt reddedildi": "Registration was refused",
  "giriş reddedildi": "Login was refused",
  "anahtarlık hatası": "Keychain error",
  "uygulama kapanıyor": "The app is closing",
  "call::Yanıtla": "Answer",
  "call::Kapat": "End call",
  "call::Kişi ekle": "Add person",
  "quality::Orta": "Fair",
  "toggle::Kapat": "Turn off",
  "ban::Kaldır": "Unban",
  "action::Mesaj yaz": "Send message",
  "strength::Zayıf": "Weak",
  "strength::Orta": "Fair",
  "strength::İyi": "Good",
};
