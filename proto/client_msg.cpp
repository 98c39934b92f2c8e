// Field tables of the client's frames and requests, and their writer. Every
// member is written; an absent optional as null.
#include "proto/client_msg.h"

#include "proto/envelope_json.h"
#include "proto/keys_json.h"

namespace lumbrio::proto {
namespace {
// Shared by "register" and "upload_one_time_keys".
constexpr std::string_view FALLBACK_KEY = "fallback_key";
}  // namespace

// It has no `variant`, unlike the records below, because an envelope is a plain object inside
// "send" and not one alternative of a tagged type.
template <>
struct json::Record<OutEnvelope> {
  static constexpr std::string_view name = "OutEnvelope";
  // Each entry ties a JSON name to a member pointer. Renaming the C++ member leaves the JSON as it
  // is; changing the quoted text changes what goes over the wire.
  static constexpr auto fields = std::tuple{
      json::field("to_device", &OutEnvelope::to_device),
      json::field("ciphertext", &OutEnvelope::ciphertext),
  };
};

// ---- Requests (tag "op") --------------------------------------------------

template <>
struct json::Record<request::UploadOneTimeKeys> {
  static constexpr std::string_view name = "Request::UploadOneTimeKeys";
  // The value written under "op", by which the requests are told apart, so no two requests may
  // share one.
  static constexpr std::string_view variant = "upload_one_time_keys";
  // Neither entry is given omit_empty, unlike Room::group in call_signal.h. With it an absent
  // fallback key would vanish from the object, where now it is written as null.
  static constexpr auto fields = std::tuple{
      json::field("keys", &request::UploadOneTimeKeys::keys),
      json::field(FALLBACK_KEY, &request::UploadOneTimeKeys::fallback_key),
  };
};
template <>
struct json::Record<request::GetDevices> {
  static constexpr std::string_view name = "Request::GetDevices";
  static constexpr std::string_view variant = "get_devices";
  static constexpr auto fields = std::tuple{json::field("user_id", &request::GetDevices::user_id)};
};
template <>
struct json::Record<request::ClaimKey> {
  static constexpr std::string_view name = "Request::ClaimKey";
  static constexpr std::string_view variant = "claim_key";
  // Takes a device id where "get_devices" takes a user id; the two are not interchangeable.
  static constexpr auto fields = std::tuple{json::field("device_id", &request::ClaimKey::device_id)};
};
template <>
struct json::Record<request::Lookup> {
  static constexpr std::string_view name = "Request::Lookup";
  static constexpr std::string_view variant = "lookup";
  static constexpr auto fields = std::tuple{json::field("query", &request::Lookup::query)};
};
template <>
struct json::Record<request::SetUsername> {
  static constexpr std::string_view name = "Request::SetUsername";
  static constexpr std::string_view variant = "set_username";
  static constexpr auto fields = std::tuple{json::field("username", &request::SetUsername::username)};
};
template <>
struct json::Record<request::Send> {
  static constexpr std::string_view name = "Request::Send";
  static constexpr std::string_view variant = "send";
  // The user is named once for the whole request and the device in each envelope, so one "send"
  // can carry a separate ciphertext for each of several devices.
  static constexpr auto fields = std::tuple{
      json::field("to_user", &request::Send::to_user),
      json::field("envelopes", &request::Send::envelopes),
      json::field("ephemeral", &request::Send::ephemeral),
  };
};
template <>
struct json::Record<request::IceServers> {
  static constexpr std::string_view name = "Request::IceServers";
  static constexpr std::string_view variant = "ice_servers";
  // A request without arguments still needs the empty table; its object then holds nothing but the
  // tag, {"op":"ice_servers"}.
  static constexpr auto fields = std::tuple{};
};
template <>
struct json::Record<request::BlobPut> {
  static constexpr std::string_view name = "Request::BlobPut";
  static constexpr std::string_view variant = "blob_put";
  // There is no offset here, unlike in "blob_get", so the request does not say where its data
  // belongs. Pieces of one blob therefore have to be sent in order, with `last` telling whether it
  // is the final one.
  static constexpr auto fields = std::tuple{
      json::field("blob", &request::BlobPut::blob),
      json::field("data", &request::BlobPut::data),
      json::field("last", &request::BlobPut::last),
  };
};
template <>
struct json::Record<request::BlobGet> {
  static constexpr std::string_view name = "Request::BlobGet";
  static constexpr std::string_view variant = "blob_get";
  // The caller states the blob and the range in full, so a piece can be asked for without
  // reference to the one before it.
  static constexpr auto fields = std::tuple{
      json::field("blob", &request::BlobGet::blob),
      json::field("offset", &request::BlobGet::offset),
      json::field("len", &request::BlobGet::len),
  };
};
template <>
struct json::Record<request::SetPresenceToken> {
  static constexpr std::string_view name = "Request::SetPresenceToken";
  static constexpr std::string_view variant = "set_presence_token";
  static constexpr auto fields = std::tuple{json::field("token", &request::SetPresenceToken::token)};
};
template <>
struct json::Record<request::SetActive> {
  static constexpr std::string_view name = "Request::SetActive";
  static constexpr std::string_view variant = "set_active";
  static constexpr auto fields = std::tuple{json::field("active", &request::SetActive::active)};
};
template <>
struct json::Record<request::WatchPresence> {
  static constexpr std::string_view name = "Request::WatchPresence";
  static constexpr std::string_view variant = "watch_presence";
  // A list under "tokens", where "set_presence_token" has a single value under "token"; the names
  // differ by one letter only.
  static constexpr auto fields = std::tuple{json::field("tokens", &request::WatchPresence::tokens)};
};
template <>
struct json::Record<request::UpdateInfo> {
  static constexpr std::string_view name = "Request::UpdateInfo";
  static constexpr std::string_view variant = "update_info";
  static constexpr auto fields = std::tuple{};
};
template <>
struct json::Record<request::UpdateChunk> {
  static constexpr std::string_view name = "Request::UpdateChunk";
  static constexpr std::string_view variant = "update_chunk";
  // The same offset and len pair as in "blob_get", but with nothing that names the source of the
  // bytes.
  static constexpr auto fields = std::tuple{
      json::field("offset", &request::UpdateChunk::offset),
      json::field("len", &request::UpdateChunk::len),
  };
};
template <>
struct json::Record<request::Park> {
  static constexpr std::string_view name = "Request::Park";
  static constexpr std::string_view variant = "park";
  static constexpr auto fields = std::tuple{
      json::field("blob", &request::Park::blob),
      json::field("salt", &request::Park::salt),
      json::field("verifier", &request::Park::verifier),
  };
};
template <>
struct json::Record<request::Unpark> {
  static constexpr std::string_view name = "Request::Unpark";
  static constexpr std::string_view variant = "unpark";
  // Nothing here says what to remove, so the request cannot point at one parked blob among
  // several.
  static constexpr auto fields = std::tuple{};
};
// A new alternative of Request needs a Record with its own `variant` as well as its place in the
// type; this entry only names the member that holds the variant's text.
template <>
struct json::Tagged<Request> {
  static constexpr std::string_view name = "Request";
  static constexpr std::string_view tag = "op";
};

// ---- Frames (tag "t") -----------------------------------------------------

template <>
struct json::Record<client_msg::Register> {
  static constexpr std::string_view name = "ClientMsg::Register";
  static constexpr std::string_view variant = "register";
  // The key list is called "one_time_keys" here but "keys" in "upload_one_time_keys"; only the
  // name of the fallback key is the same in both, which is why that one is a shared constant.
  static constexpr auto fields = std::tuple{
      json::field("identity_key", &client_msg::Register::identity_key),
      json::field("signing_key", &client_msg::Register::signing_key),
      json::field("one_time_keys", &client_msg::Register::one_time_keys),
      json::field(FALLBACK_KEY, &client_msg::Register::fallback_key),
      json::field("signature", &client_msg::Register::signature),
  };
};
template <>
struct json::Record<client_msg::Login> {
  static constexpr std::string_view name = "ClientMsg::Login";
  static constexpr std::string_view variant = "login";
  // Login carries the device id and no signature; the signature follows in "prove", which does not
  // repeat the id. Only their order on the connection ties the two frames together.
  static constexpr auto fields = std::tuple{json::field("device_id", &client_msg::Login::device_id)};
};
template <>
struct json::Record<client_msg::Prove> {
  static constexpr std::string_view name = "ClientMsg::Prove";
  static constexpr std::string_view variant = "prove";
  static constexpr auto fields = std::tuple{json::field("signature", &client_msg::Prove::signature)};
};
template <>
struct json::Record<client_msg::Req> {
  static constexpr std::string_view name = "ClientMsg::Req";
  static constexpr std::string_view variant = "req";
  // The request is nested with its own tag, so a frame has two levels: "t" is "req" on the
  // outside, and inside the member "req" the tag "op" selects the request. The id stays on the
  // outer level, so the request types need none.
  static constexpr auto fields = std::tuple{
      json::field("id", &client_msg::Req::id),
      json::field("req", &client_msg::Req::req),
  };
};
template <>
struct json::Record<client_msg::Ack> {
  static constexpr std::string_view name = "ClientMsg::Ack";
  static constexpr std::string_view variant = "ack";
  // Takes a list, so one frame can acknowledge several envelopes. It is a frame of its own and has
  // no request id.
  static constexpr auto fields = std::tuple{json::field("envelope_ids", &client_msg::Ack::envelope_ids)};
};
// The three restore messages are frames under "t" and not requests under "op", so they carry no id
// that a reply could be matched by.
template <>
struct json::Record<client_msg::RestoreBegin> {
  static constexpr std::string_view name = "ClientMsg::RestoreBegin";
  static constexpr std::string_view variant = "restore_begin";
  static constexpr auto fields = std::tuple{json::field("query", &client_msg::RestoreBegin::query)};
};
template <>
struct json::Record<client_msg::RestoreProve> {
  static constexpr std::string_view name = "ClientMsg::RestoreProve";
  static constexpr std::string_view variant = "restore_prove";
  static constexpr auto fields = std::tuple{json::field("auth", &client_msg::RestoreProve::auth)};
};
template <>
struct json::Record<client_msg::RestoreGet> {
  static constexpr std::string_view name = "ClientMsg::RestoreGet";
  static constexpr std::string_view variant = "restore_get";
  // Only the offset is given and no length, unlike in "blob_get", so the client has no say in the
  // size of a piece.
  static constexpr auto fields = std::tuple{json::field("offset", &client_msg::RestoreGet::offset)};
};
template <>
struct json::Tagged<ClientMsg> {
  static constexpr std::string_view name = "ClientMsg";
  static constexpr std::string_view tag = "t";
};

// This has to stay below the tables: to_json instantiates the writers for ClientMsg and, through
// Req, for Request, and a specialization must be declared before the first use that would
// instantiate it.
std::string client_msg::serialize(const ClientMsg& msg) { return json::to_json(msg); }

// Writes a single member, so the caller must have an object open in the writer. Name and value
// come from the same constant and the same json::write as in the tables, so an absent key is null
// here too and the member looks alike wherever it is written.
void write_fallback_key_field(json::Writer& w, const std::optional<SignedOneTimeKey>& key) {
  w.key(FALLBACK_KEY);
  json::write(w, key);
}

}  // namespace lumbrio::proto
