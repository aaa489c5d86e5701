// The serial-number editor ("integer.ПорядковыйНомер"): a missing number
// or 0 shows "Автонумерация" and reads back as stored, any text may be
// typed, and the focus shows the bare number and brings the word back.
#include "fieldeditpluginsenv.h"

#include "sequencefieldedit.h"

#include "advancedlineedit.h"

#include <QtTest>

#include <memory>

class SequenceFieldEditTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;

    static FieldInfo serialField(bool editable = true)
    {
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("integer"), QStringLiteral("ПорядковыйНомер"));
        info.editable = editable;
        return info;
    }

    std::unique_ptr<FieldEdit> makeEdit(const FieldInfo &info)
    {
        return std::unique_ptr<FieldEdit>(FieldEditCreator::createFieldEdit(info, nullptr, &m_host));
    }

    static AdvancedLineEdit *lineOf(FieldEdit *edit)
    {
        return qobject_cast<AdvancedLineEdit *>(edit->focusWidget());
    }

private slots:
    void initTestCase() { zvfieldeditplugintest::initWithoutDatabase({new SequenceFieldEditCreator()}); }

    void pluginFileServesTheField()
    {
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("SequenceFieldEditCreator"),
            QStringLiteral("integer.ПорядковыйНомер"), serialField(), QStringLiteral("SequenceFieldEdit"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Only the serial number gets it; other integers keep the integer editor.
    void onlyTheSerialNumber()
    {
        auto serial = makeEdit(serialField());
        QCOMPARE(QString::fromLatin1(serial->metaObject()->className()), QStringLiteral("SequenceFieldEdit"));
        auto other = makeEdit(zvfieldeditstest::field(QStringLiteral("integer"), QStringLiteral("Количество")));
        QCOMPARE(QString::fromLatin1(other->metaObject()->className()), QStringLiteral("FieldIntegerEdit"));
    }

    void shownAndRead_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QVariant>("read");
        QTest::newRow("missing") << QVariant() << "Автонумерация" << QVariant();
        QTest::newRow("zero") << QVariant(0) << "Автонумерация" << QVariant(0);
        QTest::newRow("a number") << QVariant(7) << "7" << QVariant(7);
    }

    void shownAndRead()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(QVariant, read);
        auto edit = makeEdit(serialField());
        FieldInfo info = edit->getFieldInfo();
        info.currentValue = stored;
        info.currentView = stored.toString();
        edit->setField(info);
        QCOMPARE(lineOf(edit.get())->text(), shown);
        QCOMPARE(edit->getValue().toLongLong(), read.toLongLong());
        QCOMPARE(edit->getValue().isNull(), read.isNull());
        QVERIFY(!lineOf(edit.get())->validator());
    }

    void focusShowsTheNumber()
    {
        auto edit = makeEdit(serialField());
        zvfieldeditstest::showValue(edit.get(), QVariant());
        // In focus the integer editor's plain text, never the word.
        edit->setFocusIn(Qt::TabFocusReason);
        QVERIFY(lineOf(edit.get())->text() != QStringLiteral("Автонумерация"));
        edit->setFocusOut(Qt::TabFocusReason);
        QCOMPARE(lineOf(edit.get())->text(), QStringLiteral("Автонумерация"));
        edit->setFocusIn(Qt::TabFocusReason);
        lineOf(edit.get())->setText(QStringLiteral("12"));
        edit->setFocusOut(Qt::TabFocusReason);
        QCOMPARE(lineOf(edit.get())->text(), QStringLiteral("12"));
        QCOMPARE(edit->getValue().toLongLong(), 12);
    }

    // A field frame hands the editor its description again when it is
    // refreshed (setFieldInfo): the entry stays free of the integer
    // validator then too, so any text may still be typed.
    void describedAgainKeepsTheEntryFree()
    {
        auto edit = makeEdit(serialField());
        edit->setFieldInfo(edit->getFieldInfo());
        QVERIFY(!lineOf(edit.get())->validator());
        zvfieldeditstest::showValue(edit.get(), QVariant());
        QCOMPARE(lineOf(edit.get())->text(), QStringLiteral("Автонумерация"));
        edit->setFocusIn(Qt::TabFocusReason);
        lineOf(edit.get())->selectAll();
        QTest::keyClicks(lineOf(edit.get()), QStringLiteral("N5"));
        QCOMPARE(lineOf(edit.get())->text(), QStringLiteral("N5"));
    }

    // Any text may be typed, but only a whole number (or nothing, or the
    // word) is read: a text that is no number keeps the stored number, makes
    // the field invalid and stops the save naming it, and stays in the entry
    // to be corrected. Read by the integer editor, "abc" was 0 (the row was
    // numbered anew over its stored 7), "12.7" a value the entry showed as
    // the word.
    void typedTextNoNumberIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QVariant>("read");
        QTest::newRow("letters") << "abc" << true << QVariant(7);
        QTest::newRow("number and letter") << "12a" << true << QVariant(7);
        QTest::newRow("fraction") << "12.7" << true << QVariant(7);
        QTest::newRow("exponent") << "1e21" << true << QVariant(7);
        QTest::newRow("another number") << "12" << false << QVariant(12);
        QTest::newRow("negative") << "-5" << false << QVariant(-5);
        QTest::newRow("spaced") << " 4 2 " << false << QVariant(42);
        QTest::newRow("nothing") << "" << false << QVariant();
        QTest::newRow("the word") << "Автонумерация" << false << QVariant(0);
    }
    void typedTextNoNumberIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(QVariant, read);
        auto edit = makeEdit(serialField());
        zvfieldeditstest::showValue(edit.get(), 7);
        edit->setFocusIn(Qt::TabFocusReason);
        lineOf(edit.get())->setText(typed);
        for (int leave = 0; leave < 2; ++leave) {
            if (leave)
                edit->setFocusOut(Qt::TabFocusReason);
            QCOMPARE(edit->isFieldValid(), !refused);
            QCOMPARE(edit->getValue().toLongLong(), read.toLongLong());
            QCOMPARE(edit->getValue().isNull(), read.isNull());
            QCOMPARE(edit->saveRefusal().isEmpty(), !refused);
            if (refused) {
                QCOMPARE(edit->saveRefusal(), QStringLiteral("«%1» — не целое число").arg(typed));
                QCOMPARE(lineOf(edit.get())->text(), typed);
            }
        }
        if (!refused)
            return;
        // Corrected, the number is the value.
        edit->setFocusIn(Qt::TabFocusReason);
        QCOMPARE(lineOf(edit.get())->text(), typed);
        lineOf(edit.get())->setText(QStringLiteral("12"));
        edit->setFocusOut(Qt::TabFocusReason);
        QVERIFY(edit->isFieldValid());
        QCOMPARE(edit->saveRefusal(), QString());
        QCOMPARE(edit->getValue().toLongLong(), 12);
        QCOMPARE(lineOf(edit.get())->text(), QStringLiteral("12"));
    }

    void notEditable()
    {
        auto edit = makeEdit(serialField(false));
        QVERIFY(lineOf(edit.get())->isReadOnly());
        zvfieldeditstest::showValue(edit.get(), 0);
        QCOMPARE(lineOf(edit.get())->text(), QStringLiteral("Автонумерация"));
    }
};

QTEST_MAIN(SequenceFieldEditTest)
#include "tst_sequencefieldedit.moc"
