// A record form read again from the database: the demo's forms opened the
// way the program opens them (the business logic's child "GET"), saved
// through the record's logic. When another user changed the record after
// the form read it, Save asks "Данные формы устарели!…"; "Да" shows the
// record as stored, its lines included (each part table with its own
// record's lines only) and with the commands the stored state allows.
// A line stored from the form's part table that makes the database change
// the record itself does not make the form stale.
#include "formtestutil.h"
#include "demowindows.h"

#include "bizlogictestenv.h"
#include "guilogictestenv.h"

#include "baseguilogic.h"
#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "containers/basebuttons.h"
#include "dbutils.h"
#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "fieldframes/basefieldframe.h"
#include "guihelper.h"
#include "guilogichelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"
#include "parttable/parttablewidget.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"

#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectitem.h"
#include "scripthelper.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QAction>
#include <QScopeGuard>
#include <QToolBar>
#include <QtTest>

#include <functional>

typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

// The rows of a part table as the user sees them: "id:link:value" with the
// value of the field given.
QStringList shownLines(BaseTable *table, const QString &field)
{
    BaseTableModel *model = table->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << QStringLiteral("%1:%2:%3")
                    .arg(model->rowId(row))
                    .arg(model->itemValue(row, QStringLiteral("Ссылка")).toULongLong())
                    .arg(model->itemValue(row, field).toString());
    return rows;
}

} // namespace

using namespace zvdemowindows;

class TestDbFormReread : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase db;

    QString value(const QString &sql) { return db.query(sql).value(0); }
    QStringList column(const QString &sql) { return db.query(sql); }

    static void setField(BaseDataSource *source, const char *alias, const QVariant &value)
    {
        FieldInfo info;
        info.fieldMetaAlias = QString::fromUtf8(alias);
        info.currentValue = value;
        info.currentView = value.toString();
        info.valid = true;
        source->updateField(info);
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(startUp(db, this, &error), qPrintable(error));
        if (!guiHelper)
            guiHelper = new GuiHelper();
    }

    void cleanup()
    {
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        closeForms(db);
    }

    // The storekeeper changed two lines of an open order (9 and 8, not yet
    // saved) when the administrator committed it: "Да" to the question
    // shows the stored lines (5 and 6), nothing changed, and no command on
    // the lines of a committed order; "Нет" keeps what he typed.
    void rereadShowsTheStoredLines_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Да") << 1;
        QTest::newRow("Нет") << 0;
    }

    void rereadShowsTheStoredLines()
    {
        QFETCH(int, answer);
        QVERIFY(db.runSql(QStringLiteral(
            "INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES "
            "(71, 'З-0071', DATE '2026-02-01', 1, false);"
            "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES "
            "(71, 1, 2, 5, 10), (71, 2, 3, 6, 10)")));
        const auto drop = qScopeGuard([this]() {
            db.runSql(QStringLiteral("DELETE FROM s_content.part_order_lines WHERE link = 71;"
                                     "DELETE FROM s_content.func_orders WHERE id = 71"));
        });
        const QString linesSql = QStringLiteral("SELECT id || ':' || link || ':' || quantity FROM "
                                                "s_content.part_order_lines WHERE link = 71 ORDER BY serialNumber");
        const QStringList stored = column(linesSql);
        QCOMPARE(stored.size(), 2);
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        zvbizlogictest::MessageRecorder messages;
        const auto unrelay = qScopeGuard(relaySaves());
        ObjectWidget *form = openRecord(table(QStringLiteral("Заказы"), "function_table"), 71);
        QVERIFY(form);
        form->getWidget()->resize(900, 600);
        form->getWidget()->show();
        BaseController *controller = recordController(form);
        QVERIFY(controller);
        PartTableWidget *part = objectsOf<PartTableWidget>(form).value(0);
        QVERIFY(part && part->getTable() && part->getDataSource());
        BaseTable *lines = part->getTable();
        BaseDataSource *lineSource = part->getDataSource();
        QCOMPARE(shownLines(lines, QStringLiteral("Количество")), stored);
        QVERIFY(part->getAction(QStringLiteral("actionAdd"))->isEnabled());
        // The two quantities changed as the table's line commit reports them.
        QStringList typed = stored;
        for (int row = 0; row < 2; ++row) {
            const DBSerial id = lines->model()->rowId(row);
            const int quantity = row == 0 ? 9 : 8;
            lineSource->setItemValue(lineSource->getRowByItemId(id, false), QStringLiteral("Количество"), quantity);
            lineSource->setItemPointerStateChanged(id);
            typed[row] = typed.at(row).section(QLatin1Char(':'), 0, 1) + QStringLiteral(":%1").arg(quantity);
        }
        lineSource->refresh();
        QCOMPARE(shownLines(lines, QStringLiteral("Количество")), typed);

        // The administrator commits the order meanwhile.
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.func_orders SET committed = true WHERE id = 71")));
        messages.answer = answer;
        controller->forceSave();
        QCOMPARE(messages.questions.size(), 1);
        QVERIFY(messages.questions.first().startsWith(QStringLiteral("Данные формы устарели!")));
        QCOMPARE(column(linesSql), stored);
        if (answer == 1) {
            QCOMPARE(shownLines(lines, QStringLiteral("Количество")), stored);
            QVERIFY(!controller->getMainDataSource()->getDataChanged());
            QVERIFY(!lineSource->getDataChanged());
            // The stored order is committed: the storekeeper may not change
            // its lines any more.
            QVERIFY(controller->getIsReadOnly());
            for (const char *action : {"actionAdd", "actionCopy", "actionEdit", "actionDelete"})
                QVERIFY2(!part->getAction(QString::fromLatin1(action))->isEnabled(), action);
        } else {
            QCOMPARE(shownLines(lines, QStringLiteral("Количество")), typed);
            // The form as he had it: the other user's commit is not his
            // form's, nor are the commands of a committed order.
            const auto formMark = [controller]() {
                return controller->getMainDataSource()->getObjectDataUnit()->getObjectFieldValue(
                    QStringLiteral("Зафиксирован"), 0);
            };
            QCOMPARE(formMark().toBool(), false);
            QVERIFY(!controller->getIsReadOnly());
            QVERIFY(part->getAction(QStringLiteral("actionAdd"))->isEnabled());
            // Saved knowingly, the write is refused for the commit, and the
            // form still shows his own mark.
            messages.errors.clear();
            controller->forceSave();
            QCOMPARE(column(linesSql), stored);
            QCOMPARE(value(QStringLiteral("SELECT committed FROM s_content.func_orders WHERE id = 71")),
                     QStringLiteral("t"));
            QVERIFY2(messages.errors.join(QLatin1Char('\n')).contains(QStringLiteral("EDITCOMMIT")),
                     qPrintable(messages.errors.join(QLatin1Char('\n'))));
            QCOMPARE(formMark().toBool(), false);
            QCOMPARE(shownLines(lines, QStringLiteral("Количество")), typed);
        }
        zvformtest::savePng(form->getWidget(), QStringLiteral("formreread-order-%1").arg(answer));
    }

    // A new order stored by its first save offers what a stored one does:
    // "Печать" and "В избранное" stay on its bar, for either user.
    void firstSaveKeepsPrintingAndFavourites_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::newRow("administrator") << quint64(zvbizlogictest::adminId);
        QTest::newRow("storekeeper") << quint64(zvbizlogictest::storekeeperId);
    }

    void firstSaveKeepsPrintingAndFavourites()
    {
        QFETCH(quint64, user);
        zvbizlogictest::setUser(user);
        zvbizlogictest::MessageRecorder messages;
        const auto unrelay = qScopeGuard(relaySaves());
        const auto drop = qScopeGuard([this]() {
            db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE number = 'N-0077'"));
        });
        ObjectWidget *form = openRecord(table(QStringLiteral("Заказы"), "function_table"), 0);
        QVERIFY(form);
        form->getWidget()->resize(900, 600);
        form->getWidget()->show();
        BaseController *controller = recordController(form);
        QVERIFY(controller);
        const auto shown = [form](const char *name) {
            for (BaseToolButton *button : objectsOf<BaseToolButton>(form)) {
                if (button->getObjectName() == QString::fromUtf8(name))
                    return button->getWidget() && !button->getWidget()->isHidden();
            }
            return false;
        };
        QVERIFY(shown("КнопкаПечати"));
        QVERIFY(shown("КнопкаИзбранного"));
        BaseDataSource *order = controller->getMainDataSource();
        setField(order, "Номер", QStringLiteral("N-0077"));
        setField(order, "Дата", QDate(2026, 3, 1));
        FieldInfo organization;
        organization.fieldMetaAlias = QStringLiteral("Организация");
        organization.currentValue = QVariant::fromValue<DBSerial>(1);
        organization.currentView = QStringLiteral("ООО «Ромашка»");
        organization.valid = true;
        order->updateField(organization);
        controller->forceSave();
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join(QLatin1Char('\n'))));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_content.func_orders WHERE number = 'N-0077'")),
                 QStringLiteral("1"));
        QVERIFY(order->getObjectInfo().objectId != 0);
        QVERIFY(controller->getFeature(QStringLiteral("showPrintButtons")));
        QVERIFY(controller->getFeature(QStringLiteral("useFavorites")));
        QVERIFY(shown("КнопкаПечати"));
        QVERIFY(shown("КнопкаИзбранного"));
        zvformtest::savePng(form->getWidget(), QStringLiteral("formreread-first-save-%1").arg(user));
    }

    // The administrator adds the role with all rights as a line of the
    // storekeeper's form (stored at once; the database marks the user
    // "Администратор", which changes the record under the form). The line
    // was the form's own write: the next "Сохранить" stores without asking.
    // A change by another client, before the line or after it, still makes
    // the form stale: the question is asked and nothing is stored.
    void ownRoleLineLeavesTheFormCurrent_data()
    {
        QTest::addColumn<QString>("otherChange");
        QTest::newRow("only the form's line") << QString();
        QTest::newRow("the form's line deleted again") << QStringLiteral("deleted");
        QTest::newRow("the delete rolled back by its caller") << QStringLiteral("deleted rolledBack");
        QTest::newRow("another client after the deleted line") << QStringLiteral("deleted after");
        QTest::newRow("another client after the rolled back delete") << QStringLiteral("deleted rolledBack after");
        QTest::newRow("another client before the line") << QStringLiteral("before");
        QTest::newRow("another client after the line") << QStringLiteral("after");
    }

    void ownRoleLineLeavesTheFormCurrent()
    {
        QFETCH(QString, otherChange);
        zvbizlogictest::MessageRecorder messages;
        messages.answer = 0;
        const auto unrelay = qScopeGuard(relaySaves());
        const QString superRole = value(QStringLiteral(
            "SELECT id FROM s_service.access_role WHERE super_role ORDER BY id LIMIT 1"));
        QVERIFY(!superRole.isEmpty());
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_service.access_roles_user_rel WHERE id_user = 2 "
                                      "AND id_role = %1").arg(superRole)),
                 QStringLiteral("0"));
        QCOMPARE(value(QStringLiteral("SELECT is_admin FROM s_content.dict_users WHERE id = 2")), QStringLiteral("f"));
        const auto restore = qScopeGuard([this, superRole]() {
            db.runSql(QStringLiteral("DELETE FROM s_service.access_roles_user_rel WHERE id_user = 2 AND id_role = %1;"
                                     "UPDATE s_content.dict_users SET name = 'Кладовщик' WHERE id = 2")
                          .arg(superRole));
        });
        ObjectWidget *form = openRecord(table(QStringLiteral("Пользователи"), "dict_table"), 2);
        QVERIFY(form);
        form->getWidget()->resize(900, 700);
        form->getWidget()->show();
        BaseController *controller = recordController(form);
        QVERIFY(controller);
        BaseDataSource *user = controller->getMainDataSource();
        PartTableWidget *part = qobject_cast<PartTableWidget *>(form->findObjectInChildObjects(
            QStringLiteral("partTableWidget_РолиПользователя"), QStringLiteral("*"), QStringLiteral(".")));
        QVERIFY(part && part->getDataSource());
        BaseDataSource *roles = part->getDataSource();
        QVERIFY(!roles->isUsingItemsBuffer());
        const QString renamed = QStringLiteral("UPDATE s_content.dict_users SET name = 'Кладовщик Петров' WHERE id = 2");
        if (otherChange == QLatin1String("before"))
            QVERIFY(db.runSql(renamed));

        // The line as the part table stores a new one.
        ObjectItem line;
        line.id = 0;
        ObjectItem::DataField link;
        link.setValue(QVariant::fromValue<quint64>(2));
        link.setValid(true);
        line.setDataField(QStringLiteral("Ссылка"), link);
        ObjectItem::DataField role;
        role.setValue(QVariant::fromValue<quint64>(superRole.toULongLong()));
        role.setValid(true);
        line.setDataField(QStringLiteral("Роль"), role);
        roles->saveObjectItem(&line);
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_service.access_roles_user_rel WHERE id_user = 2 "
                                      "AND id_role = %1").arg(superRole)),
                 QStringLiteral("1"));
        QCOMPARE(value(QStringLiteral("SELECT is_admin FROM s_content.dict_users WHERE id = 2")), QStringLiteral("t"));
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join(QLatin1Char('\n'))));
        if (otherChange == QLatin1String("after"))
            QVERIFY(db.runSql(renamed));
        const bool deleted = otherChange.startsWith(QLatin1String("deleted"));
        // The delete inside a transaction of a caller that then takes it
        // back: the line and the flag stay as the form read them.
        const bool rolledBack = otherChange.contains(QLatin1String("rolledBack"));
        if (deleted) {
            // "Удалить" on that line, "Да": the database takes the flag back,
            // again under the form by its own line.
            BaseTable *table = part->getTable();
            QVERIFY(table);
            const QString lineId = value(QStringLiteral("SELECT id FROM s_content.part_user_roles WHERE link = 2 "
                                                        "AND role_id = %1").arg(superRole));
            QVERIFY(!lineId.isEmpty());
            roles->refresh();
            int row = -1;
            for (int at = 0; at < table->model()->rowCount(); ++at) {
                if (QString::number(table->model()->rowId(at)) == lineId)
                    row = at;
            }
            QVERIFY(row >= 0);
            table->setRowIsCurrent(row);
            QCOMPARE(QString::number(table->getCurrentRowId()), lineId);
            messages.answer = 1;
            if (rolledBack)
                QVERIFY(dbUtils->startTransaction());
            part->getAction(QStringLiteral("actionDelete"))->trigger();
            if (rolledBack)
                QVERIFY(dbUtils->rollbackTransaction());
            QCOMPARE(messages.questions.size(), 1);
            messages.questions.clear();
            messages.answer = 0;
            QCOMPARE(value(QStringLiteral("SELECT count(*) FROM s_service.access_roles_user_rel WHERE id_user = 2 "
                                          "AND id_role = %1").arg(superRole)),
                     rolledBack ? QStringLiteral("1") : QStringLiteral("0"));
            QCOMPARE(value(QStringLiteral("SELECT is_admin FROM s_content.dict_users WHERE id = 2")),
                     rolledBack ? QStringLiteral("t") : QStringLiteral("f"));
            QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join(QLatin1Char('\n'))));
            if (otherChange.endsWith(QLatin1String("after")))
                QVERIFY(db.runSql(renamed));
        }
        const bool current = otherChange.isEmpty() || otherChange == QLatin1String("deleted")
                             || otherChange == QLatin1String("deleted rolledBack");
        const bool flagSet = !deleted || rolledBack;

        setField(user, "Наименование", QStringLiteral("Кладовщик Иванов"));
        controller->forceSave();
        const QString stored = value(QStringLiteral("SELECT name FROM s_content.dict_users WHERE id = 2"));
        if (current) {
            QVERIFY2(messages.questions.isEmpty(), qPrintable(messages.questions.join(QLatin1Char('\n'))));
            QCOMPARE(stored, QStringLiteral("Кладовщик Иванов"));
            QVERIFY(!user->getDataChanged());
            // The flag the roles make stays as the database set it, and the
            // form shows it so: its editor holds the stored value.
            QCOMPARE(value(QStringLiteral("SELECT is_admin FROM s_content.dict_users WHERE id = 2")),
                     flagSet ? QStringLiteral("t") : QStringLiteral("f"));
            FieldEdit *flag = nullptr;
            for (BaseFieldFrame *frame : objectsOf<BaseFieldFrame>(form))
                for (const FieldEditPointer &pointer : frame->getFieldEdits())
                    if (auto *edit = qobject_cast<FieldEdit *>(pointer))
                        if (edit->getFieldMetaAlias() == QStringLiteral("Администратор"))
                            flag = edit;
            QVERIFY(flag);
            QCOMPARE(flag->getValue().toBool(), flagSet);
            QCOMPARE(user->getObjectDataUnit()->getObjectFieldValue(QStringLiteral("Администратор"), 0).toBool(),
                     flagSet);
        } else {
            QCOMPARE(messages.questions.size(), 1);
            QVERIFY(messages.questions.first().startsWith(QStringLiteral("Данные формы устарели!")));
            QCOMPARE(stored, QStringLiteral("Кладовщик Петров"));
        }
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join(QLatin1Char('\n'))));
    }

    // The storekeeper's record in the users' form, read again after another
    // user's change: "Роли пользователя" shows this user's roles only, and
    // deleting the current line deletes one of them, never another user's.
    void rereadPartTableShowsItsOwnRecordsLines()
    {
        zvbizlogictest::MessageRecorder messages;
        const auto unrelay = qScopeGuard(relaySaves());
        const QString rolesSql = QStringLiteral(
            "SELECT id || ':' || link || ':' || role_id FROM s_content.part_user_roles WHERE link = %1 ORDER BY id");
        const QStringList adminRoles = column(rolesSql.arg(1));
        QVERIFY(!adminRoles.isEmpty());
        const QStringList storekeeperRoles = column(rolesSql.arg(2));
        QVERIFY(!storekeeperRoles.isEmpty());
        const auto restore = qScopeGuard([this, storekeeperRoles]() {
            for (const QString &line : storekeeperRoles)
                db.runSql(QStringLiteral("INSERT INTO s_service.access_roles_user_rel (id_user, id_role) SELECT 2, %1 "
                                         "WHERE NOT EXISTS (SELECT 1 FROM s_service.access_roles_user_rel "
                                         "WHERE id_user = 2 AND id_role = %1)")
                              .arg(line.section(QLatin1Char(':'), 2)));
            db.runSql(QStringLiteral("UPDATE s_content.dict_users SET name = 'Кладовщик' WHERE id = 2"));
        });
        ObjectWidget *form = openRecord(table(QStringLiteral("Пользователи"), "dict_table"), 2);
        QVERIFY(form);
        form->getWidget()->resize(900, 700);
        form->getWidget()->show();
        BaseController *controller = recordController(form);
        QVERIFY(controller);
        BaseDataSource *user = controller->getMainDataSource();
        PartTableWidget *part = qobject_cast<PartTableWidget *>(form->findObjectInChildObjects(
            QStringLiteral("partTableWidget_РолиПользователя"), QStringLiteral("*"), QStringLiteral(".")));
        QVERIFY(part && part->getTable());
        BaseTable *roles = part->getTable();
        QCOMPARE(shownLines(roles, QStringLiteral("Роль")), storekeeperRoles);

        // Another user renames him meanwhile: "Да" reads the form again.
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_users SET name = 'Кладовщик Петров' WHERE id = 2")));
        setField(user, "Наименование", QStringLiteral("Кладовщик Сидоров"));
        messages.answer = 1;
        controller->forceSave();
        QCOMPARE(messages.questions.size(), 1);
        QVERIFY(messages.questions.first().startsWith(QStringLiteral("Данные формы устарели!")));
        QCOMPARE(value(QStringLiteral("SELECT name FROM s_content.dict_users WHERE id = 2")),
                 QStringLiteral("Кладовщик Петров"));
        QCOMPARE(user->getObjectDataUnit()->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString(),
                 QStringLiteral("Кладовщик Петров"));
        QCOMPARE(shownLines(roles, QStringLiteral("Роль")), storekeeperRoles);

        // "Удалить" on the current line deletes his own line, never the
        // administrator's.
        const QString current = storekeeperRoles.first().section(QLatin1Char(':'), 0, 0);
        roles->setCurrentObjectId(current.toULongLong(), 0);
        QCOMPARE(QString::number(roles->getCurrentRowId()), current);
        messages.questions.clear();
        messages.answer = 1;
        part->getAction(QStringLiteral("actionDelete"))->trigger();
        QCOMPARE(column(rolesSql.arg(1)), adminRoles);
        QCOMPARE(column(rolesSql.arg(2)), storekeeperRoles.mid(1));
        zvformtest::savePng(form->getWidget(), QStringLiteral("formreread-user"));
    }
};

QTEST_MAIN(TestDbFormReread)
#include "tst_db_formreread.moc"
