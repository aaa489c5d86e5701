// The data conversion rule editor ("string.ПравилоПреобразованияДанных"):
// the presets fill a read-only line, "Пользовательский" opens it for
// typing, a loaded rule chooses its preset (any other text the custom
// entry) and the value is the line's text alone.
#include "fieldeditpluginsenv.h"

#include "transformrulefieldedit.h"

#include "advancedlineedit.h"

#include <QtTest>

#include <memory>

class TransformRuleFieldEditTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;

    static FieldInfo ruleField()
    {
        return zvfieldeditstest::field(QStringLiteral("string"), QStringLiteral("ПравилоПреобразованияДанных"));
    }

    std::unique_ptr<TransformRuleFieldEdit> makeEdit()
    {
        FieldEdit *edit = FieldEditCreator::createFieldEdit(ruleField(), nullptr, &m_host);
        return std::unique_ptr<TransformRuleFieldEdit>(qobject_cast<TransformRuleFieldEdit *>(edit));
    }

private slots:
    void initTestCase() { zvfieldeditplugintest::initWithoutDatabase({new TransformRuleFieldEditCreator()}); }

    void pluginFileServesTheField()
    {
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("TransformRuleFieldEditCreator"),
            QStringLiteral("string.ПравилоПреобразованияДанных"), ruleField(), QStringLiteral("TransformRuleFieldEdit"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void newEditor()
    {
        auto edit = makeEdit();
        QCOMPARE(edit->getComboBox()->currentText(), QStringLiteral("Очистка"));
        QVERIFY(edit->getLineEdit()->isReadOnly());
        QCOMPARE(edit->getValue().toString(), QString());
        QVERIFY(!edit->getValue().isNull());
    }

    void loadedRules_data()
    {
        QTest::addColumn<QVariant>("rule");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("editable");
        QTest::newRow("direct") << QVariant("*") << "Прямое преобразование" << false;
        QTest::newRow("integer") << QVariant("[0-9]") << "Целое число" << false;
        QTest::newRow("date") << QVariant("^[0-9]{4}-[0-1][0-9]-[0-3][0-9]$") << "Дата" << false;
        QTest::newRow("empty") << QVariant("") << "Очистка" << false;
        QTest::newRow("null") << QVariant() << "Очистка" << false;
        QTest::newRow("own") << QVariant("[A-Z]+") << "Пользовательский" << true;
        QTest::newRow("case matters") << QVariant("[0-9]{4}") << "Пользовательский" << true;
    }

    void loadedRules()
    {
        QFETCH(QVariant, rule);
        QFETCH(QString, caption);
        QFETCH(bool, editable);
        auto edit = makeEdit();
        // From a custom rule, so that every row changes the preset.
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("x"));
        zvfieldeditstest::showValue(edit.get(), rule);
        QCOMPARE(edit->getComboBox()->currentText(), caption);
        QCOMPARE(edit->getLineEdit()->isReadOnly(), !editable);
        QCOMPARE(edit->getValue().toString(), rule.toString());
    }

    void choosingPresets()
    {
        auto edit = makeEdit();
        edit->getComboBox()->setCurrentText(QStringLiteral("Дата"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("^[0-9]{4}-[0-1][0-9]-[0-3][0-9]$"));
        QVERIFY(edit->getLineEdit()->isReadOnly());
        edit->getComboBox()->setCurrentText(QStringLiteral("Пользовательский"));
        QCOMPARE(edit->getLineEdit()->text(), QString());
        QVERIFY(!edit->getLineEdit()->isReadOnly());
        QTest::keyClicks(edit->getLineEdit(), QStringLiteral("[a-z]"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("[a-z]"));
        // Writable after setReadOnly(false) whatever the preset; the line is
        // the value.
        edit->getComboBox()->setCurrentText(QStringLiteral("Целое число"));
        edit->setReadOnly(false);
        QVERIFY(!edit->getLineEdit()->isReadOnly());
        QTest::keyClicks(edit->getLineEdit(), QStringLiteral("+"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("[0-9]+"));
    }

    // A read-only editor (a read-only form passes its state on) offers no
    // preset: the list is disabled, so neither a key on it nor the custom
    // entry can rewrite the loaded rule, and a loaded rule of its own does
    // not open the line; made writable again, the list is back.
    // A rule longer than a one-line entry holds by default (32,767
    // characters) reads back whole: cut there, it was saved cut.
    void aLongRuleReadsBackWhole()
    {
        const QString rule = QStringLiteral("^(") + QString(40000, QLatin1Char('a')) + QStringLiteral(")$");
        auto edit = makeEdit();
        zvfieldeditstest::showValue(edit.get(), rule);
        QCOMPARE(edit->getValue().toString().size(), rule.size());
        QCOMPARE(edit->getValue().toString(), rule);
    }

    void readOnlyKeepsTheRule()
    {
        auto edit = makeEdit();
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("*"));
        edit->setReadOnly(true);
        QComboBox *list = edit->getComboBox();
        QVERIFY(!list->isEnabled());
        QVERIFY(edit->getLineEdit()->isReadOnly());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentText(), QStringLiteral("Прямое преобразование"));
        QVERIFY(edit->getLineEdit()->isReadOnly());
        QCOMPARE(edit->getValue().toString(), QStringLiteral("*"));
        // A record with a rule of its own loaded into the read-only editor
        // shows "Пользовательский" but keeps the line closed.
        zvfieldeditstest::showValue(edit.get(), QStringLiteral("[A-Z]+"));
        QCOMPARE(list->currentText(), QStringLiteral("Пользовательский"));
        QVERIFY(edit->getLineEdit()->isReadOnly());
        QCOMPARE(edit->getValue().toString(), QStringLiteral("[A-Z]+"));

        edit->setReadOnly(false);
        QVERIFY(list->isEnabled());
        QVERIFY(!edit->getLineEdit()->isReadOnly());
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentText(), QStringLiteral("Дата"));
        QCOMPARE(edit->getValue().toString(), QStringLiteral("^[0-9]{4}-[0-1][0-9]-[0-3][0-9]$"));
    }
};

QTEST_MAIN(TransformRuleFieldEditTest)
#include "tst_transformrulefieldedit.moc"
