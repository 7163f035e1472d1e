#include "app/passwordstore.h"

#include "data/connectionsettings.h"

#include <QEventLoop>
#include <QTimer>
#ifdef HALVRETON_KEYRING
#include <qt6keychain/keychain.h>
#endif

namespace halvreton::app {

QString keyringEntry(const data::ConnectionSettings& settings)
{
    return settings.userName + u'@' + settings.dataSource;
}

#ifdef HALVRETON_KEYRING

namespace {

const QString keyringService = QStringLiteral("Halvreton");

// Runs a keyring job until it finishes or the bound runs out; the keyring's reason for a failure, or
// an empty text. A job that is still waiting then goes on alone and deletes itself when it ends.
template <typename Job, typename Finished>
QString runBounded(Job* job, std::chrono::milliseconds bound, Finished onFinished)
{
    QEventLoop loop;
    QString problem = QStringLiteral("the keyring did not answer within %1 ms").arg(bound.count());
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job*) {
        if (job->error() == QKeychain::NoError) {
            problem.clear();
            onFinished(job);
        } else {
            problem = job->errorString();
        }
        loop.quit();
    });
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    return problem;
}

} // namespace

KeyringAnswer readStoredPassword(const data::ConnectionSettings& settings, std::chrono::milliseconds bound)
{
    auto* job = new QKeychain::ReadPasswordJob(keyringService);
    job->setKey(keyringEntry(settings));
    KeyringAnswer answer;
    answer.problem = runBounded(
        job, bound, [&](QKeychain::ReadPasswordJob* read) { answer.password = read->textData(); });
    return answer;
}

QString storePassword(
    const data::ConnectionSettings& settings, const QString& password, std::chrono::milliseconds bound)
{
    auto* job = new QKeychain::WritePasswordJob(keyringService);
    job->setKey(keyringEntry(settings));
    job->setTextData(password);
    return runBounded(job, bound, [](QKeychain::WritePasswordJob*) {});
}

#else

// A build without the keyring library: no keyring answers, at once.
namespace {
const QString noKeyring = QStringLiteral("this build of the program has no keyring library");
}

KeyringAnswer readStoredPassword(const data::ConnectionSettings&, std::chrono::milliseconds)
{
    return { std::nullopt, noKeyring };
}

QString storePassword(const data::ConnectionSettings&, const QString&, std::chrono::milliseconds)
{
    return noKeyring;
}

#endif

} // namespace halvreton::app
