// UTF-8 texts of the back end as Qt strings.
#pragma once

#include <QString>

#include <string_view>

namespace lumbrio::desktop {

inline QString qtext(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace lumbrio::desktop
