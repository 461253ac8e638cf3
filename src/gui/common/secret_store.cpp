/*
 * Makes QtKeychain's asynchronous jobs look like plain calls: each method sets up a job on the
 * stack, and RunJob waits for it in a local event loop.
 */
#include "gui/common/secret_store.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace vestrel {
namespace {

const QString kService = QStringLiteral("Vestrel");

// Runs a keyring job to its end; true when it succeeded.
bool RunJob(QKeychain::Job& job) {
    // The caller still reads the stack-allocated job afterwards, so it must not delete itself.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Clicks and keys wait, so they cannot start another call meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error() == QKeychain::NoError;
}

} // namespace

std::optional<QString> KeyringStore::Read(const QString& key) {
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(key);
    if (!RunJob(job)) {
        return std::nullopt;
    }
    return job.textData();
}

bool KeyringStore::Write(const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob job(kService);
    job.setKey(key);
    job.setTextData(secret);
    return RunJob(job);
}

void KeyringStore::Remove(const QString& key) {
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(key);
    RunJob(job);
}

} // namespace vestrel
