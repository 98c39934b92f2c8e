// Types, the policy element and the app origin.
#include "apps/desktop/main/app_pages.h"

#include <gtest/gtest.h>

namespace lumbrio::desktop {
namespace {

TEST(AppPages, TypesComeFromTheExtensionOnly) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html");
  EXPECT_EQ(content_type_for("/assets/app-1a2b.JS"), "text/javascript");
  EXPECT_EQ(content_type_for("/a.b/c.css"), "text/css");
  EXPECT_FALSE(content_type_for("/a.b/noext"));
  EXPECT_FALSE(content_type_for("/x.exe"));
}

TEST(AppPages, ThePolicyIsTheFirstElementOfTheHead) {
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(CONTENT_SECURITY_POLICY) + "\">";
  EXPECT_EQ(with_content_policy("<!doctype html><html><HEAD lang=x><script src=a.js></script></head></html>"),
            "<!doctype html><html><HEAD lang=x>" + meta + "<script src=a.js></script></head></html>");
  EXPECT_EQ(with_content_policy("<header></header>"), meta + "<header></header>") << "a header is no head";
  EXPECT_EQ(CONTENT_SECURITY_POLICY.find("frame-ancestors"), std::string_view::npos);
  EXPECT_EQ(CONTENT_SECURITY_POLICY.find("ipc:"), std::string_view::npos);
}

TEST(AppPages, OnlyTheAppOriginIsTheApp) {
  EXPECT_TRUE(is_app_url("lumbrio", "app"));
  EXPECT_FALSE(is_app_url("lumbrio", "katil"));
  EXPECT_FALSE(is_app_url("http", "app"));
}

}  // namespace
}  // namespace lumbrio::desktop
