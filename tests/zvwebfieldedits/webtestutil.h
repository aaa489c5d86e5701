#pragma once

#include <QString>
#include <QVariant>

class FieldEditCreator;
class QSize;
class QWebEnginePage;
class QWidget;

namespace zvtest {
class TestDatabase;
}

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

// The demo database opened with the editor's creator registered ahead of
// the plug-in files, and a host widget of the size for the editors
// (shown, and exposed when waitExposed is set); false with the reason.
bool openDemoWithHost(zvtest::TestDatabase &db, FieldEditCreator *creator, const QSize &size, bool show,
                      bool waitExposed, QWidget **host, QString *error);

// The host deleted and the default connection closed.
void closeDemo(QWidget *host);

} // namespace zvwebtest
