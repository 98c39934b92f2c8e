// Reading the account box as stored by the login on another computer.
#include "apps/desktop/store/bundle.h"

#include "apps/desktop/store/typed_record.h"

#include <fmt/format.h>

namespace lumbrio::store {
namespace {

// As read: the files as plain arrays, whose length is checked afterwards.
struct BundleText {
  std::string user_id;
  std::optional<std::string> db_key;
  std::string db;
  std::vector<std::vector<std::string>> files;
};

}  // namespace
}  // namespace lumbrio::store

namespace lumbrio::proto::json {

// The specialization has to live in the codec's namespace, which is why the store namespace is
// closed and reopened around it. It must also come before read_bundle(), which instantiates it.
template <>
struct Record<store::BundleText> {
  using B = store::BundleText;
  static constexpr std::string_view name = "Bundle";
  static constexpr auto fields = std::tuple{field("user_id", &B::user_id), field("db_key", &B::db_key),
                                            field("db", &B::db), field("files", &B::files)};
};

}  // namespace lumbrio::proto::json

namespace lumbrio::store {

// Leaves user_id and the file names readable, and skips a key that was never there.
void Bundle::wipe() noexcept {
  lumbrio::wipe(db);
  if (db_key) lumbrio::wipe(*db_key);
  for (auto& file : files) lumbrio::wipe(file.data);
}

Result<Bundle> read_bundle(std::span<const std::uint8_t> text) {
  auto read = read_json_record<BundleText>(text);
  if (!read) return read.error();
  for (const auto& pair : read->files) {
    // Every entry is checked before anything is moved out, so a bad one can still wipe all the
    // secrets read so far. An entry such as ["a.txt"] fails with length 1.
    if (pair.size() == 2) continue;
    const auto length = pair.size();
    if (read->db_key) wipe(*read->db_key);
    wipe(read->db);
    for (auto& entry : read->files) {
      for (auto& part : entry) wipe(part);
    }
    return fail(fmt::format("invalid length {}, expected a tuple of size 2", length));
  }
  Bundle bundle{std::move(read->user_id), std::move(read->db_key), std::move(read->db), {}};
  bundle.files.reserve(read->files.size());
  // Indexing 0 and 1 relies on the length check above; the files keep their order.
  for (auto& pair : read->files) bundle.files.push_back({std::move(pair[0]), std::move(pair[1])});
  return bundle;
}

}  // namespace lumbrio::store
