// What the account commands answer a person.
#pragma once

#include <string_view>

namespace lumbrio::accounts::texts {

inline constexpr std::string_view CANNOT_SWITCH = "bu modda hesap değiştirilemez";
inline constexpr std::string_view NOT_FOUND = "hesap bulunamadı";
inline constexpr std::string_view CANNOT_ADD = "bu modda hesap eklenemez";
// The {} stands for the limit, so this text has to go through a formatter before it is shown; the
// other texts hold no placeholder. With 3 it reads "en fazla 3 hesap eklenebilir".
inline constexpr std::string_view TOO_MANY = "en fazla {} hesap eklenebilir";
inline constexpr std::string_view NO_FREE_NAME = "yeni hesap açılamadı";
inline constexpr std::string_view REGISTERED_STAYS = "kayıtlı hesap kaldırılamaz; önce Ayarlar → Hesap → Çıkış yap";
inline constexpr std::string_view ONLY_ACCOUNT = "tek hesap kaldırılamaz";

}  // namespace lumbrio::accounts::texts
