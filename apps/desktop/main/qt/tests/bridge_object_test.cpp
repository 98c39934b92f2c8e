// The page's object driven through its methods as the web channel calls
// them: answers by the page's call ids, uploads in base64 chunks with their
// limits, raw answers read once, events, and a new document dropping what
// the old one left.
#include "apps/desktop/main/bridge/texts.h"
#include "apps/desktop/main/qt/bridge_object.h"
#include "apps/desktop/store/base64.h"
#include "tests/support/client_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumbrio::desktop::testing {
namespace {

using namespace bridge::table;
using bridge::Answer;
using bridge::ArgType;
using bridge::Bound;
using bridge::Call;

// Quotes the text without escaping it, so the answer is valid JSON only for words free of quotes
// and backslashes, as the tests' words are.
boost::asio::awaitable<Answer> word(Call& call) { co_return Answer::json("\"" + call.args.get<std::string>(0) + "\""); }
// Echoes the body and, when the header came, adds a bar and its value, so one answer shows that
// both reached the command. The payload must hold raw bytes, or std::get throws.
boost::asio::awaitable<Answer> bytes_back(Call& call) {
  std::string body(std::get<SecretBytes>(call.invoke.payload).view());
  if (auto name = call.invoke.header("x-name")) body += "|" + std::string(*name);
  co_return Answer::raw(SecretBytes::copy_of(std::string_view(body)));
}

const bridge::Command SMALL[] = {
    at_once("word", Bound::none, {{"w", ArgType::text}}).with(word),
    raw("bytes_back", Bound::none, {"x-name"}).with(bytes_back),
};

// QCoreApplication keeps references to argc and argv for its whole life, so they are static like
// the application itself. The first call builds it and later tests share it.
QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "qt_bridge_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Takes the length from the view, so zero bytes inside a chunk are encoded too.
QString base64(std::string_view bytes) {
  const auto text = store::encode_base64({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return QString::fromLatin1(text.view().data(), static_cast<qsizetype>(text.size()));
}

struct Signalled {
  double call;
  std::string kind;
  std::string body;
};

class BridgeObjectTest : public client::testing::ClientTest {
 protected:
  void SetUp() override {
    // The application has to exist before any test turns the event loop.
    application();
    // Only the two small commands are in the table, and neither uses accounts, so none are given.
    host_ = std::make_unique<bridge::Host>(bridge::HostConfig{.hub = hub_,
                                                              .accounts = nullptr,
                                                              .runtime = runtime().tasks.get_executor(),
                                                              .blocking = runtime().blocking,
                                                              .clock = clock_,
                                                              .table = SMALL});
    object_ = std::make_unique<BridgeObject>(*host_, QStringLiteral("main"), nullptr);
    // No context object is given, so the lambda runs directly in whichever thread emits the
    // signal. The plain vectors rely on that being the test's thread.
    QObject::connect(object_.get(), &BridgeObject::answer, [this](double call, const QString& kind, const QString& body) {
      answers_.push_back({call, kind.toStdString(), body.toStdString()});
    });
    QObject::connect(object_.get(), &BridgeObject::event, [this](const QString& name, const QVariant& payload) {
      // An event without a payload arrives as an invalid variant and is noted as "null", which
      // tells it apart from an empty text.
      events_.push_back(name.toStdString() + " " + (payload.isValid() ? payload.toString().toStdString() : "null"));
    });
  }
  void TearDown() override {
    // The connected lambdas write to answers_ and events_, which are declared after object_ and
    // would be destroyed before it. Dropping the object here ends the signals while both still
    // exist.
    object_.reset();
    for (auto& r : runtimes_) r->stop();
  }

  // Runs the loop until `count` answers came, within the tests' patience.
  bool answered(std::size_t count) {
    // Answers queued to this thread arrive only while its loop turns, hence the polling with a ten
    // second limit.
    QElapsedTimer waited;
    waited.start();
    while (answers_.size() < count && waited.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // More answers than asked for also count as success, so tests check the entries themselves.
    return answers_.size() >= count;
  }
  // Returns the empty text when the chunk was taken, else the refusal shown to the page.
  std::string chunk(const QString& upload, std::string_view bytes) {
    return object_->uploadChunk(upload, base64(bytes)).toStdString();
  }

  std::shared_ptr<bridge::EventHub> hub_ = std::make_shared<bridge::EventHub>();
  // Declared before object_, which holds a reference to it and so must be destroyed first.
  std::unique_ptr<bridge::Host> host_;
  std::unique_ptr<BridgeObject> object_;
  std::vector<Signalled> answers_;
  std::vector<std::string> events_;
};

TEST_F(BridgeObjectTest, AnswersCarryThePagesCallIds) {
  const double big = 9007199254740991.0;  // the largest whole number a page counts exactly
  object_->invoke(big, QStringLiteral("word"), QStringLiteral(R"({"w":"merhaba"})"));
  object_->invoke(2, QStringLiteral("yok"), QString());
  ASSERT_TRUE(answered(2));
  // An unknown name is answered at once, before the other leaves the lane.
  std::sort(answers_.begin(), answers_.end(), [](const Signalled& a, const Signalled& b) { return a.call < b.call; });
  // After the sort the unknown command, call 2, comes first whatever order the answers arrived in.
  EXPECT_EQ(answers_[0].call, 2);
  EXPECT_EQ(answers_[0].kind, "err");
  EXPECT_EQ(answers_[0].body, R"("Command yok not found")");
  EXPECT_EQ(answers_[1].call, big);
  EXPECT_EQ(answers_[1].kind, "ok");
  EXPECT_EQ(answers_[1].body, "\"merhaba\"");
}

TEST_F(BridgeObjectTest, AnUploadInChunksIsTheRawBodyAndItsAnswerIsReadOnce) {
  // Declares five bytes, sent below as two and then three.
  const QString upload = object_->openUpload(5);
  ASSERT_EQ(upload.size(), 32);
  EXPECT_EQ(chunk(upload, "ab"), "");
  // The explicit length keeps the zero byte; built from the bare literal, the view would end after
  // "c".
  EXPECT_EQ(chunk(upload, std::string_view("c\0e", 3)), "");
  object_->invokeRaw(1, QStringLiteral("bytes_back"), upload, QStringLiteral(R"({"x-name":"a.png"})"));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(answers_[0].kind, "raw");
  // A raw answer's signal carries an id in place of the bytes, and the host trades that id for
  // them once.
  const std::string id = answers_[0].body;
  ASSERT_EQ(id.size(), 32u);
  auto bytes = host_->take_raw_answer(id);
  ASSERT_TRUE(bytes);
  // Five uploaded bytes, the bar and the five of "a.png" make 11.
  EXPECT_EQ(bytes->view(), std::string_view("abc\0e|a.png", 11));
  EXPECT_FALSE(host_->take_raw_answer(id)) << "one read only";
}

TEST_F(BridgeObjectTest, LimitsAndUnknownIdsAreRefused) {
  const std::string too_big = "dosya çok büyük (en fazla 99 MB)";
  // One byte over the limit, a negative size and a fraction all get the same text where an id
  // would be.
  for (double size : {double(bridge::RAW_BODY_MAX_BYTES) + 1, -1.0, 1.5})
    EXPECT_EQ(object_->openUpload(size).toStdString(), too_big) << size;

  // Exactly the limit is still accepted. So large an upload leaves room for the chunks below, so
  // only the chunk limit can refuse one.
  const QString large = object_->openUpload(double(bridge::RAW_BODY_MAX_BYTES));
  EXPECT_EQ(chunk(large, std::string(UPLOAD_CHUNK_MAX_BYTES, 'x')), "");
  EXPECT_EQ(chunk(large, std::string(UPLOAD_CHUNK_MAX_BYTES + 1, 'x')), "yükleme parçası çok büyük (en fazla 1 MB)");

  const QString small = object_->openUpload(2);
  // Bad base64 does not end the upload: the next chunk is refused for its size, not as unknown.
  // That excess of three bytes over two does end it, so even one byte is then refused.
  EXPECT_EQ(object_->uploadChunk(small, QStringLiteral("a*==")).toStdString(), "geçersiz base64 metni");
  EXPECT_EQ(chunk(small, "abc"), "yükleme bildirilen boyutu aştı");
  EXPECT_EQ(chunk(small, "a"), "yükleme bulunamadı") << "the upload failed with its chunk";
  EXPECT_EQ(chunk(QString(32, QChar('0')), "a"), "yükleme bulunamadı");

  // Two bytes are declared and none sent, so the call that names this upload is refused as
  // incomplete.
  const QString unfinished = object_->openUpload(2);
  object_->invokeRaw(1, QStringLiteral("bytes_back"), QString(32, QChar('0')), QStringLiteral("{}"));
  object_->invokeRaw(2, QStringLiteral("bytes_back"), unfinished, QStringLiteral("{}"));
  // An upload of zero bytes is complete once opened, which leaves the header, a number instead of
  // a text, as the reason for refusal.
  object_->invokeRaw(3, QStringLiteral("bytes_back"), object_->openUpload(0), QStringLiteral(R"({"x-name":1})"));
  ASSERT_TRUE(answered(3));
  EXPECT_EQ(answers_[0].body, R"("yükleme bulunamadı")");
  EXPECT_EQ(answers_[1].body, R"("yükleme eksik")");
  EXPECT_EQ(answers_[2].body, R"("geçersiz istek başlıkları")");
  EXPECT_FALSE(host_->take_raw_answer(std::string(32, '0')));
}

TEST_F(BridgeObjectTest, EventsArriveAndANewDocumentDropsWhatTheOldOneLeft) {
  hub_->emit("account-switched", "\"p2\"");
  hub_->emit("accounts", std::nullopt);
  const QString upload = object_->openUpload(1);
  object_->invokeRaw(1, QStringLiteral("bytes_back"), object_->openUpload(0), QStringLiteral("{}"));
  // Waiting for the answer also delivers the two events emitted before the call, so they need no
  // wait of their own.
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(events_, (std::vector<std::string>{"account-switched \"p2\"", "accounts null"}));

  // Stands for a page load: the raw answer not yet taken and the open upload must both be gone
  // afterwards.
  object_->reattach();
  EXPECT_FALSE(host_->take_raw_answer(answers_[0].body));
  EXPECT_EQ(chunk(upload, "a"), "yükleme bulunamadı");
  hub_->emit("accounts", std::nullopt);
  object_->invoke(2, QStringLiteral("word"), QStringLiteral(R"({"w":"yeni"})"));
  ASSERT_TRUE(answered(2)) << "the new document is attached";
  // Two events from before and one from after: the new document gets each event once.
  EXPECT_EQ(events_.size(), 3u);
}

// Two windows' objects as the web channel has them: the main page's event
// reaches the kamera page's signal, the wrong way round is refused with its text.
TEST_F(BridgeObjectTest, AnEventGoesToTheOtherWindowsObjectOnlyAsTheRulesLetIt) {
  BridgeObject kamera(*host_, QStringLiteral("kamera"), nullptr);
  std::vector<std::string> seen;
  QObject::connect(&kamera, &BridgeObject::event, [&seen](const QString& name, const QVariant& payload) {
    seen.push_back(name.toStdString() + " " + payload.toString().toStdString());
  });
  // The empty text means the event was accepted. The same name sent from kamera to main is refused
  // below, so the direction counts as well as the name.
  EXPECT_EQ(object_->emitTo(QStringLiteral("kamera"), QStringLiteral("kamera-ana"), QStringLiteral(R"({"t":"durum"})")), "");
  EXPECT_EQ(kamera.emitTo(QStringLiteral("main"), QStringLiteral("kamera-ana"), QStringLiteral("{}")).toStdString(),
            bridge::EVENT_REFUSED_TEXT);
  EXPECT_EQ(kamera.emitTo(QStringLiteral("main"), QStringLiteral("kamera-pencere"), QStringLiteral("{")).toStdString(),
            bridge::EVENT_INVALID_TEXT);
  // Waits on `seen`, since answered() counts answers to calls and emitTo gives none.
  QElapsedTimer waited;
  waited.start();
  while (seen.empty() && waited.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(seen, (std::vector<std::string>{R"(kamera-ana {"t":"durum"})"}));
  EXPECT_TRUE(events_.empty()) << "nothing reached the main page";
}

}  // namespace
}  // namespace lumbrio::desktop::testing
