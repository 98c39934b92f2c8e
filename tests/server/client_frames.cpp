// Reads client frames with RapidJSON's DOM: checks the text against its one
// canonical form and every object against the declared member list of its type,
// then copies the fields into plain structs.
#include "tests/server/client_frames.h"

#include "tests/server/escapes.h"

#include "tests/server/overloaded.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <span>

namespace lumbrio::testserver {
namespace {

using rapidjson::Value;

// What a field's value may be. `check_value` has a case for each kind: the simple ones test the
// JSON type directly, while lists, records and requests lead back into the other check functions.
enum class Kind {
  text,
  text_or_null,
  u64,
  u32,
  u8,
  boolean,
  texts,
  signed_key,
  signed_key_or_null,
  signed_keys,
  out_envelope,
  out_envelopes,
  ciphertext,
  request,
};

// Both Field and Shape hold views, not copies. The tables here point them at string literals,
// which live as long as the program.
struct Field {
  std::string_view key;
  Kind kind;
};

// The order of `fields` is part of the format, since `check_members` compares names in sequence.
// `name` is the tag value for frames and requests, and just a label in error texts for records.
struct Shape {
  std::string_view name;
  std::vector<Field> fields;
};

// Client frames, tagged "t", with their fields in written order.
const std::vector<Shape> CLIENT_MSGS = {
    {"register",
     {{"identity_key", Kind::text},
      {"signing_key", Kind::text},
      {"one_time_keys", Kind::signed_keys},
      {"fallback_key", Kind::signed_key_or_null},
      {"signature", Kind::text}}},
    {"login", {{"device_id", Kind::text}}},
    {"prove", {{"signature", Kind::text}}},
    {"req", {{"id", Kind::u64}, {"req", Kind::request}}},
    {"ack", {{"envelope_ids", Kind::texts}}},
    {"restore_begin", {{"query", Kind::text}}},
    {"restore_prove", {{"auth", Kind::text}}},
    {"restore_get", {{"offset", Kind::u64}}},
};

// Requests, tagged "op".
const std::vector<Shape> REQUESTS = {
    {"upload_one_time_keys", {{"keys", Kind::signed_keys}, {"fallback_key", Kind::signed_key_or_null}}},
    {"get_devices", {{"user_id", Kind::text}}},
    {"claim_key", {{"device_id", Kind::text}}},
    {"lookup", {{"query", Kind::text}}},
    {"set_username", {{"username", Kind::text_or_null}}},
    {"send", {{"to_user", Kind::text}, {"envelopes", Kind::out_envelopes}, {"ephemeral", Kind::boolean}}},
    {"ice_servers", {}},
    {"blob_put", {{"blob", Kind::text_or_null}, {"data", Kind::text}, {"last", Kind::boolean}}},
    {"blob_get", {{"blob", Kind::text}, {"offset", Kind::u64}, {"len", Kind::u32}}},
    {"set_presence_token", {{"token", Kind::text_or_null}}},
    {"set_active", {{"active", Kind::boolean}}},
    {"watch_presence", {{"tokens", Kind::texts}}},
    {"update_info", {}},
    {"update_chunk", {{"offset", Kind::u64}, {"len", Kind::u32}}},
    {"park", {{"blob", Kind::text}, {"salt", Kind::text}, {"verifier", Kind::text}}},
    {"unpark", {}},
};

// Untagged records: their shape follows from the field that holds them, so they are checked with
// an empty tag key.
const Shape SIGNED_KEY = {
    "SignedOneTimeKey", {{"key_id", Kind::text}, {"key", Kind::text}, {"signature", Kind::text}}};
const Shape OUT_ENVELOPE = {"OutEnvelope", {{"to_device", Kind::text}, {"ciphertext", Kind::ciphertext}}};
const Shape CIPHERTEXT = {"Ciphertext", {{"kind", Kind::u8}, {"body", Kind::text}}};

// Points into the document's own storage, so it must not outlive the document. Taking the length
// explicitly keeps texts with embedded zero bytes whole.
std::string_view as_view(const Value& v) { return {v.GetString(), v.GetStringLength()}; }

// The value of a member known to be there (the shape check has run).
const Value& member(const Value& object, std::string_view key) {
  // StringRef wraps the key without copying it, which is enough for a lookup that ends with this
  // statement.
  return object.FindMember(Value(rapidjson::StringRef(key.data(), key.size())))->value;
}

// Returns null for an unknown name. Otherwise the pointer goes into the given vector, which must
// stay alive and unchanged while it is used.
const Shape* find_shape(const std::vector<Shape>& shapes, std::string_view name) {
  auto it = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& s) { return s.name == name; });
  return it == shapes.end() ? nullptr : &*it;
}

// Joins the member names in the order they were written. RapidJSON keeps repeated members, so a
// repeated name shows up twice here.
std::string member_list(const Value& object) {
  std::string keys;
  for (const auto& m : object.GetObject()) {
    if (!keys.empty()) keys += ',';
    keys += as_view(m.name);
  }
  return keys;
}

// The counterpart of `member_list`, built from the table. For "blob_get" with tag key "op" it
// gives "op,blob,offset,len"; for a SignedOneTimeKey with no tag key, "key_id,key,signature".
std::string expected_list(std::string_view tag_key, const Shape& shape) {
  std::string keys(tag_key);
  for (const auto& f : shape.fields) {
    if (!keys.empty()) keys += ',';
    keys += f.key;
  }
  return keys;
}

// Declared early because the checks are mutually recursive: a record checks its members' values,
// and a value may itself be a record or a list. In all of them nullopt means accepted and a text
// says what was wrong.
std::optional<std::string> check_value(const Value& v, Kind kind, const std::string& where);

// The object must hold exactly the tag member (when `tag_key` is set) and then the
// shape's fields, in this order, each of its kind.
std::optional<std::string> check_members(const Value& object, std::string_view tag_key, const Shape& shape) {
  const std::string expected = expected_list(tag_key, shape);
  const std::string found = member_list(object);
  // A login frame that repeats its field gives "t,device_id,device_id" against "t,device_id" and
  // is refused here, before any value is looked at.
  if (found != expected) {
    return std::string(shape.name) + ": members " + (found.empty() ? "(none)" : found) + ", expected " +
           (expected.empty() ? "(none)" : expected);
  }
  for (const auto& f : shape.fields) {
    // The path restarts at the shape's name instead of extending the caller's, so a bad kind deep
    // inside a send request is reported as "Ciphertext.kind".
    if (auto error = check_value(member(object, f.key), f.kind, std::string(shape.name) + "." + std::string(f.key))) {
      return error;
    }
  }
  return std::nullopt;
}

// Uses the tag to choose the shape, then hands over to `check_members`. The tag is searched for at
// any position here; that it must come first is settled by the name comparison there.
std::optional<std::string> check_tagged(const Value& v, std::string_view tag_key, const std::vector<Shape>& shapes,
                                        const std::string& where) {
  // Must come before FindMember, which may be called only on an object.
  if (!v.IsObject()) return where + ": expected an object";
  auto tag = v.FindMember(Value(rapidjson::StringRef(tag_key.data(), tag_key.size())));
  if (tag == v.MemberEnd() || !tag->value.IsString()) return where + ": no text tag \"" + std::string(tag_key) + "\"";
  const Shape* shape = find_shape(shapes, as_view(tag->value));
  if (shape == nullptr) return where + ": unknown " + std::string(tag_key) + " \"" + std::string(as_view(tag->value)) + "\"";
  return check_members(v, tag_key, *shape);
}

// Stops at the first bad element and adds its index to the path, as in "send.envelopes[2]". An
// empty list passes.
std::optional<std::string> check_list(const Value& v, Kind element, const std::string& where) {
  if (!v.IsArray()) return where + ": expected a list";
  for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
    if (auto error = check_value(v[i], element, where + "[" + std::to_string(i) + "]")) return error;
  }
  return std::nullopt;
}

std::optional<std::string> check_record(const Value& v, const Shape& shape, const std::string& where) {
  if (!v.IsObject()) return where + ": expected an object " + std::string(shape.name);
  // The empty tag key makes `expected_list` start directly with the first field.
  return check_members(v, {}, shape);
}

// Dispatches on the kind. `where` is the path that opens the error text, and it is passed on to
// lists and records so they can report a value of the wrong JSON type.
std::optional<std::string> check_value(const Value& v, Kind kind, const std::string& where) {
  const auto fail = [&](std::string_view what) -> std::optional<std::string> {
    return where + ": expected " + std::string(what);
  };
  switch (kind) {
    case Kind::text:
      return v.IsString() ? std::nullopt : fail("a text");
    case Kind::text_or_null:
      return v.IsString() || v.IsNull() ? std::nullopt : fail("a text or null");
    case Kind::u64:
      // The integer tests look at how RapidJSON stored the number: 3.0 is parsed as a double and
      // -1 as a signed value, so neither passes.
      return v.IsUint64() ? std::nullopt : fail("an unsigned 64-bit integer");
    case Kind::u32:
      return v.IsUint() ? std::nullopt : fail("an unsigned 32-bit integer");
    case Kind::u8:
      // IsUint alone would admit 256, which the cast to a byte in `request_of` would turn into 0.
      return v.IsUint() && v.GetUint() <= 255 ? std::nullopt : fail("an unsigned 8-bit integer");
    case Kind::boolean:
      return v.IsBool() ? std::nullopt : fail("true or false");
    case Kind::texts:
      return check_list(v, Kind::text, where);
    case Kind::signed_key:
      return check_record(v, SIGNED_KEY, where);
    case Kind::signed_key_or_null:
      return v.IsNull() ? std::nullopt : check_record(v, SIGNED_KEY, where);
    case Kind::signed_keys:
      return check_list(v, Kind::signed_key, where);
    case Kind::out_envelope:
      return check_record(v, OUT_ENVELOPE, where);
    case Kind::out_envelopes:
      return check_list(v, Kind::out_envelope, where);
    case Kind::ciphertext:
      return check_record(v, CIPHERTEXT, where);
    case Kind::request:
      return check_tagged(v, "op", REQUESTS, where);
  }
  // Reached only by a Kind value that has no case above.
  return fail("a known kind");
}

// The one text the client may write for `doc`: RapidJSON's compact output with
// the protocol's escapes.
std::string canonical_text(const rapidjson::Document& doc) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  doc.Accept(writer);
  std::string text(buffer.GetString(), buffer.GetSize());
  lower_case_escapes(text);
  return text;
}

// This and the other `_of` readers test no types or missing members themselves. They rely on the
// shape check having passed, because RapidJSON's accessors assert on a mismatch.
std::string text_of(const Value& v) { return std::string(as_view(v)); }

SignedKey signed_key_of(const Value& v) {
  return {text_of(v["key_id"]), text_of(v["key"]), text_of(v["signature"])};
}

// Only null becomes nullopt. An empty text stays a present value.
std::optional<std::string> optional_text_of(const Value& v) {
  if (v.IsNull()) return std::nullopt;
  return text_of(v);
}

std::optional<SignedKey> optional_key_of(const Value& v) {
  if (v.IsNull()) return std::nullopt;
  return signed_key_of(v);
}

std::vector<SignedKey> signed_keys_of(const Value& v) {
  std::vector<SignedKey> keys;
  for (const auto& k : v.GetArray()) keys.push_back(signed_key_of(k));
  return keys;
}

std::vector<std::string> texts_of(const Value& v) {
  std::vector<std::string> texts;
  for (const auto& t : v.GetArray()) texts.push_back(text_of(t));
  return texts;
}

// Turns a checked request object into its struct. An op added to REQUESTS needs a branch here too,
// reading the same fields with accessors that fit their kinds.
Request request_of(const Value& r) {
  const std::string op = text_of(r["op"]);
  if (op == "upload_one_time_keys") return UploadKeys{signed_keys_of(r["keys"]), optional_key_of(r["fallback_key"])};
  if (op == "get_devices") return GetDevices{text_of(r["user_id"])};
  if (op == "claim_key") return ClaimKey{text_of(r["device_id"])};
  if (op == "send") {
    // The envelopes start empty and are filled below, where each nested ciphertext object is
    // flattened into its envelope.
    Send send{text_of(r["to_user"]), {}, r["ephemeral"].GetBool()};
    for (const auto& e : r["envelopes"].GetArray()) {
      const Value& c = e["ciphertext"];
      // The cast loses nothing, because Kind::u8 has already limited the value to 255.
      send.envelopes.push_back({text_of(e["to_device"]), static_cast<std::uint8_t>(c["kind"].GetUint()), text_of(c["body"])});
    }
    return send;
  }
  if (op == "blob_put") {
    const Value& blob = r["blob"];
    // A null blob stays distinct from an id. `data` is carried over as the text it arrived in,
    // with no decoding here.
    return BlobPut{blob.IsNull() ? std::nullopt : std::optional<std::string>(text_of(blob)), text_of(r["data"]),
                   r["last"].GetBool()};
  }
  if (op == "blob_get") return BlobGet{text_of(r["blob"]), r["offset"].GetUint64(), r["len"].GetUint()};
  if (op == "lookup") return Lookup{text_of(r["query"])};
  if (op == "set_username") return SetUsername{optional_text_of(r["username"])};
  if (op == "set_presence_token") return SetPresenceToken{optional_text_of(r["token"])};
  if (op == "set_active") return SetActive{r["active"].GetBool()};
  if (op == "watch_presence") return WatchPresence{texts_of(r["tokens"])};
  if (op == "update_info") return UpdateInfo{};
  if (op == "update_chunk") return UpdateChunk{r["offset"].GetUint64(), r["len"].GetUint()};
  if (op == "ice_servers") return IceServers{};
  if (op == "park") return Park{text_of(r["blob"]), text_of(r["salt"]), text_of(r["verifier"])};
  if (op == "unpark") return Unpark{};
  // For an op that passes the shape check but has no branch above. It keeps the name so
  // `request_op` can still report it.
  return OtherRequest{op};
}

// Picks the struct by tag. The last return tests nothing and takes whatever remains as
// restore_get, so a tag added to CLIENT_MSGS needs its own branch before it.
ClientMsg msg_of(const rapidjson::Document& doc) {
  const std::string tag = text_of(doc["t"]);
  if (tag == "register") {
    return Register{text_of(doc["identity_key"]), text_of(doc["signing_key"]), signed_keys_of(doc["one_time_keys"]),
                    optional_key_of(doc["fallback_key"]), text_of(doc["signature"])};
  }
  if (tag == "login") return Login{text_of(doc["device_id"])};
  if (tag == "prove") return Prove{text_of(doc["signature"])};
  if (tag == "req") return Req{doc["id"].GetUint64(), request_of(doc["req"])};
  if (tag == "ack") return Ack{texts_of(doc["envelope_ids"])};
  if (tag == "restore_begin") return RestoreBegin{text_of(doc["query"])};
  if (tag == "restore_prove") return RestoreProve{text_of(doc["auth"])};
  return RestoreGet{doc["offset"].GetUint64()};
}

// The id of a "req" frame, where one can be read, so that even a refused request is answered.
std::optional<std::uint64_t> req_id_of(const rapidjson::Document& doc) {
  // Unlike the readers above, this runs on documents the shape check may have refused, so it tests
  // the object, both members and their types before using them. The id is returned even when the
  // request inside is unknown or malformed.
  if (!doc.IsObject()) return std::nullopt;
  auto t = doc.FindMember("t");
  auto id = doc.FindMember("id");
  if (t == doc.MemberEnd() || !t->value.IsString() || as_view(t->value) != "req") return std::nullopt;
  if (id == doc.MemberEnd() || !id->value.IsUint64()) return std::nullopt;
  return id->value.GetUint64();
}

}  // namespace

// Parses, checks the shape, checks the spelling, then copies into structs. Each step relies on the
// one before, and the first failure ends in an Invalid with its reason. The result owns its
// strings, so neither `text` nor the document has to outlive the call.
ClientMsg read_client_msg(std::string_view text) {
  rapidjson::Document doc;
  // The iterative parser keeps its state on a heap stack instead of recursing, so deeply nested
  // input does not use up the call stack. Writing the document back does recurse, but it happens
  // after the shape check, whose kinds nest only a few levels.
  doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (doc.HasParseError()) {
    return Invalid{std::string("unreadable frame: ") + rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
                       std::to_string(doc.GetErrorOffset()),
                   std::nullopt};
  }
  // A parse failure above carries no id, as there is no usable document then. From here on the id
  // is passed along when it can be read.
  if (auto error = check_tagged(doc, "t", CLIENT_MSGS, "frame")) return Invalid{*error, req_id_of(doc)};
  const std::string canonical = canonical_text(doc);
  if (canonical != text) {
    // Finds the first differing byte to report. A space after the first colon, as in {"t":
    // "login", differs at byte 5. If one text is a prefix of the other, the position is the
    // shorter one's length, so a trailing newline is reported at the byte just after the closing
    // brace.
    const auto diff = std::mismatch(canonical.begin(), canonical.end(), text.begin(), text.end());
    return Invalid{"frame is not in compact form at byte " + std::to_string(diff.second - text.begin()),
                   req_id_of(doc)};
  }
  return msg_of(doc);
}

// The reverse of `request_of`: the names must stay equal to the tags in REQUESTS. std::visit needs
// a handler for each alternative, so a new request type has to be added here before this compiles.
std::string request_op(const Request& request) {
  return std::visit(Overloaded{
                        [](const UploadKeys&) -> std::string { return "upload_one_time_keys"; },
                        [](const GetDevices&) -> std::string { return "get_devices"; },
                        [](const ClaimKey&) -> std::string { return "claim_key"; },
                        [](const Send&) -> std::string { return "send"; },
                        [](const BlobPut&) -> std::string { return "blob_put"; },
                        [](const BlobGet&) -> std::string { return "blob_get"; },
                        [](const Lookup&) -> std::string { return "lookup"; },
                        [](const SetUsername&) -> std::string { return "set_username"; },
                        [](const SetPresenceToken&) -> std::string { return "set_presence_token"; },
                        [](const SetActive&) -> std::string { return "set_active"; },
                        [](const WatchPresence&) -> std::string { return "watch_presence"; },
                        [](const IceServers&) -> std::string { return "ice_servers"; },
                        [](const Park&) -> std::string { return "park"; },
                        [](const Unpark&) -> std::string { return "unpark"; },
                        [](const OtherRequest& r) { return r.op; },
                        [](const UpdateInfo&) -> std::string { return "update_info"; },
                        [](const UpdateChunk&) -> std::string { return "update_chunk"; },
                    },
                    request);
}

// A req frame goes by the name of the request inside it, so one carrying a send yields "send", not
// "req". An Invalid message has no name and yields an empty string.
std::string frame_name(const ClientMsg& msg) {
  return std::visit(Overloaded{
                        [](const Register&) -> std::string { return "register"; },
                        [](const Login&) -> std::string { return "login"; },
                        [](const Prove&) -> std::string { return "prove"; },
                        [](const Req& r) { return request_op(r.request); },
                        [](const Ack&) -> std::string { return "ack"; },
                        [](const RestoreBegin&) -> std::string { return "restore_begin"; },
                        [](const RestoreProve&) -> std::string { return "restore_prove"; },
                        [](const RestoreGet&) -> std::string { return "restore_get"; },
                        [](const Invalid&) { return std::string(); },
                    },
                    msg);
}

}  // namespace lumbrio::testserver
