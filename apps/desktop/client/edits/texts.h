// The refusals of reacting to or editing a message, of clearing a chat and of voting in or closing a poll, and
// the log lines of re-sending after a repair.
#pragma once

#include <string_view>

namespace lumbrio::client::texts {

inline constexpr std::string_view NOT_REACTABLE = "bu mesaja tepki verilemez";
inline constexpr std::string_view NOT_EDITABLE = "yalnızca kendi yazı mesajlarını düzenleyebilirsin";
inline constexpr std::string_view GROUP_CLEAR_ONLY_LOCAL = "grup sohbeti yalnızca senden temizlenebilir";
inline constexpr std::string_view NOT_A_POLL = "bu mesaj bir anket değil";
inline constexpr std::string_view POLL_DELETED = "anket silinmiş";
inline constexpr std::string_view ONLY_AUTHOR_CLOSES = "anketi yalnızca açan kapatabilir";
inline constexpr std::string_view POLL_CLOSED = "anket kapandı";

inline constexpr std::string_view RESENDING_AFTER_REPAIR = "{}: oturum onarımından sonra {} mesaj yeniden gönderiliyor";

}  // namespace lumbrio::client::texts
