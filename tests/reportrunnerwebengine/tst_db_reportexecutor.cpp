// The report executor's window on the demo database, built from the
// storage's component "executorReportsDialog": one tab per report, and a tab
// whose page was never loaded keeps the window's buttons and the other tabs
// disabled while its page loads (the page enables them when it is ready);
// the questions of printing and of a written file, a PDF target that
// cannot be written, and the page's choice of parameter values through a
// stand-in of the GUI controller and its selection form.
#include "widgetpluginsenv.h"

#include "guihelperenv.h"
#include "modalanswer.h"

#include "bizlogictestenv.h"
#include "fulldisk.h"
#include "testdatabase.h"
#include "xserver.h"

#include "reportexecutorwidget.h"
#include "reportprint.h"

#include "dbutils.h"
#include "objecthelper.h"
#include "objects/objectcomponent.h"
#include "systemutils.h"
#include "workbookmembers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QPrinterInfo>
#include <QTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <QTabWidget>
#include <QTreeWidget>
#include <QDialog>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QXmlStreamReader>
#include <QtTest>

#include <unistd.h>

using namespace zvwidgettest;

namespace {

// The captions the component gives the seven tool buttons of the window.
const QStringList buttonTexts{QStringLiteral("Сформировать"), QStringLiteral("Параметры"), QStringLiteral("Excel"),
                              QStringLiteral("Excel (все)"),  QStringLiteral("Просмотр"),  QStringLiteral("PDF"),
                              QStringLiteral("Печать")};

// The window's seven tool buttons, by their captions; a missing one is null.
QList<QToolButton *> buttonsOf(QWidget *window)
{
    QList<QToolButton *> found;
    for (const QString &text : buttonTexts) {
        QToolButton *button = nullptr;
        for (QToolButton *candidate : window->findChildren<QToolButton *>()) {
            if (candidate->text() == text) {
                button = candidate;
                break;
            }
        }
        found.append(button);
    }
    return found;
}

QVariantMap reportEntry(const QString &id, const QString &name = QString())
{
    QVariantMap entry{{QStringLiteral("idReport"), id.toULongLong()}};
    if (!name.isEmpty())
        entry.insert(QStringLiteral("nameReport"), name);
    return entry;
}

// What a script on the page answers, as text ("<no answer>" when the page
// did not answer in time).
QString pageAnswer(QWebEnginePage *page, const QString &script)
{
    QString answer = QStringLiteral("<no answer>");
    bool answered = false;
    page->runJavaScript(script, [&answer, &answered](const QVariant &value) {
        answer = value.toString();
        answered = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!answered && waited.elapsed() < 30000)
        QTest::qWait(20);
    return answer;
}

// The rows of a workbook's first sheet, each "<text>|<text>|…" with a
// number cell as "#<number>" and an empty one as nothing.
QStringList sheetRows(const QString &path)
{
    QMap<QString, QByteArray> members;
    if (!reporttest::workbookMembers(path, &members))
        return {QStringLiteral("<no workbook>")};
    const QByteArray sheet = members.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray shared = members.value(QStringLiteral("xl/sharedStrings.xml"));
    QStringList strings;
    QXmlStreamReader sharedXml(shared);
    while (!sharedXml.atEnd()) {
        sharedXml.readNext();
        if (sharedXml.isStartElement() && sharedXml.name() == QLatin1String("si"))
            strings.append(QString());
        else if (sharedXml.isStartElement() && sharedXml.name() == QLatin1String("t") && !strings.isEmpty())
            strings.last() += sharedXml.readElementText();
    }
    QStringList rows;
    QXmlStreamReader xml(sheet);
    QString kind;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            rows.append(QString());
        } else if (xml.name() == QLatin1String("c") && !rows.isEmpty()) {
            if (!rows.last().isEmpty() || xml.attributes().value(QLatin1String("r")).toString().at(0) != QLatin1Char('A'))
                rows.last() += QLatin1Char('|');
            kind = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.name() == QLatin1String("v") && !rows.isEmpty()) {
            const QString value = xml.readElementText();
            rows.last() += kind == QLatin1String("s") ? strings.value(value.toInt()) : QLatin1Char('#') + value;
        }
    }
    return rows;
}

// The height of each row of a workbook's first sheet, as its "ht" reads.
QStringList sheetRowHeights(const QString &path)
{
    QMap<QString, QByteArray> members;
    if (!reporttest::workbookMembers(path, &members))
        return {QStringLiteral("<no workbook>")};
    QStringList heights;
    QXmlStreamReader xml(members.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("row"))
            heights << xml.attributes().value(QLatin1String("ht")).toString();
    }
    return heights;
}

} // namespace

// Stands in for the GUI side of the system's messages: answers the
// questions with the given position, takes the file dialogs' answer, and
// records what was asked, shown, opened and shown in a folder.
class Desk : public QObject
{
    Q_OBJECT

public:
    int answer = 0;
    QString fileAnswer;
    bool viewAnswer = true;
    QStringList questions;
    QStringList messages;
    QStringList fileDialogs;
    QStringList viewed;
    QStringList urls;

    Desk()
    {
        for (const char *signal : {SIGNAL(showQuestionMessageInGui(QString,int*,QString,QString,QString,QStringList,int,int,bool)),
                                   SIGNAL(showErrorMessageInGui(QString,QString,QString,QString,int,int)),
                                   SIGNAL(getFileNameInGui(QString*,QString,QString,QString,bool,bool)),
                                   SIGNAL(viewFileInGui(QString,bool*,bool))})
            QObject::disconnect(systemUtils, signal, nullptr, nullptr);
        connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this, &Desk::question, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, &Desk::message, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::getFileNameInGui, this, &Desk::fileName, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::viewFileInGui, this, &Desk::view, Qt::DirectConnection);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }
    ~Desk() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

public slots:
    void question(QString text, int *result, QString, QString, QString title, QStringList buttons, int, int, bool)
    {
        questions << QStringList{text, title, buttons.join(QLatin1Char(','))}.join(QLatin1Char('|'));
        if (result)
            *result = answer;
    }
    void message(QString text, QString informativeText, QString, QString, int, int type)
    {
        messages << QStringLiteral("%1|%2|%3").arg(type).arg(text, informativeText);
    }
    void fileName(QString *name, QString caption, QString dir, QString filter, bool, bool)
    {
        fileDialogs << QStringList{caption, dir, filter}.join(QLatin1Char('|'));
        if (name)
            *name = fileAnswer;
    }
    void view(QString fileName, bool *result, bool)
    {
        viewed << fileName;
        if (result)
            *result = viewAnswer;
    }
    void openUrl(const QUrl &url) { urls << url.toLocalFile(); }
};

// Stands in for the GUI logic's child operations: records what is asked and
// answers with the given result text.
class ChildOperations : public QObject
{
    Q_OBJECT

public:
    QString answer = QStringLiteral("SUCCESS");
    QStringList calls;
    QList<DBSerial> tables;

    ChildOperations()
    {
        connect(objectGuiHelper, &ObjectGuiHelper::executeChildOperationSignal, this, &ChildOperations::operation,
                Qt::DirectConnection);
    }

public slots:
    void operation(ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo, ObjectHelper::ObjectOperation operation,
                   ObjectPropertyList properties, ObjectOperationResult &result)
    {
        QStringList values;
        for (const ObjectPropertyPointer &property : properties) {
            const auto value = qSharedPointerDynamicCast<ObjectQVariantProperty>(property);
            values << QStringLiteral("%1=%2").arg(property->name, value ? value->value.toString() : QString());
        }
        calls << QStringList{object.objectPurpose, operation, values.join(QLatin1Char(','))}.join(QLatin1Char('|'));
        tables << object.objectId;
        result.result = answer;
    }
};

class TestReportExecutorDb : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    // The demo's first report, its alias and its record's name, which the
    // alias is not: the name a tab of the report asked for by alias shows.
    void aliasedReport(QString *id, QString *alias, QString *name)
    {
        *id = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QVERIFY2(!id->isEmpty(), "the demo has no report");
        *alias = m_db.query(QStringLiteral("SELECT alias FROM s_content.user_reports WHERE id = %1").arg(*id)).value(0);
        *name = m_db.query(QStringLiteral("SELECT name FROM s_content.user_reports WHERE id = %1").arg(*id)).value(0);
        QVERIFY(!name->isEmpty() && *name != *alias);
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        initGlobals();
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        systemUtils->setShowErrorMessages(false);
        if (!ObjectBaseCreator::getObjectCreator(QStringLiteral("executorReportsDialog")))
            ObjectComponentCreator::loadComponentCreator(
                systemUtils->getTemplatesDir(0) + QStringLiteral("/components/executorReportsDialog.gui"), QString(),
                false);
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("executorReportsDialog")));
        ObjectWidgetCreator::addObjectWidgetCreator(
            new zvformtest::WidgetCreator<TestSelectionForm>(QStringLiteral("testSelectionForm")));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The caller's list in the order of its keys as texts: a report by id
    // under its "nameReport", one unknown (skipped, counted in the progress
    // and the positions), one by its alias under its record's alias, one
    // with neither key, one by an alias shaped like SQL (bound, it finds
    // no report); the parameter objects of an entry reach its report.
    void reportListBecomesTabs()
    {
        const QString id = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QVERIFY(!id.isEmpty());
        const QString alias = m_db.query(QStringLiteral("SELECT alias FROM s_content.user_reports WHERE id = %1").arg(id)).value(0);
        QVERIFY(!alias.isEmpty());
        QVariantMap byId = reportEntry(id, QStringLiteral("По коду"));
        byId.insert(QStringLiteral("parameters"),
                    QVariantMap{{QStringLiteral("Склад"),
                                 QVariantMap{{QStringLiteral("idObject"), 5}, {QStringLiteral("uuidObject"), QStringLiteral("u-5")},
                                             {QStringLiteral("viewObject"), QStringLiteral("Главный")},
                                             {QStringLiteral("objectTableAlias"), QStringLiteral("Склады")}}}});
        const QVariantMap list{{QStringLiteral("10"), byId},
                               {QStringLiteral("2"), reportEntry(QStringLiteral("99999999"))},
                               {QStringLiteral("3"), QVariantMap{{QStringLiteral("aliasReport"), alias}}},
                               {QStringLiteral("4"), QVariantMap{{QStringLiteral("nameReport"), QStringLiteral("Ничей")}}},
                               {QStringLiteral("5"), QVariantMap{{QStringLiteral("aliasReport"), QStringLiteral("Нет' OR '1'='1")}}}};
        QStringList progress;
        QObject watching;
        connect(systemUtils, &SystemUtils::setupWaitDialogProgressInGui, &watching,
                [&progress](QString text, qlonglong total) { progress << QStringLiteral("%1|%2").arg(text).arg(total); },
                Qt::DirectConnection);
        ReportExecutorWidget executor{list, QString(), ObjectPropertyList()};
        QVERIFY(progress.contains(QStringLiteral("Идет формирование печатных форм|6")));
        const QList<ReportPrint *> reports = executor.reports();
        QCOMPARE(reports.size(), 2);
        QCOMPARE(executor.tabWidget()->count(), 2);
        // "10" comes first: the keys compare as texts.
        QCOMPARE(reports.at(0)->reportName, QStringLiteral("По коду"));
        QCOMPARE(reports.at(0)->reportIndex, 1);
        QCOMPARE(reports.at(0)->reportId, id.toULongLong());
        QCOMPARE(reports.at(1)->reportName, alias);
        QCOMPARE(reports.at(1)->reportIndex, 3);
        QCOMPARE(reports.at(1)->reportId, DBSerial(0));
        QCOMPARE(executor.tabWidget()->tabText(0), QStringLiteral("По коду"));
        // A report asked for by its alias shows its record's name, not the
        // alias (an internal name).
        const QString name = m_db.query(QStringLiteral("SELECT name FROM s_content.user_reports WHERE id = %1").arg(id)).value(0);
        QVERIFY(!name.isEmpty() && name != alias);
        QCOMPARE(executor.tabWidget()->tabText(1), name);
        QCOMPARE(reports.at(0)->parameterObjects.keys(), QStringList{QStringLiteral("Склад")});
        const ReportPrint::ParameterObject object = reports.at(0)->parameterObjects.value(QStringLiteral("Склад"));
        QCOMPARE(object.idObject, DBSerial(5));
        QCOMPARE(object.uuidObject, QStringLiteral("u-5"));
        QCOMPARE(object.viewObject, QStringLiteral("Главный"));
        QVERIFY(reports.at(1)->parameterObjects.isEmpty());
        // The same report's record and queries in both tabs.
        QCOMPARE(reports.at(1)->templateText, reports.at(0)->templateText);
        QCOMPARE(reports.at(1)->requests, reports.at(0)->requests);
        QVERIFY(!reports.at(0)->requests.isEmpty());
    }

    // Two tabs of the demo's first report: the first tab loads its page at
    // once, the second only when it is shown, and while it loads nothing
    // else can be started; the real page, once drawn, enables the buttons
    // and the other tabs again.
    void unloadedTabDisablesTheButtonsWhileItLoads()
    {
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QVERIFY2(!reportId.isEmpty(), "the demo has no report");
        const QVariantMap entry{{QStringLiteral("idReport"), reportId.toULongLong()}};
        QVariantMap second = entry;
        second.insert(QStringLiteral("nameReport"), QStringLiteral("Второй"));
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), entry}, {QStringLiteral("2"), second}}, QString(), ObjectPropertyList());
        QTabWidget *tabs = executor->tabWidget();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Второй"));
        const QList<ReportPrint *> reports = executor->reports();
        QCOMPARE(reports.size(), 2);
        QVERIFY(reports.at(1)->webPage);
        QVERIFY(reports.at(1)->webPage->url().isEmpty());

        const QList<QToolButton *> buttons = buttonsOf(tabs->window());
        for (int i = 0; i < buttons.size(); ++i)
            QVERIFY2(buttons.at(i), qPrintable(buttonTexts.at(i)));
        // The first tab's real page, drawn.
        QTRY_VERIFY_WITH_TIMEOUT(reports.at(0)->pageRendered, 60000);

        tabs->setCurrentIndex(1);
        QVERIFY(reports.at(1)->webPage);
        QVERIFY(!reports.at(1)->webPage->url().isEmpty() || !reports.at(1)->webPage->requestedUrl().isEmpty());
        for (QToolButton *button : buttons)
            QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
        QVERIFY(!tabs->isTabEnabled(0));
        QVERIFY(tabs->isTabEnabled(1));

        // The page, once drawn, gives them back by itself.
        QTRY_VERIFY_WITH_TIMEOUT(reports.at(1)->pageRendered, 60000);
        const auto allEnabled = [&buttons, tabs] {
            for (QToolButton *button : buttons) {
                if (!button->isEnabled())
                    return false;
            }
            return tabs->isTabEnabled(0);
        };
        QTRY_VERIFY_WITH_TIMEOUT(allEnabled(), 30000);

        // Back to the first tab, whose page was loaded: nothing to wait for.
        // The tab left gives its page up for a new, empty view at its place
        // under its caption; the first tab keeps its page.
        // The view given up is deleted: held by a guarded pointer, since a
        // new view may well be made at the address the old one had.
        QWidget *firstView = tabs->widget(0);
        QPointer<QWidget> secondView = tabs->widget(1);
        tabs->setCurrentIndex(0);
        for (QToolButton *button : buttons)
            QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->widget(0), firstView);
        QVERIFY(secondView.isNull());
        QCOMPARE(tabs->widget(1), static_cast<QWidget *>(reports.at(1)->webView));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Второй"));
        QVERIFY(reports.at(1)->webPage->requestedUrl().isEmpty());
        QVERIFY(!reports.at(1)->pageRendered);
        delete executor.data();
    }

    // A tab left behind gets its new, empty view at its own place in the
    // tab bar, also when an entry before it found no report (its position
    // in the caller's list then lies beyond its tab).
    void tabLeftKeepsItsPlaceAfterASkippedEntry()
    {
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QVERIFY2(!reportId.isEmpty(), "the demo has no report");
        const QVariantMap list{{QStringLiteral("1"), reportEntry(reportId, QStringLiteral("Первый"))},
                               {QStringLiteral("2"), reportEntry(QStringLiteral("99999999"))},
                               {QStringLiteral("3"), reportEntry(reportId, QStringLiteral("Второй"))},
                               {QStringLiteral("4"), reportEntry(reportId, QStringLiteral("Третий"))}};
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(list, QString(), ObjectPropertyList());
        QTabWidget *tabs = executor->tabWidget();
        QVERIFY(tabs);
        const auto captions = [tabs] {
            QStringList texts;
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
            return texts;
        };
        QCOMPARE(captions(), (QStringList{"Первый", "Второй", "Третий"}));
        QCOMPARE(executor->reports().at(1)->reportIndex, 3);
        QWidget *left = tabs->widget(1);
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(2);
        QVERIFY(tabs->widget(1) != left);
        QCOMPARE(tabs->widget(1), static_cast<QWidget *>(executor->reports().at(1)->webView));
        QCOMPARE(captions(), (QStringList{"Первый", "Второй", "Третий"}));
        QCOMPARE(tabs->currentIndex(), 2);
        delete executor.data();
    }

    // A tab that shows its record's name (the report was asked for by its
    // alias) shows the same name after it was left and got a new, empty
    // view: the new tab took the alias, an internal name.
    void tabLeftKeepsTheRecordsName()
    {
        QString id;
        QString alias;
        QString name;
        aliasedReport(&id, &alias, &name);
        if (QTest::currentTestFailed())
            return;
        const QVariantMap list{{QStringLiteral("1"), reportEntry(id, QStringLiteral("Первый"))},
                               {QStringLiteral("2"), QVariantMap{{QStringLiteral("aliasReport"), alias}}},
                               {QStringLiteral("3"), QVariantMap{{QStringLiteral("idReport"), id.toULongLong()},
                                                                 {QStringLiteral("nameReport"), alias}}}};
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(list, QString(), ObjectPropertyList());
        QTabWidget *tabs = executor->tabWidget();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(1), name);
        QCOMPARE(tabs->tabText(2), name);
        QWidget *left = tabs->widget(1);
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(2);
        tabs->setCurrentIndex(0);
        QVERIFY(tabs->widget(1) != left);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Первый"));
        QCOMPARE(tabs->tabText(1), name);
        QCOMPARE(tabs->tabText(2), name);
        delete executor.data();
    }

    // The list of reports to print names each report as its tab does: a
    // report asked for by its alias by its record's name, not the alias.
    void selectionListShowsTheTabsCaptions()
    {
        QString id;
        QString alias;
        QString name;
        aliasedReport(&id, &alias, &name);
        if (QTest::currentTestFailed())
            return;
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), reportEntry(id, QStringLiteral("Первый"))},
                        {QStringLiteral("2"), QVariantMap{{QStringLiteral("aliasReport"), alias}}}},
            QString(), ObjectPropertyList());
        QTabWidget *tabs = executor->tabWidget();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QStringList listed;
        QObject answering;
        zvtest::whenModal<QDialog>(&answering, [](QDialog *dialog) {
            auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("listReportPrintTreeWidget"));
            return tree && tree->topLevelItem(0) && tree->topLevelItem(0)->childCount() == 2;
        }, [&listed](QDialog *dialog) {
            QTreeWidgetItem *all = dialog->findChild<QTreeWidget *>(QStringLiteral("listReportPrintTreeWidget"))->topLevelItem(0);
            for (int i = 0; i < all->childCount(); ++i)
                listed << all->child(i)->text(0) + QLatin1Char('|') + all->child(i)->toolTip(0);
            dialog->reject();
        });
        QList<ReportPrint *> chosen;
        QVERIFY(QMetaObject::invokeMethod(executor.data(), "showSelectedReportForPrintDialog",
                                          Q_RETURN_ARG(QList<ReportPrint *>, chosen),
                                          Q_ARG(QList<ReportPrint *>, executor->reports())));
        QVERIFY(chosen.isEmpty());
        QCOMPARE(listed, (QStringList{QStringLiteral("Первый|Первый"), name + QLatin1Char('|') + name}));
        delete executor.data();
    }

    // Leaving a tab while a print run prepares its report keeps that
    // report's page: the run waits for the page to hand its print form
    // over, and a page given up for an empty view never would (the wait
    // dialog, which the user may hide, stayed for ever and nothing was
    // printed).
    void aTabLeftDuringAPrintRunKeepsItsPage()
    {
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QVERIFY2(!reportId.isEmpty(), "the demo has no report");
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), reportEntry(reportId, QStringLiteral("Первый"))},
                        {QStringLiteral("2"), reportEntry(reportId, QStringLiteral("Второй"))}},
            QString(), ObjectPropertyList());
        QTabWidget *tabs = executor->tabWidget();
        QVERIFY(tabs);
        const QList<ReportPrint *> reports = executor->reports();
        QCOMPARE(reports.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(reports.at(0)->pageRendered, 60000);
        Desk desk;
        desk.answer = 2;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("run.pdf"));
        desk.fileAnswer = target;
        QObject answering;
        zvtest::whenModal<QDialog>(&answering, [](QDialog *dialog) {
            auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("listReportPrintTreeWidget"));
            return tree && tree->topLevelItem(0) && tree->topLevelItem(0)->childCount() == 2;
        }, [](QDialog *dialog) { dialog->accept(); });
        executor->on_printPdfReportButton_clicked();
        // The second report's page is asked for by the run; the user goes
        // to its tab and back meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(reports.at(1)->webPage && !reports.at(1)->webPage->requestedUrl().isEmpty(), 60000);
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() > 0 && !desk.questions.isEmpty(), 90000);
        QVERIFY2(desk.questions.last().startsWith(QStringLiteral("Показать/Открыть pdf-файл?")),
                 qPrintable(desk.questions.join(QLatin1Char(';'))));
        QCOMPARE(tabs->count(), 2);
        delete executor.data();
    }

    // A print run whose work file the disk refuses ends with the reason:
    // the page stops handing rows over at the refusal, and the run waited
    // for its end for ever under its wait dialog, nothing printed and
    // nothing said. Once the disk has room again the next run prints.
    void aPrintWorkFileTheDiskRefusesEndsTheRun()
    {
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QPointer<ReportExecutorWidget> executor =
            new ReportExecutorWidget(QVariantMap{{QStringLiteral("1"), reportEntry(reportId)}}, QString(),
                                     ObjectPropertyList());
        const auto release = qScopeGuard([&executor] { delete executor.data(); });
        QCOMPARE(executor->reports().size(), 1);
        ReportPrint *report = executor->reports().first();
        QTRY_VERIFY_WITH_TIMEOUT(report->pageRendered, 60000);
        report->setRunDirectory(disk.path());
        QVERIFY(disk.fill());
        Desk desk;
        desk.answer = 2;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("run.pdf"));
        desk.fileAnswer = target;
        systemUtils->setShowErrorMessages(true);
        const auto quiet = qScopeGuard([] { systemUtils->setShowErrorMessages(false); });
        executor->on_printPdfReportButton_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!desk.messages.isEmpty(), 60000);
        QVERIFY2(desk.messages.first().startsWith(QStringLiteral("3|Ошибка подготовки отчета к печати|")),
                 qPrintable(desk.messages.join(QLatin1Char(';'))));
        QVERIFY(desk.questions.isEmpty());
        QVERIFY(!QFile::exists(target));
        QCOMPARE(disk.entries(), QStringList());

        QVERIFY(QFile::remove(disk.filePath(QStringLiteral(".zv-filler"))));
        desk.messages.clear();
        executor->on_printPdfReportButton_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() > 0 && !desk.questions.isEmpty(), 90000);
        QVERIFY2(desk.questions.last().startsWith(QStringLiteral("Показать/Открыть pdf-файл?")),
                 qPrintable(desk.questions.join(QLatin1Char(';'))));
        QVERIFY2(desk.messages.isEmpty(), qPrintable(desk.messages.join(QLatin1Char(';'))));
    }

    // The question after a file was written (PDF, Excel): "Показать файл"
    // shows its folder, "Открыть файл" (the default) opens it, and a file
    // that cannot be opened is said so; "Продолжить" does nothing.
    void writtenFileQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("viewed");
        QTest::addColumn<bool>("folderShown");
        QTest::addColumn<bool>("failureShown");
        QTest::newRow("show") << 0 << true << QStringList() << true << false;
        QTest::newRow("open") << 1 << true << QStringList{QStringLiteral("file")} << false << false;
        QTest::newRow("open fails") << 1 << false << QStringList{QStringLiteral("file")} << false << true;
        QTest::newRow("continue") << 2 << true << QStringList() << false << false;
    }
    void writtenFileQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, opens);
        QFETCH(QStringList, viewed);
        QFETCH(bool, folderShown);
        QFETCH(bool, failureShown);
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        ReportExecutorWidget executor{QVariantMap{{QStringLiteral("1"), reportEntry(reportId)}}, QString(),
                                      ObjectPropertyList()};
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Отчет.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Desk desk;
        desk.answer = answer;
        desk.viewAnswer = opens;
        // The error boxes this test waits for are shown.
        systemUtils->setShowErrorMessages(true);
        const bool invoked = QMetaObject::invokeMethod(&executor, "showQuestionForMessageOpenFile",
                                                       Q_ARG(QString, QStringLiteral("Показать/Открыть pdf-файл?")),
                                                       Q_ARG(QString, path));
        systemUtils->setShowErrorMessages(false);
        QVERIFY(invoked);
        QCOMPARE(desk.questions,
                 QStringList{QStringLiteral("Показать/Открыть pdf-файл?||Показать файл,Открыть файл#default,Продолжить#escape")});
        QStringList expectedViewed;
        for (const QString &what : viewed)
            expectedViewed << (what == QLatin1String("file") ? QDir::toNativeSeparators(path) : what);
        QCOMPARE(desk.viewed, expectedViewed);
        QCOMPARE(desk.urls, folderShown ? QStringList{QFileInfo(path).absolutePath()} : QStringList());
        QCOMPARE(desk.messages,
                 failureShown ? QStringList{QStringLiteral("3|Ошибка открытия созданного файла. Файл сохранен по адресу: %1|")
                                                .arg(path)}
                              : QStringList());
    }

    // The PDF export asks for its target under its own caption and filter,
    // proposing the last directory; a target that cannot be written is an
    // information for the user, and nothing is written or asked.
    void pdfTargetNotWritable()
    {
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        ReportExecutorWidget executor{QVariantMap{{QStringLiteral("1"), reportEntry(reportId)}}, QString(),
                                      ObjectPropertyList()};
        Desk desk;
        const QString lastDir = systemUtils->getLastDir();
        const QString target = QStringLiteral("/proc/zv-no-such-directory/отчет");
        desk.fileAnswer = target;
        bool exported = true;
        QVERIFY(QMetaObject::invokeMethod(&executor, "execExportPdfReport", Q_RETURN_ARG(bool, exported)));
        QVERIFY(!exported);
        QCOMPARE(desk.fileDialogs.size(), 1);
        const QStringList dialog = desk.fileDialogs.first().split(QLatin1Char('|'));
        QCOMPARE(dialog.value(0), QStringLiteral("Экспорт отчетов в Pdf"));
        QVERIFY2(dialog.value(1).startsWith(lastDir + QStringLiteral("/Отчет_от_")) && dialog.value(1).endsWith(".pdf"),
                 qPrintable(dialog.value(1)));
        QCOMPARE(dialog.value(2), QStringLiteral("PDF документ (*.pdf);;Все файлы (*.*)"));
        QCOMPARE(desk.messages,
                 QStringList{QStringLiteral("1|Экспорт pdf в выбранный файл не возможен. \nФайл открыт или отсутствуют "
                                            "права на запись! \nЗакройте файл или выберите другой путь сохранения.|")});
        QVERIFY(desk.questions.isEmpty());
        QVERIFY(!QFile::exists(target + QStringLiteral(".pdf")));
        QCOMPARE(systemUtils->getLastDir(), QStringLiteral("/proc/zv-no-such-directory"));

        // Cancelled: nothing more.
        desk.fileAnswer.clear();
        desk.messages.clear();
        QVERIFY(QMetaObject::invokeMethod(&executor, "execExportPdfReport", Q_RETURN_ARG(bool, exported)));
        QVERIFY(!exported);
        QVERIFY(desk.messages.isEmpty());
        systemUtils->setLastFileName(lastDir + QStringLiteral("/x"));
    }

    // A PDF export whose drawing wrote nothing (no print run has given the
    // reports their print forms) offers no empty file: an error box names
    // the file, nothing is asked, nothing is left under the name, and a
    // file that was there before stays as it was (the drawing went beside
    // it).
    void pdfWithNothingDrawnLeavesNoFile_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("existed");
        QTest::newRow("new file") << "Отчет.pdf" << "Отчет.pdf" << false;
        QTest::newRow("no suffix") << "Отчет" << "Отчет.pdf" << false;
        QTest::newRow("file replaced") << "Старый.pdf" << "Старый.pdf" << true;
    }
    void pdfWithNothingDrawnLeavesNoFile()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, existed);
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        ReportExecutorWidget executor{QVariantMap{{QStringLiteral("1"), reportEntry(reportId)}}, QString(),
                                      ObjectPropertyList()};
        QTemporaryDir dir;
        const QString target = dir.filePath(written);
        if (existed) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("%PDF-1.4 older");
        }
        Desk desk;
        desk.fileAnswer = dir.filePath(chosen);
        const QString lastDir = systemUtils->getLastDir();
        bool exported = true;
        systemUtils->setShowErrorMessages(true);
        const bool invoked = QMetaObject::invokeMethod(&executor, "execExportPdfReport", Q_RETURN_ARG(bool, exported));
        systemUtils->setShowErrorMessages(false);
        systemUtils->setLastFileName(lastDir + QStringLiteral("/x"));
        QVERIFY(invoked);
        QVERIFY(!exported);
        QCOMPARE(desk.messages,
                 QStringList{QStringLiteral("3|Ошибка сохранения отчета в PDF|Не удалось записать pdf-файл: %1").arg(target)});
        QVERIFY(desk.questions.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 existed ? QStringList{written} : QStringList());
        if (existed) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("%PDF-1.4 older"));
        }
    }

    // "Excel" pressed before the report's page has been drawn asks for no
    // file yet: it tries again once a second until the page is drawn, then
    // asks once (a second press while it waits adds no second export) and
    // writes the workbook.
    void excelExportWaitsForTheDrawnPage()
    {
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), reportEntry(reportId)}}, QString(), ObjectPropertyList());
        QCOMPARE(executor->reports().size(), 1);
        ReportPrint *report = executor->reports().first();
        QVERIFY(!report->pageRendered);
        Desk desk;
        desk.answer = 2;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("report.xlsx"));
        desk.fileAnswer = target;
        executor->on_excelExport_clicked();
        QVERIFY(desk.fileDialogs.isEmpty());
        executor->on_excelExport_clicked();
        QVERIFY(desk.fileDialogs.isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(report->pageRendered, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target) && !desk.questions.isEmpty(), 60000);
        QCOMPARE(desk.fileDialogs.size(), 1);
        QVERIFY2(desk.fileDialogs.first().startsWith(QStringLiteral("Выберите путь к файлу|")),
                 qPrintable(desk.fileDialogs.first()));
        QVERIFY(QFileInfo(target).size() > 0);
        // No retry is left behind.
        QTest::qWait(2500);
        QCOMPARE(desk.fileDialogs.size(), 1);
        delete executor.data();
    }

    // An Excel portion that its work file refuses (a full device: the
    // kernel's /dev/full) stops the export: the user is told why, the work
    // file goes, and the report's later answers build no workbook from the
    // short file nor offer one.
    void excelExportStopsWhenItsWorkFileIsRefused()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("this system has no /dev/full");
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        // The second tab's page is never loaded: its answers are the test's.
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), reportEntry(reportId)}, {QStringLiteral("2"), reportEntry(reportId, QStringLiteral("Второй"))}},
            QString(), ObjectPropertyList());
        const auto release = qScopeGuard([&executor] { delete executor.data(); });
        QCOMPARE(executor->reports().size(), 2);
        ReportPrint *report = executor->reports().at(1);
        Desk desk;
        desk.answer = 2;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("report.xlsx"));
        desk.fileAnswer = target;
        ReportExcelExport *excel = executor->excelExport();
        QVERIFY(excel);
        QStringList finished;
        connect(excel, &ReportExcelExport::exportFinished, &desk,
                [&finished](bool ok, const QString &path) { finished << QStringLiteral("%1|%2").arg(ok).arg(path); });
        excel->excelExportReport(1);
        const QString work = excel->workFilePath(1);
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), work));
        systemUtils->setShowErrorMessages(true);
        report->returnExcelDataPortion(QStringLiteral("1"),
                                       QVariantMap{{QStringLiteral("rows"), QVariantList{QStringLiteral("{\"r\":1}")}}}, 1, 1);
        systemUtils->setShowErrorMessages(false);
        QCOMPARE(finished, QStringList{QStringLiteral("0|%1").arg(target)});
        QCOMPARE(desk.messages.size(), 1);
        QVERIFY2(desk.messages.first().startsWith(QStringLiteral("3|Ошибка выгрузки отчета в Excel|")),
                 qPrintable(desk.messages.first()));
        QVERIFY(!QFileInfo(work).isSymLink() && !QFileInfo::exists(work));
        // The page goes on as if nothing had happened: nothing more is
        // written, built or asked.
        report->returnExcelDataPortion(QStringLiteral("1"),
                                       QVariantMap{{QStringLiteral("rows"), QVariantList{QStringLiteral("{\"r\":2}")}}}, 1, 1);
        report->returnExcelDataEnd(QStringLiteral("1"));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFileInfo::exists(excel->workFilePath(1)));
        QVERIFY(desk.questions.isEmpty());
    }

    // While "Excel (все)" collects, the pages' requests to disable the
    // window's buttons are passed over until the workbook is written, not
    // only while the first page is asked.
    void excelAllKeepsTheButtonsWhileItCollects()
    {
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), reportEntry(reportId)}, {QStringLiteral("2"), reportEntry(reportId, QStringLiteral("Второй"))}},
            QString(), ObjectPropertyList());
        const auto release = qScopeGuard([&executor] { delete executor.data(); });
        const QList<ReportPrint *> reports = executor->reports();
        QCOMPARE(reports.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(reports.at(0)->pageRendered, 60000);
        const QList<QToolButton *> buttons = buttonsOf(executor->tabWidget()->window());
        const auto enabledCount = [&buttons] {
            int count = 0;
            for (QToolButton *button : buttons)
                count += button && button->isEnabled() ? 1 : 0;
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(enabledCount(), 7, 30000);
        Desk desk;
        desk.answer = 2;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("all.xlsx"));
        desk.fileAnswer = target;
        executor->on_excelExportAll_clicked();
        QVERIFY(executor->excelExport()->isAllRunning());
        QVERIFY(QMetaObject::invokeMethod(executor.data(), "disableQTButtons"));
        QCOMPARE(enabledCount(), 7);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.questions.isEmpty(), 120000);
        QVERIFY(QFileInfo(target).size() > 0);
        QVERIFY(!executor->excelExport()->isAllRunning());
        QVERIFY(QMetaObject::invokeMethod(executor.data(), "disableQTButtons"));
        QCOMPARE(enabledCount(), 0);
    }

    // An empty number is an empty cell and a flag reads as the field shows
    // it ("Да", "Нет"), on the report's page, in its printout and in its
    // "Excel (все)" workbook: the demo's wide goods report, whose group
    // «Продукты» has no price and no parent. A price stays a number cell.
    void emptyNumberAndFlagAsTheFieldShowsThem()
    {
        const QString reportId =
            m_db.query(QStringLiteral("SELECT id FROM s_content.user_reports WHERE alias = 'НоменклатураШирокий'")).value(0);
        QVERIFY2(!reportId.isEmpty(), "the demo has no wide goods report");
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), reportEntry(reportId)}}, QString(), ObjectPropertyList());
        const auto release = qScopeGuard([&executor] { delete executor.data(); });
        QCOMPARE(executor->reports().size(), 1);
        ReportPrint *report = executor->reports().first();
        QTRY_VERIFY_WITH_TIMEOUT(report->pageRendered, 60000);

        const QStringList shown = pageAnswer(report->webPage, QStringLiteral(
            "Array.prototype.map.call(document.querySelectorAll('table.report tr'), function (tr) {"
            "  return Array.prototype.map.call(tr.cells, function (c) { return c.textContent; }).join('|');"
            "}).join('\\n')")).split(QLatin1Char('\n'));
        const QStringList expected{QStringLiteral("Код|Наименование|Группа|Цена|Это группа|Цена (повтор)|Наименование (повтор)"),
                                   QStringLiteral("1|Продукты|||Да||Продукты"),
                                   QStringLiteral("2|Чай чёрный|Продукты|120.5|Нет|120.5|Чай чёрный"),
                                   QStringLiteral("3|Кофе молотый|Продукты|450|Нет|450|Кофе молотый")};
        QCOMPARE(shown, expected);
        // The printout (and PDF) draws the texts the page hands over, row by
        // row after the title.
        const QStringList printed = pageAnswer(report->webPage, QStringLiteral(
            "printRows([]).slice(1).map(function (cells) {"
            "  return cells.map(function (c) { return c.lettersNew.length ? c.lettersNew[0].l : ''; }).join('|');"
            "}).join('\\n')")).split(QLatin1Char('\n'));
        QCOMPARE(printed, expected);

        Desk desk;
        desk.answer = 2;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("goods.xlsx"));
        desk.fileAnswer = target;
        executor->on_excelExportAll_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!desk.questions.isEmpty(), 120000);
        QCOMPARE(sheetRows(target),
                 (QStringList{expected.first(), QStringLiteral("#1|Продукты|||Да||Продукты"),
                              QStringLiteral("#2|Чай чёрный|Продукты|#120.5|Нет|#120.5|Чай чёрный"),
                              QStringLiteral("#3|Кофе молотый|Продукты|#450|Нет|#450|Кофе молотый")}));
    }

    // The "Excel (все)" workbook's rows are as high as the page makes them,
    // 18 points, header and values alike (they came out 72, four times as
    // high: the page handed the height in points where the workbook reads
    // the report's units).
    void workbookRowsAsHighAsThePageGivesThem()
    {
        const QString reportId =
            m_db.query(QStringLiteral("SELECT id FROM s_content.user_reports WHERE alias = 'НоменклатураШирокий'")).value(0);
        QVERIFY2(!reportId.isEmpty(), "the demo has no wide goods report");
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), reportEntry(reportId)}}, QString(), ObjectPropertyList());
        const auto release = qScopeGuard([&executor] { delete executor.data(); });
        QCOMPARE(executor->reports().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(executor->reports().first()->pageRendered, 60000);
        Desk desk;
        desk.answer = 2;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("goods.xlsx"));
        desk.fileAnswer = target;
        executor->on_excelExportAll_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!desk.questions.isEmpty(), 120000);
        const QStringList heights = sheetRowHeights(target);
        const QString row = QStringLiteral("18");
        QCOMPARE(heights, (QStringList{row, row, row, row}));
    }

    // The direct mode writes all reports to the caller's file without ever
    // showing the window or asking anything, and then the executor goes:
    // it has no window whose closing would delete it, and its pages and
    // work files would stay for the rest of the program.
    void directModeWritesTheFileWithoutAWindowAndGoes()
    {
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("direct.xlsx"));
        Desk desk;
        bool windowShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, &desk, [&windowShown]() {
            for (QWidget *widget : QApplication::topLevelWidgets())
                windowShown = windowShown || (widget->isVisible() && widget->findChild<QTabWidget *>());
        });
        watch.start(20);
        const ObjectPropertyList direct{ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("printReportsToExcelDirectlyWithoutWindows"), true))};
        QPointer<ReportExecutorWidget> executor =
            new ReportExecutorWidget(QVariantMap{{QStringLiteral("1"), reportEntry(reportId)}}, target, direct);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!executor, 10000);
        QVERIFY(!windowShown);
        QVERIFY2(desk.questions.isEmpty(), qPrintable(desk.questions.join(QLatin1Char(';'))));
        QVERIFY(desk.fileDialogs.isEmpty());
        QVERIFY2(desk.messages.isEmpty(), qPrintable(desk.messages.join(QLatin1Char(';'))));
    }

    // An export of all reports asks a page that has not loaded yet to load
    // each time it looks again (every half second) until the page has drawn
    // its report. A page whose load is on the way is not asked again: it
    // was given a new view each time, and a page slower than the half
    // second never drew and the export failed after its wait.
    void exportAsksAPageToLoadOnce()
    {
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QVERIFY2(!reportId.isEmpty(), "the demo has no report");
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), reportEntry(reportId, QStringLiteral("Первый"))},
                        {QStringLiteral("2"), reportEntry(reportId, QStringLiteral("Второй"))}},
            QString(), ObjectPropertyList());
        const QList<ReportPrint *> reports = executor->reports();
        QCOMPARE(reports.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(reports.at(0)->pageRendered, 60000);
        QVERIFY(reports.at(1)->webPage->url().isEmpty());
        executor->excelLoadPage(1);
        QWebEngineView *view = reports.at(1)->webView;
        QWebEnginePage *page = reports.at(1)->webPage;
        QVERIFY(view && page);
        QVERIFY(!page->requestedUrl().isEmpty());
        executor->excelLoadPage(1);
        QCOMPARE(reports.at(1)->webView, view);
        QCOMPARE(reports.at(1)->webPage, page);
        QCOMPARE(executor->tabWidget()->widget(1), static_cast<QWidget *>(view));
        QTRY_VERIFY_WITH_TIMEOUT(reports.at(1)->pageRendered, 60000);
        // Drawn: asking again loads nothing.
        executor->excelLoadPage(1);
        QCOMPARE(reports.at(1)->webView, view);
        QVERIFY(reports.at(1)->pageRendered);
        delete executor.data();
    }

    // The workbook names each sheet as the report's tab: a report asked for
    // by its alias by its record's name, not by the alias.
    void sheetsAreNamedAsTheTabs()
    {
        QString id;
        QString alias;
        QString name;
        aliasedReport(&id, &alias, &name);
        if (QTest::currentTestFailed())
            return;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("named.xlsx"));
        Desk desk;
        const ObjectPropertyList direct{ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("printReportsToExcelDirectlyWithoutWindows"), true))};
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), reportEntry(id, QStringLiteral("Первый"))},
                        {QStringLiteral("2"), QVariantMap{{QStringLiteral("aliasReport"), alias}}}},
            target, direct);
        QTRY_VERIFY_WITH_TIMEOUT(!executor, 120000);
        QMap<QString, QByteArray> members;
        QVERIFY(reporttest::workbookMembers(target, &members));
        const QString text = QString::fromUtf8(members.value(QStringLiteral("xl/workbook.xml")));
        QVERIFY2(text.contains(QStringLiteral("name=\"Первый\"")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("name=\"%1\"").arg(name)), qPrintable(text));
        QVERIFY2(!text.contains(alias), qPrintable(text));
    }

    // What the user is told about a report names it as its tab does: the
    // error box of its page and the wait text of its hand-over, for a
    // report asked for by its alias by its record's name.
    void messagesNameTheReportAsItsTab()
    {
        QString id;
        QString alias;
        QString name;
        aliasedReport(&id, &alias, &name);
        if (QTest::currentTestFailed())
            return;
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), QVariantMap{{QStringLiteral("aliasReport"), alias}}}}, QString(),
            ObjectPropertyList());
        QCOMPARE(executor->reports().size(), 1);
        ReportPrint *report = executor->reports().first();
        // The stored settings keep their key: the report's own name.
        QCOMPARE(report->reportName, alias);
        Desk desk;
        QStringList progress;
        QObject watching;
        connect(systemUtils, &SystemUtils::setupWaitDialogDetailedProgressInGui, &watching,
                [&progress](QString text, qlonglong) { progress << text; }, Qt::DirectConnection);
        systemUtils->setShowErrorMessages(true);
        QCOMPARE(report->signalError(QStringLiteral("сбой")), QStringLiteral("0"));
        systemUtils->setShowErrorMessages(false);
        QCOMPARE(desk.messages.size(), 1);
        QVERIFY2(desk.messages.first().contains(QStringLiteral("Ошибка при обработке данных отчета \"%1\"").arg(name)),
                 qPrintable(desk.messages.first()));
        QVERIFY(report->createEmptyWorkFile());
        report->setPartPrintData(QVariantMap(), 1, 2);
        QVERIFY2(progress.contains(QStringLiteral("Обработка данных отчета \"%1\"").arg(name)), qPrintable(progress.join(';')));
        delete executor.data();
    }

    // Printing asks first: with a default printer whether to print on it or
    // set the printing up, without one whether to choose a printer; "Отмена"
    // prints nothing and shows no print dialog.
    void printerQuestion()
    {
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), reportEntry(reportId)}}, QString(), ObjectPropertyList());
        QCOMPARE(executor->reports().size(), 1);
        Desk desk;
        // A run over the one report: its page counts as rendered, so the run
        // makes its printer at once.
        executor->reports().first()->pageRendered = true;
        executor->on_printPrinterReporButton_clicked();
        const QString defaultPrinter = QPrinterInfo::defaultPrinterName();
        desk.answer = defaultPrinter.isEmpty() ? 1 : 2;
        bool printed = true;
        QVERIFY(QMetaObject::invokeMethod(executor, "execInstantPrintReportSelected", Q_RETURN_ARG(bool, printed)));
        QCOMPARE(printed, !defaultPrinter.isEmpty());
        QCOMPARE(desk.questions.size(), 1);
        if (defaultPrinter.isEmpty())
            QCOMPARE(desk.questions.first(),
                     QStringLiteral("Отсутствуют данные о установленном по умолчанию принтере! \nВыберите принтер в "
                                    "настройках печати \nили установите принтер по умолчанию в операционной системе."
                                    "|Выбрать принтер для печати?|Выбрать принтер#default,Отмена#escape"));
        else
            QCOMPARE(desk.questions.first(),
                     QStringLiteral("Печать будет производится на установленном по умолчанию принтере: \n\"%1\" \n"
                                    "Настроить параметры печати?|Настроить печать?|Печать#default,Настроить,Отмена#escape")
                         .arg(defaultPrinter));
        QVERIFY(!QApplication::activeModalWidget());
        delete executor.data();
    }

    // A type or entity that leads to no table: the choosers say so and
    // answer nothing, and no selection opens; the list chooser answers
    // nothing without a message.
    void choosersWithoutTable()
    {
        ReportPrint report(nullptr, nullptr);
        Desk desk;
        ControllerStandIn controller;
        const QString textType = m_db.query(QStringLiteral("SELECT uuid FROM s_content_meta.t_type WHERE id = 11")).value(0);
        QVERIFY(!textType.isEmpty());
        systemUtils->setShowErrorMessages(true);
        const QVariantMap byUuid = report.chooseValue(textType);
        const QVariantMap byEntity = report.chooseValueByNameEntity(QStringLiteral("нет_такой_сущности"));
        const QVariantMap list = report.openChooseListParamArray(QStringLiteral("нет_такой_сущности"));
        systemUtils->setShowErrorMessages(false);
        QVERIFY(byUuid.isEmpty());
        QVERIFY(byEntity.isEmpty());
        QVERIFY(list.isEmpty());
        QCOMPARE(desk.messages,
                 (QStringList{QStringLiteral("3|Не удается открыть для выбора таблицу с uuid типа = %1|").arg(textType),
                              QStringLiteral("3|Не удается открыть для выбора таблицу с наименованием сущности = "
                                             "нет_такой_сущности|")}));
        QCOMPARE(controller.operations, 0);
    }

    // A reference type's table opens for the choice; the chosen record comes
    // back with its id, display text and UUID, and a selection closed
    // without a choice answers empty texts.
    void chooseValueFromTheTable()
    {
        ReportPrint report(nullptr, nullptr);
        Desk desk;
        ControllerStandIn controller;
        const QString goodsType = m_db.query(QStringLiteral("SELECT uuid FROM s_content_meta.t_type WHERE id = 1103")).value(0);
        QVERIFY(!goodsType.isEmpty());
        const auto formShown = [&controller]() {
            auto *form = qobject_cast<TestSelectionForm *>(controller.lastForm.data());
            return form && form->getWidget() && form->getWidget()->isVisible() && form->list->count() > 1;
        };
        DBSerial chosenId = 0;
        QString chosenText;
        {
            QObject answering;
            zvtest::when(&answering, formShown, [&]() {
                auto *form = qobject_cast<TestSelectionForm *>(controller.lastForm.data());
                chosenId = form->list->item(1)->data(Qt::UserRole).toULongLong();
                chosenText = form->list->item(1)->text();
                form->choose(1);
            });
            QTimer::singleShot(60000, &answering, [] { objectGuiHelper->closeSelectItemFromDict(); });
            const QVariantMap chosen = report.chooseValue(goodsType);
            QVERIFY(chosenId != 0);
            QCOMPARE(controller.lastObject.objectPurpose, QStringLiteral("dict_table"));
            QCOMPARE(chosen.value(QStringLiteral("id")).toULongLong(), chosenId);
            QCOMPARE(chosen.value(QStringLiteral("view")).toString(), chosenText);
            const QString uuid = chosen.value(QStringLiteral("uuid")).toString();
            QVERIFY(!uuid.isEmpty());
            QCOMPARE(report.getValueIdByUuid(goodsType, uuid), QString::number(chosenId));
        }
        {
            QObject answering;
            zvtest::when(&answering, formShown, [&]() {
                qobject_cast<TestSelectionForm *>(controller.lastForm.data())->close();
            });
            QTimer::singleShot(60000, &answering, [] { objectGuiHelper->closeSelectItemFromDict(); });
            const QVariantMap none = report.chooseValue(goodsType);
            QCOMPARE(none, (QVariantMap{{QStringLiteral("id"), QString()}, {QStringLiteral("view"), QString()}}));
        }
        QVERIFY(desk.messages.isEmpty());
        QCOMPARE(report.getValueIdByUuid(goodsType, QStringLiteral("00000000-0000-0000-0000-000000000000")),
                 QStringLiteral("0"));
    }

    // Several records of the table chosen at once: one entry a record in
    // the order of the choice, "0", "1", "2", with its UUID and display
    // text; a selection closed without a choice answers nothing.
    void chooseListFromTheTable()
    {
        ReportPrint report(nullptr, nullptr);
        ControllerStandIn controller;
        const QString goodsAlias = m_db.query(QStringLiteral("SELECT alias FROM s_content_meta.t_type WHERE id = 1103")).value(0);
        QString entity;
        ReportExecutorWidget executor{QVariantMap(), QString(), ObjectPropertyList()};
        for (const QVariant &type : executor.getTypesData()) {
            if (type.toMap().value(QStringLiteral("alias")).toString() == goodsAlias)
                entity = type.toMap().value(QStringLiteral("table_entity")).toString();
        }
        QVERIFY(!entity.isEmpty());
        const auto formShown = [&controller]() {
            auto *form = qobject_cast<TestSelectionForm *>(controller.lastForm.data());
            return form && form->getWidget() && form->getWidget()->isVisible() && form->list->count() > 2;
        };
        QList<DBSerial> ids;
        QStringList names;
        {
            QObject answering;
            zvtest::when(&answering, formShown, [&]() {
                auto *form = qobject_cast<TestSelectionForm *>(controller.lastForm.data());
                for (int row : {2, 0, 1}) {
                    ids << form->list->item(row)->data(Qt::UserRole).toULongLong();
                    names << form->list->item(row)->text();
                }
                QMetaObject::invokeMethod(objectGuiHelper, "setDictItemsId", Q_ARG(QList<DBSerial>, ids));
                form->close();
            });
            QTimer::singleShot(60000, &answering, [] { objectGuiHelper->closeSelectItemsFromDict(); });
            const QVariantMap chosen = report.openChooseListParamArray(entity);
            QCOMPARE(chosen.keys(), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
            const QString goodsType = m_db.query(QStringLiteral("SELECT uuid FROM s_content_meta.t_type WHERE id = 1103")).value(0);
            for (int i = 0; i < 3; ++i) {
                const QVariantMap entry = chosen.value(QString::number(i)).toMap();
                QCOMPARE(entry.value(QStringLiteral("display")).toString(), names.at(i));
                QCOMPARE(entry.value(QStringLiteral("view")).toString(), names.at(i));
                QCOMPARE(entry.value(QStringLiteral("value")).toString(), entry.value(QStringLiteral("raw")).toString());
                QCOMPARE(report.getValueIdByUuid(goodsType, entry.value(QStringLiteral("raw")).toString()),
                         QString::number(ids.at(i)));
                for (const char *empty : {"type", "baseType", "formAddress"})
                    QCOMPARE(entry.value(QString::fromLatin1(empty)).toString(), QString());
            }
        }
        {
            QObject answering;
            zvtest::when(&answering, formShown, [&]() {
                qobject_cast<TestSelectionForm *>(controller.lastForm.data())->close();
            });
            QTimer::singleShot(60000, &answering, [] { objectGuiHelper->closeSelectItemsFromDict(); });
            QVERIFY(report.openChooseListParamArray(entity).isEmpty());
        }
    }

    // The record's form opens through the GUI logic's "GET" with the
    // record's id and "modal"; the table is the type alias without
    // "СсылкаНа", or the one of the entity name; the operation's result text
    // is the answer.
    void openElementFormAsksForTheRecord()
    {
        ReportPrint report(nullptr, nullptr);
        ChildOperations operations;
        const QStringList goods = m_db.query(QStringLiteral("SELECT alias FROM s_content_meta.t_type WHERE id = 1103"));
        const QString goodsAlias = goods.value(0);
        QVERIFY2(goodsAlias.startsWith(QStringLiteral("СсылкаНа")), qPrintable(goodsAlias));
        // The entity name of the type, as the page knows it from the types
        // data.
        QString entity;
        ReportExecutorWidget executor{QVariantMap(), QString(), ObjectPropertyList()};
        for (const QVariant &type : executor.getTypesData()) {
            if (type.toMap().value(QStringLiteral("alias")).toString() == goodsAlias)
                entity = type.toMap().value(QStringLiteral("table_entity")).toString();
        }
        QVERIFY(!entity.isEmpty());
        operations.answer = QStringLiteral("SUCCESS");
        QCOMPARE(report.openElementForm(7, goodsAlias, QString()), QStringLiteral("SUCCESS"));
        operations.answer = QStringLiteral("FAIL");
        QCOMPARE(report.openElementForm(9, QString(), entity), QStringLiteral("FAIL"));
        // No record chosen (id 0 or below) opens nothing: a "GET" without a
        // record's id opens the form of a new record.
        QCOMPARE(report.openElementForm(0, goodsAlias, QString()), QString());
        QCOMPARE(report.openElementForm(-3, goodsAlias, QString()), QString());
        QCOMPARE(operations.calls.size(), 2);
        QCOMPARE(operations.calls.at(0), QStringLiteral("dict_table|GET|objectId=7,modal=true"));
        QCOMPARE(operations.calls.at(1), QStringLiteral("dict_table|GET|objectId=9,modal=true"));
        QVERIFY(operations.tables.at(0) != 0);
        QCOMPARE(operations.tables.at(1), operations.tables.at(0));
    }
};

// The report pages run in the web engine, on an X server of the test's own.
int main(int argc, char **argv)
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (!qEnvironmentVariableIsSet("ZV_REPORTEXECUTOR_UNDER_XVFB")) {
        qputenv("ZV_REPORTEXECUTOR_UNDER_XVFB", "1");
        qputenv("QT_QPA_PLATFORM", "xcb");
        zvtest::execOnPrivateXServer("1280x1024x24", argc, argv);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestReportExecutorDb test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_reportexecutor.moc"
