// A full disk as the person reads it: what could not be saved, never a path
// or the library's English. Callers that retry while the disk is full tell
// it by `is_disk_full`.
#pragma once

#include "base/result.h"
#include "base/ui_text.h"

#include <chrono>

namespace lumbrio::store {

inline constexpr Text DISK_FULL_RECORD{"disk dolu: kayıt yazılamadı", "disk full: the record could not be written"};
inline constexpr Text DISK_FULL_FILE{"disk dolu: dosya kaydedilemedi", "disk full: the file could not be saved"};

// How long work refused by a full disk waits before it is tried again.
inline constexpr std::chrono::milliseconds DISK_FULL_RETRY{2000};

inline Error disk_full(const Text& what) { return fail(what); }

inline bool is_disk_full(const Error& error) {
  for (const Text* what : {&DISK_FULL_RECORD, &DISK_FULL_FILE}) {
    if (error.text() == what->tr || error.text() == what->en) return true;
  }
  return false;
}

}  // namespace lumbrio::store
