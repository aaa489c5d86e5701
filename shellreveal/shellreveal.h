#pragma once

#include <QString>
#include <QStringList>

namespace shellreveal {

// Exit codes of the program.
enum ExitCode {
    Opened = 0,
    NoFile = 1,       // no argument, or the file does not exist or is not a file
    NoOpener = 2,     // the desktop's opener (xdg-open) is not installed
    OpenFailed = 3,   // the opener ran and failed (the program for the type failed, ...)
    NoProgram = 4     // no program is set up to open files of this type
};

struct Request
{
    QString path;     // absolute, cleaned
    QString error;    // set when the arguments are not usable
};

// Reads the command line (the program's name first): one argument, the path
// of an existing file, relative to the current directory or absolute; a
// path with back slashes that names no file is tried with forward ones.
// Further arguments are ignored.
Request parseArguments(const QStringList &arguments);

// The program and its arguments that open the file: the opener gets the
// path as one argument, so no character of it is interpreted by a shell.
QString openerProgram();
QStringList openerArguments(const QString &path);

// Runs the opener and gives the exit code of this program and, on failure,
// the reason in error. Without a desktop environment xdg-open runs the
// associated program in the foreground and ends only with it: an opener
// still running after settleMs has started the program, which then goes on
// on its own (this program does not wait for it).
int open(const QString &path, int settleMs, QString *error);

} // namespace shellreveal
