// Random texts for ids and nonces.
#pragma once

#include <cstddef>
#include <string>

namespace lumbrio::testserver {

// `length` characters drawn from ASCII letters and digits.
std::string random_alnum(std::size_t length);

}  // namespace lumbrio::testserver
