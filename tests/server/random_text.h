// Random texts for ids and nonces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbrio::testserver {

// `length` characters drawn from `alphabet`.
std::string random_from(std::string_view alphabet, std::size_t length);

// `length` characters drawn from ASCII letters and digits.
std::string random_alnum(std::size_t length);

// A user id as people type and the front end reads one: twelve upper-case
// letters and digits, at least one a digit (twelve letters read as a name).
std::string random_user_id();

}  // namespace lumbrio::testserver
