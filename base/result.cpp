// Turns a misused result into a logic_error carrying the error text.
#include "base/result.h"

#include <stdexcept>

namespace lumbrio {

void throw_exception_from_error(const Error& error, const boost::source_location&) {
  throw std::logic_error("result holds an error: " + error.text());
}

}  // namespace lumbrio
