// The report selection tree of the print run: "Выбрать все" and the report
// items keep their check marks consistent, through the executor's slot that
// the tree's itemChanged reaches; the dialog's file slot appends, inside its
// own directory only, and tells a chunk the disk cuts short.
#include "reportexecutorwidget.h"

#include "objects/objectbasecreator.h"
#include "systemutils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

// The executor's form without its storage component: the dialog stays
// without a window, which the selection tree does not need.
class NoFormCreator : public ObjectWidgetCreator
{
public:
    NoFormCreator() { objectClass = QStringLiteral("executorReportsDialog"); }
    ObjectBase *construct(const ObjectPropertyList &) override { return nullptr; }
};

// "Выбрать все" (data role 1 "allChecked") over three report items (their
// positions under role 1), marked as given ("1" checked, "0" unchecked).
QTreeWidgetItem *selectionTree(QTreeWidget &tree, bool all, const QString &marks)
{
    auto *top = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Выбрать все")});
    top->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    top->setData(0, 1, QStringLiteral("allChecked"));
    top->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < marks.size(); ++i) {
        auto *item = new QTreeWidgetItem(top, QStringList{QStringLiteral("Отчет %1").arg(i)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(0, 1, i);
        item->setCheckState(0, marks.at(i) == QLatin1Char('1') ? Qt::Checked : Qt::Unchecked);
    }
    return top;
}

QString marksOf(QTreeWidgetItem *top)
{
    QString marks = top->checkState(0) == Qt::Checked ? QStringLiteral("1:") : QStringLiteral("0:");
    for (int i = 0; i < top->childCount(); ++i)
        marks += top->child(i)->checkState(0) == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
    return marks;
}

} // namespace

class ReportSelectionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ObjectWidgetCreator::addObjectWidgetCreator(new NoFormCreator()); }

    void marksStayConsistent_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("marks");
        // -1: the select-all item, else the report item whose mark flips.
        QTest::addColumn<int>("changed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("select all") << false << QStringLiteral("010") << -1 << QStringLiteral("1:111");
        QTest::newRow("unselect all") << true << QStringLiteral("111") << -1 << QStringLiteral("0:000");
        QTest::newRow("unselect all keeps a partial choice")
            << true << QStringLiteral("101") << -1 << QStringLiteral("0:101");
        QTest::newRow("one report off") << true << QStringLiteral("111") << 1 << QStringLiteral("0:101");
        QTest::newRow("the last one on") << false << QStringLiteral("110") << 2 << QStringLiteral("1:111");
        QTest::newRow("one of several on") << false << QStringLiteral("000") << 0 << QStringLiteral("0:100");
    }

    void marksStayConsistent()
    {
        QFETCH(bool, all);
        QFETCH(QString, marks);
        QFETCH(int, changed);
        QFETCH(QString, expected);
        ReportExecutorWidget executor{QVariantMap(), QString(), ObjectPropertyList()};
        QTreeWidget tree;
        QTreeWidgetItem *top = selectionTree(tree, all, marks);
        connect(&tree, SIGNAL(itemChanged(QTreeWidgetItem *, int)), &executor,
                SLOT(listReportPrintTreeWidgetItemChanged(QTreeWidgetItem *, int)));
        QTreeWidgetItem *item = changed < 0 ? top : top->child(changed);
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        QCOMPARE(marksOf(top), expected);
        // A null item is passed over.
        QVERIFY(QMetaObject::invokeMethod(&executor, "listReportPrintTreeWidgetItemChanged",
                                          Q_ARG(QTreeWidgetItem *, nullptr), Q_ARG(int, 0)));
        QCOMPARE(marksOf(top), expected);
    }

    // A page writes a file in pieces: each call adds its bytes to what the
    // file holds; makePath makes the missing directories first. A path
    // outside the dialog's directory writes nothing.
    void writeDataToFileAppends()
    {
        ReportExecutorWidget executor{QVariantMap(), QString(), ObjectPropertyList()};
        const QString dir = executor.workDirectory();
        QVERIFY(!dir.isEmpty());
        const QString path = QDir(dir).filePath(QStringLiteral("parts/deeper/piece.bin"));
        QVERIFY(QMetaObject::invokeMethod(&executor, "writeDataToFile", Q_ARG(QString, path),
                                          Q_ARG(QByteArray, QByteArray("PK\x03")), Q_ARG(bool, true)));
        QVERIFY(QMetaObject::invokeMethod(&executor, "writeDataToFile", Q_ARG(QString, path),
                                          Q_ARG(QByteArray, QByteArray("\x04rest")), Q_ARG(bool, false)));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("PK\x03\x04rest"));

        // Without makePath a missing directory stays missing.
        const QString unmade = QDir(dir).filePath(QStringLiteral("unmade/piece.bin"));
        executor.writeDataToFile(unmade, QByteArray("x"), false);
        QVERIFY(!QFile::exists(unmade));
        const QString outside = QDir(dir).filePath(QStringLiteral("../outside-%1.bin").arg(QCoreApplication::applicationPid()));
        executor.writeDataToFile(outside, QByteArray("x"), true);
        QVERIFY(!QFile::exists(outside));
    }

    // A chunk the disk takes only in part (the kernel's /dev/full: "No
    // space left on device") is not passed over: the user is told why, the
    // short file goes, and the file's later chunks are refused without a
    // second word, so no file of the rest is left to pass for the whole.
    void writeDataToFileOnAFullDevice_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("writable") << false;
        QTest::newRow("full device") << true;
    }
    void writeDataToFileOnAFullDevice()
    {
        QFETCH(bool, full);
        if (full && !QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("this system has no /dev/full");
        QVERIFY(!systemUtils);
        SystemUtils utils;
        utils.setShowErrorMessages(false);
        // The process's temporary directory, where the dialog's own is made,
        // goes with the test.
        const QString tmp = utils.getTmpDir(true);
        const auto removeTmp = qScopeGuard([&tmp] { QDir(tmp).removeRecursively(); });
        ReportExecutorWidget executor{QVariantMap(), QString(), ObjectPropertyList()};
        const QString dir = executor.workDirectory();
        QVERIFY(!dir.isEmpty());
        const QString path = QDir(dir).filePath(QStringLiteral("report.xlsx"));
        if (full)
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
        const QString before = QStringLiteral("no message since");
        utils.showErrorMessage(before, QString(), QString(), QString(), 0, 3);
        QVERIFY(QMetaObject::invokeMethod(&executor, "writeDataToFile", Q_ARG(QString, path),
                                          Q_ARG(QByteArray, QByteArray("PK\x03\x04", 4)), Q_ARG(bool, false)));
        if (!full) {
            QCOMPARE(utils.getLastErrorMessage().text, before);
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), QByteArray("PK\x03\x04", 4));
            return;
        }
        const auto told = utils.getLastErrorMessage();
        QCOMPARE(told.text, QStringLiteral("Ошибка выгрузки отчета в Excel"));
        QCOMPARE(told.title, QStringLiteral("Внимание"));
        QVERIFY2(told.detailedText.startsWith(QStringLiteral("Файл отчета \"report.xlsx\" не записан: ")),
                 qPrintable(told.detailedText));
        QVERIFY2(told.detailedText.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(told.detailedText));
        QVERIFY(!QFileInfo(path).isSymLink() && !QFileInfo::exists(path));
        // The page's next chunk of that file: nothing written, and the user
        // is not told a second time.
        utils.showErrorMessage(before, QString(), QString(), QString(), 0, 3);
        executor.writeDataToFile(path, QByteArray("rest"), true);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(utils.getLastErrorMessage().text, before);
    }
};

QTEST_MAIN(ReportSelectionTest)
#include "tst_reportselection.moc"
