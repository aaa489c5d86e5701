// Moving records of the demo catalogue between groups through the data
// source: the parent written in PostgreSQL (null for the top level), a group
// never moved into its own branch, and the move form's accept carrying the
// chosen group to the data source.
#include "formtestutil.h"

#include "bizlogictestenv.h"
#include "groupstreeenv.h"

#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"

#include "guihelper.h"
#include "heldchange.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "querybindvalue.h"
#include "platformtestenv.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>


namespace {

const char secondConnection[] = "dataSourceMoving";

// The parents of the records as PostgreSQL holds them ("null" for none),
// read through a connection of its own.
QStringList parentsOf(const QList<int> &ids)
{
    QStringList parents;
    for (int id : ids) {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(secondConnection)));
        if (!query.exec(QStringLiteral("SELECT parent_id FROM s_content.dict_catalogue WHERE id = %1").arg(id))
            || !query.next()) {
            parents << QStringLiteral("missing");
            continue;
        }
        parents << (query.value(0).isNull() ? QStringLiteral("null") : query.value(0).toString());
    }
    return parents;
}

} // namespace

class TestDbDataSourceMoving : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    struct Form
    {
        ObjectWidget *root = nullptr;
        BaseDataSource *source = nullptr;
        BaseController *controller = nullptr;
    };

    Form openForm(const ObjectPropertyList &rootProperties = ObjectPropertyList())
    {
        Form form;
        form.root = zvformtest::buildForm(
            QString::fromUtf8("<widget class=\"baseBoxLayout\" name=\"form\">"
                              "<dataSource class=\"baseDataSource\" name=\"listSource\"/>"
                              "<controller class=\"baseController\" name=\"КонтроллерСправочника\">"
                              "<property name=\"mainDataSourceObjectName\"><string>listSource</string></property>"
                              "</controller></widget>"),
            rootProperties);
        if (!form.root)
            return form;
        form.source = qobject_cast<BaseDataSource *>(form.root->findObjectInChildObjects(QStringLiteral("listSource")));
        form.controller = qobject_cast<BaseController *>(
            form.root->findObjectInChildObjects(QString::fromUtf8("КонтроллерСправочника")));
        if (!form.source || !form.controller)
            return Form();
        ObjectBase::makeAutoConnections(form.controller, form.source, QString());
        form.controller->connectCallHandlers(false);
        form.source->connectCallHandlers(false);
        form.source->setObjectInfo(zvgroupstreetest::catalogueInfo());
        form.root->refreshObject();
        return form;
    }

    void closeForm(Form &form)
    {
        if (form.root)
            objectGuiHelper->deleteObject(form.root);
        form = Form();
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

    // Each move, in order, on the same rows: what PostgreSQL holds after it
    // and whether the data source reported the tree to reload.
    void movesWriteTheParent()
    {
        Form form = openForm();
        QVERIFY(form.root);
        QSignalSpy reloaded(form.source, &BaseDataSource::refreshedAllTree);

        form.source->moveToGroup(6, 4);
        QCOMPARE(parentsOf({6, 7}), (QStringList{"4", "3"}));
        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(reloaded.takeFirst().at(0).value<DBSerial>(), DBSerial(6));

        form.source->moveItemsToGroup(QList<DBSerial>{7, 8}, 5);
        QCOMPARE(parentsOf({7, 8, 9}), (QStringList{"5", "5", "3"}));
        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(reloaded.takeFirst().at(0).value<DBSerial>(), DBSerial(7));

        // Group 0: the top level, a null parent.
        form.source->moveToGroup(19, 0);
        QCOMPARE(parentsOf({19}), QStringList{"null"});
        form.source->moveToRoot(20);
        QCOMPARE(parentsOf({20}), QStringList{"null"});

        // A group into itself, into its child, a list holding a group moved
        // below itself: nothing written, nothing reported.
        reloaded.clear();
        form.source->moveToGroup(1, 1);
        form.source->moveToGroup(1, 3);
        form.source->moveItemsToGroup(QList<DBSerial>{27, 2}, 5);
        QCOMPARE(parentsOf({1, 27, 2}), (QStringList{"null", "2", "null"}));
        QCOMPARE(reloaded.count(), 0);
        // A moved group takes its branch with it.
        form.source->moveToGroup(4, 2);
        QCOMPARE(parentsOf({4, 11}), (QStringList{"2", "4"}));
        closeForm(form);
    }

    // Another instance of the program moves group 2 into group 3 (3 lies
    // under 1) and has not committed yet when this one moves group 1 into
    // group 5 (5 lies under 2). Each check alone passes; both written, the
    // four groups would close a loop and leave the tree. The moves of one
    // table run one at a time: this one waits for the other, then sees 5
    // under 1 and refuses.
    void movesOfTwoSessionsCloseNoLoop()
    {
        Form form = openForm();
        QVERIFY(form.root);
        QCOMPARE(parentsOf({1, 2, 3, 5}), (QStringList{"null", "null", "1", "2"}));
        const QString lockName =
            QStringLiteral("zv.move.%1").arg(form.source->getObjectDataUnit()->getDataUnit()->tableMetaAlias);
        {
            zvtest::HeldChange other(m_db, {QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('%1'))").arg(lockName),
                                            QStringLiteral("UPDATE s_content.dict_catalogue SET parent_id = 3 WHERE id = 2")});
            QVERIFY2(other.start(), qPrintable(other.error()));
            form.source->moveToGroup(1, 5);
            QVERIFY2(other.finish(), qPrintable(other.error()));
        }
        // The other move stands, this one was refused.
        QCOMPARE(parentsOf({1, 2, 3, 5}), (QStringList{"null", "3", "1", "2"}));
        QSqlQuery(QSqlDatabase::database(QLatin1String(secondConnection)))
            .exec(QStringLiteral("UPDATE s_content.dict_catalogue SET parent_id = NULL WHERE id IN (1, 2)"));
        closeForm(form);
    }

    // Several records moved at once are read together and written one after
    // another. Another session renames the last of them and commits while
    // the first is being written (it holds the first two rows until then):
    // the move writes the parent alone, the rename stands.
    void aMoveOfSeveralRecordsKeepsARenameCommittedMeanwhile()
    {
        Form form = openForm();
        QVERIFY(form.root);
        QSqlQuery second(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY(second.exec(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 16")) && second.next());
        const QString name = second.value(0).toString();
        {
            zvtest::HeldChange other(
                m_db, {QString::fromUtf8("UPDATE s_content.dict_catalogue SET name = 'Шоколад горький 85%' WHERE id = 16"),
                       QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE id IN (14, 15) FOR UPDATE")});
            QVERIFY2(other.start(), qPrintable(other.error()));
            form.source->moveItemsToGroup(QList<DBSerial>{14, 15, 16}, 5);
            QVERIFY2(other.finish(), qPrintable(other.error()));
        }
        QCOMPARE(parentsOf({14, 15, 16}), (QStringList{"5", "5", "5"}));
        QVERIFY(second.exec(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE id = 16")) && second.next());
        QCOMPARE(second.value(0).toString(), QString::fromUtf8("Шоколад горький 85%"));
        // As it was, for the cases after this one.
        QVERIFY(second.exec(QStringLiteral("UPDATE s_content.dict_catalogue SET parent_id = 4 WHERE id IN (14, 15, 16)")));
        QVERIFY(second.prepare(QStringLiteral("UPDATE s_content.dict_catalogue SET name = :name WHERE id = 16")));
        second.bindValue(QStringLiteral(":name"), name);
        QVERIFY(second.exec());
        closeForm(form);
    }

    // The move form: the records to move come with the form, the group is
    // the one chosen when the form is accepted.
    void moveFormAcceptMovesTheRecords()
    {
        ObjectPropertyList properties{ObjectPropertyPointer(new ObjectQVariantProperty(
            QStringLiteral("movingObjectIds"), QVariantList{QVariant::fromValue<DBSerial>(22),
                                                            QVariant::fromValue<DBSerial>(23)}))};
        Form form = openForm(properties);
        QVERIFY(form.root);
        QSignalSpy closed(form.controller, SIGNAL(close()));
        form.controller->itemSelected(3, 0);
        form.controller->onSelectAccept();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(parentsOf({22, 23, 24}), (QStringList{"3", "3", "5"}));
        closeForm(form);

        ObjectPropertyList one{ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("movingObjectId"), QVariant::fromValue<DBSerial>(24)))};
        form = openForm(one);
        QVERIFY(form.root);
        form.controller->itemSelected(1, 0);
        form.controller->onSelectAccept();
        QCOMPARE(parentsOf({24, 25}), (QStringList{"1", "5"}));
        closeForm(form);
    }

    // Moving by choosing the group: the dictionary's own form is asked for
    // with the records to move, the data source as the receiver of the
    // answer, and a condition that leaves out the moving records and
    // everything below them (checked by running it).
    void moveFormIsAskedWithoutTheMovingBranches_data()
    {
        QTest::addColumn<QList<DBSerial>>("moving");
        QTest::newRow("one group") << QList<DBSerial>{3};
        QTest::newRow("a group and a record") << QList<DBSerial>{5, 27};
    }

    void moveFormIsAskedWithoutTheMovingBranches()
    {
        QFETCH(QList<DBSerial>, moving);
        Form form = openForm();
        QVERIFY(form.root);
        ObjectPropertyList asked;
        QString operation;
        const QMetaObject::Connection connection = connect(
            objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
            [&](ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo, ObjectHelper::ObjectOperation op,
                ObjectPropertyList properties, ObjectOperationResult &) {
                operation = op;
                asked = properties;
            },
            Qt::DirectConnection);
        if (moving.size() == 1)
            form.source->moveToGroup(moving.first());
        else
            form.source->moveItemsToGroup(moving);
        disconnect(connection);
        QCOMPARE(operation, QStringLiteral("GET"));
        auto value = [&](const char *name) {
            const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
                ObjectProperty::findInList(asked, QLatin1String(name)));
            return p ? p->value : QVariant();
        };
        if (moving.size() == 1) {
            QCOMPARE(value("movingObjectId").toULongLong(), quint64(moving.first()));
        } else {
            QStringList ids;
            for (DBSerial id : moving)
                ids << QString::number(id);
            QCOMPARE(value("movingObjectIds").toStringList(), ids);
        }
        QCOMPARE(value("refreshMethod").toString(), QStringLiteral("1refreshChildData(ObjectPropertyList)"));
        const auto receiver = qSharedPointerObjectCast<ObjectQObjectProperty>(
            ObjectProperty::findInList(asked, QStringLiteral("refreshReceiver")));
        QVERIFY(receiver);
        QCOMPARE(receiver->object.data(), static_cast<QObject *>(form.source));

        // The condition run on the catalogue: every record but the branches.
        ObjectDataUnit *unit = form.source->getObjectDataUnitForQueries();
        QVERIFY(unit);
        unit->refresh(value("additionalWhereConditions").toStringList(),
                      QueryBindValue::bindValuesFromList(value("additionalBindValues").toList()), QStringList(),
                      QStringList(), QStringList(), true);
        QSet<DBSerial> offered;
        for (int i = 0; i < unit->getDataItemsCount(); ++i)
            offered.insert(unit->getObjectFieldValue(unit->getDataUnit()->tableIdMetaAlias, i).toULongLong());
        // The branches as PostgreSQL holds them (earlier cases moved rows).
        QStringList roots;
        for (DBSerial id : moving)
            roots << QString::number(id);
        QSqlQuery branch(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY(branch.exec(QStringLiteral("WITH RECURSIVE b(id) AS (SELECT id FROM s_content.dict_catalogue WHERE id IN (%1) "
                                           "UNION SELECT c.id FROM s_content.dict_catalogue c JOIN b ON c.parent_id = b.id) "
                                           "SELECT id FROM b").arg(roots.join(QLatin1Char(',')))));
        QSet<DBSerial> leftOut;
        while (branch.next())
            leftOut.insert(branch.value(0).toULongLong());
        QVERIFY(leftOut.size() > moving.size());
        QSqlQuery all(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY(all.exec(QStringLiteral("SELECT id FROM s_content.dict_catalogue")));
        int expected = 0;
        while (all.next()) {
            const DBSerial id = all.value(0).toULongLong();
            const bool out = leftOut.contains(id);
            QVERIFY2(offered.contains(id) != out, qPrintable(QString::number(id)));
            if (!out)
                ++expected;
        }
        QCOMPARE(offered.size(), expected);
        closeForm(form);
    }
};

QTEST_MAIN(TestDbDataSourceMoving)
#include "tst_db_datasourcemoving.moc"
