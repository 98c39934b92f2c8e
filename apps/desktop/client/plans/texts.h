// The texts of link previews that reach a person (Turkish only: the front
// end translates them through its dictionary).
#pragma once

#include <string_view>

namespace lumbrio::client::plans {

inline constexpr std::string_view INVALID_LINK_TEXT = "geçersiz bağlantı";
inline constexpr std::string_view ADDRESS_REFUSED_TEXT = "bu adres için önizleme yapılmaz";
inline constexpr std::string_view BAD_REDIRECT_TEXT = "yönlendirme hatalı";
inline constexpr std::string_view TOO_MANY_REDIRECTS_TEXT = "çok fazla yönlendirme";
inline constexpr std::string_view PAGE_FAILED_TEXT = "sayfa açılamadı ({})";
inline constexpr std::string_view NO_PREVIEW_TEXT = "önizleme bulunamadı";
// A host name that UTS #46 cannot turn into its ASCII form.
inline constexpr std::string_view BAD_HOST_NAME_TEXT = "geçersiz alan adı";

}  // namespace lumbrio::client::plans
