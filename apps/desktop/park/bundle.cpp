// The bundle's field table; its file pairs have a codec of their own. An
// empty key is left out when written, and still required when read.
#include "apps/desktop/park/bundle.h"

#include "proto/json_codec.h"

#include <tuple>

namespace lumbrio::proto::json {

template <>
struct Codec<park::BundleFile> {
  static bool read(ReadContext& ctx, std::uint32_t at, Path path, park::BundleFile& out) {
    std::vector<std::string> pair;
    // Reading a whole list first, rather than exactly two strings, lets the error name the real
    // length: three strings fail with length 3.
    if (!Codec<std::vector<std::string>>::read(ctx, at, path, pair)) return false;
    if (pair.size() != 2) {
      // The parts may hold file contents, so they are wiped before the error leaves.
      for (auto& part : pair) lumbrio::wipe(part);
      return ctx.invalid_length(at, path, pair.size(), "a tuple of size 2");
    }
    // `out` is assigned only once the length is known to be 2, so a failed read leaves it
    // untouched.
    out.name = std::move(pair[0]);
    out.data = std::move(pair[1]);
    return true;
  }
  static void write(Writer& w, const park::BundleFile& file) {
    w.begin_array();
    w.string(file.name);
    w.string(file.data);
    w.end_array();
  }
};

template <>
struct Record<park::Bundle> {
  using B = park::Bundle;
  static constexpr std::string_view name = "Bundle";
  // The order here is the order written. `files` may be missing from the input, while `db_key` may
  // be missing only from the output.
  static constexpr auto fields = std::tuple{field("v", &B::v),
                                            field("user_id", &B::user_id),
                                            field("device_id", &B::device_id),
                                            field("db_key", &B::db_key, omit_empty),
                                            field("db", &B::db),
                                            field("files", &B::files, defaulted)};
};

}  // namespace lumbrio::proto::json

namespace lumbrio::park {

namespace json = proto::json;

// The calls are qualified because this member's name hides the free function. The ids and file
// names are left as they are.
void Bundle::wipe() noexcept {
  lumbrio::wipe(db_key);
  lumbrio::wipe(db);
  for (auto& file : files) lumbrio::wipe(file.data);
}

SecretBytes write_bundle(const Bundle& bundle) {
  // An estimate of the final length, to size the writer once. The 8 per file matches the
  // punctuation of one pair: two brackets, four quotes, the comma inside and the comma after.
  std::size_t size = bundle.db.size() + bundle.db_key.size() + 256;
  for (const auto& file : bundle.files) size += file.name.size() + file.data.size() + 8;
  auto w = json::Writer::secret(size);
  json::write(w, bundle);
  // The text exists as a plain string only until it is copied into the SecretBytes, then it is
  // wiped.
  std::string text = std::move(w).take();
  auto out = SecretBytes::copy_of(std::string_view(text));
  lumbrio::wipe(text);
  return out;
}

Result<Bundle> read_bundle(std::string_view text) { return json::from_json<Bundle>(text); }

}  // namespace lumbrio::park
