/*
 * Describes one small schema twice, as metadata in a TranslatorCore and as PostgreSQL tables with
 * rows, so that queries can be translated and the resulting SQL run. fill loads the metadata,
 * applyAccess then puts a user and filters on the same core, and contentTablesSql returns the
 * script for the database. The filters use the aliases and columns set up by the other two, so a
 * field renamed in one place has to be renamed in all of them.
 */
#pragma once

#include "translatorcore.h"

// A small metabase for engine tests: a dictionary of partners, a
// hierarchical dictionary of goods, an order document with its part table
// of lines, a stock register with a complex-typed owner link, and a
// classifier table. All live in the schema "s_content".
namespace mqfixture {

// Link fields pass these ids as their target table. The type numbers of the links in fill are the
// table's id plus 100: 110 for partners, 111 for goods, 116 for categories. OwnerTypeId is a type
// number itself, not a table id.
enum : quint64 {
    PartnersId = 10,
    GoodsId = 11,
    OrdersId = 12,
    OrderLinesId = 13,
    StockId = 14,
    ColoursId = 15,
    CategoriesId = 16,
    OwnerTypeId = 100,
};

inline void fill(TranslatorCore &core)
{
    const QString schema = QStringLiteral("s_content");
    // Both are cleared first so that fill can run again on a used core. It makes no call on the
    // user or the access filters; those are set in applyAccess.
    core.clearTables();
    core.clearComplexTypes();
    core.addTable(QStringLiteral("Контрагенты"), PartnersId, QStringLiteral("partners"),
                  QStringLiteral("Partners"), "partners", schema, QStringLiteral("dictionary"),
                  QStringLiteral("Справочник"), QString(), QString(), 0, 0, false);
    core.addTable(QStringLiteral("Товары"), GoodsId, QStringLiteral("goods"), QStringLiteral("Goods"),
                  "goods", schema, QStringLiteral("dictionary"), QStringLiteral("Справочник"),
                  QString(), QString(), 0, 0, false);
    core.addTable(QStringLiteral("Заказы"), OrdersId, QStringLiteral("orders"), QStringLiteral("Orders"),
                  "orders", schema, QStringLiteral("document"), QStringLiteral("Документ"), QString(),
                  QString(), 0, 0, false);
    core.addTable(QStringLiteral("СтрокиЗаказа"), OrderLinesId, QStringLiteral("order_lines"),
                  QStringLiteral("Order lines"), "order_lines", schema, QStringLiteral("part"),
                  QStringLiteral("ТабличнаяЧасть"), QString(), QString(), 0, 0, false);
    core.addTable(QStringLiteral("Остатки"), StockId, QStringLiteral("stock"), QStringLiteral("Stock"),
                  "stock", schema, QStringLiteral("register"), QStringLiteral("Регистр"), QString(),
                  QString(), 0, 0, false);
    // The 7 pairs with id_classifier in the SQL rows: 'Red' carries 7 and 'Square' 8, so a query
    // limited to this classifier finds 'Red' alone.
    core.addTable(QStringLiteral("Цвета"), ColoursId, QStringLiteral("location_classifiers"),
                  QStringLiteral("Colours"), "colours", schema, QStringLiteral("dictionary"),
                  QStringLiteral("Справочник"), QString(), QString(), 0, 7, false);

    // Tables are looked up by the alias given to addTable, so they have to be added first and the
    // alias must match exactly.
    DBTableInner *partners = core.findTable(QStringLiteral("Контрагенты"));
    partners->addField(QStringLiteral("Наименование"), QStringLiteral("name"), 1, QStringLiteral("Строка"), "string", 0);
    partners->addField(QStringLiteral("ИНН"), QStringLiteral("inn"), 1, QStringLiteral("Строка"), "string", 0);
    partners->addField(QStringLiteral("Рейтинг"), QStringLiteral("rating"), 2, QStringLiteral("Число"), "numeric", 0);
    // The view field supplies the display text of a link to this table: goods row 2 has supplier
    // 1, which reads as 'Acme'.
    partners->setAliasFieldView(QStringLiteral("Наименование"));

    DBTableInner *goods = core.findTable(QStringLiteral("Товары"));
    goods->addField(QStringLiteral("Наименование"), QStringLiteral("name"), 1, QStringLiteral("Строка"), "string", 0);
    goods->addField(QStringLiteral("Цена"), QStringLiteral("price"), 2, QStringLiteral("Число"), "numeric", 0);
    // A link into the same table makes the hierarchy. The sample rows are two levels deep: 'Nail'
    // lies under 'Hammer', and 'Hammer' under 'Tools'.
    goods->addField(QStringLiteral("ИдентификаторРодительскойЗаписи"), QStringLiteral("parent_id"), 111,
                    QStringLiteral("СсылкаТовары"), "link", GoodsId);
    goods->addField(QStringLiteral("Поставщик"), QStringLiteral("supplier_id"), 110,
                    QStringLiteral("СсылкаКонтрагенты"), "link", PartnersId);
    // This field and the next two have an empty column name and carry an expression instead, so
    // contentTablesSql has no columns for them. The expressions are written with metabase aliases;
    // this one is just a second name for another field.
    goods->addField(QStringLiteral("Название"), QString(), 1, QStringLiteral("Строка"), "string", 0, true,
                    QStringLiteral("Наименование"));
    // For 'Hammer' with price 10 this gives 12.
    goods->addField(QStringLiteral("ЦенаСНДС"), QString(), 2, QStringLiteral("Число"), "numeric", 0, true,
                    QStringLiteral("Цена * 1.2"));
    // The subquery has no condition on the goods row, so it counts all order lines: 3 for each
    // goods row with the sample data.
    goods->addField(QStringLiteral("ЧислоСтрок"), QString(), 2, QStringLiteral("Число"), "numeric", 0, true,
                    QStringLiteral("(SELECT COUNT(l.Код) FROM СтрокиЗаказа l)"));
    goods->setAliasFieldView(QStringLiteral("Наименование"));

    DBTableInner *orders = core.findTable(QStringLiteral("Заказы"));
    orders->addField(QStringLiteral("Номер"), QStringLiteral("num"), 1, QStringLiteral("Строка"), "string", 0);
    orders->addField(QStringLiteral("Дата"), QStringLiteral("dt"), 3, QStringLiteral("Дата"), "date", 0);
    orders->addField(QStringLiteral("Контрагент"), QStringLiteral("partner_id"), 110,
                     QStringLiteral("СсылкаКонтрагенты"), "link", PartnersId);
    // An ordinary stored column; the false and the two empty strings just fill the places before
    // the last argument, which carries the option. The sample orders leave the note null.
    orders->addField(QStringLiteral("Комментарий"), QStringLiteral("note"), 4, QStringLiteral("Текст"), "text", 0,
                     false, QString(), QString(), QStringLiteral("onlyValueInMetaQuery"));
    orders->setAliasFieldView(QStringLiteral("Номер"));

    DBTableInner *lines = core.findTable(QStringLiteral("СтрокиЗаказа"));
    // Holds the id of the order the line belongs to: in the sample rows order 1 has two lines and
    // order 2 has one.
    lines->addField(QStringLiteral("Ссылка"), QStringLiteral("link"), 112, QStringLiteral("СсылкаЗаказы"), "link", OrdersId);
    lines->addField(QStringLiteral("Товар"), QStringLiteral("goods_id"), 111, QStringLiteral("СсылкаТовары"), "link", GoodsId);
    lines->addField(QStringLiteral("Количество"), QStringLiteral("qty"), 2, QStringLiteral("Число"), "numeric", 0);

    // A value of this type links to either a partner or an order. The last number of each member
    // is the suffix of its column in the SQL: owner_1 holds a partner, owner_2 an order. The
    // 'Hammer' stock row has owner_1 = 1, so its owner is 'Acme'; the 'Nail' row has owner_2 = 2,
    // the order 'B-2'.
    core.addComplexType(OwnerTypeId, {FieldTypeInner(110, QStringLiteral("СсылкаКонтрагенты"), "link", PartnersId, 1),
                                      FieldTypeInner(112, QStringLiteral("СсылкаЗаказы"), "link", OrdersId, 2)});
    DBTableInner *stock = core.findTable(QStringLiteral("Остатки"));
    stock->addField(QStringLiteral("Товар"), QStringLiteral("goods_id"), 111, QStringLiteral("СсылкаТовары"), "link", GoodsId);
    stock->addField(QStringLiteral("Количество"), QStringLiteral("qty"), 2, QStringLiteral("Число"), "numeric", 0);
    stock->addField(QStringLiteral("Период"), QStringLiteral("period"), 3, QStringLiteral("Дата"), "date", 0);
    // No column is called just "owner"; the name is the stem of owner_1 and owner_2. The target
    // table is 0 because the members of the type name their own.
    stock->addField(QStringLiteral("Владелец"), QStringLiteral("owner"), OwnerTypeId, QStringLiteral("Владелец"),
                    "complex", 0);

    // A view field that is a link into its own table: expanding the display
    // text leads back to the same field.
    core.addTable(QStringLiteral("Категории"), CategoriesId, QStringLiteral("categories"),
                  QStringLiteral("Categories"), "categories", schema, QStringLiteral("dictionary"),
                  QStringLiteral("Справочник"), QString(), QString(), 0, 0, false);
    DBTableInner *categories = core.findTable(QStringLiteral("Категории"));
    categories->addField(QStringLiteral("Родитель"), QStringLiteral("parent_id"), 116,
                         QStringLiteral("СсылкаКатегории"), "link", CategoriesId);
    categories->setAliasFieldView(QStringLiteral("Родитель"));

    DBTableInner *colours = core.findTable(QStringLiteral("Цвета"));
    colours->addField(QStringLiteral("Наименование"), QStringLiteral("name"), 1, QStringLiteral("Строка"), "string", 0);
}

// Rights of the user 17: partners rated above 3 may be seen and all may be
// changed; orders may be seen except B-2 and only A-1 may be changed or
// deleted (which also limits their lines); goods are open; the stock
// register has no rights at all.
inline void applyAccess(TranslatorCore &core)
{
    core.setCurrentUserId(17);
    core.setFullAccess(false);
    // Old filters go first, so that tables not named below, such as the stock and the categories,
    // end up with none.
    core.clearObjectsAccess();
    // The user id set above enters the first filter: 17 - 14 = 3, so 'Acme' with rating 5 passes
    // and 'Beta' with exactly 3 does not. An empty text, as for UPDATE, sets no condition, which
    // differs from leaving an operation out, as DELETE is here.
    core.setObjectAccess("partners",
                         {AccessFilter("SELECT", QStringLiteral("SELECT c.УУИД FROM Контрагенты c WHERE c.Рейтинг > #currentUserId - 14")),
                          AccessFilter("UPDATE", QString()),
                          AccessFilter("INSERT", QStringLiteral("SELECT c.УУИД FROM Контрагенты c WHERE c.Рейтинг > 0"))});
    // The filter queries select the uuid of the permitted rows, not the id.
    const QString onlyA1 = QStringLiteral("SELECT o.УУИД FROM Заказы o WHERE o.Номер = 'A-1'");
    // The NATIVE text uses the real table and column names where the other filters use aliases. By
    // SQL's rules for null, an order without a number fails the comparison and is hidden as well.
    core.setObjectAccess("orders",
                         {AccessFilter("SELECT", QStringLiteral("NATIVE SELECT uuid FROM s_content.orders WHERE num <> 'B-2'")),
                          AccessFilter("UPDATE", onlyA1), AccessFilter("DELETE", onlyA1), AccessFilter("INSERT", QString())});
    core.setObjectAccess("goods", {AccessFilter("SELECT", QString()), AccessFilter("UPDATE", QString())});
}

// The content tables the fixture describes, for running generated SQL.
inline const char *contentTablesSql()
{
    // Rows that others refer to have fixed ids, which do not advance a bigserial sequence. The
    // closing setval therefore moves the three sequences to 100, so the next inserted row gets 101
    // instead of colliding with id 1. The script needs a database without the schema, as CREATE
    // SCHEMA fails on an existing one. The uuids are random, so a test has to read them rather
    // than expect fixed values, and a second partner 'Acme' or order 'A-1' breaks a UNIQUE
    // constraint.
    return R"(
CREATE SCHEMA s_content;
CREATE TABLE s_content.partners (id bigserial PRIMARY KEY, uuid text NOT NULL DEFAULT md5(random()::text),
  name text UNIQUE, inn text, rating numeric);
CREATE TABLE s_content.goods (id bigserial PRIMARY KEY, uuid text NOT NULL DEFAULT md5(random()::text),
  name text, price numeric, parent_id bigint, supplier_id bigint);
CREATE TABLE s_content.orders (id bigserial PRIMARY KEY, uuid text NOT NULL DEFAULT md5(random()::text),
  num text UNIQUE, dt date, partner_id bigint, note text);
CREATE TABLE s_content.order_lines (id bigserial PRIMARY KEY, uuid text NOT NULL DEFAULT md5(random()::text),
  link bigint, goods_id bigint, qty numeric);
CREATE TABLE s_content.stock (id bigserial PRIMARY KEY, uuid text NOT NULL DEFAULT md5(random()::text),
  goods_id bigint, qty numeric, period date, owner_1 bigint, owner_2 bigint);
CREATE TABLE s_content.categories (id bigserial PRIMARY KEY, uuid text NOT NULL DEFAULT md5(random()::text),
  parent_id bigint);
CREATE TABLE s_content.location_classifiers (id bigserial PRIMARY KEY,
  uuid text NOT NULL DEFAULT md5(random()::text), name text, id_classifier bigint);
INSERT INTO s_content.partners (id, name, inn, rating) VALUES (1, 'Acme', '7700', 5), (2, 'Beta', '7800', 3);
INSERT INTO s_content.goods (id, name, price, parent_id, supplier_id) VALUES
  (1, 'Tools', 0, NULL, NULL), (2, 'Hammer', 10, 1, 1), (3, 'Nail', 0.5, 2, 2);
INSERT INTO s_content.orders (id, num, dt, partner_id) VALUES (1, 'A-1', '2026-01-05', 1), (2, 'B-2', '2026-02-01', 2);
INSERT INTO s_content.order_lines (link, goods_id, qty) VALUES (1, 2, 3), (1, 3, 100), (2, 3, 50);
INSERT INTO s_content.stock (goods_id, qty, period, owner_1, owner_2) VALUES (2, 7, '2026-01-01', 1, NULL),
  (3, 40, '2026-01-01', NULL, 2);
INSERT INTO s_content.location_classifiers (name, id_classifier) VALUES ('Red', 7), ('Square', 8);
SELECT setval(pg_get_serial_sequence('s_content.' || t, 'id'), 100)
  FROM unnest(ARRAY['partners', 'goods', 'orders']) AS t;
)";
}

} // namespace mqfixture
