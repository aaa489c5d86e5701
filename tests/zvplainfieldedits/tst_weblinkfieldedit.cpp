// The URL editor ("url"): the value is the compact JSON object
// {"addr","text"} read from the two lines in either mode, the label shows
// the link (escaped) or the prompt, the buttons switch the modes and follow
// the editable flag, and only web and mail addresses are handed on.
#include "fieldeditpluginsenv.h"

#include "weblinkfieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "systemutils.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

class Receiver : public QObject
{
    Q_OBJECT

public:
    QStringList texts;

public slots:
    void onText(QString text) { texts.append(text); }
};

class WebLinkFieldEditTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;

    std::unique_ptr<WebLinkFieldEdit> makeEdit(bool editable = true, ChangesChecker *checker = nullptr)
    {
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("url"), QStringLiteral("Сайт"));
        info.editable = editable;
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, checker, &m_host);
        return std::unique_ptr<WebLinkFieldEdit>(qobject_cast<WebLinkFieldEdit *>(edit));
    }

private slots:
    void initTestCase() { zvfieldeditplugintest::initWithoutDatabase({new WebLinkFieldEditCreator()}); }

    void pluginFileServesTheField()
    {
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("WebLinkFieldEditCreator"), QStringLiteral("url"),
            zvfieldeditstest::field(QStringLiteral("url")), QStringLiteral("WebLinkFieldEdit"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void valueRoundTrip_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("addr");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("link");
        QTest::newRow("link") << R"({"addr":"https://example.org/a?b=1&c=2","text":"Пример"})"
                              << "https://example.org/a?b=1&c=2" << "Пример"
                              << R"({"addr":"https://example.org/a?b=1&c=2","text":"Пример"})" << true;
        QTest::newRow("no text") << R"({"addr":"https://example.org","text":""})" << "https://example.org" << ""
                                 << R"({"addr":"https://example.org","text":""})" << false;
        // No link is no value (emptyLinkIsNoValue).
        QTest::newRow("empty") << "" << "" << "" << "" << false;
        // A stored text that is no link is kept while the lines are left
        // alone: read as two empty lines it was lost at the next save.
        QTest::newRow("not an object") << "https://plain.example" << "" << "" << "https://plain.example" << false;
        // Nor is an object without either part: its members went the same way.
        QTest::newRow("an object of another form")
            << R"({"href":"https://other.example","title":"Другой"})" << "" << ""
            << R"({"href":"https://other.example","title":"Другой"})" << false;
        QTest::newRow("the address alone") << R"({"addr":"https://example.org"})" << "https://example.org" << ""
                                           << R"({"addr":"https://example.org","text":""})" << false;
    }

    // Once the user types in a line, the value is the link of the two lines,
    // also when the typing is taken back: the old text is not restored.
    void editedLinesReplaceATextThatIsNoLink()
    {
        auto edit = makeEdit();
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("https://plain.example"));
        edit->getEditButton()->click();
        QTest::keyClicks(edit->getAddrLineEdit(), QStringLiteral("x"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral(R"({"addr":"x","text":""})"));
        QTest::keyClick(edit->getAddrLineEdit(), Qt::Key_Backspace);
        // Both lines empty: no link (emptyLinkIsNoValue).
        QCOMPARE(edit->getValue(), QVariant());
        // The next record that is no link is kept again.
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("plain text"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("plain text"));
    }

    // A link with neither address nor text is no value: a stored NULL stays
    // NULL when the record is saved untouched, and a required link left
    // empty is refused by the required-fields check (the object of two
    // empty strings passed it).
    void emptyLinkIsNoValue_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("erase");
        QTest::addColumn<QVariant>("read");
        QTest::newRow("stored null, untouched") << QVariant() << false << QVariant();
        QTest::newRow("stored empty link, untouched")
            << QVariant(QStringLiteral("{\"addr\":\"\",\"text\":\"\"}")) << false
            << QVariant(QStringLiteral("{\"addr\":\"\",\"text\":\"\"}"));
        QTest::newRow("stored link, both lines erased")
            << QVariant(QStringLiteral("{\"addr\":\"https://example.org\",\"text\":\"Пример\"}")) << true << QVariant();
    }
    void emptyLinkIsNoValue()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, erase);
        QFETCH(QVariant, read);
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("url"), QStringLiteral("Сайт"));
        info.necessaryField = true;
        std::unique_ptr<FieldEdit> made(FieldEditCreator::createFieldEdit(info, nullptr, &m_host));
        auto *edit = qobject_cast<WebLinkFieldEdit *>(made.get());
        QVERIFY(edit);
        zvfieldeditstest::showValue(edit, stored);
        if (erase) {
            edit->getEditButton()->click();
            for (AdvancedLineEdit *line : {edit->getAddrLineEdit(), edit->getTextLineEdit()}) {
                line->selectAll();
                QTest::keyClick(line, Qt::Key_Delete);
            }
        }
        QCOMPARE(edit->getValue(), read);
        QCOMPARE(edit->getValue().isNull(), read.isNull());
        QVERIFY(!edit->isFieldValid());
        // Either part typed makes it a link again.
        if (!erase)
            edit->getEditButton()->click();
        QTest::keyClicks(edit->getAddrLineEdit(), QStringLiteral("https://x.example"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("{\"addr\":\"https://x.example\",\"text\":\"\"}"));
        QVERIFY(edit->isFieldValid());
    }

    void valueRoundTrip()
    {
        QFETCH(QString, stored);
        QFETCH(QString, addr);
        QFETCH(QString, text);
        QFETCH(QString, read);
        QFETCH(bool, link);
        auto edit = makeEdit();
        QVERIFY(edit);
        zvfieldeditstest::showValue(edit.get(), stored);
        QCOMPARE(edit->getAddrLineEdit()->text(), addr);
        QCOMPARE(edit->getTextLineEdit()->text(), text);
        QCOMPARE(edit->getField().currentValue.toString(), read);
        QCOMPARE(edit->getView(), read);
        if (link)
            QCOMPARE(edit->getUrlLabel()->text(), WebLinkFieldEdit::linkHref(addr, text));
        else
            QCOMPARE(edit->getUrlLabel()->text(), QStringLiteral("Введите адрес и текст ссылки"));
    }

    // The stored texts go into the label as text, never as markup.
    void linkIsEscaped()
    {
        QCOMPARE(WebLinkFieldEdit::linkHref(QStringLiteral("https://e.org/?a=1&b=\"x\""),
                                            QStringLiteral("<b>Жирный</b> & Ко")),
                 QStringLiteral("<a href=\"https://e.org/?a=1&amp;b=&quot;x&quot;\">&lt;b&gt;Жирный&lt;/b&gt; &amp; Ко</a>"));
    }

    void openableAddresses_data()
    {
        QTest::addColumn<QString>("addr");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://example.org/path" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/" << true;
        QTest::newRow("mail") << "mailto:info@example.org" << true;
        QTest::newRow("local file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("bare path") << "/tmp/run.sh" << false;
        QTest::newRow("no host") << "https://" << false;
    }

    void openableAddresses()
    {
        QFETCH(QString, addr);
        QFETCH(bool, openable);
        QCOMPARE(WebLinkFieldEdit::isOpenableAddress(addr), openable);
        if (openable)
            return;
        // Clicked, a refused address is told with its address.
        auto edit = makeEdit();
        QVERIFY(edit && systemUtils);
        QSignalSpy told(systemUtils, &SystemUtils::showErrorMessageInGui);
        emit edit->getUrlLabel()->linkActivated(addr);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().at(0).toString().contains(QStringLiteral("«%1»").arg(addr)),
                 qPrintable(told.first().at(0).toString()));
    }

    void modesFollowTheButtons()
    {
        auto edit = makeEdit();
        QSignalSpy changed(edit.get(), &FieldEdit::widgetsChanged);
        QVERIFY(!edit->isEditMode());
        QCOMPARE(edit->focusWidget(), static_cast<QWidget *>(edit->getUrlLabel()));
        QCOMPARE(edit->widgets().size(), 3);
        edit->getEditButton()->click();
        QVERIFY(edit->isEditMode());
        QVERIFY(edit->getUrlLabel()->isHidden());
        QVERIFY(edit->getEditButton()->isHidden());
        QVERIFY(!edit->getAddrLineEdit()->isHidden());
        QCOMPARE(edit->focusWidget(), static_cast<QWidget *>(edit->getAddrLineEdit()));
        QCOMPARE(edit->widgets().size(), 6);
        edit->getAddrLineEdit()->setText(QStringLiteral("https://example.org"));
        edit->getTextLineEdit()->setText(QStringLiteral("Сайт"));
        // Read in edit mode too.
        const QString expected = QStringLiteral("{\"addr\":\"https://example.org\",\"text\":\"Сайт\"}");
        QCOMPARE(edit->getValue().toString(), expected);
        edit->getSaveButton()->click();
        QVERIFY(!edit->isEditMode());
        QCOMPARE(edit->getUrlLabel()->text(), QStringLiteral("<a href=\"https://example.org\">Сайт</a>"));
        QCOMPARE(changed.count(), 2);
    }

    void editableFlagAndReadOnly()
    {
        auto fixed = makeEdit(false);
        QVERIFY(fixed->getEditButton()->isHidden());
        QVERIFY(!fixed->getEditButton()->isEnabled());
        QVERIFY(!fixed->getSaveButton()->isEnabled());
        auto edit = makeEdit(true);
        QVERIFY(!edit->getEditButton()->isHidden());
        edit->setReadOnly(true);
        QVERIFY(edit->getEditButton()->isHidden());
        edit->setReadOnly(false);
        QVERIFY(!edit->getEditButton()->isHidden());
    }

    void typingIsAChangeAndReachesTheReceiver()
    {
        ChangesChecker checker;
        auto edit = makeEdit(true, &checker);
        Receiver receiver;
        edit->connectSignals(&receiver, {{QStringLiteral("textChanged(QString)"), QStringLiteral("1onText(QString)")}});
        QSignalSpy changed(&checker, QOverload<bool, QString, QString>::of(&ChangesChecker::changed));
        edit->getEditButton()->click();
        zvfieldeditstest::typeText(edit->getAddrLineEdit(), QStringLiteral("a"));
        zvfieldeditstest::typeText(edit->getTextLineEdit(), QStringLiteral("b"));
        QCOMPARE(receiver.texts, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QTRY_VERIFY(!changed.isEmpty());
    }
};

QTEST_MAIN(WebLinkFieldEditTest)
#include "tst_weblinkfieldedit.moc"
