// The file dialogs' type lists as the pages send them: [{name, extensions}],
// read by the dispatcher like every other record argument.
#pragma once

#include "apps/desktop/main/shell.h"
#include "base/result.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace lumbrio::bridge {

// The extensions a filter may list: letters and digits, at most this many each.
inline constexpr std::size_t FILTER_EXTENSION_MAX_CHARS = 16;

using FileFilters = std::vector<desktop::FileFilter>;

// The list's compact JSON text; a filter without extensions, or with one
// that is not plain letters and digits, refuses the whole list.
Result<FileFilters> read_file_filters(std::string_view json);

}  // namespace lumbrio::bridge
