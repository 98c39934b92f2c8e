// Installing a shared 120-sticker pack over loopback, beside a raw loop of the
// same blob downloads, openings and file writes in the same run. The ratio of
// the pair is what counts.
#include "apps/desktop/client/media/blob_transfer.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/client/stickers/sticker_packs.h"
#include "apps/desktop/store/messages.h"
#include "bench/support/online_sender.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <stdexcept>

namespace lumbrio::client::bench {
namespace {

constexpr std::size_t PACK_STICKERS = 120;
constexpr std::string_view PACK_MESSAGE = "00000000000000000000000000000001";

// The server, an online account and a stored pack message whose stickers
// the server holds; built once for the process.
struct PackSetup {
  testserver::TestServer server;
  std::unique_ptr<OnlineSender> sender;
  proto::StickerPackRef pack{"0123456789abcdef0123456789abcdef", "Paket", {}};

  PackSetup() {
    server.start();
    sender = std::make_unique<OnlineSender>(server);
    for (std::size_t i = 0; i < PACK_STICKERS; ++i) {
      auto sealed = media::seal_file(media::testing::png_image(96 + static_cast<int>(i % 8), 96), "s.png");
      if (!sealed) throw std::runtime_error(sealed.error().text());
      sealed->ref.blob = server.add_blob(sealed->sealed);
      sealed->ref.thumb.reset();
      pack.items.push_back(sealed->ref);
    }
    store::ChatMessage m;
    m.id = std::string(PACK_MESSAGE);
    m.conv = "u-sharer";
    m.ts = 1;
    m.status = "received";
    m.kind = "pack";
    m.body = proto::json::to_json(pack);
    if (!store::insert_message(*sender->client().store, m)) throw std::runtime_error("pack message not stored");
  }
};

PackSetup& setup() {
  static auto* held = new PackSetup();  // lives for the process: its pools outlast every benchmark
  return *held;
}

void BM_InstallPack(benchmark::State& state) {
  auto& s = setup();
  Account& account = s.sender->account();
  const stickers::StickerStates states{*account.messaging, *account.stickers};
  for (auto _ : state) {
    auto installed = s.sender->run(stickers::pack_install(states, std::string(PACK_MESSAGE)));
    if (!installed) state.SkipWithError(installed.error().text().c_str());
  }
}

// The same downloads, checks and writes with nothing around them.
boost::asio::awaitable<Result<void>> raw_install(Client& client, const proto::StickerPackRef& pack) {
  std::size_t n = 0;
  for (const auto& ref : pack.items) {
    auto sealed = co_await media::download_blob(client, ref.blob, stickers::MAX_SHARED_STICKER_BYTES, std::nullopt);
    if (!sealed) co_return sealed.error();
    if (auto opened = media::decrypt_file(ref, *sealed); !opened) co_return opened.error();
    auto path = media::sticker_file_path(client.profile_dir, fmt::format("{:032x}", ++n));
    if (auto written = media::replace_file(*path, *sealed); !written) co_return written;
  }
  co_return Result<void>{};
}

void BM_RawInstallLoop(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    auto done = s.sender->run(raw_install(s.sender->client(), s.pack));
    if (!done) state.SkipWithError(done.error().text().c_str());
  }
}

}  // namespace
}  // namespace lumbrio::client::bench

BENCHMARK(lumbrio::client::bench::BM_InstallPack)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(lumbrio::client::bench::BM_RawInstallLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
