// Contact and group records (every key written, every key optional on
// reading) and the contacts table that keeps them under keyed tags.
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/master_key.h"
#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/sealing.h"
#include "tests/support/temp_profile.h"
#include "proto/tests/record_cases.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace lumbrio::store::testing {
namespace {

using proto::testing::expect_reads;
using proto::testing::expect_round_trip;
using proto::testing::ReadCase;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks contacts on two levels. The ContactRecord tests deal with JSON alone: a record writes all
// its keys, and a key missing on reading takes its default. The Contacts tests keep such records
// in a real database, where a row is found by a tag made from the profile's tag key and the id,
// and its data is sealed under the data key together with a name made from that tag. raw() and
// put_raw() reach the sealed bytes beneath save_contact and load_contact, so a test can move or
// damage a row.
const std::string EMPTY_CONTACT_JSON =
    R"({"user_id":"","username":null,"name":null,"devices":[],"last_body":null,"last_ts":0,"last_from_me":false,)"
    R"("unread_ids":[],"verified":false,"keys_changed":false,"profile_sent":false,"presence_sent":false,)"
    R"("trusted":false,"nickname":null,"mentioned":false,"pinned_at":0,"archived":false,"muted_until":0,)"
    R"("blocked":false,"marked_unread":false,"about":null,"avatar":null,"presence_token":null,"group":null,)"
    R"("disappear":0})";

// Puts another value after one key of the empty record. key must be one the record has. The quote
// at the front of `member` keeps "name" from matching inside "username" or "nickname".
std::string contact_json_with(std::string_view key, std::string_view value) {
  std::string json = EMPTY_CONTACT_JSON;
  const std::string member = "\"" + std::string(key) + "\":";
  const auto at = json.find(member) + member.size();
  // The old value ends at the next comma or brace, which works because the empty record holds only
  // plain values and empty lists. For last_ts the one character 0 is replaced; for disappear the
  // end is the record's closing brace, which stays.
  json.replace(at, json.find_first_of(",}", at) - at, value);
  return json;
}

// A record with its numbers at the edges: a negative last_ts, the largest signed 64-bit
// muted_until and the largest unsigned 32-bit disappear. The contact's user_id is the group's own
// id.
Contact group_contact() {
  proto::GroupState state;
  state.id = "g_0123456789abcdef0123456789abcdef";
  state.name = "Aile";
  state.members = {{"ali", true, std::nullopt, std::nullopt, 0}, {"veli", false, std::nullopt, "kuzen", 0}};
  state.version = 3;
  state.created_by = "ali";
  Contact c;
  c.user_id = state.id;
  c.name = "Aile";
  c.devices = {{"d1", "idk", "sgk"}};
  c.last_body = "son ileti";
  c.last_ts = -5;
  c.unread_ids = {"m1", "m2"};
  c.verified = true;
  c.pinned_at = 7;
  c.muted_until = 9223372036854775807;
  c.avatar = Attachment{proto::testing::photo_ref(), false};
  c.presence_token = "0123456789abcdef0123456789abcdef";
  c.group = GroupInfo{state, true, {{"zeki", 11}}};
  c.disappear = 4294967295u;
  return c;
}

TEST(ContactRecord, AnEmptyRecordWritesAllKeysAndReadsFromNothing) {
  expect_round_trip(Contact{}, EMPTY_CONTACT_JSON, "empty record");
  // Reading nothing and writing it back gives the full text, so a record saved with fewer keys
  // still loads.
  expect_reads<Contact>({"every key missing", "{}", EMPTY_CONTACT_JSON}, {proto::json::Path::Text});
}

TEST(ContactRecord, GroupRecordRoundTrips) {
  const Contact c = group_contact();
  const std::string json = proto::json::to_json(c);
  EXPECT_NE(json.find(R"("group":{"state":{"id":"g_0123456789abcdef0123456789abcdef")"), std::string::npos) << json;
  // Only the two ends of the group are compared as text; the equality check after reading back
  // covers what lies between.
  EXPECT_NE(json.find(R"(,"left":true,"requests":[{"user":"zeki","ts":11}]},"disappear":4294967295})"),
            std::string::npos)
      << json;
  auto back = proto::json::from_json<Contact>(json);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, c);
}

TEST(ContactRecord, ReadingRules) {
  // Taken from the writer, so these cases depend on the keys around the group state and not on its
  // own layout.
  const std::string state = proto::json::to_json(group_contact().group->state);
  // Null is accepted where a value is optional, such as name or group, and refused for flags. An
  // unknown key is gone from the text written back. Numbers are neither rounded nor wrapped: 1.5
  // is no time, and 4294967296, one more than 32 bits hold, is an error instead of 0.
  const ReadCase cases[] = {
      {"group null is a one-to-one record", contact_json_with("group", "null"), EMPTY_CONTACT_JSON},
      {"group without state", contact_json_with("group", "{}"), "missing field `state`"},
      {"group with only its state", contact_json_with("group", R"({"state":)" + state + "}"),
       contact_json_with("group", R"({"state":)" + state + R"(,"left":false,"requests":[]})")},
      {"null left", contact_json_with("group", R"({"state":)" + state + R"(,"left":null})"),
       "invalid type: null, expected a boolean"},
      {"join request without ts", contact_json_with("group", R"({"state":)" + state + R"(,"requests":[{"user":"a"}]})"),
       "missing field `ts`"},
      {"null verified", contact_json_with("verified", "null"), "invalid type: null, expected a boolean"},
      {"null name reads as no name", contact_json_with("name", "null"), EMPTY_CONTACT_JSON},
      {"user id twice", R"({"user_id":"a","user_id":"b"})", "duplicate field `user_id`"},
      {"unknown key is dropped", R"({"eski":1,"user_id":"a"})", contact_json_with("user_id", "\"a\"")},
      {"largest timer", contact_json_with("disappear", "4294967295"), contact_json_with("disappear", "4294967295")},
      {"timer beyond 32 bits", contact_json_with("disappear", "4294967296"),
       "invalid value: integer `4294967296`, expected u32"},
      {"negative timer", contact_json_with("disappear", "-1"), "invalid value: integer `-1`, expected u32"},
      {"fractional time", contact_json_with("last_ts", "1.5"), "invalid type: floating point `1.5`, expected i64"},
  };
  for (const auto& c : cases) expect_reads<Contact>(c, {proto::json::Path::Text});
}

class Contacts : public TempProfile {
 protected:
  void SetUp() override { open(); }

  // Computes the tag with the open store's key, so the same id gives another tag under another
  // profile.
  std::string tag_of(std::string_view id) { return record_tag(store_->tag_key(), names::contact_tag(id)); }
  // Unwraps the query's result and then the row, so the id must already have one.
  std::vector<std::uint8_t> raw(std::string_view id) {
    auto data = sqlite::select_blob(store_->lock().conn(), "SELECT data FROM contacts WHERE tag = ?", tag_of(id));
    return data.value().value();
  }
  // Writes the bytes as they are, without sealing, over any row the id already has.
  void put_raw(std::string_view id, const std::vector<std::uint8_t>& data) {
    ASSERT_TRUE(sqlite::run(store_->lock().conn(), "INSERT OR REPLACE INTO contacts (tag, data) VALUES (?, ?)",
                            tag_of(id), data));
  }
  // Readable ids and unreadable tags share one list, sorted so that the order of rows in the table
  // does not matter. "unreadable ..." falls between "ayse" and "veli".
  std::vector<std::string> ids() {
    auto all = load_contacts(*store_);
    if (!all) return {"error: " + all.error().text()};
    std::vector<std::string> out;
    for (const auto& c : all->contacts) out.push_back(c.user_id);
    for (const auto& tag : all->unreadable_tags) out.push_back("unreadable " + tag);
    std::sort(out.begin(), out.end());
    return out;
  }
  static Contact named(std::string id, std::string name) {
    Contact c;
    c.user_id = std::move(id);
    c.name = std::move(name);
    return c;
  }
};

TEST_F(Contacts, SavedRecordsAreFoundByIdAndReplacedWhole) {
  EXPECT_THAT(ids(), IsEmpty());
  EXPECT_FALSE(load_contact(*store_, "ayse").value());

  ASSERT_TRUE(save_contact(*store_, named("ayse", "Ayşe")));
  ASSERT_TRUE(save_contact(*store_, group_contact()));
  ASSERT_TRUE(save_contact(*store_, named("ayse", "Ayşe Yılmaz")));
  EXPECT_EQ(load_contact(*store_, "ayse").value(), named("ayse", "Ayşe Yılmaz"));
  EXPECT_EQ(load_contact(*store_, group_contact().user_id).value(), group_contact());
  EXPECT_THAT(ids(), ElementsAre("ayse", group_contact().user_id));

  // Loading would not reveal a leftover older row, so the rows are counted.
  auto count = sqlite::Statement::prepare(store_->lock().conn(), "SELECT COUNT(*) FROM contacts WHERE tag = ?",
                                          tag_of("ayse"))
                   .value();
  ASSERT_TRUE(count.step().value());
  EXPECT_EQ(count.column_int64(0).value(), 1) << "the row is found by the tag alone";
}

TEST_F(Contacts, ADamagedOrMovedRowIsListedAsUnreadableBesideTheOthers) {
  ASSERT_TRUE(save_contact(*store_, named("ayse", "Ayşe")));
  ASSERT_TRUE(save_contact(*store_, named("veli", "Veli")));
  // The first case is intact data under the wrong tag: sealing binds it to ayse's tag, so it does
  // not open under zeki's. The second is one byte short of a nonce and is refused by its length,
  // with a different error.
  const struct {
    const char* what;
    std::vector<std::uint8_t> data;
    const char* error;
  } cases[] = {
      {"moved from another tag", raw("ayse"), "yerel kayıt çözülemedi"},
      {"shorter than a nonce", std::vector<std::uint8_t>(23, 0), "bozuk kayıt"},
  };
  for (const auto& c : cases) {
    put_raw("zeki", c.data);
    EXPECT_EQ(load_contact(*store_, "zeki").error().text(), c.error) << c.what;
    // One bad row does not fail the whole load; it is reported by its tag, since its id is inside
    // the data that cannot be read.
    EXPECT_THAT(ids(), ElementsAre("ayse", "unreadable " + tag_of("zeki"), "veli")) << c.what;
    EXPECT_EQ(load_contact(*store_, "veli").value(), named("veli", "Veli")) << c.what;
  }
}

TEST_F(Contacts, ARecordWithoutUserIdIsStillListed) {
  const std::string tag = tag_of("x");
  // Sealed the way the store expects for this tag, so the row opens and only its content is
  // unusual.
  const auto sealed = seal_record(store_->data_key(), names::contact_data(tag), as_bytes(R"({"name":"adsız"})"));
  put_raw("x", sealed);
  // The id comes from the record and not from the tag, so a missing one reads as the empty
  // default.
  EXPECT_THAT(ids(), ElementsAre(""));
}

TEST_F(Contacts, ARecordOfAnotherProfileIsNeitherFoundNorOpened) {
  ASSERT_TRUE(save_contact(*store_, named("ayse", "Ayşe")));
  const auto data = raw("ayse");
  const std::string old_tag = tag_of("ayse");
  close();
  // Key and folder both have to go; the next open() then starts a profile with a new key.
  ASSERT_TRUE(credentials_.entry(CREDENTIAL_SERVICE, db_key_user(PROFILE))->delete_secret());
  std::filesystem::remove_all(folder_);
  open();
  EXPECT_NE(tag_of("ayse"), old_tag);
  // The new database has no such row, so this is absence and not an error.
  EXPECT_FALSE(load_contact(*store_, "ayse").value());
  // Even under the tag the new profile looks for, the old bytes stay closed, because they were
  // sealed with the former profile's key and tag.
  put_raw("ayse", data);
  EXPECT_EQ(load_contact(*store_, "ayse").error().text(), "yerel kayıt çözülemedi");
}

}  // namespace
}  // namespace lumbrio::store::testing
