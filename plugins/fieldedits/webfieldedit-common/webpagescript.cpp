#include "webpagescript.h"

#include "log.h"
#include "systemutils.h"

#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <memory>

namespace zvwebfieldedit {

QString jsStringContents(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        case '/':
            // "</script>" inside a literal of an inline script would end it.
            if (i > 0 && text.at(i - 1) == QLatin1Char('<'))
                out += QLatin1String("\\/");
            else
                out += c;
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString scriptWithText(const QString &pattern, const QString &text)
{
    // Not QString::arg: a "%2" inside the text must stay as it is.
    QString script = pattern;
    const int at = script.indexOf(QLatin1String("%1"));
    if (at >= 0)
        script.replace(at, 2, jsStringContents(text));
    return script;
}

namespace {

// One local loop that ends on the first of the given answer, the page's
// render process ending, the page's deletion and the time limit.
WaitEnd waitOn(QWebEnginePage *page, const std::shared_ptr<bool> &answered, QEventLoop &loop, int timeLimit)
{
    if (*answered)
        return WaitEnd::Answered;
    WaitEnd end = WaitEnd::Answered;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&]() {
        end = WaitEnd::TimedOut;
        loop.quit();
    });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, &loop, [&]() {
        end = WaitEnd::RendererDied;
        loop.quit();
    });
    QObject::connect(page, &QObject::destroyed, &loop, [&]() {
        end = WaitEnd::PageGone;
        loop.quit();
    });
    limit.start(timeLimit);
    loop.exec();
    if (*answered)
        return WaitEnd::Answered;
    return end;
}

} // namespace

WaitEnd runPageScript(QWebEnginePage *page, const QString &script, bool wait, QVariant *result, int timeLimit)
{
    if (!page)
        return WaitEnd::PageGone;
    if (!wait) {
        page->runJavaScript(script);
        return WaitEnd::Answered;
    }
    // The callback may come after this wait gave up (or never): it then
    // writes only into the shared state, never into this frame.
    auto answered = std::make_shared<bool>(false);
    auto value = std::make_shared<QVariant>();
    auto loop = std::make_shared<QPointer<QEventLoop>>();
    page->runJavaScript(script, [answered, value, loop](const QVariant &v) {
        *answered = true;
        *value = v;
        if (*loop)
            (*loop)->quit();
    });
    QEventLoop localLoop;
    *loop = &localLoop;
    const WaitEnd end = waitOn(page, answered, localLoop, timeLimit);
    *loop = nullptr;
    if (end == WaitEnd::Answered && result)
        *result = *value;
    return end;
}

WaitEnd waitForLoad(QWebEngineView *view, int timeLimit)
{
    if (!view || !view->page())
        return WaitEnd::PageGone;
    auto answered = std::make_shared<bool>(false);
    QEventLoop loop;
    QObject::connect(view, &QWebEngineView::loadFinished, &loop, [answered, &loop](bool) {
        *answered = true;
        loop.quit();
    });
    return waitOn(view->page(), answered, loop, timeLimit);
}

void prepareDefaultProfile()
{
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    if (!systemUtils)
        return;
    const QString storage = systemUtils->getTmpDir(true) + QStringLiteral("/storage");
    if (profile->cachePath() != storage)
        profile->setCachePath(storage);
    if (profile->persistentStoragePath() != storage)
        profile->setPersistentStoragePath(storage);
}
void PageScripts::note(WaitEnd end, const char *what)
{
    last = end;
    if (end != WaitEnd::Answered)
        ZV_LOG(Log::ErrorMessages) << QString::fromLatin1(owner) + QStringLiteral("::") + QString::fromLatin1(what)
                                   << waitEndName(end);
}

WaitEnd PageScripts::run(const QString &script, bool wait)
{
    scripts.append(script);
    const std::shared_ptr<bool> ownerAlive = alive;
    const WaitEnd end = runPageScript(page, script, wait);
    if (!*ownerAlive)
        return WaitEnd::PageGone;
    if (wait)
        note(end, "a page script ended:");
    return end;
}

bool PageScripts::pull(const QString &script, bool pageHasChanges, QString *text)
{
    if (!page)
        return false;
    scripts.append(script);
    if (pageHasChanges) {
        runPageScript(page, script, false);
        return false;
    }
    QVariant value;
    const std::shared_ptr<bool> ownerAlive = alive;
    const WaitEnd end = runPageScript(page, script, true, &value);
    if (!*ownerAlive)
        return false;
    note(end, "a page script ended:");
    if (end != WaitEnd::Answered || value.type() != QVariant::String)
        return false;
    *text = value.toString();
    return true;
}

void PageScripts::setLoadEnd(WaitEnd end)
{
    note(end, "the page load ended:");
}

const char *waitEndName(WaitEnd end)
{
    switch (end) {
    case WaitEnd::Answered: return "answered";
    case WaitEnd::RendererDied: return "render process ended";
    case WaitEnd::PageGone: return "page deleted";
    case WaitEnd::TimedOut: return "time limit";
    }
    return "";
}

PageFieldEdit::PageFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent,
                             const char *owner)
    : FieldEdit(fieldInfo, changesChecker, parent),
      scripts(owner)
{
}

QWidget *PageFieldEdit::widget() const
{
    return frame.data();
}

QList<QWidget *> PageFieldEdit::widgets() const
{
    QList<QWidget *> list;
    list << frame.data() << webView.data();
    return list;
}

void PageFieldEdit::prepare()
{
    FieldEdit::prepare();
    if (changesFlag) {
        changesFlag = false;
        FieldEdit::setChanged(true);
    }
}

void PageFieldEdit::storeText(const QString &text)
{
    fieldInfo.currentValue = text;
    fieldInfo.currentView = text;
}

QString PageFieldEdit::storedText() const
{
    return fieldInfo.currentValue.toString();
}

void PageFieldEdit::takePageChanges(bool pageHasChanges)
{
    if (pageHasChanges == changesFlag)
        return;
    changesFlag = pageHasChanges;
    FieldEdit::setChanged(pageHasChanges);
}

FieldInfo PageFieldEdit::fieldWithPageText(const char *pullScript) const
{
    const FieldInfo before = FieldEdit::getField();
    const QPointer<const QObject> self(this);
    QString text;
    const bool pulled = scripts.pull(QString::fromLatin1(pullScript), changesFlag, &text);
    if (!self)
        return before;
    if (pulled)
        const_cast<PageFieldEdit *>(this)->storeText(text);
    return FieldEdit::getField();
}

void PageFieldEdit::releasePage()
{
    if (channel)
        channel->deregisterObject(this);
    if (webPage)
        webPage->deleteLater();
    if (webView)
        webView->deleteLater();
    delete frame.data();
}

} // namespace zvwebfieldedit
