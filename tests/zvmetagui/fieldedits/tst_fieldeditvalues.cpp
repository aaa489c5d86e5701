// Values of the simple editors: text formats and validators, numbers with
// their validators and slider, dates read and shown, check-box values,
// colours, identifiers of "stringwithnull", labels and paths with their
// dialogs and the automatic search.
#include "fieldeditsenv.h"

#include "../../zvgui/modaldriver.h"

#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldcodeedits.h"
#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldnumberedit.h"
#include "fieldedits/fieldsimpleedits.h"
#include "fieldedits/fieldtextedit.h"
#include "fieldedits/pathfieldedit.h"

#include "filedialoganswer.h"
#include "guihelper.h"
#include "stylehelper.h"
#include "validators.h"
#include "zoneswap.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <ctime>

// Puts values into the simple field editors, acts on them as a user would and checks what they
// show and what they give back. Editors come from the registry through make(), get a value by
// setField() with a changed copy of their own description, and are read with getValue() and
// getView() or through their inner widgets. Focus is often simulated by calling setFocusIn() and
// setFocusOut() directly. A ChangesChecker, where one is passed, must outlive its editor and is
// reset after the value is set, so that only the step under test can mark a change.
class FieldEditValuesTest : public QObject
{
    Q_OBJECT

private:
    // Parent of the editors and, through its layout, of their widgets. It stays hidden unless a
    // test shows it.
    QWidget *m_host = nullptr;

    // Creates an editor for a field with the alias "Поле" and puts its widget into the host's
    // layout. The result is null if no editor was made or if it is not a T. The caller deletes it.
    template<class T>
    T *make(const QString &editType, const QVariantMap &properties = QVariantMap(), ChangesChecker *checker = nullptr)
    {
        FieldEdit *edit = FieldEditCreator::createFieldEdit(
            zvfieldeditstest::field(editType, QStringLiteral("Поле"), properties), checker, m_host);
        // Both checks are needed: an unknown type gives no editor, and an editor need not have a
        // widget.
        if (edit && edit->widget())
            m_host->layout()->addWidget(edit->widget());
        return qobject_cast<T *>(edit);
    }

    // Starts from the editor's own description, so the type, format and other properties stay as
    // they were and only value and view change. Without a view the old one is cleared.
    static FieldInfo withValue(FieldEdit *edit, const QVariant &value, const QString &view = QString())
    {
        FieldInfo info = edit->getFieldInfo();
        info.currentValue = value;
        info.currentView = view;
        return info;
    }

private slots:
    void initTestCase()
    {
        zvfieldeditstest::initGlobals();
        m_host = new QWidget();
        // A layout built with a widget as its parent installs itself there. make() depends on it.
        new QVBoxLayout(m_host);
        m_host->resize(360, 200);
    }

    void cleanupTestCase() { delete m_host; }

    // Every editor of a required field that can be edited shows the
    // theme's colour of a required field before the first save, the date
    // and the link editors (their line edit stands in a container of the
    // GUI helper) as the text and the number do; not required, none.
    void requiredEditorsShowTheMark_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<bool>("necessary");
        const QVariantMap link{{QStringLiteral("ltp"), QStringLiteral("dataFor_test")},
                               {QStringLiteral("lfma"), QStringLiteral("Наименование")}};
        // Each editor type is listed twice, so the same check proves that the mark appears and
        // that it is absent where the field is optional.
        for (const bool necessary : {true, false}) {
            const char *which = necessary ? "required" : "optional";
            QTest::addRow("%s text", which) << "string" << QVariantMap() << necessary;
            QTest::addRow("%s number", which) << "integer" << QVariantMap() << necessary;
            QTest::addRow("%s date", which) << "date" << QVariantMap() << necessary;
            QTest::addRow("%s date and time", which) << "timestamp" << QVariantMap() << necessary;
            QTest::addRow("%s link", which) << "link" << link << necessary;
        }
    }

    void requiredEditorsShowTheMark()
    {
        QFETCH(QString, editType);
        QFETCH(QVariantMap, properties);
        QFETCH(bool, necessary);
        // The style helper is a global that may exist already. A new one gets the test object as
        // its parent, and the next line already uses it through the global.
        if (!styleHelper)
            new StyleHelper(this);
        // Makes sure the theme has the colour at all, so that a failure further down points to the
        // editor and not to the sheet.
        QVERIFY2(styleHelper->getStyleSheet(QStringLiteral("widget")).contains(QStringLiteral("#fff4d6")),
                 "the theme's sheet of the field widgets");
        // A host of its own, because this window is shown and its pixels are read; the shared host
        // would also carry other widgets.
        QWidget host;
        new QVBoxLayout(&host);
        host.resize(360, 80);
        FieldInfo info = zvfieldeditstest::field(editType, QStringLiteral("Поле"), properties);
        // The flag goes into the description before creation, which make() offers no way to do.
        info.necessaryField = necessary;
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, &host);
        QVERIFY(edit && edit->widget());
        host.layout()->addWidget(edit->widget());
        edit->setReadOnly(false);
        host.show();
        // A widget not yet on the screen may not have its final size and style when it is grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // For date and link editors the outer widget is a container, so the line edit is reached
        // through focusWidget().
        auto *line = qobject_cast<QLineEdit *>(edit->focusWidget());
        QVERIFY(line);
        QCoreApplication::processEvents();
        // Right of the text and the placeholder.
        const QColor background = line->grab().toImage().pixelColor(line->width() - 6, line->height() / 2);
        // Compares two booleans, so an optional field that shows the colour fails just as a
        // required one without it.
        QCOMPARE(background.name() == QLatin1String("#fff4d6"), necessary);
        // The editor goes before its host, which is a local and is destroyed at the end of the
        // method.
        delete edit;
    }

    void textFormatsGiveValidatorAndMask_data()
    {
        QTest::addColumn<QString>("validatorName");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("masked");
        // More than two signs and starting with "&|": a regular expression, which the validator
        // applies, so there is no input mask.
        QTest::newRow("regular expression") << "" << "&|[0-9]{3}" << "custom" << false;
        // Only two signs long, so it is not taken as a regular expression but as a mask.
        QTest::newRow("the two marks alone") << "" << "&|" << "custom" << true;
        QTest::newRow("other second mark") << "" << "&a99" << "custom" << true;
        QTest::newRow("bar second after another") << "" << "a|99" << "custom" << true;
        // With no format the named validator is used alone and no mask is set.
        QTest::newRow("name without format") << "digits" << "" << "digits" << false;
        // Neither name nor format leaves the line without a validator, which the test reads as an
        // empty kind.
        QTest::newRow("neither") << "" << "" << "" << false;
    }

    void textFormatsGiveValidatorAndMask()
    {
        QFETCH(QString, validatorName);
        QFETCH(QString, format);
        QFETCH(QString, kind);
        QFETCH(bool, masked);
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("string"));
        info.validator = validatorName;
        if (!format.isEmpty())
            info.properties.insert(QStringLiteral("ve"), format);
        // Both one-line editors go through each row, so one table holds them to the same result.
        for (const QString &type : {QStringLiteral("string"), QStringLiteral("stringwithnull")}) {
            info.fieldType.editType = type;
            FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, m_host);
            // The two classes share no common getter for the line edit, hence the cast for each
            // type.
            AdvancedLineEdit *line = type == QLatin1String("string")
                                         ? qobject_cast<FieldTextEdit *>(edit)->getLineEdit()
                                         : qobject_cast<FieldTextWithNullEdit *>(edit)->getLineEdit();
            auto *validator = qobject_cast<const TextValidator *>(line->validator());
            QCOMPARE(validator ? validator->getKind() : QString(), kind);
            if (validator)
                QCOMPARE(validator->getMask(), format);
            QCOMPARE(!line->inputMask().isEmpty(), masked);
            delete edit;
        }
    }

    // One rule for the mask of both one-line text editors: a format is a
    // regular expression (no mask) only when it is longer than two signs
    // and starts with "&|", as the validator reads it; "&a99" and "a|99"
    // are formats of the mask language and get their mask in the editor
    // with the null check box too (docs/zvmetagui-fieldedits.md).
    void textWithNullTakesTheTextEditorsMaskRule()
    {
        for (const QString &format : {QStringLiteral("&a99"), QStringLiteral("a|99"), QStringLiteral("&|"),
                                      QStringLiteral("&|[a-z]+")}) {
            FieldInfo info = zvfieldeditstest::field(QStringLiteral("stringwithnull"));
            // Both editors are built from one description in which only the edit type changes, so
            // a difference in the masks can come only from the editors.
            info.properties.insert(QStringLiteral("ve"), format);
            FieldEdit *withNull = FieldEditCreator::createFieldEdit(info, nullptr, m_host);
            info.fieldType.editType = QStringLiteral("string");
            FieldEdit *plain = FieldEditCreator::createFieldEdit(info, nullptr, m_host);
            const QString mask = qobject_cast<FieldTextWithNullEdit *>(withNull)->getLineEdit()->inputMask();
            QCOMPARE(mask, qobject_cast<FieldTextEdit *>(plain)->getLineEdit()->inputMask());
            // States the rule again, apart from the editors' code. "&|" has length 2 and gets a
            // mask; "&|[a-z]+" has length 8 and gets none.
            const bool regularExpression = format.length() > 2 && format.startsWith(QLatin1String("&|"));
            QCOMPARE(mask.isEmpty(), regularExpression);
            delete withNull;
            delete plain;
        }
    }

    void textValuesComeBackUnchanged()
    {
        auto *edit = make<FieldTextEdit>(QStringLiteral("string"));
        QCOMPARE(edit->getValue().type(), QVariant::String);
        // An empty comparison would also accept a null text, so this is checked separately: a new
        // text editor gives an empty text, not a null one.
        QVERIFY(!edit->getValue().toString().isNull());
        QCOMPARE(edit->getValue().toString(), QString());
        // QLineEdit cuts a set text to its maximum length. The stored text has 15 characters
        // against a limit of 4, and getValue() must still return all of them, outer blanks
        // included.
        edit->getLineEdit()->setMaxLength(4);
        edit->setField(withValue(edit, QStringLiteral("  блок текста  ")));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("  блок текста  "));
        edit->setReadOnly(true);
        // A read-only editor shows the view in place of the value when both are given.
        edit->setField(withValue(edit, QStringLiteral("value"), QStringLiteral("view")));
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("view"));
        delete edit;
    }

    // A stored text that the user goes on typing into comes back with its
    // no-break spaces (a sum like "1 000", a script that cleans them out
    // of imported data) and its line breaks: the document's plain text
    // would give plain spaces for them.
    void multiLineTextsKeepNoBreakSpaces_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("text");
        const QString sum = QStringLiteral("Итого: 1\u00a0000\u00a0руб.");
        // Holds a no-break space, a tab and two line breaks at the end, each of which is easily
        // lost on the way through a text document.
        const QString lines = QStringLiteral("первая\u00a0строка\nвторая\tстрока\n\n");
        // Here the loss would change the program: with a plain space in the expression the script
        // would strip every ordinary blank from its input.
        const QString script = QStringLiteral("var s = v.replace(/\u00a0/g, \"\");\nreturn s;");
        QTest::newRow("long text, sum") << "text" << sum;
        QTest::newRow("long text, lines") << "text" << lines;
        QTest::newRow("big text, lines") << "bigtext" << lines;
        QTest::newRow("script") << "script" << script;
    }

    void multiLineTextsKeepNoBreakSpaces()
    {
        QFETCH(QString, editType);
        QFETCH(QString, text);
        FieldEdit *edit = make<FieldEdit>(editType);
        QVERIFY(edit);
        edit->setField(withValue(edit, text));
        // First the value as loaded, before any editing.
        QCOMPARE(edit->getValue().toString(), text);
        // Typing on at the end keeps what was there.
        QTextDocument *document = nullptr;
        // The text editors are a QPlainTextEdit themselves, while the script editor wraps its text
        // edit and hands it out by a getter.
        if (auto *plain = qobject_cast<QPlainTextEdit *>(edit->widget()))
            document = plain->document();
        else if (auto *script = qobject_cast<FieldScriptEdit *>(edit))
            document = script->getTextEdit()->document();
        QVERIFY(document);
        QTextCursor cursor(document);
        // A new cursor stands at the start of the document, so without this step the text would be
        // put in front.
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\u00a0конец"));
        // The typed no-break space has to survive along with the stored ones.
        QCOMPARE(edit->getValue().toString(), text + QStringLiteral("\u00a0конец"));
        delete edit;
    }

    // A value holding one long word (Base64 of a picture, a JSON written
    // without blanks) runs past the editor's width in one line; broken
    // anywhere, it was laid out again for every line it took, and opening
    // a record with 1 MB of it held the form for minutes. A line of words
    // still wraps, at its blanks.
    void aLongWordStaysOneLine_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<bool>("html");
        QTest::newRow("long text") << "text" << false;
        QTest::newRow("big text") << "bigtext" << false;
        QTest::newRow("script") << "script" << false;
        QTest::newRow("html") << "html" << true;
    }

    void aLongWordStaysOneLine()
    {
        QFETCH(QString, editType);
        QFETCH(bool, html);
        // A run of 20000 letters without a blank offers no place to break a line.
        const QString word(20000, QChar(0x436));
        QStringList words;
        // Sixty words from "слово0" to "слово59" with their blanks make 469 characters, far more
        // than fit into the 360 pixels of the host, so this line has to wrap.
        for (int i = 0; i < 60; ++i)
            words << QStringLiteral("слово%1").arg(i);
        const QString line = words.join(QLatin1Char(' '));
        // Held by a smart pointer, since the checks below may leave the method early.
        std::unique_ptr<FieldEdit> edit(make<FieldEdit>(editType));
        QVERIFY(edit);
        // Either form gives two blocks in the document, the long word in one and the line of words
        // in the other.
        edit->setField(withValue(edit.get(), html ? QStringLiteral("<p>%1</p><p>%2</p>").arg(word, line)
                                                   : word + QLatin1Char('\n') + line));
        // The script's text is shown by its button.
        if (auto *view = edit->widget()->findChild<QToolButton *>(QStringLiteral("viewButton")))
            view->click();
        // Lines are broken for a real width, which the editor gets only when it is shown and the
        // pending events have run.
        m_host->show();
        QCoreApplication::processEvents();
        QTextDocument *document = nullptr;
        if (auto *plain = qobject_cast<QPlainTextEdit *>(edit->widget()))
            document = plain->document();
        else if (auto *script = qobject_cast<FieldScriptEdit *>(edit.get()))
            document = script->getTextEdit()->document();
        else if (auto *rich = edit->widget()->findChild<QTextEdit *>())
            document = rich->document();
        QVERIFY(document);
        QTextBlock longWord;
        QTextBlock wrapped;
        // Finds the blocks by their content and not by position, so additional empty blocks do no
        // harm.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (block.text().contains(word))
                longWord = block;
            else if (block.text().contains(line))
                wrapped = block;
        }
        // A QTextBlock that was never assigned is invalid, so this also catches a text missing
        // from the document.
        QVERIFY(longWord.isValid() && longWord.layout());
        QVERIFY(wrapped.isValid() && wrapped.layout());
        // The layout may be lazy past what was painted: the two blocks are
        // laid out at the editor's width.
        document->documentLayout()->blockBoundingRect(wrapped);
        // One line for all 20000 letters.
        QCOMPARE(longWord.layout()->lineCount(), 1);
        // Proves that wrapping is still on; without it, switching wrapping off would pass the
        // check above.
        QVERIFY(wrapped.layout()->lineCount() > 1);
        // The host is shared, so it is hidden again for the tests that follow.
        m_host->hide();
    }

    void integerValidatorLimits_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("above") << "501" << false;
        // Both limits belong to the range: 500 and 0 are accepted, 501 and -1 are not.
        QTest::newRow("upper limit") << "500" << true;
        QTest::newRow("zero") << "0" << true;
    }

    void integerValidatorLimits()
    {
        QFETCH(QString, input);
        QFETCH(bool, acceptable);
        // The second and third parts of the format are the lowest and the highest number allowed,
        // here 0 and 500.
        auto *edit = make<FieldIntegerEdit>(QStringLiteral("integer"), {{QStringLiteral("ve"), QStringLiteral("+999;0;500")}});
        const QValidator *validator = edit->getLineEdit()->validator();
        QVERIFY(validator);
        int pos = 0;
        // A validator has a middle state for input that could still become right. It counts as not
        // acceptable here.
        QCOMPARE(validator->validate(input, pos) == QValidator::Acceptable, acceptable);
        delete edit;
    }

    // Without a format an integer editor still takes whole numbers only
    // (without a validator, letters were stored as 0), before and after a
    // new field description.
    void integerWithoutFormatTakesWholeNumbersOnly()
    {
        auto *edit = make<FieldIntegerEdit>(QStringLiteral("integer"));
        // The first round looks at a new editor, the second at one that was given its description
        // again.
        for (int round = 0; round < 2; ++round) {
            // Fetched anew in each round, since setting the description may replace the validator
            // and leave an old pointer dangling.
            const QValidator *validator = edit->getLineEdit()->validator();
            QVERIFY(validator);
            int pos = 0;
            // validate() takes the text and the position by reference and may change them, so both
            // are fresh variables in every round.
            QString letters = QStringLiteral("abc");
            QString number = QStringLiteral("-42");
            QCOMPARE(validator->validate(letters, pos), QValidator::Invalid);
            QCOMPARE(validator->validate(number, pos), QValidator::Acceptable);
            edit->setFieldInfo(edit->getFieldInfo());
        }
        delete edit;
    }

    void sliderFollowsTheNumber()
    {
        // A format may also be a JSON object: "ve" then holds the number format and "slider" the
        // slider's orientation, tick position and tick interval.
        auto *edit = make<FieldIntegerEdit>(
            QStringLiteral("integer"),
            {{QStringLiteral("ve"),
              QStringLiteral("{\"ve\":\"+999;0;500\",\"slider\":{\"o\":\"Vertical\",\"tp\":\"TicksBelow\",\"ti\":10}}")}});
        QSlider *slider = edit->getSlider();
        QVERIFY(slider);
        QCOMPARE(slider->orientation(), Qt::Vertical);
        QCOMPARE(slider->tickPosition(), QSlider::TicksBelow);
        QCOMPARE(slider->tickInterval(), 10);
        QCOMPARE(slider->singleStep(), 1);
        QVERIFY(slider->hasTracking());
        // The slider stands first in the layout, ahead of the number.
        QCOMPARE(edit->widget()->layout()->itemAt(0)->widget(), slider);
        edit->setFocusIn(Qt::TabFocusReason);
        edit->getLineEdit()->setText(QStringLiteral("250"));
        // The slider runs in hundredths of the range, not in the field's units: 250 of 0 to 500 is
        // 50.
        QCOMPARE(slider->value(), 50);
        // The other way round, 100 on the slider is the upper limit, 500.
        slider->setValue(100);
        QCOMPARE(edit->getValue().toInt(), 500);
        m_host->show();
        zvfieldeditstest::savePng(edit->widget(), QStringLiteral("fieldedit-integer-slider"));
        delete edit;
    }

    void numbersAreBareInFocusAndFormattedOutside()
    {
        // Declared before the editor that holds a pointer to it, and still alive when the editor
        // is deleted.
        ChangesChecker checker;
        auto *edit = make<FieldFloatEdit>(QStringLiteral("float"), {{QStringLiteral("vf"), QStringLiteral("0,0.00")}},
                                          &checker);
        edit->setField(withValue(edit, QStringLiteral("1234.5")));
        const QString formatted = FieldInfo::getFloatText(QStringLiteral("1234.5"), QStringLiteral("0,0.00"));
        // Guards the test itself: if the format changed nothing, the bare and the formatted text
        // could not be told apart below.
        QVERIFY(formatted != QStringLiteral("1234.5"));
        QCOMPARE(edit->getLineEdit()->text(), formatted);
        // Loading a value may mark a change, so the flag is cleared to watch the focus alone.
        checker.setHaveChanged(false);
        edit->setFocusIn(Qt::TabFocusReason);
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("1234.5"));
        // Swapping the formatted text for the bare number is not an edit by the user.
        QVERIFY(!checker.haveChanged());
        edit->getLineEdit()->setText(QStringLiteral("99"));
        QVERIFY2(checker.haveChanged(), "a float editor reports a differing number at once");
        edit->setFocusOut(Qt::TabFocusReason);
        // After leaving the field the line shows the formatted text again, yet the value stays the
        // bare "99".
        QCOMPARE(edit->getValue().toString(), QStringLiteral("99"));
        QCOMPARE(edit->getLineEdit()->text(), FieldInfo::getFloatText(QStringLiteral("99"), QStringLiteral("0,0.00")));
        delete edit;
    }

    // A float below 1e-6 in size or from 1e21 shows in plain notation out of
    // focus (it showed "NaN"), in focus as the bare number it holds (not
    // its view read back: the view "NaN" read "0"), and leaving the field
    // untouched keeps it (the save stored 0). A view rounded by its format
    // is never read back as the value either.
    void smallAndLargeFloatsKeepTheirValue_data()
    {
        // The column is a QVariant because a value may arrive as a double or as a text, and both
        // have to work.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("viewFormat");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("inFocus");
        QTest::newRow("below 1e-6") << QVariant(1e-7) << QString() << "0.0000001" << "0.0000001";
        QTest::newRow("below 1e-6, as the driver gives it")
            << QVariant(QStringLiteral("0.00000012")) << QString() << "0.00000012" << "0.00000012";
        // What is left over from adding floats shows as "0" outside, but entering the field brings
        // out the number really held.
        QTest::newRow("left by a sum") << QVariant(5.55e-17) << QString() << "0" << "0.0000000000000000555";
        QTest::newRow("from 1e21") << QVariant(1e21) << QString() << "1 000 000 000 000 000 000 000"
                                   << "1000000000000000000000";
        // The view rounds 0.125 to "0.13". Were it read back on leaving the field, the save would
        // store 0.13.
        QTest::newRow("rounded by the view") << QVariant(QStringLiteral("0.125")) << QStringLiteral("0,0.00") << "0.13"
                                             << "0.125";
    }

    void smallAndLargeFloatsKeepTheirValue()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, viewFormat);
        QFETCH(QString, shown);
        QFETCH(QString, inFocus);
        QVariantMap properties;
        if (!viewFormat.isEmpty())
            properties.insert(QStringLiteral("vf"), viewFormat);
        ChangesChecker checker;
        auto *edit = make<FieldFloatEdit>(QStringLiteral("float"), properties, &checker);
        edit->setField(withValue(edit, value));
        QCOMPARE(edit->getLineEdit()->text(), shown);
        checker.setHaveChanged(false);
        edit->setFocusIn(Qt::TabFocusReason);
        QCOMPARE(edit->getLineEdit()->text(), inFocus);
        // Entering the field replaces the shown text, but must not count as a change.
        QVERIFY(!checker.haveChanged());
        edit->setFocusOut(Qt::TabFocusReason);
        // Compared as numbers, since the editor may give the value in another notation or type
        // than it was given.
        QCOMPARE(edit->getValue().toDouble(), value.toDouble());
        QCOMPARE(edit->getLineEdit()->text(), shown);
        delete edit;
    }

    void numberEditsSelectTheirTextOnFocus_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<bool>("selected");
        QTest::newRow("integer") << QStringLiteral("integer") << true;
        QTest::newRow("float") << QStringLiteral("float") << true;
        QTest::newRow("price") << QStringLiteral("rub") << true;
        // The counterexample: a text editor must not select its content on a click.
        QTest::newRow("text keeps the cursor") << QStringLiteral("string") << false;
    }

    // Clicking into a number selects the whole of it, so that typing
    // replaces it; a text keeps its cursor.
    void numberEditsSelectTheirTextOnFocus()
    {
        QFETCH(QString, editType);
        QFETCH(bool, selected);
        FieldEdit *edit = make<FieldEdit>(editType);
        QVERIFY(edit);
        auto *line = qobject_cast<QLineEdit *>(edit->focusWidget());
        QVERIFY(line);
        line->setText(QStringLiteral("1234"));
        // Clears any selection, so that one found later can come only from the focus event.
        line->deselect();
        // A click (a tab selects every line edit's text by itself).
        QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
        // Sent straight to the line edit, so the test does not depend on the window being active.
        QApplication::sendEvent(line, &focusIn);
        QCOMPARE(line->selectedText(), selected ? QStringLiteral("1234") : QString());
        delete edit;
    }

    void priceFormatsAreFixedUp()
    {
        // The name "price" stands for a digit pattern with two decimals.
        QCOMPARE(FieldFloatEdit::getEditFormatMap(QStringLiteral("price")).value(QStringLiteral("ve")).toString(),
                 QStringLiteral("0000000000000000.00"));
        // A JSON format without "ve" gives an empty number format, while its "slider" part is
        // kept, as the next check shows.
        QCOMPARE(FieldFloatEdit::getEditFormatMap(QStringLiteral("{\"slider\":{}}")).value(QStringLiteral("ve")).toString(),
                 QString());
        QVERIFY(FieldFloatEdit::getEditFormatMap(QStringLiteral("{\"slider\":{}}")).contains(QStringLiteral("slider")));
        auto *edit = make<FieldFloatEdit>(QStringLiteral("float"));
        QVERIFY2(edit->getLineEdit()->validator(), "a float field always has a validator");
        delete edit;
    }

    void datesAreReadAndShown_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QVariant>("given");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QVariant>("value");
        // Date texts are read year first, as "yyyy.MM.dd", and shown day first.
        QTest::newRow("date text") << "date" << QVariant("2025.12.31") << "31.12.2025" << QVariant(QDate(2025, 12, 31));
        // A text without a time is no timestamp: the field stays empty and the value is an invalid
        // date and time, not midnight of that day.
        QTest::newRow("date text in a timestamp") << "timestamp" << QVariant("2025.12.31") << "" << QVariant(QDateTime());
        QTest::newRow("timestamp text") << "timestamp" << QVariant("2025.12.31 10:20:30") << "31.12.2025 10:20:30"
                                        << QVariant(QDateTime(QDate(2025, 12, 31), QTime(10, 20, 30)));
        QTest::newRow("time text") << "time" << QVariant("07:08:09") << "07:08:09" << QVariant(QTime(7, 8, 9));
        QTest::newRow("date value") << "date" << QVariant(QDate(2024, 2, 29)) << "29.02.2024" << QVariant(QDate(2024, 2, 29));
    }

    void datesAreReadAndShown()
    {
        QFETCH(QString, editType);
        QFETCH(QVariant, given);
        QFETCH(QString, shown);
        QFETCH(QVariant, value);
        auto *edit = make<FieldDateTimeEdit>(editType);
        QVERIFY(edit);
        edit->setValue(given);
        QString text = edit->getLineEdit()->text();
        // An empty masked date still shows its separators, so a text of dots and colons alone
        // counts as empty. remove() alters the string in place, which is why the other branch
        // reads the line again.
        if (text.remove(QLatin1Char('.')).remove(QLatin1Char(':')).trimmed().isEmpty())
            text.clear();
        else
            text = edit->getLineEdit()->text();
        QCOMPARE(text, shown);
        QCOMPARE(edit->getValue(), value);
        delete edit;
    }

    // A date text set on a date field is read as a date: the day whose
    // midnight a clock change skips keeps its value (read as a local
    // midnight it was no time and the field was left empty).
    void aDateTextOfASkippedMidnightIsKept()
    {
        for (const auto &day : {qMakePair(QByteArray("America/Santiago"), QDate(2026, 9, 6)),
                                qMakePair(QByteArray("Africa/Cairo"), QDate(2026, 4, 24))}) {
            // Made inside the loop, so each zone lasts for one pass, and the editor is deleted
            // before it ends.
            const ZoneSwap zoneSwap(day.first);
            auto *edit = make<FieldDateTimeEdit>(QStringLiteral("date"));
            QVERIFY(edit);
            edit->setValue(day.second.toString(QStringLiteral("yyyy.MM.dd")));
            QCOMPARE(edit->getLineEdit()->text(), day.second.toString(QStringLiteral("dd.MM.yyyy")));
            // The value is a plain date without a time, so a missing midnight cannot matter.
            QCOMPARE(edit->getValue(), QVariant(day.second));
            delete edit;
        }
    }

    void typedDateBecomesADate()
    {
        auto *edit = make<FieldDateTimeEdit>(QStringLiteral("date"));
        edit->getLineEdit()->setFocus();
        // With an input mask typing goes in at the cursor, so it has to stand at the first
        // position.
        edit->getLineEdit()->setCursorPosition(0);
        // Only digits are typed; the mask supplies the dots, and "31122025" becomes "31.12.2025".
        QTest::keyClicks(edit->getLineEdit(), QStringLiteral("31122025"));
        QCOMPARE(edit->getValue(), QVariant(QDate(2025, 12, 31)));
        QCOMPARE(edit->getView(), QStringLiteral("31.12.2025"));
        edit->getLineEdit()->clear();
        // A cleared field gives an invalid date that is still of the date type, not a variant
        // without a type.
        QCOMPARE(edit->getValue().type(), QVariant::Date);
        QVERIFY(!edit->getValue().toDate().isValid());
        edit->setReadOnly(true);
        // A read-only date also hides the button in its container, which is looked up through the
        // GUI helper.
        QVERIFY(!guiHelper->isWidgetVisible(guiHelper->getEditButton(edit->widget())));
        delete edit;
    }

    // Where the cursor stands once the focus came: a date field starts at
    // its first position unless a click went into a filled field; a link
    // goes to the end unless clicked; a masked text goes after its last
    // character unless clicked, an empty one to the start.
    void focusPlacesTheCursor_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("expected");
        const QVariantMap link{{QStringLiteral("ltp"), QStringLiteral("dataFor_test")},
                               {QStringLiteral("lfma"), QStringLiteral("Наименование")}};
        const QVariantMap masked{{QStringLiteral("ve"), QStringLiteral("9999")}};
        // The cursor is first put at 4, then the focus arrives by Tab and must move it to 0.
        QTest::newRow("date by Tab") << "date" << QVariantMap() << QVariant(QDate(2025, 12, 31)) << "" << int(Qt::TabFocusReason) << 4 << 0;
        QTest::newRow("filled date clicked") << "date" << QVariantMap() << QVariant(QDate(2025, 12, 31)) << "" << int(Qt::MouseFocusReason) << 4 << 4;
        QTest::newRow("empty date clicked") << "date" << QVariantMap() << QVariant() << "" << int(Qt::MouseFocusReason) << 4 << 0;
        QTest::newRow("time by Tab") << "time" << QVariantMap() << QVariant(QTime(7, 8, 9)) << "" << int(Qt::TabFocusReason) << 5 << 0;
        // "Кофе молотый" has 12 characters, so the end is position 12.
        QTest::newRow("link by Tab") << "link" << link << QVariant::fromValue<quint64>(5) << "Кофе молотый" << int(Qt::TabFocusReason) << 2 << 12;
        QTest::newRow("link clicked") << "link" << link << QVariant::fromValue<quint64>(5) << "Кофе молотый" << int(Qt::MouseFocusReason) << 2 << 2;
        QTest::newRow("masked text by Tab") << "string" << masked << QVariant("1234") << "" << int(Qt::TabFocusReason) << 0 << 4;
        QTest::newRow("masked text clicked") << "string" << masked << QVariant("1234") << "" << int(Qt::MouseFocusReason) << 1 << 1;
        // The mask "9999" has no separators, so an empty field is nothing but blanks and even a
        // click leads to the start.
        QTest::newRow("empty masked text clicked") << "string" << masked << QVariant("") << "" << int(Qt::MouseFocusReason) << 1 << 0;
        // The place is found in the text as shown, the mask's blanks and
        // separators included: after the last separator of an empty field.
        const QVariantMap dashed{{QStringLiteral("ve"), QStringLiteral("99-99")}};
        const QVariantMap phone{{QStringLiteral("ve"), QStringLiteral("+7(999)999-99-99")}};
        // The empty field shows "-" at position 2, so the first place after it is 3.
        QTest::newRow("empty separated mask by Tab") << "string" << dashed << QVariant("") << "" << int(Qt::TabFocusReason) << 0 << 3;
        // In "+7(999)999-99-99" the last hyphen is at position 13, so the cursor goes to 14.
        QTest::newRow("empty phone mask by Tab") << "string" << phone << QVariant("") << "" << int(Qt::TabFocusReason) << 0 << 14;
        // The fixed signs of this mask make the shown text more than blanks, and the click at 5 is
        // kept.
        QTest::newRow("empty phone mask clicked") << "string" << phone << QVariant("") << "" << int(Qt::MouseFocusReason) << 5 << 5;
    }

    void focusPlacesTheCursor()
    {
        QFETCH(QString, editType);
        QFETCH(QVariantMap, properties);
        QFETCH(QVariant, value);
        QFETCH(QString, view);
        QFETCH(int, reason);
        QFETCH(int, clicked);
        QFETCH(int, expected);
        FieldEdit *edit = make<FieldEdit>(editType, properties);
        QVERIFY(edit);
        auto *line = qobject_cast<QLineEdit *>(edit->focusWidget());
        QVERIFY(line);
        edit->setField(withValue(edit, value, view));
        if (editType == QLatin1String("string")) {
            QVERIFY2(!line->inputMask().isEmpty(), "the format gives an input mask");
            // With the plain mask the line's text is the value itself. The other masks put their
            // separators into the text, so they cannot be compared like this.
            if (properties.value(QStringLiteral("ve")) == QLatin1String("9999"))
                QCOMPARE(line->text(), value.toString());
        }
        // Stands for the place where a mouse click would have put the cursor before the editor
        // hears of the focus.
        line->setCursorPosition(clicked);
        edit->setFocusIn(reason);
        // Lets a cursor move that was queued for the event loop happen before the position is
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(line->cursorPosition(), expected);
        delete edit;
    }

    // A masked text nobody typed is no value: the mask's separators alone
    // ("+7()--") read back as nothing, so a stored NULL stays NULL when the
    // record is saved untouched, and a required field left empty is
    // refused by the required-fields check.
    void maskSeparatorsAloneAreNoValue_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("erase");
        QTest::newRow("phone, stored null") << "string" << "+7(999)999-99-99" << QVariant() << false;
        // Here the separators remain after the user deletes the digits, whereas in the other two
        // rows nothing was ever entered.
        QTest::newRow("phone, stored number erased") << "string" << "+7(999)999-99-99" << QVariant("+7(912)345-67-89")
                                                     << true;
        QTest::newRow("dashed, stored null") << "string" << "99-99" << QVariant() << false;
    }
    void maskSeparatorsAloneAreNoValue()
    {
        QFETCH(QString, editType);
        QFETCH(QString, format);
        QFETCH(QVariant, stored);
        QFETCH(bool, erase);
        FieldInfo info = zvfieldeditstest::field(editType, QStringLiteral("Телефон"), {{QStringLiteral("ve"), format}});
        // A required field turns "no value" into a visible result: isFieldValid() has to say no at
        // the end.
        info.necessaryField = true;
        std::unique_ptr<FieldEdit> edit(FieldEditCreator::createFieldEdit(info, nullptr, m_host));
        QVERIFY(edit);
        auto *line = qobject_cast<QLineEdit *>(edit->focusWidget());
        QVERIFY(line);
        QVERIFY(!line->inputMask().isEmpty());
        edit->setField(withValue(edit.get(), stored, stored.toString()));
        if (erase) {
            edit->setFocusIn(Qt::TabFocusReason);
            // The digits are removed by key events, as a user would, and under a mask this leaves
            // the separators standing.
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
            edit->setFocusOut(Qt::TabFocusReason);
        }
        const QVariant read = edit->getValue();
        QVERIFY2(read.toString().isEmpty(), qPrintable(read.toString()));
        // A stored null must read back as null. An erased number only has to read as empty.
        if (stored.isNull())
            QVERIFY(read.isNull());
        QVERIFY(!edit->isFieldValid());
    }

    void checkBoxValues_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QVariant>("toggled");
        QTest::newRow("true") << QStringList() << QVariant(true) << true << QVariant(false);
        // Only a real true checks the box. The number 1 leaves it unchecked, so the toggle gives
        // true.
        QTest::newRow("integer one is no true") << QStringList() << QVariant(1) << false << QVariant(true);
        // Of two texts the first means unchecked and the second checked: "B" checks the box and
        // the toggle gives "A".
        QTest::newRow("two texts") << QStringList{"A", "B"} << QVariant("B") << true << QVariant("A");
        // A list that is not a pair is dropped, the box works with true and false, and the stored
        // "B" is not true.
        QTest::newRow("three texts are ignored") << QStringList{"A", "B", "C"} << QVariant("B") << false << QVariant(true);
    }

    void checkBoxValues()
    {
        QFETCH(QStringList, values);
        QFETCH(QVariant, stored);
        QFETCH(bool, checked);
        QFETCH(QVariant, toggled);
        QVariantMap properties;
        if (!values.isEmpty())
            properties.insert(QStringLiteral("vs"), values);
        auto *edit = make<FieldCheckBoxEdit>(QStringLiteral("bool"), properties);
        edit->setField(withValue(edit, stored));
        QCOMPARE(edit->getCheckBox()->isChecked(), checked);
        // The view follows the state of the box, whatever pair of texts the value uses.
        QCOMPARE(edit->getView(), checked ? QStringLiteral("Да") : QStringLiteral("Нет"));
        edit->getCheckBox()->toggle();
        QCOMPARE(edit->getValue(), toggled);
        delete edit;
    }

    void checkBoxPrepareAndReadOnly()
    {
        ChangesChecker checker;
        auto *edit = make<FieldCheckBoxEdit>(QStringLiteral("bool"), QVariantMap(), &checker);
        edit->setField(withValue(edit, QVariant(false)));
        checker.setHaveChanged(false);
        // A stored false and an unchecked box agree, so preparing the save has nothing to report.
        edit->prepare();
        QVERIFY(!checker.haveChanged());
        // A null looks the same as false on the screen. prepare() is the step that tells the two
        // apart.
        edit->setField(withValue(edit, QVariant()));
        edit->prepare();
        QVERIFY2(checker.haveChanged(), "a null flag counts as changed before a save");
        edit->setReadOnly(true);
        // A read-only box is passed over by Tab as well as being disabled.
        QCOMPARE(edit->getCheckBox()->focusPolicy(), Qt::NoFocus);
        QVERIFY(!edit->getCheckBox()->isEnabled());
        delete edit;
    }

    void colourIsChosenInTheDialog()
    {
        ChangesChecker checker;
        // Created without make(), because the colour editor is chosen by the alias "Цвет" and
        // make() gives its fields another one.
        auto *edit = qobject_cast<FieldColorEdit *>(FieldEditCreator::createFieldEdit(
            zvfieldeditstest::field(QStringLiteral("string"), QStringLiteral("Цвет")), &checker, m_host));
        QVERIFY(edit);
        edit->setField(withValue(edit, QStringLiteral("#ff0000")));
        checker.setHaveChanged(false);
        // The answer has to be arranged before the click, since the click returns only when the
        // modal dialog has closed.
        zvtest::whenModal([](QWidget *w) { w->close(); });
        edit->getChooseButton()->click();
        // Closing the dialog without a choice keeps the colour and reports no change.
        QCOMPARE(edit->getValue().toString(), QStringLiteral("#ff0000"));
        QVERIFY(!checker.haveChanged());
        zvtest::whenModal([](QWidget *w) {
            auto *dialog = qobject_cast<QColorDialog *>(w);
            // Any other window is simply closed, so the test goes on to a failed comparison
            // instead of waiting for an answer.
            if (dialog) {
                dialog->setCurrentColor(QColor(QStringLiteral("#123456")));
                dialog->accept();
            } else {
                w->close();
            }
        });
        edit->getChooseButton()->click();
        QCOMPARE(edit->getValue().toString(), QStringLiteral("#123456"));
        // The colour is carried by the value alone; the view stays empty.
        QCOMPARE(edit->getView(), QString());
        QVERIFY(checker.haveChanged());
        edit->setReadOnly(true);
        QVERIFY(!edit->getChooseButton()->isEnabled());
        delete edit;
    }

    void textWithNullGivesAnIdentifier()
    {
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("stringwithnull"));
        info.necessaryField = true;
        auto *edit = qobject_cast<FieldTextWithNullEdit *>(FieldEditCreator::createFieldEdit(info, nullptr, m_host));
        QCOMPARE(edit->getValue().toString(), QString());
        QVERIFY2(edit->isFieldValid(), "an unchecked box is valid even for a necessary field");
        edit->getCheckBox()->setChecked(true);
        // Checking the box with no text gives a new identifier: 32 hexadecimal digits and 4
        // hyphens are 36 characters.
        QCOMPARE(edit->getValue().toString().size(), 36);
        edit->setField(withValue(edit, QStringLiteral("  готово  ")));
        // Loading a text checks the box by itself. The value comes back trimmed, unlike that of
        // the plain text editor.
        QVERIFY(edit->getCheckBox()->isChecked());
        QCOMPARE(edit->getValue().toString(), QStringLiteral("готово"));
        // Unchecking takes the value away although a text had been loaded.
        edit->getCheckBox()->setChecked(false);
        QCOMPARE(edit->getValue().toString(), QString());
        delete edit;
    }

    void labelsShowValuesOrTheirList()
    {
        // A label with a list shows its texts joined without a separator, "а" and "б" as "аб", and
        // pays no heed to the field's value.
        auto *joined = make<FieldLabelEdit>(QStringLiteral("label"), {{QStringLiteral("vs"), QStringList{"а", "б"}}});
        joined->setField(withValue(joined, QStringLiteral("значение")));
        QCOMPARE(qobject_cast<QLabel *>(joined->widget())->text(), QStringLiteral("аб"));
        auto *plain = make<FieldLabelEdit>(QStringLiteral("label"));
        plain->setField(withValue(plain, QStringLiteral("значение")));
        QCOMPARE(qobject_cast<QLabel *>(plain->widget())->text(), QStringLiteral("значение"));
        // Without a list the label prefers the view and falls back to the value when the view is
        // empty, as in the step before.
        plain->setField(withValue(plain, QStringLiteral("значение"), QStringLiteral("вид")));
        QCOMPARE(qobject_cast<QLabel *>(plain->widget())->text(), QStringLiteral("вид"));
        delete joined;
        delete plain;
    }

    void pathAutomaticButton_data()
    {
        QTest::addColumn<QVariant>("settings");
        QTest::addColumn<bool>("visible");
        // The settings are parted by ";". The second part asks for the search, in Cyrillic or
        // Latin letters and in any case.
        QTest::newRow("directory and auto, Cyrillic lower case") << QVariant("к;авто") << true;
        QTest::newRow("Latin lower case") << QVariant("c;auto") << true;
        // An empty second part means no search, and the button is hidden.
        QTest::newRow("no search") << QVariant("c;") << false;
        QTest::newRow("no settings") << QVariant() << false;
    }

    void pathAutomaticButton()
    {
        QFETCH(QVariant, settings);
        QFETCH(bool, visible);
        QVariantMap properties;
        if (settings.isValid())
            properties.insert(QStringLiteral("ve"), settings);
        auto *edit = make<PathFieldEdit>(QStringLiteral("pathedit"), properties);
        // isVisibleTo() answers as if the editor were shown. isVisible() would be false for every
        // row while the host is hidden.
        QCOMPARE(edit->getAutomaticButton()->isVisibleTo(edit->widget()), visible);
        delete edit;
    }

    void pathIsChosenClearedAndSearched()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("a/b"));
        QFile file(dir.filePath(QStringLiteral("a/b/settings.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("marker");
        // Closing writes the buffered text to the disk, where the search has to find it.
        file.close();

        // The "ve" parts are the kind of path, the search, the directory to begin in, and the file
        // name with the text it must contain after "|". In "vf" the dialog's file filter and its
        // title stand between "#" signs.
        auto *edit = make<PathFieldEdit>(
            QStringLiteral("pathedit"),
            {{QStringLiteral("ve"), QStringLiteral("f;AUTO;%1;settings.ini|marker").arg(dir.path())},
             {QStringLiteral("vf"), QStringLiteral("#Файлы (*.ini)#Выбор настроек#")}});
        QSignalSpy chosen(edit, SIGNAL(dataChangedBySelectionButton(QVariant)));
        QSignalSpy cleared(edit, SIGNAL(clearDataByClearButton(QVariant)));

        // The search must descend two directories, through "a" and "b", to reach the file.
        edit->getAutomaticButton()->click();
        QCOMPARE(edit->getValue().toString(), dir.filePath(QStringLiteral("a/b/settings.ini")));

        QString caption;
        // The variable is captured by reference, which holds because the click returns only after
        // the dialog is closed.
        zvtest::whenModal([&caption](QWidget *w) {
            caption = w->windowTitle();
            w->close();
        });
        edit->getSelectButton()->click();
        QCOMPARE(caption, QStringLiteral("Выбор настроек"));
        // Neither the automatic search nor a cancelled dialog may emit the signal of the selection
        // button.
        QCOMPARE(chosen.count(), 0);

        const QString other = dir.filePath(QStringLiteral("a/other.ini"));
        zvtest::whenModal([other](QWidget *w) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
                zvtest::answerFileDialog(dialog, other);
            } else {
                w->close();
            }
        });
        // Opening for writing creates the file, and the temporary object closes it at once, so the
        // file exists when the dialog is answered.
        QFile(other).open(QIODevice::WriteOnly);
        edit->getSelectButton()->click();
        QCOMPARE(chosen.count(), 1);
        // The signal carries a JSON text with both paths: the new one from the dialog and the one
        // found by the search before.
        QCOMPARE(chosen.first().first().toString(),
                 QStringLiteral("{\"newPath\":\"%1\",\"oldPath\":\"%2\"}")
                     .arg(other, dir.filePath(QStringLiteral("a/b/settings.ini"))));

        edit->getClearButton()->click();
        // The second click finds the path already empty and still emits, with both paths empty.
        edit->getClearButton()->click();
        QCOMPARE(cleared.count(), 2);
        QCOMPARE(cleared.last().first().toString(), QStringLiteral("{\"newPath\":\"\",\"oldPath\":\"\"}"));

        edit->setReadOnly(true);
        QVERIFY2(!edit->getSelectButton()->isEnabled() && !edit->getClearButton()->isEnabled(),
                 "a read-only path cannot be changed through its buttons");
        // The buttons have to come back when the editor can be edited again.
        edit->setReadOnly(false);
        QVERIFY(edit->getSelectButton()->isEnabled());
        delete edit;
    }
};

QTEST_MAIN(FieldEditValuesTest)
#include "tst_fieldeditvalues.moc"
