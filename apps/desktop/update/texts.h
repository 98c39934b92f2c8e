// What the self-update tells a person, and the lines it logs.
#pragma once

#include "base/ui_text.h"

#include <string_view>

namespace lumbrio::update::texts {

inline constexpr std::string_view BAD_INFO = "güncelleme bilgisi geçersiz";
inline constexpr std::string_view BAD_FILE_NAME = "güncelleme dosya adı geçersiz";
inline constexpr std::string_view BAD_KEY = "açık anahtar bozuk";
inline constexpr std::string_view BAD_SIGNATURE_FORM = "imza bozuk";
inline constexpr std::string_view BAD_SIGNATURE = "güncelleme imzası geçersiz — kurulmadı";
// Returned when a piece reports a total other than the size in the offer.
inline constexpr std::string_view TOTAL_MISMATCH = "sunucudaki dosya bilgiyle eşleşmiyor";
// Returned when a piece arrives empty although bytes are still due.
inline constexpr std::string_view DOWNLOAD_CUT = "indirme yarıda kesildi";
inline constexpr std::string_view DOWNLOAD_CORRUPT = "indirilen güncelleme bozuk — kurulmadı";
inline constexpr std::string_view NOTHING_TO_INSTALL = "kurulacak güncelleme yok";
inline constexpr std::string_view FILE_CHANGED = "güncelleme dosyası değişmiş — kurulmadı";

inline constexpr Text INSTALLED_TITLE{"Lumbrio güncellendi", "Lumbrio updated"};
// The {} takes the version at run time through fmt::runtime, so the compiler can't check it. Keep
// exactly one in both languages: a second would find no argument and throw, and without one the
// version would be missing from the notice.
inline constexpr Text INSTALLED_BODY{"Sürüm {} kuruldu.", "Version {} installed."};
inline constexpr Text READY_TITLE{"Lumbrio güncellemesi hazır", "Lumbrio update ready"};
inline constexpr Text READY_BODY{"Sürüm {} indirildi. Uygulamayı kullanmadığın bir anda kendiliğinden kurulacak.",
                                 "Version {} downloaded. It will install automatically when you're not using the app."};

// The {} takes the error's log form. This too is a run-time format, so a changed placeholder shows
// up only once a check fails.
inline constexpr std::string_view CHECK_FAILED_LOG = "güncelleme denetimi: {}";
inline constexpr std::string_view AUTO_INSTALL_FAILED_LOG = "kendiliğinden güncelleme: {}";

}  // namespace lumbrio::update::texts
