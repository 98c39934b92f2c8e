// The refused addresses, row by row, and the ones that pass.
#include "apps/desktop/client/plans/private_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrio::client::plans {
namespace {

TEST(PrivateAddress, EveryRowAndItsEdges) {
  struct Case {
    std::string address;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"0.0.0.0", true},          {"0.0.0.1", false},        {"255.255.255.255", true},
      {"255.255.255.254", false}, {"10.0.0.0", true},        {"10.255.255.255", true},
      {"11.0.0.0", false},        {"127.0.0.1", true},       {"127.255.255.255", true},
      {"128.0.0.0", false},       {"169.254.0.1", true},     {"169.255.0.1", false},
      {"172.16.0.0", true},       {"172.31.255.255", true},  {"172.32.0.0", false},
      {"172.15.255.255", false},  {"192.168.1.1", true},     {"192.169.0.1", false},
      {"100.64.0.0", true},       {"100.127.255.255", true}, {"100.128.0.0", false},
      {"100.63.255.255", false},  {"224.0.0.1", false},      {"192.0.2.1", false},
      {"203.0.113.5", false},     {"::", true},              {"::1", true},
      {"::2", false},             {"fc00::1", true},         {"fdff:ffff::1", true},
      {"fe00::1", false},         {"fe80::1", true},         {"febf:ffff::1", true},
      {"fec0::1", false},         {"ff02::1", false},        {"2001:db8::1", false},
      {"::ffff:127.0.0.1", true}, {"::ffff:10.1.2.3", true}, {"::ffff:8.8.8.8", false},
      {"::127.0.0.1", false},     {"::10.1.2.3", false},
  };
  // make_address throws on a malformed text, so a mistyped row fails the test.
  for (const auto& c : cases)
    EXPECT_EQ(is_private_address(boost::asio::ip::make_address(c.address)), c.refused) << c.address;
}

}  // namespace
}  // namespace lumbrio::client::plans
