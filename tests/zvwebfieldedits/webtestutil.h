#pragma once

#include <QString>
#include <QVariant>

class QWebEnginePage;
class QWidget;

// What the web field-editor tests share: the start on an X screen of their
// own, page values read through scripts, and waits that give up.
namespace zvwebtest {

// Starts the test again on a private Xvfb screen (once: the marker variable
// tells the second start), with the web engine's settings for tests; call
// before the application exists.
void prepareWebEngineProcess(int argc, char **argv, const char *marker);

// The value of a page expression (QVariant() when the page did not answer).
QVariant pageValue(QWebEnginePage *page, const QString &expression);

// Polls the expression until it equals the expected value or the time
// limit passes (a minute: the page's render process starts and answers in
// seconds on a loaded machine); the last value read.
QVariant waitForPageValue(QWebEnginePage *page, const QString &expression, const QVariant &expected,
                          int timeLimit = 60000);

// Lets the event loop run for a while (page paints, channel messages).
void settle(int ms);

} // namespace zvwebtest
