/*
 * Shows result pages in a web view and turns what the user does into signals, without searching or
 * following links itself. The search button or Enter sends out the text and the history choice,
 * and a page is displayed when its URL is handed to setHtmlFilePath. Clicks inside the page are
 * caught by the page class before navigation, passed to the window as text and sent on from there.
 * The search bar is optional, so the same window can also serve as a plain page viewer.
 */
#include "searchwindow.h"
#include "webview/basewebview.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace zvsearch {

ResultPage::ResultPage(QObject *parent) : QWebEnginePage(parent)
{
    // Result pages are data: nothing in them may run.
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // A new page leaves the focus where it is (the search text).
    settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
}

// Only link clicks are diverted; other navigation, including the load started by setHtmlFilePath,
// goes to the base class.
bool ResultPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (type == NavigationTypeLinkClicked) {
        // The link names a table and a record in its fragment:
        // "file:///[****]#<table>#<record>#on|off".
        QString link = url.toString(QUrl::RemoveFragment | QUrl::FullyDecoded);
        if (url.hasFragment())
            link += QLatin1Char('#') + url.fragment(QUrl::FullyDecoded);
        emit linkClicked(link);
        // Refusing the navigation keeps the current page displayed while the receiver handles the
        // link.
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

SearchWindow::SearchWindow(const QString &objectName, const QString &title, bool withSearchBar, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    // Closing, also by Escape, deletes the window, so a pointer kept elsewhere must not be used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 640);
    auto *layout = new QVBoxLayout(this);
    if (withSearchBar) {
        auto *bar = new QHBoxLayout;
        textEdit = new QLineEdit(this);
        textEdit->setObjectName(QStringLiteral("СтрокаПоиска"));
        textEdit->setPlaceholderText(QStringLiteral("Что найти"));
        textEdit->setAccessibleName(QStringLiteral("Что найти"));
        historyBox = new QCheckBox(QStringLiteral("В истории изменений"), this);
        historyBox->setObjectName(QStringLiteral("ПоискВИстории"));
        searchButton = new QPushButton(QStringLiteral("Найти"), this);
        searchButton->setObjectName(QStringLiteral("КнопкаПоиска"));
        searchButton->setDefault(true);
        auto *help = new QPushButton(QStringLiteral("Справка"), this);
        help->setObjectName(QStringLiteral("КнопкаСправки"));
        bar->addWidget(textEdit, 1);
        bar->addWidget(historyBox);
        bar->addWidget(searchButton);
        bar->addWidget(help);
        layout->addLayout(bar);
        connect(textEdit, &QLineEdit::returnPressed, this, &SearchWindow::startSearch);
        connect(searchButton, &QPushButton::clicked, this, &SearchWindow::startSearch);
        connect(help, &QPushButton::clicked, this, &SearchWindow::onShowHelpSignal);
    }
    BaseWebPage::prepareEngine();
    webView = new QWebEngineView(this);
    webView->setObjectName(QStringLiteral("СтраницаРезультатов"));
    // The view is the page's parent, so the page is destroyed with it.
    auto *page = new ResultPage(webView);
    webView->setPage(page);
    layout->addWidget(webView, 1);
    // Each click is announced twice, first as user signal 2 with the link in a map, then by its
    // own signal; a receiver connected to both handles it twice.
    connect(page, &ResultPage::linkClicked, this, [this](const QString &url) {
        emit userSignal(2, QVariantMap{{QStringLiteral("searchResultLinkUrlString"), url}});
        emit onSearchResultWebFrameLinkClicked(url);
    });
    connect(webView, &QWebEngineView::loadFinished, this, &SearchWindow::pageLoaded);
    // Escape closes and F1 asks for help wherever the focus is (the web
    // view keeps the keys it gets for itself).
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, &SearchWindow::onShowHelpSignal);
}

void SearchWindow::setHtmlFilePath(const QString &url)
{
    // An empty URL, which writePage returns when the file could not be written, leaves the shown
    // page and currentUrl unchanged.
    if (url.isEmpty())
        return;
    currentUrl = url;
    webView->load(QUrl(url));
}

// Needs the search bar, since the text field and check box are created only with it. The text goes
// out as typed, untrimmed and possibly empty.
void SearchWindow::startSearch()
{
    emit userSignal(1, QVariantMap{{QStringLiteral("searchText"), textEdit->text()},
                                   {QStringLiteral("needSearchInHistory"), historyBox->isChecked()}});
}

} // namespace zvsearch
