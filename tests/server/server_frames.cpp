// Writes server frames with RapidJSON's Writer: compact, tag first, members in
// declared order, absent optional members left out or written as null, \u
// escapes in lower case.
#include "tests/server/server_frames.h"

#include "tests/server/escapes.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace lumbrio::testserver {
namespace {

// Each ServerFrames method builds one frame through an Out, whose calls return itself so that a
// chain reads in the order of the JSON it writes. Nothing is reordered or completed later: every
// begin needs its end, and every key needs exactly one value before the next key. Frames with
// nesting or optional parts use a named Out, the others a temporary that lasts until str() has
// copied the text. The nulls flag is handed down to the helpers that write optional members.
class Out {
 public:
  Out& begin(std::string_view tag_key, std::string_view tag) {
    writer_.StartObject();
    return text(tag_key, tag);
  }
  // Opens an object without a tag, for one nested under a key or listed in an array.
  Out& begin() {
    writer_.StartObject();
    return *this;
  }
  Out& end() {
    writer_.EndObject();
    return *this;
  }
  // Writes the name only; the next call must write its value. The length is passed because a view
  // need not end in a null character.
  Out& key(std::string_view k) {
    writer_.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
    return *this;
  }
  Out& text(std::string_view k, std::string_view v) {
    key(k);
    writer_.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
    return *this;
  }
  Out& u64(std::string_view k, std::uint64_t v) {
    key(k);
    writer_.Uint64(v);
    return *this;
  }
  Out& i64(std::string_view k, std::int64_t v) {
    key(k);
    writer_.Int64(v);
    return *this;
  }
  // A bare value, for array elements, which have no name.
  Out& string(std::string_view v) {
    writer_.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
    return *this;
  }
  Out& null(std::string_view k) {
    key(k);
    writer_.Null();
    return *this;
  }
  // A value written as the JSON text it already is.
  Out& raw(std::string_view k, std::string_view json) {
    key(k);
    // The text is copied in unchecked, so it must be valid JSON. The type serves only the Writer's
    // check that member names are strings, so the text null can go through here as well.
    writer_.RawValue(json.data(), json.size(), rapidjson::kObjectType);
    return *this;
  }
  Out& start_array(std::string_view k) {
    key(k);
    writer_.StartArray();
    return *this;
  }
  Out& end_array() {
    writer_.EndArray();
    return *this;
  }
  Out& signed_key(const SignedKey& k) {
    return begin().text("key_id", k.key_id).text("key", k.key).text("signature", k.signature).end();
  }
  // Writes no name of its own, so it serves both as the value of "info" and as an element of
  // "list".
  Out& presence(const TokenPresence& p, bool nulls) {
    begin().text("token", p.token).key("online");
    writer_.Bool(p.online);
    if (p.last_seen) {
      i64("last_seen", *p.last_seen);
    } else if (nulls) {
      null("last_seen");
    }
    return end();
  }
  Out& optional_text(std::string_view k, const std::optional<std::string>& v, bool nulls) {
    if (v) return text(k, *v);
    // Without nulls the chain simply goes on and the member is left out.
    return nulls ? null(k) : *this;
  }
  Out& device(const DeviceKeys& d) {
    return begin().text("device_id", d.device_id).text("identity_key", d.identity_key).text("signing_key", d.signing_key).end();
  }

  std::string str() const {
    std::string text(buffer_.GetString(), buffer_.GetSize());
    lower_case_escapes(text);
    return text;
  }

 private:
  // writer_ keeps a pointer to this buffer, so the buffer is declared first and destroyed last.
  rapidjson::StringBuffer buffer_;
  rapidjson::Writer<rapidjson::StringBuffer> writer_{buffer_};
};

}  // namespace

std::string ServerFrames::registered(std::string_view user_id, std::string_view device_id) const {
  return Out().begin("t", "registered").text("user_id", user_id).text("device_id", device_id).end().str();
}

std::string ServerFrames::challenge(std::string_view nonce) const {
  return Out().begin("t", "challenge").text("nonce", nonce).end().str();
}

std::string ServerFrames::ready(std::string_view user_id, std::string_view device_id,
                                std::uint32_t keys_remaining) const {
  return Out()
      .begin("t", "ready")
      .text("user_id", user_id)
      .text("device_id", device_id)
      .u64("one_time_keys_remaining", keys_remaining)
      .end()
      .str();
}

std::string ServerFrames::auth_failed(std::string_view reason) const {
  return Out().begin("t", "auth_failed").text("reason", reason).end().str();
}

std::string ServerFrames::envelope(const Envelope& e) const {
  Out out;
  // Three objects are opened: the frame, the envelope and its ciphertext. The first end closes the
  // ciphertext after "body", so "ts" lands in the envelope; the last one closes the frame. The
  // receiving device is not written.
  out.begin("t", "envelope").key("envelope").begin();
  out.text("id", e.id).text("from_user", e.from_user).text("from_device", e.from_device);
  out.key("ciphertext").begin().u64("kind", e.kind).text("body", e.body).end();
  out.i64("ts", e.ts).end();
  return out.end().str();
}

std::string ServerFrames::keys_low(std::uint32_t remaining) const {
  return Out().begin("t", "keys_low").u64("remaining", remaining).end().str();
}

std::string ServerFrames::presence(const TokenPresence& report) const {
  Out out;
  out.begin("t", "presence").key("info").presence(report, nulls_for_absent_);
  return out.end().str();
}

std::string ServerFrames::restore_salt(std::string_view salt, std::string_view user_id) const {
  return Out().begin("t", "restore_salt").text("salt", salt).text("user_id", user_id).end().str();
}

std::string ServerFrames::restore_ready(std::uint64_t size) const {
  return Out().begin("t", "restore_ready").u64("size", size).end().str();
}

std::string ServerFrames::restore_chunk(std::string_view data, std::uint64_t total) const {
  return Out().begin("t", "restore_chunk").text("data", data).u64("total", total).end().str();
}

std::string ServerFrames::res(std::uint64_t id, const Response& response) const {
  Out out;
  // The name is written first, so each overload below must write exactly one object as its value.
  out.begin("t", "res").u64("id", id).key("ok");
  struct Write {
    Out& out;
    bool nulls;
    void operator()(const OkResponse&) const { out.begin("op", "ok").end(); }
    void operator()(const DevicesResponse& r) const {
      // The array is written even for an empty list, which gives "devices":[] whatever the nulls
      // setting.
      out.begin("op", "devices").text("user_id", r.user_id).start_array("devices");
      for (const auto& d : r.devices) out.device(d);
      out.end_array().end();
    }
    void operator()(const ClaimedKeyResponse& r) const {
      out.begin("op", "claimed_key").text("device_id", r.device_id);
      // The value is an object, so optional_text cannot write it and the same choice is spelled
      // out here.
      if (r.key) {
        out.key("key").signed_key(*r.key);
      } else if (nulls) {
        out.null("key");
      }
      out.end();
    }
    void operator()(const SentResponse& r) const {
      out.begin("op", "sent").i64("ts", r.ts).u64("online", r.online).end();
    }
    void operator()(const PresenceResponse& r) const {
      out.begin("op", "presence").start_array("list");
      for (const auto& p : r.list) out.presence(p, nulls);
      out.end_array().end();
    }
    void operator()(const UserResponse& r) const {
      out.begin("op", "user").text("user_id", r.user_id).optional_text("username", r.username, nulls).end();
    }
    void operator()(const BlobPutResponse& r) const { out.begin("op", "blob_put").text("blob", r.blob).end(); }
    void operator()(const IceServersResponse& r) const {
      out.begin("op", "ice_servers").start_array("servers");
      for (const auto& s : r.servers) {
        out.begin().start_array("urls");
        for (const auto& u : s.urls) out.string(u);
        out.end_array().optional_text("username", s.username, nulls).optional_text("credential", s.credential, nulls);
        out.end();
      }
      out.end_array().end();
    }
    void operator()(const BlobChunkResponse& r) const {
      out.begin("op", "blob_chunk").text("data", r.data).u64("total", r.total).end();
    }
    void operator()(const UpdateResponse& r) const { out.begin("op", "update").raw("info", r.info_json).end(); }
  };
  std::visit(Write{out, nulls_for_absent_}, response);
  // "err" follows "ok" in the declared order. With nulls, a plain answer to request 7 is
  // {"t":"res","id":7,"ok":{"op":"ok"},"err":null}; without them it ends after "ok".
  if (nulls_for_absent_) out.null("err");
  return out.end().str();
}

std::string ServerFrames::res_error(std::uint64_t id, std::string_view error) const {
  Out out;
  out.begin("t", "res").u64("id", id);
  // The null has to come before "err" to keep the order: {"t":"res","id":7,"ok":null,"err":"..."}.
  if (nulls_for_absent_) out.null("ok");
  return out.text("err", error).end().str();
}

std::string ServerFrames::res_empty(std::uint64_t id) const {
  Out out;
  out.begin("t", "res").u64("id", id);
  // Both members are absent in either form: {"t":"res","id":7} without nulls, and the same with
  // "ok" and "err" as null otherwise.
  if (nulls_for_absent_) out.null("ok").null("err");
  return out.end().str();
}

}  // namespace lumbrio::testserver
