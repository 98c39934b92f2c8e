// Records sealed as compact JSON and opened back into their type. The JSON
// text is zeroed once sealed (a secret writer zeroes every buffer it outgrows),
// the opened plaintext once read.
#pragma once

#include "apps/desktop/store/sealing.h"
#include "apps/desktop/store/secret.h"
#include "base/random.h"
#include "proto/json_codec.h"
#include "base/result.h"

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::store {

inline std::string_view as_text(std::span<const std::uint8_t> bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A record's JSON: its own serializer where it has one (it may refuse a value
// it could not read back), else the field table's writer.
template <class T>
Result<std::string> record_json(const T& value) {
  if constexpr (requires { { value.serialize() } -> std::same_as<Result<std::string>>; }) {
    return value.serialize();
  } else {
    auto writer = proto::json::Writer::secret(128);
    proto::json::write(writer, value);
    return std::move(writer).take();
  }
}

template <class T>
Result<std::vector<std::uint8_t>> seal_json_record(const SecretKey& data_key, std::string_view associated_data,
                                                   const T& value, Random& random = system_random()) {
  auto json = record_json(value);
  if (!json) return json.error();
  auto sealed = seal_record(data_key, associated_data, as_bytes(*json), random);
  wipe(*json);
  return sealed;
}

// Only white space may follow the record.
template <class T>
Result<T> read_json_record(std::span<const std::uint8_t> plaintext) {
  return proto::json::from_json<T>(as_text(plaintext));
}

template <class T>
Result<T> open_json_record(const SecretKey& data_key, std::string_view associated_data,
                           std::span<const std::uint8_t> sealed) {
  auto plain = open_record(data_key, associated_data, sealed);
  if (!plain) return plain.error();
  return read_json_record<T>(plain->span());
}

}  // namespace lumbrio::store
