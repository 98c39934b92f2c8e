// The test server against a bare WebSocket client: registration, sign-in,
// one-time keys, envelopes, certificate pins, its strict frame reader and its
// fault switches.
#include "tests/server/client_frames.h"
#include "tests/server/server_frames.h"
#include "tests/server/test_server.h"
#include "tests/server/tests/ws_client.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <rapidjson/document.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>

namespace lumbrio::testserver {
namespace {

// Drives a TestServer over loopback sockets with hand-built JSON frames and checks both the
// answers on the wire and the state the server reports. Keys makes real Ed25519 signatures, the
// frame helpers paste them in the member order the reader demands, and parse and text pick the
// answers apart. ServerFixture::start has to run before any client is made, since a client takes
// its port and transport from the server. register_account and log_in consume the sign-in frames,
// so the next read on that connection sees what follows them. The last tests call the frame reader
// and writer directly, without a socket.
constexpr std::int64_t NOW = 1'700'000'000'000;

std::string base64(const unsigned char* data, std::size_t size) {
  // The encoded length includes the closing NUL that sodium_bin2base64 writes, and pop_back drops
  // it again. A 32-byte key needs 43 characters without padding, so the string starts at 44 and
  // ends at 43.
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
  sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  text.pop_back();
  return text;
}

std::string random_key() {
  std::array<unsigned char, 32> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  return base64(bytes.data(), bytes.size());
}

// A device's keys as a client would hold them.
struct Keys {
  Keys() {
    // sodium_init gives 1 when the library is already set up, which happens from the second Keys
    // on, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    crypto_sign_keypair(public_key.data(), secret_key.data());
  }
  std::string signing_key() const { return base64(public_key.data(), public_key.size()); }
  // The signature covers the exact bytes of the text, so one line feed more or less makes it fail.
  // Its 64 bytes become 86 base64 characters.
  std::string sign(const std::string& text) const {
    std::array<unsigned char, crypto_sign_BYTES> sig;
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         secret_key.data());
    return base64(sig.data(), sig.size());
  }
  // The signed text binds the key to its id, so neither can be swapped under the same signature.
  // The key is only random bytes with no private half, and fallback keys are made the same way.
  SignedKey one_time_key(const std::string& key_id) const {
    const std::string key = random_key();
    return {key_id, key, sign("kelvarossa-otk-v1\n" + key_id + "\n" + key)};
  }

  std::string identity_key = random_key();
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key;
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key;
};

// Values go in without escaping, so key ids here must hold no quotes, backslashes or control
// bytes. Base64 may contain a slash, which has to stay bare because the reader refuses an escaped
// one.
std::string key_json(const SignedKey& k) {
  return R"({"key_id":")" + k.key_id + R"(","key":")" + k.key + R"(","signature":")" + k.signature + R"("})";
}

std::string keys_json(const std::vector<SignedKey>& keys) {
  std::string json = "[";
  // Only the opening bracket is there before the first key, so a size above 1 means a comma is
  // due. An empty list gives "[]".
  for (const auto& k : keys) json += (json.size() > 1 ? "," : "") + key_json(k);
  return json + "]";
}

// The signature is passed in rather than made here, so that a test can send one over the wrong
// text.
std::string register_frame(const Keys& keys, const std::vector<SignedKey>& otks, const SignedKey& fallback,
                           const std::string& signature) {
  return R"({"t":"register","identity_key":")" + keys.identity_key + R"(","signing_key":")" + keys.signing_key() +
         R"(","one_time_keys":)" + keys_json(otks) + R"(,"fallback_key":)" + key_json(fallback) +
         R"(,"signature":")" + signature + R"("})";
}

// Covers the identity and signing keys only; each one-time key and the fallback key bring a
// signature of their own.
std::string registration_signature(const Keys& keys) {
  return keys.sign("kelvarossa-register-v1\n" + keys.identity_key + "\n" + keys.signing_key());
}

// The request is inserted as raw JSON, so it must be a complete object with "op" as its first
// member.
std::string req(std::uint64_t id, const std::string& request) {
  return R"({"t":"req","id":)" + std::to_string(id) + R"(,"req":)" + request + "}";
}

std::string send_request(const std::string& to_user, const std::string& to_device, const std::string& body,
                         bool ephemeral = false) {
  return R"({"op":"send","to_user":")" + to_user + R"(","envelopes":[{"to_device":")" + to_device +
         R"(","ciphertext":{"kind":1,"body":")" + body + R"("}}],"ephemeral":)" + (ephemeral ? "true" : "false") + "}";
}

// Works on a missing or malformed frame too: the test is marked as failed, but a document still
// comes back, because a function that returns a value cannot use the ASSERT macros.
rapidjson::Document parse(const std::optional<std::string>& frame) {
  rapidjson::Document doc;
  if (!frame) {
    ADD_FAILURE() << "no frame from the server";
    // An empty object lets text() answer "" for any member, so the checks that follow fail
    // plainly.
    doc.SetObject();
    return doc;
  }
  doc.Parse(frame->c_str());
  EXPECT_FALSE(doc.HasParseError()) << *frame;
  return doc;
}

// A missing member, one of another type and a value that is no object all give "", so a caller
// cannot tell them from an empty string. Indexing directly instead would trip RapidJSON's own
// assertions.
std::string text(const rapidjson::Value& v, const char* key) {
  return v.IsObject() && v.HasMember(key) && v[key].IsString() ? v[key].GetString() : "";
}

struct Account {
  Keys keys;
  std::string user_id;
  std::string device_id;
  std::unique_ptr<WsClient> ws;
};

class ServerFixture : public ::testing::Test {
 protected:
  void start(Options options = {}) {
    // With the clock fixed, whole answers can be compared as text, "ts" included.
    options.clock = [] { return NOW; };
    server = std::make_unique<TestServer>(std::move(options));
    server->start();
  }

  // Registers with `otk_count` one-time keys and reads "registered" and "ready".
  Account register_account(int otk_count = 3) {
    Account a;
    std::vector<SignedKey> otks;
    // Ids run from "k0" upwards for every account, so two accounts share key ids but never keys.
    for (int i = 0; i < otk_count; ++i) otks.push_back(a.keys.one_time_key("k" + std::to_string(i)));
    a.ws = std::make_unique<WsClient>(*server);
    a.ws->send(register_frame(a.keys, otks, a.keys.one_time_key("fb_k"), registration_signature(a.keys)));
    auto registered = parse(a.ws->read());
    EXPECT_EQ(text(registered, "t"), "registered");
    a.user_id = text(registered, "user_id");
    a.device_id = text(registered, "device_id");
    // "ready" must be read here, or the first read in a test would get it in place of the answer
    // it expects.
    auto ready = parse(a.ws->read());
    EXPECT_EQ(text(ready, "t"), "ready");
    return a;
  }

  // Signs in again on a new connection and reads "ready".
  rapidjson::Document log_in(Account& a) {
    // The new connection is opened before the old client is destroyed by the assignment.
    a.ws = std::make_unique<WsClient>(*server);
    a.ws->send(R"({"t":"login","device_id":")" + a.device_id + R"("})");
    // The nonce differs from the registration text in that it comes from the server's challenge,
    // so this frame has to be read before "prove" can be signed.
    const std::string nonce = text(parse(a.ws->read()), "nonce");
    a.ws->send(R"({"t":"prove","signature":")" + a.keys.sign("kelvarossa-auth-v1\n" + nonce + "\n" + a.device_id) +
               R"("})");
    // The answer is returned unchecked, so the caller has to look for "ready". Envelopes still
    // stored for the device come after it.
    return parse(a.ws->read());
  }

  // Lives until the fixture is destroyed, after the test body has ended, so clients local to a
  // test are gone before the server.
  std::unique_ptr<TestServer> server;
};

class RegisterTest : public ServerFixture, public ::testing::WithParamInterface<Transport> {};

TEST_P(RegisterTest, RegistersAndGoesReadyOnTheSameConnection) {
  start({.transport = GetParam()});
  Keys keys;
  const std::vector<SignedKey> otks = {keys.one_time_key("a"), keys.one_time_key("b")};
  const SignedKey fallback = keys.one_time_key("fb_a");
  WsClient ws(*server);
  ws.send(register_frame(keys, otks, fallback, registration_signature(keys)));

  auto registered = parse(ws.read());
  ASSERT_EQ(text(registered, "t"), "registered");
  const std::string user_id = text(registered, "user_id");
  const std::string device_id = text(registered, "device_id");
  ASSERT_EQ(user_id.size(), 12u);
  // As the front end reads an id: upper-case letters and digits, with a digit.
  EXPECT_TRUE(std::all_of(user_id.begin(), user_id.end(), [](unsigned char c) { return std::isupper(c) || std::isdigit(c); }));
  EXPECT_TRUE(std::any_of(user_id.begin(), user_id.end(), [](unsigned char c) { return std::isdigit(c); }));

  auto ready = parse(ws.read());
  EXPECT_EQ(text(ready, "t"), "ready");
  EXPECT_EQ(text(ready, "user_id"), user_id);
  EXPECT_EQ(text(ready, "device_id"), device_id);
  // The fallback key is not counted: two one-time keys and one fallback were registered, and 2
  // remain.
  EXPECT_EQ(ready["one_time_keys_remaining"].GetUint(), 2u);

  const auto device = server->device(device_id);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->user_id, user_id);
  EXPECT_EQ(device->signing_key, keys.signing_key());
  EXPECT_EQ(device->one_time_keys, otks);
  EXPECT_EQ(device->fallback_key, fallback);
  EXPECT_TRUE(server->wait_until([&] { return server->device(device_id)->online; }));

  ws.send(req(1, R"({"op":"get_devices","user_id":")" + user_id + R"("})"));
  // Comparing the raw text also pins the member order and shows that no "err" member is written,
  // which a parsed comparison would miss.
  EXPECT_EQ(*ws.read(), R"({"t":"res","id":1,"ok":{"op":"devices","user_id":")" + user_id +
                            R"(","devices":[{"device_id":")" + device_id + R"(","identity_key":")" +
                            keys.identity_key + R"(","signing_key":")" + keys.signing_key() + R"("}]}})");
  EXPECT_TRUE(server->protocol_errors().empty());
}

TEST_P(RegisterTest, RefusesARegistrationSignedOverOtherText) {
  start({.transport = GetParam()});
  Keys keys;
  WsClient ws(*server);
  // This is a valid signature by the right key, but over a text that lacks the signing key, so
  // only a server that checks the whole text refuses it.
  ws.send(register_frame(keys, {}, keys.one_time_key("fb_a"), keys.sign("kelvarossa-register-v1\n" + keys.identity_key)));
  auto refused = parse(ws.read());
  EXPECT_EQ(text(refused, "t"), "auth_failed");
  EXPECT_FALSE(ws.read()) << "the connection ends after a refusal";
  EXPECT_TRUE(server->user_ids().empty());
}

TEST_P(RegisterTest, AnswersARegistrationWithTheFrameATestSets) {
  start({.transport = GetParam()});
  const std::string answer = R"({"t":"challenge","nonce":"n"})";
  server->set_registration_answer(answer);
  Keys keys;
  WsClient ws(*server);
  ws.send(register_frame(keys, {}, keys.one_time_key("fb_a"), registration_signature(keys)));
  // The registration itself is good, so the odd answer and the empty user list come from the
  // switch alone.
  EXPECT_EQ(ws.read(), answer);
  EXPECT_FALSE(ws.read()) << "and closes";
  EXPECT_TRUE(server->user_ids().empty());
}

INSTANTIATE_TEST_SUITE_P(Transports, RegisterTest, ::testing::Values(Transport::tls, Transport::plain));

TEST_F(ServerFixture, NextRegistrationJoinsAnExistingUser) {
  start();
  Account first = register_account();
  server->join_next_registration(first.user_id);
  Account second = register_account();
  EXPECT_EQ(second.user_id, first.user_id);
  EXPECT_NE(second.device_id, first.device_id);
  EXPECT_EQ(server->listed_devices(first.user_id).size(), 2u);
}

TEST_F(ServerFixture, LoginChecksTheSignatureOverTheChallenge) {
  start();
  Account a = register_account();
  Keys stranger;
  struct Row {
    const char* proves;
    std::function<std::string(const std::string& nonce)> sign;
    bool accepted;
  };
  // Each refused row changes one thing against the first, so an acceptance there points to the
  // part of the text the server does not check. "AAAA" is valid base64 but decodes to 3 bytes, too
  // short for a signature.
  const std::vector<Row> rows = {
      {"the exact login text", [&](const std::string& n) { return a.keys.sign("kelvarossa-auth-v1\n" + n + "\n" + a.device_id); }, true},
      {"another key", [&](const std::string& n) { return stranger.sign("kelvarossa-auth-v1\n" + n + "\n" + a.device_id); }, false},
      {"a trailing line feed", [&](const std::string& n) { return a.keys.sign("kelvarossa-auth-v1\n" + n + "\n" + a.device_id + "\n"); }, false},
      {"another nonce", [&](const std::string& n) { return a.keys.sign("kelvarossa-auth-v1\n" + n + "x\n" + a.device_id); }, false},
      {"no signature at all", [](const std::string&) { return std::string("AAAA"); }, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proves);
    // A connection for each row keeps a refusal from reaching into the next one, and brings a
    // challenge of its own.
    WsClient ws(*server);
    ws.send(R"({"t":"login","device_id":")" + a.device_id + R"("})");
    auto challenge = parse(ws.read());
    ASSERT_EQ(text(challenge, "t"), "challenge");
    ws.send(R"({"t":"prove","signature":")" + row.sign(text(challenge, "nonce")) + R"("})");
    auto answer = parse(ws.read());
    if (row.accepted) {
      EXPECT_EQ(text(answer, "t"), "ready");
      EXPECT_EQ(text(answer, "user_id"), a.user_id);
      // Signing in uses up no keys: the three from registration are still there after this row.
      EXPECT_EQ(answer["one_time_keys_remaining"].GetUint(), 3u);
    } else {
      EXPECT_EQ(text(answer, "t"), "auth_failed");
    }
  }

  // An unknown device is turned away at "login" already, so the first frame back is the refusal
  // and not a challenge.
  WsClient unknown(*server);
  unknown.send(R"({"t":"login","device_id":"nope"})");
  EXPECT_EQ(text(parse(unknown.read()), "t"), "auth_failed");
}

TEST_F(ServerFixture, ClaimsOldestKeyFirstThenTheFallbackAndWarnsTheOwnerAtTwentyFive) {
  start();
  // 26 keys plus the one uploaded below make 27, so the first claim leaves 26 and the second 25,
  // one on each side of the warning limit.
  Account owner = register_account(26);
  Account claimer = register_account();
  const SignedKey uploaded = owner.keys.one_time_key("late");
  const SignedKey new_fallback = owner.keys.one_time_key("fb_late");
  owner.ws->send(req(1, R"({"op":"upload_one_time_keys","keys":[)" + key_json(uploaded) + R"(],"fallback_key":)" +
                            key_json(new_fallback) + "}"));
  EXPECT_EQ(*owner.ws->read(), R"({"t":"res","id":1,"ok":{"op":"ok"}})");
  const std::vector<SignedKey> pool = server->device(owner.device_id)->one_time_keys;
  ASSERT_EQ(pool.size(), 27u);
  // Uploaded keys join the end of the pool, so they are claimed after those from registration.
  EXPECT_EQ(pool.back(), uploaded);

  // Reads the answer before returning, so claims run strictly one after another. Warnings go to
  // the owner's connection and do not get between these answers.
  const auto claim = [&](std::uint64_t id) {
    claimer.ws->send(req(id, R"({"op":"claim_key","device_id":")" + owner.device_id + R"("})"));
    auto res = parse(claimer.ws->read());
    EXPECT_EQ(text(res["ok"], "op"), "claimed_key");
    return SignedKey{text(res["ok"]["key"], "key_id"), text(res["ok"]["key"], "key"),
                     text(res["ok"]["key"], "signature")};
  };
  EXPECT_EQ(claim(1), pool[0]);  // 26 left: no warning
  EXPECT_EQ(claim(2), pool[1]);  // 25 left
  // This is the owner's first frame since the upload was answered. A warning sent at 26 would be
  // waiting here instead and show 26 as its count.
  auto low = parse(owner.ws->read());
  EXPECT_EQ(text(low, "t"), "keys_low") << "the first notice comes at 25, not 26";
  EXPECT_EQ(low["remaining"].GetUint(), 25u);

  // Takes the remaining 25 keys with request ids 3 to 27 and leaves the pool empty, so the next
  // claims fall back.
  for (std::size_t i = 2; i < pool.size(); ++i) EXPECT_EQ(claim(i + 1), pool[i]);
  EXPECT_EQ(claim(100), new_fallback);
  EXPECT_EQ(claim(101), new_fallback) << "the fallback key is not used up";
  EXPECT_TRUE(server->device(owner.device_id)->one_time_keys.empty());
  // Two claims, 25 in the loop and two of the fallback key make 29.
  EXPECT_EQ(server->received("claim_key"), 29u);

  // With the pool empty the claim gives the fallback key, so its signature can be compared with
  // the known one. The claim after it is good again, which shows that the switch works once.
  server->bad_signature_on_next_claim(owner.device_id);
  EXPECT_NE(claim(102).signature, new_fallback.signature);
  EXPECT_EQ(claim(103), new_fallback);
}

TEST_F(ServerFixture, StoresEnvelopesUntilAckedAndRedeliversThemAfterReconnect) {
  start();
  Account sender = register_account();
  Account peer = register_account();

  sender.ws->send(req(7, send_request(peer.user_id, peer.device_id, "one")));
  // "online" is 1 while the peer is connected and 0 in the same answer after its connection is cut
  // below.
  EXPECT_EQ(*sender.ws->read(), R"({"t":"res","id":7,"ok":{"op":"sent","ts":1700000000000,"online":1}})");
  auto first = parse(peer.ws->read());
  ASSERT_EQ(text(first, "t"), "envelope");
  const auto& e = first["envelope"];
  EXPECT_EQ(text(e, "from_user"), sender.user_id) << "the sender is the signed-in account";
  EXPECT_EQ(text(e, "from_device"), sender.device_id);
  EXPECT_EQ(text(e["ciphertext"], "body"), "one");
  EXPECT_EQ(e["ts"].GetInt64(), NOW);
  const std::string first_id = text(e, "id");

  sender.ws->send(req(8, send_request(peer.user_id, peer.device_id, "two")));
  sender.ws->read();
  const std::string second_id = text(parse(peer.ws->read())["envelope"], "id");
  peer.ws->send(R"({"t":"ack","envelope_ids":[")" + first_id + R"("]})");
  // An acknowledgement gets no answer, so the test has to wait for the server's state before it
  // goes on. Otherwise the cut below could come first and the envelope would be delivered again.
  ASSERT_TRUE(server->wait_until([&] { return server->stored_envelopes(peer.device_id).size() == 1; }));

  server->drop_connections(peer.device_id);
  // The cut is noticed on the server's own thread. Without this wait the next send might still
  // find the peer online.
  ASSERT_TRUE(server->wait_until([&] { return !server->device(peer.device_id)->online; }));
  sender.ws->send(req(9, send_request(peer.user_id, peer.device_id, "three")));
  EXPECT_EQ(*sender.ws->read(), R"({"t":"res","id":9,"ok":{"op":"sent","ts":1700000000000,"online":0}})");
  sender.ws->send(req(10, send_request(peer.user_id, peer.device_id, "typing", true)));
  sender.ws->read();

  EXPECT_EQ(text(log_in(peer), "t"), "ready");
  // Delivery after sign-in is oldest first: "one" was acknowledged, so "two" comes with its old
  // id, then "three".
  auto again = parse(peer.ws->read());
  EXPECT_EQ(text(again["envelope"], "id"), second_id) << "unacknowledged envelopes come again with their ids";
  EXPECT_EQ(text(parse(peer.ws->read())["envelope"]["ciphertext"], "body"), "three");
  EXPECT_EQ(server->stored_envelopes(peer.device_id).size(), 2u) << "the ephemeral send to an offline device is gone";

  // A device that is not among the user's own is answered with an error text.
  sender.ws->send(req(11, send_request(sender.user_id, "not-listed", "x")));
  EXPECT_EQ(text(parse(sender.ws->read()), "err").empty(), false);
}

class PinTest : public ServerFixture, public ::testing::WithParamInterface<CertFault> {};

TEST_P(PinTest, PinDigestsMatchTheCertificateTheClientSees) {
  start({.cert_fault = GetParam()});
  WsClient ws(*server);
  const std::string der = ws.peer_certificate();
  // d2i_X509 moves the pointer it is given past what it read, so it gets a copy and der.data()
  // stays usable for the digest.
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
  ASSERT_TRUE(cert);

  const auto sha256_hex = [](const unsigned char* data, std::size_t size) {
    unsigned char digest[32];
    crypto_hash_sha256(digest, data, size);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex);
  };
  // A null pointer makes OpenSSL allocate the output, which is why it is released with
  // OPENSSL_free below.
  unsigned char* spki = nullptr;
  const int spki_size = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert.get()), &spki);
  EXPECT_EQ(server->cert_pin(), "#sha256=" + sha256_hex(reinterpret_cast<const unsigned char*>(der.data()), der.size()));
  EXPECT_EQ(server->spki_pin(), "#spki=" + sha256_hex(spki, static_cast<std::size_t>(spki_size)));
  OPENSSL_free(spki);
  EXPECT_EQ(server->address(), server->url() + server->cert_pin());

  // The comparison is negative when the end date lies in the past.
  const bool expired = X509_cmp_current_time(X509_get0_notAfter(cert.get())) < 0;
  // The certificate must name both the host and the address, so missing either one counts as the
  // wrong host.
  const bool names_localhost = X509_check_host(cert.get(), "localhost", 0, 0, nullptr) == 1 &&
                               X509_check_ip_asc(cert.get(), "127.0.0.1", 0) == 1;
  // Each fault changes its own property only: an expired certificate still names localhost, and
  // one for the wrong host is still in date.
  EXPECT_EQ(expired, GetParam() == CertFault::expired);
  EXPECT_EQ(names_localhost, GetParam() != CertFault::wrong_host);
}

INSTANTIATE_TEST_SUITE_P(CertFaults, PinTest,
                         ::testing::Values(CertFault::none, CertFault::expired, CertFault::wrong_host));

TEST_F(ServerFixture, RequestFaultsBendTheAnswerToThatOpOnly) {
  start();
  Account a = register_account();
  const std::string get_devices = R"({"op":"get_devices","user_id":"x"})";
  const std::string claim = R"({"op":"claim_key","device_id":"x"})";
  // The user "x" does not exist, but the fault decides the answer. Each later call for the same op
  // replaces the fault before it.
  server->set_request_fault("get_devices", RequestFault::empty_res);
  a.ws->send(req(1, get_devices));
  EXPECT_EQ(*a.ws->read(), R"({"t":"res","id":1})");

  server->set_request_fault("get_devices", RequestFault::silent);
  a.ws->send(req(2, get_devices));
  // The claim has no fault set, so it is answered although it came second. Only its id matters,
  // not whether the claim succeeds.
  a.ws->send(req(3, claim));
  EXPECT_EQ(parse(a.ws->read())["id"].GetUint64(), 3u) << "request 2 is never answered";

  server->set_request_fault("get_devices", RequestFault::unreadable);
  a.ws->send(req(4, get_devices));
  rapidjson::Document doc;
  EXPECT_TRUE(doc.Parse(a.ws->read().value_or("").c_str()).HasParseError());
  EXPECT_TRUE(server->push_unreadable_frame(a.device_id));
  EXPECT_TRUE(doc.Parse(a.ws->read().value_or("").c_str()).HasParseError());

  // Comes last because it ends the connection the other faults need.
  server->set_request_fault("get_devices", RequestFault::drop_connection);
  a.ws->send(req(5, get_devices));
  EXPECT_FALSE(a.ws->read());
}

TEST_F(ServerFixture, DeliversTwiceWhenAskedTo) {
  start();
  Account sender = register_account();
  Account peer = register_account();
  server->set_deliver_twice(true);
  sender.ws->send(req(1, send_request(peer.user_id, peer.device_id, "b")));
  const auto first = peer.ws->read();
  // The whole frames are compared, so the envelope id has to be the same in both.
  EXPECT_EQ(peer.ws->read(), first);
}

// The reader accepts a frame only in the one form the client must write.
TEST(ClientFrameReader, RefusesEveryOtherFormThanTheExactOne) {
  struct Row {
    const char* frame;
    bool accepted;
    const char* proves;
  };
  // All refused rows but the last are valid JSON, so an ordinary parser would let them through.
  // The strings are raw literals, so escapes reach the reader as written. The large id is the
  // highest 64-bit value, and kind 256 is one above what 8 bits hold.
  const Row rows[] = {
      {R"({"t":"login","device_id":"d"})", true, "the exact form reads"},
      {R"({"t":"req","id":18446744073709551615,"req":{"op":"ice_servers"}})", true, "a request without fields"},
      {R"({"t":"req","id":1,"req":{"op":"set_username","username":null}})", true, "an absent value as null"},
      {R"({"t":"ack","envelope_ids":["a\u001fb"]})", true, "control bytes as lowercase \\u escapes"},
      {R"({"t":"login", "device_id":"d"})", false, "white space"},
      {R"({"device_id":"d","t":"login"})", false, "the tag not first"},
      {R"({"t":"req","id":1,"req":{"op":"set_username"}})", false, "an absent value left out"},
      {R"({"t":"req","id":1,"req":{"op":"claim_key","device_id":"d","x":1}})", false, "an extra member"},
      {R"({"t":"req","id":1,"req":{"op":"send","to_user":"u","envelopes":[{"to_device":"d","ciphertext":{"body":"b","kind":0}}],"ephemeral":false}})",
       false, "nested members out of order"},
      {R"({"t":"req","id":1,"req":{"op":"send","to_user":"u","envelopes":[{"to_device":"d","ciphertext":{"kind":256,"body":"b"}}],"ephemeral":false}})",
       false, "a kind beyond 8 bits"},
      {R"({"t":"ack","envelope_ids":["a\u001Fb"]})", false, "an uppercase \\u escape"},
      {R"({"t":"login","device_id":"a\/b"})", false, "an escaped slash"},
      {R"({"t":"req","id":1.0,"req":{"op":"unpark"}})", false, "an id with a fraction"},
      {R"({"t":"hello"})", false, "an unknown tag"},
      {R"({"t":"login","device_id":"d"} {})", false, "trailing text"},
  };
  for (const auto& row : rows) {
    const ClientMsg msg = read_client_msg(row.frame);
    EXPECT_EQ(!std::holds_alternative<Invalid>(msg), row.accepted) << row.proves;
  }

  const auto refused = read_client_msg(R"({"t":"req","id":9,"req":{"op":"nope"}})");
  ASSERT_TRUE(std::holds_alternative<Invalid>(refused));
  // The op is unknown, but the id was readable and is kept in Invalid, so an error can name the
  // request it belongs to.
  EXPECT_EQ(std::get<Invalid>(refused).req_id, 9u) << "a refused request can still be answered";
}

TEST(ServerFrameWriter, AbsentOptionalMembersAreLeftOutOrNull) {
  const ServerFrames omit(false);
  const ServerFrames nulls(true);
  const ClaimedKeyResponse no_key{"d", std::nullopt};
  EXPECT_EQ(omit.res(1, no_key), R"({"t":"res","id":1,"ok":{"op":"claimed_key","device_id":"d"}})");
  // With nulls on, the unused half of the answer is written too: "err" beside a good result, "ok"
  // beside an error.
  EXPECT_EQ(nulls.res(1, no_key), R"({"t":"res","id":1,"ok":{"op":"claimed_key","device_id":"d","key":null},"err":null})");
  EXPECT_EQ(omit.res_error(2, "e"), R"({"t":"res","id":2,"err":"e"})");
  EXPECT_EQ(nulls.res_error(2, "e"), R"({"t":"res","id":2,"ok":null,"err":"e"})");
  EXPECT_EQ(omit.res_empty(3), R"({"t":"res","id":3})");
  EXPECT_EQ(nulls.res_empty(3), R"({"t":"res","id":3,"ok":null,"err":null})");
  // The fourth value, "x", does not appear in the frame, and a negative time is written as it is.
  EXPECT_EQ(omit.envelope({"i", "u", "d", "x", 0, "b", -5}),
            R"({"t":"envelope","envelope":{"id":"i","from_user":"u","from_device":"d","ciphertext":{"kind":0,"body":"b"},"ts":-5}})");
}

TEST(ServerFrameWriter, WritesEscapesInLowerCaseAsTheClientMust) {
  const ServerFrames frames(false);
  // The input ends in a real backslash and a "u". The backslash is doubled, so a reader does not
  // take the pair for the start of an escape.
  EXPECT_EQ(frames.challenge("x\x1fy\x0b\\u"), R"({"t":"challenge","nonce":"x\u001fy\u000b\\u"})");
}

}  // namespace
}  // namespace lumbrio::testserver
