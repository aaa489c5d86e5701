/*
 * Checks each widget through what a user sees or gets: displayed text, selection, column order,
 * clipboard content. Focus and mouse behaviour is tested in a real, active window, with a plain
 * QLineEdit beside the tested one as a source of focus or as the standard to match. The screenshot
 * tests drag over a picture of one flat colour, so both the size and the content of the copied
 * region can be predicted.
 */
#include "advancedlineedit.h"
#include "smallwidgets.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtTest>

// The small widgets: padded spin box, line edit selecting on focus, table
// widget with typed columns and the title sort, and the screenshot overlay.
class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before spinBoxPadding() and then runs that slot once for each row.
    void spinBoxPadding_data();
    void spinBoxPadding();
    void lineEditSelectsOnFocus();
    void lineEditWithoutSelectAllIsPlain();
    void tableColumns();
    void screenshotSelection();
    void screenshotWithoutPicture();
};

namespace {

// Makes textFromValue() public, so the formatting can be tested apart from the box's current
// value.
class PaddedSpinBox : public AdvancedSpinBox
{
public:
    using AdvancedSpinBox::AdvancedSpinBox;
    using AdvancedSpinBox::textFromValue;
};

} // namespace

void TestSmallWidgets::spinBoxPadding_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("7 with 2 digits") << 2 << 7 << "07";
    QTest::newRow("0 with 3 digits") << 3 << 0 << "000";
    QTest::newRow("width is a minimum") << 3 << 1234 << "1234";
    // The minus takes one of the three places, so a single zero is added: "-05", not "-005".
    QTest::newRow("sign counts in the width") << 3 << -5 << "-05";
    QTest::newRow("one digit") << 1 << 9 << "9";
}

void TestSmallWidgets::spinBoxPadding()
{
    QFETCH(int, digits);
    QFETCH(int, value);
    QFETCH(QString, text);
    PaddedSpinBox box(nullptr, digits);
    // QSpinBox starts with the range 0 to 99, which would turn 1234 into 99 and -5 into 0 in
    // setValue().
    box.setRange(-10000, 10000);
    QCOMPARE(box.textFromValue(value), text);
    box.setValue(value);
    QCOMPARE(box.text(), text);
}

void TestSmallWidgets::lineEditSelectsOnFocus()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *before = new QLineEdit(&form);
    // The second argument turns on selecting the whole text; the next test leaves it out and
    // expects ordinary behaviour.
    auto *edit = new AdvancedLineEdit(&form, true);
    layout->addWidget(before);
    layout->addWidget(edit);
    edit->setText(QStringLiteral("значение поля"));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // Tab gives the focus: all selected, and the first click keeps it so.
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), edit->text());
    // In a plain line edit this click would drop the selection and place the cursor. Here the
    // first click after gaining the focus is absorbed, and only the second one acts normally.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, edit->height() / 2));
    QCOMPARE(edit->selectedText(), edit->text());
    // The click after that places the cursor.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, edit->height() / 2));
    QVERIFY(!edit->hasSelectedText());

    // A click into the unfocused edit ends with all selected.
    before->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, edit->height() / 2));
    QCOMPARE(edit->selectedText(), edit->text());
}

void TestSmallWidgets::lineEditWithoutSelectAllIsPlain()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *before = new QLineEdit(&form);
    auto *edit = new AdvancedLineEdit(&form);
    auto *plain = new QLineEdit(&form);
    layout->addWidget(before);
    layout->addWidget(edit);
    layout->addWidget(plain);
    edit->setText(QStringLiteral("текст"));
    plain->setText(QStringLiteral("текст"));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    before->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, edit->height() / 2));
    QTest::mouseClick(plain, Qt::LeftButton, Qt::NoModifier, QPoint(10, plain->height() / 2));
    // Both edits have the same text and get the same click, so comparing them needs no fixed
    // cursor index, which would depend on the font.
    QCOMPARE(edit->hasSelectedText(), plain->hasSelectedText());
    QCOMPARE(edit->cursorPosition(), plain->cursorPosition());
    edit->setReadOnly(true);
    QVERIFY(edit->isReadOnly());
    // This property is separate from QLineEdit's own, which is named readOnly; setReadOnly() has
    // to keep the two in step.
    QCOMPARE(edit->property("isReadOnly"), QVariant(true));
}

void TestSmallWidgets::tableColumns()
{
    AdvancedTableWidget table;
    QVariant::Type text = QVariant::String, number = QVariant::Int;
    table.addColumn(QStringLiteral("b"), text, {QStringLiteral("поле_б"), 10});
    table.addColumn(QStringLiteral("a"), number, {QStringLiteral("поле_а")});
    table.addColumn(QStringLiteral("c"), text, {});
    QCOMPARE(table.columnCount(), 3);
    QCOMPARE(table.getData(0, 0), QVariant(QStringLiteral("поле_б")));
    QCOMPARE(table.getData(0, 1), QVariant(10));
    // Column 2 exists but was given no data, and column 7 does not exist: both give an invalid
    // QVariant.
    QCOMPARE(table.getData(2, 0), QVariant());
    QCOMPARE(table.getData(7, 0), QVariant());
    QCOMPARE(table.getColumnType(1), QVariant::Int);

    // Sorting moves the header's visual sections only. Column "b" keeps logical index 0, so
    // indexes used for getData() and the column types stay valid.
    table.sortColumns(0);
    QHeaderView *header = table.horizontalHeader();
    QStringList visual;
    for (int v = 0; v < 3; ++v)
        visual << table.horizontalHeaderItem(header->logicalIndex(v))->text();
    QCOMPARE(visual, (QStringList{"a", "b", "c"}));
    QCOMPARE(table.horizontalHeaderItem(0)->text(), QStringLiteral("b"));  // logical order unchanged

    // Sorting from position 1 leaves position 0 alone.
    AdvancedTableWidget partial;
    for (const char *t : {"z", "y", "x"})
        partial.addColumn(QLatin1String(t), text, {});
    partial.sortColumns(1);
    QStringList partialOrder;
    for (int v = 0; v < 3; ++v)
        partialOrder << partial.horizontalHeaderItem(partial.horizontalHeader()->logicalIndex(v))->text();
    // z stays in front although it sorts last; only y and x change places.
    QCOMPARE(partialOrder, (QStringList{"z", "x", "y"}));
}

void TestSmallWidgets::screenshotSelection()
{
    QLabel source;
    source.resize(200, 100);
    // Lets the label paint its palette colour, so the grabbed picture is dark cyan throughout.
    source.setAutoFillBackground(true);
    QPalette palette = source.palette();
    palette.setColor(QPalette::Window, Qt::darkCyan);
    source.setPalette(palette);

    QWidget host;
    host.resize(200, 100);
    auto *overlay = new ScreenshotWidget(&host);
    overlay->resize(200, 100);
    overlay->grabPixmap(&source);
    host.show();
    overlay->show();

    // Bottom-right to top-left gives the same rectangle as the other way round.
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
    // A move has no button of its own, but the left button must be reported as held for it to
    // count as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 10), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(overlay, &move);
    // Width 150 - 20 = 130 and height 80 - 10 = 70. A QRect built from the two corner points would
    // count both edges and give 131 by 71.
    QCOMPARE(overlay->selection(), QRect(20, 10, 130, 70));
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QVERIFY(overlay->isHidden());
    const QImage copied = QApplication::clipboard()->pixmap().toImage();
    QCOMPARE(copied.size(), QSize(130, 70));
    QCOMPARE(copied.pixelColor(5, 5), QColor(Qt::darkCyan));

    // A press and release without a move copies nothing (kept against the
    // old end point, docs/zvgui.md: a click copied a region never chosen
    // over the clipboard's content).
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The release above hid the overlay, so it has to be shown again.
    overlay->show();
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    // The press starts a new selection at its own point, so nothing of the earlier 130 by 70
    // rectangle is left.
    QCOMPARE(overlay->selection(), QRect(60, 60, 0, 0));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

void TestSmallWidgets::screenshotWithoutPicture()
{
    // No grabPixmap() call here: the release must leave the overlay open, unlike after a real
    // selection, and repaint(), which paints at once, must cope without a picture.
    ScreenshotWidget overlay(nullptr);
    overlay.resize(50, 50);
    overlay.show();
    QTest::mousePress(&overlay, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&overlay, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    overlay.repaint();
    QVERIFY(overlay.isVisible());
}

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
