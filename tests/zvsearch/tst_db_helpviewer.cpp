// The help window over the demo's help mapping and pages, and the result
// window of the search, on an X screen of their own: the article chosen for
// a module name, the contents, index, keyword and text searches, and pages
// that run no script.
#include "objectdatatestenv.h"
#include "testdatabase.h"
#include "xserver.h"

#include "helpviewer.h"
#include "helpviewerprocedure.h"
#include "searchwindow.h"

#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QTextCodec>
#include <QtTest>

#include <unistd.h>

using zvhelp::HelpRecord;
using zvhelp::HelpViewer;
using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

QString plainText(QWebEnginePage *page)
{
    QString text;
    bool done = false;
    page->toPlainText([&](const QString &result) {
        text = result;
        done = true;
    });
    // The render process answers in seconds on a loaded machine.
    return QTest::qWaitFor([&done]() { return done; }, 60000) ? text : QStringLiteral("<no text>");
}

bool waitLoaded(QWebEngineView *view, QSignalSpy &spy)
{
    Q_UNUSED(view)
    return spy.count() > 0 || spy.wait(60000);
}

QStringList visibleTitles(QTreeWidget *tree)
{
    QStringList titles;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (!tree->topLevelItem(i)->isHidden())
            titles << tree->topLevelItem(i)->text(0);
    }
    return titles;
}

HelpRecord record(quint64 id, const char *group)
{
    HelpRecord r;
    r.id = id;
    r.group = QString::fromLatin1(group);
    return r;
}

} // namespace

class DbHelpViewerTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0);
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        systemUtils->setShowErrorMessages(false);
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The help module names of an object: a record of a dictionary, the
    // dictionary itself, a given name, and no object at all. A given name
    // replaces the module name only: the primary name is always worked out,
    // whatever a caller passes beside it.
    void moduleNamesOfObjects_data()
    {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<quint64>("id");
        QTest::addColumn<QString>("parentPurpose");
        QTest::addColumn<quint64>("parentId");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("name");
        QTest::newRow("organisations") << "dict_table" << quint64(1002) << "" << quint64(0) << ""
                                       << QStringLiteral("Справочник.Организации");
        QTest::newRow("record of organisations") << "dict_item" << quint64(1) << "dict_table" << quint64(1002) << ""
                                                 << QStringLiteral("ЭлементСправочника.Организации");
        QTest::newRow("main menu section") << "subsystem" << quint64(4001) << "" << quint64(0) << ""
                                           << QStringLiteral("Подсистема.Главная");
        QTest::newRow("given name") << "dict_table" << quint64(1002) << "" << quint64(0)
                                    << QStringLiteral("ГлавноеОкно") << QStringLiteral("ГлавноеОкно");
        QTest::newRow("nothing") << "" << quint64(0) << "" << quint64(0) << "" << QString();
    }

    void moduleNamesOfObjects()
    {
        QFETCH(QString, purpose);
        QFETCH(quint64, id);
        QFETCH(QString, parentPurpose);
        QFETCH(quint64, parentId);
        QFETCH(QString, given);
        QFETCH(QString, name);
        ObjectPropertyList properties;
        if (!purpose.isEmpty())
            properties << ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("objectInfo"), ObjectInfo(purpose, id)));
        if (!parentPurpose.isEmpty())
            properties << ObjectPropertyPointer(
                new ObjectInfoProperty(QStringLiteral("parentObjectInfo"), ObjectInfo(parentPurpose, parentId)));
        if (!given.isEmpty())
            properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("moduleName"), given));
        properties << ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("primaryModuleName"), QStringLiteral("Чужое.Имя")));
        const zvhelp::ModuleNames names = zvhelp::moduleNamesOf(properties, true);
        QCOMPARE(names.moduleName, name);
        QVERIFY(names.primaryModuleName.isEmpty());
    }

    // Levels: the steps up to a top-level record; a chain that breaks, that
    // loops, or that runs through such a record has no place (-1).
    void levelsOfRecords()
    {
        QList<HelpRecord> records{record(1, "0"),  record(2, "1"),  record(3, "2"),  record(4, "99"),
                                  record(5, "6"),  record(6, "5"),  record(7, "4"),  record(8, ""),
                                  record(9, "00"), record(10, "x"), record(11, "11")};
        zvhelp::computeLevels(records);
        QStringList levels;
        for (const HelpRecord &r : records)
            levels << QString::number(r.level);
        QCOMPARE(levels.join(QLatin1Char(' ')), QStringLiteral("0 1 2 -1 -1 -1 -1 -1 -1 -1 -1"));
    }

    // The demo's articles are read from the register; the window opens at
    // the article of the module name, of the part before its first dot, or
    // at an error page, and shows that page.
    void opensAtTheArticleOfTheModule_data()
    {
        QTest::addColumn<QString>("moduleName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("heading");
        QTest::newRow("exact") << QStringLiteral("Справочник.Организации") << QStringLiteral("Организации")
                               << QStringLiteral("demo_organizations.htm") << QStringLiteral("Организации");
        QTest::newRow("record form") << QStringLiteral("ЭлементСправочника.Организации")
                                     << QStringLiteral("Карточка организации") << QStringLiteral("demo_organizations.htm")
                                     << QStringLiteral("Организации");
        QTest::newRow("menu section") << QStringLiteral("Подсистема.Главная") << QStringLiteral("Работа с программой")
                                      << QStringLiteral("demo_main.htm") << QStringLiteral("Главное окно");
        QTest::newRow("before the dot") << QStringLiteral("Справочник.Склады") << QStringLiteral("Справочники")
                                        << QStringLiteral("demo_dictionaries.htm") << QStringLiteral("Справочники");
        QTest::newRow("unknown") << QStringLiteral("Отчет") << QString() << QStringLiteral("helperror_existfalse.htm")
                                 << QStringLiteral("справка ещё не написана");
        QTest::newRow("none") << QString() << QString() << QStringLiteral("helperror_nohelp.htm")
                              << QStringLiteral("Не удалось определить");
    }

    void opensAtTheArticleOfTheModule()
    {
        QFETCH(QString, moduleName);
        QFETCH(QString, title);
        QFETCH(QString, page);
        QFETCH(QString, heading);
        const QList<HelpRecord> records = zvhelp::loadHelpRecords();
        QCOMPARE(records.size(), 8);
        auto *viewer = new HelpViewer(moduleName, QString(), records);
        QSignalSpy loaded(viewer->view(), &QWebEngineView::loadFinished);
        viewer->show();
        QCOMPARE(viewer->history().size(), 1);
        QVERIFY2(viewer->history().first().endsWith(QStringLiteral("/help/") + page), qPrintable(viewer->history().first()));
        if (title.isEmpty()) {
            QCOMPARE(viewer->openedArticle(), -1);
        } else {
            QCOMPARE(viewer->helpRecords().at(viewer->openedArticle()).title, title);
            QTreeWidgetItem *current = viewer->contentsTree()->currentItem();
            QVERIFY(current);
            QCOMPARE(current->text(0), title);
            for (QTreeWidgetItem *up = current->parent(); up; up = up->parent())
                QVERIFY(up->isExpanded());
        }
        QVERIFY(waitLoaded(viewer->view(), loaded));
        const QString shown = plainText(viewer->view()->page());
        QVERIFY2(shown.contains(heading), qPrintable(shown));
        delete viewer;
    }

    // The text search reads a page's text in one pass: what the page shows
    // is found (references decoded, a word parted by inline tags, the
    // innermost of 200,000 nested items: Qt's HTML importer, which the
    // search used, took the square of the nesting, 50,000 more than a
    // minute), tags, scripts and what a comment holds are not.
    void textSearchReadsThePageText_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("found");
        const QByteArray nested = QByteArray("<ul><li>").repeated(200000) + "глубоко внутри"
                                  + QByteArray("</li></ul>").repeated(200000);
        QTest::newRow("200,000 nested items") << nested << QStringLiteral("Глубоко внутри") << true;
        QTest::newRow("tag names") << nested << QStringLiteral("<ul><li>") << false;
        const QByteArray page = "<html><head><title>Заголовок окна</title><style>p { color: red }</style></head>"
                                "<body><p>Поле &laquo;ИНН&raquo; &amp; КПП</p><p>Сло<b>во</b> из частей</p>"
                                "<script>var скрытый = 1;</script><!-- заметка автора -->"
                                "<p>конец\n   абзаца</p><p>другой</p><p>3 &lt; 5&nbsp;всегда</p></body></html>";
        QTest::newRow("references") << page << QStringLiteral("«ИНН» & КПП") << true;
        QTest::newRow("word parted by a tag") << page << QStringLiteral("Слово из частей") << true;
        QTest::newRow("white space of the source") << page << QStringLiteral("конец абзаца") << true;
        QTest::newRow("a character reference and a no-break space") << page << QStringLiteral("3 < 5 всегда") << true;
        QTest::newRow("across paragraphs") << page << QStringLiteral("абзаца другой") << false;
        QTest::newRow("script") << page << QStringLiteral("скрытый") << false;
        QTest::newRow("style") << page << QStringLiteral("color") << false;
        QTest::newRow("title") << page << QStringLiteral("Заголовок") << false;
        QTest::newRow("comment") << page << QStringLiteral("заметка") << false;
        QTest::newRow("attribute") << QByteArray("<p class=\"скрытый класс\">видно</p>") << QStringLiteral("класс")
                                   << false;
        // A page that declares no charset is read as UTF-8, the storages'
        // encoding (read as Latin-1 no Cyrillic word of it was found); one
        // that declares its charset is read in it.
        QTest::newRow("no declared charset: UTF-8") << QByteArray("<p>Склад и остатки</p>")
                                                    << QStringLiteral("остатки") << true;
        QTest::newRow("declared windows-1251")
            << QByteArray("<html><head><meta charset=\"windows-1251\"></head><body><p>")
                   + QTextCodec::codecForName("windows-1251")->fromUnicode(QStringLiteral("Склад и остатки"))
                   + QByteArray("</p></body></html>")
            << QStringLiteral("остатки") << true;
    }

    void textSearchReadsThePageText()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, wanted);
        QFETCH(bool, found);
        QTemporaryDir storage;
        QVERIFY(QDir(storage.path()).mkpath(QStringLiteral("help")));
        QFile file(storage.filePath(QStringLiteral("help/zv_searched.htm")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page);
        file.close();
        const QString kept = globalProjectSettings.getDataDir(1);
        globalProjectSettings.setDataDir(1, storage.path());
        HelpRecord searched;
        searched.id = 1;
        searched.group = QStringLiteral("0");
        searched.fileName = QStringLiteral("zv_searched");
        searched.title = QStringLiteral("Искомая");
        searched.moduleAddress = QStringLiteral("Искомая");
        {
            // Opened at no article: the page itself is only searched.
            HelpViewer viewer(QStringLiteral("Другая"), QString(), {searched});
            viewer.searchEdit()->setText(wanted);
            viewer.clickSearch();
            globalProjectSettings.setDataDir(1, kept);
            QCOMPARE(visibleTitles(viewer.searchResults()),
                     found ? QStringList{QStringLiteral("Искомая")} : QStringList());
        }
        globalProjectSettings.setDataDir(1, kept);
    }

    // The index filter keeps the entries holding the text (any case); the
    // keyword and the page-text searches want three characters and find
    // the article; choosing a result shows its page and the history moves.
    void indexFilterAndSearchesFindTheArticle()
    {
        HelpViewer viewer(QStringLiteral("ГлавноеОкно"), QString(), zvhelp::loadHelpRecords());
        viewer.show();
        QCOMPARE(visibleTitles(viewer.indexList()).size(), 8);
        viewer.indexFilter()->setText(QStringLiteral("ОРГАН"));
        viewer.findUkaz(QStringLiteral("ОРГАН"));
        QCOMPARE(visibleTitles(viewer.indexList()),
                 (QStringList{QStringLiteral("Карточка организации"), QStringLiteral("Организации")}));
        viewer.findUkaz(QString());
        QCOMPARE(visibleTitles(viewer.indexList()).size(), 8);

        // Too short: the button says so on the red gradient and the list
        // stays empty; a search that runs says "поиск" on the green one.
        const auto red = QStringLiteral("rgba(255, 0, 0, 100)");
        const auto green = QStringLiteral("rgba(100, 170, 100, 155)");
        viewer.keywordEdit()->setText(QStringLiteral("ин"));
        viewer.clickKey();
        QCOMPARE(viewer.keywordButton()->text(), QStringLiteral("not enough characters"));
        QVERIFY(viewer.keywordButton()->styleSheet().contains(red));
        QCOMPARE(viewer.keywordResults()->topLevelItemCount(), 0);
        viewer.keywordEdit()->setText(QStringLiteral("инн"));
        viewer.clickKey();
        QCOMPARE(visibleTitles(viewer.keywordResults()), QStringList{QStringLiteral("Организации")});
        QCOMPARE(viewer.keywordButton()->text(), QStringLiteral("поиск"));
        QVERIFY(viewer.keywordButton()->styleSheet().contains(green));
        viewer.searchEdit()->setText(QStringLiteral("ин"));
        viewer.clickSearch();
        QCOMPARE(viewer.searchButton()->text(), QStringLiteral("not enough characters"));
        QVERIFY(viewer.searchButton()->styleSheet().contains(red));

        // Two articles share the page: both are found in its text.
        viewer.searchEdit()->setText(QStringLiteral("ИНН у каждой"));
        viewer.clickSearch();
        QCOMPARE(visibleTitles(viewer.searchResults()),
                 (QStringList{QStringLiteral("Карточка организации"), QStringLiteral("Организации")}));
        QCOMPARE(viewer.searchButton()->text(), QStringLiteral("поиск"));
        QVERIFY(viewer.searchButton()->styleSheet().contains(green));
        viewer.searchEdit()->setText(QStringLiteral("нет такого текста"));
        viewer.clickSearch();
        QCOMPARE(viewer.searchResults()->topLevelItemCount(), 0);

        viewer.keywordEdit()->setText(QStringLiteral("инн"));
        viewer.clickKey();
        viewer.keywordResults()->setCurrentItem(viewer.keywordResults()->topLevelItem(0));
        viewer.spravkaKey();
        QCOMPARE(viewer.history().size(), 2);
        QVERIFY(viewer.history().last().endsWith(QStringLiteral("/help/demo_organizations.htm")));
        viewer.on_leftButton_clicked();
        QCOMPARE(viewer.historyPosition(), 0);
        viewer.on_rightButton_clicked();
        QCOMPARE(viewer.historyPosition(), 1);
    }

    // Two articles of one title under two sections ("Общие сведения" of
    // each): every entry of that title, in the contents, the index, the
    // keyword and the text results, shows the page of its own article.
    void entriesOfOneTitleShowTheirOwnPages()
    {
        const auto article = [](quint64 id, const char *group, const char *title, const char *file) {
            HelpRecord r = record(id, group);
            r.title = QString::fromUtf8(title);
            r.fileName = QString::fromLatin1(file);
            r.keywords = QStringLiteral("сведения");
            return r;
        };
        const QList<HelpRecord> records{article(1, "0", "Организации", "demo_organizations"),
                                        article(2, "1", "Общие сведения", "demo_organizations"),
                                        article(3, "0", "Справочники", "demo_dictionaries"),
                                        article(4, "3", "Общие сведения", "demo_dictionaries")};
        HelpViewer viewer(QString(), QString(), records);
        viewer.show();
        viewer.keywordEdit()->setText(QStringLiteral("сведения"));
        viewer.clickKey();
        viewer.searchEdit()->setText(QStringLiteral("организаци"));
        viewer.clickSearch();
        const auto pageOf = [&viewer](QTreeWidget *list, QTreeWidgetItem *item) {
            list->setCurrentItem(item);
            if (list == viewer.contentsTree())
                viewer.spravkaSoder();
            else if (list == viewer.indexList())
                viewer.spravkaUkaz();
            else if (list == viewer.keywordResults())
                viewer.spravkaKey();
            else
                viewer.spravkaSearch();
            return QFileInfo(viewer.history().last()).fileName();
        };
        const QStringList both{QStringLiteral("demo_organizations.htm"), QStringLiteral("demo_dictionaries.htm")};
        // In the contents, each under its own section.
        QTreeWidget *contents = viewer.contentsTree();
        QStringList underSections;
        for (int i = 0; i < contents->topLevelItemCount(); ++i) {
            QTreeWidgetItem *section = contents->topLevelItem(i);
            QCOMPARE(section->childCount(), 1);
            underSections << pageOf(contents, section->child(0)) + QLatin1Char('<') + pageOf(contents, section);
        }
        QCOMPARE(underSections, (QStringList{"demo_organizations.htm<demo_organizations.htm",
                                             "demo_dictionaries.htm<demo_dictionaries.htm"}));
        // In the lists, the two entries of the title lead to the two pages.
        for (QTreeWidget *list : {viewer.indexList(), viewer.keywordResults(), viewer.searchResults()}) {
            QStringList pages;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                if (list->topLevelItem(i)->text(0) == QStringLiteral("Общие сведения"))
                    pages << pageOf(list, list->topLevelItem(i));
            }
            std::sort(pages.begin(), pages.end());
            QCOMPARE(pages, (QStringList{both.at(1), both.at(0)}));
        }
    }

    // A page name from the register names a file of a help directory and
    // nothing else.
    void pageNamesStayInTheHelpDirectory_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");
        QTest::newRow("application page") << QStringLiteral("demo_main") << QStringLiteral("storage/app/help/demo_main.htm");
        QTest::newRow("platform page") << QStringLiteral("helperror_nohelp")
                                       << QStringLiteral("storage/halcyon/help/helperror_nohelp.htm");
        QTest::newRow("missing") << QStringLiteral("no_such_page") << QString();
        QTest::newRow("up and out") << QStringLiteral("../scripts/demo_project") << QString();
        QTest::newRow("absolute") << QStringLiteral("/etc/hostname") << QString();
        QTest::newRow("backslash") << QStringLiteral("..\\scripts\\x") << QString();
        QTest::newRow("hidden") << QStringLiteral(".hidden") << QString();
    }

    void pageNamesStayInTheHelpDirectory()
    {
        QFETCH(QString, name);
        QFETCH(QString, found);
        const QString path = zvhelp::helpPagePath(name);
        if (found.isEmpty())
            QVERIFY2(path.isEmpty(), qPrintable(path));
        else
            QVERIFY2(path.endsWith(found), qPrintable(path));
        QVERIFY(zvhelp::helpPagePath(name, true).isEmpty() == (found.isEmpty() && name != QStringLiteral("no_such_page")));
    }

    // A result page never runs a script: the page's data is escaped, and a
    // script written into a page as markup does not run either.
    void resultPagesRunNoScript()
    {
        QTemporaryDir dir;
        const struct
        {
            const char *html;
            const char *text;
        } pages[] = {
            {"<html><head><title>до</title></head><body>&lt;script&gt;alert(1)&lt;/script&gt;</body></html>",
             "<script>alert(1)</script>"},
            {"<html><head><title>до</title></head><body>текст<script>document.title = 'после';"
             "document.body.innerHTML = 'скрипт';</script></body></html>",
             "текст"},
        };
        int n = 0;
        for (const auto &page : pages) {
            const QString path = dir.filePath(QStringLiteral("page%1.html").arg(++n));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(page.html);
            file.close();
            zvsearch::SearchWindow window(QStringLiteral("ДиалогПоиска"), QStringLiteral("Поиск"), true);
            window.show();
            QSignalSpy loaded(&window, &zvsearch::SearchWindow::pageLoaded);
            window.setHtmlFilePath(QUrl::fromLocalFile(path).toString());
            QVERIFY(waitLoaded(window.view(), loaded));
            QTest::qWait(300);
            QCOMPARE(plainText(window.view()->page()).trimmed(), QString::fromUtf8(page.text));
            QCOMPARE(window.view()->page()->title(), QStringLiteral("до"));
        }
    }

    // The contents slots a script reaches by name: a top-level and a child
    // entry stored on their records, the groups opened up to the top for a
    // found entry, and the page of a record by its position.
    void contentsSlotsByName()
    {
        QList<HelpRecord> records{record(1, "0"), record(2, "1"), record(3, "2"), record(4, "0")};
        records[0].title = QStringLiteral("Раздел");
        records[1].title = QStringLiteral("Подраздел");
        records[2].title = QStringLiteral("Статья");
        records[3].title = QStringLiteral("Другая");
        records[3].fileName = QStringLiteral("demo_main");
        zvhelp::computeLevels(records);
        HelpViewer viewer(QStringLiteral("НетТакогоМодуля"), QString(), records);
        QTreeWidget *tree = viewer.contentsTree();
        QCOMPARE(tree->topLevelItemCount(), 2);
        QTreeWidgetItem *article = viewer.helpRecords().at(2).contentsItem;
        QVERIFY(article && article->parent() && article->parent()->parent());
        QCOMPARE(article->parent()->parent(), viewer.helpRecords().at(0).contentsItem);
        QVERIFY(QMetaObject::invokeMethod(&viewer, "addRoot", Q_ARG(QString, QStringLiteral("Новый")), Q_ARG(int, 3)));
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(viewer.helpRecords().at(3).contentsItem->text(0), QStringLiteral("Новый"));
        QVERIFY(QMetaObject::invokeMethod(&viewer, "addChild", Q_ARG(QTreeWidgetItem *, article),
                                          Q_ARG(QString, QStringLiteral("Дочерний")), Q_ARG(int, 3)));
        QCOMPARE(article->childCount(), 1);
        QCOMPARE(viewer.helpRecords().at(3).contentsItem, article->child(0));
        tree->collapseAll();
        QVERIFY(QMetaObject::invokeMethod(&viewer, "findhelp", Q_ARG(QTreeWidgetItem *, article), Q_ARG(int, 2)));
        QVERIFY(article->isSelected());
        QVERIFY(article->parent()->isExpanded());
        QVERIFY(article->parent()->parent()->isExpanded());
        const int before = viewer.history().size();
        QVERIFY(QMetaObject::invokeMethod(&viewer, "spravkaUrl", Q_ARG(int, 3)));
        QCOMPARE(viewer.history().size(), before + 1);
        QVERIFY2(viewer.history().last().endsWith(QStringLiteral("/help/demo_main.htm")),
                 qPrintable(viewer.history().last()));
        // A position out of range, or a record without a page, shows nothing.
        QVERIFY(QMetaObject::invokeMethod(&viewer, "spravkaUrl", Q_ARG(int, 9)));
        QVERIFY(QMetaObject::invokeMethod(&viewer, "spravkaUrl", Q_ARG(int, 0)));
        QCOMPARE(viewer.history().size(), before + 1);
        QVERIFY(QMetaObject::invokeMethod(&viewer, "searchPaint"));
    }
};

int main(int argc, char **argv)
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (!qEnvironmentVariableIsSet("ZV_SEARCH_UNDER_XVFB")) {
        qputenv("ZV_SEARCH_UNDER_XVFB", "1");
        qputenv("QT_QPA_PLATFORM", "xcb");
        zvtest::execOnPrivateXServer("1280x1024x24", argc, argv);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    DbHelpViewerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_helpviewer.moc"
