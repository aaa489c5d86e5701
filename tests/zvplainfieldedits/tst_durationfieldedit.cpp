// The interval editor ("interval"): a number of seconds split into the
// shown parts (a month of 31 days, a year of 12 such months) and summed
// back, the part selector of the format text, the clear button and the
// range of the ranged parts.
#include "fieldeditpluginsenv.h"

#include "durationfieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

typedef QList<quint64> Counts;

class DurationFieldEditTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;

    std::unique_ptr<DurationFieldEdit> makeEdit(const QString &selector = QString(), bool editable = true,
                                                ChangesChecker *checker = nullptr)
    {
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("interval"), QStringLiteral("Длительность"),
                                                 {{QStringLiteral("ve"), selector}});
        info.editable = editable;
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, checker, &m_host);
        return std::unique_ptr<DurationFieldEdit>(qobject_cast<DurationFieldEdit *>(edit));
    }

    static Counts shownTexts(DurationFieldEdit *edit)
    {
        Counts counts;
        for (int part = 0; part < DurationFieldEdit::PartCount; ++part)
            if (AdvancedLineEdit *line = edit->getPartLineEdit(DurationFieldEdit::Part(part)))
                counts.append(line->text().toULongLong());
        return counts;
    }

private slots:
    void initTestCase() { zvfieldeditplugintest::initWithoutDatabase({new DurationFieldEditCreator()}); }

    void pluginFileServesTheField()
    {
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("DurationFieldEditCreator"), QStringLiteral("interval"),
            zvfieldeditstest::field(QStringLiteral("interval")), QStringLiteral("DurationFieldEdit"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Shown in the editor's parts and read back.
    void splitAndSum_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<quint64>("seconds");
        QTest::addColumn<Counts>("shown");
        QTest::addColumn<quint64>("read");
        QTest::newRow("zero") << "" << quint64(0) << Counts{0, 0, 0, 0, 0, 0} << quint64(0);
        QTest::newRow("59 s") << "" << quint64(59) << Counts{0, 0, 0, 0, 0, 59} << quint64(59);
        QTest::newRow("an hour") << "" << quint64(3600) << Counts{0, 0, 0, 1, 0, 0} << quint64(3600);
        QTest::newRow("372 days and a second")
            << "" << quint64(372 * 86400 + 1) << Counts{1, 0, 0, 0, 0, 1} << quint64(372 * 86400 + 1);
        QTest::newRow("a day, an hour, a minute, a second")
            << "" << quint64(90061) << Counts{0, 0, 1, 1, 1, 1} << quint64(90061);
        QTest::newRow("365 days") << "" << quint64(365 * 86400) << Counts{0, 11, 24, 0, 0, 0} << quint64(365 * 86400);
        QTest::newRow("months hidden: a year and two months in days")
            << "ДЧм" << quint64(32140800 + 2 * 2678400) << Counts{434, 0, 0} << quint64(32140800 + 2 * 2678400);
        // The dropped rest is kept while the parts are left alone
        // (aRestThePartsCannotShowIsKeptUntilEdited).
        QTest::newRow("seconds hidden drop the rest") << "Hm" << quint64(61) << Counts{0, 1} << quint64(61);
        QTest::newRow("Latin M is months") << "M" << quint64(2678400 * 3) << Counts{3} << quint64(2678400 * 3);
        QTest::newRow("Latin m is minutes") << "m" << quint64(3600) << Counts{60} << quint64(3600);
        QTest::newRow("no part") << "x" << quint64(3600) << Counts{} << quint64(3600);
        QTest::newRow("seconds alone, past nine digits")
            << "S" << quint64(1234567890) << Counts{1234567890} << quint64(1234567890);
    }

    void splitAndSum()
    {
        QFETCH(QString, selector);
        QFETCH(quint64, seconds);
        QFETCH(Counts, shown);
        QFETCH(quint64, read);
        auto edit = makeEdit(selector);
        QVERIFY(edit);
        zvfieldeditstest::showValue(edit.get(), QString::number(seconds));
        QCOMPARE(shownTexts(edit.get()), shown);
        QCOMPARE(edit->getValue().toULongLong(), read);
        QCOMPARE(edit->getView(), QString::number(read));
    }

    void rowOfAllParts()
    {
        auto edit = makeEdit();
        const QStringList units{" лет", " месяцев", " дней", " часов", " минут", " секунд"};
        for (int part = 0; part < DurationFieldEdit::PartCount; ++part) {
            AdvancedLineEdit *line = edit->getPartLineEdit(DurationFieldEdit::Part(part));
            QVERIFY(line);
            QCOMPARE(line->text(), QStringLiteral("0"));
            QCOMPARE(line->maximumWidth(), part == 0 ? 80 : 30);
            QCOMPARE(edit->getPartLabel(DurationFieldEdit::Part(part))->text(), units.at(part));
        }
        QCOMPARE(edit->focusWidget(), static_cast<QWidget *>(edit->getPartLineEdit(DurationFieldEdit::Years)));
        QCOMPARE(edit->widgets().size(), 8);
        QCOMPARE(edit->getClearButton()->text(), QStringLiteral("Очистить"));
        // The first part shown has no upper bound: days lead when years and
        // months are hidden.
        auto days = makeEdit(QStringLiteral("ДЧм"));
        QCOMPARE(days->getPartLineEdit(DurationFieldEdit::Days)->maximumWidth(), 80);
        QVERIFY(!days->getPartLineEdit(DurationFieldEdit::Years));
        QVERIFY(!makeEdit(QStringLiteral("x"))->focusWidget());
    }

    void rangedPartRefusesTooMuch()
    {
        auto edit = makeEdit();
        AdvancedLineEdit *hours = edit->getPartLineEdit(DurationFieldEdit::Hours);
        hours->selectAll();
        QTest::keyClicks(hours, QStringLiteral("45"));
        QVERIFY(!hours->hasAcceptableInput());
        // Finishing the entry fixes it up to 0.
        QTest::keyClick(hours, Qt::Key_Return);
        QCOMPARE(hours->text(), QStringLiteral("0"));
        hours->selectAll();
        QTest::keyClicks(hours, QStringLiteral("5"));
        QVERIFY2(hours->hasAcceptableInput(), qPrintable(hours->text() + QLatin1Char('|') + hours->displayText()));
        QCOMPARE(edit->getValue().toULongLong(), quint64(5 * 3600));
    }

    void clearButtonAndChanges()
    {
        ChangesChecker checker;
        auto edit = makeEdit(QString(), true, &checker);
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("90061"));
        QSignalSpy changed(&checker, QOverload<bool, QString, QString>::of(&ChangesChecker::changed));
        edit->getClearButton()->click();
        QCOMPARE(shownTexts(edit.get()), (Counts{0, 0, 0, 0, 0, 0}));
        QCOMPARE(edit->getValue().toULongLong(), quint64(0));
        QTRY_VERIFY(!changed.isEmpty());
    }

    // A value the parts cannot show (no value at all, a negative count of
    // seconds) reads back as stored while the parts are left alone, so
    // saving the record untouched does not write 0 over it; an edit of a
    // part or the clear button gives the parts' sum.
    void untouchedValueReadsBackAsStored_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("null") << QVariant();
        QTest::newRow("negative") << QVariant(QStringLiteral("-3600"));
    }

    void untouchedValueReadsBackAsStored()
    {
        QFETCH(QVariant, stored);
        auto edit = makeEdit();
        zvfieldeditstest::showValue(edit.get(), stored);
        QCOMPARE(edit->getValue().isNull(), stored.isNull());
        QCOMPARE(edit->getValue().toString(), stored.toString());
        AdvancedLineEdit *hours = edit->getPartLineEdit(DurationFieldEdit::Hours);
        hours->selectAll();
        QTest::keyClicks(hours, QStringLiteral("2"));
        QCOMPARE(edit->getValue().toULongLong(), quint64(2 * 3600));

        auto cleared = makeEdit();
        zvfieldeditstest::showValue(cleared.get(), stored);
        cleared->getClearButton()->click();
        QVERIFY(!cleared->getValue().isNull());
        QCOMPARE(cleared->getValue().toULongLong(), quint64(0));
    }

    // A value whose rest the shown parts cannot carry (seconds hidden, no
    // part at all) reads back as stored while the parts are left alone: read
    // from the parts, the record saved untouched lost the rest (61 s
    // became 60, an hour with no part shown became 0).
    void aRestThePartsCannotShowIsKeptUntilEdited_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<quint64>("stored");
        QTest::addColumn<quint64>("edited");
        QTest::newRow("seconds hidden") << "Hm" << quint64(61) << quint64(2 * 3600 + 60);
        QTest::newRow("days alone, hours over") << "Д" << quint64(86400 + 7200) << quint64(2 * 86400);
        QTest::newRow("no part") << "x" << quint64(3600) << quint64(0);
    }
    void aRestThePartsCannotShowIsKeptUntilEdited()
    {
        QFETCH(QString, selector);
        QFETCH(quint64, stored);
        QFETCH(quint64, edited);
        auto edit = makeEdit(selector);
        zvfieldeditstest::showValue(edit.get(), QString::number(stored));
        QCOMPARE(edit->getValue().toULongLong(), stored);
        QCOMPARE(edit->getView(), QString::number(stored));
        // Edited, the parts are the value; cleared, 0.
        if (auto *first = qobject_cast<AdvancedLineEdit *>(edit->focusWidget())) {
            first->selectAll();
            QTest::keyClicks(first, QStringLiteral("2"));
        } else {
            edit->getClearButton()->click();
        }
        QCOMPARE(edit->getValue().toULongLong(), edited);
    }

    void readOnlyLeavesTheClearButton()
    {
        auto edit = makeEdit();
        edit->setReadOnly(true);
        QVERIFY(edit->getPartLineEdit(DurationFieldEdit::Days)->isReadOnly());
        QVERIFY(edit->getClearButton()->isEnabled());
        auto fixed = makeEdit(QString(), false);
        QVERIFY(fixed->getPartLineEdit(DurationFieldEdit::Days)->isReadOnly());
        QVERIFY(!fixed->getClearButton()->isEnabled());
    }
};

QTEST_MAIN(DurationFieldEditTest)
#include "tst_durationfieldedit.moc"
