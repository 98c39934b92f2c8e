// JSON form of a sealed-file reference: the one shape it has in payloads, group
// states and stored records. Absent optionals and clear flags are left out.
#pragma once

#include "proto/file_ref.h"
#include "proto/json_codec.h"

namespace lumbrio::proto::json {

template <>
struct Record<FileRef> {
  static constexpr std::string_view name = "FileRef";
  static constexpr auto fields = std::tuple{
      field("blob", &FileRef::blob),
      field("key", &FileRef::key),
      field("nonce", &FileRef::nonce),
      field("sha256", &FileRef::sha256),
      field("size", &FileRef::size),
      field("name", &FileRef::name),
      field("mime", &FileRef::mime),
      field("thumb", &FileRef::thumb, omit_empty),
      field("width", &FileRef::width, omit_empty),
      field("height", &FileRef::height, omit_empty),
      field("voice", &FileRef::voice, defaulted | omit_empty),
      field("duration_ms", &FileRef::duration_ms, omit_empty),
      field("waveform", &FileRef::waveform, omit_empty),
      field("sticker", &FileRef::sticker, defaulted | omit_empty),
  };
};

}  // namespace lumbrio::proto::json
