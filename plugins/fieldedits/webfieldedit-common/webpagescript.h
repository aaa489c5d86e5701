#pragma once
// What the two web-engine field editors (the script editor and the HTML
// editor) share: page scripts with an argument, the waits for a page load
// and for a script's answer, the web-engine profile they set up and the
// page-side web-channel API they give their pages, and the field editor
// both are (PageFieldEdit).
//
// Every wait runs a local event loop (the callers must expect re-entry) and
// ends on the first of: the awaited answer, the end of the page's render
// process, the deletion of the page, or a time limit; a render process that
// crashed or hangs therefore never freezes the form that waits.

#include "fieldedits/fieldedit.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QFrame>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

class QVBoxLayout;
class QWebChannel;

namespace zvwebfieldedit {

// Why a wait ended.
enum class WaitEnd {
    Answered,     // the load finished or the script's result arrived
    RendererDied, // the page's render process ended (crash, kill, out of memory)
    PageGone,     // the page was deleted while the wait ran
    TimedOut      // the time limit passed first
};

// Time limits of the waits, in milliseconds.
constexpr int loadTimeLimit = 30000;
constexpr int scriptTimeLimit = 10000;

// The contents of a single-quoted JavaScript string literal that evaluates
// to the text unchanged: backslashes, both quotes, line and paragraph
// separators, carriage returns, tabs and the other control characters are
// escaped; "</" is written "<\/" so that the text cannot close a script
// element of a page either.
QString jsStringContents(const QString &text);

// The pattern with %1 filled by the escaped text, for a pattern whose %1
// stands inside single quotes ("letSearch('%1');").
QString scriptWithText(const QString &pattern, const QString &text);

// Runs the script on the page. Without waiting it returns at once
// (Answered); with waiting it returns when the page has evaluated the script
// or the wait ended otherwise. result, when given, receives the script's
// value when it answered.
WaitEnd runPageScript(QWebEnginePage *page, const QString &script, bool wait, QVariant *result = nullptr,
                      int timeLimit = scriptTimeLimit);

// Waits until the view reports the end of its current load (successful or
// not).
WaitEnd waitForLoad(QWebEngineView *view, int timeLimit = loadTimeLimit);

// The default web-engine profile as the editors want it: persistent cookies
// forced, cache and persistent storage in "<process temporary dir>/storage".
void prepareDefaultProfile();


// A readable name of a wait's end for the log.
const char *waitEndName(WaitEnd end);

// The page scripts of one editor: run on its page, the end of the last
// wait kept and every script listed (what the tests read), a failed wait
// logged with the editor's name.
//
// A wait runs a local event loop, in which a handler may delete the editor
// that owns these scripts (the form closed, a form script): a wait that
// comes back to a deleted owner touches nothing of it and answers PageGone,
// and pull answers false.
class PageScripts
{
public:
    explicit PageScripts(const char *owner) : owner(owner) {}
    ~PageScripts() { *alive = false; }
    PageScripts(const PageScripts &) = delete;
    PageScripts &operator=(const PageScripts &) = delete;

    void setPage(QWebEnginePage *webPage) { page = webPage; }
    WaitEnd run(const QString &script, bool wait = true);
    // The pull of the field's text: waited while the page reports no
    // changes, only started otherwise. True, with the text, when the page
    // answered with one.
    bool pull(const QString &script, bool pageHasChanges, QString *text);
    // The end of the page load, as the last wait.
    void setLoadEnd(WaitEnd end);

    WaitEnd lastWaitEnd() const { return last; }
    QStringList log() const { return scripts; }

private:
    void note(WaitEnd end, const char *what);

    const char *owner;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    QPointer<QWebEnginePage> page;
    WaitEnd last = WaitEnd::Answered;
    QStringList scripts;
};

// The field editor a web editor is: a frame holding the web-engine view of
// its page, the page's channel with the editor on it, the field's text as
// the page reads and writes it, the page's word on unsaved changes and the
// page scripts. The editor builds frame, view, page and channel and
// releases them in its destructor (releasePage). This class has no
// meta-object of its own (no Q_OBJECT) and declares no slots: each editor
// declares the signals and slots its page and the scripts call and
// forwards them here, so that its meta-object stays a FieldEdit's with the
// editor's own methods after it.
class PageFieldEdit : public FieldEdit
{
public:
    // owner names the editor in the page scripts' log lines.
    PageFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent, const char *owner);

    QWebEngineView *view() const { return webView.data(); }
    bool hasChanges() const { return changesFlag; }
    // How the last waited page script (or the page load) ended.
    WaitEnd lastWaitEnd() const { return scripts.lastWaitEnd(); }
    // Every page script handed to the page, in order (the tests read it).
    QStringList scriptLog() const { return scripts.log(); }

    QWidget *widget() const override;
    QList<QWidget *> widgets() const override;
    // A change the page reported and the editor has not yet passed on
    // reaches the data now.
    void prepare() override;

protected:
    // The page's setText and getText: the text is the field's value and view.
    void storeText(const QString &text);
    QString storedText() const;
    // The page's setChanges: a new word on unsaved changes is reported.
    void takePageChanges(bool pageHasChanges);
    // The field, with the text the pull script brought from the page first
    // (see PageScripts::pull). An editor deleted while the pull waited
    // gives the field as it stood before the pull.
    FieldInfo fieldWithPageText(const char *pullScript) const;
    // The channel leaves the editor, page and view go later, the frame now.
    void releasePage();

    QPointer<QFrame> frame;
    QVBoxLayout *layout = nullptr;
    QPointer<QWebEngineView> webView;
    QPointer<QWebEnginePage> webPage;
    QWebChannel *channel = nullptr;
    bool changesFlag = false;
    mutable PageScripts scripts;
};

} // namespace zvwebfieldedit
