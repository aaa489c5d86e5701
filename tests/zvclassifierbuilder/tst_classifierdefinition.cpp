// The definition rules of the classifier builder: aliases from names, the
// handing out of positions columns, the field kinds, and the SQL texts of
// the constraints and the re-pointing of references.
#include "classifierdefinition.h"

#include <QtTest>

using namespace zvclassifier;

namespace {

// Decodes the literal as UTF-8. Read as Latin-1, each Cyrillic letter of a name would become two
// characters, and the comparisons below would fail or measure the wrong length.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The arguments are alias, SQL column, description and type name, in that order. The kind is fixed
// to "field", so no column of this stock is hidden or a system one.
PositionColumn column(const char *alias, const char *name, const char *description, const char *type)
{
    PositionColumn c;
    c.alias = u(alias);
    c.column = QString::fromLatin1(name);
    c.description = u(description);
    c.typeName = u(type);
    c.kind = QStringLiteral("field");
    return c;
}

// Three columns share one type, so the order of this list decides which is handed out next. Alias
// "Строка1" and description "Строка 1" differ by a blank, which shows whether a method answers
// with the alias or the description.
QList<PositionColumn> positions()
{
    return {column("Наименование", "name", "Наименование", "Текст"),
            column("Строка1", "str_1", "Строка 1", "Краткое наименование"),
            column("Строка2", "str_2", "Строка 2", "Краткое наименование"),
            column("Строка3", "str_3", "Строка 3", "Краткое наименование"),
            column("Число1", "int_1", "Число 1", "Целое число")};
}

} // namespace

// Works on texts and values alone, without a database. A slot ending in _data fills the table from
// which the slot of the same name runs once per row; the pairs must keep their names and their
// column names in step with QFETCH.
class TestClassifierDefinition : public QObject
{
    Q_OBJECT

private slots:
    // In both modes the first letter is raised. With strict off, a sign or blank ends a word and
    // the next word is raised too; with strict on, such characters are only dropped, so "товара"
    // keeps its small letter.
    void aliasesFromNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QString>("alias");
        QTest::newRow("words raised") << u("Цвет товара") << false << u("ЦветТовара");
        QTest::newRow("leading digits kept") << u("1 сорт") << false << u("1Сорт");
        QTest::newRow("runs of blanks") << u("  код   ОКПО ") << false << u("КодОКПО");
        QTest::newRow("strict joins without raising") << u("Цвет товара") << true << u("Цветтовара");
        QTest::newRow("strict drops punctuation") << u("ИНН/КПП (орг.)") << true << u("ИННКППорг");
        QTest::newRow("strict keeps underscore") << u("код_1 a") << true << u("Код_1a");
        // A sign parts words as a blank: kept, it made an alias no query read.
        QTest::newRow("signs part words") << u("Цена (руб.)") << false << u("ЦенаРуб");
        QTest::newRow("a hyphen parts words") << u("Вес-нетто") << false << u("ВесНетто");
        QTest::newRow("a point parts words") << u("Код ОКПО.2") << false << u("КодОКПО2");
    }
    void aliasesFromNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, strict);
        QFETCH(QString, alias);
        QCOMPARE(aliasFromName(name, strict), alias);
    }

    // A field alias is one name of the query language: a number, a
    // keyword, a sign or a blank make none.
    void readableFieldAliases_data()
    {
        // The limits differ from those of a view alias below: "1Сорт" is readable as a field
        // alias, while isIdentifierAlias refuses it for its leading digit.
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("readable");
        QTest::newRow("a word") << u("ЦенаРуб") << true;
        QTest::newRow("leading digits") << u("1Сорт") << true;
        QTest::newRow("underscore") << u("_код_2") << true;
        QTest::newRow("a number") << u("12") << false;
        // The two keyword rows are written in different letter cases, "Из" and "select", so a
        // check that knows only the capital spelling fails here.
        QTest::newRow("a keyword") << u("Из") << false;
        QTest::newRow("an English keyword") << u("select") << false;
        QTest::newRow("brackets") << u("Цена(руб.)") << false;
        QTest::newRow("a hyphen") << u("Вес-нетто") << false;
        QTest::newRow("a point") << u("Код.2") << false;
        QTest::newRow("a blank") << u("Вес нетто") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("too long") << QString(64, QChar(0x0416)) << false;
    }
    void readableFieldAliases()
    {
        QFETCH(QString, alias);
        QFETCH(bool, readable);
        QCOMPARE(isReadableFieldAlias(alias), readable);
    }

    // Free columns go out once each, in the order of the positions, and a
    // reserved description is skipped by the automatic choice; a reserved
    // positions name is never free.
    // A view alias is an identifier or refused.
    void viewAliasesAreIdentifiers_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("cyrillic") << u("КонтрагентыПроверки") << true;
        QTest::newRow("latin, digits, underscore") << u("okpo_2024") << true;
        QTest::newRow("leading underscore") << u("_Скрытый") << true;
        // The limit counts characters, not bytes: 63 of this Cyrillic letter take 126 bytes in
        // UTF-8 and are still accepted, one more is refused.
        QTest::newRow("63 letters") << QString(63, QChar(0x0416)) << true;
        QTest::newRow("64 letters") << QString(64, QChar(0x0416)) << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("leading digit") << u("1Сорт") << false;
        QTest::newRow("quote") << u("Банки'") << false;
        QTest::newRow("double quote") << u("Банки\"x") << false;
        QTest::newRow("semicolon") << u("Банки;DROP") << false;
        QTest::newRow("dots") << u("..") << false;
        QTest::newRow("path") << u("../../outside") << false;
        QTest::newRow("slash") << u("a/b") << false;
        QTest::newRow("backslash") << u("a\\b") << false;
        QTest::newRow("dot") << u("Банки.Копия") << false;
        QTest::newRow("blank") << u("Банки копия") << false;
        // A pattern that ends in $ also matches before a closing line feed, so this row needs a
        // check anchored at the very end of the string.
        QTest::newRow("line feed") << u("Банки\n") << false;
    }
    void viewAliasesAreIdentifiers()
    {
        QFETCH(QString, alias);
        QFETCH(bool, accepted);
        QCOMPARE(zvclassifier::isIdentifierAlias(alias), accepted);
    }

    // The calls share one pool and build on each other. With "Строка 1" reserved, the automatic
    // choice gives "Строка2"; the reserved column keeps its type until it is taken by description;
    // then "Строка3" is the last, and the next request gets an empty string.
    void columnsAreHandedOutOnce()
    {
        ColumnPool pool;
        pool.reset(positions());
        // "Наименование" is in the stock, yet its type comes back empty, because the pool holds
        // that name back from the start.
        QCOMPARE(pool.columnTypeName(u("Наименование")), QString());
        pool.reserveDescription(u("Строка 1"));
        QCOMPARE(pool.takeFreeColumn(u("Краткое наименование")), u("Строка2"));
        QCOMPARE(pool.columnTypeName(u("Строка 1")), u("Краткое наименование"));
        QCOMPARE(pool.takeColumnByDescription(u("Строка 1")), u("Строка1"));
        QCOMPARE(pool.columnTypeName(u("Строка 1")), QString());
        QCOMPARE(pool.takeFreeColumn(u("Краткое наименование")), u("Строка3"));
        QCOMPARE(pool.takeFreeColumn(u("Краткое наименование")), QString());
        QCOMPARE(pool.takeFreeColumn(u("Дата")), QString());
        QCOMPARE(pool.takeFreeColumn(u("Целое число")), u("Число1"));
        // A new run starts from the whole stock again, the reservation of the
        // run before gone.
        pool.reset(positions());
        QCOMPARE(pool.takeColumnByDescription(u("Строка 2")), u("Строка2"));
        // "Строка1" comes first again, which shows that reset() drops both the reservation and the
        // record of what was taken. "Строка2" is passed over, as it was just taken by description.
        QCOMPARE(pool.takeFreeColumn(u("Краткое наименование")), u("Строка1"));
        QCOMPARE(pool.takeFreeColumn(u("Краткое наименование")), u("Строка3"));
    }

    // A type with a name of its own in the positions is translated, one that is already such a
    // name passes unchanged, and an empty one stays empty. An unknown placement gives an empty
    // kind instead of a default.
    void typeNamesAndPlacements()
    {
        QCOMPARE(mapFieldTypeName(u("Логический")), u("Логическое значение"));
        QCOMPARE(mapFieldTypeName(u("Строка")), u("Краткое наименование"));
        QCOMPARE(mapFieldTypeName(u("Целое число")), u("Целое число"));
        QCOMPARE(mapFieldTypeName(u("Файл")), u("Ссылка на загруженный файл"));
        QCOMPARE(mapFieldTypeName(QString()), QString());
        QCOMPARE(placementKind(u("На форме и в списке")), QStringLiteral("field"));
        QCOMPARE(placementKind(u("Скрытое")), QStringLiteral("hidden"));
        QCOMPARE(placementKind(u("на форме")), QString()); // compared exactly
    }

    // A hidden or system column overrides the placement. A read-only column lends only its
    // read-only part, while list or form comes from the placement: "editfield" with
    // "readonlyfield" gives "readonlyeditfield".
    void fieldKinds_data()
    {
        QTest::addColumn<QString>("placement");
        QTest::addColumn<QString>("columnKind");
        QTest::addColumn<QString>("kind");
        QTest::newRow("hidden column stays hidden") << "field" << "hidden" << "hidden";
        QTest::newRow("system column stays system") << "editfield" << "system" << "system";
        QTest::newRow("read-only column in the list") << "field" << "readonlyeditfield" << "readonlyfield";
        QTest::newRow("read-only column on the form") << "editfield" << "readonlyfield" << "readonlyeditfield";
        QTest::newRow("plain column takes the placement") << "editfield" << "field" << "editfield";
    }
    void fieldKinds()
    {
        QFETCH(QString, placement);
        QFETCH(QString, columnKind);
        QFETCH(QString, kind);
        QCOMPARE(effectiveFieldKind(placement, columnKind), kind);
    }

    // An empty column list gives an empty text, so the caller has no statement to run. The
    // classifier's code stands inside each condition, since the table is shared: rows of other
    // classifiers pass the check, stay out of the unique index and keep their values.
    void constraintTexts()
    {
        QCOMPARE(checkConstraintSql(12, {}), QString());
        // The cast to text lets one form serve all column types: comparing an integer column with
        // '' directly would be an error in PostgreSQL.
        QCOMPARE(checkConstraintSql(12, {QStringLiteral("str_1"), QStringLiteral("int_1")}),
                 QStringLiteral("ALTER TABLE s_content.location_classifiers ADD CONSTRAINT cl_id_12_check_null CHECK "
                                "(NOT ( id_classifier = 12 AND (( str_1 IS NULL OR str_1::text = '' ) OR ( int_1 IS "
                                "NULL OR int_1::text = '' )) ) )"));
        QCOMPARE(uniqueIndexSql(12, {QStringLiteral("position_code"), QStringLiteral("str_2")}),
                 QStringLiteral("CREATE UNIQUE INDEX unique_index_classifier_12_location_classifiers ON "
                                "s_content.location_classifiers (position_code, str_2) WHERE id_classifier = 12"));
        // The name is a text constant: its quote is doubled.
        QCOMPARE(uniqueIndexCommentSql(12, u("О'Нил")),
                 u("COMMENT ON INDEX s_content.unique_index_classifier_12_location_classifiers IS "
                   "'Уникальный индекс классификатора: О''Нил'"));
        QCOMPARE(clearColumnsSql(QStringLiteral("s_content"), QStringLiteral("location_classifiers"), 7, {}), QString());
        // The second half of the WHERE leaves out rows whose columns are all empty already, so
        // they are not rewritten.
        QCOMPARE(clearColumnsSql(QStringLiteral("s_content"), QStringLiteral("location_classifiers"), 7,
                                 {QStringLiteral("str_2"), QStringLiteral("int_1")}),
                 QStringLiteral("UPDATE s_content.location_classifiers SET str_2 = NULL, int_1 = NULL WHERE "
                                "id_classifier = 7 AND ( str_2 IS NOT NULL OR int_1 IS NOT NULL )"));
    }

    // Two columns of one table in one statement; every other value stays.
    void referencesAreRepointedInOneStatement()
    {
        // The WHERE takes a row when either column matches, so the ELSE branch must give back the
        // old value: a row with a = 15 and b = 20 becomes a = 7 and b = 20.
        QCOMPARE(replaceReferencesSql(QStringLiteral("s_content"), QStringLiteral("orders"),
                                      {QStringLiteral("a"), QStringLiteral("b")}, {{15, 7}, {16, 7}}),
                 QStringLiteral("UPDATE s_content.orders SET a = (CASE a WHEN 15 THEN 7 WHEN 16 THEN 7 ELSE a END) , "
                                "b = (CASE b WHEN 15 THEN 7 WHEN 16 THEN 7 ELSE b END) WHERE ( a IN (15 , 16)) OR "
                                "( b IN (15 , 16))"));
        // Without replacements there would be a CASE without WHEN and an empty IN list, neither of
        // them valid SQL, so the text is empty.
        QCOMPARE(replaceReferencesSql(QStringLiteral("s"), QStringLiteral("t"), {QStringLiteral("a")}, {}), QString());
    }

    // The statement a savepoint runs: every value a constant, in one pass.
    void statementsWithConstants()
    {
        // Names must be matched whole, or ":id" would eat the start of ":id_x". The ":id" inside
        // the name's value stays, so inserted text is not searched again. An invalid QVariant
        // becomes NULL, and true stands without quotes.
        QCOMPARE(statementWithConstants(QStringLiteral("INSERT INTO t (a, b, c, d) VALUES (:id, :id_x, :name, :flag)"),
                                        {{QStringLiteral("id"), 7}, {QStringLiteral("id_x"), QVariant()},
                                         {QStringLiteral("name"), u("О'Нил :id")}, {QStringLiteral("flag"), true}}),
                 u("INSERT INTO t (a, b, c, d) VALUES (7, NULL, 'О''Нил :id', true)"));
        // A cast ("::text") is no placeholder; an unknown name stays.
        QCOMPARE(statementWithConstants(QStringLiteral("SELECT :v::text, :other"), {{QStringLiteral("v"), 1.5}}),
                 QStringLiteral("SELECT '1.5'::text, :other"));
        // The largest 64-bit unsigned number is above the signed range; taken through a signed
        // type it would come out as -1.
        QCOMPARE(sqlValue(QVariant::fromValue<quint64>(18446744073709551615ull)), QStringLiteral("18446744073709551615"));
    }

    // Each quote in a literal is doubled on its own, so one becomes two and two become four. The
    // dependency report leaves out a section without entries and orders the rest by name: "Поля"
    // comes before "Таблицы" although it was given last.
    void namesAndLiterals()
    {
        QVERIFY(isPlainName(QStringLiteral("location_classifiers")));
        QVERIFY(!isPlainName(QStringLiteral("x; DROP TABLE y")));
        QVERIFY(!isPlainName(QStringLiteral("\"Quoted\"")));
        QVERIFY(!isPlainName(QString()));
        QCOMPARE(sqlLiteral(u("a'b''c")), u("'a''b''''c'"));
        QCOMPARE(dependencyReport({{u("Таблицы"), {u("Заказы"), u("Склады")}}, {u("Пусто"), {}}, {u("Поля"), {u("Код")}}}),
                 u("Поля:<br> - Код<br>Таблицы:<br> - Заказы,<br> - Склады"));
    }
};

// No application object is created, which is enough as long as nothing here needs an event loop or
// a window.
QTEST_APPLESS_MAIN(TestClassifierDefinition)
#include "tst_classifierdefinition.moc"
