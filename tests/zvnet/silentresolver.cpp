// Preloaded into a host under test: a resolver that never answers a
// reverse look-up. Every getnameinfo call blocks for good, as one does
// against a name server that drops the queries.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int getnameinfo(const struct sockaddr *, socklen_t, char *, socklen_t, char *, socklen_t, int)
{
    for (;;)
        ::sleep(3600);
    return EAI_AGAIN;
}
