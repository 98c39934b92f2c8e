// The content of an account box: the account's identity, its database
// master key, a copy of its database and some of its stored files, each as
// padded standard base64. Written compactly with the keys in this order;
// read in any order, unknown keys ignored, or as an array of the same values.
#pragma once

#include "base/result.h"
#include "base/secret_bytes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::park {

// Written on the JSON side as the pair [name, data].
struct BundleFile {
  std::string name;  // inside the profile's files folder
  std::string data;  // the file's bytes as stored (already sealed)
};

struct Bundle {
  std::uint32_t v = 1;  // read, never compared
  std::string user_id;
  std::string device_id;
  std::string db_key;
  std::string db;
  std::vector<BundleFile> files;

  // Overwrites the key and the encoded contents.
  void wipe() noexcept;
};

// An empty `db_key` is left out: the form a login leaves for the install,
// whose key waits in the profile's credential entry instead.
SecretBytes write_bundle(const Bundle& bundle);

// Errors carry the JSON reader's description: the first missing one of `v`,
// `user_id`, `device_id`, `db_key` and `db`, a repeated key, a bad value.
Result<Bundle> read_bundle(std::string_view text);

}  // namespace lumbrio::park
