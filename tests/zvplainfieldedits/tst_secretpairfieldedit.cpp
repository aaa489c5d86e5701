// The password editor ("password"): the policy settings of the format text,
// the verdicts of the platform's policy script for a short and a good
// password, the match check, a mismatch or a failed policy keeping the field
// invalid with the stored value unchanged and the form's save refused with
// the reason, the digest handed to the form in place of the typed text, and
// the keys.
#include "fieldeditpluginsenv.h"

#include "secretpairfieldedit.h"

#include "advancedlineedit.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QLabel>
#include <QtTest>

#include <memory>

class SecretPairFieldEditTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SecretPairFieldEdit> makeEdit(const QString &format = QString(), bool editable = true)
    {
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("password"), QStringLiteral("Пароль"),
                                                 {{QStringLiteral("ve"), format}});
        info.editable = editable;
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, m_host.get());
        m_host->layout()->addWidget(edit->widget());
        return std::unique_ptr<SecretPairFieldEdit>(qobject_cast<SecretPairFieldEdit *>(edit));
    }

    static void typeBoth(SecretPairFieldEdit *edit, const QString &first, const QString &second)
    {
        edit->getPasswordLineEdit()->clear();
        edit->getRepeatLineEdit()->clear();
        zvfieldeditstest::typeText(edit->getPasswordLineEdit(), first);
        zvfieldeditstest::typeText(edit->getRepeatLineEdit(), second);
    }

    std::unique_ptr<QWidget> m_host;

private slots:
    void initTestCase()
    {
        zvfieldeditplugintest::initWithoutDatabase({new SecretPairFieldEditCreator()});
        m_host.reset(zvfieldeditstest::makeHost(QSize(600, 200)));
    }

    void pluginFileServesTheField()
    {
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("SecretPairFieldEditCreator"), QStringLiteral("password"),
            zvfieldeditstest::field(QStringLiteral("password")), QStringLiteral("SecretPairFieldEdit"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void policySettings_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariantMap>("globals");
        const auto globals = [](int length, bool upper, bool lower, bool number, bool special) {
            return QVariantMap{{QStringLiteral("text1"), QStringLiteral("x")},
                               {QStringLiteral("minLength"), length},
                               {QStringLiteral("checkUpper"), upper},
                               {QStringLiteral("checkLower"), lower},
                               {QStringLiteral("checkNumber"), number},
                               {QStringLiteral("checkSpecial"), special}};
        };
        QTest::newRow("defaults") << "" << globals(8, true, true, true, true);
        QTest::newRow("length, no special") << R"({"ml": 12, "cs": 0})" << globals(12, true, true, true, false);
        QTest::newRow("JSON booleans") << R"({"cu": false, "cn": true})" << globals(8, false, true, true, true);
        QTest::newRow("not an object") << "[1, 2]" << globals(8, true, true, true, true);
    }

    void policySettings()
    {
        QFETCH(QString, format);
        QFETCH(QVariantMap, globals);
        QCOMPARE(SecretPairFieldEdit::policyGlobals(QStringLiteral("x"), SecretPairFieldEdit::readPolicy(format)),
                 globals);
    }

    // The platform's script: every unmet rule is a red line.
    void policyVerdicts_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("failures");
        QTest::newRow("short") << "" << "Ab1!" << QStringList{"Не менее 8 символов"};
        QTest::newRow("good") << "" << "Secr3t!pass" << QStringList();
        QTest::newRow("Cyrillic counts") << "" << "Пароль7#дл" << QStringList();
        QTest::newRow("letters only") << "" << "abcdefgh"
                                      << QStringList{"Нет заглавной буквы", "Нет цифры", "Нет специального символа"};
        QTest::newRow("relaxed") << R"({"ml": 4, "cu": 0, "cs": 0})" << "abc1" << QStringList();
    }

    void policyVerdicts()
    {
        QFETCH(QString, format);
        QFETCH(QString, password);
        QFETCH(QStringList, failures);
        auto edit = makeEdit(format);
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("stored"));
        typeBoth(edit.get(), password, password);
        const QString verdict = edit->getPolicyText();
        QCOMPARE(verdict.count(QStringLiteral("color: red")), failures.size());
        for (const QString &failure : failures)
            QVERIFY2(verdict.contains(failure), qPrintable(verdict));
        QCOMPARE(edit->isFieldValid(), failures.isEmpty());
        QCOMPARE(edit->getMatchLabel()->text().contains(QStringLiteral("Пароли совпадают")), true);
        const QString value = edit->getValue().toString();
        const QString refusal = edit->saveRefusal();
        if (failures.isEmpty()) {
            QVERIFY(SecretPairFieldEdit::matchesDigest(password, value));
            QCOMPARE(refusal, QString());
        } else {
            QCOMPARE(value, QStringLiteral("stored"));
            QCOMPARE(refusal, QStringLiteral("пароль не отвечает требованиям (%1)").arg(failures.join(", ")));
        }
    }

    void mismatchKeepsTheStoredValue()
    {
        auto edit = makeEdit();
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("stored"));
        typeBoth(edit.get(), QStringLiteral("Secr3t!pass"), QStringLiteral("Secr3t!pasz"));
        QVERIFY(!edit->isFieldValid());
        QCOMPARE(edit->getValue().toString(), QStringLiteral("stored"));
        QVERIFY(edit->getMatchLabel()->text().contains(QStringLiteral("Пароли не совпадают")));
        QVERIFY(edit->getMatchLabel()->text().contains(QStringLiteral("color: red")));
        QCOMPARE(edit->getView(), QStringLiteral("******"));
        QCOMPARE(edit->getValueForShow().toString(), QStringLiteral("******"));
        // The form's save is refused with the reason, not saved with the
        // stored value; so is a repetition typed alone.
        QCOMPARE(FieldEdit::saveRefusals({edit.get()}), QStringList{"Пароль: пароли не совпадают"});
        typeBoth(edit.get(), QString(), QStringLiteral("Secr3t!pass"));
        QCOMPARE(edit->saveRefusal(), QStringLiteral("пароли не совпадают"));
        typeBoth(edit.get(), QStringLiteral("Secr3t!pass"), QStringLiteral("Secr3t!pasz"));
        // Mending the repetition makes it valid.
        QTest::keyClick(edit->getRepeatLineEdit(), Qt::Key_Backspace);
        zvfieldeditstest::typeText(edit->getRepeatLineEdit(), QStringLiteral("s"));
        QVERIFY(edit->isFieldValid());
        QCOMPARE(edit->saveRefusal(), QString());
        QVERIFY(SecretPairFieldEdit::matchesDigest(QStringLiteral("Secr3t!pass"), edit->getValue().toString()));
    }

    // The form never receives the typed text; the same text read twice is
    // the same value, and each digest has its own salt.
    void digestInPlaceOfTheText()
    {
        auto edit = makeEdit();
        typeBoth(edit.get(), QStringLiteral("Secr3t!pass"), QStringLiteral("Secr3t!pass"));
        const QString first = edit->getValue().toString();
        QVERIFY(first.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(!first.contains(QStringLiteral("Secr3t")));
        QCOMPARE(edit->getValue().toString(), first);
        QVERIFY(!SecretPairFieldEdit::matchesDigest(QStringLiteral("Secr3t!pasS"), first));
        QVERIFY(SecretPairFieldEdit::passwordDigest(QStringLiteral("Secr3t!pass")) != first);
        QVERIFY(!SecretPairFieldEdit::matchesDigest(QStringLiteral("x"), QStringLiteral("plain text")));
    }

    void loadedValues()
    {
        auto edit = makeEdit();
        // The digest of the empty text stands for no password.
        const QString emptyMd5 = QString::fromLatin1(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Md5).toHex());
        zvfieldeditstest::showValue(edit.get(), emptyMd5);
        QCOMPARE(edit->getPasswordLineEdit()->text(), QString());
        QCOMPARE(edit->getRepeatLineEdit()->text(), QString());
        QCOMPARE(edit->getValue().toString(), QString());
        QVERIFY(edit->isFieldValid());
        QCOMPARE(edit->saveRefusal(), QString());
        // A stored value reads back unchanged; the entries hold a stand-in,
        // never the digest (which a masked line still carries as its text).
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("pbkdf2-sha256$1$c2FsdA==$a2V5"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("pbkdf2-sha256$1$c2FsdA==$a2V5"));
        for (QLineEdit *entry : {static_cast<QLineEdit *>(edit->getPasswordLineEdit()),
                                 static_cast<QLineEdit *>(edit->getRepeatLineEdit())}) {
            QVERIFY(!entry->text().isEmpty());
            QVERIFY(!entry->text().contains(QStringLiteral("pbkdf2")));
            QVERIFY(!entry->text().contains(QStringLiteral("c2FsdA")));
        }
        QVERIFY(edit->isFieldValid());
        QCOMPARE(edit->saveRefusal(), QString());
        // Emptying it asks for a password; an empty field refuses no save
        // (the required-fields check speaks for a required one).
        zvfieldeditstest::showValue(edit.get(), QString());
        QVERIFY(edit->getPolicyText().contains(QStringLiteral("Пароль не введен")));
        QVERIFY(!edit->isFieldValid());
        QCOMPARE(edit->saveRefusal(), QString());
    }

    // A stored password whose two entries the user empties stops the save
    // with the reason: the field keeps the stored value (a password is not
    // dropped by an empty line), and the save went on with it without a
    // word while the entries showed the password cleared.
    void emptiedStoredPasswordRefusesTheSave_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("cleared") << false;
        QTest::newRow("erased by keys") << true;
    }
    void emptiedStoredPasswordRefusesTheSave()
    {
        QFETCH(bool, byKeys);
        const QString stored = QStringLiteral("pbkdf2-sha256$1$c2FsdA==$a2V5");
        auto edit = makeEdit();
        zvfieldeditstest::showValue(edit.get(), stored);
        for (AdvancedLineEdit *entry : {edit->getPasswordLineEdit(), edit->getRepeatLineEdit()}) {
            if (byKeys) {
                entry->selectAll();
                QTest::keyClick(entry, Qt::Key_Backspace);
            } else {
                entry->clear();
            }
        }
        QCOMPARE(edit->getValue().toString(), stored);
        QVERIFY(!edit->isFieldValid());
        QCOMPARE(edit->saveRefusal(), QStringLiteral("пароль не введен"));
        QCOMPARE(FieldEdit::saveRefusals({edit.get()}), QStringList{"Пароль: пароль не введен"});
        // A field with no stored password left empty refuses nothing.
        auto fresh = makeEdit();
        zvfieldeditstest::showValue(fresh.get(), QString());
        QCOMPARE(fresh->saveRefusal(), QString());
    }

    void viewOverride()
    {
        auto edit = makeEdit();
        edit->setValue(QStringLiteral("other"), QString(), QStringLiteral("x"));
        QCOMPARE(edit->getField().currentView, QString());
        edit->setValue(QStringLiteral("password"), QString(), QStringLiteral("задан"));
        QCOMPARE(edit->getField().currentView, QStringLiteral("задан"));
        QCOMPARE(edit->getView(), QStringLiteral("******"));
    }

    void keysAndClipboard()
    {
        auto edit = makeEdit();
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        m_host->activateWindow();
        edit->setFocus();
        QTest::keyClicks(edit->getPasswordLineEdit(), QStringLiteral("abc"));
        QTest::keyClick(edit->getPasswordLineEdit(), Qt::Key_Return);
        QTRY_VERIFY(edit->getRepeatLineEdit()->hasFocus());
        QTest::keyClick(edit->getRepeatLineEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(edit->getPasswordLineEdit()->hasFocus());
        QApplication::clipboard()->setText(QStringLiteral("before"));
        edit->getPasswordLineEdit()->selectAll();
        QTest::keyClick(edit->getPasswordLineEdit(), Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(edit->getPasswordLineEdit(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(edit->getPasswordLineEdit()->text(), QStringLiteral("abc"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        m_host->hide();
    }

    void notEditable()
    {
        auto edit = makeEdit(QString(), false);
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("stored"));
        QVERIFY(edit->getPasswordLineEdit()->isReadOnly());
        QVERIFY(edit->getRepeatLineEdit()->isReadOnly());
    }
};

QTEST_MAIN(SecretPairFieldEditTest)
#include "tst_secretpairfieldedit.moc"
