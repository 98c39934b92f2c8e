// Types, the policy element and the app origin.
#include "apps/desktop/main/app_pages.h"

#include <gtest/gtest.h>

namespace lumbrio::desktop {
namespace {

// Only a dot in the last part of the path counts, so `/a.b/noext` has no type despite the dot in
// its folder, and letter case is ignored, as `.JS` shows. An extension that is not known gives no
// type at all.
TEST(AppPages, TypesComeFromTheExtensionOnly) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html");
  EXPECT_EQ(content_type_for("/assets/app-1a2b.JS"), "text/javascript");
  EXPECT_EQ(content_type_for("/a.b/c.css"), "text/css");
  EXPECT_FALSE(content_type_for("/a.b/noext"));
  EXPECT_FALSE(content_type_for("/x.exe"));
  EXPECT_EQ(content_type_for("/mediapipe/selfie_segmentation_solution_simd_wasm_bin.wasm"), "application/wasm");
  EXPECT_EQ(content_type_for("/models/selfie_segmenter.tflite"), "application/octet-stream");
  EXPECT_EQ(content_type_for("/mediapipe/selfie_segmentation.binarypb"), "application/octet-stream");
}

// A policy in a meta element governs only what comes after it, so it must stand before the first
// script. It goes right behind the opening head tag, whatever that tag's case or attributes.
TEST(AppPages, ThePolicyIsTheFirstElementOfTheHead) {
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           std::string(CONTENT_SECURITY_POLICY) + "\">";
  EXPECT_EQ(with_content_policy("<!doctype html><html><HEAD lang=x><script src=a.js></script></head></html>"),
            "<!doctype html><html><HEAD lang=x>" + meta + "<script src=a.js></script></head></html>");
  // Without a head the element is put in front of the whole text, so the page still gets its
  // policy.
  EXPECT_EQ(with_content_policy("<header></header>"), meta + "<header></header>") << "a header is no head";
  // Browsers ignore `frame-ancestors` in a meta element, so listing it here would have no effect.
  EXPECT_EQ(CONTENT_SECURITY_POLICY.find("frame-ancestors"), std::string_view::npos);
  EXPECT_EQ(CONTENT_SECURITY_POLICY.find("ipc:"), std::string_view::npos);
}

TEST(AppPages, OnlyTheAppOriginIsTheApp) {
  EXPECT_TRUE(is_app_url("lumbrio", "app"));
  EXPECT_FALSE(is_app_url("lumbrio", "katil"));
  EXPECT_FALSE(is_app_url("http", "app"));
}

TEST(AppPages, OnlyTheMainWindowsAppPageGetsDevices) {
  using F = PageFeature;
  // A request holds the feature, the scheme and host of the asking page, whether it is the main
  // window's page, and whether the asking view still exists. The refused microphone and camera
  // rows depart from a granted one in scheme, host or one flag, so each shows that this check
  // counts by itself.
  const struct {
    FeatureRequest request;
    bool granted;
    const char* proves;
  } rows[] = {
      {{F::microphone, "lumbrio", "app", true, true}, true, "a call's microphone"},
      {{F::microphone_and_camera, "lumbrio", "APP", true, true}, true, "a video call, whatever the host's case"},
      {{F::camera, "lumbrio", "app", true, true}, true, "the camera turned on during a call"},
      {{F::screen, "lumbrio", "app", true, true}, true, "a shared screen"},
      {{F::screen_with_audio, "lumbrio", "app", true, true}, false, "the desktop's sound never"},
      {{F::notifications, "lumbrio", "app", true, true}, false, "notifications come from the shell"},
      {{F::location, "lumbrio", "app", true, true}, false, "no location"},
      {{F::pointer_lock, "lumbrio", "app", true, true}, false, "no pointer lock"},
      {{F::microphone, "lumbrio", "app", false, true}, false, "not the call window's page"},
      {{F::microphone, "lumbrio", "app", true, false}, false, "not once the asking view is gone"},
      {{F::microphone, "https", "app", true, true}, false, "not another scheme"},
      {{F::camera, "lumbrio", "katil", true, true}, false, "not another host of the scheme"},
      {{F::microphone, "", "", true, true}, false, "not an opaque origin"},
  };
  for (const auto& row : rows) EXPECT_EQ(grants_feature(row.request), row.granted) << row.proves;
}

}  // namespace
}  // namespace lumbrio::desktop
