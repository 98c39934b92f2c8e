// The guarded fetch against real HTTP servers on loopback addresses. Under
// the test rule 127.0.0.2 stands for a public host; a "private" server on
// 127.0.0.1 at the same port must never see a request.
#include "apps/desktop/client/plans/fetch.h"
#include "apps/desktop/client/plans/private_address.h"

#include "tests/http/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

namespace lumbrio::client::plans {
namespace {

namespace ip = boost::asio::ip;
using testhttp::HttpServer;
using testhttp::Reply;
using testhttp::page;
using testhttp::redirect_to;

// These must match the addresses the fixture's servers listen on.
const ip::address PUBLIC = ip::make_address("127.0.0.2");
const ip::address PRIVATE = ip::make_address("127.0.0.1");

// Starts both servers on one port and replaces name lookup with a table, so a test controls where
// each name leads. Tests adjust routes and client_ first and then call fetch or error_of.
class FetchTest : public ::testing::Test {
 protected:
  FetchTest()
      : servers_(testhttp::same_port_servers("127.0.0.2", "127.0.0.1")), public_(*servers_.first), private_(*servers_.second) {
    public_.route("/ok", page("public page"));
    private_.route("/ok", page("private page"));
    private_.route("/x", page("private page"));
    // localhost leads to PUBLIC here, unlike on a real system, which shows whose answer is used.
    // mixed.test has one permitted and one refused address and must be refused as a whole.
    names_ = {{"public.test", {PUBLIC}},
              {"other.test", {PUBLIC}},
              {"private.test", {PRIVATE}},
              {"localhost", {PUBLIC}},
              {"mixed.test", {PUBLIC, PRIVATE}},
              {"xn--bcher-kva.test", {PUBLIC}}};
    client_.timeout = std::chrono::seconds(10);
    client_.addresses.refused = [](const ip::address& a) { return a != PUBLIC && is_private_address(a); };
    client_.addresses.resolve = [this](const std::string& host, std::uint16_t) -> Result<std::vector<ip::address>> {
      std::lock_guard lock(mutex_);
      asked_.push_back(host);
      // The first lookup gives the permitted address and later ones the refused address, like a
      // name whose DNS record changes between two requests.
      if (host == "rebind.test") return std::vector<ip::address>{rebinds_++ == 0 ? PUBLIC : PRIVATE};
      auto found = names_.find(host);
      if (found == names_.end()) return Error("isim çözülemedi");
      return found->second;
    };
  }

  // The private server has the same port, so a name taken to the wrong address would reach it and
  // raise its request count.
  std::string url(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(public_.port()) + path;
  }
  // A text that does not parse returns the parser's error, so tests meet bad links and failed
  // fetches in the same way. The default limit is the one the body test measures against.
  Result<Fetched> fetch(const std::string& text, std::size_t limit = 1'500'000) {
    auto parsed = PreviewUrl::parse(text);
    if (!parsed) return parsed.error();
    return fetch_preview_url(client_, *parsed, "text/html,application/xhtml+xml", "tr-TR,tr;q=0.9,en;q=0.6", limit);
  }
  // Success becomes "(no error)", which lets the tables hold both outcomes in one column.
  std::string error_of(const std::string& text) {
    auto fetched = fetch(text);
    return fetched ? std::string("(no error)") : fetched.error().text();
  }

  // Must stay declared before public_ and private_, which refer into it: members are initialised
  // in the order of their declaration.
  testhttp::SamePortServers servers_;
  HttpServer& public_;
  HttpServer& private_;
  PreviewClient client_;
  std::mutex mutex_;
  std::map<std::string, std::vector<ip::address>> names_;
  std::vector<std::string> asked_;
  int rebinds_ = 0;
};

TEST_F(FetchTest, APublicPageWithTheClientsHeaders) {
  auto fetched = fetch(url("public.test", "/ok"));
  ASSERT_TRUE(fetched) << fetched.error().text();
  EXPECT_EQ(fetched->body, "public page");
  EXPECT_EQ(fetched->url.text(), url("public.test", "/ok"));
  const auto requests = public_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& h = requests[0].headers;
  EXPECT_EQ(h.at("user-agent"), USER_AGENT);
  EXPECT_EQ(h.at("accept"), "text/html,application/xhtml+xml");
  EXPECT_EQ(h.at("accept-language"), "tr-TR,tr;q=0.9,en;q=0.6");
  EXPECT_EQ(h.at("host"), "public.test:" + std::to_string(public_.port()));
  EXPECT_FALSE(h.contains("accept-encoding"));
  EXPECT_FALSE(h.contains("cookie"));
  EXPECT_FALSE(h.contains("referer"));
}

TEST_F(FetchTest, TheRealRuleRefusesLoopbackInEveryWriting) {
  client_.addresses = AddressRule::system();
  const std::string port = std::to_string(public_.port());
  // The numeric rows all spell 127.0.0.1. 2130706433 is 127 * 2^24 + 1, 0x7f is hexadecimal for
  // 127, 017700000001 is the whole number in octal, and the short forms leave out the zeros in the
  // middle.
  for (const std::string host : {"127.0.0.1", "127.1", "2130706433", "0x7f.1", "017700000001", "localhost"})
    EXPECT_EQ(error_of("http://" + host + ":" + port + "/ok"), "bu adres için önizleme yapılmaz") << host;
  EXPECT_EQ(private_.request_count(), 0u);
}

TEST_F(FetchTest, SchemesAndHosts) {
  struct Case {
    std::string url;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"ftp://public.test/ok", "geçersiz bağlantı"},
      {"file:///etc/passwd", "geçersiz bağlantı"},
      {"lumbrio://public.test/ok", "geçersiz bağlantı"},
      {url("mixed.test", "/ok"), "bu adres için önizleme yapılmaz"},
      {url("private.test", "/ok"), "bu adres için önizleme yapılmaz"},
      {url("nowhere.test", "/ok"), "isim çözülemedi"},
      {"HTTP://PUBLIC.test:" + std::to_string(public_.port()) + "/ok", "(no error)"},
      {"http://127.0.0.2:" + std::to_string(public_.port()) + "/ok", "(no error)"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.url), c.error) << c.url;
  EXPECT_EQ(private_.request_count(), 0u);
}

TEST_F(FetchTest, HostsAreMadeAsciiBeforeTheyAreResolved) {
  auto fetched = fetch(url("BÜCHER.test", "/ok"));
  ASSERT_TRUE(fetched) << fetched.error().text();
  // One lookup, already in lower case and in punycode; the Host header carries the same form.
  EXPECT_EQ(asked_, std::vector<std::string>{"xn--bcher-kva.test"});
  EXPECT_EQ(public_.requests().at(0).headers.at("host"), "xn--bcher-kva.test:" + std::to_string(public_.port()));
}

TEST_F(FetchTest, ANameIsContactedOnlyAtTheAddressTheResolverGave) {
  // The system would take localhost to 127.0.0.1; the request goes where the
  // resolver said.
  auto fetched = fetch(url("localhost", "/ok"));
  ASSERT_TRUE(fetched) << fetched.error().text();
  EXPECT_EQ(fetched->body, "public page");
  EXPECT_EQ(public_.request_count(), 1u);
  EXPECT_EQ(private_.request_count(), 0u);
}

TEST_F(FetchTest, EveryRedirectIsCheckedAgain) {
  struct Case {
    std::string location;
    std::string error;
  };
  const std::string port = std::to_string(public_.port());
  // The [::1] row ends with the test resolver's error, since the table has no such host. An empty
  // location and one with raw bytes outside ASCII are both faulty redirects, while a plain path is
  // joined to the current host.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + port + "/x", "bu adres için önizleme yapılmaz"},
      {"http://private.test:" + port + "/x", "bu adres için önizleme yapılmaz"},
      {"http://[::1]:" + port + "/x", "isim çözülemedi"},
      {"ftp://public.test/x", "geçersiz bağlantı"},
      {"/ok", "(no error)"},
      {"http://other.test:" + port + "/ok", "(no error)"},
      {"", "yönlendirme hatalı"},
      {"/ok\xc3\xa7", "yönlendirme hatalı"},
  };
  for (const auto& c : cases) {
    // Setting the route again replaces the target from the row before.
    public_.route("/r", redirect_to(c.location));
    EXPECT_EQ(error_of(url("public.test", "/r")), c.error) << c.location;
  }
  public_.route("/r", page("", 301));
  EXPECT_EQ(error_of(url("public.test", "/r")), "yönlendirme hatalı") << "no location";
  EXPECT_EQ(private_.request_count(), 0u);
}

TEST_F(FetchTest, ASecondLookupOfTheSameHostIsCheckedToo) {
  // The redirect stays on the same host, yet following it asks the resolver again, and that second
  // answer is the refused address. Only /a is requested, hence the count of one.
  public_.route("/a", redirect_to("/b"));
  public_.route("/b", page("b"));
  EXPECT_EQ(error_of(url("rebind.test", "/a")), "bu adres için önizleme yapılmaz");
  EXPECT_EQ(public_.request_count(), 1u);
  EXPECT_EQ(private_.request_count(), 0u);
}

TEST_F(FetchTest, FourRedirectsAreFollowedAndAFifthIsNot) {
  // Pages 1 to 4 redirect onwards, which makes four redirects; the line after the loop turns /5
  // into an ordinary page.
  for (int i = 1; i <= 5; ++i) public_.route("/" + std::to_string(i), redirect_to("/" + std::to_string(i + 1), 307));
  public_.route("/5", page("five"));
  auto fetched = fetch(url("public.test", "/1"));
  ASSERT_TRUE(fetched) << fetched.error().text();
  EXPECT_EQ(fetched->body, "five");
  EXPECT_EQ(fetched->url.text(), url("public.test", "/5"));

  // Now /5 redirects as well and would be the fifth. Each of the two fetches makes five requests,
  // so the total of ten proves that /6 is not asked for.
  public_.route("/5", redirect_to("/6"));
  public_.route("/6", page("six"));
  EXPECT_EQ(error_of(url("public.test", "/1")), "çok fazla yönlendirme");
  EXPECT_EQ(public_.request_count(), 10u);
}

TEST_F(FetchTest, StatusesOutsideTheRedirects) {
  public_.route("/304", page("", 304));
  public_.route("/204", page("", 204));
  public_.route("/500", page("hata", 500));
  // 304 lies in the 3xx range but names no target, so it ends like a redirect without a location.
  // 204 below is a success with an empty body.
  EXPECT_EQ(error_of(url("public.test", "/304")), "yönlendirme hatalı");
  EXPECT_EQ(error_of(url("public.test", "/500")), "sayfa açılamadı (500)");
  EXPECT_EQ(error_of(url("public.test", "/missing")), "sayfa açılamadı (404)");
  auto empty = fetch(url("public.test", "/204"));
  ASSERT_TRUE(empty) << empty.error().text();
  EXPECT_TRUE(empty->body.empty());
}

TEST_F(FetchTest, TheBodyIsCutAtTheLimit) {
  // A body of exactly the limit arrives whole; a longer one is a success too and keeps its first
  // 1,500,000 bytes.
  public_.route("/exact", page(std::string(1'500'000, 'a')));
  public_.route("/long", page(std::string(2'000'000, 'b')));
  auto exact = fetch(url("public.test", "/exact"));
  ASSERT_TRUE(exact) << exact.error().text();
  EXPECT_EQ(exact->body.size(), 1'500'000u);
  auto cut = fetch(url("public.test", "/long"));
  ASSERT_TRUE(cut) << cut.error().text();
  EXPECT_EQ(cut->body, std::string(1'500'000, 'b'));
}

TEST_F(FetchTest, ATrickledBodyRunsIntoTheTimeLimit) {
  client_.timeout = std::chrono::milliseconds(300);
  Reply slow = page(std::string(100, 's'));
  // Data keeps coming at intervals far shorter than the 300 ms allowed, so the limit has to cover
  // the whole transfer and not just a silent connection.
  slow.trickle = std::chrono::milliseconds(50);
  public_.route("/slow", slow);
  const std::string error = error_of(url("public.test", "/slow"));
  EXPECT_NE(error.find("timed out"), std::string::npos) << error;
}

TEST_F(FetchTest, AProxyInTheEnvironmentIsNotUsed) {
  HttpServer proxy("127.0.0.3");
  // A client sends a proxy the full URL as the request target, so the route is the whole URL and
  // not a path.
  proxy.route(url("public.test", "/ok"), page("through the proxy"));
  // Both spellings are set because HTTP clients differ in which one they read. They are removed
  // before the first ASSERT, which could leave the test early and pass them on to later tests.
  setenv("http_proxy", proxy.origin().c_str(), 1);
  setenv("HTTP_PROXY", proxy.origin().c_str(), 1);
  auto fetched = fetch(url("public.test", "/ok"));
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  ASSERT_TRUE(fetched) << fetched.error().text();
  EXPECT_EQ(fetched->body, "public page");
  EXPECT_EQ(proxy.request_count(), 0u);
}

TEST_F(FetchTest, ASelfSignedServerFails) {
  HttpServer tls("127.0.0.2", 0, true);
  tls.route("/ok", page("secret"));
  auto fetched = fetch("https://public.test:" + std::to_string(tls.port()) + "/ok");
  EXPECT_FALSE(fetched);
  // The certificate is rejected during the TLS handshake, before a request is sent.
  EXPECT_EQ(tls.request_count(), 0u);
}

}  // namespace
}  // namespace lumbrio::client::plans
