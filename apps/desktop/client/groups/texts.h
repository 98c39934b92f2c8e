// The texts groups write for people. "{}" marks a placeholder.
#pragma once

#include "base/ui_text.h"

#include <string_view>

namespace lumbrio::client::groups::texts {

// The desktop notification of a group the user was added to, by the adder's label.
inline constexpr Text ADDED_YOU = {"{} seni gruba ekledi", "{} added you to the group"};

inline constexpr std::string_view NO_OTHER_MEMBER = "gruba en az bir kişi ekle";
inline constexpr std::string_view MESSAGE_NOT_FOUND = "mesaj bulunamadı";
inline constexpr std::string_view TOO_MANY_MEMBERS = "bir grupta en fazla {} kişi olabilir";
inline constexpr std::string_view ALREADY_MEMBER = "zaten bu grubun üyesisin";
inline constexpr std::string_view PHOTO_ONLY_ADMINS = "grup fotoğrafını yalnızca yöneticiler değiştirebilir";

}  // namespace lumbrio::client::groups::texts
