// The session's person-facing texts, in one place.
#pragma once

#include <string_view>

namespace lumbrio::client {

inline constexpr std::string_view NOT_REGISTERED_TEXT = "kayıt yok";
inline constexpr std::string_view ALREADY_REGISTERED_TEXT = "bu cihaz zaten kayıtlı";
inline constexpr std::string_view NAME_MISSING_TEXT = "adını yazmalısın";
// A registration that waited for an account that has been discarded meanwhile.
inline constexpr std::string_view DISCARDED_TEXT = "hesap bulunamadı";
inline constexpr std::string_view NO_KEYS_TEXT = "anahtar yok";
inline constexpr std::string_view OFFLINE_TEXT = "çevrimdışı";
inline constexpr std::string_view CONNECTION_LOST_TEXT = "bağlantı koptu";
inline constexpr std::string_view NO_ANSWER_TEXT = "sunucu yanıt vermedi";
inline constexpr std::string_view EMPTY_ANSWER_TEXT = "boş yanıt";
// A request answered with another kind of response than the one it asks for.
inline constexpr std::string_view UNEXPECTED_ANSWER_TEXT = "beklenmeyen yanıt";
// A server message that has no place in the handshake.
inline constexpr std::string_view UNEXPECTED_TEXT = "beklenmeyen sunucu yanıtı";

}  // namespace lumbrio::client
