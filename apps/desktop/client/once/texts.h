// The refusals of opening a view-once photo and of forwarding a message.
#pragma once

#include <string_view>

namespace lumbrio::client::texts {

inline constexpr std::string_view NOT_VIEW_ONCE = "bu bir tek gösterimlik fotoğraf değil";
inline constexpr std::string_view ALREADY_OPENED = "bu fotoğraf zaten açıldı";
inline constexpr std::string_view CANNOT_FORWARD = "bu mesaj iletilemez";
inline constexpr std::string_view FILE_NOT_HERE = "dosya bu bilgisayarda yok; önce indir";

}  // namespace lumbrio::client::texts
