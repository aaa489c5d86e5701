// The access-rights frame on the demo database, in a role form of its own
// (a data window with the role's data source and controller): the
// storekeeper's rights shown by entity type (partially checked where only
// some objects have the action) and by object, the select-all rules, a
// type's action granted to every object of the type, the save writing the
// role's rows of s_service.access_objects (the rows the translator
// applies) and keeping the rows the frame does not show, and an insert the
// database refuses: the old rows stay, the error is shown, the form stays
// changed. A PNG of the frame is kept.
#include "widgetpluginsenv.h"

#include "bizlogictestenv.h"
#include "datasource/basedatasource.h"
#include "testdatabase.h"

#include "dbutils.h"
#include "fieldedits/fieldedit.h"
#include "objecthelper.h"
#include "objectdatahelper.h"

#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace zvwidgettest;

namespace {

const char roleForm[] =
    "<widget class=\"baseDataWindow\" name=\"ФормаРоли\">"
    "<property name=\"mainDataSourceTemplate\"><string>Роль</string></property>"
    "<property name=\"mainControllerTemplate\"><string>КонтроллерРоли</string></property>"
    "<widget class=\"accessRightsVirtualPartTableFrame\" name=\"ПраваРоли\"/>"
    "<dataSource class=\"baseDataSource\" name=\"Роль\"/>"
    "<controller class=\"baseController\" name=\"КонтроллерРоли\">"
    "<property name=\"mainDataSourceObjectName\"><string>Роль</string></property></controller>"
    "</widget>";

QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    }
    return nullptr;
}

QTreeWidgetItem *topLevel(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// The object item of that object name (the key stored in the register).
QTreeWidgetItem *objectItem(QTreeWidget *tree, const QString &type, const QString &objectName)
{
    QTreeWidgetItem *typeItem = topLevel(tree, type);
    for (int i = 0; typeItem && i < typeItem->childCount(); ++i) {
        if (typeItem->child(i)->data(0, Qt::UserRole).toString() == objectName)
            return typeItem->child(i);
    }
    return nullptr;
}

} // namespace

class TestDbAccessRightsFrame : public QObject
{
    Q_OBJECT

    zvtest::TestDatabase m_db;
    ObjectWidget *form = nullptr;
    BaseDataSource *source = nullptr;
    ObjectWidget *frame = nullptr;
    QTreeWidget *objects = nullptr;
    QTreeWidget *actions = nullptr;

    QString count(const QString &where)
    {
        return m_db.query(QStringLiteral("SELECT count(*) FROM s_service.access_objects o JOIN s_service.access_actions a "
                                         "ON a.id = o.id_action WHERE o.id_role = 2 AND %1")
                              .arg(where))
            .value(0);
    }
    QTreeWidgetItem *action(const QString &name) { return child(actions->topLevelItem(0), name); }
    void save() { QVERIFY(QMetaObject::invokeMethod(frame, "updateDataAfterSave", Q_ARG(ObjectPropertyList, {}))); }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        initGlobals();
        if (!ObjectBaseCreator::getObjectCreator(QStringLiteral("accessRightsVirtualPartTableFrame"))) {
            ObjectWidgetCreator *creator = loadCreator(QStringLiteral("accessrightsvirtualparttableframe"));
            QVERIFY(creator);
            ObjectWidgetCreator::addObjectWidgetCreator(creator);
        }
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        form = zvformtest::buildForm(QString::fromUtf8(roleForm));
        QVERIFY(form);
        source = qobject_cast<BaseDataSource *>(form->findObjectInChildObjects(QStringLiteral("Роль")));
        frame = qobject_cast<ObjectWidget *>(form->findObjectInAllChildObjects(QStringLiteral("ПраваРоли")));
        QVERIFY(source && frame);
        source->setObjectInfo(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 2));
        source->setParentObjectInfo(zvbizlogictest::dictionary(QStringLiteral("Роли")));
        form->refreshWidget();
        frame->refreshWidget();
        objects = frame->getWidget()->findChild<QTreeWidget *>(QStringLiteral("objectsTreeWidget"));
        actions = frame->getWidget()->findChild<QTreeWidget *>(QStringLiteral("listActions"));
        QVERIFY(objects && actions);
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void showsTheRoleByTypeAndObject()
    {
        QStringList types;
        for (int i = 0; i < objects->topLevelItemCount(); ++i)
            types << objects->topLevelItem(i)->text(0);
        QCOMPARE(types, (QStringList{"Справочники", "Регистры сведений", "Функциональные задачи", "Процедуры",
                                     "Элементы меню", "Отчеты", "Функциональные особенности"}));
        // A type: its actions, partially checked where some objects have them.
        objects->setCurrentItem(topLevel(objects, QStringLiteral("Справочники")));
        QCOMPARE(actions->topLevelItemCount(), 1);
        QCOMPARE(actions->topLevelItem(0)->text(0), QStringLiteral("Выбрать все"));
        QCOMPARE(actions->topLevelItem(0)->childCount(), 8);
        QVERIFY(action(QStringLiteral("Чтение")));
        QCOMPARE(action(QStringLiteral("Чтение"))->checkState(0), Qt::PartiallyChecked);
        // An object: the goods are read and viewed, nothing else.
        objects->setCurrentItem(objectItem(objects, QStringLiteral("Справочники"), QStringLiteral("dict_goods")));
        QCOMPARE(action(QStringLiteral("Чтение"))->checkState(0), Qt::Checked);
        QCOMPARE(action(QStringLiteral("Просмотр"))->checkState(0), Qt::Checked);
        QCOMPARE(action(QStringLiteral("Добавление"))->checkState(0), Qt::Unchecked);
        QCOMPARE(actions->topLevelItem(0)->checkState(0), Qt::Unchecked);
        frame->getWidget()->resize(760, 420);
        savePng(frame->getWidget(), QStringLiteral("accessrightsframe-goods"));
    }

    // Granting the last unchecked action of a type checks "Выбрать все", and
    // the other actions stay as they were: one granted to some of the
    // type's objects is not granted to all of them on the way.
    void grantingOneActionOfATypeGrantsNoOther()
    {
        objects->setCurrentItem(topLevel(objects, QStringLiteral("Регистры сведений")));
        QTreeWidgetItem *all = actions->topLevelItem(0);
        QTreeWidgetItem *granted = nullptr;
        QStringList partly;
        for (int i = 0; i < all->childCount(); ++i) {
            QTreeWidgetItem *item = all->child(i);
            if (item->checkState(0) == Qt::Unchecked)
                granted = granted ? granted : item;
            else if (item->checkState(0) == Qt::PartiallyChecked)
                partly << item->text(0);
        }
        // The demo's storekeeper reads and changes some registers and
        // deletes in none.
        QVERIFY(granted && !partly.isEmpty());
        int unchecked = 0;
        for (int i = 0; i < all->childCount(); ++i)
            unchecked += all->child(i)->checkState(0) == Qt::Unchecked ? 1 : 0;
        QCOMPARE(unchecked, 1);
        QStringList registers;
        for (int i = 0; i < objects->currentItem()->childCount(); ++i)
            registers << QLatin1Char('\'') + objects->currentItem()->child(i)->data(0, Qt::UserRole).toString()
                             + QLatin1Char('\'');
        const QString rowsOf = QStringLiteral("a.name_full = '%1' AND o.access AND o.nameentity IN (%2)")
                                   .arg(QStringLiteral("%1"), registers.join(QLatin1Char(',')));
        const QString before = count(rowsOf.arg(partly.first()));
        granted->setCheckState(0, Qt::Checked);
        QCOMPARE(all->checkState(0), Qt::Checked);
        for (const QString &name : qAsConst(partly))
            QCOMPARE(action(name)->checkState(0), Qt::PartiallyChecked);
        save();
        QCOMPARE(count(rowsOf.arg(partly.first())), before);
        QVERIFY(count(rowsOf.arg(granted->text(0))).toInt() > 0);
    }

    void selectAllAndSaving()
    {
        QSignalSpy changed(frame, SIGNAL(dataChanged(bool)));
        objects->setCurrentItem(objectItem(objects, QStringLiteral("Справочники"), QStringLiteral("dict_users")));
        QTreeWidgetItem *all = actions->topLevelItem(0);
        QCOMPARE(all->checkState(0), Qt::Unchecked);
        all->setCheckState(0, Qt::Checked);
        for (int i = 0; i < all->childCount(); ++i)
            QCOMPARE(all->child(i)->checkState(0), Qt::Checked);
        // Unchecking one action unchecks select-all and leaves the others.
        action(QStringLiteral("Удаление объекта"))->setCheckState(0, Qt::Unchecked);
        QCOMPARE(all->checkState(0), Qt::Unchecked);
        QCOMPARE(action(QStringLiteral("Чтение"))->checkState(0), Qt::Checked);
        QCOMPARE(changed.count(), 9);
        QVERIFY(changed.last().at(0).toBool());
        QVERIFY(source->getDataChanged());

        const QString partRights = count(QStringLiteral("o.nameentity = 'part_order_lines'"));
        save();
        QCOMPARE(count(QStringLiteral("o.nameentity = 'dict_users' AND o.access")), QStringLiteral("7"));
        QCOMPARE(count(QStringLiteral("o.nameentity = 'dict_users' AND NOT o.access AND a.abbreviation = 'REMOVE'")),
                 QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("o.nameentity = 'dict_goods' AND o.access")), QStringLiteral("2"));
        // Rights the frame does not show stay.
        QCOMPARE(count(QStringLiteral("o.nameentity = 'part_order_lines'")), partRights);
        QVERIFY(!changed.last().at(0).toBool());
        QVERIFY(!source->getDataChanged());

        // A type's action granted to every object of the type.
        objects->setCurrentItem(topLevel(objects, QStringLiteral("Отчеты")));
        QCOMPARE(action(QStringLiteral("Просмотр"))->checkState(0), Qt::Checked); // the one report is viewed
        objects->setCurrentItem(topLevel(objects, QStringLiteral("Процедуры")));
        QCOMPARE(action(QStringLiteral("Просмотр"))->checkState(0), Qt::PartiallyChecked);
        action(QStringLiteral("Просмотр"))->setCheckState(0, Qt::Checked);
        QCOMPARE(actions->topLevelItem(0)->checkState(0), Qt::Checked);
        save();
        QCOMPARE(count(QStringLiteral("a.abbreviation = 'VIEW' AND o.access AND o.nameentity IN "
                                      "(SELECT name_short FROM s_content_meta.t_procedure)")),
                 m_db.query(QStringLiteral("SELECT count(*) FROM s_content_meta.t_procedure")).value(0));
    }

    void aRefusedInsertKeepsTheOldRows()
    {
        zvbizlogictest::MessageRecorder messages;
        const QString rows = count(QStringLiteral("true"));
        QVERIFY(m_db.runSql(QStringLiteral(
            "CREATE FUNCTION public.test_refuse_insert() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN RAISE EXCEPTION 'refused'; END$$; "
            "CREATE TRIGGER test_refuse_insert BEFORE INSERT ON s_service.access_objects "
            "FOR EACH ROW EXECUTE FUNCTION public.test_refuse_insert();")));
        objects->setCurrentItem(objectItem(objects, QStringLiteral("Справочники"), QStringLiteral("dict_users")));
        action(QStringLiteral("Чтение"))->setCheckState(0, Qt::Unchecked);
        save();
        QVERIFY(m_db.runSql(QStringLiteral("DROP TRIGGER test_refuse_insert ON s_service.access_objects; "
                                           "DROP FUNCTION public.test_refuse_insert();")));
        QCOMPARE(count(QStringLiteral("true")), rows);
        QCOMPARE(count(QStringLiteral("o.nameentity = 'dict_users' AND o.access")), QStringLiteral("7"));
        QVERIFY2(messages.errors.join(QLatin1Char('|')).contains(QStringLiteral("Ошибка сохранения(1)!")),
                 qPrintable(messages.errors.join(QLatin1Char('|'))));
        QVERIFY(source->getDataChanged());
        // The record's save resetting the form's state: the frame marks it again.
        source->setDataChanged(false);
        QVERIFY(source->getDataChanged());
        // Saved again once the database takes it.
        save();
        QCOMPARE(count(QStringLiteral("o.nameentity = 'dict_users' AND o.access")), QStringLiteral("6"));
        QVERIFY(!source->getDataChanged());
    }

    // The role's stored rows cannot be read (the session lost, a timeout):
    // nothing is written from the empty read. Written, the new rows went in
    // beside the old ones, and a right withdrawn stayed granted by its old
    // row while the save was told done.
    void aFailedReadOfTheStoredRowsWritesNothing()
    {
        zvbizlogictest::MessageRecorder messages;
        const QString rows = count(QStringLiteral("true"));
        const QString readers = count(QStringLiteral("o.nameentity = 'dict_users' AND o.access"));
        const QString view = QStringLiteral(
            "CREATE OR REPLACE VIEW s_content.reg_access_objects AS "
            "SELECT id, uuid, nameentity AS object_name, id_role AS role_id, id_action AS action_id, access, "
            "id_filter AS filter_id, xmin FROM s_service.access_objects%1");
        QVERIFY(m_db.runSql(QStringLiteral("CREATE FUNCTION public.test_refuse_read() RETURNS boolean LANGUAGE plpgsql "
                                           "AS $$BEGIN RAISE EXCEPTION 'refused'; END$$; ")
                            + view.arg(QStringLiteral(" WHERE public.test_refuse_read()"))));
        const auto restore = qScopeGuard([&]() {
            m_db.runSql(view.arg(QString()) + QStringLiteral("; DROP FUNCTION public.test_refuse_read();"));
        });
        objects->setCurrentItem(objectItem(objects, QStringLiteral("Справочники"), QStringLiteral("dict_users")));
        QTreeWidgetItem *reading = action(QStringLiteral("Чтение"));
        reading->setCheckState(0, reading->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        save();
        QCOMPARE(count(QStringLiteral("true")), rows);
        QCOMPARE(count(QStringLiteral("o.nameentity = 'dict_users' AND o.access")), readers);
        QVERIFY2(messages.errors.join(QLatin1Char('|')).contains(QStringLiteral("Ошибка сохранения(1)!")),
                 qPrintable(messages.errors.join(QLatin1Char('|'))));
        QVERIFY(source->getDataChanged());
        reading->setCheckState(0, reading->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    // Without a data unit of the register nothing is written and nothing
    // is shown: the save is told done (dataChanged false), not refused for
    // want of rights.
    void noRegisterWritesNothingAndTellsNoRefusal()
    {
        zvbizlogictest::MessageRecorder messages;
        const QString rows = count(QStringLiteral("true"));
        const QString readers = count(QStringLiteral("o.nameentity = 'dict_users' AND o.access"));
        const QString rename = QStringLiteral("UPDATE s_content_meta.t_table SET alias = '%1' WHERE id = 5304");
        QVERIFY(m_db.runSql(rename.arg(QStringLiteral("ДоступКОбъектамНет"))));
        objectHelper->clearObjectCaches();
        const auto restore = qScopeGuard([&]() {
            m_db.runSql(rename.arg(QStringLiteral("ДоступКОбъектам")));
            objectHelper->clearObjectCaches();
        });
        QVERIFY(!objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("РегистрСведений.ДоступКОбъектам"), true));
        objects->setCurrentItem(objectItem(objects, QStringLiteral("Справочники"), QStringLiteral("dict_users")));
        QTreeWidgetItem *reading = action(QStringLiteral("Чтение"));
        reading->setCheckState(0, reading->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        QVERIFY(source->getDataChanged());
        QSignalSpy changed(frame, SIGNAL(dataChanged(bool)));
        save();
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join(QLatin1Char('|'))));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first(), QVariant(false));
        QCOMPARE(count(QStringLiteral("true")), rows);
        QCOMPARE(count(QStringLiteral("o.nameentity = 'dict_users' AND o.access")), readers);
        reading->setCheckState(0, reading->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    // The filter cell of an object's action opens "Выбор фильтра" with the
    // filter link's editor holding the cell's filter: Cancel changes
    // nothing, OK puts the chosen filter into the cell and the right (saved
    // as the row's "Фильтр"); the action's check box stays as it was.
    void aFilterChosenInTheDialog()
    {
        objects->setCurrentItem(objectItem(objects, QStringLiteral("Справочники"), QStringLiteral("dict_goods")));
        QTreeWidgetItem *read = action(QStringLiteral("Чтение"));
        QVERIFY(read);
        const Qt::CheckState checkState = read->checkState(0);
        const QString cellText = read->text(1);
        QSignalSpy changed(frame, SIGNAL(dataChanged(bool)));
        QString title, chosenView;
        QVariant shownValue;
        const auto answer = [&](bool accept) {
            QTimer::singleShot(0, [&, accept]() {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                title = dialog->windowTitle();
                if (FieldEdit *edit = dialog->findChild<FieldEdit *>()) {
                    shownValue = edit->getValue();
                    edit->setValue(QVariant::fromValue<quint64>(7));
                    chosenView = edit->getView();
                }
                if (accept)
                    dialog->accept();
                else
                    dialog->reject();
            });
        };
        answer(false);
        emit actions->itemActivated(read, 1);
        QCOMPARE(title, QStringLiteral("Выбор фильтра"));
        QCOMPARE(read->text(1), cellText);
        QCOMPARE(read->data(1, Qt::UserRole).toULongLong(), quint64(0));
        QCOMPARE(changed.count(), 0);
        // A click on the action's name (column 0) opens nothing.
        title.clear();
        answer(false);
        emit actions->itemActivated(read, 0);
        QApplication::processEvents();
        QVERIFY(title.isEmpty());

        answer(true);
        emit actions->itemActivated(read, 1);
        QCOMPARE(read->data(1, Qt::UserRole).toULongLong(), quint64(7));
        QCOMPARE(read->text(1), chosenView);
        QCOMPARE(read->checkState(0), checkState);
        QCOMPARE(changed.count(), 1);
        QVERIFY(changed.last().at(0).toBool());
        save();
        QCOMPARE(count(QStringLiteral("o.nameentity = 'dict_goods' AND a.abbreviation = 'SELECT' AND o.id_filter = 7")),
                 QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("o.nameentity = 'dict_goods' AND o.id_filter IS NOT NULL")), QStringLiteral("1"));
        // The dialog opened again shows the filter now held.
        answer(false);
        emit actions->itemActivated(read, 1);
        QCOMPARE(shownValue.toULongLong(), quint64(7));
    }

    // Record ids are 64-bit: a role whose id lies past 2^32 shows and
    // saves its own rights. Cut to 32 bits the id 2^32 + 2 named the
    // storekeeper's role 2, whose rights the frame showed and rewrote.
    void aRoleOfAWideIdIsTheFormsOwn()
    {
        const QString wide = QStringLiteral("4294967298");
        const QString rowsOf = QStringLiteral("SELECT count(*) FROM s_service.access_objects WHERE id_role = %1");
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_service.access_role (id, name_full) VALUES (%1, 'Широкая')").arg(wide)));
        const auto restore = qScopeGuard([&]() {
            source->setObjectInfo(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 2));
            frame->refreshWidget();
            m_db.runSql(QStringLiteral("DELETE FROM s_service.access_role WHERE id = %1").arg(wide));
        });
        const QString storekeeper = m_db.query(rowsOf.arg(2)).value(0);
        source->setObjectInfo(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), wide.toULongLong()));
        frame->refreshWidget();
        // The new role may read nothing yet (the storekeeper reads the goods).
        objects->setCurrentItem(objectItem(objects, QStringLiteral("Справочники"), QStringLiteral("dict_goods")));
        QCOMPARE(action(QStringLiteral("Чтение"))->checkState(0), Qt::Unchecked);
        action(QStringLiteral("Чтение"))->setCheckState(0, Qt::Checked);
        save();
        QCOMPARE(m_db.query(rowsOf.arg(wide) + QStringLiteral(" AND access")).value(0), QStringLiteral("1"));
        QCOMPARE(m_db.query(rowsOf.arg(2)).value(0), storekeeper);
    }
};

QTEST_MAIN(TestDbAccessRightsFrame)
#include "tst_db_accessrightsvirtualparttableframe.moc"
