/*
 * Replaces the running process with sh, which runs the script with the caller's whole argv
 * appended as the command.
 */
#include "xserver.h"

#include <QByteArray>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace zvtest {

QString privateXServerScript()
{
    QString source = qEnvironmentVariable("ZV_SOURCE_DIR");
    if (source.isEmpty())
        source = QStringLiteral(ZV_TEST_SOURCE_ROOT);
    return source + QStringLiteral("/scripts/xvfb-private.sh");
}

void execOnPrivateXServer(const char *screen, int argc, char **argv)
{
    const QByteArray script = privateXServerScript().toLocal8Bit();
    // Passed after -s as one argument, spaces included; it and script stay named locals because
    // args holds bare pointers into them until the exec.
    const QByteArray serverArgs = QByteArray("-screen 0 ") + screen;
    std::vector<char *> args{const_cast<char *>("sh"), const_cast<char *>(script.constData()),
                             const_cast<char *>("-s"), const_cast<char *>(serverArgs.constData())};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("sh", args.data());
    perror("execvp sh xvfb-private.sh");
    // Reached only when execvp fails; ends without atexit handlers or static destructors.
    _exit(2);
}

} // namespace zvtest
