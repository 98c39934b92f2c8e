// Profile names: which names may become an account folder, the default
// profile and the names account_add makes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbrio::accounts {

inline constexpr std::size_t PROFILE_NAME_MAX_BYTES = 40;
inline constexpr std::size_t MAX_ACCOUNTS = 6;
inline constexpr int FIRST_ADDED_NUMBER = 2;
inline constexpr int LAST_ADDED_NUMBER = 99;

// 1 to 40 bytes of A-Z, a-z, 0-9, "-" and "_": nothing that could leave the
// root folder or collide with a file name of the program.
bool is_valid_profile_name(std::string_view name) noexcept;

// The prefix followed by "default".
std::string default_profile(std::string_view prefix);

// The prefix, "hesap-" and n.
std::string added_profile(std::string_view prefix, int n);

}  // namespace lumbrio::accounts
