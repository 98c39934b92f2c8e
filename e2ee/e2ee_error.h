// The error of the encryption layer: one of five kinds, some with a detail
// text, shown to people in Turkish and convertible to the back end's Error.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <string>

namespace lumbrio::e2ee {

class E2eeError {
 public:
  enum class Kind : std::uint8_t { Key, BadSignature, NoSession, Decrypt, Pickle };

  // Only because boost::system::result::error() wants a default; never made on purpose.
  E2eeError() = default;

  static E2eeError key(std::string detail) { return {Kind::Key, std::move(detail)}; }
  static E2eeError bad_signature() { return {Kind::BadSignature, {}}; }
  static E2eeError no_session() { return {Kind::NoSession, {}}; }
  static E2eeError decrypt(std::string detail) { return {Kind::Decrypt, std::move(detail)}; }
  static E2eeError pickle(std::string detail) { return {Kind::Pickle, std::move(detail)}; }

  Kind kind() const noexcept { return kind_; }
  // The detail text of Key, Decrypt and Pickle; empty for the others.
  const std::string& detail() const noexcept { return detail_; }

  // The Turkish text people and logs see.
  std::string display() const;
  // The kind's name, with the detail in quotes for the kinds that carry one.
  std::string debug() const;

  operator Error() const { return Error(display()); }  // NOLINT: travels as the generic error

  friend bool operator==(const E2eeError&, const E2eeError&) = default;

 private:
  E2eeError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_ = Kind::Key;
  std::string detail_;
};

// Lets `Result<T, E2eeError>::value()` throw when misused.
[[noreturn]] void throw_exception_from_error(const E2eeError& error, const boost::source_location& where);

}  // namespace lumbrio::e2ee
