// The passwords of the user's own project list in the operating system's
// credential store (the Secret Service on Linux, through QtKeychain). With
// no store answering nothing is kept, and the callers say so in the log.
#include "credentialstore.h"

#include "baseguicontroller.h"

#include "log.h"

#include <QEventLoop>

#include <atomic>
#include <thread>

#include <dlfcn.h>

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

void zvcredentials::prepareStore()
{
#ifdef ZV_HAVE_QTKEYCHAIN
    static std::atomic_bool started{false};
    if (started.exchange(true))
        return;
    // The store's client (libsecret) talks over GLib's D-Bus: its shared
    // session connection, made here, is the one the reads take. GLib is
    // opened by name, as the keychain's own client does, so that the
    // program links nothing more for it.
    std::thread([] {
        void *gio = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (!gio)
            return;
        using BusGetSync = void *(*)(int busType, void *cancellable, void **error);
        using ErrorFree = void (*)(void *error);
        const auto busGetSync = reinterpret_cast<BusGetSync>(dlsym(gio, "g_bus_get_sync"));
        const auto errorFree = reinterpret_cast<ErrorFree>(dlsym(gio, "g_error_free"));
        if (!busGetSync || !errorFree)
            return;
        void *error = nullptr;
        const int sessionBus = 2; // G_BUS_TYPE_SESSION
        // The connection is kept to the end (GLib holds its shared bus only
        // while someone references it), as the store's client would keep it.
        if (!busGetSync(sessionBus, nullptr, &error) && error)
            errorFree(error);
    }).detach();
#endif
}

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
