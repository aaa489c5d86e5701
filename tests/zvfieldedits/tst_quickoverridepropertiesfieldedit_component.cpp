// The quick property override editor with the settings dialog component of
// the platform storage ("FastOverloadSettingsDialog"): the dialog gathers
// the overrides in force from the child-object rows, and what is saved
// there (a JSON object, a text that is no object, an empty text) comes back
// into the field as it should.
#include "fieldeditpluginsenv.h"

#include "quickoverridepropertiesfieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "formtestutil.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectcomponent.h"
#include "systemutils.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// A loaded machine takes seconds for what an idle one does at once.
const int stateWait = 60000;

FieldInfo overloadField()
{
    FieldInfo info = zvfieldeditstest::field(QStringLiteral("json"), QStringLiteral("fastOverload"));
    info.fieldName = QStringLiteral("fastOverload");
    return info;
}

// A composite component of a frame with a button inside and a button,
// registered from its component file.
const char componentChildren[] =
    "<widget class=\"testDialog\" name=\"frame1\">"
    "<widget class=\"testButton\" name=\"label1\"/>"
    "</widget>"
    "<widget class=\"testButton\" name=\"button2\"/>";

QToolButton *buttonWithText(QWidget *dialog, const QString &text)
{
    for (QToolButton *button : dialog->findChildren<QToolButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// The JSON field: the visible text edit of the dialog.
QPlainTextEdit *textField(QWidget *dialog)
{
    for (QPlainTextEdit *edit : dialog->findChildren<QPlainTextEdit *>())
        if (edit->isVisible())
            return edit;
    return nullptr;
}

// The JSON field once the dialog has filled it in; null if it stays empty.
QPlainTextEdit *filledTextField(QWidget *dialog)
{
    QPlainTextEdit *text = nullptr;
    const bool filled = QTest::qWaitFor(
        [&text, dialog]() {
            text = textField(dialog);
            return text && !text->toPlainText().isEmpty();
        },
        stateWait);
    return filled ? text : nullptr;
}

} // namespace

class QuickOverrideComponentTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;
    QTemporaryDir m_components;

private slots:
    void initTestCase()
    {
        zvfieldeditplugintest::initWithoutDatabase({new QuickOverridePropertiesFieldEditCreator()});
        objectGuiHelper->setUseScriptsFromFiles(true);
        ObjectComponentCreator::loadComponentCreators();
        QVERIFY(m_components.isValid());
        QVERIFY(zvfieldeditplugintest::registerComponentFile(m_components.path(), QStringLiteral("testComponent"),
                                                             QString::fromUtf8(componentChildren)));
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("FastOverloadSettingsDialog")));
    }

    void dialogRoundTrip_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("a JSON object")
            << R"({"componentClass": "testComponent", "objectProperties": {"button2": {"objectName": "Кнопка"}, "frame1": {}}})"
            << 2 << "button2";
        QTest::newRow("not an object: the overrides stay") << "{\"componentClass\": " << 1 << "frame1.label1";
        QTest::newRow("empty: no overrides") << "" << 0 << "";
    }

    void dialogRoundTrip()
    {
        QFETCH(QString, typed);
        QFETCH(int, count);
        QFETCH(QString, renamed);
        ChangesChecker checker;
        std::unique_ptr<QuickOverridePropertiesFieldEdit> edit(qobject_cast<QuickOverridePropertiesFieldEdit *>(
            FieldEditCreator::createFieldEdit(overloadField(), &checker, &m_host)));
        QVERIFY(edit);
        FieldInfo info = edit->getField();
        info.currentValue = QStringLiteral(
            R"({"componentClass": "testComponent", "objectProperties": {"frame1.label1": {"objectName": "Надпись"}}})");
        edit->setField(info);
        QString shown;
        QString png;
        zvfieldeditplugintest::onNextModalDialog([&](QDialog *dialog) {
            // The dialog fills its field when it takes its size.
            QPlainTextEdit *text = filledTextField(dialog);
            const bool filled = text != nullptr;
            shown = filled ? text->toPlainText() : QStringLiteral("<no filled text field>");
            if (text)
                text->setPlainText(typed);
            png = zvformtest::savePng(dialog, QStringLiteral("quickoverride-dialog"));
            if (QToolButton *save = buttonWithText(dialog, QStringLiteral("Сохранить")))
                save->click();
            if (dialog->isVisible())
                dialog->reject();
        });
        edit->getEditButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!png.isEmpty(), stateWait);
        // The override in force, gathered from the rows.
        const QVariantMap gathered = systemUtils->variantMapFromJson(shown);
        QCOMPARE(gathered.value(QStringLiteral("componentClass")).toString(), QStringLiteral("testComponent"));
        QCOMPARE(gathered.value(QStringLiteral("objectProperties")).toMap()
                     .value(QStringLiteral("frame1.label1")).toMap().value(QStringLiteral("objectName")).toString(),
                 QStringLiteral("Надпись"));
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Количество перегруженных виджетов: %1").arg(count));
        const QVariantMap paths = edit->getValueMap().value(QStringLiteral("objectProperties")).toMap();
        if (!renamed.isEmpty())
            QVERIFY2(paths.contains(renamed), qPrintable(paths.keys().join(QLatin1Char(' '))));
    }

    // "Сохранить" on a text that is no JSON object keeps the dialog open
    // with its note and the stored overrides; saved untouched, the overrides
    // are the ones stored. Neither is a change of the field: the record
    // would ask to be saved for an edit that was refused or never made.
    void refusedOrUntouchedSaveIsNoChange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("no JSON object") << "{\"componentClass\": ";
        QTest::newRow("untouched") << QString();
    }
    void refusedOrUntouchedSaveIsNoChange()
    {
        QFETCH(QString, typed);
        ChangesChecker checker;
        std::unique_ptr<QuickOverridePropertiesFieldEdit> edit(qobject_cast<QuickOverridePropertiesFieldEdit *>(
            FieldEditCreator::createFieldEdit(overloadField(), &checker, &m_host)));
        QVERIFY(edit);
        FieldInfo info = edit->getField();
        const QString stored = QStringLiteral(
            R"({"componentClass":"testComponent","objectProperties":{"frame1.label1":{"objectName":"Надпись"}}})");
        info.currentValue = stored;
        edit->setField(info);
        checker.setHaveChanged(false);
        bool saved = false;
        zvfieldeditplugintest::onNextModalDialog([&](QDialog *dialog) {
            QPlainTextEdit *text = filledTextField(dialog);
            const bool filled = text != nullptr;
            if (filled && !typed.isEmpty())
                text->setPlainText(typed);
            if (QToolButton *save = buttonWithText(dialog, QStringLiteral("Сохранить"))) {
                save->click();
                saved = true;
            }
            if (dialog->isVisible())
                dialog->reject();
        });
        edit->getEditButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(saved, stateWait);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), stateWait);
        QCOMPARE(edit->getValueMap(), systemUtils->variantMapFromJson(stored));
        QVERIFY(!checker.haveChanged());
    }

    // What is stored is what the dialog shows, and saved untouched it is
    // what the field keeps: also an override its rows do not reach (a path
    // the component has not, a class that makes no component) and one
    // beside a renamed child.
    void storedOverridesAreShownAndKept_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("a renamed child")
            << R"({"componentClass":"testComponent","objectProperties":{"frame1.label1":{"objectName":"Надпись"}}})";
        QTest::newRow("a path the component has not")
            << R"({"componentClass":"testComponent","objectProperties":{"frame1.label1":{"objectName":"Надпись"},"frame9.gone":{"text":"z"}}})";
        QTest::newRow("a property its rows do not show")
            << R"({"componentClass":"testComponent","objectProperties":{"button2":{"noSuchProperty":7}}})";
        QTest::newRow("a class that makes no component")
            << R"({"componentClass":"noSuchComponent","objectProperties":{"a.b":{"text":"z"}}})";
    }

    void storedOverridesAreShownAndKept()
    {
        QFETCH(QString, stored);
        ChangesChecker checker;
        std::unique_ptr<QuickOverridePropertiesFieldEdit> edit(qobject_cast<QuickOverridePropertiesFieldEdit *>(
            FieldEditCreator::createFieldEdit(overloadField(), &checker, &m_host)));
        QVERIFY(edit);
        FieldInfo info = edit->getField();
        info.currentValue = stored;
        edit->setField(info);
        QString shown;
        bool saved = false;
        zvfieldeditplugintest::onNextModalDialog([&](QDialog *dialog) {
            QPlainTextEdit *text = filledTextField(dialog);
            const bool filled = text != nullptr;
            shown = filled ? text->toPlainText() : QStringLiteral("<no filled text field>");
            if (QToolButton *save = buttonWithText(dialog, QStringLiteral("Сохранить")))
                save->click();
            if (dialog->isVisible())
                dialog->reject();
            saved = true;
        });
        edit->getEditButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(saved, stateWait);
        const QVariantMap expected = systemUtils->variantMapFromJson(stored);
        QCOMPARE(systemUtils->variantMapFromJson(shown), expected);
        QCOMPARE(edit->getValueMap(), expected);
        QCOMPARE(systemUtils->variantMapFromJson(edit->getField().currentValue.toString()), expected);
    }
};

QTEST_MAIN(QuickOverrideComponentTest)
#include "tst_quickoverridepropertiesfieldedit_component.moc"
