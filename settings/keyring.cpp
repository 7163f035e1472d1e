#include "settings/keyring.h"

#include "common/identity.h"
#include "data/connectionsettings.h"

#include <QEventLoop>
#include <QTimer>
#ifdef HALVRETON_KEYRING
#include <qt6keychain/keychain.h>
#endif

namespace halvreton::settings {

QString keyringEntry(const data::ConnectionSettings& settings)
{
    return settings.userName + u'@' + settings.dataSource;
}

QString keyringPlace(const QString& entry)
{
#ifdef Q_OS_WIN
    return QStringLiteral("the Credential Manager (generic credential \"") + entry + QStringLiteral("\")");
#else
    return QStringLiteral("the desktop's keyring (service \"") + programName + QStringLiteral("\", entry \"")
        + entry + QStringLiteral("\")");
#endif
}

void LateKeyringAnswer::arrive(const QString& password)
{
    m_password = password;
    Q_EMIT passwordArrived(password);
}

namespace {

QString notAnswered(std::chrono::milliseconds bound)
{
    return QStringLiteral("the keyring did not answer within %1 ms").arg(bound.count());
}

} // namespace

#ifdef HALVRETON_KEYRING

// Runs a keyring job until it finishes or the bound runs out. A job that is still waiting then goes
// on alone and deletes itself when it ends.
class KeyringWait {
public:
    // Whether the job finished within the bound; its error, if any, in `problem`.
    static bool run(QKeychain::Job* job, std::chrono::milliseconds bound, QString& problem)
    {
        QEventLoop loop;
        bool finished = false;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            if (job->error() != QKeychain::NoError)
                problem = job->errorString();
            loop.quit();
        });
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        job->start();
        if (!finished)
            loop.exec();
        if (!finished)
            problem = notAnswered(bound);
        return finished;
    }

    static std::unique_ptr<LateKeyringAnswer> awaitLater(QKeychain::ReadPasswordJob* job)
    {
        auto late = std::make_unique<LateKeyringAnswer>();
        QObject::connect(job, &QKeychain::Job::finished, late.get(), [job, answer = late.get()] {
            if (job->error() == QKeychain::NoError && !job->textData().isEmpty())
                answer->arrive(job->textData());
        });
        return late;
    }
};

KeyringAnswer readStoredPassword(const data::ConnectionSettings& settings, std::chrono::milliseconds bound)
{
    auto* job = new QKeychain::ReadPasswordJob(programName);
    job->setKey(keyringEntry(settings));
    KeyringAnswer answer;
    if (!KeyringWait::run(job, bound, answer.problem)) {
        answer.late = KeyringWait::awaitLater(job);
    } else if (answer.problem.isEmpty()) {
        if (job->textData().isEmpty())
            answer.problem = QStringLiteral("the stored password is empty");
        else
            answer.password = job->textData();
    }
    return answer;
}

KeyringStore storePassword(
    const data::ConnectionSettings& settings, const QString& password, std::chrono::milliseconds bound)
{
    auto* job = new QKeychain::WritePasswordJob(programName);
    job->setKey(keyringEntry(settings));
    job->setTextData(password);
    KeyringStore store;
    if (!KeyringWait::run(job, bound, store.problem))
        store.outcome = KeyringStore::Outcome::Unconfirmed;
    else if (!store.problem.isEmpty())
        store.outcome = KeyringStore::Outcome::Refused;
    return store;
}

#else

// A build without the keyring library: no keyring answers, at once.
namespace {
const QString noKeyring = QStringLiteral("this build of the program has no keyring library");
}

KeyringAnswer readStoredPassword(const data::ConnectionSettings&, std::chrono::milliseconds)
{
    return { std::nullopt, noKeyring, nullptr };
}

KeyringStore storePassword(const data::ConnectionSettings&, const QString&, std::chrono::milliseconds)
{
    return { KeyringStore::Outcome::Refused, noKeyring };
}

#endif

} // namespace halvreton::settings
