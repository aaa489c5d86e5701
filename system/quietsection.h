#pragma once

#include "zvsystem_global.h"

#include <QString>

// A quiet section: while one runs on the GUI thread (a view painting its
// cells, a model answering data()), no message box opens. The message
// functions of SystemUtils log a message and count it instead, a question
// answers -1 (no button pressed), and the database layer does not ask to
// reconnect (the failing statement fails at once). The code that opened the
// section looks at whether anything was kept back and deals with the failure
// later, where a dialog may open (a queued reload, say). Sections nest.
class ZVSYSTEM_EXPORT QuietSection
{
public:
    QuietSection();
    ~QuietSection();
    QuietSection(const QuietSection &) = delete;
    QuietSection &operator=(const QuietSection &) = delete;

    // Whether a message or a question was kept back while this section ran.
    bool suppressedAny() const;

    // Whether any quiet section runs now.
    static bool isQuiet();
    // Messages and questions kept back by every section since the start.
    static int suppressedCount();
    // Counts and logs one kept-back message ("what" says which).
    static void noteSuppressed(const QString &what);
    // The program is ending (its user refused to restore the lost database
    // connection): from now on every message is kept back as inside a
    // section, to the end of the program. What ends it has told why.
    static void keepQuietToTheEnd();

private:
    int suppressedAtStart = 0;
};
