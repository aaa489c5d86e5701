#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

class QAuthenticator;
class QFrame;
class QHBoxLayout;
class QNetworkAccessManager;
class QTimer;
class QWebChannel;


// Lets every request pass unchanged.
class ZVMETAGUI_EXPORT BaseWebEngineUrlRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    explicit BaseWebEngineUrlRequestInterceptor(QObject *parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};

// A page that announces clicked links instead of following them and writes
// its scripts' dialogs and console messages to the log.
class ZVMETAGUI_EXPORT BaseWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit BaseWebPage(QObject *parent = nullptr);
    BaseWebPage(QWebEngineProfile *profile, QObject *parent);
    ~BaseWebPage() override;

    // Whether a URL is one of the platform's own local pages: a file below a
    // data storage or the temporary directory, or a Qt resource.
    static bool isLocalPlatformUrl(const QUrl &url);
    // Puts the web channel's script (from Qt's resources) into a page, before
    // the page's own scripts run, so its pages can reach the objects the
    // program shares over the channel.
    static void addChannelScript(QWebEnginePage *page);
    // The OpenGL context the web engine shares its pictures through, made
    // once, before the engine's first page (the program does not make it at
    // its start: most sessions never show a web page). Code that makes a
    // QWebEngineView or QWebEnginePage of its own calls it first; a page
    // made without it still shows, drawn without the shared context.
    static void prepareEngine();

signals:
    void linkClicked(QUrl url);
    // A main-frame navigation is about to start to this URL.
    void mainFrameNavigation(QUrl url);

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void init();
    BaseWebEngineUrlRequestInterceptor *interceptor = nullptr;
};

// The form component that shows a web page.
class ZVMETAGUI_EXPORT BaseWebView : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseWebView(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseWebView() override;

    QWebEngineView *getWebView() const { return webView.data(); }
    QWebChannel *getWebChannel() const { return webChannel; }
    // Whether the helper objects are requested ("addScriptHelper") and whether
    // the current page gets them (only the platform's local pages do).
    bool isScriptObjectsRequested() const { return scriptObjectsRequested; }
    bool isChannelPublished() const;
    // Opening the exported PDF in its program after the export (on by default).
    void setOpenExportedFile(bool open) { openExportedFile = open; }

    // The Kerberos service name in force: the project's one when
    // "webViewServiceNameFromOption" is on, else "webViewServiceName";
    // empty when the Negotiate answer is off.
    QString kerberosServiceName() const;
    QString getUserName() const { return userName; }
    bool hasUserPassword() const { return !userPass.isEmpty(); }

signals:
    void onLinkClicked(QString urlString);
    void onLoadFinished();
    // A server asked for credentials that could not be given: the Negotiate
    // step failed (reason: the status name) or a Basic challenge was not
    // answered (no user, a plain http address off this machine, or the
    // credentials already refused once in this load). Never carries a secret.
    void authenticationFailed(QString url, QString reason);
    // The PDF export of exportPdf finished; ok false when the file was not written.
    void pdfExported(QString fileName, bool ok);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    bool eventFilter(QObject *obj, QEvent *event) override;
    void setJsScript(QString _jsSource);
    void setClearJsSource(bool _isClearJsSource);
    void frameLoadProgress(int progress);
    void frameLoadStarted();
    void frameLoadFinished(bool ok);
    void finishedTimerTimeout();
    void addQTObjectsToJS();
    void addScriptHelper();
    void addObjectDataHelper();
    void addObjectGuiHelper();
    void linkClicked(QUrl url);
    void loadWebViewByLink(QString link);
    void loadLocalFile(QString relPath);
    QString getWebViewCurrentLink();
    void loadHtmlText(QString html, QString styleSheet = QString(), bool createLocalFile = false);
    void scrollToAnchor(QString anchor);
    void saveSVG(QString svgData);
    void saveImage(QString imageData);
    void findText(QString searchText);
    void showPrintPreviewDialog();
    // Steps of the PDF export after the file was chosen: A4 portrait, margins 5.
    bool exportPdf(QString fileName);
    bool isUseWebEngine();
    void zoomFactorPlus();
    void zoomFactorMinus();
    void zoomFactorOrigin();
    BaseWebPage *getWebPage();
    void loadingFinished();
    void closeObjectWidget();

private slots:
    void onMainFrameNavigation(const QUrl &url);
    void onAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *authenticator);

private:
    QString proposedPath(const QString &prefix, const QString &suffix) const;
    // Writes the PDF the engine printed for exportPdf, tells pdfExported and
    // opens it, or shows why it could not be written.
    void writeExportedPdf(const QString &filePath, const QByteArray &pdf);
    QString helpContentPath() const;
    void publishChannelFor(const QUrl &url);
    // Every load the component starts: with Kerberos on, an http(s) address
    // is asked first, and a "Negotiate" challenge is answered by loading the
    // page with the token of the Negotiate layer.
    void loadUrl(const QUrl &url);
    void readAuthenticationProperties();

    QPointer<QFrame> frame;
    QPointer<QWebEngineView> webView;
    QWebChannel *webChannel = nullptr;
    QPointer<BaseWebPage> webPage;
    QString currentLink;
    bool isFirstLoad = true;
    bool isClearJsSource = false;
    QString jsSource;
    QString serviceName;
    bool serviceNameFromOption = false;
    QString userName;
    QString userPass;
    bool useLinkClickedSignalOnly = false;
    bool isAddScriptHelper = false;
    QTimer *finishedTimer = nullptr;
    double originZoomFactor = 1.0;
    bool scriptObjectsRequested = false;
    bool trustNextHtml = false;
    bool openExportedFile = true;
    QString helpContentFile;
    QNetworkAccessManager *probeNetwork = nullptr;
    quint64 loadGeneration = 0;
    // The servers whose Basic challenge was answered in the current load.
    QSet<QString> basicAnswered;
};

class ZVMETAGUI_EXPORT BaseWebViewCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    BaseWebViewCreator();
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
