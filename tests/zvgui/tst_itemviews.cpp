/*
 * Exercises the item views and their delegates with small models and widgets, sends input through
 * QTest, and compares what arrives in the model, in signals or in painted pixels. Functions ending
 * in _data supply the rows that the test of the same name fetches. The link tests replace the
 * desktop's opener with a UrlCatcher and listen to the global systemUtils for refusals, so
 * initTestCase has to run first, as Qt Test ensures. The combo box and line edit tests follow the
 * order a view uses: createEditor, setEditorData, a change in the editor, then setModelData.
 */
#include "advancedtreewidget.h"
#include "hierarchicaltable.h"
#include "itemdelegates.h"
#include "advancedlineedit.h"
#include "htmleditdialog.h"
#include "systemutils.h"

#include <QApplication>
#include <QDataStream>
#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace HierarchicalRoles;

namespace {

// Receives the addresses that QDesktopServices would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this method by the name "open" passed to setUrlHandler, so it must
    // remain a slot with this name that takes one QUrl.
    void open(const QUrl &url) { opened << url; }
};

// Reads column 0 from top to bottom. Each row needs an item there, since item() returns null for
// an unset cell and the result is used unchecked.
QStringList columnTexts(QTableWidget *table)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << table->item(r, 0)->text();
    return texts;
}

// Lists top-level items alone; children and trees nested in item widgets are not visited.
QStringList topTexts(QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

QString linkJson(const QString &addr, const QString &text)
{
    return QString::fromUtf8(
        QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("addr"), addr}, {QStringLiteral("text"), text}})
            .toJson(QJsonDocument::Compact));
}

} // namespace

// Item views: typed ordering of table, tree and advanced tree items, the
// table model's storage, link cells, the combo box and line edit delegates,
// filtering, selection and drag data of the advanced tree.
class TestItemViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tableItemOrder_data();
    void tableItemOrder();
    void treeLevelsGiveOneOrder();
    void advancedTreeOrder_data();
    void advancedTreeOrder();
    void tableModelKeepsValuesAcrossCounts();
    void viewKeysAndWheel();
    void doubleClickTakenOver();
    void linkCells_data();
    void linkCells();
    void handCursorOverLinks();
    void linkCellDrawnOnce();
    void linkCellFitsItsLink();
    void htmlBoxLinks_data();
    void htmlBoxLinks();
    void comboEntriesFromMarkers();
    void comboWritesOnlyChoices();
    void comboDataItemsAndFilter();
    void colourMode();
    void comboTypedChoiceTakesItsOwnData_data();
    void comboTypedChoiceTakesItsOwnData();
    void lineEditDelegate();
    void treeFilterThroughNesting();
    void selectionAcrossNestedTrees();
    void itemDataAndDragFormats();
    void treeViewSelectionAndSearch();
};

void TestItemViews::initTestCase()
{
    // The new object is not kept here; the link tests reach it through the global systemUtils when
    // they spy on its error signal.
    if (!systemUtils)
        new SystemUtils();
}

void TestItemViews::tableItemOrder_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("sorted");
    // Compared as text these would come out as 10, 100, 9; the expected order needs a numeric
    // comparison.
    QTest::newRow("int") << QVariantList{10, 9, 100} << QStringList{"9", "10", "100"};
    QTest::newRow("64-bit signed") << QVariantList{qlonglong(10), qlonglong(9), qlonglong(-3)}
                                   << QStringList{"-3", "9", "10"};
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: it rounds to 9007199254740992. A
    // comparison through double would find the two equal and could leave them in the order they
    // were inserted.
    QTest::newRow("64-bit beyond double precision")
        << QVariantList{qlonglong(9007199254740993LL), qlonglong(9007199254740992LL), qlonglong(1)}
        << QStringList{"1", "9007199254740992", "9007199254740993"};
    // The largest unsigned value would read as -1 in a signed comparison and come first instead of
    // last.
    QTest::newRow("64-bit unsigned") << QVariantList{qulonglong(18446744073709551615ULL), qulonglong(9), qulonglong(10)}
                                     << QStringList{"9", "10", "18446744073709551615"};
    // The value 10.0 turns into the text "10", which is why the expected list has no decimal point
    // there.
    QTest::newRow("double") << QVariantList{10.0, 2.5, -1.25} << QStringList{"-1.25", "2.5", "10"};
    QTest::newRow("text") << QVariantList{"b", "A", "c"} << QStringList{"A", "b", "c"};
}

void TestItemViews::tableItemOrder()
{
    QFETCH(QVariantList, values);
    QFETCH(QStringList, sorted);
    HierarchicalTableWidget table;
    table.setColumnCount(1);
    table.setRowCount(values.size());
    for (int r = 0; r < values.size(); ++r) {
        auto *item = new HierarchicalTableWidgetItem(&table);
        // The typed value goes under ValueRole and its string into the text. The order has to come
        // from the former, while the texts serve to read the result back.
        item->setData(ValueRole, values.at(r));
        item->setText(values.at(r).toString());
        table.setItem(r, 0, item);
    }
    table.sortItems(0, Qt::AscendingOrder);
    QCOMPARE(columnTexts(&table), sorted);
    table.sortItems(0, Qt::DescendingOrder);
    // No row of test data holds equal values, so the descending order is the exact mirror of the
    // ascending one.
    std::reverse(sorted.begin(), sorted.end());
    QCOMPARE(columnTexts(&table), sorted);
}

void TestItemViews::treeLevelsGiveOneOrder()
{
    // (level, value); higher levels come first, values order within a level.
    const QList<QPair<int, QString>> items{{1, "b"}, {0, " a"}, {1, "A"}, {0, "c"}, {2, "z"}};
    // The same five items are inserted in three different orders. A comparison that contradicts
    // itself, say by ranking a before b and b before a, would let the insertion order show in the
    // sorted result.
    QList<QList<int>> orders{{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}};
    for (Qt::SortOrder direction : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        QStringList first;
        for (const QList<int> &order : orders) {
            HierarchicalTreeWidget tree;
            tree.setColumnCount(1);
            for (int i : order) {
                auto *item = new HierarchicalTreeWidgetItem(&tree);
                // The text shows level and trimmed value, such as "0:a", while ValueRole keeps the
                // leading space of " a". The expected lists can thus be read off the texts.
                item->setText(0, QString::number(items.at(i).first) + QLatin1Char(':') + items.at(i).second.trimmed());
                item->setData(0, SortLevelRole, items.at(i).first);
                item->setData(0, ValueRole, items.at(i).second);
            }
            tree.sortItems(0, direction);
            const QStringList texts = topTexts(&tree);
            if (first.isEmpty())
                first = texts;
            // The first insertion order sets the result that the other two must repeat; its
            // content is checked after the loop.
            QCOMPARE(texts, first);
        }
        // Levels run 2, 1, 0 in both directions, and the sort direction turns only the values
        // within a level: "1:A", "1:b" becomes "1:b", "1:A", while "2:z" stays on top. The item
        // comparison must therefore allow for the direction, as the view reverses plain results.
        if (direction == Qt::AscendingOrder)
            QCOMPARE(first, (QStringList{"2:z", "1:A", "1:b", "0:a", "0:c"}));
        else
            QCOMPARE(first, (QStringList{"2:z", "1:b", "1:A", "0:c", "0:a"}));
    }
}

void TestItemViews::advancedTreeOrder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("sorted");
    // The declared type of the column decides how its texts compare: as Int, "9" comes before
    // "10".
    QTest::newRow("int") << int(QVariant::Int) << QStringList{"10", "9", "100"} << QStringList{"9", "10", "100"};
    // A LongLong column is ordered as text, unlike an Int one: "10", "100", "9". An undeclared
    // type, in the next row, behaves the same way.
    QTest::newRow("64-bit as text") << int(QVariant::LongLong) << QStringList{"10", "9", "100"}
                                    << QStringList{"10", "100", "9"};
    QTest::newRow("undeclared") << int(QVariant::Invalid) << QStringList{"10", "9", "100"}
                                << QStringList{"10", "100", "9"};
    // "x" is no number and takes its place as 0, between -2 and 1.5.
    QTest::newRow("double") << int(QVariant::Double) << QStringList{"1.5", "-2", "x"} << QStringList{"-2", "x", "1.5"};
    // Letter case does not count: by character code "Beta" would come first, as B is 66 and a is
    // 97.
    QTest::newRow("text") << int(QVariant::String) << QStringList{"Beta", "alpha"} << QStringList{"alpha", "Beta"};
}

void TestItemViews::advancedTreeOrder()
{
    QFETCH(int, type);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, sorted);
    AdvancedTreeWidget tree;
    // Starting from no columns makes the added one number 0, the column that the texts, the sort
    // and getData use below.
    tree.setColumnCount(0);
    QVariant::Type columnType = QVariant::Type(type);
    tree.addColumn(QStringLiteral("Value"), columnType, {QStringLiteral("extra")});
    // getData(0, 0) returns the first of the extra values handed to addColumn.
    QCOMPARE(tree.getData(0, 0).toString(), QStringLiteral("extra"));
    for (const QString &text : texts)
        (new AdvancedTreeWidgetItem(&tree))->setText(0, text);
    tree.sortItems(0, Qt::AscendingOrder);
    QCOMPARE(topTexts(&tree), sorted);
}

// Checks that the model's counts and its stored values are separate: changing a count hides or
// shows cells, and clear() alone drops what they hold.
void TestItemViews::tableModelKeepsValuesAcrossCounts()
{
    HierarchicalTableModel model;
    // With no rows or columns yet, index() gives an invalid index, and setData must refuse it
    // rather than store anything.
    QVERIFY(!model.setData(model.index(0, 0), 1));
    model.setRowCount(5);
    model.setColumnCount(3);
    // Valid rows are 0 to 4 and valid columns 0 to 2, so 5 and 3 are the first values out of
    // range.
    QVERIFY(!model.index(5, 0).isValid());
    QVERIFY(!model.index(0, 3).isValid());
    QVERIFY(model.setData(model.index(4, 2), QStringLiteral("kept"), ValueRole));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Shrinking to no rows makes cell (4, 2) unreachable but does not erase it: once the five rows
    // are back, its value is there again.
    model.setRowCount(0);
    QVERIFY(!model.index(4, 2).isValid());
    model.setRowCount(5);
    QCOMPARE(model.index(4, 2).data(ValueRole).toString(), QStringLiteral("kept"));
    // The model ignores the parent given to rowCount(): it answers 5 even for a cell, although the
    // cells have no children and their parent is invalid.
    QCOMPARE(model.rowCount(model.index(1, 1)), 5);
    QVERIFY(!model.parent(model.index(1, 1)).isValid());
    // clear() removes the values and leaves the size: the cell reads as invalid, the row count
    // stays 5.
    model.clear();
    QVERIFY(!model.index(4, 2).data(ValueRole).isValid());
    QCOMPARE(model.rowCount(), 5);
    // Three resets since the spy was set up: two from setRowCount() and one from clear().
    QCOMPARE(resets.count(), 3);
}

namespace {
// Reports direct editing permanently, so that the view can be tested in that state without opening
// an editor.
class DirectEditingModel : public HierarchicalTableModel
{
public:
    bool isInDirectEditing() const override { return true; }
};
} // namespace

void TestItemViews::viewKeysAndWheel()
{
    QWidget parent;
    auto *view = new HierarchicalTableView(&parent);
    parent.resize(300, 300);
    DirectEditingModel model;
    model.setRowCount(3);
    model.setColumnCount(2);
    view->setModel(&model);
    view->setCurrentIndex(model.index(0, 0));
    QSignalSpy activated(view, &QAbstractItemView::activated);
    QTest::keyClick(view, Qt::Key_Return);
    // Exactly one, so that the Return key is not reported twice, by the view's own handling and by
    // that of its base class.
    QCOMPARE(activated.count(), 1);
    // In direct editing the arrows stay with the editor.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex(), model.index(0, 0));
    // The using-declaration makes the protected method callable from the test. The call remains
    // virtual and so runs the view's own version.
    struct Probe : HierarchicalTableView {
        using HierarchicalTableView::focusNextPrevChild;
    };
    // Tab never moves the focus out of the view.
    QVERIFY(static_cast<Probe *>(view)->focusNextPrevChild(true));

    // A hidden vertical scroll bar hands the wheel on; a receiver takes it.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The event starts out accepted, so finding it not accepted later proves that it was
    // explicitly ignored on its way.
    wheel.setAccepted(true);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // Precondition for the next step: the wheel is handed on when there is no visible bar to
    // scroll.
    QVERIFY(!view->verticalScrollBar()->isVisible());
    // Sent to the viewport because that is where wheel events over the cells arrive; the scroll
    // area passes them to the view.
    QApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(!wheel.isAccepted());
    struct Receiver : QWidget {
        int wheels = 0;
        void wheelEvent(QWheelEvent *e) override { ++wheels; e->accept(); }
    } receiver;
    // With a receiver set, the same event goes to that widget, which counts and accepts it.
    view->wheelEventReceiver = &receiver;
    QApplication::sendEvent(view->viewport(), &wheel);
    QCOMPARE(receiver.wheels, 1);

    HierarchicalTableWidget widget;
    // The item-based table must let the wheel pass as well. The copy is accepted again first, as
    // the earlier sends have changed the flag of the original.
    QWheelEvent second(wheel);
    second.setAccepted(true);
    QApplication::sendEvent(widget.viewport(), &second);
    QVERIFY(!second.isAccepted());
}

void TestItemViews::doubleClickTakenOver()
{
    HierarchicalTableView view;
    QStandardItemModel model(2, 2);
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    bool takeOver = true;
    // Two signals are named doubleClicked, hence the QOverload. This one passes a bool that the
    // receiver sets, and the view reads it after the emission, so the connection has to be direct,
    // as it is within one thread.
    connect(&view, QOverload<const QModelIndex &, bool *>::of(&HierarchicalTableView::doubleClicked), &view,
            [&](const QModelIndex &, bool *processed) { *processed = takeOver; });
    const QPoint centre = view.visualRect(model.index(0, 0)).center();
    // The base handling reports its own double click; a taken-over one does not reach it.
    QSignalSpy base(&view, SIGNAL(doubleClicked(QModelIndex)));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(base.count(), 0);
    takeOver = false;
    // Waiting longer than the double click interval keeps the next click from being joined to the
    // previous double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The base view reports a double click only on the cell that was pressed before it, and the
    // taken-over one may not have left such a cell. The plain click provides it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(base.count(), 1);
}

// A link opens on a left click, with a label to click on, and with an address that is https,
// mailto or a plain local file. The other rows each break one of these conditions, for example an
// executable, a directory or another scheme.
void TestItemViews::linkCells_data()
{
    QTest::addColumn<QString>("addr");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https, left") << "https://example.org/a?b=1" << "site" << int(Qt::LeftButton) << true;
    QTest::newRow("https, right") << "https://example.org/a" << "site" << int(Qt::RightButton) << false;
    QTest::newRow("mail") << "mailto:someone@example.org" << "mail" << int(Qt::LeftButton) << true;
    QTest::newRow("executable file") << "file:///bin/sh" << "shell" << int(Qt::LeftButton) << false;
    QTest::newRow("directory") << "file:///tmp" << "dir" << int(Qt::LeftButton) << false;
    QTest::newRow("other scheme") << "smb://host/share" << "share" << int(Qt::LeftButton) << false;
    // With an empty label the cell is no link at all, so the click opens nothing and no message
    // appears either.
    QTest::newRow("empty label") << "https://example.org" << "" << int(Qt::LeftButton) << false;
    // PLAINFILE is a marker, not an address: the test creates a file in a temporary directory and
    // puts its URL in place.
    QTest::newRow("plain file") << "PLAINFILE" << "doc" << int(Qt::LeftButton) << true;
    // No handler is registered for this scheme, so the empty list of the catcher proves little
    // here; the message about the refusal is the stronger check.
    QTest::newRow("script") << "javascript:alert(1)" << "run" << int(Qt::LeftButton) << false;
}

void TestItemViews::linkCells()
{
    QFETCH(QString, addr);
    QFETCH(QString, text);
    QFETCH(int, button);
    QFETCH(bool, opens);
    // Declared at the top because the file must still exist when the click is handled; the
    // directory is deleted when this object goes out of scope.
    QTemporaryDir dir;
    if (addr == QLatin1String("PLAINFILE")) {
        QFile file(dir.filePath(QStringLiteral("doc.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text");
        addr = QUrl::fromLocalFile(file.fileName()).toString();
    }
    UrlCatcher catcher;
    // The handlers take the place of the desktop, so that no browser, mail program or file viewer
    // starts during the test. "smb" is among them to show that a refused scheme does not get as
    // far as the opener.
    for (const char *scheme : {"https", "mailto", "file", "smb"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    HierarchicalTableView view;
    HierarchicalTableModel model;
    model.setRowCount(1);
    model.setColumnCount(1);
    // The view type marks the cell as a link, and the JSON under ValueRole gives its address and
    // label. Both are needed for the delegate to treat it as one.
    model.setData(model.index(0, 0), QStringLiteral("UrlLabel"), ViewTypeRole);
    model.setData(model.index(0, 0), linkJson(addr, text), ValueRole);
    view.setModel(&model);
    view.setItemDelegate(new HierarchicalDelegate(&view));
    view.resize(300, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QPoint centre = view.visualRect(model.index(0, 0)).center();
    QSignalSpy told(systemUtils, &SystemUtils::showErrorMessageInGui);
    QTest::mouseClick(view.viewport(), Qt::MouseButton(button), Qt::NoModifier, centre);
    // The handlers are global. They are removed right after the click, ahead of the comparisons
    // below, because a failing QCOMPARE leaves the function at once.
    for (const char *scheme : {"https", "mailto", "file", "smb"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    QCOMPARE(catcher.opened.size(), opens ? 1 : 0);
    // A link clicked and not opened is told, with its address.
    const bool refused = button == Qt::LeftButton && !text.isEmpty() && !opens;
    QCOMPARE(told.size(), refused ? 1 : 0);
    if (refused)
        QVERIFY2(told.first().at(0).toString().contains(QStringLiteral("«%1»").arg(addr)),
                 qPrintable(told.first().at(0).toString()));
    if (opens)
        QCOMPARE(catcher.opened.first(), QUrl::fromUserInput(addr));
    // Whether a cell counts as a link depends on its label, not on whether its address may be
    // opened: the smb cell is still a link cell.
    QCOMPARE(HierarchicalDelegate::isLinkCell(model.index(0, 0)), !text.isEmpty());
}

void TestItemViews::htmlBoxLinks_data()
{
    // The HTML message box follows the policy of the link cells: nothing
    // that could start a program, and no local file loaded into the box.
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opens");
    // This needs its own column because "not opened" does not imply a message: the anchor within
    // the page neither opens anything nor warns.
    QTest::addColumn<bool>("told");
    QTest::newRow("https") << "https://example.org/a?b=1" << true << false;
    QTest::newRow("mail") << "mailto:someone@example.org" << true << false;
    QTest::newRow("plain file") << "PLAINFILE" << true << false;
    QTest::newRow("executable file") << "EXECUTABLE" << false << true;
    QTest::newRow("other scheme") << "smb://host/share" << false << true;
    // A bare path carries no scheme to judge it by, so it is refused with a message instead of
    // being taken for a local file.
    QTest::newRow("no scheme") << "/etc/hostname" << false << true;
    QTest::newRow("anchor in the page") << "#below" << false << false;
}

void TestItemViews::htmlBoxLinks()
{
    QFETCH(QString, href);
    QFETCH(bool, opens);
    QFETCH(bool, told);
    QTemporaryDir dir;
    if (href == QLatin1String("PLAINFILE") || href == QLatin1String("EXECUTABLE")) {
        QFile file(dir.filePath(href == QLatin1String("PLAINFILE") ? QStringLiteral("doc.txt")
                                                                  : QStringLiteral("run.sh")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Both files get the same script text, so the contents cannot be what separates them:
        // doc.txt opens, while run.sh with the owner's execute bit is refused.
        file.write("#!/bin/sh\necho hi\n");
        file.close();
        if (href == QLatin1String("EXECUTABLE"))
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        href = QUrl::fromLocalFile(file.fileName()).toString();
    }
    UrlCatcher catcher;
    for (const char *scheme : {"https", "mailto", "file", "smb"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    HtmlEditDialog dialog;
    // Escaping keeps characters such as & or a quote in the address from breaking the href
    // attribute. The named anchor at the end gives "#below" a target in the page.
    dialog.setHtml(QStringLiteral("<p><a href=\"%1\">LINK</a></p><p>%2</p><p><a name=\"below\">end</a></p>")
                       .arg(href.toHtmlEscaped(), QStringLiteral("text ").repeated(40)));
    dialog.resize(400, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *browser = dialog.findChild<QTextBrowser *>();
    const QString before = browser->toPlainText();
    QTextCursor link = browser->document()->find(QStringLiteral("LINK"));
    QVERIFY(!link.isNull());
    // The match selects "LINK"; moving the cursor to two characters past its start puts it between
    // "LI" and "NK". The centre of its rectangle then lies well inside the link and not on its
    // edge.
    link.setPosition(link.selectionStart() + 2);
    const QPoint at = browser->cursorRect(link).center();
    QSignalSpy warned(systemUtils, &SystemUtils::showErrorMessageInGui);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    for (const char *scheme : {"https", "mailto", "file", "smb"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    QCOMPARE(catcher.opened.size(), opens ? 1 : 0);
    // For the anchor both counts are 0, which is why the text of the page is compared as well.
    QCOMPARE(warned.size(), told ? 1 : 0);
    // The box keeps its page whatever the link.
    QCOMPARE(browser->toPlainText(), before);
}

void TestItemViews::handCursorOverLinks()
{
    HierarchicalTableView view;
    HierarchicalTableModel model;
    model.setRowCount(1);
    model.setColumnCount(2);
    model.setData(model.index(0, 0), QStringLiteral("UrlLabel"), ViewTypeRole);
    model.setData(model.index(0, 0), linkJson(QStringLiteral("https://example.org"), QStringLiteral("go")), ValueRole);
    view.setModel(&model);
    view.resize(300, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The cursor changes in reaction to a mouse move that may arrive through the event loop, so
    // the result is waited for and not read at once.
    QTest::mouseMove(view.viewport(), view.visualRect(model.index(0, 0)).center());
    QTRY_COMPARE(view.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(view.property("haveOverloadedCursor").toBool());
    // Cell (0, 1) has no view type and is no link. Moving onto it must restore the arrow and clear
    // the property by which the view remembers that it changed the cursor.
    QTest::mouseMove(view.viewport(), view.visualRect(model.index(0, 1)).center());
    QTRY_VERIFY(!view.property("haveOverloadedCursor").toBool());
    QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);
}

void TestItemViews::linkCellDrawnOnce()
{
    // A model that also gives the link cell a display text: the delegate
    // draws the link alone, as it does for a cell without one.
    const auto paintCell = [](const QString &displayText) {
        HierarchicalTableModel model;
        model.setRowCount(1);
        model.setColumnCount(1);
        const QModelIndex cell = model.index(0, 0);
        model.setData(cell, QStringLiteral("UrlLabel"), ViewTypeRole);
        model.setData(cell, linkJson(QStringLiteral("https://example.org"), QStringLiteral("Сайт обмена")), ValueRole);
        if (!displayText.isEmpty())
            model.setData(cell, displayText, Qt::DisplayRole);
        HierarchicalDelegate delegate;
        QImage image(240, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // No view fills in this option, so state, rectangle, font, metrics and palette are set by
        // hand. Both images get the same ones, and a difference can only come from the display
        // text.
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.state = QStyle::State_Enabled;
        option.font = QApplication::font();
        option.fontMetrics = QFontMetrics(option.font);
        option.palette = QApplication::palette();
        delegate.paint(&painter, option, cell);
        painter.end();
        return image;
    };
    const QImage linkOnly = paintCell(QString());
    // Guards the final comparison: if the delegate drew nothing at all, the two images would be
    // equal too.
    QImage blank(linkOnly.size(), linkOnly.format());
    blank.fill(Qt::white);
    QVERIFY(linkOnly != blank); // the link is drawn
    QCOMPARE(paintCell(QStringLiteral("Сайт обмена")), linkOnly);
}

// A link cell has no display text: fitting its column to the contents
// used to measure an empty cell and cut the link ("Сайт" shrank to its
// caption). The fitted column holds every pixel the link draws.
void TestItemViews::linkCellFitsItsLink()
{
    HierarchicalTableView view;
    HierarchicalTableModel model;
    model.setRowCount(1);
    model.setColumnCount(1);
    const QModelIndex cell = model.index(0, 0);
    model.setData(cell, QStringLiteral("UrlLabel"), ViewTypeRole);
    model.setData(cell, linkJson(QStringLiteral("https://romashka.example"), QStringLiteral("romashka-partner.example")),
                  ValueRole);
    view.setModel(&model);
    auto *delegate = new HierarchicalDelegate(&view);
    // The delegate has to be in place before the column is fitted, because
    // resizeColumnToContents() asks it for the size of the cell.
    view.setItemDelegate(delegate);
    view.resize(700, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.resizeColumnToContents(0);
    const int fitted = view.columnWidth(0);

    // At 600 px the image leaves room to the right of the link, so a column fitted too narrow
    // shows up as pixels beyond its width instead of being cut off here.
    QImage image(600, view.rowHeight(0), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = QStyle::State_Enabled;
    option.font = view.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.palette = QApplication::palette();
    option.widget = &view;
    delegate->paint(&painter, option, cell);
    painter.end();
    int rightmost = -1;
    // Columns are scanned from left to right, so the last hit is the rightmost painted one.
    // Lightness below 200 of 255 counts as painted, which leaves out the faint edges of smoothed
    // text.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (QColor(image.pixel(x, y)).lightness() < 200)
                rightmost = x;
    // A blank image leaves rightmost at -1, which would pass the width check below; the limit of
    // 40 also rules out a link that was mostly cut away.
    QVERIFY2(rightmost > 40, "the link is drawn");
    // Pixels count from 0, hence the strict comparison: a column of 150 px holds positions 0 to
    // 149.
    QVERIFY2(rightmost < fitted, qPrintable(QStringLiteral("the link reaches %1 px, the column is %2 px")
                                                .arg(rightmost).arg(fitted)));
}

void TestItemViews::comboEntriesFromMarkers()
{
    ComboBoxDelegate delegate;
    // Both "#group#" and "###" start a heading and are stripped from its text, while "#separator#"
    // becomes a separator. The choices that follow carry the full marker of their heading as data:
    // "Apple" gets "#group#Fruit" and "Leek" gets "###Veg".
    delegate.setItems({"A", "#group#Fruit", "Apple", "#separator#", "###Veg", "Leek"});
    QStandardItemModel cells(1, 1);
    QWidget parent;
    auto *editor = qobject_cast<QComboBox *>(delegate.createEditor(&parent, QStyleOptionViewItem(), cells.index(0, 0)));
    QVERIFY(editor);
    QAbstractItemModel *entries = editor->model();
    QCOMPARE(entries->rowCount(), 6);
    // A null data pointer means that the entry's data is not compared, which is the case for
    // headings and separators.
    struct Entry { const char *text; const char *data; bool heading; bool separator; };
    const Entry expected[] = {{"A", "", false, false},       {"Fruit", nullptr, true, false},
                              {"Apple", "#group#Fruit", false, false}, {"", nullptr, false, true},
                              {"Veg", nullptr, true, false}, {"Leek", "###Veg", false, false}};
    for (int r = 0; r < 6; ++r) {
        const QModelIndex e = entries->index(r, 0);
        QCOMPARE(e.data().toString(), QString::fromLatin1(expected[r].text));
        if (expected[r].data)
            QCOMPARE(e.data(Qt::UserRole).toString(), QString::fromLatin1(expected[r].data));
        QCOMPARE(e.data(ComboBoxDelegate::GroupHeadingRole).toBool(), expected[r].heading);
        // QComboBox itself recognises a separator by this accessible description, so the entries
        // need it to be drawn as one.
        QCOMPARE(e.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator"), expected[r].separator);
        if (expected[r].heading) {
            const QFont font = qvariant_cast<QFont>(e.data(Qt::FontRole));
            QVERIFY(font.bold() && font.underline());
            // A heading without the enabled flag cannot be picked from the list, by mouse or by
            // keyboard.
            QVERIFY(!(e.flags() & Qt::ItemIsEnabled));
        }
    }
}

void TestItemViews::comboWritesOnlyChoices()
{
    ComboBoxDelegate delegate;
    delegate.setItems({"Old"});
    // A receiver connected directly may replace the choices for this cell.
    connect(&delegate, &ComboBoxDelegate::refreshItems, &delegate, [&](const QModelIndex &) {
        delegate.setItems({"A", "#group#Fruit", "Apple"});
    }, Qt::DirectConnection);
    QStandardItemModel cells(1, 1);
    cells.setData(cells.index(0, 0), QStringLiteral("A"), Qt::EditRole);
    QWidget parent;
    QSignalSpy relayed(&delegate, &ComboBoxDelegate::on_comboBox_currentIndexChanged);
    auto *editor = qobject_cast<QComboBox *>(delegate.createEditor(&parent, QStyleOptionViewItem(), cells.index(0, 0)));
    // Three entries, heading included, against the single one set at first. The next check shows
    // that filling the list is not relayed as a change of choice.
    QCOMPARE(editor->count(), 3);
    QCOMPARE(relayed.count(), 0);
    delegate.setEditorData(editor, cells.index(0, 0));
    QCOMPARE(editor->currentText(), QStringLiteral("A"));
    QSignalSpy written(&delegate, &ComboBoxDelegate::itemDataChanged);
    // Index 2 is "Apple": the heading "Fruit" takes up index 1.
    editor->setCurrentIndex(2);
    QCOMPARE(relayed.last().at(0).toString(), QStringLiteral("Apple"));
    delegate.setModelData(editor, &cells, cells.index(0, 0));
    QCOMPARE(cells.index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("Apple"));
    // The data of the choice is written next to its text, so the cell also records the group it
    // was chosen from.
    QCOMPARE(cells.index(0, 0).data(Qt::UserRole).toString(), QStringLiteral("#group#Fruit"));
    QCOMPARE(written.count(), 1);
    // A typed text that is no choice is not written.
    editor->setEditText(QStringLiteral("Banana"));
    // "Banana" matches no entry, so the cell keeps "Apple" and itemDataChanged is not emitted
    // again; the count stays at 1.
    delegate.setModelData(editor, &cells, cells.index(0, 0));
    QCOMPARE(cells.index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("Apple"));
    QCOMPARE(written.count(), 1);
    // A double click in the text field is reported with its text.
    QSignalSpy doubleClicks(&delegate, &ComboBoxDelegate::on_comboBoxLineEdit_dblClicked);
    QTest::mouseDClick(editor->lineEdit(), Qt::LeftButton);
    QCOMPARE(doubleClicks.count(), 1);
    // The report carries what stands in the field at that moment, even though this text is not one
    // of the choices.
    QCOMPARE(doubleClicks.first().at(0).toString(), QStringLiteral("Banana"));
}

void TestItemViews::comboDataItemsAndFilter()
{
    ComboBoxDelegate delegate;
    // Pairs of key and label. The editor lists them as One, Two, although "Two" is given first,
    // and keeps the key as the data of each entry.
    delegate.setDataItems({{"2", "Two"}, {"1", "One"}});
    QStandardItemModel cells(1, 1);
    cells.setData(cells.index(0, 0), QStringLiteral("1"), Qt::UserRole);
    QWidget parent;
    auto *editor = qobject_cast<QComboBox *>(delegate.createEditor(&parent, QStyleOptionViewItem(), cells.index(0, 0)));
    QCOMPARE(editor->itemText(0), QStringLiteral("One"));
    QCOMPARE(editor->itemData(1).toString(), QStringLiteral("2"));
    // The cell holds the key "1" and no text, so the entry has to be found by its data.
    delegate.setEditorData(editor, cells.index(0, 0));
    QCOMPARE(editor->currentText(), QStringLiteral("One"));
    editor->setCurrentIndex(1);
    delegate.setModelData(editor, &cells, cells.index(0, 0));
    // Choosing an entry writes both parts: the key to the user role and the label to the display
    // role.
    QCOMPARE(cells.index(0, 0).data(Qt::UserRole).toString(), QStringLiteral("2"));
    QCOMPARE(cells.index(0, 0).data(Qt::DisplayRole).toString(), QStringLiteral("Two"));

    // The filter: whole list on the first pass, then prefix matches and headings.
    QStandardItemModel entries;
    const QStringList texts{"A", "Fruit", "Apple", "", "Leek"};
    for (int i = 0; i < texts.size(); ++i) {
        auto *item = new QStandardItem(texts.at(i));
        item->setData(i == 1, ComboBoxDelegate::GroupHeadingRole);
        entries.appendRow(item);
    }
    ComboBoxItemsFilterProxyModel proxy;
    proxy.setStartString(QStringLiteral("A"));
    proxy.setFilterString(QStringLiteral("Ap"));
    proxy.setSourceModel(&entries);
    // The first pass lets all five rows through, although the filter string is already set, so
    // that an editor just opened shows its complete list.
    QCOMPARE(proxy.rowCount(), 5);
    // invalidate() starts the second pass, which filters by "Ap". "Apple" matches, "Fruit" stays
    // because it is a heading, and "A" goes because it does not begin with "Ap".
    proxy.invalidate();
    QStringList shown;
    for (int r = 0; r < proxy.rowCount(); ++r)
        shown << proxy.index(r, 0).data().toString();
    QCOMPARE(shown, (QStringList{"Fruit", "Apple"}));
}

void TestItemViews::colourMode()
{
    ComboBoxDelegate delegate;
    // Colour mode has to be on before the editor is created, as it makes createEditor() return a
    // ColorListEditor in place of the ordinary combo box.
    delegate.setColorItems(true);
    delegate.setItems({"red", "#00ff00"});
    QStandardItemModel cells(1, 1);
    cells.setData(cells.index(0, 0), QColor(Qt::red), ComboBoxDelegate::ColorRole);
    QWidget parent;
    QWidget *widget = delegate.createEditor(&parent, QStyleOptionViewItem(), cells.index(0, 0));
    auto *editor = dynamic_cast<ColorListEditor *>(widget);
    QVERIFY(editor);
    QCOMPARE(editor->count(), 2);
    // createEditor() already takes the colour over from the cell's ColorRole; setEditorData() has
    // not been called at this point.
    QCOMPARE(editor->color(), QColor(Qt::red));
    // The colour (0, 255, 0) is the "#00ff00" of the item list, so it is one of the entries that
    // can be chosen.
    editor->setColor(QColor(0, 255, 0));
    delegate.setModelData(editor, &cells, cells.index(0, 0));
    QCOMPARE(qvariant_cast<QColor>(cells.index(0, 0).data(ComboBoxDelegate::ColorRole)), QColor(0, 255, 0));

    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    delegate.paint(&painter, option, cells.index(0, 0));
    painter.end();
    // The centre shows the colour of the cell while the corner keeps the white background: the
    // delegate paints a swatch with a margin, not the whole rectangle.
    QCOMPARE(image.pixelColor(20, 10), QColor(0, 255, 0));
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white));
}

void TestItemViews::lineEditDelegate()
{
    LineEditDelegate delegate;
    QStandardItemModel cells(1, 1);
    cells.setData(cells.index(0, 0), QStringLiteral("text"), Qt::EditRole);
    QWidget parent;
    QWidget *editor = delegate.createEditor(&parent, QStyleOptionViewItem(), cells.index(0, 0));
    QVERIFY(qobject_cast<AdvancedLineEdit *>(editor));
    delegate.setEditorData(editor, cells.index(0, 0));
    QCOMPARE(static_cast<QLineEdit *>(editor)->text(), QStringLiteral("text"));
    static_cast<QLineEdit *>(editor)->setText(QStringLiteral("new"));
    delegate.setModelData(editor, &cells, cells.index(0, 0));
    QCOMPARE(cells.index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("new"));
    // In read-only mode createEditor() returns null, which leaves the view without an editor to
    // open.
    delegate.setReadOnly(true);
    QVERIFY(!delegate.createEditor(&parent, QStyleOptionViewItem(), cells.index(0, 0)));
}

void TestItemViews::treeFilterThroughNesting()
{
    AdvancedTreeWidget tree;
    tree.setColumnCount(1);
    auto *group = new AdvancedTreeWidgetItem(&tree);
    group->setText(0, QStringLiteral("Stock"));
    auto *child1 = new AdvancedTreeWidgetItem(group);
    child1->setText(0, QStringLiteral("Bolts"));
    auto *child2 = new AdvancedTreeWidgetItem(group);
    child2->setText(0, QStringLiteral("Nuts"));
    auto *holder = new AdvancedTreeWidgetItem(&tree);
    bool autoResize = true;
    auto *nested = new AdvancedTreeWidget(&tree, holder, autoResize);
    nested->setColumnCount(1);
    // The nested tree is the widget of the holder item, which has no text of its own. The holder
    // can therefore match only through the items of the nested tree.
    tree.setItemWidget(holder, 0, nested);
    auto *inner1 = new AdvancedTreeWidgetItem(nested);
    inner1->setText(0, QStringLiteral("Screws"));
    auto *inner2 = new AdvancedTreeWidgetItem(nested);
    inner2->setText(0, QStringLiteral("Washers"));

    // The expected visibility of each item, and in the last field the value filterByText()
    // returns: whether anything matched.
    struct Case { const char *text; bool group, child1, child2, holder, inner1, inner2, any; };
    // "stock" matches the group alone, and its children do not stay visible on that account.
    // "nuts" keeps the group visible as the parent of a match. "SCREW" matches whatever its letter
    // case and keeps the holder visible from inside the nested tree.
    const Case cases[] = {
        {"", true, true, true, true, true, true, true},
        {"stock", true, false, false, false, false, false, true},
        {"nuts", true, false, true, false, false, false, true},
        {"SCREW", false, false, false, true, true, false, true},
        {"zzz", false, false, false, false, false, false, false},
    };
    // The cases run on the same tree, so each starts from what the previous one hid. The filter
    // must show items again as well: "nuts" has to bring back the child that "stock" has hidden.
    for (const Case &c : cases) {
        QCOMPARE(tree.filterByText(QString::fromLatin1(c.text), 0), c.any);
        QCOMPARE(!group->isHidden(), c.group);
        QCOMPARE(!child1->isHidden(), c.child1);
        QCOMPARE(!child2->isHidden(), c.child2);
        QCOMPARE(!holder->isHidden(), c.holder);
        QCOMPARE(!inner1->isHidden(), c.inner1);
        QCOMPARE(!inner2->isHidden(), c.inner2);
    }
}

void TestItemViews::selectionAcrossNestedTrees()
{
    AdvancedTreeWidget tree;
    tree.setColumnCount(1);
    auto *top = new AdvancedTreeWidgetItem(&tree);
    top->setText(0, QStringLiteral("top"));
    auto *holder = new AdvancedTreeWidgetItem(&tree);
    bool autoResize = false;
    auto *nested = new AdvancedTreeWidget(&tree, holder, autoResize);
    tree.setItemWidget(holder, 0, nested);
    auto *inner = new AdvancedTreeWidgetItem(nested);
    inner->setText(0, QStringLiteral("inner"));
    // A nested tree finds the outermost tree from itself, which is what a selection needs in order
    // to reach all the trees that belong together.
    QCOMPARE(nested->getTopTree(), &tree);

    tree.setSelectedItem(top);
    QVERIFY(top->isSelected());
    // The spies are set up after the first selection, so that it is not counted.
    QSignalSpy topSpy(&tree, &AdvancedTreeWidget::on_itemSelectionChanged);
    QSignalSpy nestedSpy(nested, &AdvancedTreeWidget::on_itemSelectionChanged);
    // One selection is shared by the whole family of trees: selecting in the nested one deselects
    // "top". Only the tree that received the selection signals it; the outer one loses its own
    // silently.
    nested->setSelectedItem(inner);
    QVERIFY(inner->isSelected());
    QVERIFY(!top->isSelected());
    QCOMPARE(nestedSpy.count(), 1);
    QCOMPARE(topSpy.count(), 0);
    // A null item clears the selection in the nested tree too, again without a signal from the
    // outer one.
    tree.setSelectedItem(nullptr);
    QVERIFY(!inner->isSelected());
    QVERIFY(tree.selectedItems().isEmpty());
    QCOMPARE(topSpy.count(), 0);

    // The colour name arrives inside quotation marks, which have to be dropped before it can be
    // read as a colour. Pixel (8, 8) is in the middle of the 16 px icon.
    QCOMPARE(AdvancedTreeWidget::getColorIcon(QStringLiteral("\"#ff0000\"")).pixmap(16, 16).toImage().pixelColor(8, 8),
             QColor(Qt::red));
}

void TestItemViews::itemDataAndDragFormats()
{
    AdvancedTreeWidget tree;
    tree.setColumnCount(2);
    auto *parentItem = new AdvancedTreeWidgetItem(&tree);
    parentItem->setText(0, QStringLiteral("Goods"));
    parentItem->setText(1, QStringLiteral("second"));
    parentItem->setData(0, Qt::UserRole + 70, QStringLiteral("goods_row"));
    // This map is stored on column 0, yet its isGroup is read back below from the map of column 1:
    // the entries go into the data of the other column as well.
    parentItem->setData(0, Qt::UserRole + 30, QVariantMap{{QStringLiteral("isGroup"), true}});
    parentItem->setData(1, Qt::UserRole + 80, 42);
    parentItem->setCheckState(1, Qt::Checked);
    auto *child = new AdvancedTreeWidgetItem(parentItem);
    child->setText(0, QStringLiteral("Name"));
    child->setData(0, Qt::UserRole + 70, QStringLiteral("name_row"));
    // An item marked "groupBoxItem" has no data of its own to hand out: getItemData() returns an
    // empty map for it, as it does for null.
    auto *frame = new AdvancedTreeWidgetItem(&tree);
    frame->setData(0, Qt::UserRole + 10, QStringLiteral("groupBoxItem"));

    const QVariantMap map = tree.getItemData(parentItem);
    // QVariantMap keeps its keys sorted, so the list can be compared directly, whatever the order
    // of insertion.
    QCOMPARE(map.keys(), (QStringList{"childrenData", "columnsData", "isEnabled"}));
    const QVariantList columns = map.value(QStringLiteral("columnsData")).toList();
    QCOMPARE(columns.size(), 2);
    const QVariantMap second = columns.at(1).toMap();
    QCOMPARE(second.value(QStringLiteral("data")).toInt(), 42);
    QCOMPARE(second.value(QStringLiteral("checked")).toBool(), true);
    QCOMPARE(second.value(QStringLiteral("isGroup")).toBool(), true);
    QCOMPARE(map.value(QStringLiteral("childrenData")).toList().size(), 1);
    QVERIFY(tree.getItemData(frame).isEmpty());
    QVERIFY(tree.getItemData(nullptr).isEmpty());

    struct Probe : AdvancedTreeWidget {
        using AdvancedTreeWidget::mimeData;
    };
    // The caller owns the object that mimeData() returns, hence the scoped pointer. Probe only
    // makes the protected method callable.
    QScopedPointer<QMimeData> data(static_cast<Probe &>(tree).mimeData({parentItem, child}));
    QByteArray names = data->data(QStringLiteral("itemNames"));
    // The format is a plain run of strings with no count in front, so it is read until the stream
    // ends.
    QDataStream nameStream(&names, QIODevice::ReadOnly);
    QStringList read;
    while (!nameStream.atEnd()) {
        QString s;
        nameStream >> s;
        read << s;
    }
    // Three strings for each item: its row name, its text and the row name of its parent. A
    // top-level item has no parent and gives a fixed caption in third place; the child gives
    // "goods_row".
    QCOMPARE(read, (QStringList{"goods_row", "Goods", QStringLiteral("Поля таблицы"), "name_row", "Name", "goods_row"}));
    QByteArray json = data->data(QStringLiteral("mime_json"));
    // The JSON text was written through QDataStream as one QString, so it must be read back the
    // same way; the raw bytes start with a length and are not JSON.
    QDataStream jsonStream(&json, QIODevice::ReadOnly);
    QString text;
    jsonStream >> text;
    const QVariantList maps = QJsonDocument::fromJson(text.toUtf8()).toVariant().toList();
    // Each dragged item gets a map of its own, even though the child is also contained in the
    // childrenData of its parent.
    QCOMPARE(maps.size(), 2);
    QCOMPARE(maps.at(0).toMap().value(QStringLiteral("columnsData")).toList().at(0).toMap().value("text").toString(),
             QStringLiteral("Goods"));
}

void TestItemViews::treeViewSelectionAndSearch()
{
    QStandardItemModel model;
    model.setColumnCount(2);
    auto *alpha = new QStandardItem(QStringLiteral("alpha"));
    auto *beta = new QStandardItem(QStringLiteral("beta"));
    auto *bravo = new QStandardItem(QStringLiteral("bravo"));
    // Makes "beta" a match for "b" that cannot be selected; it lies between "alpha", where the
    // search starts, and "bravo".
    beta->setSelectable(false);
    model.appendRow({alpha, new QStandardItem(QStringLiteral("1"))});
    model.appendRow({beta, new QStandardItem(QStringLiteral("2"))});
    model.appendRow({bravo, new QStandardItem(QStringLiteral("3"))});
    alpha->appendRow({new QStandardItem(QStringLiteral("child")), new QStandardItem(QStringLiteral("c"))});
    AdvancedTreeView view;
    view.setModel(&model);
    view.expandAll();
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy selected(&view, &AdvancedTreeView::onItemSelectionChanged);
    // An invalid index is ignored: no selection and no signal.
    view.setSelectedItem(QModelIndex());
    QCOMPARE(selected.count(), 0);
    const QModelIndex child = model.index(0, 0, model.index(0, 0));
    view.setSelectedItem(child);
    // Selecting one index selects its whole row: two columns give two indexes, both under "alpha"
    // and not at the top level.
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), 2);
    for (const QModelIndex &i : view.selectionModel()->selectedIndexes())
        QCOMPARE(i.parent(), model.index(0, 0));
    // The search skips the unselectable "beta" and lands on "bravo".
    view.setCurrentIndex(model.index(0, 0));
    view.setFocus();
    QTest::keyClicks(&view, QStringLiteral("b"));
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("bravo"));
    QVERIFY(view.selectionModel()->isRowSelected(2, QModelIndex()));
    // A disabled match is passed over as well: "b" from "alpha" over a
    // disabled "beta" lands on "bravo"; from "bravo" it finds no other.
    beta->setSelectable(true);
    beta->setEnabled(false);
    view.setCurrentIndex(model.index(0, 0));
    // Removes the selection but keeps the current index, from which the search starts.
    view.selectionModel()->clearSelection();
    view.keyboardSearch(QStringLiteral("b"));
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("bravo"));
    QVERIFY(view.selectionModel()->isRowSelected(2, QModelIndex()));
    // The count is taken before the repeated search: with "bravo" current and "beta" disabled, a
    // second "b" must neither move nor signal.
    const int found = selected.count();
    view.keyboardSearch(QStringLiteral("b"));
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("bravo"));
    QCOMPARE(selected.count(), found);
    // No enabled match: nothing selected, the search ends.
    beta->setEnabled(false);
    bravo->setEnabled(false);
    // Unlike clearSelection(), this drops the current index too, so the search below begins with
    // none.
    view.selectionModel()->clear();
    // Counted after the clearing, which may itself signal a change.
    const int before = selected.count();
    view.keyboardSearch(QStringLiteral("zz"));
    QCOMPARE(selected.count(), before);
}

QTEST_MAIN(TestItemViews)
#include "tst_itemviews.moc"


// A choice typed into the editor's text field, and left by a click elsewhere,
// is written with the data of the entry it names, not of the entry that was
// current before the typing.
void TestItemViews::comboTypedChoiceTakesItsOwnData_data()
{
    // Chooses between the two ways to fill the delegate: pairs of key and label, or a list with
    // group markers.
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("data");
    // The cell starts at key "1", "One". Had the data been taken from the entry current before the
    // typing, "1" would be written along with the text "Two".
    QTest::newRow("keyed choices") << true << "Two" << "2";
    // Here the cell starts at "Apple" in the Fruit group, so data left over from before the typing
    // would be "#group#Fruit".
    QTest::newRow("grouped choices") << false << "Leek" << "###Veg";
}

void TestItemViews::comboTypedChoiceTakesItsOwnData()
{
    QFETCH(bool, keyed);
    QFETCH(QString, typed);
    QFETCH(QString, data);
    ComboBoxDelegate delegate;
    QStandardItemModel cells(1, 1);
    if (keyed) {
        delegate.setDataItems({{"2", "Two"}, {"1", "One"}});
        cells.setData(cells.index(0, 0), QStringLiteral("1"), Qt::UserRole);
    } else {
        delegate.setItems({"A", "#group#Fruit", "Apple", "###Veg", "Leek"});
        cells.setData(cells.index(0, 0), QStringLiteral("Apple"), Qt::EditRole);
        cells.setData(cells.index(0, 0), QStringLiteral("#group#Fruit"), Qt::UserRole);
    }
    QWidget parent;
    parent.show();
    auto *editor = qobject_cast<QComboBox *>(delegate.createEditor(&parent, QStyleOptionViewItem(), cells.index(0, 0)));
    QVERIFY(editor && editor->lineEdit());
    editor->show();
    delegate.setEditorData(editor, cells.index(0, 0));
    // Some entry must be current before the typing; otherwise there would be no earlier data that
    // could be written by mistake, and the test would show nothing.
    QVERIFY(editor->currentIndex() >= 0);
    // Selecting the text first makes the typed keys replace it instead of being added to it.
    editor->lineEdit()->selectAll();
    QTest::keyClicks(editor->lineEdit(), typed);
    QCOMPARE(editor->currentText(), typed);
    QSignalSpy written(&delegate, &ComboBoxDelegate::itemDataChanged);
    delegate.setModelData(editor, &cells, cells.index(0, 0));
    QCOMPARE(written.count(), 1);
    // The text and the data must name the same entry: "Two" with "2", or "Leek" with "###Veg".
    QCOMPARE(cells.index(0, 0).data(Qt::DisplayRole).toString(), typed);
    QCOMPARE(cells.index(0, 0).data(Qt::UserRole).toString(), data);
}
