// In-place editing in the groups tree on the demo catalogue: a group added in
// place in a group carries a temporary id until it is saved, is written to
// PostgreSQL under that group on commit, and a rejected new row leaves the
// tree.
#include "formtestutil.h"

#include "bizlogictestenv.h"
#include "groupstreeenv.h"

#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "groupstree/basegroupstree.h"
#include "objectguihelper/objectguihelper.h"

#include "fieldshelper/fieldshelper.h"
#include "guihelper.h"
#include "hierarchicaltable.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "dbutils.h"
#include "modalanswer.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QtTest>

namespace {

const char secondConnection[] = "groupsTreeEdit";

QVariantList rowBySql(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(secondConnection)));
    QVariantList values;
    if (!query.exec(sql) || !query.next())
        return values;
    for (int i = 0; i < query.record().count(); ++i)
        values << query.value(i);
    return values;
}

// An empty group of that name under group 2, written by the second
// session; its id, or 0 (the test failed).
DBSerial insertGroupUnder2(const QString &name)
{
    QSqlQuery sql(QSqlDatabase::database(QLatin1String(secondConnection)));
    sql.prepare(QStringLiteral("INSERT INTO s_content.dict_catalogue (name, is_group, parent_id, serial_number) "
                               "VALUES (?, true, 2, 9) RETURNING id"));
    sql.addBindValue(name);
    if (!sql.exec() || !sql.next()) {
        QTest::qFail(qPrintable(sql.lastError().text()), __FILE__, __LINE__);
        return 0;
    }
    return sql.value(0).toULongLong();
}

} // namespace

class TestDbGroupsTreeEdit : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    // The groups tree of the demo catalogue with its data source, editing
    // in place.
    ObjectWidget *openTree(BaseGroupsTree **treeOut, bool directEdit = true)
    {
        ObjectWidget *root = zvformtest::buildForm(
            QString::fromUtf8("<widget class=\"baseBoxLayout\" name=\"form\">"
                              "<widget class=\"baseGroupsTree\" name=\"tree\"/>"
                              "<dataSource class=\"baseDataSource\" name=\"treeSource\"/></widget>"));
        if (!root)
            return nullptr;
        auto *tree = qobject_cast<BaseGroupsTree *>(root->findObjectInChildObjects(QStringLiteral("tree")));
        auto *source = qobject_cast<BaseDataSource *>(root->findObjectInChildObjects(QStringLiteral("treeSource")));
        if (!tree || !source)
            return root;
        ObjectBase::makeAutoConnections(tree, source, QString());
        tree->connectCallHandlers(false);
        source->connectCallHandlers(false);
        source->setObjectInfo(zvgroupstreetest::catalogueInfo());
        root->refreshObject();
        if (directEdit) {
            tree->tableFeaturesChanged(QStringList{QStringLiteral("hierarchical"), QStringLiteral("directedit")}, 0);
            tree->setEditMode(QStringLiteral("directedit"));
        }
        *treeOut = tree;
        return root;
    }

    // The tree in the list-hidden mode (every field of the records a
    // column), shown.
    ObjectWidget *openShownListTree(BaseGroupsTree **treeOut)
    {
        ObjectWidget *root = openTree(treeOut);
        if (!root || !*treeOut)
            return root;
        (*treeOut)->setListHiddenMode(true);
        root->getWidget()->resize(700, 400);
        root->getWidget()->show();
        return root;
    }

    // The first field of the tree's open new row set to name and the row
    // committed: PostgreSQL holds one group of that name, removed again so
    // the next case starts from the demo catalogue.
    static void nameAndCommitNewRow(BaseGroupsTree *tree, const QString &name)
    {
        auto *edit = qobject_cast<FieldEdit *>(tree->getFieldEdits().value(0));
        QVERIFY(edit);
        edit->setValue(name);
        QVERIFY(tree->commitAllRows(true, true, true));
        QCOMPARE(rowBySql(QString::fromUtf8("SELECT count(*) FROM s_content.dict_catalogue WHERE name = '%1'").arg(name))
                     .value(0)
                     .toInt(),
                 1);
        QSqlQuery(QSqlDatabase::database(QLatin1String(secondConnection)))
            .exec(QString::fromUtf8("DELETE FROM s_content.dict_catalogue WHERE name = '%1'").arg(name));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId, false), qPrintable(error));
        zvgroupstreetest::initEditingFormLayer();
        QVERIFY2(zvtest::openPlainConnection(m_db, QLatin1String(secondConnection), &error), qPrintable(error));
    }

    void cleanupTestCase() { QSqlDatabase::removeDatabase(QLatin1String(secondConnection)); }

    void addedGroupIsSavedUnderItsGroupAndRejectedRowLeaves()
    {
        BaseGroupsTree *tree = nullptr;
        ObjectWidget *root = openTree(&tree);
        QVERIFY(root && tree);
        tree->scrollToItem(6, -1);
        QCOMPARE(tree->getCurrentItemGroupId(), DBSerial(3));
        root->getWidget()->resize(400, 400);
        root->getWidget()->show();

        tree->onAddGroup();
        const DBSerial temporary = tree->getCurrentRowId();
        QVERIFY(temporary > BaseGroupsTree::firstTemporaryId);
        QCOMPARE(tree->getCurrentItemParentId(), DBSerial(3));
        QVERIFY(!tree->getFieldEdits().isEmpty());
        auto *edit = qobject_cast<FieldEdit *>(tree->getFieldEdits().first());
        QVERIFY(edit);
        edit->setValue(QString::fromUtf8("Зелёный чай"));
        zvformtest::savePng(root->getWidget(), QStringLiteral("groupstree-direct-edit"));
        QVERIFY(tree->commitAllRows(true, true, true));
        const QVariantList saved = rowBySql(QString::fromUtf8(
            "SELECT id, parent_id, is_group FROM s_content.dict_catalogue WHERE name = 'Зелёный чай'"));
        QCOMPARE(saved.size(), 3);
        QCOMPARE(saved.at(1).toULongLong(), 3ULL);
        QCOMPARE(saved.at(2).toBool(), true);
        QCOMPARE(tree->getCurrentRowId(), DBSerial(saved.at(0).toULongLong()));

        // A new row rejected leaves the tree and the table.
        tree->selectGroup(3);
        const int before = rowBySql(QStringLiteral("SELECT count(*) FROM s_content.dict_catalogue")).value(0).toInt();
        tree->onAddGroup();
        const DBSerial rejected = tree->getCurrentRowId();
        QVERIFY(rejected > BaseGroupsTree::firstTemporaryId);
        QVERIFY(tree->commitAllRows(false, false, false));
        QVERIFY(!FieldsHelper::findItem(rejected, tree->tree()));
        QCOMPARE(rowBySql(QStringLiteral("SELECT count(*) FROM s_content.dict_catalogue")).value(0).toInt(), before);
        root->getWidget()->hide();
        objectGuiHelper->deleteObject(root);
    }

    void saveHandlerThatReloadsTheTree_data()
    {
        QTest::addColumn<bool>("added");
        QTest::newRow("a group edited in place") << false;
        QTest::newRow("a group added in place") << true;
    }

    // A handler of the row's save may read the tree again (a form script's
    // "after the save" refreshing it frees every item): the row is stored,
    // nothing of the freed item is read or written afterwards (run under
    // valgrind for the freed accesses), and the saved record is current.
    void saveHandlerThatReloadsTheTree()
    {
        QFETCH(bool, added);
        const QString name = added ? QString::fromUtf8("Перечитанная новая группа")
                                   : QString::fromUtf8("Перечитанная группа");
        QSqlQuery sql(QSqlDatabase::database(QLatin1String(secondConnection)));
        const DBSerial group = insertGroupUnder2(QString::fromUtf8("Группа до перечитывания"));
        QVERIFY(group != 0);
        const auto cleanup = qScopeGuard([&] {
            QSqlQuery drop(QSqlDatabase::database(QLatin1String(secondConnection)));
            drop.exec(QString::fromUtf8("DELETE FROM s_content.dict_catalogue WHERE id = %1 OR name = '%2'")
                          .arg(group)
                          .arg(name));
        });
        BaseGroupsTree *tree = nullptr;
        ObjectWidget *root = openTree(&tree);
        QVERIFY(root && tree);
        root->getWidget()->resize(400, 400);
        root->getWidget()->show();
        tree->scrollToItem(group, -1);
        tree->tree()->setCurrentItem(FieldsHelper::findItem(group, tree->tree()));
        QCOMPARE(tree->getCurrentRowId(), group);
        if (added)
            tree->onAddGroup();
        else
            tree->onEdit();
        QVERIFY(!tree->getFieldEdits().isEmpty());
        auto *edit = qobject_cast<FieldEdit *>(tree->getFieldEdits().first());
        QVERIFY(edit);
        edit->setValue(name);
        int reloads = 0;
        // After the data source's own receiver, which stores the row.
        const QMetaObject::Connection reload = connect(tree, &BaseGroupsTree::saveObjectItem, tree, [&] {
            ++reloads;
            tree->refreshTree();
        });
        QVERIFY(tree->commitAllRows(true, true, true));
        disconnect(reload);
        QCOMPARE(reloads, 1);
        const QVariantList saved =
            rowBySql(QString::fromUtf8("SELECT id, parent_id FROM s_content.dict_catalogue WHERE name = '%1'").arg(name));
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(0).toULongLong() == group, !added);
        if (!added)
            QCOMPARE(saved.at(1).toULongLong(), 2ULL);
        QVERIFY(tree->tree()->topLevelItemCount() > 0);
        root->getWidget()->hide();
        objectGuiHelper->deleteObject(root);
    }

    // A handler of "the new row's group is chosen" may read the tree again
    // too: the new row it freed is neither marked nor edited afterwards
    // (valgrind), and a new row added after that is edited and saved.
    void addHandlerThatReloadsTheTree()
    {
        BaseGroupsTree *tree = nullptr;
        ObjectWidget *root = openTree(&tree);
        QVERIFY(root && tree);
        root->getWidget()->resize(400, 400);
        root->getWidget()->show();
        tree->scrollToItem(6, -1);
        QCOMPARE(tree->getCurrentItemGroupId(), DBSerial(3));
        int reloads = 0;
        const QMetaObject::Connection reload =
            connect(tree, qOverload<DBSerial>(&BaseGroupsTree::groupSelected), tree, [&] {
                if (!reloads++)
                    tree->refreshTree();
            });
        tree->onAddGroup();
        QVERIFY(reloads >= 1);
        QVERIFY(tree->tree()->topLevelItemCount() > 0);
        tree->scrollToItem(6, -1);
        tree->onAddGroup();
        disconnect(reload);
        QVERIFY(tree->getCurrentRowId() > BaseGroupsTree::firstTemporaryId);
        QVERIFY(!tree->getFieldEdits().isEmpty());
        nameAndCommitNewRow(tree, QString::fromUtf8("Группа после перечитывания"));
        if (QTest::currentTestFailed())
            return;
        root->getWidget()->hide();
        objectGuiHelper->deleteObject(root);
    }

    // A handler of "a row is opened for editing" may read the tree again:
    // the open row went with it, so a commit afterwards finds no row to
    // write (nothing of the freed row is read, under valgrind) and a row
    // opened after that is edited and saved.
    void editHandlerThatReloadsTheTree()
    {
        BaseGroupsTree *tree = nullptr;
        ObjectWidget *root = openTree(&tree);
        QVERIFY(root && tree);
        root->getWidget()->resize(400, 400);
        root->getWidget()->show();
        tree->scrollToItem(6, -1);
        QCOMPARE(tree->getCurrentItemGroupId(), DBSerial(3));
        int reloads = 0;
        const QMetaObject::Connection reload = connect(tree, &BaseGroupsTree::itemDirectEdit, tree, [&] {
            if (!reloads++)
                tree->refreshTree();
        });
        tree->onAddGroup();
        QCOMPARE(reloads, 1);
        const int before = rowBySql(QStringLiteral("SELECT count(*) FROM s_content.dict_catalogue")).value(0).toInt();
        QVERIFY(tree->commitAllRows(true, true, true));
        QCOMPARE(rowBySql(QStringLiteral("SELECT count(*) FROM s_content.dict_catalogue")).value(0).toInt(), before);
        disconnect(reload);
        tree->scrollToItem(6, -1);
        tree->onAddGroup();
        QVERIFY(tree->getCurrentRowId() > BaseGroupsTree::firstTemporaryId);
        nameAndCommitNewRow(tree, QString::fromUtf8("Группа после перечитанной правки"));
        if (QTest::currentTestFailed())
            return;
        root->getWidget()->hide();
        objectGuiHelper->deleteObject(root);
    }

    // Copy in place: a new row holding the copied group's values;
    // committed, PostgreSQL has the copy beside the group, under its parent.
    void copyInPlaceSavesTheCopyBesideTheGroup()
    {
        BaseGroupsTree *tree = nullptr;
        ObjectWidget *root = openTree(&tree);
        QVERIFY(root && tree);
        tree->scrollToItem(11, -1);
        QCOMPARE(tree->getCurrentItemGroupId(), DBSerial(4));
        root->getWidget()->resize(400, 400);
        root->getWidget()->show();
        const QString count = QString::fromUtf8(
            "SELECT count(*) FROM s_content.dict_catalogue WHERE name = 'Кондитерские изделия' AND parent_id = 1 "
            "AND is_group");
        QCOMPARE(rowBySql(count).value(0).toInt(), 1);
        tree->onCopy();
        const DBSerial temporary = tree->getCurrentRowId();
        QVERIFY(temporary > BaseGroupsTree::firstTemporaryId);
        // The copy is shown inside the parent group at once.
        QTreeWidgetItem *copied = tree->tree()->currentItem();
        QVERIFY(copied && copied->parent());
        QCOMPARE(copied->parent()->data(0, BaseGroupsTree::IdRole).toULongLong(), 1ULL);
        QVERIFY(tree->commitAllRows(true, true, true));
        QCOMPARE(rowBySql(count).value(0).toInt(), 2);
        const DBSerial saved = tree->getCurrentRowId();
        QVERIFY(saved != 4 && saved < BaseGroupsTree::firstTemporaryId);
        root->getWidget()->hide();
        objectGuiHelper->deleteObject(root);
    }

    // Delete and the delete mark ask first, through the real question box:
    // "Да" goes on (the record's del or delMark is emitted), "Нет" stops.
    void questionsGoOnOnYesOnly()
    {
        BaseGroupsTree *tree = nullptr;
        ObjectWidget *root = openTree(&tree, false);
        QVERIFY(root && tree);
        // Nothing is written: the signals are only counted (a delete that
        // reports failure is rolled back).
        disconnect(tree, &BaseGroupsTree::del, nullptr, nullptr);
        disconnect(tree, &BaseGroupsTree::delMark, nullptr, nullptr);
        QList<DBSerial> deleted;
        QList<DBSerial> marked;
        connect(tree, &BaseGroupsTree::del, this, [&deleted](DBSerial id, bool *result) {
            deleted << id;
            *result = false;
        });
        connect(tree, &BaseGroupsTree::delMark, this, [&marked](DBSerial id) { marked << id; });
        root->getWidget()->show();
        // The questions go to the real box (this test's own connection).
        const auto box = connect(systemUtils, &SystemUtils::showQuestionMessageInGui, guiHelper,
                                 &GuiHelper::showQuestionMessage, Qt::DirectConnection);
        const auto unbox = qScopeGuard([box]() { QObject::disconnect(box); });
        const struct
        {
            const char *command;
            void (BaseGroupsTree::*run)();
            const char *question;
            const char *button;
            bool goesOn;
        } cases[] = {
            {"delete", &BaseGroupsTree::onDelete, "Вы действительно хотите удалить записи (количество: 1)?", "Да", true},
            {"delete", &BaseGroupsTree::onDelete, "Вы действительно хотите удалить записи (количество: 1)?", "Нет", false},
            {"delete mark", &BaseGroupsTree::onDeleteMark,
             "Вы действительно хотите пометить на удаление/снять отметку у записей (количество: 1)?", "Да", true},
            {"delete mark", &BaseGroupsTree::onDeleteMark,
             "Вы действительно хотите пометить на удаление/снять отметку у записей (количество: 1)?", "Нет", false},
        };
        for (const auto &c : cases) {
            const QString what = QStringLiteral("%1, %2").arg(QLatin1String(c.command), QString::fromUtf8(c.button));
            tree->scrollToItem(5, -1);
            tree->tree()->setCurrentItem(FieldsHelper::findItem(5, tree->tree()));
            QCOMPARE(tree->getCurrentRowId(), DBSerial(5));
            deleted.clear();
            marked.clear();
            QString asked;
            bool pressed = false;
            QObject context;
            zvtest::whenModal<QMessageBox>(&context, [&](QMessageBox *box) {
                asked = box->text();
                pressed = zvtest::pressButton(box, QString::fromUtf8(c.button));
            });
            (tree->*c.run)();
            QVERIFY2(pressed, qPrintable(what));
            QCOMPARE(asked, QString::fromUtf8(c.question));
            const QList<DBSerial> expected = c.goesOn ? QList<DBSerial>{5} : QList<DBSerial>();
            QCOMPARE(c.run == &BaseGroupsTree::onDelete ? deleted : marked, expected);
            QVERIFY2((c.run == &BaseGroupsTree::onDelete ? marked : deleted).isEmpty(), qPrintable(what));
        }
        QVERIFY(!dbUtils->isHaveTransaction());
        root->getWidget()->hide();
        objectGuiHelper->deleteObject(root);
    }

    // A cell edited in place whose editor holds a text that is no value (a
    // group name no catalogue record has, in the tree that shows every
    // field while the list is hidden) is refused as the list refuses it:
    // the row stays open on the text, the warning names the field, nothing
    // is written. Before, the row closed and kept the group held before
    // without a word.
    void badCellTextKeepsTheRowOpen()
    {
        BaseGroupsTree *tree = nullptr;
        ObjectWidget *root = openShownListTree(&tree);
        QVERIFY(root && tree);
        tree->scrollToItem(6, -1);
        tree->tree()->setCurrentItem(FieldsHelper::findItem(6, tree->tree()));
        QCOMPARE(tree->getCurrentRowId(), DBSerial(6));
        const QString parentOf6 = QStringLiteral("SELECT parent_id FROM s_content.dict_catalogue WHERE id = 6");
        const QVariant parentBefore = rowBySql(parentOf6).value(0);
        tree->onEditInForm();
        FieldEdit *groupEdit = nullptr;
        for (FieldEdit *edit : FieldEdit::toFieldEdits(tree->getFieldEdits()))
            if (edit->getFieldMetaAlias() == QStringLiteral("ИдентификаторРодительскойЗаписи"))
                groupEdit = edit;
        QVERIFY(groupEdit);
        QLineEdit *line = qobject_cast<QLineEdit *>(groupEdit->focusWidget());
        if (!line && groupEdit->widget())
            line = qobject_cast<QLineEdit *>(groupEdit->widget()) ? qobject_cast<QLineEdit *>(groupEdit->widget())
                                                                   : groupEdit->widget()->findChild<QLineEdit *>();
        QVERIFY(line);
        zvbizlogictest::MessageRecorder messages;
        line->setFocus();
        groupEdit->setFocusIn(Qt::TabFocusReason);
        line->selectAll();
        line->insert(QStringLiteral("Нет такой группы"));
        QTest::keyClick(line, Qt::Key_Tab);
        QCoreApplication::processEvents();
        messages.errors.clear();
        QVERIFY2(!tree->commitAllRows(true, true, true), "the commit passed over the bad text");
        QCOMPARE(messages.errors.size(), 1);
        QVERIFY2(messages.errors.first().contains(
                     QStringLiteral("Поле «Группа»: нет записи «Нет такой группы»; выберите запись из списка")),
                 qPrintable(messages.errors.first()));
        // Still open on the text, nothing written.
        QVERIFY(!tree->getFieldEdits().isEmpty());
        QCOMPARE(line->text(), QStringLiteral("Нет такой группы"));
        QCOMPARE(rowBySql(parentOf6).value(0), parentBefore);
        // Dropped, the row closes with the stored group.
        QVERIFY(tree->commitAllRows(false, false, false));
        QVERIFY(tree->getFieldEdits().isEmpty());
        QCOMPARE(rowBySql(parentOf6).value(0), parentBefore);
        tree->setListHiddenMode(false);
        root->getWidget()->hide();
        objectGuiHelper->deleteObject(root);
    }

    // The delete of the tree, as a template or a script calls it, looks at
    // the rights before it asks: the administrator is asked (and "Нет"
    // deletes nothing), the storekeeper, without the right to delete
    // catalogue records, is told so at once and asked nothing. The record
    // stays in both cases.
    void deleteLooksAtTheRightsFirst_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::addColumn<bool>("asked");
        QTest::newRow("administrator") << zvbizlogictest::adminId << true;
        QTest::newRow("storekeeper") << zvbizlogictest::storekeeperId << false;
    }

    void deleteLooksAtTheRightsFirst()
    {
        QFETCH(quint64, user);
        QFETCH(bool, asked);
        BaseGroupsTree *tree = nullptr;
        ObjectWidget *root = openTree(&tree, false);
        QVERIFY(root && tree);
        tree->scrollToItem(5, -1);
        tree->tree()->setCurrentItem(FieldsHelper::findItem(5, tree->tree()));
        QCOMPARE(tree->getCurrentRowId(), DBSerial(5));
        zvbizlogictest::setUser(user);
        const auto restore = qScopeGuard([]() { zvbizlogictest::setUser(zvbizlogictest::adminId); });
        zvbizlogictest::MessageRecorder messages;
        messages.answer = 0;
        QList<DBSerial> deleted;
        connect(tree, &BaseGroupsTree::del, this, [&deleted](DBSerial id, bool *) { deleted << id; });
        tree->onDelete();
        if (asked) {
            QCOMPARE(messages.questions,
                     QStringList{QStringLiteral("Вы действительно хотите удалить записи (количество: 1)?")});
            QCOMPARE(messages.errors, QStringList());
        } else {
            QCOMPARE(messages.questions, QStringList());
            QCOMPARE(messages.errors.size(), 1);
            QVERIFY2(messages.errors.first().startsWith(
                         QStringLiteral("Удаление запрещено|У вас нет права удалять записи списка «")),
                     qPrintable(messages.errors.first()));
        }
        QCOMPARE(deleted, QList<DBSerial>());
        QCOMPARE(rowBySql(QStringLiteral("SELECT count(*) FROM s_content.dict_catalogue WHERE id = 5")).value(0).toInt(), 1);
        QVERIFY(!dbUtils->isHaveTransaction());
        objectGuiHelper->deleteObject(root);
    }

    // Another session changes the group being edited in place after its
    // row was opened: the save does not put the row's values over that change
    // without a word. The field the user edited and the other session changed
    // too is refused: the row shows what is stored and the user is told; a
    // second try, on what is stored, saves. A field the user left alone keeps
    // the other session's value while the edited one is saved.
    void inPlaceSaveKeepsAnotherSessionsChange()
    {
        QSqlQuery sql(QSqlDatabase::database(QLatin1String(secondConnection)));
        const DBSerial group = insertGroupUnder2(QString::fromUtf8("Группа двух сессий"));
        QVERIFY(group != 0);
        const auto cleanup = qScopeGuard([group] {
            QSqlQuery(QSqlDatabase::database(QLatin1String(secondConnection)))
                .exec(QStringLiteral("DELETE FROM s_content.dict_catalogue WHERE id = %1").arg(group));
        });
        const auto stored = [group](const char *column) {
            return rowBySql(QStringLiteral("SELECT coalesce(%1::text, 'NULL') FROM s_content.dict_catalogue WHERE id = %2")
                                .arg(QLatin1String(column))
                                .arg(group))
                .value(0)
                .toString();
        };
        BaseGroupsTree *tree = nullptr;
        ObjectWidget *root = openShownListTree(&tree);
        QVERIFY(root && tree);
        zvbizlogictest::MessageRecorder messages;
        const auto editName = [&](const QString &name, const QString &meanwhile) {
            tree->scrollToItem(group, -1);
            tree->tree()->setCurrentItem(FieldsHelper::findItem(group, tree->tree()));
            QCOMPARE(tree->getCurrentRowId(), group);
            tree->onEdit();
            FieldEdit *nameEdit = nullptr;
            for (FieldEdit *edit : FieldEdit::toFieldEdits(tree->getFieldEdits()))
                if (edit->getFieldMetaAlias() == QStringLiteral("Наименование"))
                    nameEdit = edit;
            QVERIFY(nameEdit);
            nameEdit->setValue(name);
            if (!meanwhile.isEmpty())
                QVERIFY2(sql.exec(meanwhile), qPrintable(sql.lastError().text()));
            QVERIFY(tree->commitAllRows(true, true, true));
            QVERIFY(tree->getFieldEdits().isEmpty());
        };
        const auto shownName = [&] {
            QTreeWidgetItem *item = FieldsHelper::findItem(group, tree->tree());
            for (int c = 0; item && c < tree->tree()->columnCount(); ++c) {
                if (item->text(c) == QString::fromUtf8("Чужой вариант") || item->text(c) == QString::fromUtf8("Мой вариант"))
                    return item->text(c);
            }
            return QString();
        };
        // The same field changed meanwhile: refused, told, the row shows it.
        editName(QString::fromUtf8("Мой вариант"),
                 QStringLiteral("UPDATE s_content.dict_catalogue SET name = 'Чужой вариант' WHERE id = %1").arg(group));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stored("name"), QString::fromUtf8("Чужой вариант"));
        QCOMPARE(messages.errors.size(), 1);
        QVERIFY2(messages.errors.first().contains(QString::fromUtf8("изменена")), qPrintable(messages.errors.first()));
        QCOMPARE(shownName(), QString::fromUtf8("Чужой вариант"));
        // Again, on what is stored now: saved.
        editName(QString::fromUtf8("Мой вариант"), QString());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stored("name"), QString::fromUtf8("Мой вариант"));
        // Another field of the row changed meanwhile: both kept.
        editName(QString::fromUtf8("Третий вариант"),
                 QStringLiteral("UPDATE s_content.dict_catalogue SET parent_id = 3, serial_number = 7 WHERE id = %1")
                     .arg(group));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stored("name"), QString::fromUtf8("Третий вариант"));
        QCOMPARE(stored("parent_id"), QStringLiteral("3"));
        QCOMPARE(stored("serial_number"), QStringLiteral("7"));
        QCOMPARE(messages.errors.size(), 1);
        tree->setListHiddenMode(false);
        root->getWidget()->hide();
        objectGuiHelper->deleteObject(root);
    }

    // A field the row shows and the user leaves alone, NULL or a number as
    // PostgreSQL holds it, is no edited field: another session's change of
    // it is kept while the name is saved, and nobody is told.
    void inPlaceSaveLeavesAnUntouchedValue_data()
    {
        QTest::addColumn<QString>("price");
        QTest::newRow("no price") << QStringLiteral("NULL");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("fraction") << QStringLiteral("3.50");
    }

    void inPlaceSaveLeavesAnUntouchedValue()
    {
        QFETCH(QString, price);
        QSqlQuery sql(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY2(sql.exec(QString::fromUtf8("INSERT INTO s_content.dict_catalogue (name, is_group, parent_id, "
                                            "serial_number, price) VALUES ('Группа с ценой', true, 2, 9, %1) "
                                            "RETURNING id")
                              .arg(price)) &&
                     sql.next(),
                 qPrintable(sql.lastError().text()));
        const DBSerial group = sql.value(0).toULongLong();
        const auto cleanup = qScopeGuard([group] {
            QSqlQuery(QSqlDatabase::database(QLatin1String(secondConnection)))
                .exec(QStringLiteral("DELETE FROM s_content.dict_catalogue WHERE id = %1").arg(group));
        });
        BaseGroupsTree *tree = nullptr;
        ObjectWidget *root = openShownListTree(&tree);
        QVERIFY(root && tree);
        zvbizlogictest::MessageRecorder messages;
        tree->scrollToItem(group, -1);
        tree->tree()->setCurrentItem(FieldsHelper::findItem(group, tree->tree()));
        QCOMPARE(tree->getCurrentRowId(), group);
        tree->onEdit();
        FieldEdit *nameEdit = nullptr;
        bool priceShown = false;
        for (FieldEdit *edit : FieldEdit::toFieldEdits(tree->getFieldEdits())) {
            if (edit->getFieldMetaAlias() == QStringLiteral("Наименование"))
                nameEdit = edit;
            priceShown = priceShown || edit->getFieldMetaAlias() == QStringLiteral("Цена");
        }
        QVERIFY(nameEdit && priceShown);
        nameEdit->setValue(QString::fromUtf8("Новое имя группы"));
        QVERIFY2(sql.exec(QStringLiteral("UPDATE s_content.dict_catalogue SET price = 7.25 WHERE id = %1").arg(group)),
                 qPrintable(sql.lastError().text()));
        QVERIFY(tree->commitAllRows(true, true, true));
        const QVariantList stored =
            rowBySql(QStringLiteral("SELECT name, price::text FROM s_content.dict_catalogue WHERE id = %1").arg(group));
        QCOMPARE(stored.value(0).toString(), QString::fromUtf8("Новое имя группы"));
        QCOMPARE(stored.value(1).toString(), QStringLiteral("7.25"));
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('|')));
        tree->setListHiddenMode(false);
        root->getWidget()->hide();
        objectGuiHelper->deleteObject(root);
    }

    // The database refuses the delete and the delete mark at commit (a
    // deferred trigger): the user is told, no transaction is left open, the
    // group is stored as before and the tree still shows it as current.
    void refusedCommitLeavesTheRowAsStored()
    {
        QSqlQuery sql(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY2(sql.exec(QStringLiteral(
                     "CREATE FUNCTION s_content.refuse_at_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "RAISE EXCEPTION 'refused at commit'; END $$")),
                 qPrintable(sql.lastError().text()));
        QVERIFY2(sql.exec(QStringLiteral(
                     "CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER UPDATE OR DELETE ON s_content.dict_catalogue "
                     "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION s_content.refuse_at_commit()")),
                 qPrintable(sql.lastError().text()));
        // An empty group of its own under group 2.
        const DBSerial group = insertGroupUnder2(QString::fromUtf8("Пустая группа"));
        QVERIFY(group != 0);
        const QString row =
            QStringLiteral("SELECT row_to_json(c)::text FROM s_content.dict_catalogue c WHERE id = %1").arg(group);
        const QVariant stored = rowBySql(row).value(0);
        QVERIFY(!stored.toString().isEmpty());

        BaseGroupsTree *tree = nullptr;
        ObjectWidget *root = openTree(&tree, false);
        QVERIFY(root && tree);
        auto yes = connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this,
                           [](QString, int *result) { *result = 1; });
        // The writes go straight to the program's connection, inside the
        // tree's transaction, whatever the data source would make of them.
        disconnect(tree, &BaseGroupsTree::del, nullptr, nullptr);
        disconnect(tree, &BaseGroupsTree::delMark, nullptr, nullptr);
        auto write = [](const QString &statement) {
            QSqlQuery query(dbUtils->getDb());
            return dbUtils->execQuery(statement, query, false);
        };
        connect(tree, &BaseGroupsTree::del, this, [write](DBSerial id, bool *result) {
            *result = write(QStringLiteral("DELETE FROM s_content.dict_catalogue WHERE id = %1").arg(id));
        });
        connect(tree, &BaseGroupsTree::delMark, this, [write](DBSerial id) {
            write(QStringLiteral("UPDATE s_content.dict_catalogue SET deletion_mark = true WHERE id = %1").arg(id));
        });
        const struct
        {
            const char *command;
            void (BaseGroupsTree::*run)();
        } cases[] = {{"delete", &BaseGroupsTree::onDelete}, {"delete mark", &BaseGroupsTree::onDeleteMark}};
        for (const auto &c : cases) {
            tree->scrollToItem(group, -1);
            tree->tree()->setCurrentItem(FieldsHelper::findItem(group, tree->tree()));
            QCOMPARE(tree->getCurrentItemGroupId(), group);
            QSignalSpy errors(systemUtils, &SystemUtils::showErrorMessageInGui);
            systemUtils->setShowErrorMessages(true);
            (tree->*c.run)();
            systemUtils->setShowErrorMessages(false);
            QStringList shown;
            for (const QList<QVariant> &error : qAsConst(errors))
                shown << error.at(0).toString();
            QVERIFY2(errors.size() == 1, qPrintable(QStringLiteral("%1: %2").arg(c.command, shown.join('|'))));
            QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Не удалось зафиксировать изменения в базе данных"));
            QVERIFY2(!dbUtils->isHaveTransaction(), c.command);
            QCOMPARE(rowBySql(row).value(0), stored);
            QVERIFY2(FieldsHelper::findItem(group, tree->tree()), c.command);
            QCOMPARE(tree->getCurrentItemGroupId(), group);
        }
        disconnect(yes);
        QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse_at_commit ON s_content.dict_catalogue")));
        objectGuiHelper->deleteObject(root);
    }
};

QTEST_MAIN(TestDbGroupsTreeEdit)
#include "tst_db_groupstreeedit.moc"
