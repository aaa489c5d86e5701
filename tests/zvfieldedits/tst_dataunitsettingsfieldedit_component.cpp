// The data-unit settings editor with the dialog component of the platform
// storage ("userDataUnitPropertiesDialog"): the dialog shows the settings,
// a saved JSON object comes back into the field, a text that is no JSON
// object changes nothing and raises no error box (the dialog's script
// catches it), and a dialog closed unchanged asks nothing.
#include "fieldeditpluginsenv.h"

#include "dataunitsettingsfieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "formtestutil.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectcomponent.h"
#include "systemutils.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

FieldInfo settingsField()
{
    FieldInfo info = zvfieldeditstest::field(QStringLiteral("json"), QStringLiteral("userDataUnitProperties"));
    info.fieldName = QStringLiteral("userDataUnitProperties");
    return info;
}

QToolButton *buttonWithText(QWidget *dialog, const QString &text)
{
    for (QToolButton *button : dialog->findChildren<QToolButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Types into the dialog's text field (a plain or rich text edit).
bool setDialogText(QWidget *dialog, const QString &text)
{
    if (auto *plain = dialog->findChild<QPlainTextEdit *>()) {
        plain->setPlainText(text);
        return true;
    }
    if (auto *rich = dialog->findChild<QTextEdit *>()) {
        rich->setPlainText(text);
        return true;
    }
    return false;
}

QString dialogText(QWidget *dialog)
{
    if (auto *plain = dialog->findChild<QPlainTextEdit *>())
        return plain->toPlainText();
    if (auto *rich = dialog->findChild<QTextEdit *>())
        return rich->toPlainText();
    return QStringLiteral("<no text field>");
}

// A loaded machine takes seconds for what an idle one does at once.
const int stateWait = 60000;

// The dialog's script fills its text field once the dialog is up: what is
// typed before that would be overwritten. (The settings of these cases are
// never empty.)
bool waitFilled(QWidget *dialog)
{
    return QTest::qWaitFor(
        [dialog]() {
            const QString text = dialogText(dialog);
            return !text.isEmpty() && text != QLatin1String("<no text field>");
        },
        stateWait);
}

QString labelTexts(QWidget *dialog)
{
    QString texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts += label->text();
    return texts;
}

} // namespace

class DataUnitSettingsComponentTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;

private slots:
    void initTestCase()
    {
        zvfieldeditplugintest::initWithoutDatabase({new DataUnitSettingsFieldEditCreator()});
        objectGuiHelper->setUseScriptsFromFiles(true);
        ObjectComponentCreator::loadComponentCreators();
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("userDataUnitPropertiesDialog")));
    }

    void dialogRoundTrip_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("summary");
        QTest::newRow("a JSON object") << R"({"p": {"tableMetaAlias": "Заказы"}, "flist": [{}, {}]})"
                                       << "Количество полей: 2, псевдоним таблицы: Заказы";
        QTest::newRow("not an object: nothing changes") << "[1, 2"
                                                        << "Количество полей: 1, псевдоним таблицы: Склады";
        QTest::newRow("empty: no settings") << "" << "Количество полей: 0, псевдоним таблицы: Не задан";
    }

    void dialogRoundTrip()
    {
        QFETCH(QString, typed);
        QFETCH(QString, summary);
        ChangesChecker checker;
        std::unique_ptr<DataUnitSettingsFieldEdit> edit(qobject_cast<DataUnitSettingsFieldEdit *>(
            FieldEditCreator::createFieldEdit(settingsField(), &checker, &m_host)));
        QVERIFY(edit);
        FieldInfo info = edit->getField();
        info.currentValue = QStringLiteral(R"({"p": {"tableMetaAlias": "Склады"}, "flist": [{"fn": "a"}]})");
        edit->setField(info);
        QString shown;
        QString png;
        bool typedIn = false;
        zvfieldeditplugintest::onNextModalDialog([&](QDialog *dialog) {
            waitFilled(dialog);
            shown = dialogText(dialog);
            typedIn = setDialogText(dialog, typed);
            png = zvformtest::savePng(dialog, QStringLiteral("dataunitsettings-dialog"));
            QToolButton *save = buttonWithText(dialog, QStringLiteral("Сохранить"));
            if (save)
                save->click();
            // A text that is no object leaves the dialog open.
            if (dialog->isVisible())
                dialog->reject();
        });
        edit->getEditButton()->click();
        // Modal or not, the dialog has been acted in once this holds.
        QTRY_VERIFY_WITH_TIMEOUT(!png.isEmpty(), stateWait);
        QVERIFY2(shown.contains(QStringLiteral("Склады")), qPrintable(shown));
        QVERIFY(typedIn);
        QCOMPARE(edit->getLineEdit()->text(), summary);
    }

    // The dialog's own script catches a text that is no JSON: no error box,
    // the dialog stays open with its note. Closed without a change, it asks
    // nothing and the field keeps its value.
    void aCaughtErrorAndAnUnchangedCloseAskNothing()
    {
        QStringList boxes;
        const QMetaObject::Connection errors = connect(
            systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [&boxes](QString text, QString, QString, QString, int, int) { boxes << QStringLiteral("error: ") + text; },
            Qt::DirectConnection);
        const QMetaObject::Connection questions = connect(
            systemUtils, &SystemUtils::showQuestionMessageInGui, this,
            [&boxes](QString text, int *result, QString, QString, QString, QStringList, int, int, bool) {
                boxes << QStringLiteral("question: ") + text;
                if (result)
                    *result = 1;
            },
            Qt::DirectConnection);
        ChangesChecker checker;
        std::unique_ptr<DataUnitSettingsFieldEdit> edit(qobject_cast<DataUnitSettingsFieldEdit *>(
            FieldEditCreator::createFieldEdit(settingsField(), &checker, &m_host)));
        QVERIFY(edit);
        FieldInfo info = edit->getField();
        const QString value = QStringLiteral(R"({"p": {"tableMetaAlias": "Склады"}, "flist": [{"fn": "a"}]})");
        info.currentValue = value;
        edit->setField(info);
        checker.setHaveChanged(false);

        // A text that does not parse, saved: the script's catch answers,
        // and the field reports no change (its record asks nothing).
        bool stayedOpen = false;
        QString note;
        zvfieldeditplugintest::onNextModalDialog([&](QDialog *dialog) {
            waitFilled(dialog);
            setDialogText(dialog, QStringLiteral("{нет"));
            if (QToolButton *save = buttonWithText(dialog, QStringLiteral("Сохранить")))
                save->click();
            // The script's note, once it has answered.
            const bool noted = QTest::qWaitFor(
                [dialog]() { return labelTexts(dialog).contains(QStringLiteral("Свойства")); }, stateWait);
            stayedOpen = dialog->isVisible();
            note = (noted ? QString() : QStringLiteral("(no note) ")) + labelTexts(dialog);
            dialog->reject();
        });
        edit->getEditButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), stateWait);
        QVERIFY(stayedOpen);
        QVERIFY2(note.contains(QStringLiteral("Свойства должны быть объектом JSON")), qPrintable(note));
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('|'))));
        QVERIFY(!checker.haveChanged());

        // Opened and closed by its window, nothing typed.
        bool closed = false;
        zvfieldeditplugintest::onNextModalDialog([&](QDialog *dialog) {
            waitFilled(dialog);
            dialog->close();
            closed = QTest::qWaitFor([dialog]() { return !dialog->isVisible(); }, stateWait);
            if (!closed)
                dialog->reject();
        });
        edit->getEditButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), stateWait);
        QVERIFY(closed);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('|'))));
        QCOMPARE(edit->getLineEdit()->text(), QStringLiteral("Количество полей: 1, псевдоним таблицы: Склады"));
        QVERIFY(!checker.haveChanged());
        disconnect(errors);
        disconnect(questions);
    }
};

QTEST_MAIN(DataUnitSettingsComponentTest)
#include "tst_dataunitsettingsfieldedit_component.moc"
