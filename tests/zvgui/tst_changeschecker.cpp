#include "changeschecker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <memory>
#include <vector>

// The change tracker as the field widgets and the data input dialog use it:
// the first change of a clean form is reported on the next pass of the
// event loop, later typing waits for the interval (an hour here, so that
// only explicit flushes and instant changes report), clicks report at once.
class TestChangesChecker : public QObject
{
    Q_OBJECT

private slots:
    void firstTypingReportsOnTheNextPass();
    void laterTypingWaitsUntilFlushed();
    void instantChangeSkipsTheInterval();
    void resetDropsPendingChanges();
    void clicksAndChoicesReportAtOnce();
    void firstValueZeroIsRemembered();
    void disabledCheckingIgnoresEverything();
    void inactiveCheckerReportsTypingOnlyAsActual();
    void aWidgetDeletedWithAPendingChange_data();
    void aWidgetDeletedWithAPendingChange();
};

void TestChangesChecker::firstTypingReportsOnTheNextPass()
{
    ChangesChecker checker;
    checker.setObjectChangeTimerInterval(3600000);
    QLineEdit edit;
    checker.addLineEdit(&edit, QStringLiteral("t"), QStringLiteral("f"));
    QSignalSpy changed(&checker, SIGNAL(changed(bool,QString,QString)));
    QSignalSpy actual(&checker, &ChangesChecker::changedActual);

    edit.setText(QStringLiteral("a"));
    QCOMPARE(changed.count(), 0);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0), (QVariantList{true, QStringLiteral("t"), QStringLiteral("f")}));
    QVERIFY(checker.haveChanged());
    QCOMPARE(actual.count(), 0); // no earlier value seen
    edit.setText(QStringLiteral("ab"));
    QCOMPARE(actual.count(), 1);
}

void TestChangesChecker::laterTypingWaitsUntilFlushed()
{
    ChangesChecker checker;
    checker.setObjectChangeTimerInterval(3600000);
    checker.setHaveChanged(true);
    QLineEdit edit;
    checker.addLineEdit(&edit, QString(), QString());
    QSignalSpy changed(&checker, SIGNAL(changed(bool)));
    edit.setText(QStringLiteral("a"));
    edit.setText(QStringLiteral("ab"));
    QTest::qWait(20);
    QCOMPARE(changed.count(), 0);
    checker.handleObjectChangeTimerTimeout(&edit);
    QCOMPARE(changed.count(), 1);
    QTest::qWait(20);
    QCOMPARE(changed.count(), 1);
    // Nothing pending any more: a flush reports nothing.
    checker.handleObjectChangeTimerTimeout(&edit);
    QCOMPARE(changed.count(), 1);
}

void TestChangesChecker::instantChangeSkipsTheInterval()
{
    ChangesChecker checker;
    checker.setObjectChangeTimerInterval(3600000);
    checker.setHaveChanged(true);
    QLineEdit edit;
    checker.addDateTimeEdit(&edit, QString(), QString());
    QSignalSpy changed(&checker, SIGNAL(changed(bool)));
    edit.setProperty("instantChange", true);
    edit.setText(QStringLiteral("01.01.2024"));
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(edit.property("instantChange").toBool(), false);
}

void TestChangesChecker::resetDropsPendingChanges()
{
    ChangesChecker checker;
    checker.setObjectChangeTimerInterval(3600000);
    checker.setHaveChanged(true);
    QTextEdit edit;
    checker.addTextEdit(&edit, QString(), QString());
    QSignalSpy changed(&checker, SIGNAL(changed(bool)));
    QSignalSpy actual(&checker, &ChangesChecker::changedActual);
    edit.setPlainText(QStringLiteral("x"));
    QCOMPARE(actual.count(), 1);
    checker.setHaveChanged(false);
    checker.handleObjectChangeTimerTimeout(&edit);
    QTest::qWait(20);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!checker.haveChanged());

    checker.setChanged(false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
}

void TestChangesChecker::clicksAndChoicesReportAtOnce()
{
    ChangesChecker checker;
    QCheckBox box;
    QComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    checker.addCheckBox(&box, QStringLiteral("t"), QStringLiteral("check"));
    checker.addComboBox(&combo, QStringLiteral("t"), QStringLiteral("combo"));
    QSignalSpy changed(&checker, SIGNAL(changed(bool,QString,QString)));
    QSignalSpy actual(&checker, &ChangesChecker::changedActual);

    box.setChecked(true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(2).toString(), QStringLiteral("check"));
    QCOMPARE(actual.count(), 1);
    combo.setCurrentIndex(1);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(actual.count(), 1); // the combo's first value is only remembered
    combo.setCurrentIndex(2);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(actual.count(), 2);
}

// A first value of 0 (the first item of a combo box, a spin box brought back
// to 0) or an empty first text reads the same as no value at all; it is
// remembered all the same, so the next real edit is told through
// changedActual.
void TestChangesChecker::firstValueZeroIsRemembered()
{
    ChangesChecker checker;
    checker.setObjectChangeTimerInterval(3600000);
    QLineEdit edit;
    edit.setText(QStringLiteral("x"));
    checker.addLineEdit(&edit, QStringLiteral("t"), QStringLiteral("line"));
    QSignalSpy actualText(&checker, &ChangesChecker::changedActual);
    edit.setText(QString());
    QVERIFY(edit.property("currentValue").isValid());
    QCOMPARE(edit.property("currentValue").toString(), QString());
    QCOMPARE(actualText.count(), 0);
    edit.setText(QStringLiteral("b"));
    QCOMPARE(actualText.count(), 1);
    QCOMPARE(edit.property("currentValue").toString(), QStringLiteral("b"));
    checker.removeObject(&edit);
    QObject::disconnect(&edit, nullptr, &checker, nullptr);

    QComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    combo.setCurrentIndex(2);
    QSpinBox spin;
    spin.setValue(5);
    QDoubleSpinBox doubleSpin;
    doubleSpin.setValue(5);
    checker.addComboBox(&combo, QStringLiteral("t"), QStringLiteral("combo"));
    checker.addSpinBox(&spin, QStringLiteral("t"), QStringLiteral("spin"));
    checker.addDoubleSpinBox(&doubleSpin, QStringLiteral("t"), QStringLiteral("double"));
    QSignalSpy changed(&checker, SIGNAL(changed(bool,QString,QString)));
    QSignalSpy actual(&checker, &ChangesChecker::changedActual);

    combo.setCurrentIndex(0);
    spin.setValue(0);
    doubleSpin.setValue(0);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(actual.count(), 0);
    combo.setCurrentIndex(1);
    QCOMPARE(actual.count(), 1);
    spin.setValue(1);
    QCOMPARE(actual.count(), 2);
    doubleSpin.setValue(1);
    QCOMPARE(actual.count(), 3);
    QCOMPARE(changed.count(), 6);
}

void TestChangesChecker::disabledCheckingIgnoresEverything()
{
    ChangesChecker checker;
    checker.setCheckingEnabled(false);
    QCheckBox box;
    QLineEdit edit;
    checker.addCheckBox(&box, QString(), QString());
    checker.addLineEdit(&edit, QString(), QString());
    QSignalSpy changed(&checker, SIGNAL(changed(bool)));
    box.setChecked(true);
    edit.setText(QStringLiteral("x"));
    QTest::qWait(20);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!checker.haveChanged());
}

// An inactive checker (the text edit's highlighting, for one) starts no
// timer for typing: line and text edits report only "changedActual", while
// clicks still report as changes.
void TestChangesChecker::inactiveCheckerReportsTypingOnlyAsActual()
{
    ChangesChecker checker;
    checker.setActive(false);
    QCheckBox box;
    QLineEdit edit;
    QTextEdit text;
    checker.addCheckBox(&box, QString(), QStringLiteral("check"));
    checker.addLineEdit(&edit, QString(), QStringLiteral("line"));
    checker.addTextEdit(&text, QString(), QStringLiteral("text"));
    QSignalSpy changed(&checker, SIGNAL(changed(bool,QString,QString)));
    QSignalSpy actual(&checker, &ChangesChecker::changedActual);

    edit.setText(QStringLiteral("a"));
    edit.setText(QStringLiteral("ab"));
    text.setPlainText(QStringLiteral("x"));
    text.setPlainText(QStringLiteral("xy"));
    QTest::qWait(20);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(actual.count(), 3); // the line edit's second value, each text change
    QVERIFY(!checker.haveChanged());

    box.setChecked(true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(2).toString(), QStringLiteral("check"));
    QCOMPARE(actual.count(), 4);
}

QTEST_MAIN(TestChangesChecker)
#include "tst_changeschecker.moc"

// An editor deleted while its typing waits for the interval (a form
// rebuilt, a row of a multi-line field removed, an editor whose owner does
// not take it out of the checker): its pending change goes with it, and
// the checker reads nothing of the deleted widget (it read its alias
// properties from freed memory and crashed).
void TestChangesChecker::aWidgetDeletedWithAPendingChange_data()
{
    QTest::addColumn<bool>("plainText");
    QTest::newRow("line edit") << false;
    QTest::newRow("text edit") << true;
}

void TestChangesChecker::aWidgetDeletedWithAPendingChange()
{
    QFETCH(bool, plainText);
    ChangesChecker checker;
    checker.setObjectChangeTimerInterval(50);
    checker.setHaveChanged(true);
    QSignalSpy changed(&checker, SIGNAL(changed(bool,QString,QString)));
    QLineEdit kept;
    checker.addLineEdit(&kept, QStringLiteral("t"), QStringLiteral("kept"));
    QWidget *gone = nullptr;
    if (plainText) {
        auto *edit = new QTextEdit;
        checker.addTextEdit(edit, QStringLiteral("t"), QStringLiteral("gone"));
        edit->setPlainText(QStringLiteral("a"));
        gone = edit;
    } else {
        auto *edit = new QLineEdit;
        checker.addLineEdit(edit, QStringLiteral("t"), QStringLiteral("gone"));
        edit->setText(QStringLiteral("a"));
        gone = edit;
    }
    kept.setText(QStringLiteral("b"));
    delete gone;
    // Blocks of the deleted widget's size, as the next allocations would.
    std::vector<std::unique_ptr<QLineEdit>> reuse;
    for (int i = 0; i < 8; ++i)
        reuse.emplace_back(new QLineEdit);
    QTRY_COMPARE(changed.count(), 1);
    QTest::qWait(150);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(2).toString(), QStringLiteral("kept"));
}
