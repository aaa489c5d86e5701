// The parameters dialog of an executor record ("ИсполнительШаблонов" of
// the demo): the executor's own values are offered, "Сформировать" fills
// the template with what was entered and writes it back into the
// executor's parameter records, so that the next run offers it; without
// the write-back asked for, the records stay as they were. A user's saved
// values come back for the calling dictionary they were saved under, an
// alias with a quote included.

#include "templatefillerprocedurebusinesslogic.h"

#include "bizlogictestenv.h"
#include "fieldedits/fieldedit.h"
#include "formtestutil.h"
#include "heldchange.h"
#include "modalanswer.h"
#include "objectguihelper/objectguihelper.h"
#include "objectproperty.h"
#include "objects/objectwidget.h"
#include "systemutils.h"
#include "templatefill.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <memory>

class TestDbExecutorParams : public QObject
{
    Q_OBJECT

    zvtest::TestDatabase db;
    QStringList viewed;
    std::unique_ptr<zvbizlogictest::MessageRecorder> messages;

    static ObjectPropertyPointer value(const QString &name, const QVariant &v)
    {
        auto *property = new ObjectQVariantProperty(name, v);
        property->privateProperty = true;
        return ObjectPropertyPointer(property);
    }

    static FieldEdit *editOf(const TemplateFillerProcedureBusinessLogic &procedure, const QString &alias)
    {
        for (QObject *object : procedure.currentFieldEdits()) {
            auto *edit = qobject_cast<FieldEdit *>(object);
            if (edit && edit->getFieldInfo().toMap().value(QStringLiteral("fma")).toString() == alias)
                return edit;
        }
        return nullptr;
    }

    QString executorParam(const QString &alias)
    {
        return db.query(QStringLiteral("SELECT param_type || '|' || value_view FROM s_content.dict_template_executor_params "
                                       "WHERE executor_id = 6801 AND param_alias = '%1'")
                            .arg(alias))
            .value(0);
    }

    static QString firstCell(const QString &workbook)
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, openpyxl; print(openpyxl.load_workbook(sys.argv[1]).worksheets[0]['A1'].value)"),
                      workbook});
        python.waitForFinished(60000);
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }

    // Runs the operation; the modal parameters dialog is handled by
    // inDialog (the dialog's field edits at hand) and then closed. What
    // inDialog saw is its result.
    static QString run(TemplateFillerProcedureBusinessLogic &procedure, const ObjectPropertyList &properties,
                       const std::function<QString()> &inDialog)
    {
        QString seen = QStringLiteral("no dialog");
        QObject answering;
        const auto parametersDialog = [&procedure](QWidget *shown) {
            return procedure.currentDialog() && procedure.currentDialog()->getWidget()
                   && procedure.currentDialog()->getWidget()->window() == shown;
        };
        zvtest::whenModal<QWidget>(&answering, parametersDialog, [&](QWidget *) {
            seen = inDialog();
            QWidget *widget = procedure.currentDialog() ? procedure.currentDialog()->getWidget() : nullptr;
            if (auto *dialog = qobject_cast<QDialog *>(widget))
                dialog->reject();
            else if (widget)
                widget->close();
        });
        procedure.executeOperation(QStringLiteral("GET"), properties);
        return seen;
    }

    // The parameters dialog's "Сформировать": its signal to the procedure.
    static bool confirm(TemplateFillerProcedureBusinessLogic &procedure)
    {
        return QMetaObject::invokeMethod(procedure.currentDialog(), "userSignal", Q_ARG(int, 1), Q_ARG(QVariant, QVariant()));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(db, &error, zvbizlogictest::adminId), qPrintable(error));
        // The dialog is the storages' component, as in the program.
        zvformtest::initGuiFormGlobals(0x00ff0000, false);
        objectGuiHelper->setUseScriptsFromFiles(true);
        objectGuiHelper->init();
        systemUtils->setShowErrorMessages(false);
        // Messages are noted, not shown; the filled document is noted, not
        // opened.
        disconnect(systemUtils, &SystemUtils::showErrorMessageInGui, nullptr, nullptr);
        messages.reset(new zvbizlogictest::MessageRecorder());
        disconnect(systemUtils, &SystemUtils::viewFileInGui, nullptr, nullptr);
        connect(systemUtils, &SystemUtils::viewFileInGui, this,
                [this](QString fileName, bool *result, bool) {
                    viewed << fileName;
                    *result = true;
                },
                Qt::DirectConnection);
    }

    void enteredValuesBecomeTheExecutorsOwn()
    {
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        // The list's command: the current executor, no template.
        const ObjectPropertyList fromList{value(QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(6801)),
                                          value(QStringLiteral("selectedItemsIds"), QVariantList{6801})};
        QString written;
        const QString offered = run(procedure, fromList, [&]() {
            FieldEdit *title = editOf(procedure, QStringLiteral("Заголовок"));
            if (!title || !editOf(procedure, QStringLiteral("Документ")))
                return QStringLiteral("no parameter fields");
            const QString before = title->getValue().toString();
            title->setValue(QStringLiteral("Остатки к ревизии"));
            if (!confirm(procedure))
                return QStringLiteral("no signal");
            written = procedure.lastFileName();
            return before;
        });
        QCOMPARE(offered, QStringLiteral("Остатки склада"));
        QCOMPARE(executorParam(QStringLiteral("Заголовок")),
                 QStringLiteral("КраткоеНаименование#Остатки к ревизии#{}|Остатки к ревизии"));
        // The store keeps its value (the record's id) with its view.
        QCOMPARE(executorParam(QStringLiteral("Документ")), QStringLiteral("СсылкаНаСклады#2#{}|Склад №2"));
        QVERIFY(!written.isEmpty());
        QCOMPARE(viewed.value(viewed.size() - 1), QDir::toNativeSeparators(written));
        QCOMPARE(firstCell(written), QStringLiteral("Остатки к ревизии: Склад №2"));
        // The executor's values are no user's saved values.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_template_user_values")).value(0),
                 QStringLiteral("0"));

        // The next run offers the value entered last.
        const QString again = run(procedure, fromList, [&]() {
            FieldEdit *title = editOf(procedure, QStringLiteral("Заголовок"));
            return title ? title->getValue().toString() : QStringLiteral("no parameter fields");
        });
        QCOMPARE(again, QStringLiteral("Остатки к ревизии"));
    }

    // Another user renames the parameter and has not committed yet when
    // "Сформировать" writes the entered value back: the write waits for the
    // rename and keeps it (it wrote every field of the parameter's record
    // as read a moment before, the rename lost).
    void theWriteBackKeepsAnotherSessionsChange()
    {
        const QString name = QStringLiteral("SELECT name FROM s_content.dict_template_executor_params "
                                            "WHERE executor_id = 6801 AND param_alias = 'Заголовок'");
        const QString before = db.query(name).value(0);
        const auto restore = qScopeGuard([&] {
            db.runSql(QStringLiteral("UPDATE s_content.dict_template_executor_params SET name = '%1' "
                                     "WHERE executor_id = 6801 AND param_alias = 'Заголовок'")
                          .arg(before));
        });
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        const ObjectPropertyList fromList{value(QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(6801)),
                                          value(QStringLiteral("selectedItemsIds"), QVariantList{6801})};
        const QString seen = run(procedure, fromList, [&]() {
            FieldEdit *title = editOf(procedure, QStringLiteral("Заголовок"));
            if (!title)
                return QStringLiteral("no parameter fields");
            title->setValue(QStringLiteral("Остатки после переименования"));
            zvtest::HeldChange other(db, {QStringLiteral("UPDATE s_content.dict_template_executor_params "
                                                         "SET name = 'Переименован другим' WHERE executor_id = 6801 "
                                                         "AND param_alias = 'Заголовок'")});
            if (!other.start())
                return other.error();
            const bool confirmed = confirm(procedure);
            if (!other.finish())
                return other.error();
            return confirmed ? QStringLiteral("written") : QStringLiteral("no signal");
        });
        QCOMPARE(seen, QStringLiteral("written"));
        QCOMPARE(db.query(name).value(0), QStringLiteral("Переименован другим"));
        QCOMPARE(executorParam(QStringLiteral("Заголовок")),
                 QStringLiteral("КраткоеНаименование#Остатки после переименования#{}|Остатки после переименования"));
    }

    // A value is written back as it was entered, whatever it holds: a "#"
    // (the type text's separator) ended it at the next reading, which
    // offered "Склад A" and left the rest piled up in the row. The next run
    // offers it exactly, the options stay, and a row written before (a
    // backslash in its value, no "#") reads as it did.
    void enteredValuesRoundTrip_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::newRow("hashes and marks") << QStringLiteral("Склад A#B#C#{x}# ;#{}");
        QTest::newRow("backslash before a hash") << QStringLiteral("a\\#b\\\\#");
        QTest::newRow("trailing backslashes") << QStringLiteral("C:\\папка\\\\");
        QTest::newRow("only a hash") << QStringLiteral("#");
    }

    void enteredValuesRoundTrip()
    {
        QFETCH(QString, entered);
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        const ObjectPropertyList fromList{value(QStringLiteral("executorId"), QVariant::fromValue<quint64>(6801))};
        QString written;
        run(procedure, fromList, [&]() {
            FieldEdit *title = editOf(procedure, QStringLiteral("Заголовок"));
            if (!title)
                return QStringLiteral("no parameter fields");
            title->setValue(entered);
            confirm(procedure);
            written = procedure.lastFileName();
            return QString();
        });
        QVERIFY(!written.isEmpty());
        QCOMPARE(firstCell(written), entered + QStringLiteral(": Склад №2"));
        const QString stored = executorParam(QStringLiteral("Заголовок"));
        const int bar = stored.lastIndexOf(QLatin1Char('|'));
        QCOMPARE(templatefill::typeTextParts(stored.left(bar)),
                 (QStringList{QStringLiteral("КраткоеНаименование"), entered, QStringLiteral("{}")}));
        QCOMPARE(stored.mid(bar + 1), entered);
        const QString again = run(procedure, fromList, [&]() {
            FieldEdit *title = editOf(procedure, QStringLiteral("Заголовок"));
            return title ? title->getValue().toString() : QStringLiteral("no parameter fields");
        });
        QCOMPARE(again, entered);
    }

    void aRowWrittenBeforeReadsAsItDid()
    {
        QVERIFY(db.runSql(QStringLiteral(
            "UPDATE s_content.dict_template_executor_params SET param_type = 'КраткоеНаименование#C:\\папка\\файл#{}' "
            "WHERE executor_id = 6801 AND param_alias = 'Заголовок'")));
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        const QString offered = run(procedure, {value(QStringLiteral("executorId"), QVariant::fromValue<quint64>(6801))},
                                    [&]() {
                                        FieldEdit *title = editOf(procedure, QStringLiteral("Заголовок"));
                                        return title ? title->getValue().toString() : QStringLiteral("no parameter fields");
                                    });
        QCOMPARE(offered, QStringLiteral("C:\\папка\\файл"));
    }

    // The user's values are saved from the dialog for the record, the
    // calling dictionary and the user, and offered by the next run. The
    // three are bound values in the lookup of the saved row: a calling
    // dictionary's alias holding a quote finds its own row again. Pasted
    // into the statement, such an alias broke the query, so every run added
    // one more row and the values entered were never offered again.
    void savedValuesUnderAnAliasWithAQuote()
    {
        const QString count = QStringLiteral("SELECT count(*) FROM s_content.dict_template_user_values WHERE record_id = 6801 "
                                             "AND dict_alias = 'Склады ''Север'''");
        const auto cleanup = qScopeGuard(
            [this] { db.query(QStringLiteral("DELETE FROM s_content.dict_template_user_values WHERE record_id = 6801")); });
        const ObjectPropertyList properties{value(QStringLiteral("executorId"), QVariant::fromValue<quint64>(6801)),
                                            value(QStringLiteral("objectTableAlias"), QStringLiteral("Склады 'Север'")),
                                            value(QStringLiteral("useUserCustomSettings"), true),
                                            value(QStringLiteral("replaceNewParamsInExecutor"), false)};
        const auto enter = [&](const QString &title) {
            TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                           ObjectHelper::ObjectInfo());
            QString written;
            const QString offered = run(procedure, properties, [&]() {
                FieldEdit *edit = editOf(procedure, QStringLiteral("Заголовок"));
                if (!edit)
                    return QStringLiteral("no parameter fields");
                const QString before = edit->getValue().toString();
                edit->setValue(title);
                confirm(procedure);
                written = procedure.lastFileName();
                return before;
            });
            return QStringList{offered, written.isEmpty() ? QStringLiteral("nothing filled") : firstCell(written)};
        };
        // The executor's own title until the user has values of his own.
        const QString own = templatefill::typeTextParts(
                                db.query(QStringLiteral("SELECT param_type FROM s_content.dict_template_executor_params "
                                                        "WHERE executor_id = 6801 AND param_alias = 'Заголовок'"))
                                    .value(0))
                                .value(1);
        QCOMPARE(enter(QStringLiteral("Ревизия")), (QStringList{own, QStringLiteral("Ревизия: Склад №2")}));
        QCOMPARE(db.query(count).value(0), QStringLiteral("1"));
        QCOMPARE(enter(QStringLiteral("Сверка")), (QStringList{QStringLiteral("Ревизия"), QStringLiteral("Сверка: Склад №2")}));
        QCOMPARE(db.query(count).value(0), QStringLiteral("1"));
        // Another calling dictionary has values of its own.
        const auto other = [&]() {
            ObjectPropertyList list = properties;
            list[1] = value(QStringLiteral("objectTableAlias"), QStringLiteral("Склады"));
            TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                           ObjectHelper::ObjectInfo());
            return run(procedure, list, [&]() {
                FieldEdit *edit = editOf(procedure, QStringLiteral("Заголовок"));
                return edit ? edit->getValue().toString() : QStringLiteral("no parameter fields");
            });
        };
        QCOMPARE(other(), own);
    }

    // Asked not to, or stopped by a missing required value, the run leaves
    // the executor's records alone.
    void noWriteBackUnlessAskedAndValid()
    {
        const QString before = executorParam(QStringLiteral("Заголовок"));
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        const QString unasked = run(procedure,
                                    {value(QStringLiteral("executorId"), QVariant::fromValue<quint64>(6801)),
                                     value(QStringLiteral("replaceNewParamsInExecutor"), false)},
                                    [&]() {
                                        FieldEdit *title = editOf(procedure, QStringLiteral("Заголовок"));
                                        if (!title)
                                            return QStringLiteral("no parameter fields");
                                        title->setValue(QStringLiteral("Не записывать"));
                                        confirm(procedure);
                                        return procedure.lastFileName().isEmpty() ? QStringLiteral("nothing filled")
                                                                                  : QStringLiteral("filled");
                                    });
        QCOMPARE(unasked, QStringLiteral("filled"));
        QCOMPARE(executorParam(QStringLiteral("Заголовок")), before);

        // The title is required: emptied, nothing is filled and nothing written.
        const QString missing = run(procedure, {value(QStringLiteral("executorId"), QVariant::fromValue<quint64>(6801))}, [&]() {
            FieldEdit *title = editOf(procedure, QStringLiteral("Заголовок"));
            if (!title)
                return QStringLiteral("no parameter fields");
            title->setValue(QString());
            confirm(procedure);
            const bool marked = procedure.currentDialog()->getObjectProperty(QStringLiteral("isExistsUnvalidFields")).toBool();
            return procedure.lastFileName().isEmpty() && marked ? QStringLiteral("refused") : QStringLiteral("filled");
        });
        QCOMPARE(missing, QStringLiteral("refused"));
        // The box names the parameter left empty, as a record form's names
        // its fields.
        QVERIFY2(messages->errors.contains(QStringLiteral("Не заполнены обязательные параметры!|Заголовок")),
                 qPrintable(messages->errors.join(QLatin1Char('\n'))));
        QCOMPARE(executorParam(QStringLiteral("Заголовок")), before);
    }

    // A parameter of several values (the list editor) is written back as
    // the list's JSON text, in the value section and as the view alike.
    void aListParameterKeepsItsValues()
    {
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_template_executors (id, name, template_id) VALUES (6802, 'Список', 6701);"
            "INSERT INTO s_content.dict_template_executor_params (executor_id, name, param_alias, required, value_view, "
            "param_type) VALUES (6802, 'Склад', 'Документ', true, 'Склад №2', 'СсылкаНаСклады#2#{}'), "
            "(6802, 'Заголовок', 'Заголовок', true, 'Остатки', 'КраткоеНаименование#Остатки#{}'), "
            "(6802, 'Отметки', 'Отметки', false, '', 'КраткоеНаименование#[\"Молоко\",\"Сыр\"]#{\"ml\":true}');")));
        TemplateFillerProcedureBusinessLogic procedure(ObjectHelper::ObjectInfo(QStringLiteral("procedure"), 38308),
                                                       ObjectHelper::ObjectInfo());
        const QString kind = run(procedure, {value(QStringLiteral("executorId"), QVariant::fromValue<quint64>(6802))}, [&]() {
            FieldEdit *marks = editOf(procedure, QStringLiteral("Отметки"));
            if (!marks)
                return QStringLiteral("no list field");
            const QString name = QString::fromLatin1(marks->metaObject()->className());
            confirm(procedure);
            return name;
        });
        QCOMPARE(kind, QStringLiteral("FieldMultiLineEdit"));
        const QStringList row = db.query(QStringLiteral("SELECT param_type || '|' || value_view FROM "
                                                        "s_content.dict_template_executor_params WHERE executor_id = 6802 "
                                                        "AND param_alias = 'Отметки'"))
                                    .value(0)
                                    .split(QLatin1Char('|'));
        const QStringList parts = row.value(0).split(QLatin1Char('#'));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts.at(0), QStringLiteral("КраткоеНаименование"));
        QCOMPARE(parts.at(2), QStringLiteral("{\"ml\":true}"));
        QVERIFY2(parts.at(1).contains(QStringLiteral("Молоко")) && parts.at(1).contains(QStringLiteral("Сыр")),
                 qPrintable(parts.at(1)));
        QCOMPARE(row.value(1), parts.at(1));
    }

    void cleanupTestCase()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDbExecutorParams test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_executorparams.moc"
