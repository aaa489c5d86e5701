// Loads the settings the way a program of the platform does at start-up and
// prints the two data storages it ended with, one per line. The storage
// test copies this program into directory trees of its own making, because
// the platform storage is searched for from the program's own directory.

#include "projectsettings.h"
#include "systemutils.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SystemUtils utils;
    globalProjectSettings.loadSettings(QStringLiteral("ZvProbeOrg"), QStringLiteral("ZvProbe"), QString());
    std::printf("%s\n%s\n", qPrintable(globalProjectSettings.getDataDir(0)),
                qPrintable(globalProjectSettings.getDataDir(1)));
    return 0;
}
