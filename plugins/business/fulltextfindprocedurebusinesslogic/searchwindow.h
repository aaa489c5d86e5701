#pragma once

// The window of the two search procedures: an optional search bar (text,
// "in the change history", find, help) above a web view that shows a result
// page. The page runs no script; a clicked link of a page is not followed
// but reported (linkClicked) for the procedure to act on.

#include <QPointer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWebEngineView;

namespace zvsearch {

class ResultPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit ResultPage(QObject *parent = nullptr);

signals:
    void linkClicked(QString url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
};

class SearchWindow : public QWidget
{
    Q_OBJECT

public:
    // withSearchBar: the full-text search's window; without it the window
    // only shows pages (the references finder).
    SearchWindow(const QString &objectName, const QString &title, bool withSearchBar, QWidget *parent = nullptr);

    QLineEdit *searchTextEdit() const { return textEdit; }
    QCheckBox *historyCheckBox() const { return historyBox; }
    QPushButton *findButton() const { return searchButton; }
    QWebEngineView *view() const { return webView; }
    QString shownUrl() const { return currentUrl; }

signals:
    // Role 1: a search with {"searchText", "needSearchInHistory"}; role 2: a
    // clicked link with {"searchResultLinkUrlString"}.
    void userSignal(int role, QVariant data);
    void onSearchResultWebFrameLinkClicked(QString url);
    void onShowHelpSignal();
    void pageLoaded(bool ok);

public slots:
    // Shows the page of that URL; an empty URL keeps the page shown.
    void setHtmlFilePath(const QString &url);

private:
    void startSearch();

    QLineEdit *textEdit = nullptr;
    QCheckBox *historyBox = nullptr;
    QPushButton *searchButton = nullptr;
    QWebEngineView *webView = nullptr;
    QString currentUrl;
};

} // namespace zvsearch
