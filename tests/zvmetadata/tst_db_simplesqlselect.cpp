// Plain reads of the demo dictionaries through the simple select builder:
// the text it writes, joins attached in passes, all fields of a dictionary,
// and the inputs it refuses.
#include "metadatatestenv.h"

#include "dbutils.h"
#include "simplesqlselect.h"

#include <QtTest>

namespace {
// The text the builder logged for its last query.
QString lastSelectText()
{
    const QString marker = QStringLiteral("*** simpleSqlSelect SQL SELECT: ");
    QString text;
    // Each match overwrites the text, so the last logged query wins however many came before it.
    // With no marker line the result is an empty string, which fails the callers' comparisons.
    for (const QString &line : zvmetadatatest::takeLogLines()) {
        const int at = line.indexOf(marker);
        // Trimming happens before the quotes come off, so blanks inside them survive: the text
        // expected in singleTableWithDistinct ends with a space after "Пользователи.Логин".
        if (at >= 0)
            text = line.mid(at + marker.size()).trimmed();
    }
    // The log writes the text as a quoted debug string.
    if (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}
} // namespace

// The tests only read, so they share one database and need no reset between them.
class DbSimpleSqlSelectTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvmetadatatest::initGlobals();
        QString error;
        QVERIFY2(zvmetadatatest::openDemoDatabase(m_db, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        // Qt Test calls this even when initTestCase stopped early, and dbUtils may then still be
        // null.
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void singleTableWithDistinct()
    {
        // Drops what opening the database logged, leaving this query's lines for lastSelectText.
        zvmetadatatest::takeLogLines();
        const QList<QVariantMap> rows =
            simpleSqlSelect(QStringLiteral("Пользователи:Код,Логин->Пользователи_Логин"),
                            QStringLiteral("Пользователи.АктивенПо IS NULL"), QString(),
                            QStringLiteral("Пользователи.Логин"), true);
        // The comparison is exact, doubled spaces included, so a change of spacing in the builder
        // fails here. A field without "->" takes its own name as alias (Код).
        QCOMPARE(lastSelectText(),
                 QStringLiteral("SELECT  DISTINCT M_RAW(Пользователи.Код) as Код, M_RAW(Пользователи.Логин) as "
                                "Пользователи_Логин FROM Справочник.Пользователи as Пользователи  WHERE "
                                "Пользователи.АктивенПо IS NULL  ORDER BY Пользователи.Логин "));
        QCOMPARE(rows.size(), 3); // admin, ivanov, storekeeper
        // QVariantMap sorts its keys, so this order is alphabetical and says nothing of the order
        // of the selected fields.
        QCOMPARE(rows.first().keys(), (QStringList{"Код", "Пользователи_Логин"}));
        QCOMPARE(rows.first().value(QStringLiteral("Пользователи_Логин")).toString(), QStringLiteral("admin"));
        // Code 6400 before code 2 shows that the rows follow the login, not the code.
        QCOMPARE(rows.at(1).value(QStringLiteral("Код")).toInt(), 6400);
        QCOMPARE(rows.at(2).value(QStringLiteral("Код")).toInt(), 2);
    }

    void joinsAreAttachedInPasses()
    {
        // The second join names two tables that are not in the query yet;
        // the third brings one of them in, and the next pass attaches it.
        const QString joins = QStringLiteral("LEFT:ФункциональнаяЗадача.Заказы.Организация=Организации.Код;"
                                             "ТабличнаяЧасть.СтрокиЗаказа.Номенклатура=Номенклатура.Код;"
                                             "ТабличнаяЧасть.СтрокиЗаказа.Ссылка=ФункциональнаяЗадача.Заказы.Код");
        const QList<QVariantMap> rows = simpleSqlSelect(
            QStringLiteral("ФункциональнаяЗадача.Заказы:Номер;Организации:Наименование->Орг;Номенклатура:Наименование"),
            QString(), joins, QStringLiteral("Номенклатура.Код"), false);
        const QString text = lastSelectText();
        // The "LEFT:" prefix becomes LEFT JOIN, and the ON clause puts the joined table first
        // although the join string names the order's side first.
        QVERIFY2(text.contains(QStringLiteral(" FROM ФункциональнаяЗадача.Заказы as Заказы  LEFT JOIN Справочник.Организации AS "
                                             "Организации ON Организации.Код = Заказы.Организация ")),
                 qPrintable(text));
        // The ON clause of Номенклатура refers to СтрокиЗаказа, so the order lines must be joined
        // earlier in the text, against the sequence of the join string.
        QVERIFY(text.indexOf(QStringLiteral("JOIN ТабличнаяЧасть.СтрокиЗаказа")) <
                text.indexOf(QStringLiteral("JOIN Справочник.Номенклатура")));
        // One row for each matching order line, not for each order.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first().value(QStringLiteral("Орг")).toString(), QStringLiteral("ООО «Ромашка»"));
        QCOMPARE(rows.first().value(QStringLiteral("Наименование")).toString(), QStringLiteral("Чай чёрный"));
    }

    void allFieldsOfADictionary()
    {
        // With a single dictionary the asterisk's columns keep their plain names as keys.
        const QList<QVariantMap> single = simpleSqlSelect(QStringLiteral("Организации:*"), QStringLiteral("Организации.Код = 2"),
                                                          QString(), QString(), false);
        QCOMPARE(single.size(), 1);
        QCOMPARE(single.first().value(QStringLiteral("ИНН")).toString(), QStringLiteral("7701000002"));
        QVERIFY(single.first().contains(QStringLiteral("УУИД")));
        QCOMPARE(single.first().value(QStringLiteral("Код")).toInt(), 2);

        // Beside another table the asterisk's columns get the dictionary's name as prefix, so
        // Наименование arrives as Организации_Наименование. A row is a map, where two columns of
        // one name could not both stay.
        const QList<QVariantMap> prefixed = simpleSqlSelect(
            QStringLiteral("ФункциональнаяЗадача.Заказы:Номер;Организации:*"), QString(),
            QStringLiteral("ФункциональнаяЗадача.Заказы.Организация=Организации.Код"), QString(), false);
        QCOMPARE(prefixed.size(), 1);
        QCOMPARE(prefixed.first().value(QStringLiteral("Организации_Наименование")).toString(),
                 QStringLiteral("ООО «Ромашка»"));
        QVERIFY(prefixed.first().contains(QStringLiteral("Организации_Код")));
    }

    void refusedInputs_data()
    {
        QTest::addColumn<QString>("selectStr");
        QTest::addColumn<QString>("joins");
        // A part of the log text the refusal has to leave.
        QTest::addColumn<QString>("logged");
        QTest::newRow("empty field") << "Организации:Код, ,ИНН" << "" << "ПУСТОЕ ПОЛЕ";
        QTest::newRow("no fields") << "Организации" << "" << "ERROR";
        QTest::newRow("trailing semicolon") << "Организации:Код;" << "" << "ERROR";
        QTest::newRow("unknown dictionary") << "НетТакого:*" << "" << "ASTERISK objectDataUnit ERROR";
        // The first join brings Склады in, but neither А nor Б ever enters the query, so no pass
        // can attach the last one.
        QTest::newRow("unattached join") << "Организации:Код"
                                         << "Организации.Код=Склады.Код;Склады.Код=Организации.Код;А.x=Б.y"
                                         << "extra joins";
        QTest::newRow("join side without dot") << "Организации:Код" << "Организации=Склады.Код" << "ERROR";
    }

    void refusedInputs()
    {
        QFETCH(QString, selectStr);
        QFETCH(QString, joins);
        QFETCH(QString, logged);
        zvmetadatatest::takeLogLines();
        // An empty list alone could also mean a query that found nothing, so the log is checked as
        // well.
        QVERIFY(simpleSqlSelect(selectStr, QString(), joins, QString(), false).isEmpty());
        QVERIFY(zvmetadatatest::takeLogLines().join(QLatin1Char('\n')).contains(logged));
    }
};

// Runs on QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(DbSimpleSqlSelectTest)
#include "tst_db_simplesqlselect.moc"
