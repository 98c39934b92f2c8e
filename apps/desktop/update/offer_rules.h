// Whether an offered release may be downloaded: its description's form, its
// installer's file name and its Ed25519 signature under the release key.
#pragma once

#include "base/result.h"
#include "proto/update_meta.h"

#include <cstdint>
#include <string_view>

namespace lumbrio::update {

inline constexpr std::uint64_t INSTALLER_MAX_BYTES = 209'715'200;  // 200 MiB
inline constexpr std::size_t SHA256_HEX_CHARS = 64;

// The rules in order; the first that fails gives its text: "güncelleme
// bilgisi geçersiz", "güncelleme dosya adı geçersiz", the base64 decoder's
// text, "açık anahtar bozuk", "imza bozuk", "güncelleme imzası geçersiz —
// kurulmadı". `public_key`: standard base64 of 32 bytes.
Result<void> check_offer(const proto::UpdateMeta& offer, std::string_view public_key);

// Only A-Z, a-z, 0-9, ".", "-" and "_", ending in ".exe" in any letter case
// with something before it: never a path, never the extension alone.
bool is_installer_name(std::string_view file);

}  // namespace lumbrio::update
