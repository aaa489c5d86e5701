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

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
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

} // namespace

class TestDbGroupsTreeEdit : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    // The groups tree of the demo catalogue with its data source, editing
    // in place.
    ObjectWidget *openTree(BaseGroupsTree **treeOut)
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
        tree->tableFeaturesChanged(QStringList{QStringLiteral("hierarchical"), QStringLiteral("directedit")}, 0);
        tree->setEditMode(QStringLiteral("directedit"));
        *treeOut = tree;
        return root;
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
};

QTEST_MAIN(TestDbGroupsTreeEdit)
#include "tst_db_groupstreeedit.moc"
