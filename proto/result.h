// The one result type of the back end: a value, or an error that carries the
// text shown to the person (or logged) as it stands.
#pragma once

#include <boost/system/result.hpp>

#include <string>
#include <utility>

namespace lumbrio {

class Error {
 public:
  Error() = default;
  explicit Error(std::string text) : text_(std::move(text)) {}
  // `log_text` is the form for log lines where `text` may quote content that
  // must not reach a log (a value read from a decrypted payload, say).
  Error(std::string text, std::string log_text) : text_(std::move(text)), log_text_(std::move(log_text)) {}

  const std::string& text() const noexcept { return text_; }
  const std::string& for_log() const noexcept { return log_text_.empty() ? text_ : log_text_; }

  friend bool operator==(const Error& a, const Error& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
  std::string log_text_;
};

// Lets `Result<T>::value()` throw when misused; errors are returned, not thrown.
[[noreturn]] void throw_exception_from_error(const Error& error, const boost::source_location& where);

template <class T = void, class E = Error>
using Result = boost::system::result<T, E>;

inline Error fail(std::string text) { return Error(std::move(text)); }

}  // namespace lumbrio
