// The properties editor on a demo metadata row: editing and saving changes
// the row in the meta schema and writes a system-log record naming the
// change; a failed save keeps the edits and answers false.
#include "widgetsenv.h"

#include "widgets/propertieswidget.h"
#include "widgets/propertylabel.h"

#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldtextedit.h"
#include "fieldedits/fieldeditcreator.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "dbutils.h"
#include "hierarchicaltable.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"
#include "systemutils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

namespace {

// Sends a press and a release per character straight to the widget, so the text has arrived when
// the function returns and no event loop is needed. The letter travels in the event's text with
// Key_unknown as its code, which lets Cyrillic captions be typed although they have no Latin key
// code.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        // sendEvent() delivers at once and does not take ownership, so the events can live on the
        // stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

// QtTest runs the slots in the order they are declared and they share one demo database, so a new
// name saved in row 1004 carries over to the next test. savingChangesTheRowAndWritesTheSystemLog
// expects the stored name "Склады" and leaves "Склады и кладовые"; the later tests that save this
// row read its stored name first instead of assuming one. A test that is moved or added has to fit
// into this chain.
class DbPropertiesWidgetTest : public QObject
{
    Q_OBJECT

private:
    // Its name is what column() uses to reach the same database over a connection of its own.
    zvtest::TestDatabase m_db;

    // A query on a second connection (what another client sees).
    QVariantList column(const QString &sql)
    {
        // A failed connection or statement comes back as one element, "<error text>", while a
        // statement without a result set gives an empty list. A check for size 0 after ALTER,
        // CREATE or UPDATE therefore proves that the statement succeeded. Another connection sees
        // committed data, so a change still pending in the editor's transaction cannot pass for a
        // saved one.
        QString error;
        const QString connection = QStringLiteral("second");
        QVariantList values;
        if (!zvtest::openConnection(m_db.name(), connection, &error))
            return {QStringLiteral("<%1>").arg(error)};
        {
            // The inner block ends the life of the query before closeDB(), because a Qt connection
            // should not be closed while a query still refers to it.
            QSqlQuery query(dbUtils->getDb(connection));
            if (!query.exec(sql))
                values.append(QStringLiteral("<%1>").arg(query.lastError().text()));
            // After a failed exec() the query is inactive and next() answers false, so the error
            // text stays the single element. Only the first column of a row is kept.
            while (query.next())
                values.append(query.value(0));
        }
        dbUtils->closeDB(connection);
        return values;
    }

    // The live metabase that the program reads and the editor writes.
    QString meta(const QString &sql) { return QString(sql).replace(QStringLiteral("@meta@"), objectHelper->getCurrentMetaSchema()); }

    // meta() puts the schema in first and arg() then fills in the id. A missing row gives an empty
    // string, because value(0) of an empty list is an invalid QVariant; a failed query gives its
    // error text.
    QString tableName(quint64 id)
    {
        return column(meta(QStringLiteral("SELECT name_full FROM @meta@.t_table WHERE id = %1")).arg(id)).value(0).toString();
    }

    // The cast gives null if the caption's editor is of another class, which is why retype()
    // checks the result before using it.
    FieldTextEdit *captionEdit(PropertiesWidget &widget)
    {
        return qobject_cast<FieldTextEdit *>(widget.getFieldEdit(QStringLiteral("Наименование")));
    }

    // Replaces the caption through key events, the way a user would. A failed QVERIFY in here
    // returns from this helper alone: the failure is recorded, but the calling test goes on with
    // its next statement.
    void retype(PropertiesWidget &widget, const QString &text)
    {
        FieldTextEdit *edit = captionEdit(widget);
        QVERIFY(edit);
        edit->getLineEdit()->setFocus();
        // With the old text selected the first typed character replaces it; otherwise the new
        // caption would be mixed with the old one.
        edit->getLineEdit()->selectAll();
        typeText(edit->getLineEdit(), text);
        // In these tests a save() after typing follows a prepareEdits() over the widget's list of
        // editors. A test that types without retype() makes the call itself, as
        // emptyDerivedPropertyIsNotSaved does.
        FieldEdit::prepareEdits(widget.getFieldEdits());
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        zvwidgetstest::initGlobals();
        QString error;
        // If the demo cannot be opened, QtTest leaves out the test slots and goes straight to
        // cleanupTestCase().
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    }

    void cleanupTestCase()
    {
        // cleanupTestCase() also runs after a failed or skipped initTestCase(), when dbUtils may
        // not have been set up yet.
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void showsTheRowOfAMetadataObject()
    {
        PropertiesWidget widget;
        QVERIFY(!widget.getSaveButton()->isEnabled());
        widget.objectSelected(QStringLiteral("dict_table"), 1004, 0, QStringLiteral("Справочники.Склады"), false);
        QCOMPARE(widget.getTypeLabel()->text(), QStringLiteral("Справочник"));
        QCOMPARE(widget.getNameLabel()->text(), QStringLiteral("Склады"));
        QVERIFY(captionEdit(widget));
        QCOMPARE(captionEdit(widget)->getLineEdit()->text(), QStringLiteral("Склады"));
        QCOMPARE(widget.getFieldEdit(QStringLiteral("Имя"))->getValue().toString(), QStringLiteral("dict_stores"));
        // Filling the editors from the row must not count as an edit, otherwise merely opening an
        // object would offer a save.
        QVERIFY(!widget.getSaveButton()->isEnabled());
        QVERIFY(widget.getTree()->topLevelItemCount() >= 10);
        widget.resize(520, 640);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        zvwidgetstest::savePng(&widget, QStringLiteral("widgets-properties-table"));

        // Another table of the same purpose reuses the editors and rows.
        FieldEdit *before = widget.getFieldEdit(QStringLiteral("Наименование"));
        const int rows = widget.getTree()->topLevelItemCount();
        widget.objectSelected(QStringLiteral("dict_table"), 1006, 0, QStringLiteral("Справочники.Заказы"), false);
        // This compares pointers: the very same editor object has to serve the second table, not a
        // new one with equal contents.
        QCOMPARE(widget.getFieldEdit(QStringLiteral("Наименование")), before);
        QCOMPARE(widget.getTree()->topLevelItemCount(), rows);
        QCOMPARE(widget.getNameLabel()->text(), tableName(1006));
    }

    void savingChangesTheRowAndWritesTheSystemLog()
    {
        // The spy stands before the widget is built, so an error message raised while the object
        // loads would also break the count of 0 checked after the save.
        QSignalSpy errors(systemUtils, &SystemUtils::showErrorMessageInGui);
        PropertiesWidget widget;
        widget.show();
        widget.objectSelected(QStringLiteral("dict_table"), 1004, 0, QStringLiteral("Справочники.Склады"), false);
        // The log may already hold records, so the test counts from here rather than from zero.
        const int logBefore = column(QStringLiteral("SELECT count(*) FROM s_service.system_log")).value(0).toInt();
        retype(widget, QStringLiteral("Склады и кладовые"));
        QVERIFY2(widget.getSaveButton()->isEnabled(), "typing enables the save");
        QVERIFY(widget.haveChanges());

        // The SIGNAL() text picks the overload without arguments; fieldsModeHandsTheListOver
        // listens to the one with three. A plain member pointer would be ambiguous between them.
        QSignalSpy saved(&widget, SIGNAL(propertiesChanged()));
        // The click takes the user's way through the button, which a disabled button would ignore.
        // The other tests call save() directly because they need its answer.
        QTest::mouseClick(widget.getSaveButton(), Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(tableName(1004), QStringLiteral("Склады и кладовые"));
        QVERIFY2(!widget.getSaveButton()->isEnabled(), "a successful save disables the save");

        // column() returns a single column, so seven are joined with '|' and split again below,
        // from 0 for action to 6 for query_text. In SQL one NULL operand makes the whole
        // concatenation NULL, so an unset column would leave the parts empty and fail the
        // comparisons. Ordering by id puts the newest record last.
        const QVariantList logs = column(QStringLiteral(
            "SELECT action || '|' || address || '|' || old_name || '|' || new_name || '|' || changes || '|' || "
            "table_name || '|' || query_text FROM s_service.system_log ORDER BY id"));
        QCOMPARE(logs.size(), logBefore + 1);
        const QStringList parts = logs.last().toString().split(QLatin1Char('|'));
        QCOMPARE(parts.value(0), QStringLiteral("Изменение"));
        QCOMPARE(parts.value(1), QStringLiteral("Справочники.Склады"));
        QCOMPARE(parts.value(2), QStringLiteral("Склады"));
        QCOMPARE(parts.value(3), QStringLiteral("Склады и кладовые"));
        // The line reads "property: old на new". A plain text has no value in brackets, unlike the
        // link in changeLinesNameViewsAndValues, where the stored value differs from the text
        // shown.
        QCOMPARE(parts.value(4), QStringLiteral("Наименование: Склады на Склады и кладовые"));
        QVERIFY2(parts.value(6).contains(QStringLiteral("UPDATE")), qPrintable(parts.value(6)));
        QCOMPARE(widget.getLoadedFields().size(), widget.getFieldEdits().size());

        // Leaving the object: with nothing pending nothing is asked.
        QSignalSpy questions(systemUtils, &SystemUtils::showQuestionMessageInGui);
        QVERIFY(widget.checkAndSave(true, true));
        QCOMPARE(questions.count(), 0);
    }

    // The database refuses the row: the save answers false, the edits stay
    // (save still enabled, the text still typed), nothing is logged, and
    // selecting another object does not drop them.
    void failedSaveKeepsTheEdits()
    {
        // PostgreSQL checks the existing rows when a constraint is added, so this works only while
        // no table is named "Отказано". The refusal then comes from the database during the
        // update.
        QCOMPARE(column(meta(QStringLiteral("ALTER TABLE @meta@.t_table ADD CONSTRAINT refuse_test "
                                            "CHECK (name_full <> 'Отказано')"))).size(), 0);
        PropertiesWidget widget;
        widget.show();
        widget.objectSelected(QStringLiteral("dict_table"), 1004, 0, QStringLiteral("Справочники.Склады"), false);
        const QString stored = tableName(1004);
        const int logBefore = column(QStringLiteral("SELECT count(*) FROM s_service.system_log")).value(0).toInt();
        retype(widget, QStringLiteral("Отказано"));
        QVERIFY(widget.haveChanges());

        QSignalSpy saved(&widget, SIGNAL(propertiesChanged()));
        QSignalSpy errors(systemUtils, &SystemUtils::showErrorMessageInGui);
        QCOMPARE(widget.save(), false);
        QCOMPARE(saved.count(), 0);
        QStringList shown;
        // The boxes are gathered as "title | text" and searched with contains(), so a further
        // message shown during the same save does not break the test. On failure the whole list is
        // printed.
        for (const QList<QVariant> &error : qAsConst(errors))
            shown.append(error.at(0).toString() + QStringLiteral(" | ") + error.at(1).toString());
        QVERIFY2(shown.contains(QStringLiteral("Сохранение не произведено | Возможно не задана функция сохранения "
                                               "свойств объекта")),
                 qPrintable(shown.join('\n')));
        QCOMPARE(tableName(1004), stored);
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM s_service.system_log")).value(0).toInt(), logBefore);
        QVERIFY2(widget.haveChanges(), "the edits stay pending");
        QCOMPARE(captionEdit(widget)->getLineEdit()->text(), QStringLiteral("Отказано"));

        // The question before switching objects answers "Да": the save fails
        // again, checkAndSave says so and the object stays with its edits.
        QSignalSpy questions(systemUtils, &SystemUtils::showQuestionMessageInGui);
        QCOMPARE(widget.checkAndSave(true, false), false);
        QCOMPARE(questions.count(), 1);
        // The question quotes the stored name, not the refused one still standing in the editor.
        QCOMPARE(questions.first().at(0).toString(),
                 QStringLiteral("Сохранить изменения свойств объекта <b>Справочник</b>: <b>%1</b>?").arg(stored));
        // Moving to 1006 first has to deal with the pending edits of 1004. As they cannot be
        // saved, the selection is given up and the label still shows the old object.
        widget.objectSelected(QStringLiteral("dict_table"), 1006, 0, QStringLiteral("Справочники.Заказы"), false);
        QCOMPARE(widget.getNameLabel()->text(), stored);
        QCOMPARE(captionEdit(widget)->getLineEdit()->text(), QStringLiteral("Отказано"));
        QVERIFY(widget.haveChanges());
        zvwidgetstest::savePng(&widget, QStringLiteral("widgets-properties-failed-save"));

        // Once the database takes the row again, the same edits save.
        column(meta(QStringLiteral("ALTER TABLE @meta@.t_table DROP CONSTRAINT refuse_test")));
        // Nothing is typed again before this save, so its success proves that the failed attempts
        // left the pending edits complete.
        QVERIFY(widget.save());
        QCOMPARE(tableName(1004), QStringLiteral("Отказано"));
        QVERIFY(!widget.haveChanges());
    }

    // A property its field derives from another one ("camel": the name
    // from the caption) may not be saved empty: the warning names it,
    // nothing is written or logged and the edits stay pending.
    void emptyDerivedPropertyIsNotSaved()
    {
        PropertiesWidget widget;
        widget.show();
        widget.objectSelected(QStringLiteral("dict_table"), 1004, 0, QStringLiteral("Справочники.Склады"), false);
        const QString stored = tableName(1004);
        const int logBefore = column(QStringLiteral("SELECT count(*) FROM s_service.system_log")).value(0).toInt();
        FieldEdit *name = widget.getFieldEdit(QStringLiteral("Имя"));
        QVERIFY(name);
        // The formula is set on a copy of the field description and handed back to this one
        // editor, so the metadata in the database stays as it was.
        FieldInfo derived = name->getFieldInfo();
        derived.linkedFieldFormula = QStringLiteral("camel");
        name->setFieldInfo(derived);
        auto *line = qobject_cast<FieldTextEdit *>(name);
        QVERIFY(line);
        line->getLineEdit()->setFocus();
        line->getLineEdit()->selectAll();
        // Deleting the selected text is what empties the property; retype() then changes the
        // caption, so one save carries a bad and a good change and neither may reach the table.
        QTest::keyClick(line->getLineEdit(), Qt::Key_Delete);
        retype(widget, QStringLiteral("Без имени"));
        QVERIFY(widget.haveChanges());

        QSignalSpy saved(&widget, SIGNAL(propertiesChanged()));
        QSignalSpy boxes(systemUtils, &SystemUtils::showErrorMessageInGui);
        QCOMPARE(widget.save(), false);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.first().at(0).toString(), QStringLiteral("Сохранение не выполнено"));
        // The warning lists the property by the comment of its field, not by its alias or column.
        QCOMPARE(boxes.first().at(1).toString(),
                 QStringLiteral("Ошибка заполнения свойств:\n %1").arg(derived.comment));
        QCOMPARE(boxes.first().at(5).toInt(), 2);
        QCOMPARE(tableName(1004), stored);
        // name_short is the column behind "Имя"; it must still hold the old name although its
        // editor is empty.
        QCOMPARE(column(meta(QStringLiteral("SELECT name_short FROM @meta@.t_table WHERE id = 1004"))).value(0).toString(),
                 QStringLiteral("dict_stores"));
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM s_service.system_log")).value(0).toInt(), logBefore);
        QVERIFY2(widget.haveChanges(), "the edits stay pending");
        QCOMPARE(captionEdit(widget)->getLineEdit()->text(), QStringLiteral("Без имени"));

        // Named again, the same edits save.
        line->getLineEdit()->setFocus();
        // The editor is empty at this point, so there is nothing to select before typing.
        typeText(line->getLineEdit(), QStringLiteral("dict_stores"));
        FieldEdit::prepareEdits(widget.getFieldEdits());
        QVERIFY(widget.save());
        QCOMPARE(tableName(1004), QStringLiteral("Без имени"));
        // Puts the caption back to what the test found, which the next test reads as its starting
        // name.
        retype(widget, stored);
        QVERIFY(widget.save());
        QCOMPARE(tableName(1004), stored);
    }

    // The row passes its checks but the commit is refused (a deferred
    // trigger): the save answers false with a message, the table keeps its
    // stored name, nothing is logged and the edits stay pending.
    void refusedCommitKeepsTheEdits()
    {
        // The function raises an error for one particular name and lets other updates pass. RETURN
        // NULL is enough because PostgreSQL ignores the result of an AFTER row trigger.
        QCOMPARE(column(meta(QStringLiteral(
                     "CREATE FUNCTION @meta@.refuse_at_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "IF NEW.name_full = 'Отказ при фиксации' THEN RAISE EXCEPTION 'refused at commit'; END IF; "
                     "RETURN NULL; END $$"))).size(), 0);
        // INITIALLY DEFERRED moves the check from the UPDATE to the COMMIT. The update itself
        // succeeds, so the test reaches the commit branch of the save, which the CHECK constraint
        // of failedSaveKeepsTheEdits cannot do.
        QCOMPARE(column(meta(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER UPDATE ON @meta@.t_table "
                                            "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION "
                                            "@meta@.refuse_at_commit()"))).size(), 0);
        PropertiesWidget widget;
        widget.show();
        widget.objectSelected(QStringLiteral("dict_table"), 1004, 0, QStringLiteral("Справочники.Склады"), false);
        const QString stored = tableName(1004);
        const int logBefore = column(QStringLiteral("SELECT count(*) FROM s_service.system_log")).value(0).toInt();
        retype(widget, QStringLiteral("Отказ при фиксации"));

        QSignalSpy saved(&widget, SIGNAL(propertiesChanged()));
        QSignalSpy errors(systemUtils, &SystemUtils::showErrorMessageInGui);
        QCOMPARE(widget.save(), false);
        QCOMPARE(saved.count(), 0);
        QStringList shown;
        for (const QList<QVariant> &error : qAsConst(errors))
            shown.append(error.at(0).toString() + QStringLiteral(" | ") + error.at(1).toString());
        QVERIFY2(shown.contains(QStringLiteral("Сохранение не произведено | Не удалось зафиксировать изменения в базе "
                                               "данных")),
                 qPrintable(shown.join('\n')));
        // A transaction left open would keep its locks on the table and could block the DROP
        // TRIGGER that the second connection runs below.
        QVERIFY(!dbUtils->isHaveTransaction());
        QCOMPARE(tableName(1004), stored);
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM s_service.system_log")).value(0).toInt(), logBefore);
        QVERIFY2(widget.haveChanges(), "the edits stay pending");
        QVERIFY(widget.getSaveButton()->isEnabled());

        // Dropping the trigger is enough: the function stays in the schema, but nothing calls it
        // any more, and the refused name can now be stored.
        column(meta(QStringLiteral("DROP TRIGGER refuse_at_commit ON @meta@.t_table")));
        QVERIFY(widget.save());
        QCOMPARE(tableName(1004), QStringLiteral("Отказ при фиксации"));
    }

    // Another session changes the object while its properties are open.
    // A property the user did not touch keeps the other's value; one both
    // changed is not stored over the other's: the save stops and says so,
    // the edits stay pending.
    void anotherSessionsChangeIsKept()
    {
        // coalesce() keeps a NULL description apart from an empty one. The text still holds @meta@
        // and goes through meta() where it is used.
        const QString description = QStringLiteral("SELECT coalesce(description, '<null>') FROM @meta@.t_table WHERE id = 1004");
        PropertiesWidget widget;
        widget.show();
        widget.objectSelected(QStringLiteral("dict_table"), 1004, 0, QStringLiteral("Справочники.Склады"), false);
        const QString stored = tableName(1004);
        // This update runs after the widget has loaded the row, so the editor still holds the
        // older description when it saves.
        QCOMPARE(column(meta(QStringLiteral("UPDATE @meta@.t_table SET description = 'Описание другого' WHERE id = 1004"))).size(), 0);
        retype(widget, QStringLiteral("Склады при другом"));
        QVERIFY(widget.save());
        QCOMPARE(tableName(1004), QStringLiteral("Склады при другом"));
        QCOMPARE(column(meta(description)).value(0).toString(), QStringLiteral("Описание другого"));

        // Both change the caption.
        QCOMPARE(column(meta(QStringLiteral("UPDATE @meta@.t_table SET name_full = 'Склады другого' WHERE id = 1004"))).size(), 0);
        // Three values now differ: the widget last saved "Склады при другом", the table holds
        // "Склады другого" and the user typed "Склады мои". Storing the typed one would silently
        // wipe out the other session's name.
        retype(widget, QStringLiteral("Склады мои"));
        const int logBefore = column(QStringLiteral("SELECT count(*) FROM s_service.system_log")).value(0).toInt();
        QSignalSpy boxes(systemUtils, &SystemUtils::showErrorMessageInGui);
        QSignalSpy saved(&widget, SIGNAL(propertiesChanged()));
        QCOMPARE(widget.save(), false);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.first().at(0).toString(), QStringLiteral("Сохранение не выполнено"));
        QVERIFY2(boxes.first().at(1).toString().contains(captionEdit(widget)->getFieldInfo().comment),
                 qPrintable(boxes.first().at(1).toString()));
        QCOMPARE(tableName(1004), QStringLiteral("Склады другого"));
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM s_service.system_log")).value(0).toInt(), logBefore);
        QVERIFY2(widget.haveChanges(), "the edits stay pending");
        QVERIFY(!dbUtils->isHaveTransaction());

        // Read again, the user's caption saves.
        widget.refresh();
        // refresh() drops the typed caption and takes the one in the table as the new starting
        // point, so the following save no longer conflicts.
        QCOMPARE(captionEdit(widget)->getLineEdit()->text(), QStringLiteral("Склады другого"));
        retype(widget, stored);
        QVERIFY(widget.save());
        QCOMPARE(tableName(1004), stored);
        // Clears the description written for the other session, so that it does not stay behind in
        // the shared demo row.
        column(meta(QStringLiteral("UPDATE @meta@.t_table SET description = NULL WHERE id = 1004")));
    }

    void fieldsModeHandsTheListOver()
    {
        // The fields mode hands the edited list over and writes nothing.
        PropertiesWidget widget;
        // The current value and the view hold the same text here, as for a plain string. No
        // database row stands behind this description.
        FieldInfo caption(QStringLiteral("Наименование"), QStringLiteral("Склады"), QStringLiteral("Склады"),
                          QStringLiteral("string"));
        caption.fieldMetaAlias = QStringLiteral("Наименование");
        caption.comment = QStringLiteral("Наименование");
        caption.fieldType.editType = QStringLiteral("string");
        widget.objectSelected(QStringLiteral("host"), 7, QStringLiteral("Имя"), QStringLiteral("Тип"), {caption});
        QCOMPARE(widget.getFieldEdits().size(), 1);
        retype(widget, QStringLiteral("Другое"));
        // The argument list is matched as text, so the type names have to be spelled as in the
        // signal's declaration.
        QSignalSpy handed(&widget, SIGNAL(propertiesChanged(QString,DBSerial,QList<FieldInfo>)));
        QVERIFY(widget.save());
        QCOMPARE(handed.count(), 1);
        QCOMPARE(handed.first().at(0).toString(), QStringLiteral("host"));
        const auto fields = handed.first().at(2).value<QList<FieldInfo>>();
        QCOMPARE(fields.value(0).currentValue.toString(), QStringLiteral("Другое"));
        // The loaded list keeps "Склады" after the handover: it is the state the edits started
        // from and is not moved on to the new value.
        QCOMPARE(widget.getLoadedFields().value(0).currentValue.toString(), QStringLiteral("Склады"));
    }

    void changeLinesNameViewsAndValues()
    {
        FieldInfo before(QStringLiteral("Склад"), 12, QStringLiteral("Москва"), QStringLiteral("link"));
        before.fieldMetaAlias = QStringLiteral("Склад");
        before.comment = QStringLiteral("Склад");
        FieldInfo after = before;
        after.currentValue = 13;
        after.currentView = QStringLiteral("Тверь");
        FieldInfo same = before;
        same.fieldMetaAlias = QStringLiteral("Другое");
        // A changed property is shown as view(value), here Москва(12) to Тверь(13). The second
        // field is equal in both lists and yields no line.
        QCOMPARE(PropertiesWidget::changeLines({before, same}, {after, same}),
                 QStringList{QStringLiteral("Склад: Москва(12) на Тверь(13)")});
    }

    void helpPages_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("contains");
        // The expected text comes from the page for floating-point input, which "rub" shares when
        // editing; for viewing, the next row expects a notice instead.
        QTest::newRow("rub edit is the float page") << "edit_format" << "rub" << "0000000000000000.00";
        QTest::newRow("rub view does not apply") << "view_format" << "rub" << "формат отображения не применяется";
        // This is the largest unsigned 64-bit number, 2^64 - 1.
        QTest::newRow("integer limits") << "edit_format" << "integer" << "18446744073709551615";
        QTest::newRow("editable list") << "edit_format" << "editablelist" << "|1#Введите текст#1";
        QTest::newRow("list without extras") << "edit_format" << "list" << "2#Завершен</b>.";
        QTest::newRow("unknown type") << "edit_format" << "zzz" << "<b>zzz</b>";
        QTest::newRow("option") << "option_const" << "" << "<b>Константа</b>";
    }

    void helpPages()
    {
        QFETCH(QString, key);
        QFETCH(QString, typeName);
        QFETCH(QString, contains);
        const QString page = PropertyLabel::helpPage(key, typeName);
        QVERIFY2(page.contains(contains), qPrintable(page));
        // A leftover placeholder would mean that a page was shown without its type name or another
        // argument filled in.
        QVERIFY(!page.contains(QStringLiteral("%1")));
        QVERIFY(PropertyLabel::helpPage(QStringLiteral("nothing"), QString()).isEmpty());
    }

    // The format help names the interface component type of the linked
    // editor's value, read through the base-type metadata.
    void formatHelpFollowsTheLinkedEditor()
    {
        const QVariantList ids = column(meta(QStringLiteral("SELECT id FROM @meta@.t_base_type WHERE name_short = 'integer'")));
        // column() reports a failed query as text that begins with '<', so both a missing type and
        // a failed lookup lead to a skip.
        if (ids.isEmpty() || ids.first().toString().startsWith(QLatin1Char('<')))
            QSKIP("the platform has no base type named integer");
        FieldInfo typeField(QStringLiteral("Тип"), ids.first(), QString(), QStringLiteral("integer"));
        typeField.fieldMetaAlias = QStringLiteral("Тип");
        typeField.fieldType.editType = QStringLiteral("integer");
        // The field's value is the id of the base type, and the label has to get from that id to
        // the type name. The test owns the editor and deletes it at the end.
        FieldEdit *linked = FieldEditCreator::createFieldEdit(typeField, nullptr, nullptr, false);
        QVERIFY(linked);
        HierarchicalTreeWidget tree;
        PropertyLabel label(&tree, nullptr, QStringLiteral("Формат ввода:"));
        label.createHelpButton(QStringLiteral("edit_format"), linked, QString());
        QVERIFY(label.getHelpButton());
        QVERIFY2(label.currentHelpText().contains(QStringLiteral("18446744073709551615")),
                 qPrintable(label.currentHelpText()));
        label.createIcon(QStringLiteral("menu/help_for_label"));
        QLabel *icon = label.getIcon();
        label.createIcon(QStringLiteral("menu/list_save"));
        // A second createIcon() must change the picture on the existing label rather than create
        // another one.
        QCOMPARE(label.getIcon(), icon);
        // The label is a local and is destroyed after this line, so its destructor runs when the
        // linked editor is already gone.
        delete linked;
    }
};

// QTEST_MAIN supplies main() together with the application object that widgets need. The moc file
// is included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DbPropertiesWidgetTest)
#include "tst_db_propertieswidget.moc"
