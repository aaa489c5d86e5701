// The IPv4 address editor ("ipv4address"): the colour verdict of the four
// groups, the mask with a port while focused and without one otherwise, a
// stored port that survives being shown, the clear button and the value as
// typed.
#include "fieldeditpluginsenv.h"

#include "hostaddressfieldedit.h"

#include "advancedlineedit.h"

#include <QtTest>

#include <memory>

namespace {

const QString black = QStringLiteral("color: rgb(0, 0, 0);");
const QString red = QStringLiteral("color: rgb(255, 0, 0);");

} // namespace

class HostAddressFieldEditTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;

    std::unique_ptr<HostAddressFieldEdit> makeEdit(bool editable = true)
    {
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("ipv4address"), QStringLiteral("АдресСервера"));
        info.editable = editable;
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, &m_host);
        return std::unique_ptr<HostAddressFieldEdit>(qobject_cast<HostAddressFieldEdit *>(edit));
    }

    static void type(HostAddressFieldEdit *edit, const QString &text)
    {
        edit->getLineEdit()->setCursorPosition(0);
        QTest::keyClicks(edit->getLineEdit(), text);
    }

private slots:
    void initTestCase() { zvfieldeditplugintest::initWithoutDatabase({new HostAddressFieldEditCreator()}); }

    void pluginFileServesTheField()
    {
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("HostAddressFieldEditCreator"),
            QStringLiteral("ipv4address"), zvfieldeditstest::field(QStringLiteral("ipv4address")),
            QStringLiteral("HostAddressFieldEdit"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Typed with the port mask in force (the editor has the focus).
    void typedAddresses_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("style");
        QTest::newRow("with port") << "10.0.0.1:8080" << "10.0.0.1:8080" << black;
        QTest::newRow("group above 255") << "300.1.1.1" << "300.1.1.1:" << red;
        QTest::newRow("last group above 255") << "192.168.1.300" << "192.168.1.300:" << red;
        QTest::newRow("plain") << "192.168.1.10" << "192.168.1.10:" << black;
        QTest::newRow("last group left empty") << "1.2.3" << "1.2.3.:" << red;
    }

    void typedAddresses()
    {
        QFETCH(QString, keys);
        QFETCH(QString, value);
        QFETCH(QString, style);
        auto edit = makeEdit();
        emit edit->focusIn();
        QCOMPARE(edit->getLineEdit()->inputMask(), QStringLiteral("000.000.000.000:00000"));
        type(edit.get(), keys);
        QCOMPARE(edit->getValue().toString(), value);
        QCOMPARE(edit->getLineEdit()->styleSheet(), style);
        // Leaving without a port drops the colon.
        emit edit->focusOut();
        QCOMPARE(edit->getValue().toString(), value.endsWith(QLatin1Char(':')) ? value.chopped(1) : value);
    }

    void wellFormed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("port is not looked at") << "10.0.0.1:99999" << true;
        QTest::newRow("zeros") << "0.0.0.0" << true;
        QTest::newRow("top") << "255.255.255.255" << true;
        QTest::newRow("256") << "1.1.1.256" << false;
        QTest::newRow("three groups") << "1.1.1" << false;
        QTest::newRow("dots only") << "..." << false;
    }

    void wellFormed()
    {
        QFETCH(QString, text);
        QFETCH(bool, wellFormed);
        QCOMPARE(HostAddressFieldEdit::isWellFormed(text), wellFormed);
    }

    void newEditorHasNoPort()
    {
        auto edit = makeEdit();
        QCOMPARE(edit->getLineEdit()->inputMask(), QStringLiteral("000.000.000.000"));
        // The line shows the three dots; they are no value (emptyAddressIsNoValue).
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("..."));
        QCOMPARE(edit->getValue().toString(), QString());
    }

    // Shown before the editor ever had the focus, a stored port is kept.
    void storedPortSurvives()
    {
        auto edit = makeEdit();
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("10.0.0.1:8080"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("10.0.0.1:8080"));
        // The next record, without a port, reads back as it is stored: the
        // port mask of the one before would add a colon to it, and a save
        // would write that colon into a record nobody edited.
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("172.16.0.2"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("172.16.0.2"));
        QCOMPARE(edit->getLineEdit()->inputMask(), QStringLiteral("000.000.000.000"));
        QCOMPARE(edit->getLineEdit()->styleSheet(), black);
        // With the focus the port mask stays, so that a port can be typed.
        emit edit->focusIn();
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("172.16.0.3"));
        QCOMPARE(edit->getLineEdit()->inputMask(), QStringLiteral("000.000.000.000:00000"));
        emit edit->focusOut();
        QCOMPARE(edit->getValue().toString(), QStringLiteral("172.16.0.3"));
    }

    // A stored text the masks cannot hold (a host name, a group of four
    // digits) reads back as it is stored until the user edits the line:
    // through the mask it came back mangled, and a save of the record wrote
    // that over a value nobody had touched.
    void storedTextTheMaskCannotHold_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("host name") << "db.example.com";
        QTest::newRow("host name and port") << "db.example.com:5432";
        QTest::newRow("four digits") << "1000.0.0.1";
        QTest::newRow("six-digit port") << "10.0.0.1:123456";
    }

    void storedTextTheMaskCannotHold()
    {
        QFETCH(QString, stored);
        auto edit = makeEdit();
        zvfieldeditstest::showValue(edit.get(), stored);
        QCOMPARE(edit->getValue().toString(), stored);
        QCOMPARE(edit->getField().currentView, stored);
        // Shown as it is, coloured by its four groups.
        QCOMPARE(edit->getLineEdit()->text(), stored);
        QCOMPARE(edit->getLineEdit()->styleSheet(), HostAddressFieldEdit::isWellFormed(stored) ? black : red);
        // Focus in and out without typing keeps it too.
        emit edit->focusIn();
        emit edit->focusOut();
        QCOMPARE(edit->getValue().toString(), stored);
        // Typed over, the line is the value again.
        emit edit->focusIn();
        edit->getLineEdit()->selectAll();
        QTest::keyClick(edit->getLineEdit(), Qt::Key_Backspace);
        type(edit.get(), QStringLiteral("10.0.0.2"));
        emit edit->focusOut();
        QCOMPARE(edit->getValue().toString(), QStringLiteral("10.0.0.2"));
        // The next record, one the mask holds, is its line again.
        zvfieldeditstest::showValue(edit.get(), stored);
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("172.16.0.2"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("172.16.0.2"));
    }

    // An address nobody typed is no value: the mask's dots (and the colon
    // of the port mask) read back as nothing, so a stored NULL stays NULL
    // when the record is saved untouched, and a required address left
    // empty is refused by the required-fields check (the dots passed it).
    void emptyAddressIsNoValue_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("action");
        QTest::newRow("stored null, untouched") << QVariant() << 0;
        QTest::newRow("stored empty text, untouched") << QVariant(QStringLiteral("")) << 0;
        QTest::newRow("stored null, focused and left") << QVariant() << 1;
        QTest::newRow("stored address, cleared by the button") << QVariant(QStringLiteral("10.0.0.1")) << 2;
        QTest::newRow("stored address, erased by keys") << QVariant(QStringLiteral("10.0.0.1")) << 3;
    }
    void emptyAddressIsNoValue()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, action);
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("ipv4address"), QStringLiteral("АдресСервера"));
        info.necessaryField = true;
        std::unique_ptr<FieldEdit> made(FieldEditCreator::createFieldEdit(info, nullptr, &m_host));
        auto *edit = qobject_cast<HostAddressFieldEdit *>(made.get());
        QVERIFY(edit);
        zvfieldeditstest::showValue(edit, stored);
        if (action == 1) {
            emit edit->focusIn();
            emit edit->focusOut();
        } else if (action == 2) {
            edit->getClearButton()->click();
        } else if (action == 3) {
            emit edit->focusIn();
            edit->getLineEdit()->selectAll();
            QTest::keyClick(edit->getLineEdit(), Qt::Key_Delete);
        }
        const QVariant read = edit->getValue();
        QVERIFY2(read.toString().isEmpty(), qPrintable(read.toString()));
        // Nothing stored stays nothing: NULL is not written as an empty text.
        if (stored.isNull())
            QVERIFY(read.isNull());
        QVERIFY(!edit->isFieldValid());
        // Typed, the address is the value and the field is filled.
        emit edit->focusIn();
        type(edit, QStringLiteral("10.0.0.2"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("10.0.0.2:"));
        QVERIFY(edit->isFieldValid());
    }

    void clearButton()
    {
        auto edit = makeEdit();
        emit edit->focusIn();
        type(edit.get(), QStringLiteral("10.0.0.1:80"));
        edit->getClearButton()->click();
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("..."));
        QCOMPARE(edit->getValue().toString(), QString());
        QCOMPARE(edit->getLineEdit()->inputMask(), QStringLiteral("000.000.000.000"));
        QCOMPARE(edit->getLineEdit()->styleSheet(), red);
        edit->setReadOnly(true);
        QVERIFY(edit->getClearButton()->isEnabled());
        QVERIFY(edit->getLineEdit()->isReadOnly());
        auto fixed = makeEdit(false);
        QVERIFY(!fixed->getClearButton()->isEnabled());
        QVERIFY(fixed->getLineEdit()->isReadOnly());
    }
};

QTEST_MAIN(HostAddressFieldEditTest)
#include "tst_hostaddressfieldedit.moc"
