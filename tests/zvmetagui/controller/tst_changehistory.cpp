// The change history as its reader sees it: a history row's changed data
// by the fields' titles with the values as the lists show them, and the
// record as it was after a change, worked out from the record as it is now
// and the changes after it.

#include "controller/changehistory.h"
#include "datasource/basedatasource.h"
#include "table/basetablemodel.h"

#include <QtTest>

namespace {

FieldInfo field(const QString &column, const QString &title, const QString &kind)
{
    FieldInfo info;
    info.fieldName = column;
    info.fieldMetaAlias = column;
    info.comment = title;
    info.fieldType.editType = kind;
    return info;
}

QVariantMap change(const QVariant &before, const QVariant &after)
{
    return QVariantMap{{"o", before}, {"n", after}};
}

} // namespace

class TstChangeHistory : public QObject
{
    Q_OBJECT

private slots:
    // The one display text of the lists: flags, dates and time stamps also
    // when they come as ISO text, the view before the value.
    void displayText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("shown");
        QTest::newRow("flag set") << "bool" << QVariant(true) << "" << "\u2713";
        QTest::newRow("flag as text") << "bool" << QVariant("false") << "false" << "";
        QTest::newRow("date") << "date" << QVariant(QDate(2020, 1, 1)) << "" << "01.01.2020";
        QTest::newRow("date as ISO text") << "date" << QVariant("2020-01-01") << "2020-01-01" << "01.01.2020";
        QTest::newRow("stamp as ISO text") << "timestamp" << QVariant("2026-12-28T16:05:07.123+03:00")
                                           << "2026-12-28T16:05:07.123+03:00" << "28.12.2026 16:05:07";
        QTest::newRow("stamp with a space") << "timestamp" << QVariant("2026-12-28 16:05:07+03") << ""
                                            << "28.12.2026 16:05:07";
        // Typed stamps and dates as they read in their own time spec, the
        // milliseconds left out; out of the four-digit years as Qt writes them.
        const QTime late(23, 59, 59, 999);
        QTest::newRow("typed stamp") << "timestamp" << QVariant(QDateTime(QDate(2026, 12, 28), QTime(16, 5, 7, 123)))
                                     << "" << "28.12.2026 16:05:07";
        QTest::newRow("typed stamp, its view ignored")
            << "timestamp" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0))) << "2024-02-29T00:00:00.000"
            << "29.02.2024 00:00:00";
        QTest::newRow("stamp in UTC") << "timestamp" << QVariant(QDateTime(QDate(1999, 1, 9), late, Qt::UTC)) << ""
                                      << "09.01.1999 23:59:59";
        QTest::newRow("stamp with an offset")
            << "timestamp" << QVariant(QDateTime(QDate(2000, 10, 1), QTime(3, 4, 5), Qt::OffsetFromUTC, 3 * 3600))
            << "" << "01.10.2000 03:04:05";
        const QDateTime early(QDate(999, 5, 6), QTime(7, 8, 9));
        QTest::newRow("stamp of a three-digit year") << "timestamp" << QVariant(early) << ""
                                                     << early.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        QTest::newRow("stamp not valid") << "timestamp" << QVariant(QDateTime(QDate(2020, 13, 1), QTime(1, 0))) << ""
                                         << "";
        QTest::newRow("typed date") << "date" << QVariant(QDate(9999, 12, 31)) << "" << "31.12.9999";
        QTest::newRow("date of a three-digit year")
            << "date" << QVariant(QDate(5, 1, 2)) << "" << QDate(5, 1, 2).toString(QStringLiteral("dd.MM.yyyy"));
        QTest::newRow("text like a date") << "string" << QVariant("2020-01-01") << "" << "2020-01-01";
        QTest::newRow("link by its view") << "link" << QVariant(7) << "Чай" << "Чай";
        // The owner of a line whose record is not saved yet: no record.
        QTest::newRow("link to no record") << "link" << QVariant::fromValue<qulonglong>(0) << "" << "";
        QTest::newRow("number zero") << "integer" << QVariant(0) << "" << "0";
        QTest::newRow("typed flag without kind") << "" << QVariant(false) << "" << "";
        QTest::newRow("interval of an hour") << "interval" << QVariant(3600) << "3600" << "01:00:00";
        QTest::newRow("interval of days") << "interval" << QVariant("90061") << "" << "1 дн. 01:01:01";
        QTest::newRow("interval of years")
            << "interval" << QVariant(quint64(32140800ULL + 2 * 2678400ULL + 5)) << "" << "1 г. 2 мес. 00:00:05";
        QTest::newRow("interval of nothing") << "interval" << QVariant(0) << "" << "00:00:00";
        QTest::newRow("interval not a number") << "interval" << QVariant("долго") << "" << "долго";
    }
    void displayText()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, view);
        QFETCH(QString, shown);
        QCOMPARE(BaseTableModel::displayText(field("c", "C", kind), value, view), shown);
    }

    void changesByTitles()
    {
        const QList<FieldInfo> fields{field("name", "Наименование", "string"), field("price", "Цена", "money"),
                                      field("is_group", "Группа", "bool"), field("since", "Действует с", "date"),
                                      field("serialNumber", "Номер строки", "integer")};
        const QString data = QStringLiteral(
            R"({"s_content.dict_goods": {"id": {"o": 3, "n": 3}, "price": {"o": 10, "n": 12.5},)"
            R"( "name": {"o": "Чай", "n": "Чай чёрный"}, "is_group": {"o": false, "n": true},)"
            R"( "since": {"o": null, "n": "2020-01-01"}, "odd_col": {"o": "a", "n": "b"},)"
            R"( "serialnumber": {"o": 1, "n": 2}}})");
        const QVariantMap columns = changehistory::changedColumns(data);
        QCOMPARE(columns.size(), 7);
        const QList<changehistory::Change> list = changehistory::changes(fields, columns);
        // The table's order, the unknown column after, the key left out; a
        // column of a name written without quotes found in lower case.
        QStringList titles;
        for (const auto &c : list)
            titles << c.title;
        QCOMPARE(titles, (QStringList{"Наименование", "Цена", "Группа", "Действует с", "Номер строки", "odd_col"}));
        QCOMPARE(changehistory::changesText(list),
                 QStringLiteral("Наименование: Чай → Чай чёрный; Цена: 10 → 12.5; Группа: Нет → Да; "
                                "Действует с: — → 01.01.2020; Номер строки: 1 → 2; odd_col: a → b"));
        // A flag shows as its field shows it, a false one no empty value;
        // one never set is empty.
        const QList<changehistory::Change> flags = changehistory::changes(
            {field("is_group", "Группа", "bool"), field("fixed", "Зафиксирован", "bool"),
             field("used", "Используется", "bool")},
            changehistory::changedColumns(QStringLiteral(
                R"({"s_content.t": {"is_group": {"o": false, "n": false}, "fixed": {"o": null, "n": "false"},)"
                R"( "used": {"o": "true", "n": false}}})")));
        QCOMPARE(changehistory::changesText(flags),
                 QStringLiteral("Группа: Нет → Нет; Зафиксирован: — → Нет; Используется: Да → Нет"));
        // Anything that is no changed data shows as it is.
        QVERIFY(changehistory::changedColumns(QStringLiteral("not json")).isEmpty());
        QVERIFY(changehistory::changedColumns(QVariantMap{{"t", 1}}).isEmpty());
    }

    // The metabase reads a table's fields in whatever order the plan gives;
    // the history's lists show them by view order, then by record code.
    void fieldsInViewOrder()
    {
        const auto made = [](const char *name, int viewOrder, quint64 id) {
            FieldInfo f = field(name, name, "string");
            f.viewOrder = viewOrder;
            f.properties.insert(QStringLiteral("id"), QVariant::fromValue(id));
            return f;
        };
        const QList<FieldInfo> read{made("goods", 3, 12), made("link", 1, 10), made("price", 5, 14),
                                    made("serialNumber", 2, 11), made("count", 3, 13), made("note", 0, 15)};
        QStringList names;
        for (const FieldInfo &f : changehistory::inViewOrder(read))
            names << f.fieldName;
        QCOMPARE(names, (QStringList{"note", "link", "serialNumber", "goods", "count", "price"}));
    }

    // Added with price 10, renamed, repriced to 12, then deleted: each
    // version is the record after its change; the deletion shows the record
    // as it was deleted.
    void recordAsItWas()
    {
        const QList<QVariantMap> history{
            {{"id", change(QVariant(), 5)}, {"name", change(QVariant(), "Чай")}, {"price", change(QVariant(), 10)}},
            {{"name", change("Чай", "Чай чёрный")}},
            {{"price", change(10, 12)}},
        };
        const QVariantMap now{{"id", 5}, {"name", "Чай чёрный"}, {"price", 12}, {"note", "x"}};
        using changehistory::recordAsItWas;
        QCOMPARE(recordAsItWas(now, history, 0), (QVariantMap{{"id", 5}, {"name", "Чай"}, {"price", 10}, {"note", "x"}}));
        QCOMPARE(recordAsItWas(now, history, 1).value("name"), QVariant("Чай чёрный"));
        QCOMPARE(recordAsItWas(now, history, 1).value("price"), QVariant(10));
        QCOMPARE(recordAsItWas(now, history, 2), now);

        QList<QVariantMap> deleted = history;
        deleted << QVariantMap{{"id", change(5, QVariant())}, {"name", change("Чай чёрный", QVariant())},
                               {"price", change(12, QVariant())}};
        QCOMPARE(recordAsItWas(QVariantMap(), deleted, 3),
                 (QVariantMap{{"id", 5}, {"name", "Чай чёрный"}, {"price", 12}}));
        QCOMPARE(recordAsItWas(QVariantMap(), deleted, 0), (QVariantMap{{"id", 5}, {"name", "Чай"}, {"price", 10}}));
        // A row that is not in the record's history leaves the record as it is.
        QCOMPARE(recordAsItWas(now, history, 7), now);
    }
};

QTEST_MAIN(TstChangeHistory)
#include "tst_changehistory.moc"
