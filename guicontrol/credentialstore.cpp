// The passwords of the user's own project list in the operating system's
// credential store (the Secret Service on Linux, through QtKeychain). With
// no store answering nothing is kept, and the callers say so in the log.
#include "baseguicontroller.h"

#include "log.h"

#include <QEventLoop>

#ifdef ZV_HAVE_QTKEYCHAIN
#include <qt5keychain/keychain.h>
#endif

namespace {

const char serviceName[] = "ZV project list";

#ifdef ZV_HAVE_QTKEYCHAIN
// Runs a job to its end in a local event loop (the store answers over D-Bus).
void runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}
#endif

} // namespace

QString BaseGuiController::readStoredPassword(const QString &projectName)
{
#ifdef ZV_HAVE_QTKEYCHAIN
    QKeychain::ReadPasswordJob job(QString::fromLatin1(serviceName));
    job.setInsecureFallback(false);
    job.setKey(projectName);
    runJob(job);
    if (job.error() == QKeychain::NoError)
        return job.textData();
    if (job.error() != QKeychain::EntryNotFound)
        ZV_LOG(Log::Messages) << "BaseGuiController::Credential store not read:" << job.errorString();
#else
    Q_UNUSED(projectName)
#endif
    return QString();
}

bool BaseGuiController::storePassword(const QString &projectName, const QString &password)
{
#ifdef ZV_HAVE_QTKEYCHAIN
    if (password.isEmpty()) {
        QKeychain::DeletePasswordJob job(QString::fromLatin1(serviceName));
        job.setInsecureFallback(false);
        job.setKey(projectName);
        runJob(job);
        return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    }
    QKeychain::WritePasswordJob job(QString::fromLatin1(serviceName));
    job.setInsecureFallback(false);
    job.setKey(projectName);
    job.setTextData(password);
    runJob(job);
    if (job.error() == QKeychain::NoError)
        return true;
    ZV_LOG(Log::ErrorMessages) << "BaseGuiController::Credential store not written:" << job.errorString();
    return false;
#else
    Q_UNUSED(projectName)
    return password.isEmpty();
#endif
}
