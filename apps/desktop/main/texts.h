// What start-up, setup and the shell tell a person or write to the log.
#pragma once

#include "base/ui_text.h"

#include <string_view>

namespace lumbrio::desktop::texts {

// Keeps the wording in one place, in two kinds. A plain string_view exists in one language,
// whatever the interface language is; a Text holds the Turkish wording first and the English
// second, and shown() picks one when it is called. Each {} is a slot the caller fills when
// formatting, so changing the number of slots means changing the callers too. Some tests compare
// the literal wording, so a reworded text can fail them.
inline constexpr std::string_view STARTED = "Lumbrio {} başladı";
inline constexpr std::string_view DATA_DIR_FAILED = "veri klasörü oluşturulamadı: {}";
inline constexpr std::string_view DATA_DIR_EMPTY = "boş yol";
inline constexpr std::string_view APP_START_FAILED = "uygulama başlatılamadı: {}";
inline constexpr std::string_view SETUP_FAILED = "Failed to setup app: {}";
inline constexpr std::string_view WINDOW_TITLE = "Lumbrio";
// For any profile whose name is not exactly "default": "is_2" gives "Lumbrio — is_2", and
// "Default" with a capital gets its suffix too.
inline constexpr std::string_view PROFILE_WINDOW_TITLE = "Lumbrio — {}";

// The tray.
inline constexpr std::string_view TRAY_TOOLTIP = "Lumbrio";
// The tray test checks both wordings, and the order inside the braces decides which language is
// which.
inline constexpr Text TRAY_OPEN{"Lumbrio'ı aç", "Open Lumbrio"};
inline constexpr Text TRAY_QUIT{"Tamamen kapat", "Quit completely"};
inline constexpr std::string_view NO_TRAY = "tepsi simgesi yok";
inline constexpr std::string_view TRAY_UNAVAILABLE = "masaüstünde şu an bildirim alanı yok; tepsi simgesi, bildirim alanı açılınca görünür";

// Closing the main window while the program runs in the background.
inline constexpr Text BACKGROUND_TITLE{"Lumbrio arka planda çalışıyor", "Lumbrio is running in the background"};
inline constexpr Text BACKGROUND_BODY{
    "Mesaj ve aramalar gelmeye devam eder. Açmak için saatin yanındaki simgeye tıkla.",
    "You'll keep receiving messages and calls. Click the icon near the clock to open it."};

// The buttons of the message boxes.
inline constexpr Text BOX_OK{"Tamam", "OK"};
inline constexpr Text BOX_CANCEL{"Vazgeç", "Cancel"};

// Notifications, windows and links.
inline constexpr std::string_view NOTIFICATION_FAILED = "bildirim gösterilemedi: {}";
inline constexpr std::string_view ACCOUNT_TITLE = "{} · {}";
// While the app lock is on, every notification of every account reads so.
inline constexpr std::string_view LOCKED_TITLE = "Lumbrio";
// Names neither the sender nor the content, so a locked program gives nothing away on the screen.
inline constexpr Text LOCKED_MESSAGE{"Yeni mesaj", "New message"};
inline constexpr Text LOCKED_CALL{"Gelen arama", "Incoming call"};
// Also the error that a ShellLink with no shell attached answers with.
inline constexpr std::string_view NO_WINDOW = "pencere yok";
inline constexpr std::string_view WINDOW_NOT_OPENED = "pencere açılamadı";
// One text for every refusal in checked_web_link: too long, wrong scheme, or a blank or control
// character inside.
inline constexpr std::string_view INVALID_LINK = "geçersiz bağlantı";
inline constexpr std::string_view OPENER_FAILED = "varsayılan program başlatılamadı";
inline constexpr std::string_view OPENER_NO_ANSWER = "açıcı yanıt vermedi";
inline constexpr std::string_view NO_NOTIFICATION_SERVICE = "bildirim hizmeti yok";

// Shortcut and autostart.
inline constexpr std::string_view SHORTCUT_FAILED = "başlat menüsü kısayolu yazılamadı: {}";
inline constexpr std::string_view NO_PROGRAM_PATH = "programın yolu bulunamadı";
inline constexpr std::string_view AUTOSTART_WRITE_FAILED = "otomatik başlatma kaydı yazılamadı: {}";
inline constexpr std::string_view AUTOSTART_REMOVE_FAILED = "otomatik başlatma kaydı silinemedi: {}";
inline constexpr std::string_view NO_CONFIG_DIR = "ayar klasörü bulunamadı";
inline constexpr std::string_view NO_DATA_DIR = "veri klasörü bulunamadı";
inline constexpr std::string_view AUTOSTART_FAILED = "otomatik başlatma açılamadı: {}";

}  // namespace lumbrio::desktop::texts
