// The program's entry in the application menu: a desktop entry named after
// the application identifier (the name desktops match windows and
// notifications by), pointing at the running program, rewritten whole at
// every start in the default mode.
#pragma once

#include <filesystem>
#include <optional>

namespace lumbrio::desktop {

// `{data_home}/applications/{identifier}.desktop`; none without a data folder.
std::optional<std::filesystem::path> start_menu_shortcut_file(const std::optional<std::filesystem::path>& data_home);

// Writes it; every failure is logged as a warning and forgotten.
void write_start_menu_shortcut(const std::optional<std::filesystem::path>& data_home,
                               const std::optional<std::filesystem::path>& program);

}  // namespace lumbrio::desktop
