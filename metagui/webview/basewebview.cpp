// The web view component, its page and the request interceptor.
#include "webview/basewebview.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objects_p.h"

#include "boundedimage.h"
#include "filewriter.h"
#include "log.h"
#include "negotiate.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWheelEvent>

using zvobjects::codecText;

// Qt's setter of the application's shared context (exported by QtGui; its
// getter is QOpenGLContext::globalShareContext).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {

// Kept as source bytes and converted by codecText when it is needed. getProperties uses the same
// alias as the group of the properties it adds, so a change here renames that group too.
const char classAlias[] = "ФреймВебСтраницы";

// A chart the page hands over, beside the name and renamed once whole: a
// file the disk refuses is told with the system's reason, and an older file
// stays as it was.
void saveChartFile(const QString &fileName, const QByteArray &bytes)
{
    // Filled by the writer with the system's reason and shown as the details of the message.
    QString error;
    // The write stands first in the condition, so it happens even without systemUtils; only the
    // message depends on that object.
    if (!FileWriter::writeFile(fileName, bytes, &error, FileWriter::MakePath) && systemUtils)
        systemUtils->showErrorMessage(codecText("Не удалось сохранить изображение"), QString(), error, QString(), 0, 3);
}

// The one place that makes the creator, used by the static registration below and by the exported
// zvMakeWebViewCreator.
ObjectBaseCreator *makeBaseWebViewCreator()
{
    return new BaseWebViewCreator();
}

// The web view belongs to the first group of built-in creators.
const bool registered = [] {
    // Runs during static initialisation: the lambda exists only to give the constant an
    // initialiser that makes this call.
    ObjectBaseCreator::registerInternalCreatorFactory(true, 40, &makeBaseWebViewCreator);
    return true;
}();

// Expects path already absolute and cleaned; only dir is normalised here. The slash added to the
// root keeps siblings out: with the root "/tmp/app", "/tmp/app/page.html" matches and
// "/tmp/apple/page.html" does not.
bool isBelow(const QString &path, const QString &dir)
{
    // An unset directory matches nothing. Without this test an empty name could be normalised into
    // a root that unrelated paths fall below.
    if (dir.isEmpty())
        return false;
    const QString root = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// Whether an answer's "WWW-Authenticate" offers the Negotiate scheme (the
// header may list several schemes, one per header or comma-separated).
bool offersNegotiate(const QNetworkReply *reply)
{
    // HTTP header names ignore case, hence the lowered comparison; every matching header is looked
    // at, not just the first.
    for (const QNetworkReply::RawHeaderPair &header : reply->rawHeaderPairs()) {
        if (header.first.toLower() != "www-authenticate")
            continue;
        // The pieces of both splits are tried. For "Basic realm=x, Negotiate" the newline split
        // gives the whole line, which does not match, and the comma split gives " Negotiate",
        // which does once trimmed.
        for (QByteArray part : header.second.split('\n') + header.second.split(',')) {
            part = part.trimmed();
            // The scheme stands alone or is followed by a space and its data; the space in the
            // second test keeps a longer scheme name that merely begins with the word from
            // matching.
            if (part.toLower() == "negotiate" || part.toLower().startsWith("negotiate "))
                return true;
        }
    }
    return false;
}

// Basic credentials go in clear: only over TLS or to this machine.
bool safeForBasic(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    // From here on the scheme is not https, so only the host can still allow the answer.
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// ---- the interceptor ---------------------------------------------------------------------------

BaseWebEngineUrlRequestInterceptor::BaseWebEngineUrlRequestInterceptor(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

// Leaving info untouched lets the request go on as the engine made it: nothing is blocked,
// redirected or given extra headers.
void BaseWebEngineUrlRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    Q_UNUSED(info)
}

// ---- the page ----------------------------------------------------------------------------------

namespace {

// Called from the constructors' initialiser lists, because the shared OpenGL context has to be in
// place before the QWebEnginePage base is built; the constructor body would be too late.
QWebEngineProfile *preparedProfile(QWebEngineProfile *profile)
{
    BaseWebPage::prepareEngine();
    return profile ? profile : QWebEngineProfile::defaultProfile();
}

} // namespace

BaseWebPage::BaseWebPage(QObject *parent)
    : QWebEnginePage(preparedProfile(nullptr), parent)
{
    init();
}

// A null profile is allowed and means the default one.
BaseWebPage::BaseWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(preparedProfile(profile), parent)
{
    init();
}

// Can be called any number of times. It does its work on the first call made after the application
// object exists, and the web view and the page both call it before they build anything of the
// engine.
void BaseWebPage::prepareEngine()
{
    // A call before the application object exists returns without setting the flag, so a later
    // call can still do the work.
    static bool prepared = false;
    if (prepared || !QCoreApplication::instance())
        return;
    // Set before the attempt: if the context cannot be created, the failure is logged once and not
    // tried again.
    prepared = true;
    // A context made by the application itself is kept, not replaced.
    if (QOpenGLContext::globalShareContext())
        return;
    // Qt's own share context, as the application would have made it with
    // Qt::AA_ShareOpenGLContexts; the application deletes it at its end.
    auto *context = new QOpenGLContext();
    // The format takes effect only when it is set before create().
    context->setFormat(QSurfaceFormat::defaultFormat());
    // On failure the half-made context is freed and the global pointer stays unset; the caller
    // goes on without a shared context.
    if (!context->create()) {
        ZV_LOG(Log::ErrorMessages) << "BaseWebPage::No shared OpenGL context for the web engine";
        delete context;
        return;
    }
    qt_gl_set_global_share_context(context);
}

void BaseWebPage::addChannelScript(QWebEnginePage *page)
{
    // Read from Qt's resources once per process, on the first call. If the resource cannot be
    // opened the text stays empty, and this and later calls leave the page as it is.
    static const QString source = []() {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    if (!page || source.isEmpty())
        return;
    QWebEngineScript script;
    script.setName(QStringLiteral("qwebchannel"));
    script.setSourceCode(source);
    // Injected before the document's own scripts run, so that they can use QWebChannel from their
    // first line.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The main world is the one the page's own scripts live in; in an isolated world they would
    // not see the class.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
}

void BaseWebPage::init()
{
    // Made without a parent and owned by this page: the destructor takes it off the profile and
    // deletes it.
    interceptor = new BaseWebEngineUrlRequestInterceptor();
    profile()->setUrlRequestInterceptor(interceptor);
}

BaseWebPage::~BaseWebPage()
{
    // The profile can outlive the page, so the interceptor is detached before it is deleted; the
    // other order would leave the profile with a dangling pointer.
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    profile()->setUrlRequestInterceptor(nullptr);
    delete interceptor;
}

// Decides which documents publishChannelFor may give the helper objects to: Qt resources, and
// files below the two data directories or the temporary directory.
bool BaseWebPage::isLocalPlatformUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("qrc"))
        return true;
    // A file address with a host names a share on another machine and is refused. Without
    // systemUtils the directories are unknown, so only qrc addresses are accepted.
    if (scheme != QLatin1String("file") || !url.host().isEmpty() || !systemUtils)
        return false;
    // Cleaning folds ".." before the comparison: "/data/../other/a.html" becomes "/other/a.html"
    // and no longer counts as below "/data".
    const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    return isBelow(path, systemUtils->getDataDir(0)) || isBelow(path, systemUtils->getDataDir(1))
           || isBelow(path, systemUtils->getTmpDir(true));
}

// Replaces Qt's modal box with a log entry, so the script continues without waiting for the user.
void BaseWebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    ZV_LOG(Log::ObjectsData) << "BaseWebPage::javaScriptAlert:"
                             << "WebPageSecurityOrigin::" << securityOrigin << "WebPageMsg::" << msg;
}

bool BaseWebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    ZV_LOG(Log::ObjectsData) << "BaseWebPage::javaScriptConfirm:"
                             << "WebPageSecurityOrigin::" << securityOrigin << "WebPageMsg::" << msg;
    // Confirmed without asking: the script goes on as if the user had pressed OK.
    return true;
}

bool BaseWebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                   QString *result)
{
    // The cast makes the log show the address of result instead of reading a string through it.
    ZV_LOG(Log::ObjectsData) << "BaseWebPage::javaScriptPrompt:"
                             << "WebPageSecurityOrigin::" << securityOrigin << "WebPageMsg::" << msg
                             << "WebPageDefaultValue::" << defaultValue << "WebPageResult::"
                             << static_cast<const void *>(result);
    return true;
}

void BaseWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                           int lineNumber, const QString &sourceID)
{
    ZV_LOG(Log::ObjectsData) << "BaseWebPage::javaScriptConsoleMessage:"
                             << "WebPageMessageLevel::" << int(level) << "WebPageMessage::" << message
                             << "WebPageLineNumber::" << QString::number(lineNumber) << "WebPageSourceID::"
                             << sourceID;
}

// A clicked link is never followed by the engine itself: it is reported and refused, and the page
// changes only if a receiver of linkClicked loads the address. Such a load arrives with another
// navigation type, so it is not caught here again.
bool BaseWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (type == QWebEnginePage::NavigationTypeLinkClicked) {
        emit linkClicked(url);
        return false;
    }
    const bool accepted = QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // Only an accepted main-frame navigation replaces the shown document. A refused one, or one in
    // a sub-frame, leaves the document in place, and the view must not take its channel away.
    if (accepted && isMainFrame)
        emit mainFrameNavigation(url);
    return accepted;
}

// ---- the component -----------------------------------------------------------------------------

BaseWebView::BaseWebView(const ObjectPropertyList &properties)
{
    Q_UNUSED(registered)
    setObjectName(QStringLiteral("BaseWebView"));
    // The frame is the widget that getWidget hands out; it is made without a parent, and
    // destructWidget deletes it.
    frame = new QFrame();
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page's constructor prepares the engine as well, but the view is created first and needs
    // it already.
    BaseWebPage::prepareEngine();
    webView = new QWebEngineView(frame);
    // Neither the page nor the channel below gets a parent: destructWidget disposes of the page,
    // the destructor of the channel.
    webPage = new BaseWebPage(QWebEngineProfile::defaultProfile(), nullptr);
    webChannel = new QWebChannel();
    // The channel reaches a page only when it is one of the platform's own
    // local pages (publishChannelFor); a fresh page has none.
    webPage->setWebChannel(nullptr);
    webView->setPage(webPage);
    webView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(webView);
    connect(webPage.data(), &QWebEnginePage::loadProgress, this, &BaseWebView::frameLoadProgress);
    connect(webPage.data(), &QWebEnginePage::loadStarted, this, &BaseWebView::frameLoadStarted);
    connect(webPage.data(), &QWebEnginePage::loadFinished, this, &BaseWebView::frameLoadFinished);
    connect(webPage.data(), &BaseWebPage::mainFrameNavigation, this, &BaseWebView::onMainFrameNavigation);
    // A navigation may move the page into another renderer process: the
    // channel is set again for the document that is now shown.
    connect(webPage.data(), &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (!webPage)
            return;
        // publishChannelFor does nothing when the page already has the wanted channel. Clearing it
        // first forces a real setWebChannel, which a document in a new renderer process needs.
        webPage->setWebChannel(nullptr);
        publishChannelFor(url);
    });
    connect(webPage.data(), &QWebEnginePage::loadFinished, this, [this](bool) {
        // Repeats the decision with the final address after the load; if the channel is already
        // right, nothing changes.
        if (webPage)
            publishChannelFor(webPage->url());
    });
    connect(webPage.data(), &QWebEnginePage::authenticationRequired, this, &BaseWebView::onAuthenticationRequired);
    finishedTimer = new QTimer(this);
    // Single-shot, so each completed load gives at most one timeout; frameLoadProgress starts and
    // stops it.
    finishedTimer->setSingleShot(true);
    connect(finishedTimer, &QTimer::timeout, this, &BaseWebView::finishedTimerTimeout);
    setProperties(properties);
    webView->installEventFilter(this);
    // Read after the properties are applied; zoomFactorOrigin returns to this value and not to a
    // fixed 1.0.
    originZoomFactor = webView->zoomFactor();
}

BaseWebView::~BaseWebView()
{
    // Only the file this view wrote is removed: other views keep theirs.
    if (!helpContentFile.isEmpty())
        QFile::remove(helpContentFile);
    if (webView)
        webView->removeEventFilter(this);
    // Deleted by hand ahead of the widgets, so that no pending timeout can touch the page while it
    // is being taken down.
    delete finishedTimer;
    finishedTimer = nullptr;
    destructWidget();
    delete webChannel;
}

QString BaseWebView::getObjectClassAlias() const
{
    return codecText(classAlias);
}

ObjectPropertyList BaseWebView::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    // Captures the list and the group by reference, so each call below needs only what differs:
    // name, value, caption, default and editor type.
    auto add = [&](const char *name, const QVariant &value, const char *caption, const QVariant &def,
                   const char *editType) {
        ObjectQVariantProperty::addOrEditProperty(this, list, QLatin1String(name), value, codecText(caption), def,
                                                  group, QLatin1String(editType), QStringList(), true);
    };
    add("webViewLink", currentLink, "Адрес страницы", QString(), "string");
    add("webViewServiceName", QString(), "Имя Kerberos сервиса", QString(), "string");
    add("webViewServiceNameFromOption", false, "Брать имя Kerberos сервиса из опции", false, "bool");
    add("webViewUserName", QString(), "Имя пользователя", QString(), "string");
    // The password is never handed out again (a saved template does not
    // get it back in clear): the property is made anew, empty.
    for (int i = list.size() - 1; i >= 0; --i)
        if (list.at(i) && list.at(i)->name == QLatin1String("webViewUserPass"))
            list.removeAt(i);
    // Added again after the loop has removed each property of that name. The loop runs from the
    // end because removeAt shifts the later entries down.
    add("webViewUserPass", QString(), "Пароль пользователя", QString(), "string");
    add("useLinkClickedSignalOnly", useLinkClickedSignalOnly, "Использовать только сигнал активации ссылки", false,
        "bool");
    add("addScriptHelper", isAddScriptHelper, "Добавить модуль для скриптов", false, "bool");
    return list;
}

QWidget *BaseWebView::getWidget() const
{
    return frame.data();
}

// A property that is absent leaves its member as it was. Runs before the page is loaded, since the
// load may need the service name and the credentials at once.
void BaseWebView::readAuthenticationProperties()
{
    if (const auto service = widgetProperty(QStringLiteral("webViewServiceName")))
        serviceName = service->value.toString().trimmed();
    if (const auto fromOption = widgetProperty(QStringLiteral("webViewServiceNameFromOption")))
        serviceNameFromOption = fromOption->value.toBool();
    if (const auto user = widgetProperty(QStringLiteral("webViewUserName")))
        userName = user->value.toString();
    if (const auto pass = widgetProperty(QStringLiteral("webViewUserPass"))) {
        // Taken into the component once; the property keeps no clear text.
        if (!pass->value.toString().isEmpty()) {
            // Copied only when the property is not empty: the property is emptied on the next
            // line, and a second refresh would otherwise wipe the password kept here.
            userPass = pass->value.toString();
            pass->value = QString();
        }
    }
}

QString BaseWebView::kerberosServiceName() const
{
    // With the flag set the project's name is used even if it is empty; the view's own name is no
    // fallback. An empty result makes loadUrl skip the Negotiate probe.
    return serviceNameFromOption ? globalProjectSettings.getKerberosServiceName().trimmed() : serviceName;
}

void BaseWebView::refreshWidget()
{
    ObjectWidget::refreshWidget();
    // Has to come before loadUrl, which reads the service name immediately and whose page may ask
    // for the user and password.
    readAuthenticationProperties();
    if (const auto link = widgetProperty(QStringLiteral("webViewLink"))) {
        currentLink = link->value.toString();
        loadUrl(QUrl(currentLink, QUrl::TolerantMode));
    }
    if (const auto linkOnly = widgetProperty(QStringLiteral("useLinkClickedSignalOnly"))) {
        useLinkClickedSignalOnly = linkOnly->value.toBool();
        if (useLinkClickedSignalOnly && webPage) {
            // Removed before it is added, so that repeated refreshes leave a single connection and
            // one click gives one signal.
            disconnect(webPage.data(), &BaseWebPage::linkClicked, this, &BaseWebView::linkClicked);
            connect(webPage.data(), &BaseWebPage::linkClicked, this, &BaseWebView::linkClicked);
        }
    }
    if (const auto helper = widgetProperty(QStringLiteral("addScriptHelper"))) {
        if (helper->value.toBool()) {
            // loadUrl above only starts the load, so the helpers are registered before the channel
            // is set for the new document.
            addScriptHelper();
            addObjectGuiHelper();
        }
    }
    refreshWidgetFinished();
}

void BaseWebView::destructWidget()
{
    // The page has no parent to delete it. Deferred deletion lets a signal of the page that is
    // still being delivered finish first.
    if (webPage)
        webPage->deleteLater();
    webPage = nullptr;
    if (webView)
        webView->deleteLater();
    webView = nullptr;
    // The frame goes at once and takes its child, the view, with it; Qt then drops the view's
    // deferred deletion. All three pointers end up null, so a second call does nothing.
    delete frame.data();
    frame = nullptr;
}

bool BaseWebView::eventFilter(QObject *obj, QEvent *event)
{
    if (webView && obj == webView && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Only the sign counts: a turn of 120 and one of 240 both give a single zoom step. Zero,
        // as from a horizontal wheel, is left to the normal handling.
        const int delta = wheel->angleDelta().y();
        if ((wheel->modifiers() & Qt::ControlModifier) && delta != 0) {
            if (delta > 0)
                zoomFactorPlus();
            else
                zoomFactorMinus();
            // Swallowed, so that the page does not scroll or zoom by itself as well.
            return true;
        }
    }
    // Other events are offered to the view's own filter; without a view, false lets the event go
    // on to its receiver.
    return webView ? webView->eventFilter(obj, event) : false;
}

void BaseWebView::setJsScript(QString _jsSource)
{
    // Only stored here: finishedTimerTimeout runs it after the next load has settled.
    jsSource = _jsSource;
}

void BaseWebView::setClearJsSource(bool _isClearJsSource)
{
    // True runs the stored script once; false runs it again after each later load.
    isClearJsSource = _isClearJsSource;
}

void BaseWebView::frameLoadProgress(int progress)
{
    // The load counts as settled one second after 100. A lower value within that second cancels
    // the wait: for 100, 30, 100 the timer starts, stops and starts again, and onLoadFinished
    // comes once.
    if (progress == 100)
        finishedTimer->start(1000);
    else
        finishedTimer->stop();
}

void BaseWebView::frameLoadStarted()
{
    ZV_LOG(Log::ObjectsData) << "BaseWebView::frameLoadStarted, is first load:" << isFirstLoad;
    // Cleared after the log line, so that the first load is logged as such.
    isFirstLoad = false;
}

void BaseWebView::frameLoadFinished(bool ok)
{
    ZV_LOG(Log::ObjectsData) << "BaseWebView::frameLoadFinished:" << ok;
}

void BaseWebView::finishedTimerTimeout()
{
    ZV_LOG(Log::ObjectsData) << "BaseWebView::finishedTimerTimeout";
    if (!jsSource.isEmpty() && webPage) {
        // Copied first, because the member may be cleared before the script is handed to the page.
        const QString source = jsSource;
        if (isClearJsSource)
            jsSource.clear();
        webPage->runJavaScript(source);
    }
    if (QWidget *parent = getParentWidget())
        parent->repaint();
    // Sent with or without a script, and for a failed load that reached 100 too, since the timer
    // follows the progress and not the result. runJavaScript is asynchronous, so the script may
    // still be running.
    emit onLoadFinished();
}

void BaseWebView::addQTObjectsToJS()
{
}

void BaseWebView::addScriptHelper()
{
    scriptObjectsRequested = true;
    // The name is the key under which page scripts find the object on the channel. A missing
    // helper is simply not registered.
    if (scriptHelper)
        webChannel->registerObject(QStringLiteral("scriptHelper"), scriptHelper);
    // A page that is already shown gets the channel now instead of at its next load, if its
    // address qualifies.
    if (webPage)
        publishChannelFor(webPage->url());
}

void BaseWebView::addObjectDataHelper()
{
}

void BaseWebView::addObjectGuiHelper()
{
    scriptObjectsRequested = true;
    if (objectGuiHelper)
        webChannel->registerObject(QStringLiteral("objectGuiHelper"), objectGuiHelper);
    // The view itself is offered to the page, even when there is no GUI helper. Its public slots,
    // signals and properties become reachable from script, so a new public slot in this class is
    // one more call open to such pages.
    webChannel->registerObject(QStringLiteral("QT"), this);
    if (webPage)
        publishChannelFor(webPage->url());
}

bool BaseWebView::isChannelPublished() const
{
    // The own channel exists from the constructor on, so a page whose channel was taken away never
    // compares equal.
    return webPage && webPage->webChannel() == webChannel;
}

void BaseWebView::publishChannelFor(const QUrl &url)
{
    if (!webPage)
        return;
    // The helper objects run platform code with the user's rights: only the
    // platform's own local pages may reach them, never a page from elsewhere.
    // HTML text set by loadHtmlText is the platform's own page as well.
    const bool local = BaseWebPage::isLocalPlatformUrl(url)
                       || (trustNextHtml && url.scheme() == QLatin1String("data"));
    // The mark ends once an address of another scheme is shown: after loadHtmlText and then an
    // http page, a data: address no longer gets the channel until loadHtmlText is called again.
    if (url.scheme() != QLatin1String("data"))
        trustNextHtml = false;
    // Null takes the channel away, so this call both grants and withdraws it.
    QWebChannel *wanted = local ? webChannel : nullptr;
    if (webPage->webChannel() != wanted)
        webPage->setWebChannel(wanted);
}

void BaseWebView::loadUrl(const QUrl &url)
{
    if (!webView)
        return;
    // Marks earlier probes as outdated. If address A is loaded with number 1 and B with number 2
    // before A's answer comes, that answer finds 1 against 2 and is dropped instead of replacing
    // B.
    ++loadGeneration;
    // Each load may offer the credentials to a server once more; within one load a second request
    // counts as a refusal.
    basicAnswered.clear();
    const QString service = kerberosServiceName();
    const QString scheme = url.scheme().toLower();
    // Negotiate makes sense only over HTTP and with a service name; everything else goes straight
    // to the engine.
    if (service.isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        webView->load(url);
        return;
    }
    // The address is asked first (HEAD: no body, no effect of its own); its
    // answer says whether the server wants Negotiate. The page is loaded in
    // every case.
    if (!probeNetwork)
        probeNetwork = new QNetworkAccessManager(this);
    QNetworkRequest probe(url);
    // Redirects are followed, except from https down to http.
    probe.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = probeNetwork->head(probe);
    // Copied into the lambda by value, to be compared with the member as it stands when the answer
    // arrives.
    const quint64 generation = loadGeneration;
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, service, generation] {
        // Scheduled first so that each early return below frees the reply; it stays valid until
        // control is back in the event loop.
        reply->deleteLater();
        // A later load replaced this one.
        if (generation != loadGeneration || !webView)
            return;
        // Zero when no HTTP answer came at all. That is not 401, so the page is loaded plainly and
        // the engine shows its own error.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 401 || !offersNegotiate(reply)) {
            webView->load(url);
            return;
        }
        // After a redirect the token goes to the address that asked for it.
        const QUrl challenged = reply->url().isValid() ? reply->url() : url;
        negotiate::Context context;
        const negotiate::Status acquired = context.acquireCredentials();
        QByteArray token;
        // The starting value stands when no credentials were acquired, and keeps the token branch
        // below from being taken.
        negotiate::Status made = negotiate::SEC_E_NO_CREDENTIALS;
        if (acquired == negotiate::SEC_E_OK)
            made = context.initSecurityContext(service.toUtf8(), &token);
        // A continuation still carries the first token of the exchange.
        if ((made == negotiate::SEC_E_OK || made == negotiate::SEC_I_CONTINUE_NEEDED) && !token.isEmpty()) {
            ZV_LOG(Log::Net) << "BaseWebView::Negotiate answered for" << challenged.host() << "service" << service;
            // Built for the address that gave the challenge, which may differ from url after a
            // redirect; the token travels base64-encoded in the header of this first request.
            QWebEngineHttpRequest request(challenged);
            request.setHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Negotiate ") + token.toBase64());
            webView->load(request);
            return;
        }
        // Names the step that failed: acquiring the credentials if that went wrong, otherwise
        // making the token.
        const negotiate::Status failed = acquired != negotiate::SEC_E_OK ? acquired : made;
        const QString reason = negotiate::statusName(failed);
        ZV_LOG(Log::NetError) << "BaseWebView::Negotiate failed for" << url.host() << "service" << service << reason
                              << context.lastError();
        emit authenticationFailed(url.toString(), reason);
        // Loaded without a token all the same, so that the user sees the server's own answer
        // instead of an empty view.
        webView->load(url);
    });
}

void BaseWebView::onAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *authenticator)
{
    if (!authenticator)
        return;
    const QString server = requestUrl.host() + QLatin1Char(':') + QString::number(requestUrl.port());
    // Holds the reason for not answering; empty means answer. Qt asks again after the server has
    // rejected a user and password, so a server already in basicAnswered is refused here, which
    // ends what would otherwise be an endless exchange.
    QString refused;
    if (userName.isEmpty())
        refused = QStringLiteral("no user");
    else if (!safeForBasic(requestUrl))
        refused = QStringLiteral("credentials only over https or to this machine");
    else if (basicAnswered.contains(server))
        refused = QStringLiteral("credentials refused");
    if (!refused.isEmpty()) {
        // The page shows the server's own answer.
        ZV_LOG(Log::NetError) << "BaseWebView::Authentication not answered for" << requestUrl.host() << refused;
        *authenticator = QAuthenticator();
        emit authenticationFailed(requestUrl.toString(), refused);
        return;
    }
    // Noted before the answer is given, so that the next request from this server within the same
    // load is recognised as a rejection.
    basicAnswered.insert(server);
    ZV_LOG(Log::Net) << "BaseWebView::Authentication answered for" << requestUrl.host() << "user" << userName;
    authenticator->setUser(userName);
    authenticator->setPassword(userPass);
}

void BaseWebView::onMainFrameNavigation(const QUrl &url)
{
    // The document being left loses the channel at once; the new one gets it
    // once it is shown (urlChanged), and only when it is a local page.
    Q_UNUSED(url)
    if (webPage && webPage->webChannel())
        webPage->setWebChannel(nullptr);
}

void BaseWebView::linkClicked(QUrl url)
{
    // With the flag set the page stays as it is and the listener decides what to do; otherwise the
    // link goes through loadUrl and so through the Negotiate probe.
    if (useLinkClickedSignalOnly) {
        emit onLinkClicked(url.toString());
        return;
    }
    loadUrl(url);
}

void BaseWebView::loadWebViewByLink(QString link)
{
    currentLink = link;
    loadUrl(QUrl(link, QUrl::TolerantMode));
}

void BaseWebView::loadLocalFile(QString relPath)
{
    if (!systemUtils)
        return;
    // Makes exactly one slash at the joint: "help/a.html" gets one added, "/help/a.html" brings
    // its own.
    const QString separator = relPath.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    const QString path = QStringLiteral("%1%2%3").arg(systemUtils->getTemplatesDir(1), separator, relPath);
    // A missing file leaves the shown page and currentLink untouched.
    if (!QFileInfo::exists(path)) {
        ZV_LOG(Log::ErrorMessages) << "BaseWebView::loadLocalFile error. File" << path << "doesn't exists";
        return;
    }
    currentLink = QUrl::fromLocalFile(path).toString();
    if (webView)
        webView->load(QUrl(currentLink, QUrl::TolerantMode));
}

QString BaseWebView::getWebViewCurrentLink()
{
    // The address last set by the property, loadWebViewByLink, loadLocalFile or the page file of
    // loadHtmlText. Links followed in the page and HTML set directly do not change it.
    return currentLink;
}

QString BaseWebView::helpContentPath() const
{
    // One page file per view, so that views do not overwrite or remove each
    // other's pages.
    if (!helpContentFile.isEmpty())
        return helpContentFile;
    // Only proposes a name and stores nothing; loadHtmlText keeps it, so later texts of this view
    // reuse the same file. Empty without systemUtils.
    return systemUtils ? systemUtils->generateTmpPath(QStringLiteral("help_content_@.html"), true) : QString();
}

void BaseWebView::loadHtmlText(QString html, QString styleSheet, bool createLocalFile)
{
    if (systemUtils && !styleSheet.isEmpty()) {
        int storage = 0;
        QFile file(systemUtils->getStyleSheetPath(styleSheet, storage));
        // A style sheet that cannot be read is left out and the text is shown unstyled. The HTML
        // is appended after arg(), so percent signs in it are not taken for place markers.
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            html = QStringLiteral("<style>%1</style> ").arg(QString::fromUtf8(file.readAll())) + html;
    }
    if (createLocalFile && systemUtils) {
        // Remembered in the member, which is also how the destructor knows which file to remove.
        helpContentFile = helpContentPath();
        systemUtils->writeDataToFile(helpContentFile, html.toUtf8(), true);
        currentLink = QUrl::fromLocalFile(helpContentFile).toString();
        if (webView)
            webView->load(QUrl(currentLink, QUrl::TolerantMode));
        return;
    }
    if (webView) {
        // Set before setHtml, because the address change that follows is judged by this mark.
        // setHtml carries the text inside a data: address, which Qt limits to about 2 MB; longer
        // text needs createLocalFile.
        trustNextHtml = true;
        webView->setHtml(html, QUrl());
    }
}

void BaseWebView::scrollToAnchor(QString anchor)
{
    Q_UNUSED(anchor)
}

QString BaseWebView::proposedPath(const QString &prefix, const QString &suffix) const
{
    const QString dir = systemUtils ? systemUtils->getLastDir() : QDir::homePath();
    // The four-argument arg() replaces all markers in one pass, so a directory with "%2" in its
    // name stays intact. The time goes down to minutes: two proposals within one minute with the
    // same prefix are equal.
    return QStringLiteral("%1/%2_%3.%4")
        .arg(dir, prefix, QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm")), suffix);
}

void BaseWebView::saveSVG(QString svgData)
{
    const QString fileName = QFileDialog::getSaveFileName(
        nullptr, codecText("Выберите путь к файлу"), proposedPath(QStringLiteral("chart"), QStringLiteral("png")),
        codecText("Файлы изображений (*.png);;Все файлы (*.*)"));
    if (fileName.isEmpty())
        return;
    if (systemUtils)
        systemUtils->setLastFileName(fileName);
    saveChartFile(fileName, svgData.toUtf8());
}

void BaseWebView::saveImage(QString imageData)
{
    const QString fileName = QFileDialog::getSaveFileName(
        nullptr, codecText("Выберите путь к файлу"), proposedPath(QStringLiteral("chart"), QStringLiteral("png")),
        codecText("Файлы изображений (*.png);;Все файлы (*.*)"));
    if (fileName.isEmpty())
        return;
    if (systemUtils)
        systemUtils->setLastFileName(fileName);
    QByteArray data = imageData.toUtf8();
    // Takes both a full data address and bare base64: "data:image/png;base64,iVBO" is cut to
    // "iVBO", while text without a comma is used whole, since base64 itself contains none.
    const int comma = data.indexOf(',');
    if (comma >= 0)
        data = data.mid(comma + 1);
    // Decoded and then encoded again in memory. Data that is not a readable PNG gives a null image
    // and ends in the message below, before anything is written to the chosen file.
    const QImage image = BoundedImage::read(QByteArray::fromBase64(data), "PNG");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        if (systemUtils)
            systemUtils->showErrorMessage(codecText("Не удалось сохранить изображение"), QString(),
                                          codecText("изображение не прочитано"), QString(), 0, 3);
        return;
    }
    saveChartFile(fileName, bytes);
}

void BaseWebView::findText(QString searchText)
{
    if (webView)
        webView->findText(searchText);
}

void BaseWebView::showPrintPreviewDialog()
{
    // Shows no preview, whatever the name says: it asks for a file name and exports the page to
    // PDF.
    const QString fileName = QFileDialog::getSaveFileName(
        nullptr, codecText("Экспорт статьи справки в Pdf"),
        proposedPath(codecText("Статья_справки"), QStringLiteral("pdf")),
        codecText("PDF документ (*.pdf);;Все файлы (*.*)"));
    if (fileName.isEmpty())
        return;
    if (systemUtils)
        systemUtils->setLastFileName(fileName);
    exportPdf(fileName);
}

// Returns true once printing has been started, not when the file exists; the outcome comes later
// through pdfExported. False means the name was refused or there is no page, and then no signal
// follows.
bool BaseWebView::exportPdf(QString fileName)
{
    // "report" becomes "report.pdf"; a name with any suffix is kept, so "report.v2" stays as it
    // is.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");
    // A name that cannot be written is refused before the engine starts;
    // the check leaves nothing behind, and a file the PDF is to replace
    // stays as it was until the PDF is whole.
    {
        // The braces around the check end it before the printing starts.
        FileBeside check(fileName);
        if (!check.reserve()) {
            if (systemUtils)
                systemUtils->showInformationMessage(codecText("Экспорт pdf в выбранный файл не возможен. \n"
                                                              "Файл открыт или отсутствуют права на запись! \n"
                                                              "Закройте файл или выберите другой путь сохранения."));
            return false;
        }
    }
    if (!webPage)
        return false;
    // The margins are in points, the default unit of QPageLayout: 5 points are a little under 2
    // mm.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5));
    // The engine hands the PDF over and the program writes it: the engine
    // writing the file itself left a cut one under the name when the disk
    // refused the rest.
    QPointer<BaseWebView> view(this);
    // The PDF arrives asynchronously, perhaps after the view is gone; the guarded pointer then
    // reads null and the data is dropped. The file name is captured by value for the same reason.
    webPage->printToPdf(
        [view, fileName](const QByteArray &pdf) {
            if (view)
                view->writeExportedPdf(fileName, pdf);
        },
        layout);
    return true;
}

void BaseWebView::writeExportedPdf(const QString &filePath, const QByteArray &pdf)
{
    QString error;
    // Empty data means the engine printed nothing. The writer is then not called, so an existing
    // file of that name is kept.
    const bool written = !pdf.isEmpty() && FileWriter::writeFile(filePath, pdf, &error);
    ZV_LOG(Log::ObjectsData) << "BaseWebView::pdfPrintingFinished" << filePath << written;
    // Sent for success and failure alike, and before any message is shown, so that listeners do
    // not wait for the user.
    emit pdfExported(filePath, written);
    if (!written) {
        // The writer gave no reason when it was never called, so the text says that the page was
        // not printed.
        if (error.isEmpty())
            error = QStringLiteral("Не удалось записать файл «%1»: страница не напечатана").arg(filePath);
        ZV_LOG(Log::ErrorMessages) << "BaseWebView: the PDF export failed:" << error;
        if (systemUtils)
            systemUtils->showErrorMessage(codecText("Ошибка сохранения статьи справки в PDF"), error, QString(),
                                          codecText("Внимание"), 0, 3);
        return;
    }
    if (openExportedFile && systemUtils)
        systemUtils->viewFile(filePath, true);
}

bool BaseWebView::isUseWebEngine()
{
    return true;
}

void BaseWebView::zoomFactorPlus()
{
    // A step begins only below 4.9 and so ends below 5.0, the highest factor Qt accepts.
    if (webView && webView->zoomFactor() < 4.9)
        webView->setZoomFactor(webView->zoomFactor() + 0.1);
}

void BaseWebView::zoomFactorMinus()
{
    // The last step down goes from about 0.4 to 0.3; the next would reach 0.2, below Qt's minimum
    // of 0.25.
    if (webView && webView->zoomFactor() > 0.35)
        webView->setZoomFactor(webView->zoomFactor() - 0.1);
}

void BaseWebView::zoomFactorOrigin()
{
    if (webView)
        webView->setZoomFactor(originZoomFactor);
}

BaseWebPage *BaseWebView::getWebPage()
{
    return webPage.data();
}

void BaseWebView::loadingFinished()
{
}

void BaseWebView::closeObjectWidget()
{
    // Closes the whole form the view stands in, not just the view. The deletion is deferred, so a
    // call that comes from inside this view can still return.
    if (ObjectWidget *root = getRootWidget())
        root->deleteLater();
}

BaseWebViewCreator::BaseWebViewCreator()
{
    objectClass = QStringLiteral("baseWebView");
    objectDescription = codecText("Фрейм веб-страницы");
    objectIconName = QStringLiteral("components/components_base_webview");
}

ObjectBase *BaseWebViewCreator::construct(const ObjectPropertyList &properties)
{
    return new BaseWebView(properties);
}

// A program that opens this library by name once its first web view is
// wanted (the desktop program) registered a stand-in of its own for the
// class before the built-in creators were read; it takes the creator here.
extern "C" ZVMETAGUI_EXPORT ObjectBaseCreator *zvMakeWebViewCreator()
{
    // Each call makes a new creator, the same kind that the static registration supplies.
    return makeBaseWebViewCreator();
}
