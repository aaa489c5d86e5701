// shellreveal <path>: opens the file in the program the desktop associates
// with its type and ends; the exit code says whether that worked (0), the
// file is missing (1), there is no opener (2), the opener failed (3) or no
// program is set up for the file's type (4). The reason of a failure goes to
// standard error.

#include "shellreveal.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const shellreveal::Request request = shellreveal::parseArguments(QCoreApplication::arguments());
    if (!request.error.isEmpty()) {
        std::fprintf(stderr, "shellreveal: %s\n", request.error.toLocal8Bit().constData());
        return shellreveal::NoFile;
    }
    QString error;
    const int code = shellreveal::open(request.path, 3000, &error);
    if (code != shellreveal::Opened)
        std::fprintf(stderr, "shellreveal: %s\n", error.toLocal8Bit().constData());
    return code;
}
