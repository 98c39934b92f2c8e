// Server frames and stored records read into their types and a "send"
// request written, each beside RapidJSON's DOM parse and its Writer on the
// same texts and data.
#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/settings.h"
#include "proto/client_msg.h"
#include "proto/server_msg.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace {

using namespace lumbrio::proto;

// Repeatable filler in the base64 alphabet, not an encoding of anything. With seed 1, index 0
// gives 7, 'H', and index 8 gives 248 + 7 + 1 = 256, which wraps to 0, 'A'. The modulo also keeps
// the index off the terminating NUL of ALPHABET.
std::string base64_like(std::size_t n, unsigned seed) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s(n, 'A');
  for (std::size_t i = 0; i < n; ++i) s[i] = ALPHABET[(i * 31 + seed * 7 + (i >> 3)) % 64];
  return s;
}

// The body is spliced between raw literals without escaping, which works because the filler's
// alphabet has no quote or backslash.
std::string envelope_frame() {
  return R"({"t":"envelope","envelope":{"id":"0f3c9a7e5b2d4c1e8a6f0b3d5e7c9a1b","from_user":"Ab3dE5fG7hJ9",)"
         R"("from_device":"dev-7c1e9a","ciphertext":{"kind":1,"body":")" +
         base64_like(1024, 1) + R"("},"ts":1765843200123}})";
}

// Five devices with two 43-character keys each: many short strings, where the envelope frame has
// one long one. Seeds i and i + 10 keep all ten keys different.
std::string devices_frame() {
  std::string f = R"({"t":"res","id":4711,"ok":{"op":"devices","user_id":"Ab3dE5fG7hJ9","devices":[)";
  for (unsigned i = 0; i < 5; ++i) {
    if (i) f += ',';
    f += R"({"device_id":"dev-)" + std::to_string(1000 + i) + R"(","identity_key":")" + base64_like(43, i) +
         R"(","signing_key":")" + base64_like(43, i + 10) + R"("})";
  }
  // Closes the device array, then "ok", then the frame itself.
  return f + "]}}";
}

// Both write benchmarks start from this value, so they write the same ten envelopes of 1,024 body
// characters each.
ClientMsg send_request() {
  request::Send send{"Ab3dE5fG7hJ9", {}, false};
  for (unsigned i = 0; i < 10; ++i)
    send.envelopes.push_back({"dev-" + std::to_string(1000 + i), {1, base64_like(1024, i)}});
  return client_msg::Req{4712, std::move(send)};
}

// A stored message record as the store writes it: a group text with a reply,
// reactions and receipts.
std::string message_record() {
  lumbrio::store::ChatMessage m;
  m.id = "0f3c9a7e5b2d4c1e8a6f0b3d5e7c9a1b";
  m.conv = "grp-5b2d4c1e";
  // The quotes inside the body must be escaped in JSON, so a reader has to undo escapes here as
  // well as copy multi-byte UTF-8.
  m.body = "Akşam yedide buluşalım mı? Ben biraz geç kalabilirim, trafik çok yoğun görünüyor. \"Tamam\" dersen yola çıkarım.";
  m.ts = 1765843200123;
  m.status = "read";
  m.sender = "Ab3dE5fG7hJ9";
  m.reply = Reply{"9a1b0f3c9a7e5b2d4c1e8a6f0b3d5e7c", "Kz8yX7wV6uT5", "Bugün geliyor musun?"};
  m.reactions = {{"Kz8yX7wV6uT5", "👍"}, {"Qp1oN2mL3kJ4", "❤️"}};
  m.receipts = {{"Kz8yX7wV6uT5", 2}, {"Qp1oN2mL3kJ4", 1}, {"Rs4tU5vW6xY7", 1}};
  // Made with the typed writer instead of by hand, so the record keeps the form that from_json
  // reads when ChatMessage changes.
  return json::to_json(m);
}

// Starts from the defaults and fills a few fields, so the lists and the privacy rule are not all
// empty.
std::string settings_record() {
  auto s = lumbrio::store::Settings::defaults();
  s.theme = "dark";
  s.story_list = {"Kz8yX7wV6uT5", "Qp1oN2mL3kJ4"};
  s.privacy.messages = {"contacts", {"Kz8yX7wV6uT5"}, {}};
  return s.serialize().value();
}

// `read` returns a result that tests false on failure and then carries an error. The text is made
// before the call, so the loop times only the read and the freeing of its value.
template <class Read>
void read_with(benchmark::State& state, const std::string& text, Read read) {
  for (auto _ : state) {
    auto value = read(text);
    // A failed read marks the run as an error, so a broken fixture can't pass for a fast parse.
    if (!value) state.SkipWithError(value.error().text().c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void read_typed(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto msg = server_msg::deserialize(text);
    if (!msg) state.SkipWithError(msg.error().text().c_str());
    benchmark::DoNotOptimize(msg);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A new Document per pass, so each parse pays for its own allocations and their release, as the
// typed reads do.
void read_rapidjson_dom(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    rapidjson::Document doc;
    // Parse with a length leaves the input unchanged, unlike an in-situ parse, so the same text
    // serves every pass.
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) state.SkipWithError("parse error");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The frame is a temporary that lives until the call returns, long enough for the reference the
// loop reads through.
void BM_ReadEnvelope_Typed(benchmark::State& s) { read_typed(s, envelope_frame()); }
void BM_ReadEnvelope_RapidJsonDom(benchmark::State& s) { read_rapidjson_dom(s, envelope_frame()); }
void BM_ReadDevices_Typed(benchmark::State& s) { read_typed(s, devices_frame()); }
void BM_ReadDevices_RapidJsonDom(benchmark::State& s) { read_rapidjson_dom(s, devices_frame()); }

void BM_ReadMessageRecord_Typed(benchmark::State& s) {
  read_with(s, message_record(), [](std::string_view t) { return json::from_json<lumbrio::store::ChatMessage>(t); });
}
void BM_ReadMessageRecord_RapidJsonDom(benchmark::State& s) { read_rapidjson_dom(s, message_record()); }
void BM_ReadSettingsRecord_Typed(benchmark::State& s) {
  read_with(s, settings_record(), [](std::string_view t) { return lumbrio::store::Settings::deserialize(t); });
}
void BM_ReadSettingsRecord_RapidJsonDom(benchmark::State& s) { read_rapidjson_dom(s, settings_record()); }

// The request is built once, outside the loop. Bytes are summed from the output, since the size of
// the text is known only after it is written.
void BM_WriteSend_Typed(benchmark::State& state) {
  const ClientMsg msg = send_request();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = client_msg::serialize(msg);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_WriteSend_RapidJsonWriter(benchmark::State& state) {
  const ClientMsg msg = send_request();
  // std::get throws if the variant holds another type; send_request always gives a Req that holds
  // a Send.
  const auto& req = std::get<client_msg::Req>(msg);
  const auto& send = std::get<request::Send>(req.req);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new buffer per pass, so its growth is timed, just as the typed side makes a new string
    // each time.
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("t");
    w.String("req");
    w.Key("id");
    w.Uint64(req.id);
    w.Key("req");
    w.StartObject();
    w.Key("op");
    w.String("send");
    w.Key("to_user");
    // The explicit length spares the writer a search for the terminator.
    w.String(send.to_user.data(), static_cast<rapidjson::SizeType>(send.to_user.size()));
    w.Key("envelopes");
    w.StartArray();
    for (const auto& e : send.envelopes) {
      w.StartObject();
      w.Key("to_device");
      w.String(e.to_device.data(), static_cast<rapidjson::SizeType>(e.to_device.size()));
      w.Key("ciphertext");
      w.StartObject();
      w.Key("kind");
      w.Uint(e.ciphertext.kind);
      w.Key("body");
      w.String(e.ciphertext.body.data(), static_cast<rapidjson::SizeType>(e.ciphertext.body.size()));
      w.EndObject();
      w.EndObject();
    }
    w.EndArray();
    w.Key("ephemeral");
    w.Bool(send.ephemeral);
    // Closes the inner "req" object; the next call closes the frame.
    w.EndObject();
    w.EndObject();
    // GetSize leaves out the terminator that GetString adds, so only JSON text is counted.
    bytes += buf.GetSize();
    benchmark::DoNotOptimize(buf.GetString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// Registered in pairs, typed first, so each result prints directly above RapidJSON's for the same
// data.
BENCHMARK(BM_ReadEnvelope_Typed);
BENCHMARK(BM_ReadEnvelope_RapidJsonDom);
BENCHMARK(BM_ReadDevices_Typed);
BENCHMARK(BM_ReadDevices_RapidJsonDom);
BENCHMARK(BM_ReadMessageRecord_Typed);
BENCHMARK(BM_ReadMessageRecord_RapidJsonDom);
BENCHMARK(BM_ReadSettingsRecord_Typed);
BENCHMARK(BM_ReadSettingsRecord_RapidJsonDom);
BENCHMARK(BM_WriteSend_Typed);
BENCHMARK(BM_WriteSend_RapidJsonWriter);

}  // namespace
