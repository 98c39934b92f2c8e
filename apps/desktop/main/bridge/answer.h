// What one command answers: a JSON text, raw bytes, or an error text. The
// transports put the error text into a JSON string; bytes stay bytes.
#pragma once

#include "base/result.h"
#include "base/secret_bytes.h"

#include <string>
#include <utility>

namespace lumbrio::bridge {

class Answer {
 public:
  enum class Kind { json, bytes, error };

  static Answer json(std::string text) { return Answer(Kind::json, std::move(text)); }
  static Answer null() { return json("null"); }
  static Answer raw(SecretBytes bytes) {
    Answer a(Kind::bytes, {});
    a.bytes_ = std::move(bytes);
    return a;
  }
  static Answer error(std::string text) { return Answer(Kind::error, std::move(text)); }

  Kind kind() const noexcept { return kind_; }
  bool ok() const noexcept { return kind_ != Kind::error; }
  // The JSON text, or the error's plain text.
  const std::string& text() const noexcept { return text_; }
  std::string take_text() && { return std::move(text_); }
  const SecretBytes& bytes() const noexcept { return bytes_; }
  SecretBytes take_bytes() && { return std::move(bytes_); }

 private:
  Answer(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
  SecretBytes bytes_;
};

// The answer of a failed result: its error text.
template <class T>
Answer error_of(const Result<T>& result) {
  return Answer::error(result.error().text());
}

// `null` for a result that holds, else its error text.
template <class T>
Answer null_or_error(const Result<T>& done) {
  return done ? Answer::null() : error_of(done);
}

}  // namespace lumbrio::bridge
