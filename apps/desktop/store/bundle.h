// The fields of a fetched account box (`giris.json`) that installing it reads.
// `db_key` may be missing: the login then keeps the key in the profile's
// credential entry instead of writing it into the file.
#pragma once

#include "proto/json_codec.h"
#include "base/result.h"

#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace lumbrio::store {

struct BundleFile {
  std::string name;
  std::string data;  // standard base64 of the file's bytes
};

struct Bundle {
  std::string user_id;
  std::optional<std::string> db_key;  // standard base64 of the master key
  std::string db;                     // standard base64 of the database file
  std::vector<BundleFile> files;

  // Overwrites the key and the encoded contents; called once the bundle is used.
  void wipe() noexcept;
};

// Reads the whole text of `giris.json`; each entry of `files` must be a
// two-element array [name, data].
Result<Bundle> read_bundle(std::span<const std::uint8_t> text);

}  // namespace lumbrio::store
