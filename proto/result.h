// The one result type of the back end: a value, or an error that carries the
// text shown to the person (or logged) as it stands.
#pragma once

#include <boost/system/result.hpp>

#include <string>
#include <utility>

namespace lumbrio {

class Error {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}

  const std::string& text() const noexcept { return text_; }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string text_;
};

// Lets `Result<T>::value()` throw when misused; errors are returned, not thrown.
[[noreturn]] void throw_exception_from_error(const Error& error, const boost::source_location& where);

template <class T = void, class E = Error>
using Result = boost::system::result<T, E>;

inline Error fail(std::string text) { return Error(std::move(text)); }

}  // namespace lumbrio
