#include "quietsection.h"

#include "log.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Quiet sections are opened and asked about on the GUI thread only: a
// message from another thread is never shown by SystemUtils anyway.
int depth = 0;
int suppressed = 0;
bool quietToTheEnd = false;

bool onMainThread()
{
    return !QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

QuietSection::QuietSection()
{
    if (!onMainThread())
        return;
    ++depth;
    suppressedAtStart = suppressed;
}

QuietSection::~QuietSection()
{
    if (onMainThread() && depth > 0)
        --depth;
}

bool QuietSection::suppressedAny() const
{
    return suppressed != suppressedAtStart;
}

bool QuietSection::isQuiet()
{
    return (depth > 0 || quietToTheEnd) && onMainThread();
}

void QuietSection::keepQuietToTheEnd()
{
    quietToTheEnd = true;
}

int QuietSection::suppressedCount()
{
    return suppressed;
}

void QuietSection::noteSuppressed(const QString &what)
{
    ++suppressed;
    ZV_LOG(Log::ErrorMessages) << "QuietSection::Kept back:" << what;
}
