// A table the page's tests share with these (web/tests/unit/*.json), read
// into its rows, so both sides are held to the same answers.
#pragma once

#include "base/result.h"
#include "proto/json_codec.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing {

template <class Row>
Result<std::vector<Row>> read_shared_table(const std::string& path) {
  std::ifstream file(path);
  if (!file) return fail(path + ": no such table");
  std::stringstream text;
  text << file.rdbuf();
  return proto::json::from_json<std::vector<Row>>(text.str());
}

}  // namespace lumbrio::bridge::testing
