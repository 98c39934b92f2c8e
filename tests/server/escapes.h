// The protocol writes the hex digits of \u escapes in lower case; RapidJSON's
// writer uses upper case. Both the server's frames and the check of the
// client's frames go through this one rule.
#pragma once

#include <string>

namespace lumbrio::testserver {

// Lower-cases the hex digits of every \u escape of a compact JSON text.
void lower_case_escapes(std::string& text);

}  // namespace lumbrio::testserver
