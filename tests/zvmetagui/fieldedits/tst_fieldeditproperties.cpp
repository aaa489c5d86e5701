// The properties-list editor: rows from "vs", the properties text and the
// JSON form written and read back, flags read as whole items, Base64 texts,
// empty values, the parser and the read-only state.
#include "fieldeditsenv.h"

#include "documenttext.h"

#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldpropertieslistedit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

// Drives the properties-list editor through its public calls and the Qt widgets it hands out,
// comparing the text it writes with the text it reads back. Test methods build an editor with
// make(), reach its row inputs by index through valueWidgets(), and delete it at the end. The
// shared host widget is made once before the first test and deleted after the last. Qt Test runs a
// "_data" method first and then calls its namesake once for each row.
class FieldEditPropertiesTest : public QObject
{
    Q_OBJECT

private:
    QWidget *m_host = nullptr;

    // Gives null when the created editor is of another class, so callers check the result before
    // use. The caller deletes the editor.
    FieldPropertiesListEdit *make(const QStringList &entries, const QString &editFormat = QString())
    {
        QVariantMap properties{{"vs", entries}};
        // The "ve" key is left out altogether for an empty format, so the text form is tested as a
        // field with no format set.
        if (!editFormat.isEmpty())
            properties.insert(QStringLiteral("ve"), editFormat);
        return qobject_cast<FieldPropertiesListEdit *>(zvfieldeditstest::makeEdit(
            m_host, zvfieldeditstest::field(QStringLiteral("propertieslist"), QStringLiteral("Настройки"), properties)));
    }

    static void show(FieldEdit *edit, const QString &value) { zvfieldeditstest::showValue(edit, value); }

private slots:
    void initTestCase()
    {
        zvfieldeditstest::initGlobals();
        m_host = zvfieldeditstest::makeHost(QSize(320, 240));
    }

    void cleanupTestCase() { delete m_host; }

    void rowsFollowTheEntries()
    {
        // An entry reads name, "@" type, "#" caption. "note@base64text@x#Примечание" gives the
        // name "note", the type "base64text" and the caption; the extra "x" shows up in neither
        // property. "plain" has no type and becomes a check box captioned with its own name.
        FieldPropertiesListEdit *edit =
            make({"bold#Жирный", "size@int#Размер", "note@base64text@x#Примечание", "plain"});
        QVERIFY(edit);
        const QList<QWidget *> inputs = edit->valueWidgets();
        QCOMPARE(inputs.size(), 4);
        QVERIFY(qobject_cast<QCheckBox *>(inputs.at(0)));
        QVERIFY(qobject_cast<QLineEdit *>(inputs.at(1)));
        QVERIFY(qobject_cast<QPlainTextEdit *>(inputs.at(2)));
        QVERIFY(qobject_cast<QCheckBox *>(inputs.at(3)));
        QCOMPARE(inputs.at(2)->property("propertyName").toString(), QStringLiteral("note"));
        QCOMPARE(inputs.at(2)->property("propertyType").toString(), QStringLiteral("base64text"));
        QCOMPARE(inputs.at(3)->toolTip(), QStringLiteral("plain"));
        const QList<QLabel *> labels = edit->widget()->findChildren<QLabel *>(QStringLiteral("itemLabel"));
        QStringList captions;
        for (QLabel *label : labels)
            captions << label->text();
        // Rows with an input of their own get a colon after the caption, check-box rows do not.
        QCOMPARE(captions, (QStringList{"Жирный", "Размер:", "Примечание:", "plain"}));
        zvfieldeditstest::savePng(m_host, QStringLiteral("fieldedit-propertieslist"));
        delete edit;
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("editFormat");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("written");
        const QString note = QStringLiteral("строка 1\nстрока_2: «x»");
        // Standard Base64 has neither "_" nor ":", so a note holding both signs and a line break
        // still travels as one item of the properties text.
        const QString noteBase64 = QString::fromLatin1(note.toUtf8().toBase64());
        // The checked flag writes its bare name, "_" joins the items, size writes "size:12", and
        // the empty note writes nothing.
        QTest::newRow("text") << "" << true << "12" << "" << "bold_size:12";
        QTest::newRow("json") << "json" << true << "12" << "" << R"({"bold":true,"size":"12"})";
        // The blanks around " 7 " are trimmed on writing; the unchecked flag leaves no item.
        QTest::newRow("text, base64") << "" << false << " 7 " << note << "size:7_note:" + noteBase64;
        // The format name is matched in any case, and the JSON form stores the note as plain text,
        // not as Base64. In the raw string "\n" is two characters, the JSON escape.
        QTest::newRow("json, plain note") << "JSON" << false << "" << note
                                          << QStringLiteral(R"({"note":"строка 1\nстрока_2: «x»"})");
        // A no-break space of a multi-line text is the text's own (a sum
        // "1 000", a template): the editor's plain text made it a space.
        const QString sum = QStringLiteral("Итого:\u00a01\u00a0000 руб.\nконец");
        QTest::newRow("text, base64 with no-break spaces")
            << "" << false << "" << sum << "note:" + QString::fromLatin1(sum.toUtf8().toBase64());
        // A line break must be escaped inside a JSON string, so the expected text replaces it by a
        // backslash and "n".
        QTest::newRow("json, note with no-break spaces")
            << "json" << false << "" << sum << QStringLiteral("{\"note\":\"%1\"}").arg(QString(sum).replace("\n", "\\n"));
        QTest::newRow("text, empty") << "" << false << "" << "" << "";
        // A size of blanks only counts as empty after trimming, so the JSON form is an object
        // without keys.
        QTest::newRow("json, empty") << "Json" << false << "  " << "" << "{}";
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, editFormat);
        QFETCH(bool, bold);
        QFETCH(QString, size);
        QFETCH(QString, note);
        QFETCH(QString, written);
        FieldPropertiesListEdit *edit = make({"bold#Жирный", "size@int#Размер", "note@base64text#Примечание"},
                                             editFormat);
        QVERIFY(edit);
        const QList<QWidget *> inputs = edit->valueWidgets();
        qobject_cast<QCheckBox *>(inputs.at(0))->setChecked(bold);
        qobject_cast<QLineEdit *>(inputs.at(1))->setText(size);
        qobject_cast<QPlainTextEdit *>(inputs.at(2))->setPlainText(note);
        QCOMPARE(edit->getValue().toString(), written);
        // A null QString compares equal to an empty one, so the comparison above would let a null
        // through for the two empty cases.
        QVERIFY(!edit->getValue().isNull());

        // A second, untouched editor does the reading, so nothing set by hand above can pass for a
        // value that was read.
        FieldPropertiesListEdit *other = make({"bold#Жирный", "size@int#Размер", "note@base64text#Примечание"},
                                              editFormat);
        show(other, written);
        const QList<QWidget *> read = other->valueWidgets();
        QCOMPARE(qobject_cast<QCheckBox *>(read.at(0))->isChecked(), bold);
        QCOMPARE(qobject_cast<QLineEdit *>(read.at(1))->text(), size.trimmed());
        // The document's own plain text would turn no-break spaces into plain ones and hide a
        // loss, hence the helper.
        QCOMPARE(DocumentText::of(qobject_cast<QPlainTextEdit *>(read.at(2))->document()), note);
        QCOMPARE(other->getPropertiesString(), written);
        delete other;
        delete edit;
    }

    // In the properties text an "_" parts the items: a one-line value
    // holding one ("A_B", "x_bold") was read back cut ("A"), or as a flag
    // of another row ("bold" set), and the next save stored it so. The save
    // is refused, naming the row; the JSON form keeps any text.
    void underscoreInALineValueRefusesTheSave_data()
    {
        QTest::addColumn<QString>("editFormat");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("text form, inside") << "" << "A_B" << true;
        QTest::newRow("text form, naming a flag") << "" << "x_bold" << true;
        // Colons after the first belong to the value: "size:C:/my:dir" must come back as
        // "C:/my:dir".
        QTest::newRow("text form, colons") << "" << "C:/my:dir" << false;
        QTest::newRow("json form") << "json" << "A_B" << false;
    }

    void underscoreInALineValueRefusesTheSave()
    {
        QFETCH(QString, editFormat);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        FieldPropertiesListEdit *edit = make({"bold#Жирный", "size@string#Размер"}, editFormat);
        QVERIFY(edit);
        // With nothing typed there is no reason to refuse, whatever the form.
        QVERIFY(edit->saveRefusal().isEmpty());
        qobject_cast<QLineEdit *>(edit->valueWidgets().at(1))->setText(typed);
        QCOMPARE(!edit->saveRefusal().isEmpty(), refused);
        if (refused)
            QVERIFY2(edit->saveRefusal().contains(QStringLiteral("Размер")), qPrintable(edit->saveRefusal()));
        else {
            // A value that may be saved must also survive: it is read into a fresh editor, where
            // the text has to match and the flag has to stay off.
            FieldPropertiesListEdit *other = make({"bold#Жирный", "size@string#Размер"}, editFormat);
            show(other, edit->getValue().toString());
            QCOMPARE(qobject_cast<QLineEdit *>(other->valueWidgets().at(1))->text(), typed);
            QVERIFY(!qobject_cast<QCheckBox *>(other->valueWidgets().at(0))->isChecked());
            delete other;
        }
        delete edit;
    }

    void flagsAreWholeItems()
    {
        FieldPropertiesListEdit *edit = make({"bold#Жирный", "font@string#Шрифт", "on#Вкл"});
        QVERIFY(edit);
        // "bold" inside another item's value and "on" inside a name do not
        // switch the flags on.
        show(edit, QStringLiteral("font:bold_fonton:1"));
        const QList<QWidget *> inputs = edit->valueWidgets();
        QVERIFY(!qobject_cast<QCheckBox *>(inputs.at(0))->isChecked());
        QVERIFY(!qobject_cast<QCheckBox *>(inputs.at(2))->isChecked());
        QCOMPARE(qobject_cast<QLineEdit *>(inputs.at(1))->text(), QStringLiteral("bold"));
        // The same editor is shown a second text, with the flags in another order than the rows.
        // Both switch on, and the font row, absent from this text, must lose its earlier "bold".
        show(edit, QStringLiteral("on_bold"));
        QVERIFY(qobject_cast<QCheckBox *>(inputs.at(0))->isChecked());
        QVERIFY(qobject_cast<QCheckBox *>(inputs.at(2))->isChecked());
        QCOMPARE(qobject_cast<QLineEdit *>(inputs.at(1))->text(), QString());
        delete edit;
    }

    void parserReadsBothForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QVariantMap>("map");
        // Split at "_" this gives "a:1", "b" and "c:x:y". The item "b" has no colon and gets no
        // entry; of "c:x:y" the last part is expected.
        QTest::newRow("items") << "a:1_b_c:x:y" << false << QVariantMap{{"a", "1"}, {"c", "y"}};
        // JSON values keep their type: true stays a bool, "2" stays a text.
        QTest::newRow("json") << R"({"a":true,"b":"2"})" << true << QVariantMap{{"a", true}, {"b", "2"}};
        // An object without keys is reported as not JSON, the same as an empty text.
        QTest::newRow("empty object") << "{}" << false << QVariantMap();
        QTest::newRow("nothing") << "" << false << QVariantMap();
    }

    void parserReadsBothForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, json);
        QFETCH(QVariantMap, map);
        // Starts as the opposite of the expected answer, so the check below passes only if the
        // parser really writes the flag.
        bool isJson = !json;
        QCOMPARE(FieldPropertiesListEdit::parseProperties(text, isJson), map);
        QCOMPARE(isJson, json);
    }

    void readOnlyRowsCannotChange()
    {
        FieldPropertiesListEdit *edit = make({"bold#Жирный", "size@int#Размер", "note@base64text#Примечание"});
        QVERIFY(edit);
        edit->setReadOnly(true);
        const QList<QWidget *> inputs = edit->valueWidgets();
        // QCheckBox has no read-only mode, so its row is disabled, while the two text inputs stay
        // enabled for selecting and copying.
        QVERIFY(!inputs.at(0)->isEnabled());
        QVERIFY(qobject_cast<QLineEdit *>(inputs.at(1))->isReadOnly());
        QVERIFY(qobject_cast<QPlainTextEdit *>(inputs.at(2))->isReadOnly());
        // The state has to be reversible on the same widgets, not only settable once.
        edit->setReadOnly(false);
        QVERIFY(inputs.at(0)->isEnabled());
        QVERIFY(!qobject_cast<QLineEdit *>(inputs.at(1))->isReadOnly());
        delete edit;
    }
};

QTEST_MAIN(FieldEditPropertiesTest)
#include "tst_fieldeditproperties.moc"
