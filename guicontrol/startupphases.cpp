#include "startupphases.h"

#include "dbsession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
    FILE *file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return -1;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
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
    std::fprintf(stderr, "zv-phase %s %lld %ld %d %llu\n", name, us, residentKb(), loadedObjects(),
                 static_cast<unsigned long long>(zvdb::statementsSent()));
    std::fflush(stderr);
}

} // namespace zvstartup
