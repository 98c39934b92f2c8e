// The one result type of the back end: a value, or an error that carries the
// text shown to the person (or logged) as it stands.
#pragma once

#include "base/ui_text.h"

#include <boost/system/result.hpp>

#include <string>
#include <string_view>
#include <type_traits>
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

// boost::system::result, plus implicit construction from a value that the error
// type could also be built from explicitly (a std::string, when E is Error).
template <class T = void, class E = Error>
class Result : public boost::system::result<T, E> {
  using Base = boost::system::result<T, E>;

 public:
  using Base::Base;
  Result(const Base& b) : Base(b) {}
  Result(Base&& b) : Base(std::move(b)) {}

  template <class A, std::enable_if_t<std::is_convertible_v<A, T> && std::is_constructible_v<E, A> &&
                                          !std::is_convertible_v<A, E>,
                                      int> = 0>
  Result(A&& a) : Base(boost::system::in_place_value, std::forward<A>(a)) {}
};

inline Error fail(std::string_view text) { return Error(std::string(text)); }

// The text in the current language.
inline Error fail(const Text& text) { return fail(text.shown()); }

}  // namespace lumbrio
