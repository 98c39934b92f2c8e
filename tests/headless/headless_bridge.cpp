/*
 * Registers pages with the hub under the main label and turns command frames into invokes for the
 * dispatcher. A binary body, when present, becomes the payload and the frame's args are dropped;
 * otherwise the args travel as JSON. The link's resolver ties the answer to the frame's call
 * number.
 */
#include "tests/headless/headless_bridge.h"

#include <string>
#include <utility>

namespace lumbrio::headless {

std::shared_ptr<bridge::PageLink> HeadlessBridge::attach(std::shared_ptr<bridge::Page> page) {
  return hub_.attach(std::string(PAGE_LABEL), std::move(page));
}

void HeadlessBridge::detach(const std::shared_ptr<bridge::PageLink>& link) { hub_.detach(link); }

void HeadlessBridge::invoke(bridge::PageLink& link, CommandFrame frame, std::optional<SecretBytes> body) {
  bridge::Payload payload = body ? bridge::Payload(std::move(*body)) : bridge::Payload(bridge::JsonPayload{std::move(frame.args)});
  dispatcher_.dispatch(bridge::Invoke{
      .name = std::move(frame.cmd),
      .payload = std::move(payload),
      .headers = std::move(frame.headers),
      .caller = link.label(),
      .resolver = link.resolver(frame.call),
  });
}

}  // namespace lumbrio::headless
