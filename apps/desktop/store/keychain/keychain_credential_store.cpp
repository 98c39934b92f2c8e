// qtkeychain's asynchronous jobs, all run on the application's thread.
//
// qtkeychain hands every job to one executor object on the thread that made
// it first (the application's) and calls back into the job from there, by
// queued slots that run after the job said it finished. A job made and
// awaited on another thread (a command on the blocking pool adding an
// account) was gone by then: the executor called through a dangling pointer.
// So a job is made, started and deleted on the application's thread only;
// another thread hands it over and waits for what it found.
#include "apps/desktop/store/keychain/keychain_credential_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <sodium.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

namespace lumbrio::store {
namespace {

// A keyring that asks the user to unlock it may take a while; a loop that has
// ended never answers, and the caller must not wait for it for good.
constexpr auto KEYRING_WAIT = std::chrono::minutes(2);
constexpr std::string_view NO_ANSWER = "anahtarlık yanıt vermedi";

// What a finished job found, copied out before the job goes.
struct Outcome {
  QKeychain::Error error = QKeychain::NoError;
  std::string text;
  SecretBytes secret;
};

using MakeJob = std::function<QKeychain::Job*()>;

// On the application's thread: makes the job and starts it; `done` hears it
// finish, before the job deletes itself.
void start_job(const MakeJob& make, const QString& user, std::function<void(Outcome)> done) {
  QKeychain::Job* job = make();
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(user);
  QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* finished) {
    Outcome outcome{.error = finished->error(), .text = finished->errorString().toStdString(), .secret = {}};
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished); read && outcome.error == QKeychain::NoError) {
      // The job's own buffer, shared rather than copied: the only copy on
      // our side, zeroed once the secret is out.
      const QByteArray utf8 = read->binaryData();
      outcome.secret = SecretBytes::copy_of(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
      sodium_memzero(const_cast<char*>(utf8.constData()), static_cast<std::size_t>(utf8.size()));
    }
    done(std::move(outcome));
  });
  job->start();
}

Outcome run(MakeJob make, const QString& user) {
  QCoreApplication* app = QCoreApplication::instance();
  if (QThread::currentThread() == app->thread()) {
    // Before the application's loop runs (the start), or inside it: a loop of its own.
    Outcome outcome;
    QEventLoop loop;
    start_job(make, user, [&](Outcome found) {
      outcome = std::move(found);
      loop.quit();
    });
    loop.exec();
    return outcome;
  }
  // Shared: the answer may come after the caller stopped waiting.
  auto answer = std::make_shared<std::promise<Outcome>>();
  auto found = answer->get_future();
  QMetaObject::invokeMethod(
      app, [answer, make = std::move(make), user] { start_job(make, user, [answer](Outcome o) { answer->set_value(std::move(o)); }); },
      Qt::QueuedConnection);
  if (found.wait_for(KEYRING_WAIT) != std::future_status::ready) {
    return Outcome{.error = QKeychain::OtherError, .text = std::string(NO_ANSWER), .secret = {}};
  }
  return found.get();
}

CredentialError error_of(const Outcome& outcome) {
  const auto kind = outcome.error == QKeychain::EntryNotFound ? CredentialError::Kind::not_found : CredentialError::Kind::failed;
  return {kind, outcome.text};
}

class KeychainEntry final : public CredentialEntry {
 public:
  KeychainEntry(QString service, QString user) : service_(std::move(service)), user_(std::move(user)) {}

  CredentialResult<SecretBytes> read_secret() override {
    auto outcome = run([service = service_] { return new QKeychain::ReadPasswordJob(service); }, user_);
    if (outcome.error != QKeychain::NoError) return error_of(outcome);
    return std::move(outcome.secret);
  }

  CredentialResult<> write_secret(std::string_view secret) override {
    auto text = std::make_shared<QString>(QString::fromUtf8(secret.data(), static_cast<qsizetype>(secret.size())));
    const auto outcome = run(
        [service = service_, text] {
          auto* job = new QKeychain::WritePasswordJob(service);
          job->setTextData(*text);
          sodium_memzero(text->data(), static_cast<std::size_t>(text->size()) * sizeof(QChar));
          return job;
        },
        user_);
    if (outcome.error != QKeychain::NoError) return error_of(outcome);
    return {};
  }

  CredentialResult<> delete_secret() override {
    const auto outcome = run([service = service_] { return new QKeychain::DeletePasswordJob(service); }, user_);
    if (outcome.error != QKeychain::NoError) return error_of(outcome);
    return {};
  }

 private:
  QString service_;
  QString user_;
};

QString qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::unique_ptr<CredentialEntry> KeychainCredentialStore::entry(std::string_view service, std::string_view user) {
  // Without an application object there is no thread to run the jobs on.
  if (!QCoreApplication::instance() || service.empty() || user.empty()) return nullptr;
  return std::make_unique<KeychainEntry>(qstring(service), qstring(user));
}

}  // namespace lumbrio::store
