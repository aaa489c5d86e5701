#pragma once

// The help window: the articles of the help mapping register
// "СоответствиеАдресовИФайловСправки" as a contents tree, an alphabetical
// index, a keyword search and a search in the text of the pages, and the
// page of the chosen article on the right. It opens at the article of the
// module it was asked for (the module name, else the primary module name,
// else the part of the module name before its first dot), or at an error
// page when there is none.

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace zvhelp {

struct HelpRecord
{
    quint64 id = 0;
    QString moduleAddress;  // АдресМодуля
    QString fileName;       // ИмяФайла, without ".htm"
    QString title;          // НазваниеСтатьи
    QString keywords;       // КлючевыеСлова
    QString group;          // Группа: the parent record's id, "0" at the top
    QString withoutFile;    // БезФайлаСправки
    QTreeWidgetItem *contentsItem = nullptr;
    int level = -1;
};

// The rows of the register the current user may read (those of another
// product, application or a web module left out), in row order.
QList<HelpRecord> loadHelpRecords();
// The level of each record: 0 at the top, the steps up to a top-level
// record, -1 when the chain of groups breaks or loops.
void computeLevels(QList<HelpRecord> &records);
// The page of an article or error page: the application storage's
// "help/<name>.htm" when it exists, else the platform storage's; empty when
// neither exists (unless anyway, as for the error pages), and empty for a
// name that holds a directory ("/", "\\") or starts with a point.
QString helpPagePath(const QString &fileName, bool anyway = false);

class HelpViewer : public QMainWindow
{
    Q_OBJECT

public:
    HelpViewer(const QString &moduleName, const QString &primaryModuleName, const QList<HelpRecord> &records,
               QWidget *parent = nullptr);

    const QList<HelpRecord> &helpRecords() const { return records; }
    // The article chosen at opening (-1: none, an error page instead).
    int openedArticle() const { return article; }
    QStringList history() const { return pages; }
    int historyPosition() const { return position; }
    QTreeWidget *contentsTree() const { return treeSoder; }
    QTreeWidget *indexList() const { return treeUkaz; }
    QTreeWidget *keywordResults() const { return treeKey; }
    QTreeWidget *searchResults() const { return treeSearch; }
    QLineEdit *indexFilter() const { return lineUkaz; }
    QLineEdit *keywordEdit() const { return lineKey; }
    QLineEdit *searchEdit() const { return lineSearch; }
    QPushButton *keywordButton() const { return buttonKey; }
    QPushButton *searchButton() const { return buttonSearch; }
    QWebEngineView *view() const { return webView; }

public slots:
    // The contents item of the record at step: a top-level item, or a child
    // of parents.
    void addRoot(QString name, int step);
    void addChild(QTreeWidgetItem *parents, QString name, int step);
    // Selects the item and opens its groups up to the top-level record.
    void findhelp(QTreeWidgetItem *item, int step);
    // Shows the page of the record at stepCycle.
    void spravkaUrl(int stepCycle);
    // Marks the text of the page search in the page just loaded.
    void searchPaint();
    void findUkaz(const QString &text);
    void clickKey();
    void clickSearch();
    // Shows the article of the current entry of the list.
    void spravkaSoder();
    void spravkaUkaz();
    void spravkaKey();
    void spravkaSearch();
    void on_leftButton_clicked();
    void on_rightButton_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void buildContents();
    void chooseArticle(const QString &moduleName, const QString &primaryModuleName);
    int findRecord(const QString &moduleAddress) const;
    QTreeWidgetItem *entryOf(QTreeWidget *list, int step);
    void showRecordOfEntry(QTreeWidget *list);
    void showPage(const QString &url);
    void loadCurrent();
    void setButtonState(QPushButton *button, bool ok);

    // The position of an entry's record in records, on every list's entries.
    static constexpr int recordRole = Qt::UserRole + 1;

    QList<HelpRecord> records;
    QStringList pages;
    int position = -1;
    int article = -1;

    QTabWidget *tabs = nullptr;
    QTreeWidget *treeSoder = nullptr;
    QLineEdit *lineUkaz = nullptr;
    QTreeWidget *treeUkaz = nullptr;
    QLineEdit *lineKey = nullptr;
    QPushButton *buttonKey = nullptr;
    QTreeWidget *treeKey = nullptr;
    QLineEdit *lineSearch = nullptr;
    QPushButton *buttonSearch = nullptr;
    QTreeWidget *treeSearch = nullptr;
    QToolButton *leftButton = nullptr;
    QToolButton *rightButton = nullptr;
    QWebEngineView *webView = nullptr;
    // The status line's note on the last search (a text too short).
};

} // namespace zvhelp
