#include "startupphases.h"

#include "dbsession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <unistd.h>

namespace zvstartup {

namespace {

bool readEnabled()
{
    const char *value = std::getenv("ZV_STARTUP_PHASES");
    return value && *value && std::strcmp(value, "0") != 0;
}

} // namespace

bool phasesEnabled()
{
    static const bool enabled = readEnabled();
    return enabled;
}

long residentKb()
{
    // The file is kept open and read again from its start: a phase line
    // costs a read, not a path walk, an open and a stream (the phases come
    // a few milliseconds apart inside the login they measure).
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0)
        return -1;
    char text[128];
    const ssize_t length = ::pread(statm, text, sizeof text - 1, 0);
    if (length <= 0)
        return -1;
    text[length] = '\0';
    char *end = nullptr;
    std::strtol(text, &end, 10);
    if (end == text)
        return -1;
    char *after = nullptr;
    const long resident = std::strtol(end, &after, 10);
    if (after == end)
        return -1;
    static const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
    return resident * pageKb;
}

long heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

int loadedObjects()
{
    int count = 0;
    dl_iterate_phdr([](dl_phdr_info *, size_t, void *data) {
        ++*static_cast<int *>(data);
        return 0;
    }, &count);
    return count;
}

void phase(const char *name)
{
    if (!phasesEnabled())
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long us = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    // The processor time of the thread the phase is written from (the GUI
    // thread): what a phase costs apart from its waits.
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    const long long cpuUs = static_cast<long long>(cpu.tv_sec) * 1000000 + cpu.tv_nsec / 1000;
    std::fprintf(stderr, "zv-phase %s %lld %ld %d %llu %lld\n", name, us, residentKb(), loadedObjects(),
                 static_cast<unsigned long long>(zvdb::statementsSent()), cpuUs);
    std::fflush(stderr);
}

} // namespace zvstartup
