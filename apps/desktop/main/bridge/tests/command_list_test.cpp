// The table as the front end reads it: what each line says of a command.
#include "apps/desktop/main/bridge/command_list.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrio::bridge::testing::command_list_test {
namespace {

using enum ArgType;
using namespace table;

// Compares the JSON listing of a small table, character for character, with the expected lines.
// The rows cover a command without keys, one with required and optional keys, a raw one with a
// header and one open to a second page.
const Command SAMPLE[] = {
    at_once("app_state", Bound::account),
    at_once("messages", Bound::account, {{"conv", text}, {"before", opt_i64}, {"ch", opt_text}}),
    raw("set_avatar_bytes", Bound::account, {"x-group"}),
    task("call_window_top", Bound::none, {{"on", boolean}}).for_kamera_page(),
};

// A `?` ends the name of an optional key, `headers` appears just on the row that names some, and
// the last row has no comma.
TEST(CommandList, OneLinePerCommandWithOptionalKeysHeadersAndPages) {
  EXPECT_EQ(command_list_json(SAMPLE),
            "[\n"
            R"(  {"name":"app_state","keys":[],"pages":["main"]},)" "\n"
            R"(  {"name":"messages","keys":["conv","before?","ch?"],"pages":["main"]},)" "\n"
            R"(  {"name":"set_avatar_bytes","keys":[],"headers":["x-group"],"pages":["main"]},)" "\n"
            R"(  {"name":"call_window_top","keys":["on"],"pages":["main","kamera"]})" "\n"
            "]\n");
}

TEST(CommandList, EmptyTableIsAnEmptyList) { EXPECT_EQ(command_list_json({}), "[\n]\n"); }

}  // namespace
}  // namespace lumbrio::bridge::testing::command_list_test
