// qtkeychain's asynchronous jobs, each awaited on a local QEventLoop.
#include "apps/desktop/store/keychain/keychain_credential_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <sodium.h>

#include <utility>

namespace lumbrio::store {
namespace {

// Starts the job and waits for its finished signal.
void run(QKeychain::Job& job, const QString& user) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.setKey(user);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

CredentialError error_of(const QKeychain::Job& job) {
  const auto kind =
      job.error() == QKeychain::EntryNotFound ? CredentialError::Kind::not_found : CredentialError::Kind::failed;
  return {kind, job.errorString().toStdString()};
}

class KeychainEntry final : public CredentialEntry {
 public:
  KeychainEntry(QString service, QString user) : service_(std::move(service)), user_(std::move(user)) {}

  CredentialResult<SecretBytes> read_secret() override {
    QKeychain::ReadPasswordJob job(service_);
    run(job, user_);
    if (job.error() != QKeychain::NoError) return error_of(job);
    // The job's own buffer, shared rather than copied: the only copy on our
    // side, zeroed once the secret is out.
    const QByteArray utf8 = job.binaryData();
    auto secret = SecretBytes::copy_of(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    sodium_memzero(const_cast<char*>(utf8.constData()), static_cast<std::size_t>(utf8.size()));
    return secret;
  }

  CredentialResult<> write_secret(std::string_view secret) override {
    QKeychain::WritePasswordJob job(service_);
    QString text = QString::fromUtf8(secret.data(), static_cast<qsizetype>(secret.size()));
    job.setTextData(text);
    sodium_memzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    run(job, user_);
    if (job.error() != QKeychain::NoError) return error_of(job);
    return {};
  }

  CredentialResult<> delete_secret() override {
    QKeychain::DeletePasswordJob job(service_);
    run(job, user_);
    if (job.error() != QKeychain::NoError) return error_of(job);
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
  // Without an application object there is no event loop to run the jobs on.
  if (!QCoreApplication::instance() || service.empty() || user.empty()) return nullptr;
  return std::make_unique<KeychainEntry>(qstring(service), qstring(user));
}

}  // namespace lumbrio::store
