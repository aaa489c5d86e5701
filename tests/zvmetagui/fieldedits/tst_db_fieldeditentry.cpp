// What a user types that is no value of the field: letters or a number
// past the column in a number editor, an impossible date, a name that no
// record has in a link editor. Nothing of it turns silently into another
// value: a number editor refuses the key and says what the field takes,
// the date and the link keep the text, marked invalid with a hint. The
// columns are the demo's types (integer, bigint, numeric(15,2)).
#include "fieldeditsenv.h"

#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldnumberedit.h"
#include "fieldedits/fieldsimpleedits.h"

#include "dbutils.h"
#include "changeschecker.h"
#include "guihelper.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "platformtestenv.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QtTest>

class DbFieldEditEntryTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QWidget *m_host = nullptr;

    FieldEdit *make(const FieldInfo &info)
    {
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, m_host);
        if (edit && edit->widget()) {
            m_host->layout()->addWidget(edit->widget());
            edit->connectSignals(nullptr, {});
        }
        return edit;
    }

    static FieldInfo numberField(const QString &editType, const QString &typeAlias)
    {
        FieldInfo info = zvfieldeditstest::field(editType, QStringLiteral("Количество"));
        info.comment = QStringLiteral("Количество");
        info.fieldType.typeAlias = typeAlias;
        return info;
    }

    // A number editor of the field holding the stored 7, in the field with
    // its text selected; null if the field makes no number editor.
    FieldNumberEditBase *numberEditOverSeven(const QString &editType, const QString &typeAlias)
    {
        auto *edit = dynamic_cast<FieldNumberEditBase *>(make(numberField(editType, typeAlias)));
        if (!edit)
            return nullptr;
        zvfieldeditstest::showValue(edit, 7);
        AdvancedLineEdit *line = edit->getLineEdit();
        line->setFocus();
        edit->setFocusIn(Qt::TabFocusReason);
        line->selectAll();
        return edit;
    }

    // The text given over the selection: pasted whole, or typed key by key.
    static void giveText(AdvancedLineEdit *line, const QString &text, bool pasted)
    {
        if (pasted) {
            QApplication::clipboard()->setText(text);
            line->paste();
        } else {
            zvfieldeditstest::typeText(line, text);
        }
    }

    // A field of a demo table as its data unit describes it.
    static FieldInfo demoField(const QString &table, const char *purpose, const QString &field)
    {
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(table, ObjectHelper::ObjectInfo(QLatin1String(purpose)),
                                           ObjectHelper::ObjectInfo(QLatin1String(purpose) + QLatin1Char('s'))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        if (!unit)
            return FieldInfo();
        unit->refresh(false);
        for (const FieldInfo &each : unit->getObjectFields(false))
            if (each.fieldMetaAlias == field)
                return each;
        return FieldInfo();
    }

    // The line edit loses the focus as a click elsewhere takes it: the
    // filters of the line edit and the editor's own focus-out.
    static void leave(FieldEdit *edit, AdvancedLineEdit *line)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(line, &out);
        edit->setFocusOut(Qt::MouseFocusReason);
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        zvfieldeditstest::initGlobals();
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        m_host = zvfieldeditstest::makeHost(QSize(420, 200));
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host));
    }

    void cleanupTestCase()
    {
        delete m_host;
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // Typed key by key over the selected stored 7, the field left: what is
    // stored, and whether a key was refused with the field's name and its
    // limit.
    void numbersStopAtTheColumn_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("typeAlias");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("limit");
        QTest::newRow("letters in an integer") << "integer" << "ЦелоеЧисло" << "abc" << "7" << "2147483647";
        QTest::newRow("just below the integer limit") << "integer" << "ЦелоеЧисло" << "2147483647" << "2147483647"
                                                      << "";
        QTest::newRow("a bigint column takes more") << "integer" << "Идентификатор" << "99999999999"
                                                    << "99999999999" << "";
        QTest::newRow("letters in an amount") << "rub" << "ДенежнаяСумма" << "1x5" << "15" << "знаков";
        QTest::newRow("an amount's two cents") << "rub" << "ДенежнаяСумма" << "3.45" << "3.45" << "";
    }

    void numbersStopAtTheColumn()
    {
        QFETCH(QString, editType);
        QFETCH(QString, typeAlias);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, limit);
        FieldNumberEditBase *edit = numberEditOverSeven(editType, typeAlias);
        QVERIFY(edit);
        AdvancedLineEdit *line = edit->getLineEdit();
        zvfieldeditstest::typeText(line, typed);
        leave(edit, line);
        QCOMPARE(edit->getValue().toString(), stored);
        QVERIFY2(edit->isFieldValid(), qPrintable(edit->getValue().toString()));
        if (limit.isEmpty()) {
            QVERIFY2(line->toolTip().isEmpty(), qPrintable(line->toolTip()));
        } else {
            QVERIFY2(line->toolTip().contains(QStringLiteral("«Количество»")), qPrintable(line->toolTip()));
            QVERIFY2(line->toolTip().contains(limit), qPrintable(line->toolTip()));
        }
        delete edit;
    }

    // A bigint of more digits than a double holds keeps every digit: shown,
    // passed through in focus and typed (read as a double, 9007199254740993
    // became 9007199254740992 and was stored so).
    void longNumbersKeepEveryDigit_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("past 2^53") << "9007199254740993" << "9 007 199 254 740 993";
        QTest::newRow("the bigint maximum") << "9223372036854775807" << "9 223 372 036 854 775 807";
        QTest::newRow("the bigint minimum") << "-9223372036854775808" << "-9 223 372 036 854 775 808";
    }

    void longNumbersKeepEveryDigit()
    {
        QFETCH(QString, number);
        QFETCH(QString, shown);
        auto *edit = dynamic_cast<FieldNumberEditBase *>(make(numberField(QStringLiteral("integer"),
                                                                          QStringLiteral("Идентификатор"))));
        QVERIFY(edit);
        AdvancedLineEdit *line = edit->getLineEdit();
        zvfieldeditstest::showValue(edit, number);
        QCOMPARE(line->text(), shown);
        line->setFocus();
        edit->setFocusIn(Qt::TabFocusReason);
        QCOMPARE(line->text(), number);
        leave(edit, line);
        QCOMPARE(edit->getValue().toString(), number);
        QCOMPARE(line->text(), shown);
        zvfieldeditstest::showValue(edit, 7);
        line->setFocus();
        edit->setFocusIn(Qt::TabFocusReason);
        line->selectAll();
        zvfieldeditstest::typeText(line, number);
        leave(edit, line);
        QCOMPARE(edit->getValue().toString(), number);
        QVERIFY(edit->isFieldValid());
        delete edit;
    }

    // A number the column cannot hold (past its range, or with a fraction
    // in a whole-number column) or a sign alone, typed key by key or pasted over the
    // selected stored 7, is taken whole and refused whole when the field is
    // left: it stays in the field as it was given, marked, with its hint,
    // the value stays 7 and the save names it. Once corrected, the number
    // is the value again.
    void numbersPastTheColumnAreRefusedWhole_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("typeAlias");
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("limits");
        QTest::addColumn<QString>("reason");
        const QString integers = QStringLiteral("целое число от -2147483648 до 2147483647");
        const QString amounts = QStringLiteral("число от -999999999.99 до 999999999.99, знаков после запятой не больше 2");
        const QString past = QStringLiteral("вне пределов поля");
        for (const bool pasted : {false, true}) {
            const char *how = pasted ? "pasted" : "typed";
            for (const char *number : {"99999999999", "5000000000", "2147483648", "-21474836489"})
                QTest::addRow("%s %s", number, how) << "integer" << "ЦелоеЧисло" << number << pasted << integers << past;
            // A whole-number column holds no fraction, with a point or a
            // comma (typed, the separator was refused: 2.5 stored 25); the
            // fraction is what is told, not the range.
            for (const char *number : {"2.5", "-2,5", "2147483647.5"})
                QTest::addRow("a fraction %s %s", number, how)
                    << "integer" << "ЦелоеЧисло" << number << pasted << integers << "не целое число";
            // A sign alone is no number (it was fixed up to 0 and stored).
            QTest::addRow("a minus alone %s", how)
                << "integer" << "ЦелоеЧисло" << "-" << pasted << integers << "не число";
            QTest::addRow("a plus alone in an amount %s", how)
                << "rub" << "ДенежнаяСумма" << "+" << pasted << amounts << "не число";
            // An amount editor without a format takes nine integer digits;
            // its bounds have the column's two fraction digits.
            QTest::addRow("an amount of 14 integer digits %s", how)
                << "rub" << "ДенежнаяСумма" << "12345678901234" << pasted << amounts << past;
            // A third decimal is no key refused: refusing it stored 1.239
            // as 1.23 without a word.
            for (const char *number : {"1.239", "0,001", "-5.125"})
                QTest::addRow("an amount with three decimals %s %s", number, how)
                    << "rub" << "ДенежнаяСумма" << number << pasted << amounts
                    << "больше знаков после запятой, чем хранит поле";
        }
    }

    void numbersPastTheColumnAreRefusedWhole()
    {
        QFETCH(QString, editType);
        QFETCH(QString, typeAlias);
        QFETCH(QString, given);
        QFETCH(bool, pasted);
        QFETCH(QString, limits);
        QFETCH(QString, reason);
        FieldNumberEditBase *edit = numberEditOverSeven(editType, typeAlias);
        QVERIFY(edit);
        AdvancedLineEdit *line = edit->getLineEdit();
        giveText(line, given, pasted);
        QCOMPARE(line->text(), given);
        leave(edit, line);
        QCOMPARE(line->text(), given);
        QCOMPARE(line->property("isValid").toBool(), false);
        QVERIFY2(line->toolTip().contains(QStringLiteral("«Количество»")) && line->toolTip().contains(given)
                     && line->toolTip().contains(limits),
                 qPrintable(line->toolTip()));
        QVERIFY(!edit->isFieldValid());
        // The value held before stays: nothing of the number is stored.
        QCOMPARE(edit->getValue().toString(), QStringLiteral("7"));
        QCOMPARE(FieldEdit::saveRefusals({edit}),
                 QStringList{QStringLiteral("Количество: «%1» — %2: %3").arg(given, reason, limits)});

        // In the field again the number comes back as given, and a number
        // typed over it that the column holds is the value.
        edit->setFocusIn(Qt::TabFocusReason);
        QCOMPARE(line->text(), given);
        line->selectAll();
        zvfieldeditstest::typeText(line, QStringLiteral("12"));
        leave(edit, line);
        QCOMPARE(edit->getValue().toString(), QStringLiteral("12"));
        QVERIFY(edit->isFieldValid());
        QVERIFY(FieldEdit::saveRefusals({edit}).isEmpty());
        QVERIFY(line->property("isValid").toBool());
        QVERIFY2(line->toolTip().isEmpty(), qPrintable(line->toolTip()));
        delete edit;
    }

    // The decimal digits of other scripts are no digits of a number: typed
    // or pasted over the selected stored 7 they are refused as letters are,
    // and the 7 stays (they were taken and stored as 0).
    void digitsOfOtherScriptsAreRefused_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("typeAlias");
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("pasted");
        const struct
        {
            const char *name;
            QString text;
        } digits[] = {{"Arabic-Indic 12", QStringLiteral("\u0661\u0662")},
                      {"Arabic-Indic 3", QStringLiteral("\u0663")},
                      {"fullwidth 12", QStringLiteral("\uFF11\uFF12")}};
        for (const char *editType : {"integer", "rub"})
            for (const auto &each : digits)
                for (const bool pasted : {false, true})
                    QTest::addRow("%s, %s %s", editType, each.name, pasted ? "pasted" : "typed")
                        << editType << (QLatin1String(editType) == QLatin1String("integer") ? "ЦелоеЧисло" : "ДенежнаяСумма")
                        << each.text << pasted;
    }

    void digitsOfOtherScriptsAreRefused()
    {
        QFETCH(QString, editType);
        QFETCH(QString, typeAlias);
        QFETCH(QString, given);
        QFETCH(bool, pasted);
        FieldNumberEditBase *edit = numberEditOverSeven(editType, typeAlias);
        QVERIFY(edit);
        AdvancedLineEdit *line = edit->getLineEdit();
        giveText(line, given, pasted);
        leave(edit, line);
        QCOMPARE(edit->getValue().toString(), QStringLiteral("7"));
        QVERIFY(edit->isFieldValid());
        QVERIFY2(line->toolTip().contains(QStringLiteral("«Количество»")), qPrintable(line->toolTip()));
        delete edit;
    }

    // No number is shown, read and left as no number by every number
    // editor: a NULL as the database reads it (a typed null) shows
    // nothing in and out of the field and is no number still when the
    // field is left; a number cleared is no number, not 0 (the validator's
    // fix-up made it "0", and a price the user emptied, or a NULL one he
    // only passed through, was stored as 0). A necessary field left empty
    // is invalid, an optional one valid.
    void emptyNumbersStayEmpty_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("typeAlias");
        QTest::addColumn<QVariant>("held");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("necessary");
        QTest::addColumn<QString>("stored");
        const struct
        {
            const char *editType;
            const char *typeAlias;
            QVariant null;
        } kinds[] = {{"integer", "ЦелоеЧисло", QVariant(QVariant::Int)},
                     {"float", "ДробноеЧисло", QVariant(QVariant::Double)},
                     {"rub", "ДенежнаяСумма", QVariant(QVariant::Double)}};
        for (const auto &kind : kinds) {
            QTest::addRow("%s: NULL passed through", kind.editType)
                << kind.editType << kind.typeAlias << kind.null << "" << false << "";
            QTest::addRow("%s: an empty text passed through", kind.editType)
                << kind.editType << kind.typeAlias << QVariant(QString()) << "" << false << "";
            QTest::addRow("%s: 7 cleared", kind.editType)
                << kind.editType << kind.typeAlias << QVariant(7) << "" << false << "";
            QTest::addRow("%s: 7 cleared, necessary", kind.editType)
                << kind.editType << kind.typeAlias << QVariant(7) << "" << true << "";
            QTest::addRow("%s: 5 over NULL", kind.editType)
                << kind.editType << kind.typeAlias << kind.null << "5" << false << "5";
        }
    }

    void emptyNumbersStayEmpty()
    {
        QFETCH(QString, editType);
        QFETCH(QString, typeAlias);
        QFETCH(QVariant, held);
        QFETCH(QString, typed);
        QFETCH(bool, necessary);
        QFETCH(QString, stored);
        FieldInfo info = numberField(editType, typeAlias);
        info.necessaryField = necessary;
        auto *edit = dynamic_cast<FieldNumberEditBase *>(make(info));
        QVERIFY(edit);
        AdvancedLineEdit *line = edit->getLineEdit();
        FieldInfo given = edit->getFieldInfo();
        given.currentValue = held;
        given.currentView = QString();
        edit->setField(given);
        const QString heldText = held.isNull() || held.toString().isEmpty() ? QString() : held.toString();
        QCOMPARE(line->text(), heldText);
        QCOMPARE(edit->getView(), heldText);
        line->setFocus();
        edit->setFocusIn(Qt::TabFocusReason);
        QCOMPARE(line->text(), heldText);
        line->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(line, Qt::Key_Delete);
        else
            zvfieldeditstest::typeText(line, typed);
        leave(edit, line);
        QCOMPARE(line->text(), stored);
        QCOMPARE(edit->getView(), stored);
        const QVariant value = edit->getValue();
        if (stored.isEmpty())
            QVERIFY2(value.isNull() || value.toString().isEmpty(), qPrintable(value.toString()));
        else
            QCOMPARE(value.toString(), stored);
        QCOMPARE(edit->isFieldValid(), !(necessary && stored.isEmpty()));
        QVERIFY(FieldEdit::saveRefusals({edit}).isEmpty());
        delete edit;
    }

    // Each change typed into a number editor is reported to the form
    // once: a decimal editor tells a differing number at once, and the
    // checker's report of the same text, due after its pause, is not told
    // again (each key of a price reached the form twice, the second time
    // with nothing changed). A number typed back to the held one is
    // reported too, by the checker (the form then knows the field is as
    // held). The pending reports are let out as the field is left.
    void eachTypedChangeIsReportedOnce_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("typeAlias");
        // Key bursts typed one after the other (the field then left), and
        // the reports each burst is told by, counted after the field was
        // left for the last.
        QTest::addColumn<QStringList>("bursts");
        QTest::addColumn<int>("reports");
        // A whole-number editor reports through the checker only: once per
        // burst.
        QTest::newRow("integer, one key") << "integer" << "ЦелоеЧисло" << QStringList{"1"} << 1;
        QTest::newRow("integer, two bursts") << "integer" << "ЦелоеЧисло" << QStringList{"1", "2"} << 2;
        for (const char *editType : {"float", "rub"}) {
            const char *type = QLatin1String(editType) == QLatin1String("rub") ? "ДенежнаяСумма" : "ДробноеЧисло";
            QTest::addRow("%s, one key", editType) << editType << type << QStringList{"1"} << 1;
            // Every key that makes another number is told at once.
            QTest::addRow("%s, two keys in one burst", editType) << editType << type << QStringList{"12"} << 2;
            QTest::addRow("%s, two bursts", editType) << editType << type << QStringList{"1", "2"} << 2;
            // 7 → 71 → 7 (Backspace): the way back to the held number is
            // the checker's report.
            QTest::addRow("%s, typed and taken back", editType)
                << editType << type << QStringList{"1", "\b"} << 2;
        }
    }

    void eachTypedChangeIsReportedOnce()
    {
        QFETCH(QString, editType);
        QFETCH(QString, typeAlias);
        QFETCH(QStringList, bursts);
        QFETCH(int, reports);
        ChangesChecker checker;
        checker.setObjectChangeTimerInterval(30);
        FieldInfo info = numberField(editType, typeAlias);
        auto *edit = dynamic_cast<FieldNumberEditBase *>(
            FieldEditCreator::createFieldEdit(info, &checker, m_host));
        QVERIFY(edit);
        m_host->layout()->addWidget(edit->widget());
        zvfieldeditstest::showValue(edit, 7);
        checker.setHaveChanged(false);
        QSignalSpy told(&checker, SIGNAL(changed(bool,QString,QString)));
        AdvancedLineEdit *line = edit->getLineEdit();
        line->setFocus();
        edit->setFocusIn(Qt::TabFocusReason);
        line->deselect();
        line->end(false);
        for (const QString &burst : bursts) {
            const int before = told.count();
            if (burst == QLatin1String("\b"))
                QTest::keyClick(line, Qt::Key_Backspace);
            else
                QTest::keyClicks(line, burst);
            // Each burst is told before the next one starts.
            QTRY_VERIFY(told.count() > before);
        }
        leave(edit, line);
        QCOMPARE(told.count(), reports);
        delete edit;
    }

    // A paste is taken whole or not at all.
    void pastedLettersLeaveTheNumber()
    {
        auto *edit = dynamic_cast<FieldNumberEditBase *>(make(numberField(QStringLiteral("integer"),
                                                                          QStringLiteral("ЦелоеЧисло"))));
        QVERIFY(edit);
        zvfieldeditstest::showValue(edit, 7);
        edit->setFocusIn(Qt::TabFocusReason);
        edit->getLineEdit()->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("12abc"));
        edit->getLineEdit()->paste();
        edit->setFocusOut(Qt::TabFocusReason);
        QCOMPARE(edit->getValue().toString(), QStringLiteral("7"));
        QVERIFY(edit->getLineEdit()->toolTip().contains(QStringLiteral("целое число")));
        delete edit;
    }

    // An impossible date stays in the field, marked, with its hint, and is
    // no value; a real date typed over it is one again.
    void impossibleDatesStayMarked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("earlier");
        QTest::newRow("the 31st of February") << "31.02.2026" << QDate();
        QTest::newRow("the 30th of February") << "30.02.2026" << QDate();
        QTest::newRow("month 13 over a stored date") << "01.13.2026" << QDate(2026, 1, 15);
    }

    void impossibleDatesStayMarked()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, earlier);
        FieldInfo info = demoField(QStringLiteral("Заказы"), "function_table", QStringLiteral("Дата"));
        QCOMPARE(info.fieldType.editType, QStringLiteral("date"));
        auto *edit = qobject_cast<FieldDateTimeEdit *>(make(info));
        QVERIFY(edit);
        if (earlier.isValid())
            zvfieldeditstest::showValue(edit, earlier);
        AdvancedLineEdit *line = edit->getLineEdit();
        line->setFocus();
        edit->setFocusIn(Qt::TabFocusReason);
        line->setText(typed);
        leave(edit, line);
        QCOMPARE(line->text(), typed);
        QCOMPARE(line->property("isValid").toBool(), false);
        QVERIFY2(line->toolTip().contains(QStringLiteral("«Дата»")) && line->toolTip().contains(typed),
                 qPrintable(line->toolTip()));
        QVERIFY(!edit->isFieldValid());
        QVERIFY(!edit->getField().isValid());
        // The date held before stays the value of the invalid field.
        QCOMPARE(edit->getValue().toDate(), earlier);
        // A save of the form stops at it, naming the field: saved on, the
        // field would keep the date held before, and what was typed would be
        // dropped without a word (the field need not be filled).
        QCOMPARE(FieldEdit::saveRefusals({edit}),
                 QStringList{QStringLiteral("Дата: «%1» — нет такой даты").arg(typed)});

        edit->setFocusIn(Qt::TabFocusReason);
        line->setText(QStringLiteral("28.02.2026"));
        leave(edit, line);
        QCOMPARE(edit->getValue().toDate(), QDate(2026, 2, 28));
        QVERIFY(edit->isFieldValid());
        QVERIFY(FieldEdit::saveRefusals({edit}).isEmpty());
        QVERIFY(line->property("isValid").toBool());
        QVERIFY2(line->toolTip().isEmpty(), qPrintable(line->toolTip()));
        delete edit;
    }

    // A name that no organisation has stays in the field, marked, with its
    // hint, and the field is invalid, with an earlier record (which stays its
    // value) as without; a name that one record has is that record again.
    void unknownLinkNamesStayMarked_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("a new order") << false;
        QTest::newRow("over a chosen organisation") << true;
    }

    void unknownLinkNamesStayMarked()
    {
        QFETCH(bool, earlier);
        FieldInfo info = demoField(QStringLiteral("Заказы"), "function_table", QStringLiteral("Организация"));
        QCOMPARE(info.fieldType.editType, QStringLiteral("link"));
        auto *edit = qobject_cast<FieldDictTextEdit *>(make(info));
        QVERIFY(edit);
        const QString known = objectDataHelper->getLinkFieldView([&info] {
            FieldInfo lookup = info;
            lookup.currentValue = QVariant::fromValue<quint64>(1);
            return lookup;
        }());
        QVERIFY(!known.isEmpty());
        if (earlier) {
            FieldInfo stored = info;
            stored.currentValue = QVariant::fromValue<quint64>(1);
            stored.currentView = known;
            edit->setField(stored);
        }
        AdvancedLineEdit *line = edit->getLineEdit();
        line->setFocus();
        edit->setFocusIn(Qt::TabFocusReason);
        line->selectAll();
        zvfieldeditstest::typeText(line, QStringLiteral("Нет такой фирмы"));
        leave(edit, line);
        QCOMPARE(line->text(), QStringLiteral("Нет такой фирмы"));
        // The record held before stays the value of the invalid field.
        QCOMPARE(edit->getValue().toULongLong(), earlier ? 1ULL : 0ULL);
        QCOMPARE(edit->getView(), earlier ? known : QString());
        QVERIFY(!edit->isFieldValid());
        QVERIFY(!edit->getField().isValid());
        QCOMPARE(line->property("isValid").toBool(), false);
        QVERIFY2(line->toolTip().contains(QStringLiteral("«Организация»"))
                     && line->toolTip().contains(QStringLiteral("Нет такой фирмы")),
                 qPrintable(line->toolTip()));
        // A save of the form stops at it, naming the field.
        QCOMPARE(FieldEdit::saveRefusals({edit}),
                 QStringList{QStringLiteral("Организация: нет записи «Нет такой фирмы»; выберите запись из списка")});

        edit->setFocusIn(Qt::TabFocusReason);
        line->selectAll();
        zvfieldeditstest::typeText(line, known);
        leave(edit, line);
        QCOMPARE(edit->getValue().toULongLong(), 1ULL);
        QCOMPARE(line->text(), known);
        QVERIFY(edit->isFieldValid());
        QVERIFY(FieldEdit::saveRefusals({edit}).isEmpty());
        QVERIFY(line->property("isValid").toBool());
        QVERIFY2(line->toolTip().isEmpty(), qPrintable(line->toolTip()));
        delete edit;
    }

    // Blanks typed over the name and the field left: the field holds what
    // it shows. Over a chosen organisation its name comes back (the text
    // was emptied while the organisation stayed the value and was saved);
    // in an empty field the text is emptied.
    void blanksOverALinkLeaveWhatTheFieldHolds_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("over a chosen organisation") << true;
        QTest::newRow("a new order") << false;
    }

    void blanksOverALinkLeaveWhatTheFieldHolds()
    {
        QFETCH(bool, earlier);
        FieldInfo info = demoField(QStringLiteral("Заказы"), "function_table", QStringLiteral("Организация"));
        QCOMPARE(info.fieldType.editType, QStringLiteral("link"));
        auto *edit = qobject_cast<FieldDictTextEdit *>(make(info));
        QVERIFY(edit);
        FieldInfo stored = info;
        stored.currentValue = QVariant::fromValue<quint64>(1);
        const QString known = objectDataHelper->getLinkFieldView(stored);
        QVERIFY(!known.isEmpty());
        if (earlier) {
            stored.currentView = known;
            edit->setField(stored);
        }
        AdvancedLineEdit *line = edit->getLineEdit();
        line->setFocus();
        edit->setFocusIn(Qt::TabFocusReason);
        line->selectAll();
        zvfieldeditstest::typeText(line, QStringLiteral("   "));
        leave(edit, line);
        QCOMPARE(line->text(), earlier ? known : QString());
        QCOMPARE(edit->getValue().toULongLong(), earlier ? 1ULL : 0ULL);
        QCOMPARE(edit->getView(), earlier ? known : QString());
        // Empty, the field is as valid as its necessary mark lets it be.
        QCOMPARE(edit->isFieldValid(), earlier || !info.necessaryField);
        QVERIFY(FieldEdit::saveRefusals({edit}).isEmpty());
        delete edit;
    }

    // The hints of a refused text name the field as the user knows it: its
    // full name, and its alias when it has none (a field of a meta query,
    // a form's own field), never an empty «».
    void refusalsNameTheFieldAsTheUserKnowsIt_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("date, full name") << "Дата" << "Дата заказа" << "31.02.2026" << "Дата заказа";
        QTest::newRow("date, no full name") << "Дата" << "" << "31.02.2026" << "Дата";
        QTest::newRow("link, full name") << "Организация" << "Покупатель" << "Нет такой фирмы" << "Покупатель";
        QTest::newRow("link, no full name") << "Организация" << "" << "Нет такой фирмы" << "Организация";
    }

    void refusalsNameTheFieldAsTheUserKnowsIt()
    {
        QFETCH(QString, field);
        QFETCH(QString, comment);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        FieldInfo info = demoField(QStringLiteral("Заказы"), "function_table", field);
        QCOMPARE(info.fieldMetaAlias, field);
        info.comment = comment;
        FieldEdit *edit = make(info);
        QVERIFY(edit);
        auto *date = qobject_cast<FieldDateTimeEdit *>(edit);
        auto *link = qobject_cast<FieldDictTextEdit *>(edit);
        AdvancedLineEdit *line = date ? date->getLineEdit() : link ? link->getLineEdit() : nullptr;
        QVERIFY(line);
        line->setFocus();
        edit->setFocusIn(Qt::TabFocusReason);
        line->selectAll();
        // A date as the date test enters it, a name key by key.
        if (date)
            line->setText(typed);
        else
            zvfieldeditstest::typeText(line, typed);
        leave(edit, line);
        QVERIFY2(line->toolTip().startsWith(QStringLiteral("Поле «%1»: ").arg(named)), qPrintable(line->toolTip()));
        const QStringList refusals = FieldEdit::saveRefusals({edit});
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().startsWith(named + QStringLiteral(": ")), qPrintable(refusals.first()));
        delete edit;
    }
};

QTEST_MAIN(DbFieldEditEntryTest)
#include "tst_db_fieldeditentry.moc"
