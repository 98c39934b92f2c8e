// libolm account calls with their buffers sized by libolm itself. libolm
// reports keys as small JSON objects, read with the project's JSON core.
#include "e2ee/account.h"

#include "e2ee/base64.h"
#include "base/secret_bytes.h"
#include "e2ee/session.h"

#include "proto/json_codec.h"

#include <olm/olm.h>

#include <new>
#include <stdexcept>
#include <utility>

namespace lumbrio::e2ee {
namespace {

// Receives the two public keys from libolm's identity JSON; the constructor moves them into the
// account's own fields.
struct IdentityKeys {
  std::string curve25519;
  std::string ed25519;
};

}  // namespace
}  // namespace lumbrio::e2ee

// Tells the JSON core which member names fill IdentityKeys. It must come before the constructor's
// from_json call, which is why the namespace is closed and opened again around it.
template <>
struct lumbrio::proto::json::Record<lumbrio::e2ee::IdentityKeys> {
  static constexpr std::string_view name = "IdentityKeys";
  static constexpr auto fields = std::tuple{field("curve25519", &e2ee::IdentityKeys::curve25519),
                                            field("ed25519", &e2ee::IdentityKeys::ed25519)};
};

namespace lumbrio::e2ee {
namespace {

// The only failures left once the buffers are sized right are programming errors.
void check(std::size_t result, OlmAccount* account) {
  // libolm signals failure by returning olm_error(), the largest size_t, where a length or count
  // would be. A result has to pass here before it is used as a size.
  if (result == olm_error()) throw std::logic_error(std::string("olm account: ") + olm_account_last_error(account));
}

// libolm's own JSON, which it always writes well formed.
proto::json::Document parse_olm_json(std::string_view json) {
  auto doc = proto::json::Document::parse(json);
  if (!doc) throw std::logic_error("olm account: " + doc.error().text());
  return std::move(*doc);
}

// libolm names a key by the base64 of its 32-bit id, most significant byte first.
std::uint32_t read_key_id(const std::string& text) {
  const auto bytes = base64_decode(text);
  if (!bytes || bytes->size() != 4) throw std::logic_error("olm account: unexpected key id " + text);
  // Each byte is widened before the shift, so the top one cannot run into an int's sign bit.
  // "AAAAAQ" decodes to 0, 0, 0, 1 and gives 1; bytes 0, 0, 1, 2 give 258.
  return std::uint32_t{(*bytes)[0]} << 24 | std::uint32_t{(*bytes)[1]} << 16 | std::uint32_t{(*bytes)[2]} << 8 |
         std::uint32_t{(*bytes)[3]};
}

// {"curve25519":{"AAAAAQ":"<key>",…}}: members alternate key and value nodes.
std::vector<Account::PublicKey> read_public_keys(std::string_view json) {
  const auto doc = parse_olm_json(json);
  std::vector<Account::PublicKey> keys;
  const auto by_id = doc.root().get("curve25519");
  // A missing or non-object member counts as no keys, not as an error.
  if (!by_id || by_id->kind() != proto::json::Kind::Object) return keys;
  // The first member's name is the node right after the object, and its value the node after that.
  // The value's end is the index where the next member starts: with the object at node 2, the
  // first pair is 3 and 4, and the second starts at 5.
  for (std::uint32_t k = by_id->index() + 1, left = by_id->size(); left > 0; --left) {
    const auto id = proto::json::ValueRef(doc, k);
    const auto key = proto::json::ValueRef(doc, k + 1);
    keys.push_back({read_key_id(std::string(id.text())), std::string(key.text())});
    k = doc.node(k + 1).end;
  }
  return keys;
}

// The length must come from the libolm call that belongs to the operation, since libolm refuses a
// seed that is too short.
SecretBytes random_bytes(Random& random, std::size_t length) {
  SecretBytes bytes(length);
  random.fill(bytes.span());
  return bytes;
}

}  // namespace

// Wipes the key material before the memory is released. The plain operator delete matches the
// plain operator new in allocate().
void Account::Free::operator()(OlmAccount* account) const noexcept {
  olm_clear_account(account);
  ::operator delete(static_cast<void*>(account));
}

// olm_account sets up an empty account inside the memory it is given and returns a pointer to it.
// The handle owns it from then on, but it has no keys until create or unpickle fills it.
Account::Handle Account::allocate() { return Handle(olm_account(::operator new(olm_account_size()))); }

// Needs an account that is already filled. Both public keys stay the same for the account's whole
// life, so they are read once here and the getters need no libolm call.
Account::Account(Handle account) : account_(std::move(account)) {
  std::string json(olm_account_identity_keys_length(account_.get()), '\0');
  const auto length = olm_account_identity_keys(account_.get(), json.data(), json.size());
  check(length, account_.get());
  json.resize(length);
  auto keys = proto::json::from_json<IdentityKeys>(json);
  if (!keys) throw std::logic_error("olm account: " + keys.error().text());
  identity_key_ = std::move(keys->curve25519);
  signing_key_ = std::move(keys->ed25519);
}

Account Account::create(Random& random) {
  auto account = allocate();
  // The account is allocated first because libolm answers the length question through it. Should a
  // later step throw, the handle frees it.
  auto seed = random_bytes(random, olm_create_account_random_length(account.get()));
  check(olm_create_account(account.get(), seed.data(), seed.size()), account.get());
  return Account(std::move(account));
}

Result<Account, E2eeError> Account::unpickle(std::string_view pickle, PickleKey key) {
  auto account = allocate();
  // The pickle is a read-only view, so libolm gets a copy it may overwrite.
  auto buffer = SecretBytes::copy_of(pickle);  // libolm decodes in place
  // A wrong key or damaged pickle comes from outside data, so it is returned as an error and does
  // not go through check(), which throws.
  if (olm_unpickle_account(account.get(), key.data(), key.size(), buffer.data(), buffer.size()) == olm_error()) {
    return E2eeError::pickle(olm_account_last_error(account.get()));
  }
  return Account(std::move(account));
}

// libolm encrypts the account under the key and writes it as base64 text; unpickle needs the same
// key to read it back.
std::string Account::pickle(PickleKey key) const {
  std::string out(olm_pickle_account_length(account_.get()), '\0');
  const auto length = olm_pickle_account(account_.get(), key.data(), key.size(), out.data(), out.size());
  check(length, account_.get());
  out.resize(length);
  return out;
}

std::string Account::sign(std::span<const std::uint8_t> message) const {
  std::string out(olm_account_signature_length(account_.get()), '\0');
  const auto length = olm_account_sign(account_.get(), message.data(), message.size(), out.data(), out.size());
  check(length, account_.get());
  out.resize(length);
  return out;
}

std::string Account::sign(std::string_view message) const {
  // Signs exactly the characters of the view, with no terminator and no copy.
  return sign(std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
}

void Account::generate_one_time_keys(std::size_t count, Random& random) {
  // Zero keys returns before any random bytes are drawn.
  if (count == 0) return;
  // The seed grows with the count, at 32 bytes a key: 50 keys take 1,600 bytes.
  auto seed = random_bytes(random, olm_account_generate_one_time_keys_random_length(account_.get(), count));
  check(olm_account_generate_one_time_keys(account_.get(), count, seed.data(), seed.size()), account_.get());
}

void Account::generate_fallback_key(Random& random) {
  auto seed = random_bytes(random, olm_account_generate_fallback_key_random_length(account_.get()));
  check(olm_account_generate_fallback_key(account_.get(), seed.data(), seed.size()), account_.get());
}

// libolm lists only keys not yet marked as published, so repeated calls give the same keys until
// mark_keys_published. Read and hand out the keys before marking them, or they no longer show up
// here.
std::vector<Account::PublicKey> Account::unpublished_one_time_keys() const {
  std::string json(olm_account_one_time_keys_length(account_.get()), '\0');
  const auto length = olm_account_one_time_keys(account_.get(), json.data(), json.size());
  check(length, account_.get());
  json.resize(length);
  return read_public_keys(json);
}

std::optional<Account::PublicKey> Account::unpublished_fallback_key() const {
  std::string json(olm_account_unpublished_fallback_key_length(account_.get()), '\0');
  const auto length = olm_account_unpublished_fallback_key(account_.get(), json.data(), json.size());
  check(length, account_.get());
  json.resize(length);
  auto keys = read_public_keys(json);
  // There is at most one unpublished fallback key, so the first entry is the whole answer. Once it
  // is marked as published the list is empty.
  if (keys.empty()) return std::nullopt;
  return std::move(keys.front());
}

// libolm returns a count on success, which is dropped; only the error value matters.
void Account::mark_keys_published() { check(olm_account_mark_keys_as_published(account_.get()), account_.get()); }

bool Account::remove_one_time_keys(const Session& session) {
  // An error here is an ordinary outcome, so it becomes false and does not go to check().
  // E2eeState::decrypt passes the answer on as its account_changed flag.
  return olm_remove_one_time_keys(account_.get(), session.olm()) != olm_error();
}

}  // namespace lumbrio::e2ee
