// The translator interface without a database: results and errors of the
// translation entry points, optional parts, table views across reloads, the
// map forms of the cache and of the access rights, and the platform's data
// units read from a data storage.

#include "metaqueryfixture.h"

#include "log.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "translator.h"
#include "translatorcore.h"

#include <QPointer>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Filled by captureMessage() while that is installed as Qt's message handler. It is never emptied
// by itself, so a test clears it before each capture.
QStringList capturedLines;
// Keeps only the text of a message. While it is installed it stands in for the normal output, so
// nothing captured is printed.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLines.append(message);
}

// Creates the missing directories first, since QFile does not. It answers false when the file
// can't be opened or is written short, so a test stops there and does not go on without its input.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Each field of unit_a covers one case: flags with "true" and "True", a link whose first list
// value names a unit further down, a link to a unit that does not exist, and a field with a name
// only. The nested "hidden" field belongs to a query and must not become a field of the unit.
const QByteArray dataUnitsXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<DataUnits>
  <DataUnit purpose="unit_a">
    <tableName>t_a</tableName>
    <tableMetaAlias>ЕдиницаА</tableMetaAlias>
    <titleForManyCaption>Единицы А</titleForManyCaption>
    <tableViewMetaAlias>Имя</tableViewMetaAlias>
    <Field>
      <fieldName>name</fieldName>
      <fieldMetaAlias>Имя</fieldMetaAlias>
      <fieldType>string.field</fieldType>
      <linkedFieldProtect>true</linkedFieldProtect>
      <hiddenInLiteMode>True</hiddenInLiteMode>
      <forSelect>true</forSelect>
    </Field>
    <Field>
      <fieldName>b_id</fieldName>
      <fieldMetaAlias>СсылкаБ</fieldMetaAlias>
      <fieldType>link.field</fieldType>
      <listValues><value>unit_b</value><value>extra</value></listValues>
      <fieldQuery><viewField>x</viewField><Field><fieldName>hidden</fieldName></Field></fieldQuery>
    </Field>
    <Field>
      <fieldName>c_id</fieldName>
      <fieldType>link.field</fieldType>
      <listValues><value>no_such_unit</value></listValues>
    </Field>
    <Field>
      <fieldName>plain</fieldName>
    </Field>
  </DataUnit>
  <DataUnit purpose="unit_b">
    <tableName>t_b</tableName>
    <tableMetaAlias>ЕдиницаБ</tableMetaAlias>
  </DataUnit>
</DataUnits>
)";

} // namespace

// All translators work on one engine, reached through the static core(), so what a test changes
// there would be seen by the next. QtTest calls initTestCase() once and init() before each test or
// table row, and init() fills the engine anew. Settings in globalProjectSettings are not reset by
// init().
class TranslatorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void translationErrorsComeBackWithCodeTextAndPosition_data();
    void translationErrorsComeBackWithCodeTextAndPosition();
    void nativeTextPassesOnlyInPrivilegeOrNativeMode();
    void outputColumnsMapToTheirSqlNames();
    void queryObjectsTranslateAgainAndPlainWrappersAreConsumed();
    void translateToObjectRefusesNativeAnywhere();
    void copiedQueriesShareNothing();
    void replaceOptionalKeepsOrDropsConditions_data();
    void replaceOptionalKeepsOrDropsConditions();
    void translatorsShareOneEngine();
    void slotsAreTheTranslatorsSurfaceInOrder();

    void tableViewsAnswerLookups();
    void viewsWithoutRecordAnswerEmpty();
    void viewsTakenBeforeAReloadAnswerEmpty();

    void coreDataMapRoundTripGivesTheSameTranslations();
    void coreDataMapReaderEdgeCases();
    void accessMapRoundTripAndEmptyAnswerClosesAccess();
    void translationsOnOtherThreadsSeeWholeAccessStates();
    void translationsOnOtherThreadsSeeWholeCaches();
    void keptTranslationsFollowRightsAndMetadata();

    void dataUnitsBecomeTablesWithReservedIds();
    void dataUnitFileOfTheApplicationStorageWins();
    void brokenDataUnitFileKeepsEarlierUnitsAndLogs();
    void prefixedNamesInTheDataUnitFileArePassedOver();
    void onlyFieldElementsAreFields();

private:
    QString translated(const QString &text, const QVariantMap &params = QVariantMap());

    SystemUtils m_utils;
    // Made once in initTestCase() and kept for all tests; it is a child of the test object, which
    // deletes it.
    Translator *m_translator = nullptr;
};

void TranslatorTest::initTestCase()
{
    logLevel = Log::Default;
    m_translator = new Translator(false, this);
}

// Gives each test the fixture's metadata and full access. A test about access rights has to narrow
// them itself, and pointers into the engine's records must not be carried from one test to the
// next.
void TranslatorTest::init()
{
    TranslatorCore *core = Translator::core();
    mqfixture::fill(*core);
    core->setFullAccess(true);
}

// Returns the SQL, or the error as text. A failed translation therefore shows its reason in the
// comparison that fails, and cannot pass for an empty SQL text.
QString TranslatorTest::translated(const QString &text, const QVariantMap &params)
{
    const Translator::ResultTranslate r = m_translator->translate(text, params);
    return r.success ? r.textSQL : QStringLiteral("error %1: %2").arg(r.errorCode).arg(r.errorText);
}

// An empty errorText marks a row whose message carries a detail. For those rows the position
// column also picks the check: a nonzero one is compared, while 0 means the message must name the
// unknown table.
void TranslatorTest::translationErrorsComeBackWithCodeTextAndPosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<qulonglong>("position");

    QTest::newRow("blanks only") << QStringLiteral("   \n\t ") << 1 << QStringLiteral("Запрос пустой ") << 0ull;
    // The semicolons are dropped while the text is cut into tokens, so nothing is left and the
    // error is the same as for blanks.
    QTest::newRow("no tokens") << QStringLiteral(";;;") << 1 << QStringLiteral("Запрос пустой ") << 0ull;
    QTest::newRow("no statement word")
        << QStringLiteral("Контрагенты.Наименование") << 3
        << QStringLiteral("Неверная структура запроса! Не определен тип запроса!") << 0ull;
    // Position 12 is the comma: "SELECT " takes 0 to 6 and "c.ИНН" takes 7 to 11. Positions count
    // characters, not bytes, so Cyrillic letters count as one each.
    QTest::newRow("syntax error points into the text")
        << QStringLiteral("SELECT c.ИНН, FROM Контрагенты c") << 2 << QString() << 12ull;
    QTest::newRow("brackets that do not pair")
        << QStringLiteral("ВЫБРАТЬ c.ИНН ИЗ Контрагенты c ГДЕ (c.ИНН = '1'") << 5
        << QStringLiteral("Ошибка вложенности скобок. ") << 0ull;
    QTest::newRow("unknown table, English")
        << QStringLiteral("SELECT x.Код FROM НетТакой x") << 6 << QString() << 0ull;
    QTest::newRow("unknown table, Russian")
        << QStringLiteral("ВЫБРАТЬ x.Код ИЗ НетТакой x") << 6 << QString() << 0ull;
}

void TranslatorTest::translationErrorsComeBackWithCodeTextAndPosition()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, errorText);
    QFETCH(qulonglong, position);

    const Translator::ResultTranslate r = m_translator->translate(text);
    QVERIFY(!r.success);
    QCOMPARE(r.errorCode, code);
    // A failed translation must hand out nothing that could be used by mistake: no SQL, no column
    // names and no query object.
    QVERIFY(r.textSQL.isEmpty());
    QVERIFY(r.fieldAliases.isEmpty());
    QVERIFY(r.query.isNull());
    if (!errorText.isEmpty()) {
        QCOMPARE(r.errorText, errorText);
        QCOMPARE(r.errorPosition, quint64(position));
    } else {
        // The message is the table text of the code, a blank and the detail.
        QVERIFY2(r.errorText.startsWith(errorMessages().at(code) + QLatin1Char(' ')), qPrintable(r.errorText));
        if (position)
            QCOMPARE(r.errorPosition, quint64(position));
        else
            QVERIFY2(r.errorText.contains(QStringLiteral("НетТакой")), qPrintable(r.errorText));
    }
}

// The word NATIVE passes the rest of the text on as SQL. That is allowed by the privilege
// parameter of one call or by a translator constructed for native text.
void TranslatorTest::nativeTextPassesOnlyInPrivilegeOrNativeMode()
{
    const QVariantMap privileged{{QStringLiteral("privilegMode"), true}};
    Translator::ResultTranslate r = m_translator->translate(QStringLiteral("  native SELECT 1  "), privileged);
    QVERIFY(r.success);
    // The outer blanks go and so does the word, in any case, but the blank after it stays: "
    // native SELECT 1  " becomes " SELECT 1".
    QCOMPARE(r.textSQL, QStringLiteral(" SELECT 1"));

    r = m_translator->translate(QStringLiteral("NATIVE"), privileged);
    QCOMPARE(r.errorCode, 1);
    // With nothing behind the word the query counts as empty, and the position is 6, just past the
    // word.
    QCOMPARE(r.errorPosition, quint64(6));

    // Without privilege the text is a meta query like any other, and fails.
    r = m_translator->translate(QStringLiteral("NATIVE SELECT 1"));
    QVERIFY(!r.success);
    QVERIFY(r.textSQL.isEmpty());

    // The mode belongs to this translator: the call below passes no privilege and still succeeds.
    Translator native(true);
    r = native.translate(QStringLiteral("NATIVE SELECT 2"));
    QVERIFY(r.success);
    QCOMPARE(r.textSQL, QStringLiteral(" SELECT 2"));
}

// The SQL does not use the query's own column names. Each output column is called field_ and its
// index, and fieldAliases leads from the name a caller knows to that column.
void TranslatorTest::outputColumnsMapToTheirSqlNames()
{
    Translator::ResultTranslate r = m_translator->translate(
        QStringLiteral("SELECT c.Наименование AS name, c.ИНН, c.Рейтинг * 2 AS r FROM Контрагенты c"));
    QVERIFY2(r.success, qPrintable(r.errorText));
    QCOMPARE(r.fieldAliases.value(QStringLiteral("name")), QStringLiteral("field_0"));
    // Without an AS, the field's own name is the key.
    QCOMPARE(r.fieldAliases.value(QStringLiteral("ИНН")), QStringLiteral("field_1"));
    QCOMPARE(r.fieldAliases.value(QStringLiteral("r")), QStringLiteral("field_2"));
    QVERIFY(r.bindValues.isEmpty());
    QVERIFY(r.query.isNull());

    // A RETURNING alias that repeats a select alias wins.
    r = m_translator->translate(
        QStringLiteral("UPDATE Заказы SET Номер = 'X' WHERE Заказы.Номер = 'A-1' RETURNING Заказы.Номер AS num"));
    QVERIFY2(r.success, qPrintable(r.errorText));
    QVERIFY(r.fieldAliases.contains(QStringLiteral("num")));
}

void TranslatorTest::queryObjectsTranslateAgainAndPlainWrappersAreConsumed()
{
    // The first step only parses: success comes with a query object, but without SQL or column
    // names. Those come from translate() on the object.
    Translator::ResultTranslate parsed =
        m_translator->translateToObject(QStringLiteral("ВЫБРАТЬ т.Наименование ИЗ Товары т ГДЕ т.Цена > 10"));
    QVERIFY2(parsed.success, qPrintable(parsed.errorText));
    QVERIFY(parsed.textSQL.isEmpty());
    QVERIFY(parsed.fieldAliases.isEmpty());
    QueryPointer query = parsed.query;
    QVERIFY(query && query->queryInfo());

    const Translator::ResultTranslate first = m_translator->translate(query, QVariantMap());
    QVERIFY2(first.success, qPrintable(first.errorText));
    // The result carries no query object of its own; the caller's stays valid and can be used
    // again, as the next lines do.
    QVERIFY(first.query.isNull());
    QVERIFY(query->queryInfo());
    // The generation completed the model: the select item has its alias.
    QCOMPARE(query->getSelectAliases(), QList<QString>{QStringLiteral("Наименование")});
    // The first translation has filled in parts of the model. A second one must find them and give
    // the same SQL, not add them again.
    const Translator::ResultTranslate second = m_translator->translate(query, QVariantMap());
    QCOMPARE(second.textSQL, first.textSQL);
    // The object was parsed from Russian text; the same query in English must end in the same SQL.
    QCOMPARE(second.textSQL, translated(QStringLiteral("SELECT т.Наименование FROM Товары т WHERE т.Цена > 10")));

    QueryPointer empty;
    QCOMPARE(m_translator->translate(empty, QVariantMap()).errorCode, 1);
    // A wrapper without a query is treated like a null pointer: both answer with the code of an
    // empty query.
    QueryPointer holdsNothing(new QueryInfoWrapper());
    QCOMPARE(m_translator->translate(holdsNothing, QVariantMap()).errorCode, 1);

    // The wrapper is built on a copy, so that consuming it leaves the query used above alone.
    auto *plain = new QueryInfoWrapper(m_translator->copyQuery(query)->queryInfo());
    // A QPointer turns null when its object is deleted, which is how the test sees that
    // translate() has destroyed the plain wrapper. A caller must not touch or delete such a
    // wrapper after the call.
    QPointer<QueryInfoWrapper> guard(plain);
    const Translator::ResultTranslate third = m_translator->translate(plain, QVariantMap());
    QVERIFY2(third.success, qPrintable(third.errorText));
    QVERIFY(guard.isNull());
    // The cast chooses the overload for a plain pointer, so a null there is tested apart from the
    // null QueryPointer above.
    QCOMPARE(m_translator->translate(static_cast<QueryInfoWrapper *>(nullptr), QVariantMap()).errorCode, 1);
}

void TranslatorTest::translateToObjectRefusesNativeAnywhere()
{
    // The letters of NATIVE inside a field name are enough for code 41, although the query has no
    // native part.
    Translator::ResultTranslate r =
        m_translator->translateToObject(QStringLiteral("SELECT c.NativeName FROM Контрагенты c"));
    QCOMPARE(r.errorCode, 41);
    QCOMPARE(r.errorText, QStringLiteral("Объект запроса нельзя получить для конструкции NATIV. "));
    QVERIFY(r.query.isNull());
    QCOMPARE(m_translator->translateToObject(QStringLiteral("  ")).errorCode, 1);
    r = m_translator->translateToObject(QStringLiteral("Контрагенты.ИНН"));
    QCOMPARE(r.errorCode, 3);
    QVERIFY(r.query.isNull());
}

// The copy is changed after it is made, then both are translated. If the two shared a field list
// or a condition, the addition to the copy would show in the original.
void TranslatorTest::copiedQueriesShareNothing()
{
    QueryPointer original =
        m_translator->translateToObject(QStringLiteral("SELECT c.Наименование FROM Контрагенты c")).query;
    QVERIFY(original);
    QueryPointer copy = m_translator->copyQuery(original);
    // Different addresses only prove that the outer object is new; the checks after the changes
    // cover what lies inside.
    QVERIFY(copy && copy->queryInfo() != original->queryInfo());
    QCOMPARE(copy->addField(QStringLiteral("c.ИНН AS inn")).code, 0);
    QCOMPARE(copy->addWhere(QStringLiteral("c.Рейтинг > 1")).code, 0);
    // Still the one field it was parsed with, though the copy now has two.
    QCOMPARE(original->queryInfo()->selectList.size(), 1);
    QVERIFY(original->queryInfo()->where.isEmpty());
    QVERIFY(m_translator->translate(copy, QVariantMap()).success);
    QVERIFY(m_translator->translate(original, QVariantMap()).success);
    // Counted again after both translations, since translating completes the model and could have
    // written into shared parts.
    QCOMPARE(original->getSelectAliases().size(), 1);

    // Nothing to copy gives a null pointer, for a null argument and for a wrapper without a query
    // alike.
    QVERIFY(m_translator->copyQuery(QueryPointer()).isNull());
    QVERIFY(m_translator->copyQuery(QueryPointer(new QueryInfoWrapper())).isNull());
}

// A marker has the form literal--#m_optional#names--condition and ends with the line. To SQL
// everything from the first dashes is a comment, so the text is valid with its literal even before
// the markers are resolved. Resolving keeps the literal or puts the condition in its place.
void TranslatorTest::replaceOptionalKeepsOrDropsConditions_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("expected");

    // With p given, "true" and the marker give way to "b = :p"; without it, only the marker goes
    // and "true" stays. The line feed is kept both times, so "AND x" remains on its own line.
    const QString one = QStringLiteral("WHERE true--#m_optional#p--b = :p\nAND x");
    QTest::newRow("given: the condition takes the literal's place")
        << one << QStringList{QStringLiteral("p")} << QStringLiteral("WHERE b = :p\nAND x");
    QTest::newRow("missing: the literal stays with its line feed")
        << one << QStringList() << QStringLiteral("WHERE true\nAND x");
    // Names are separated by commas and every one must be given. With p alone, q is missing and
    // the literal stays.
    const QString two = QStringLiteral("a true--#m_optional#p,q--b = :p AND c = :q\n");
    QTest::newRow("one of two names missing drops the condition")
        << two << QStringList{QStringLiteral("p")} << QStringLiteral("a true\n");
    // The order of the given names plays no part: q, p satisfies the list p,q.
    QTest::newRow("both names given") << two << QStringList{QStringLiteral("q"), QStringLiteral("p")}
                                      << QStringLiteral("a b = :p AND c = :q\n");
    QTest::newRow("names compare exactly") << one << QStringList{QStringLiteral("P")} << QStringLiteral("WHERE true\nAND x");
    QTest::newRow("false literal stays when missing")
        << QStringLiteral("x false--#m_optional#p--b = :p\n") << QStringList() << QStringLiteral("x false\n");
    // Each marker is decided by itself: a is missing and leaves its literal, b is given and puts
    // in its condition. The search has to go on after the first replacement, whose length differs
    // from the old text.
    QTest::newRow("two markers")
        << QStringLiteral("w true--#m_optional#a--a1 = :a\nAND true--#m_optional#b--b1 = :b\n")
        << QStringList{QStringLiteral("b")} << QStringLiteral("w true\nAND b1 = :b\n");
    // The parameter is given, and still the text stays as it is: the name list must be closed on
    // its own line.
    QTest::newRow("line feed before the closing dashes stops the walk")
        << QStringLiteral("w true--#m_optional#a\n--x\n") << QStringList{QStringLiteral("a")}
        << QStringLiteral("w true--#m_optional#a\n--x\n");
    // Nothing between the two signs counts as a list with one empty name. It is satisfied here
    // because the given names include an empty one.
    QTest::newRow("empty name list is one empty name")
        << QStringLiteral("w true--#m_optional#--c\n") << QStringList{QString()} << QStringLiteral("w c\n");
    QTest::newRow("no marker") << QStringLiteral("SELECT 1") << QStringList() << QStringLiteral("SELECT 1");
}

void TranslatorTest::replaceOptionalKeepsOrDropsConditions()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, params);
    QFETCH(QString, expected);
    // Changes its first argument in place. QFETCH made a local copy, so the table row is not
    // affected.
    Translator::replaceOptional(sql, params);
    QCOMPARE(sql, expected);
}

void TranslatorTest::translatorsShareOneEngine()
{
    // Made with no metadata of its own, yet it knows the fixture's tables, because the engine is
    // shared.
    Translator other;
    QVERIFY(other.getDBTable(QStringLiteral("Контрагенты")));
    Translator::core()->addTable(QStringLiteral("Новая"), 99, QStringLiteral("new_table"), QString(), "new_table",
                                 QStringLiteral("s_content"), QString(), QString(), QString(), QString(), 0, 0, false);
    // The table was added straight to the engine, and both translators see it without a reload.
    QVERIFY(m_translator->getDBTables().contains(QStringLiteral("Новая")));
    QVERIFY(other.getDBTable(QStringLiteral("Новая")));
    // setUseCacheQuery has no effect on what a translation gives.
    const QString before = translated(QStringLiteral("SELECT n.Код FROM Новая n"));
    other.setUseCacheQuery(true);
    QCOMPARE(translated(QStringLiteral("SELECT n.Код FROM Новая n")), before);
}

// The slots scripts and an application server invoke by name, in their
// order (the shorter forms of the translations' defaults aside).
void TranslatorTest::slotsAreTheTranslatorsSurfaceInOrder()
{
    const QMetaObject &meta = Translator::staticMetaObject;
    QStringList slotNames;
    // Starting at methodOffset() leaves out the slots inherited from QObject.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // For each default argument the meta-object lists a further, shorter form of the slot,
        // marked as cloned. With those skipped, the names that still repeat are real overloads.
        if (method.methodType() == QMetaMethod::Slot && !(method.attributes() & QMetaMethod::Cloned))
            slotNames.append(QString::fromLatin1(method.name()));
    }
    // A meta-object lists slots in the order of their declaration, so moving, renaming or adding a
    // slot in the class fails here.
    QCOMPARE(slotNames, (QStringList{"init", "addModulesToScriptHelper", "setUseNative", "setUseCacheQuery",
                                      "translate", "translate", "translate", "translateToObject", "setAccessOn",
                                      "getDBTable", "getDBTable", "getDBTables", "getAliasTableOnId", "getNewQuery",
                                      "getNewQuery", "getNewQuery", "getNewQuery", "copyQuery", "replaceOptional",
                                      "initToVariant", "initFromVariant", "getAccessOnVariant",
                                      "setAccessOnFromVariant"}));
    // Not in the meta-object, so it can't be called by name from outside.
    QCOMPARE(meta.indexOfSlot("initFromStore()"), -1);
}

// A view is what callers get of a table: it answers by alias, and the comparisons are exact, upper
// and lower case included.
void TranslatorTest::tableViewsAnswerLookups()
{
    const DBTablePointer goods = m_translator->getDBTable(QStringLiteral("Товары"));
    QVERIFY(goods);
    QVERIFY(!m_translator->getDBTable(QStringLiteral("товары")));
    QCOMPARE(goods->getAlias(), QStringLiteral("Товары"));
    QCOMPARE(goods->getNameShort(), QStringLiteral("goods"));
    QCOMPARE(goods->getTypeNameShort(), QStringLiteral("dictionary"));
    const QStringList fields = goods->getListFields();
    // The list opens with four standard fields, two Russian and two English names, and the
    // fixture's own fields follow.
    QCOMPARE(fields.mid(0, 5), (QStringList{QStringLiteral("Код"), QStringLiteral("id"), QStringLiteral("УУИД"),
                                            QStringLiteral("uuid"), QStringLiteral("Наименование")}));
    QCOMPARE(goods->getFields().size(), fields.size());
    QVERIFY(goods->containsField(QStringLiteral("Код")));
    QVERIFY(!goods->containsField(QStringLiteral("код")));

    const auto supplier = goods->getFieldOnAlias(QStringLiteral("Поставщик"));
    QVERIFY(supplier);
    // A link field shows its target in two ways: through the alias of its type and through the id
    // of the linked table.
    QCOMPARE(supplier->getTypeAlias(), QStringLiteral("СсылкаКонтрагенты"));
    QCOMPARE(supplier->getNameBaseType(), QStringLiteral("link"));
    QCOMPARE(supplier->getIdLinkTable(), quint64(mqfixture::PartnersId));
    QVERIFY(goods->getFieldOnAlias(QStringLiteral("ЦенаСНДС"))->isCalcField());
    QVERIFY(!goods->getFieldOnAlias(QStringLiteral("Нет")));

    // Of two fields with one alias, the first is found.
    Translator::core()->findTable(QStringLiteral("Товары"))->addField(
        QStringLiteral("Цена"), QStringLiteral("price2"), 2, QStringLiteral("Другой"), "numeric", 0);
    const DBTablePointer again = m_translator->getDBTable(QStringLiteral("Товары"));
    // The second field was added with another type, "Другой", so the type tells which of the two
    // was found.
    QCOMPARE(again->getFieldOnAlias(QStringLiteral("Цена"))->getTypeAlias(), QStringLiteral("Число"));

    // This is the engine's own record, not a view. What is written here shows in the view taken
    // below.
    DBTableInner *orders = Translator::core()->findTable(QStringLiteral("Заказы"));
    orders->parts = QStringList{QStringLiteral("СтрокиЗаказа"), QStringLiteral("Б")};
    orders->partsVirt.insert(QStringLiteral("Виртуальная"), QStringLiteral("Контрагент"));
    const DBTablePointer view = m_translator->getDBTable(QStringLiteral("Заказы"));
    QCOMPARE(view->getParts(), orders->parts);
    QCOMPARE(view->getVirtualParts(), QStringList{QStringLiteral("Виртуальная")});
    // A virtual part is kept with the name of the field that links it; an unknown name, or one in
    // other case, gives an empty string.
    QCOMPARE(view->getFieldLinkVirtualPart(QStringLiteral("Виртуальная")), QStringLiteral("Контрагент"));
    QVERIFY(view->getFieldLinkVirtualPart(QStringLiteral("виртуальная")).isEmpty());
}

// Views made without a table or field behind them must be usable: each getter has to answer with
// an empty value, 0 or false and not follow a null pointer.
void TranslatorTest::viewsWithoutRecordAnswerEmpty()
{
    const DBTable table;
    QVERIFY(table.getAlias().isEmpty() && table.getNameShort().isEmpty() && table.getNameFull().isEmpty());
    QVERIFY(table.getTypeAlias().isEmpty() && table.getModuleName().isEmpty() && table.getTypeNameFull().isEmpty());
    QVERIFY(table.getListFields().isEmpty() && table.getFields().isEmpty() && table.getParts().isEmpty());
    QVERIFY(table.getVirtualParts().isEmpty());
    QVERIFY(!table.getFieldOnAlias(QStringLiteral("Код")));
    QVERIFY(!table.containsField(QStringLiteral("Код")));
    const DBTable::DBField field;
    QVERIFY(field.getAlias().isEmpty() && field.getTypeAlias().isEmpty() && field.getNameBaseType().isEmpty());
    QCOMPARE(field.getIdLinkTable(), quint64(0));
    QVERIFY(!field.isCalcField());
}

void TranslatorTest::viewsTakenBeforeAReloadAnswerEmpty()
{
    // Both a table view and a field view are taken before the reload, since each refers to records
    // of its own.
    const DBTablePointer partners = m_translator->getDBTable(QStringLiteral("Контрагенты"));
    const auto name = partners->getFieldOnAlias(QStringLiteral("Наименование"));
    QVERIFY(partners->isValid());
    QCOMPARE(name->getAlias(), QStringLiteral("Наименование"));

    // A reload frees every record: the old views must not read them.
    const QVariant map = m_translator->initToVariant();
    // The very same data is loaded back. Even so the records are new ones, so the old views must
    // notice the reload itself and not a change of content.
    m_translator->initFromVariant(map);
    QVERIFY(!partners->isValid());
    // The alias is the one thing a dead table view still answers; the field view below loses even
    // that.
    QCOMPARE(partners->getAlias(), QStringLiteral("Контрагенты"));
    QVERIFY(partners->getNameShort().isEmpty());
    QVERIFY(partners->getListFields().isEmpty());
    QVERIFY(name->getAlias().isEmpty());

    // After a reload a caller has to fetch its views again; looking up by the same name gives a
    // working one.
    const DBTablePointer fresh = m_translator->getDBTable(QStringLiteral("Контрагенты"));
    QCOMPARE(fresh->getNameShort(), QStringLiteral("partners"));
    QCOMPARE(fresh->getFieldOnAlias(QStringLiteral("Наименование"))->getAlias(), QStringLiteral("Наименование"));

    // Also a reload that leaves the cache empty.
    m_translator->initFromVariant(QVariant());
    QVERIFY(fresh->getNameShort().isEmpty());
    QVERIFY(m_translator->getDBTables().isEmpty());
}

// Puts unusual values into the engine, writes it to a map, loads that map and compares. Equal SQL
// for the queries shows that what the translation needs came back, and the single checks cover
// what the queries don't reach.
void TranslatorTest::coreDataMapRoundTripGivesTheSameTranslations()
{
    TranslatorCore *core = Translator::core();
    DBTableInner *orders = core->findTable(QStringLiteral("Заказы"));
    orders->setIdField(QStringLiteral("order_id"));
    orders->parts = QStringList{QStringLiteral("СтрокиЗаказа")};
    orders->partsVirt.insert(QStringLiteral("В"), QStringLiteral("Контрагент"));
    // The largest id a quint64 can hold. It does not fit a signed number, and a double would round
    // it, so the map must carry ids as decimal text; the key is checked below.
    core->addTableAlias(Q_UINT64_C(18446744073709551615), QStringLiteral("Товары"));

    const QStringList queries{
        QStringLiteral("SELECT o.Номер, o.Контрагент.Наименование FROM Заказы o"),
        QStringLiteral("ВЫБРАТЬ с.Товар.Наименование, с.Количество ИЗ СтрокиЗаказа с ГДЕ с.Ссылка.Номер = 'A-1'"),
        QStringLiteral("SELECT s.Владелец, s.Количество FROM Остатки s"),
        QStringLiteral("UPDATE Товары SET Цена = 1 WHERE Товары.Наименование = 'x'"),
    };
    QStringList before;
    for (const QString &q : queries)
        before.append(translated(q));
    // Copies, taken before the reload replaces what the engine holds.
    const QHash<quint64, QString> aliasesBefore = core->getAliasesTables();
    const QHash<quint64, QVector<FieldTypeInner>> complexBefore = core->getComplexTypes();

    const QVariant map = m_translator->initToVariant();
    const QVariantMap coreData = map.toMap().value(QStringLiteral("translatorCoreData")).toMap();
    QVERIFY(coreData.value(QStringLiteral("aliasesTables")).toMap().contains(QStringLiteral("18446744073709551615")));
    m_translator->initFromVariant(map);

    for (int i = 0; i < queries.size(); ++i)
        QCOMPARE(translated(queries.at(i)), before.at(i));
    QCOMPARE(core->getAliasesTables(), aliasesBefore);
    const QVector<FieldTypeInner> owner = core->getComplexTypes().value(mqfixture::OwnerTypeId);
    QCOMPARE(owner.size(), complexBefore.value(mqfixture::OwnerTypeId).size());
    QCOMPARE(owner.at(1).alias, QStringLiteral("СсылкаЗаказы"));
    // The place of a type within its list is stored as well; losing it would change the order in
    // which the owner's types are tried.
    QCOMPARE(owner.at(1).typeOrder, 2);
    // Looked up again because the record behind orders was freed by the reload.
    const DBTableInner *read = core->findTable(QStringLiteral("Заказы"));
    QCOMPARE(read->parts, QStringList{QStringLiteral("СтрокиЗаказа")});
    QCOMPARE(read->partsVirt.value(QStringLiteral("В")), QStringLiteral("Контрагент"));
    // The id column name comes back, or link joins would name a wrong column.
    QCOMPARE(read->idField, QStringLiteral("order_id"));
    // Setting the id column changed the standard field "Код" too, and the two must still agree
    // after loading.
    QCOMPARE(read->findField(QStringLiteral("Код"))->nameShort, QStringLiteral("order_id"));

    // An empty cache writes three empty maps and reads back empty.
    m_translator->initFromVariant(QVariant());
    const QVariantMap emptyData = m_translator->initToVariant().toMap().value(QStringLiteral("translatorCoreData")).toMap();
    // The keys come sorted because QVariantMap is ordered. All three must be there even when there
    // is nothing to store.
    QCOMPARE(emptyData.keys(), (QStringList{QStringLiteral("aliasesTables"), QStringLiteral("condComplexTypes"),
                                             QStringLiteral("dbTables")}));
    for (const QVariant &v : emptyData)
        QVERIFY(v.toMap().isEmpty());
}

// Feeds the reader maps it would not write itself. It is expected to take what it can and fill the
// rest with defaults, not to refuse the whole load.
void TranslatorTest::coreDataMapReaderEdgeCases()
{
    QVariantMap record;
    // Differs from the key "Ключ" the record is stored under. The table is found by the key, while
    // the alias inside the record is only kept as its value.
    record.insert(QStringLiteral("alias"), QStringLiteral("Внутреннее"));
    record.insert(QStringLiteral("id"), QStringLiteral("77"));
    record.insert(QStringLiteral("nameEntity"), QStringLiteral("сущность"));
    // The one field is a number where a map belongs. It still becomes a field, with an empty
    // alias, so the count stays 1.
    record.insert(QStringLiteral("fields"), QVariantList{QVariant(5)});
    const QVariantMap coreData{
        {QStringLiteral("dbTables"),
         QVariantMap{{QStringLiteral("Ключ"), record}, {QStringLiteral("НеКарта"), QStringLiteral("x")}}},
        {QStringLiteral("aliasesTables"),
         QVariantMap{{QStringLiteral("abc"), QStringLiteral("первый")}, {QStringLiteral("x1"), QStringLiteral("второй")}}},
        {QStringLiteral("condComplexTypes"), QVariantMap{{QStringLiteral("5"), QVariantList{QVariantMap{}}}}}};
    m_translator->initFromVariant(QVariantMap{{QStringLiteral("translatorCoreData"), coreData}});

    TranslatorCore *core = Translator::core();
    const DBTableInner *byKey = core->findTable(QStringLiteral("Ключ"));
    QVERIFY(byKey);
    QCOMPARE(byKey->alias, QStringLiteral("Внутреннее"));
    QCOMPARE(byKey->id, quint64(77));
    QCOMPARE(byKey->nameEntity, QByteArray("сущность"));
    QCOMPARE(byKey->fields.size(), 1);
    QVERIFY(byKey->fields.first().alias.isEmpty());
    QVERIFY(!core->findTable(QStringLiteral("Внутреннее")));
    // The entry was a plain string. It gives a table without fields or alias, whose id column
    // falls back to "id".
    const DBTableInner *notMap = core->findTable(QStringLiteral("НеКарта"));
    QVERIFY(notMap && notMap->fields.isEmpty() && notMap->alias.isEmpty());
    QCOMPARE(notMap->idField, QStringLiteral("id"));
    // Keys that are no decimal number go to id 0; the first in key order wins.
    QCOMPARE(core->getAliasesTables().value(0), QStringLiteral("первый"));
    // One empty map in the list still makes one type, so positions in the list are not shifted.
    QCOMPARE(core->getComplexTypes().value(5).size(), 1);

    // Without the expected outer key the load counts as empty, and it clears what the previous
    // load brought in.
    m_translator->initFromVariant(QVariantMap{{QStringLiteral("other"), coreData}});
    QVERIFY(m_translator->getDBTables().isEmpty());
}

void TranslatorTest::accessMapRoundTripAndEmptyAnswerClosesAccess()
{
    // The filters of the fixture apply to a current user, so one is set before they are loaded;
    // his id must come out in the map again.
    UserInfo user;
    user.id = 17;
    globalProjectSettings.setUser(user);
    TranslatorCore *core = Translator::core();
    mqfixture::applyAccess(*core);
    const QString select = QStringLiteral("SELECT c.Наименование FROM Контрагенты c");
    const QString restricted = translated(select);
    // Makes sure the rights really narrow the query. Without that, the later comparisons could
    // pass on an unrestricted SQL.
    QVERIFY2(restricted.contains(QStringLiteral("uuid IN")), qPrintable(restricted));

    const QVariant access = m_translator->getAccessOnVariant();
    const QVariantMap inner = access.toMap().value(QStringLiteral("translatorCoreData")).toMap();
    QCOMPARE(inner.value(QStringLiteral("currentUserId")).toULongLong(), quint64(17));
    QCOMPARE(inner.value(QStringLiteral("fullAccess")).toBool(), false);
    QCOMPARE(inner.value(QStringLiteral("objectsAccess")).toMap().value(QStringLiteral("orders")).toList().size(), 4);

    // Wipes rights, access mode and user, so that only the map can bring them back.
    core->clearObjectsAccess();
    core->setFullAccess(true);
    core->setCurrentUserId(0);
    m_translator->setAccessOnFromVariant(access);
    QCOMPARE(translated(select), restricted);
    QCOMPARE(core->currentUserId(), quint64(17));
    // Writing the state once more gives the same map, which shows that nothing was lost or added
    // on the way.
    QCOMPARE(m_translator->getAccessOnVariant(), access);

    // An empty answer switches full access off and keeps the loaded rights.
    core->setFullAccess(true);
    // This is the closed side: if rights can't be fetched, the user must not be left with full
    // access. The rights loaded earlier still apply, so the SQL is the restricted one again.
    m_translator->setAccessOnFromVariant(QVariant());
    QVERIFY(!core->isFullAccess());
    QCOMPARE(translated(select), restricted);
    // A table of an entity without rights yields no rows.
    QCOMPARE(m_translator->translate(QStringLiteral("SELECT s.Количество FROM Остатки s")).errorCode, 31);
    // Puts the user back, since init() resets the engine but not the project settings.
    globalProjectSettings.setUser(UserInfo());
}

// A translator that keeps its translations answers a repeated text from
// the cache, but never across a load of the access rights or of the
// metadata: after either, the text is translated again.
void TranslatorTest::keptTranslationsFollowRightsAndMetadata()
{
    Translator cached;
    cached.setUseCacheQuery(true);
    // Passes the mode explicitly in both cases, so that the calls differ in its value and not in
    // whether the parameter is there.
    const auto sqlOf = [](Translator &translator, const QString &text, bool privileged = false) {
        const Translator::ResultTranslate r =
            translator.translate(text, QVariantMap{{QStringLiteral("privilegMode"), privileged}});
        return r.success ? r.textSQL : QStringLiteral("error %1").arg(r.errorCode);
    };
    // Builds a map in the form getAccessOnVariant() returns, with one right for one entity. The
    // filter's text ends up in the SQL, so the word in it tells which load a translation was made
    // under.
    auto accessMap = [](const QString &filter) {
        const QVariantList pairs{QVariantMap{{QStringLiteral("action"), QStringLiteral("SELECT")},
                                             {QStringLiteral("filter"), filter}}};
        const QVariantMap inner{{QStringLiteral("currentUserId"), 17},
                                {QStringLiteral("fullAccess"), false},
                                {QStringLiteral("objectsAccess"), QVariantMap{{QStringLiteral("partners"), pairs}}}};
        return QVariant(QVariantMap{{QStringLiteral("translatorCoreData"), inner}});
    };
    const QString select = QStringLiteral("SELECT c.Наименование FROM Контрагенты c");

    cached.setAccessOnFromVariant(accessMap(QStringLiteral("NATIVE SELECT 'first'")));
    const QString first = sqlOf(cached, select);
    QVERIFY2(first.contains(QLatin1String("'first'")), qPrintable(first));
    // The mode is part of the key: a privileged translation has no filter.
    const QString privileged = sqlOf(cached, select, true);
    QVERIFY2(!privileged.contains(QLatin1String("'first'")), qPrintable(privileged));
    // Asked again after the privileged call: the two modes must not overwrite each other's stored
    // text.
    QCOMPARE(sqlOf(cached, select), first);

    // An edit of the engine behind the loads' back raises no generation, so
    // the same text is answered from the cache: it is really kept.
    Translator::core()->findTable(QStringLiteral("Контрагенты"))->nameShort = QStringLiteral("partners_moved");
    QCOMPARE(sqlOf(cached, select), first);
    // The translator without a cache sees the edit, which proves that the edit took effect and
    // that the unchanged answer above came from the cache.
    QVERIFY(sqlOf(*m_translator, select).contains(QLatin1String("partners_moved")));

    // New rights: translated again under them.
    cached.setAccessOnFromVariant(accessMap(QStringLiteral("NATIVE SELECT 'second'")));
    const QString second = sqlOf(cached, select);
    QVERIFY2(second.contains(QLatin1String("'second'")) && !second.contains(QLatin1String("'first'")),
             qPrintable(second));
    // Compared with a fresh translation, which also carries the table name edited above: the whole
    // text was made anew, not just its filter.
    QCOMPARE(second, sqlOf(*m_translator, select));

    // New metadata: the table's name changes with the load.
    QVariantMap outer = cached.initToVariant().toMap();
    // value() returns a copy at each level. The changed record therefore has to be inserted back
    // from the inside out, or the load would get the old name.
    QVariantMap coreData = outer.value(QStringLiteral("translatorCoreData")).toMap();
    QVariantMap tables = coreData.value(QStringLiteral("dbTables")).toMap();
    QVariantMap partners = tables.value(QStringLiteral("Контрагенты")).toMap();
    partners.insert(QStringLiteral("nameShort"), QStringLiteral("partners_renamed"));
    tables.insert(QStringLiteral("Контрагенты"), partners);
    coreData.insert(QStringLiteral("dbTables"), tables);
    outer.insert(QStringLiteral("translatorCoreData"), coreData);
    cached.initFromVariant(outer);
    const QString renamed = sqlOf(cached, select);
    QVERIFY2(renamed.contains(QLatin1String("partners_renamed")), qPrintable(renamed));
    QCOMPARE(renamed, sqlOf(*m_translator, select));

    // Switched off, every call translates.
    cached.setUseCacheQuery(false);
    // Another edit that the cache would not notice; the new name in the SQL shows that the stored
    // text is no longer used.
    Translator::core()->findTable(QStringLiteral("Контрагенты"))->nameShort = QStringLiteral("partners_again");
    QVERIFY(sqlOf(cached, select).contains(QLatin1String("partners_again")));
    globalProjectSettings.setUser(UserInfo());
}

// Three threads translate while this one keeps exchanging the rights between two known states.
// Every SQL seen must be one of the two made beforehand; an error or an unfiltered text would mean
// a thread caught the engine between states.
void TranslatorTest::translationsOnOtherThreadsSeeWholeAccessStates()
{
    auto accessMap = [](const QString &filter) {
        const QVariantList pairs{QVariantMap{{QStringLiteral("action"), QStringLiteral("SELECT")},
                                             {QStringLiteral("filter"), filter}}};
        const QVariantMap inner{{QStringLiteral("currentUserId"), 17},
                                {QStringLiteral("fullAccess"), false},
                                {QStringLiteral("objectsAccess"), QVariantMap{{QStringLiteral("partners"), pairs}}}};
        return QVariant(QVariantMap{{QStringLiteral("translatorCoreData"), inner}});
    };
    const QVariant first = accessMap(QStringLiteral("NATIVE SELECT 'first'"));
    const QVariant second = accessMap(QStringLiteral("NATIVE SELECT 'second'"));
    const QString select = QStringLiteral("SELECT c.Наименование FROM Контрагенты c");
    m_translator->setAccessOnFromVariant(first);
    const QString firstSql = translated(select);
    m_translator->setAccessOnFromVariant(second);
    const QString secondSql = translated(select);
    // The two states must be distinguishable and neither may be an error, or the check in the
    // threads would accept a wrong answer.
    QVERIFY(firstSql != secondSql && !firstSql.startsWith(QLatin1String("error")));

    // Each reload swaps a whole state in: a translation running meanwhile
    // sees one of the two, never an emptied or half-filled one.
    QAtomicInt stop(0);
    // Guards the list, which all three threads may append to.
    QMutex mutex;
    QStringList unexpected;
    QList<QThread *> threads;
    for (int i = 0; i < 3; ++i)
        threads.append(QThread::create([&]() {
            // Each thread has a translator of its own; what they share is the engine behind it,
            // and that is what is tested.
            Translator translator;
            while (!stop.loadAcquire()) {
                const Translator::ResultTranslate r = translator.translate(select);
                // On failure the SQL is empty, so the error text is kept in its place and shows in
                // the report.
                const QString sql = r.success ? r.textSQL : r.errorText;
                if (sql != firstSql && sql != secondSql) {
                    QMutexLocker locker(&mutex);
                    unexpected.append(sql);
                }
            }
        }));
    // The lambdas use local variables by reference. That holds because the threads are waited for
    // below, so no check that could leave the function early may stand between here and there.
    for (QThread *thread : threads)
        thread->start();
    // Begins with the second state, the one already loaded, and from then on each call changes the
    // state.
    for (int i = 0; i < 3000; ++i)
        m_translator->setAccessOnFromVariant(i % 2 ? first : second);
    stop.storeRelease(1);
    for (QThread *thread : threads) {
        // Only after all threads have ended may the list be read without the lock and the threads
        // be deleted.
        thread->wait();
        delete thread;
    }
    // value(0) gives an empty string for an empty list, where at(0) would not be allowed.
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.value(0)));
}

// The same test for metadata. The cache loaded each time is the same, so there is one right
// answer; a moment with an empty or half-filled cache would show as an unknown table or field. The
// query follows a link, so it needs two tables from one state.
void TranslatorTest::translationsOnOtherThreadsSeeWholeCaches()
{
    const QString select = QStringLiteral("SELECT т.Наименование, т.Поставщик.ИНН FROM Товары т");
    const QString expected = translated(select);
    const QVariant cache = m_translator->initToVariant();
    QAtomicInt stop(0);
    QMutex mutex;
    QStringList unexpected;
    QList<QThread *> threads;
    for (int i = 0; i < 3; ++i)
        threads.append(QThread::create([&]() {
            Translator translator;
            while (!stop.loadAcquire()) {
                const Translator::ResultTranslate r = translator.translate(select);
                if (r.textSQL != expected) {
                    QMutexLocker locker(&mutex);
                    unexpected.append(r.errorText);
                }
            }
        }));
    for (QThread *thread : threads)
        thread->start();
    // Fewer rounds than for the rights: each one rebuilds the records of all tables.
    for (int i = 0; i < 300; ++i)
        m_translator->initFromVariant(cache);
    stop.storeRelease(1);
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.value(0)));
}

void TranslatorTest::dataUnitsBecomeTablesWithReservedIds()
{
    QTemporaryDir app;
    QTemporaryDir platform;
    // Only the platform's directory gets the file; the application's stays empty, so the reader
    // has to fall back to the second place.
    QVERIFY(writeFile(platform.path() + QStringLiteral("/models/platform_dataunits.xml"), dataUnitsXml));
    globalProjectSettings.setDataDir(1, app.path());
    globalProjectSettings.setDataDir(0, platform.path());
    // A metabase table whose alias a unit also uses keeps its record.
    Translator::core()->addTable(QStringLiteral("ЕдиницаБ"), 5, QStringLiteral("meta_b"), QStringLiteral("Б"), "meta_b",
                                 QStringLiteral("s_content"), QString(), QString(), QString(), QString(), 0, 0, false);

    // Reads the units into the engine next to the tables already there; nothing is cleared first.
    m_translator->readModelDataUnit();
    TranslatorCore *core = Translator::core();
    const DBTableInner *a = core->findTable(QStringLiteral("ЕдиницаА"));
    QVERIFY(a);
    // Equal to 2 to the power of 50. Units are numbered from here in the order of the file, far
    // above ids such as the 5 used above.
    const quint64 base = Q_UINT64_C(1125899906842624);
    QCOMPARE(a->id, base);
    QVERIFY(a->isMeta && a->readField);
    QCOMPARE(a->nameEntity, QByteArray("unit_a"));
    QCOMPARE(a->nameShort, QStringLiteral("t_a"));
    QCOMPARE(a->nameFull, QStringLiteral("Единицы А"));
    QCOMPARE(a->nameSchema, QStringLiteral("s_content_meta"));
    // The type name is built from the alias: "СсылкаНа" followed by "ЕдиницаА".
    QCOMPARE(a->typeNameShort, QStringLiteral("СсылкаНаЕдиницаА"));
    QCOMPARE(a->aliasType, QStringLiteral("ЕдиницаА"));
    QCOMPARE(a->aliasFieldView, QStringLiteral("Имя"));
    QCOMPARE(core->getAliasesTables().value(base), QStringLiteral("ЕдиницаА"));
    // The second unit takes its number although its alias is already in use by another table, so
    // links to it can be resolved.
    QCOMPARE(core->getAliasesTables().value(base + 1), QStringLiteral("ЕдиницаБ"));

    // Four standard fields and the four of the file.
    QCOMPARE(a->fields.size(), 8);
    const DBFieldInner *name = a->findField(QStringLiteral("Имя"));
    // Flags that are set are joined with colons. The one written "True" is missing: only "true" in
    // small letters counts.
    QCOMPARE(name->properties, QStringLiteral("linkedFieldProtect:forSelect"));
    const DBFieldInner *linked = a->findField(QStringLiteral("СсылкаБ"));
    QCOMPARE(linked->type.nameBaseType, QByteArray("link"));
    // The first list value, unit_b, names the target, which stands later in the file. Links can
    // therefore be resolved only when all units have their numbers; the second value, "extra",
    // plays no part.
    QCOMPARE(linked->type.idLinkTable, base + 1);
    // The field has no alias of its own and is found by its field name. Its target is unknown, so
    // it becomes a plain string with link id 0 and the unit stays usable.
    const DBFieldInner *unresolved = a->findField(QStringLiteral("c_id"));
    QVERIFY(unresolved);
    QCOMPARE(unresolved->type.nameBaseType, QByteArray("string"));
    QCOMPARE(unresolved->type.idLinkTable, quint64(0));
    const DBFieldInner *plain = a->findField(QStringLiteral("plain"));
    // A field without a type is taken as a string.
    QCOMPARE(plain->type.alias, QStringLiteral("Строка"));
    QVERIFY(!a->findField(QStringLiteral("hidden")));

    // The metabase table came first and keeps its id and name, so the unit's number base + 1 does
    // not show here.
    const DBTableInner *b = core->findTable(QStringLiteral("ЕдиницаБ"));
    QCOMPARE(b->id, quint64(5));
    QCOMPARE(b->nameShort, QStringLiteral("meta_b"));
    QCOMPARE(b->aliasFieldView, QStringLiteral("Наименование"));
    QCOMPARE(b->fields.size(), 8);

    // A unit's table is queried in the meta schema under the unit's table name.
    const QString sql = translated(QStringLiteral("SELECT u.Имя, u.plain FROM ЕдиницаА u"));
    QVERIFY2(sql.contains(QStringLiteral("s_content_meta.t_a")), qPrintable(sql));
}

void TranslatorTest::dataUnitFileOfTheApplicationStorageWins()
{
    QTemporaryDir app;
    QTemporaryDir platform;
    QVERIFY(writeFile(platform.path() + QStringLiteral("/models/platform_dataunits.xml"), dataUnitsXml));
    // The file has the same name in both directories but other units, so the result shows which
    // one was read.
    QVERIFY(writeFile(app.path() + QStringLiteral("/models/platform_dataunits.xml"),
                      "<DataUnits><DataUnit purpose=\"own\"><tableMetaAlias>Своя</tableMetaAlias></DataUnit></DataUnits>"));
    globalProjectSettings.setDataDir(1, app.path());
    globalProjectSettings.setDataDir(0, platform.path());
    m_translator->readModelDataUnit();
    QVERIFY(m_translator->getDBTable(QStringLiteral("Своя")));
    // The files are not merged: once the application has one, the platform's units are not read at
    // all.
    QVERIFY(!m_translator->getDBTable(QStringLiteral("ЕдиницаА")));
}

// The data-unit file is read without namespaces, as the object data
// helper reads it: an element whose prefix no declaration binds is one of
// another name, and the units after it are read too.
void TranslatorTest::prefixedNamesInTheDataUnitFileArePassedOver()
{
    QTemporaryDir app;
    // The prefix "ext" is declared nowhere. A reader that handles namespaces would report an error
    // at the first such element and stop, losing the field after it and the second unit.
    QVERIFY(writeFile(app.path() + QStringLiteral("/models/platform_dataunits.xml"),
                      "<DataUnits><DataUnit purpose=\"pfirst\"><tableMetaAlias>СПрефиксом</tableMetaAlias>"
                      "<ext:note>x</ext:note><Field><fieldName>p</fieldName><ext:hint>h</ext:hint></Field></DataUnit>"
                      "<DataUnit purpose=\"psecond\"><tableMetaAlias>ПослеПрефикса</tableMetaAlias></DataUnit>"
                      "</DataUnits>"));
    globalProjectSettings.setDataDir(1, app.path());
    m_translator->readModelDataUnit();
    const DBTableInner *first = Translator::core()->findTable(QStringLiteral("СПрефиксом"));
    QVERIFY(first);
    QVERIFY(first->findField(QStringLiteral("p")));
    // The unit after the prefixed elements shows that reading went on to the end.
    QVERIFY(m_translator->getDBTable(QStringLiteral("ПослеПрефикса")));
}

// A unit's fields are its "Field" elements, named exactly, as the object
// data helper reads them: the query fields of "FieldForQuery" and any other
// element with "Field" in its name add no field, and the unit after them is
// read too.
void TranslatorTest::onlyFieldElementsAreFields()
{
    QTemporaryDir app;
    // The other elements are placed before, between and after the real fields. One that is skipped
    // wrongly would swallow a field or add one.
    QVERIFY(writeFile(app.path() + QStringLiteral("/models/platform_dataunits.xml"),
                      "<DataUnits><DataUnit purpose=\"withquery\"><tableMetaAlias>СЗапросом</tableMetaAlias>"
                      "<FieldForQuery><fieldName>q</fieldName><comment>c</comment></FieldForQuery>"
                      "<Field><fieldName>a</fieldName><fieldMetaAlias>ПолеА</fieldMetaAlias></Field>"
                      "<viewField>v</viewField>"
                      "<FieldGroup><fieldName>g</fieldName></FieldGroup>"
                      "<Field><fieldName>b</fieldName></Field></DataUnit>"
                      "<DataUnit purpose=\"after\"><tableMetaAlias>После</tableMetaAlias></DataUnit>"
                      "</DataUnits>"));
    globalProjectSettings.setDataDir(1, app.path());
    m_translator->readModelDataUnit();
    const DBTableInner *unit = Translator::core()->findTable(QStringLiteral("СЗапросом"));
    QVERIFY(unit);
    QVERIFY(unit->findField(QStringLiteral("ПолеА")));
    QVERIFY(unit->findField(QStringLiteral("b")));
    // The empty alias is in the list because a wrongly accepted element without a fieldName would
    // become a field without a name.
    for (const char *alias : {"q", "c", "g", "v", ""})
        QVERIFY2(!unit->findField(QString::fromUtf8(alias)), alias);
    // The four standard fields of a table and the two of the file.
    QCOMPARE(unit->fields.size(), 6);
    QVERIFY(m_translator->getDBTable(QStringLiteral("После")));
}

void TranslatorTest::brokenDataUnitFileKeepsEarlierUnitsAndLogs()
{
    QTemporaryDir app;
    // The second unit has an element where only text is expected. The damage is in the middle of
    // the file, so there is a unit before it and one after it to look at.
    QVERIFY(writeFile(app.path() + QStringLiteral("/models/platform_dataunits.xml"),
                      "<DataUnits><DataUnit purpose=\"first\"><tableMetaAlias>Первая</tableMetaAlias></DataUnit>"
                      "<DataUnit purpose=\"second\"><tableMetaAlias>Вторая<b/></tableMetaAlias></DataUnit>"
                      "<DataUnit purpose=\"third\"><tableMetaAlias>Третья</tableMetaAlias></DataUnit></DataUnits>"));
    globalProjectSettings.setDataDir(1, app.path());
    capturedLines.clear();
    // Installed just around the one call. The old handler is put back before the first check,
    // because a failing check returns at once and would leave the capture in place.
    QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    m_translator->readModelDataUnit();
    qInstallMessageHandler(previous);
    // What was read before the damage stays registered. The damaged unit and the sound one behind
    // it are both missing, because reading ends there.
    QVERIFY(m_translator->getDBTable(QStringLiteral("Первая")));
    QVERIFY(!m_translator->getDBTable(QStringLiteral("Вторая")));
    QVERIFY(!m_translator->getDBTable(QStringLiteral("Третья")));
    QCOMPARE(capturedLines.filter(QStringLiteral("DBTableInner::Can't open file")).size(), 1);

    // No file in either storage: nothing registered, one line for the second path.
    QTemporaryDir none;
    // An empty directory for the application and one that does not exist for the platform, so both
    // lookups fail. The different names let the logged path show which lookup it belongs to.
    globalProjectSettings.setDataDir(1, none.path());
    globalProjectSettings.setDataDir(0, none.path() + QStringLiteral("/platform"));
    capturedLines.clear();
    previous = qInstallMessageHandler(captureMessage);
    // The count is taken before the call, because the engine already holds tables at this point.
    const int before = m_translator->getDBTables().size();
    m_translator->readModelDataUnit();
    qInstallMessageHandler(previous);
    QCOMPARE(m_translator->getDBTables().size(), before);
    const QStringList lines = capturedLines.filter(QStringLiteral("DBTableInner::Can't open file"));
    // Two places were tried but one line is logged, for the platform's path. A missing file of the
    // application alone is an ordinary case.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(QStringLiteral("/platform/models/")));
}

// Each test file has its own main() and so has to be built as a program of its own. The settings,
// the engine and the message handler changed here therefore don't reach the other tests.
QTEST_GUILESS_MAIN(TranslatorTest)
#include "tst_translator.moc"
