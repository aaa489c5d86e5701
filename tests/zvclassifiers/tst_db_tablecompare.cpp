// The procedure "TableCompare" on the demo's units of
// measure: the calls collect the dictionaries in the dialog; the same table
// on both sides maps every field to itself; one side as of a date holds the
// positions valid on it, as SQL selects them; the comparison of the units as
// of 01.06.2023 and 01.06.2024 shows the added, deleted and changed
// positions with the counts SQL gives (the window is saved as a picture).
#include "classifiertestenv.h"

#include "classifierdiffprocedurebusinesslogic.h"
#include "modalanswer.h"
#include "modeltablecompare.h"
#include "tablecomparedialog.h"
#include "tablescompare.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

using namespace zvclassifiertest;
using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

// A template for QString::arg: one call fills both places of %1 with the same ISO date. Both ends
// of the validity count as valid and a null end is open, so a position starting on 2023-06-01 is
// in the result for that day. Each row comes back as "code|name", the form the tests below build
// or split.
const char *validOn = "SELECT position_code || '|' || name FROM s_content.location_classifiers WHERE id_classifier = 6901 "
                      "AND (validity_start IS NULL OR validity_start <= '%1') AND (end_date IS NULL OR end_date >= '%1') "
                      "ORDER BY 1";

} // namespace

// The slots run in the order of their declaration and share one procedure object and its dialog.
// callsCollectTheDictionaries makes the dialog appear and leaves the units of measure on both
// sides; the slots after it use dialog() without a null check, so none of them can run alone or
// move ahead of it. Ticks in the field list carry over too, which is why the comparing tests set
// their own first.
class TestDbTableCompare : public QObject
{
    Q_OBJECT

    zvtest::TestDatabase m_db;
    ClassifierDiffProcedureBusinessLogicCreator m_creator;
    QScopedPointer<BaseBusinessLogic> m_logic;

    // Null while no call has made the dialog, and also when m_logic is empty, since qobject_cast
    // passes a null pointer through. That lets cleanupTestCase delete the result without a check.
    TableCompareDialog *dialog() const
    {
        auto *procedure = qobject_cast<ClassifierDiffProcedureBusinessLogic *>(m_logic.data());
        return procedure ? procedure->dialog() : nullptr;
    }

    void call(const ObjectPropertyList &properties)
    {
        m_logic->executeOperation(QStringLiteral("GET"), properties);
    }

    // The aliases in list order, read from the map each entry keeps as its item data. The caller
    // compares whole lists, so a wrong order or a duplicate entry fails as well.
    static QStringList entries(QComboBox *list)
    {
        QStringList aliases;
        for (int i = 0; i < list->count(); ++i)
            aliases << list->itemData(i).toMap().value(QStringLiteral("objectAlias")).toString();
        return aliases;
    }

    // Ticks the two compared fields of the source (the code as key) and
    // unticks the rest.
    void compareCodeAndName()
    {
        QStandardItemModel *fields = dialog()->sourceFields();
        // Column 0 carries the alias under Qt::UserRole and the tick that includes the field; the
        // tick in column 1 makes it the key. Every row is set either way, so the result doesn't
        // depend on the ticks an earlier test left.
        for (int row = 0; row < fields->rowCount(); ++row) {
            const QString alias = fields->item(row, 0)->data(Qt::UserRole).toString();
            const bool take = alias == QStringLiteral("КодПозицииКлассификатора") || alias == u("Наименование");
            fields->item(row, 0)->setCheckState(take ? Qt::Checked : Qt::Unchecked);
            fields->item(row, 1)->setCheckState(alias == QStringLiteral("КодПозицииКлассификатора") ? Qt::Checked
                                                                                                 : Qt::Unchecked);
        }
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(openDemo(m_db, &error), qPrintable(error));
        // The procedure's sources are built into the test, so that it reaches
        // the dialog of its procedure object.
        QCOMPARE(m_creator.getDestinationAlias(), QStringLiteral("TableCompare"));
        QCOMPARE(m_creator.getDestinationPurpose(), objectHelper->getObjectTypeAlias(QStringLiteral("procedure")));
        m_logic.reset(m_creator.create(ObjectInfo(QStringLiteral("procedure"), 61992), ObjectInfo()));
        QVERIFY(m_logic);
    }

    void cleanupTestCase()
    {
        // The dialog is reached through m_logic, so it has to go before the reset: afterwards
        // dialog() gives null and nothing would be deleted. The database is closed last.
        delete dialog();
        m_logic.reset();
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // Which property names the dictionary depends on the sender: with "classifier" it is
    // viewAlias, and an objectAlias alone is passed over; with no sender objectAlias is taken.
    void callsCollectTheDictionaries()
    {
        // Nothing named: no dialog.
        call({value(QStringLiteral("objectAlias"), u("Валюты")), value(QStringLiteral("sender"), u("classifier"))});
        call({value(QStringLiteral("sender"), u("form"))});
        QVERIFY(!dialog());

        call({value(QStringLiteral("objectAlias"), u("Валюты"))});
        call({value(QStringLiteral("sender"), u("classifier")), value(QStringLiteral("viewAlias"), u("ЕдиницыИзмерения"))});
        // The units are named a second time here, yet the lists below still hold two entries: a
        // repeated dictionary isn't added again.
        call({value(QStringLiteral("objectAlias"), u("ЕдиницыИзмерения"))});
        QVERIFY(dialog());
        QVERIFY(dialog()->isVisible());
        for (QComboBox *list : {dialog()->form().comboBoxLeft, dialog()->form().comboBoxRight}) {
            QCOMPARE(entries(list), QStringList({u("Валюты"), u("ЕдиницыИзмерения")}));
            QCOMPARE(list->currentText(), u("Единицы измерения"));
        }
        // A dictionary of the positions table shows its record choice.
        QVERIFY(!dialog()->form().cbTypeLeft->isHidden());
    }

    void theSameTableMapsEveryFieldToItself()
    {
        QStandardItemModel *fields = dialog()->sourceFields();
        QVERIFY(fields->rowCount() > 0);
        int plain = 0;
        for (int row = 0; row < fields->rowCount(); ++row) {
            const QStandardItem *name = fields->item(row, 0);
            // The target's number in column 2 counts from 1, so row 0 must hold 1. The alias of
            // the target is kept beside it, under Qt::UserRole + 2.
            QCOMPARE(fields->item(row, 2)->data(Qt::UserRole).toInt(), row + 1);
            QCOMPARE(fields->item(row, 2)->data(Qt::UserRole + 2).toString(), name->data(Qt::UserRole).toString());
            // Plain fields ticked, link and complex fields not.
            QCOMPARE(name->checkState() == Qt::Checked, name->data(Qt::UserRole + 3).toBool());
            plain += name->checkState() == Qt::Checked;
        }
        // Keeps the loop from passing on a list where no field is plain and nothing is ticked; the
        // later comparisons need a key and one more field.
        QVERIFY(plain >= 2);
    }

    // The choice is the record choice handed to loadCompareModel: 0 current, 1 archived, 2 all.
    // The date is written as the dialog takes it, while the SQL gets the same day in ISO form.
    void oneSideAsOfADate_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("sql");
        QTest::newRow("current on 01.06.2023") << 0 << "01.06.2023" << QString::fromUtf8(validOn).arg("2023-06-01");
        QTest::newRow("current on 01.06.2024") << 0 << "01.06.2024" << QString::fromUtf8(validOn).arg("2024-06-01");
        // With an empty date the current positions are told by the archive flag instead of the
        // validity dates; IS NOT TRUE keeps rows whose flag is null.
        QTest::newRow("current without a date")
            << 0 << "" << "SELECT position_code || '|' || name FROM s_content.location_classifiers WHERE id_classifier = "
                          "6901 AND is_archived IS NOT TRUE ORDER BY 1";
        // A date is passed here although the expected SQL has no date condition: it must not
        // narrow the archived positions.
        QTest::newRow("archived") << 1 << "01.06.2024"
                                  << "SELECT position_code || '|' || name FROM s_content.location_classifiers WHERE "
                                     "id_classifier = 6901 AND is_archived ORDER BY 1";
        QTest::newRow("all") << 2 << "" << "SELECT position_code || '|' || name FROM s_content.location_classifiers WHERE "
                                           "id_classifier = 6901 ORDER BY 1";
    }
    void oneSideAsOfADate()
    {
        QFETCH(int, choice);
        QFETCH(QString, date);
        QFETCH(QString, sql);
        compareCodeAndName();
        ModelTableCompare model;
        Messages messages;
        // Fills a local model for the left side only, so no comparison window is involved and the
        // rows can be held directly against SQL.
        dialog()->loadCompareModel(&model, dialog()->form().comboBoxLeft, dialog()->sourceFields(), choice, date,
                                   QStringLiteral("x"));
        QVERIFY2(messages.texts(3).isEmpty(), qPrintable(messages.all()));
        QStringList rows;
        for (const QVector<QString> &row : model.rows)
            rows << QStringList(row.toList()).join(QLatin1Char('|'));
        // The model's row order isn't under test, so the rows are sorted to meet the ORDER BY of
        // the query. QCOMPARE is sensitive to order, so both sorts have to agree on the demo's
        // codes.
        rows.sort();
        QCOMPARE(rows, m_db.query(sql));
        QCOMPARE(model.fields.size(), 2);
        // Two ticked fields give two model fields, and the code, ticked as key, comes first; the
        // "code|name" join above relies on that order.
        QCOMPARE(model.fields.at(0).type, int(FieldKey));
    }

    void twoDatesShowAddedDeletedAndChanged()
    {
        compareCodeAndName();
        const TableCompareDialog::Form &form = dialog()->form();
        form.cbTypeLeft->setCurrentIndex(0);
        form.cbTypeRight->setCurrentIndex(0);
        form.leDateLeft->setText(QStringLiteral("01.06.2023"));
        form.leDateRight->setText(QStringLiteral("01.06.2024"));
        // The field mapping as the user leaves it: the target side is made
        // from the source's choices by the run.
        QMap<QString, QString> counts;
        const QString picture = QDir::temp().filePath(QStringLiteral("zvclassifiers-tablecompare.png"));
        QObject answering;
        // Set up before on_runCompare, because the window exists only during the run: once it
        // returns, comparisonWindow() is null. The counts are therefore copied out while the
        // window is open, and reject() then closes it. The lambda holds counts and picture by
        // reference, so both must live until the run is over.
        zvtest::whenModal<TablesCompare>(&answering, [&](TablesCompare *window) {
            window->resize(1100, 500);
            counts = {{"none", window->form().leNone->text()},
                      {"added", window->form().leAdded->text()},
                      {"deleted", window->form().leDelited->text()},
                      {"changed", window->form().leModified->text()}};
            window->grab().save(picture);
            window->reject();
        });
        dialog()->on_runCompare();
        QVERIFY(!dialog()->comparisonWindow());

        // What SQL says of the two dates.
        QMap<QString, QString> before;
        QMap<QString, QString> after;
        // The key is the text before the first bar and the value is all that follows, so "a|b|c"
        // gives "a" and "b|c" and a bar within a name does no harm.
        for (const QString &row : m_db.query(QString::fromUtf8(validOn).arg("2023-06-01")))
            before.insert(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));
        for (const QString &row : m_db.query(QString::fromUtf8(validOn).arg("2024-06-01")))
            after.insert(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));
        int same = 0, added = 0, deleted = 0, changed = 0;
        // Walking the later date finds the added, unchanged and changed codes; codes found only on
        // the earlier date need the second loop. For example, {1: a, 2: b} against {2: c, 3: d}
        // gives one changed, one added and one deleted.
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!before.contains(it.key()))
                ++added;
            else if (before.value(it.key()) == it.value())
                ++same;
            else
                ++changed;
        }
        for (const QString &key : before.keys())
            deleted += !after.contains(key);
        // Each kind must occur in the demo data, or a count of zero on both sides would pass
        // without showing anything.
        QVERIFY(added > 0 && deleted > 0 && changed > 0 && same > 0);
        QCOMPARE(counts, (QMap<QString, QString>{{"none", QString::number(same)},
                                                 {"added", QString::number(added)},
                                                 {"deleted", QString::number(deleted)},
                                                 {"changed", QString::number(changed)}}));
        qInfo().noquote() << "picture:" << picture;
    }

    // With every source field unticked the run must stop at the message and open no comparison
    // window, so no modal answer is prepared here.
    void noFieldChosenIsReported()
    {
        QStandardItemModel *fields = dialog()->sourceFields();
        for (int row = 0; row < fields->rowCount(); ++row)
            fields->item(row, 0)->setCheckState(Qt::Unchecked);
        Messages messages;
        dialog()->on_runCompare();
        QCOMPARE(messages.texts(1),
                 QStringList{u("Выберите хотя бы одно поле исходной таблицы для которой указано полое целевой таблицы")});
        QVERIFY(!dialog()->comparisonWindow());
    }

    // The dialog's list of a dictionary's fields is asked of a unit of its
    // own: the dictionary's list unit, which an open list window of it
    // shares, keeps the rows that window filtered (it was refreshed without
    // a condition and held every row).
    void theFieldListLeavesTheListsUnitAlone()
    {
        const ObjectInfo object = objectHelper->getObjectByAlias(u("ЕдиницыИзмерения"), ObjectInfo(QStringLiteral("dict_table")),
                                                                 ObjectInfo(QStringLiteral("dict_tables")));
        QVERIFY(!object.isEmpty());
        ObjectDataUnit *list =
            objectDataHelper->getContentDataUnit(object, ObjectInfo(QStringLiteral("dict_tables")), ObjectInfo());
        QVERIFY(list);
        list->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
        // More than one row is needed, otherwise the filter to a single row below couldn't be told
        // from a full refresh.
        QVERIFY(list->getDataItemsCount() > 1);
        const quint64 first = list->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
        // The condition is built from the unit's own table alias and the code of its first row,
        // read beforehand while all rows were loaded. It leaves exactly one row.
        list->refresh(QStringList{QStringLiteral("%1.Код = %2").arg(list->getDataUnit()->tableMetaAlias).arg(first)},
                      QStringList(), QStringList(), QStringList(), true);
        QCOMPARE(list->getDataItemsCount(), 1);
        call({value(QStringLiteral("objectAlias"), u("ЕдиницыИзмерения"))});
        QVERIFY(dialog());
        QVERIFY(dialog()->sourceFields()->rowCount() > 0);
        QCOMPARE(list->getDataItemsCount(), 1);
        // The count alone would miss a unit reloaded with a different single row, so the code is
        // compared as well.
        QCOMPARE(list->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong(), first);
        objectDataHelper->deleteObjectDataUnit(list, false, true);
    }
};

// Supplies main() with the application object that the dialogs need and runs the slots. As the
// Q_OBJECT class is defined in this source file, its moc output has to be included after it.
QTEST_MAIN(TestDbTableCompare)
#include "tst_db_tablecompare.moc"
