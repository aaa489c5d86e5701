// The form template that the business logic builds for a record of the
// demo's suppliers dictionary (two field groups, a part table, a virtual
// part table) from the demo's item template, compared as a tree.
#include "basebusinesslogic.h"
#include "bizlogictestenv.h"
#include "businesslogichelper.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecttemplatehelper.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

// Drives the business logic against a test database: the form templates it builds are flattened to
// indented text and compared, and its operations are judged by the data units, GUI requests and
// table rows they leave behind. The setup slot starts the environment, adds extra metadata,
// reloads it and keeps the suppliers dictionary that many later slots pass as the parent. The
// slots share one database, the global helpers and the current user, and QtTest runs them in
// declaration order, so rows that one slot inserts stay for the later ones unless it deletes them.
// Suppliers are therefore inserted under distinct ids such as 501, 511 and 520.
typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

// A virtual part table of the suppliers: their contacts as a list.
const char fixtureSql[] = R"sql(
INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity,
                                    link_field_id, view_order) VALUES
    (1071, 2, 5, 'КонтактыСписком', 'vpart_supplier_contacts', 'Контакты списком', 'vpart_supplier_contacts', 2156, 13);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                          view_field, view_order) VALUES
    (2159, 2, 1071, 1151, 3, 'Ссылка', 'link', 'Поставщик', false, 0);
-- The contacts part table asks to be shown in the group "Оценка" and to
-- create its children in the background; its rows are kept in the
-- form until the supplier is saved.
UPDATE s_content_meta.t_table SET purpose = 'parentgroupcaption:Оценка_backgroundCreation_useitemsbuffer' WHERE id = 1052;
-- Each contact's access code, kept as the password editor's digest.
ALTER TABLE s_content.part_supplier_contacts ADD COLUMN access_code text;
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                          view_field, view_order) VALUES
    (2160, 2, 1052, 25, 1, 'КодДоступа', 'access_code', 'Код доступа', false, 3);
)sql";

// The shape of a template tree: class, name, child name and type of a
// container, visibility, a few telling properties, and the children.
QString shape(const ObjectBaseTemplate *node, int depth = 0)
{
    // Two spaces per level make the nesting part of the text: the root is at column 0, its direct
    // children start with two spaces. Several tests search for whole lines including this
    // indentation, so a changed step would break them as well as the expected forms.
    QString line = QString(depth * 2, QLatin1Char(' ')) + node->getObjectClass() + QLatin1Char(' ') + node->getObjectName();
    if (!node->getObjectChildType().isEmpty())
        line += QStringLiteral(" [%1/%2]").arg(node->getObjectChildName(), node->getObjectChildType());
    if (!node->isVisible())
        line += QStringLiteral(" hidden");
    // The outer loop runs over this fixed list, so the properties come out in this order whatever
    // order the template stores them in. A new name here changes the text of each node that has
    // such a property, and with it the expected forms.
    for (const char *name : {"frameCaption", "fieldFrameCaption", "objectAlias", "mainDataSourceObjectName",
                             "tableFeatures", "linkObjectTypeAlias", "createChildObjectsWhenCreating"}) {
        // The search does not stop at the first match, because a node may hold the same property
        // more than once. The inner field frames show it: their captions and aliases are printed
        // twice in the expected form. A property that is present but empty still prints, as
        // "tableFeatures=" does for the item's data source.
        for (const ObjectPropertyPointer &property : node->getObjectProperties()) {
            if (property && property->name == QLatin1String(name))
                line += QStringLiteral(" %1=%2").arg(property->name, property->toVariant().toString());
        }
    }
    // Each node ends with a line break, the last one included, so splitting the whole text at line
    // breaks gives an empty last element. Both sides of a comparison have it, and code that wants
    // the last real line must step back over it.
    QString text = line + QLatin1Char('\n');
    // Children follow their parent at once, depth first and in stored order, so a child that moves
    // to another position or another parent shows up as a difference.
    for (const ObjectBaseTemplate *child : node->getChildObjectTemplates())
        text += shape(child, depth + 1);
    // The caller still owns the tree; only its text is returned, and it stays usable after the
    // tree is deleted.
    return text;
}

// The form reviewed once: the fields container replaced by the two group
// frames (fields in view order, the field frames that the child templates
// bring placed into the generated frames of the same fields) and the
// ungrouped field; the part table, asking for the group "Оценка", inside
// that group's layout, which leaves the part-table container empty and
// hidden; the virtual part table in its container with the features of
// its linked table; the form's data source and controller last. Every
// element alias, the part tables' widgets' as the frames', carries the
// form's alias after a dot.
const char expectedForm[] =
    "baseDataWindow ФормаЭлементаСправочника objectAlias=Поставщики\n"
    "  baseBoxLayout ПанельКомандЗаписи\n"
    "    baseToolButton КнопкаСохранитьИЗакрыть\n"
    "    baseToolButton КнопкаСохранить\n"
    "    baseToolButton КнопкаЗакрыть\n"
    "    baseToolButton КнопкаОтменыИзменений\n"
    "    baseToolButton КнопкаВозвратаИзменений\n"
    "    baseToolButton КнопкаПечати\n"
    "    baseToolButton КнопкаИсторииИзменений\n"
    "    baseToolButton КнопкаНайтиСсылки\n"
    "    baseToolButton КнопкаИзбранного\n"
    "    baseToolButton КнопкаПометкиУдаления\n"
    "    horizontalSpacer ПробелПанелиКоманд\n"
    "    baseToolButton КнопкаСправки\n"
    "  baseFrame baseFrame_ГруппаПолейРеквизиты frameCaption=Реквизиты objectAlias=ГруппаПолейРеквизиты.Поставщики\n"
    "    baseBoxLayout КомпоновщикГруппыГруппаПолейРеквизиты\n"
    "      baseFieldFrame baseFieldFrame_Наименование [Наименование/field] fieldFrameCaption=Наименование: objectAlias=Наименование.Поставщики\n"
    "        baseFieldFrame baseFieldFrame_Наименование [Наименование/field] fieldFrameCaption=Наименование: fieldFrameCaption=Наименование: objectAlias=Наименование.Поставщики objectAlias=Наименование.Поставщики\n"
    "      baseFieldFrame baseFieldFrame_ИНН [ИНН/field] fieldFrameCaption=ИНН: objectAlias=ИНН.Поставщики\n"
    "        baseFieldFrame baseFieldFrame_ИНН [ИНН/field] fieldFrameCaption=ИНН: fieldFrameCaption=ИНН: objectAlias=ИНН.Поставщики objectAlias=ИНН.Поставщики\n"
    "  baseFrame baseFrame_ГруппаПолейОценка frameCaption=Оценка objectAlias=ГруппаПолейОценка.Поставщики\n"
    "    baseBoxLayout КомпоновщикГруппыГруппаПолейОценка\n"
    "      baseFieldFrame baseFieldFrame_Рейтинг [Рейтинг/field] fieldFrameCaption=Рейтинг: objectAlias=Рейтинг.Поставщики\n"
    "        baseFieldFrame baseFieldFrame_Рейтинг [Рейтинг/field] fieldFrameCaption=Рейтинг: fieldFrameCaption=Рейтинг: objectAlias=Рейтинг.Поставщики objectAlias=Рейтинг.Поставщики\n"
    "      baseFieldFrame baseFieldFrame_Примечание [Примечание/field] fieldFrameCaption=Примечание: objectAlias=Примечание.Поставщики\n"
    "        baseFieldFrame baseFieldFrame_Примечание [Примечание/field] fieldFrameCaption=Примечание: fieldFrameCaption=Примечание: objectAlias=Примечание.Поставщики objectAlias=Примечание.Поставщики\n"
    "      partTableWidget,partFieldEditWidget partTableWidget_КонтактыПоставщика [КонтактыПоставщика/*]\n"
    "        partTableWidget partTableWidget_КонтактыПоставщика frameCaption=Контакты поставщика objectAlias=КонтактыПоставщика.Поставщики createChildObjectsWhenCreating=false\n"
    "          baseDataSource baseDataSource_КонтактыПоставщика tableFeatures=parentgroupcaption:Оценка_backgroundCreation_useitemsbuffer linkObjectTypeAlias=СсылкаНаПоставщики\n"
    "          baseController baseController_КонтактыПоставщика mainDataSourceObjectName=baseDataSource_КонтактыПоставщика\n"
    "  baseFieldFrame baseFieldFrame_Зафиксирован [Зафиксирован/field] fieldFrameCaption=Зафиксирован: objectAlias=Зафиксирован.Поставщики\n"
    "    baseFieldFrame baseFieldFrame_Зафиксирован [Зафиксирован/field] fieldFrameCaption=Зафиксирован: fieldFrameCaption=Зафиксирован: objectAlias=Зафиксирован.Поставщики objectAlias=Зафиксирован.Поставщики\n"
    "  partTableWidget,partFieldEditWidget КонтейнерТабличныхЧастей [*/part_tables] hidden\n"
    "  virtualPartTableWidget,virtualPartTreeTableWidget КонтейнерВиртуальныхТабличныхЧастей [*/virtual_part_tables]\n"
    "    virtualPartTableWidget virtualPartTableWidget_КонтактыСписком frameCaption=Контакты списком objectAlias=КонтактыСписком.Поставщики createChildObjectsWhenCreating=false\n"
    "      baseDataSource baseDataSource_КонтактыСписком tableFeatures=parentgroupcaption:Оценка_backgroundCreation_useitemsbuffer linkObjectTypeAlias=СсылкаНаПоставщики\n"
    "      baseController baseController_КонтактыСписком mainDataSourceObjectName=baseDataSource_КонтактыСписком\n"
    "  verticalSpacer РаспоркаФормыЗаписи\n"
    "  baseDataSource baseDataSource_Элементсправочника tableFeatures=\n"
    "  baseController baseController_Элементсправочника mainDataSourceObjectName=baseDataSource_Элементсправочника\n";

// The request document's form: a field frame per field placed in the
// template's field container, the rows' widget with its data source in
// the part-table container, the item's data source and controller last.
const char expectedXsdForm[] =
    "baseDataWindow ФормаЭлементаXSD objectAlias=Элемент XSD\n"
    "  baseFieldFrame КонтейнерПолейДокумента [*/*]\n"
    "    baseFieldFrame baseFieldFrame_Номер [Номер/field] fieldFrameCaption=Номер: objectAlias=Номер.Элемент XSD\n"
    "    baseFieldFrame baseFieldFrame_Сумма [Сумма/field] fieldFrameCaption=Сумма: objectAlias=Сумма.Элемент XSD\n"
    "  partTableWidget КонтейнерТабличныхЧастей [*/part_tables]\n"
    "    partTableWidget partTableWidget_Строки frameCaption=Строки objectAlias=Строки.Элемент XSD\n"
    "      baseDataSource baseDataSource_Строки tableFeatures=useitemsbuffer_directedit_formeditrestricted_nofilter linkObjectTypeAlias=\n"
    "      baseController baseController_Строки mainDataSourceObjectName=baseDataSource_Строки\n"
    "  baseDataSource baseDataSource_Заявка\n"
    "  baseController baseController_Заявка mainDataSourceObjectName=baseDataSource_Заявка\n";

// Runs "COPY" of record id of table through the business logic: the result
// it told ("" when no logic ran) and, in made, the data units of purpose
// "copy" it made (the record's and its part tables').
QString copyThroughTheLogic(const ObjectHelper::ObjectInfo &table, DBSerial id, QList<ObjectDataUnit *> *made)
{
    // Units of earlier copies may still be in the helper's list, and they have the purpose "copy"
    // too. Remembering what was there before the run is what lets the loop below tell the new ones
    // apart. The remembered pointers are only compared, not followed.
    QList<ObjectDataUnit *> before;
    for (const QPointer<ObjectDataUnit> &unit : qAsConst(objectDataHelper->objectDataUnits))
        before << unit.data();
    // The record is named by purpose and id alone, and the table goes in as its parent. No private
    // values are passed, so the operation runs with its defaults.
    BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
        ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), id), table, QStringLiteral("COPY"),
        ObjectPropertyList());
    // Whatever the caller's list held is dropped first, so after the call it describes this run
    // only, and it is empty if the run made no copy.
    made->clear();
    for (const QPointer<ObjectDataUnit> &unit : qAsConst(objectDataHelper->objectDataUnits)) {
        // The purpose "copy" is read from the unit's unique key, while its plain object info still
        // tells the kind, such as "dict_item" or "part_table". Callers use that second value to
        // sort the units they receive. Entries whose unit has been destroyed are null and skipped.
        if (unit && unit->uniqueObjectInfo.objectPurpose == QLatin1String("copy") && !before.contains(unit.data()))
            made->append(unit.data());
    }
    // A null logic gives a null string, which differs from "SUCCESS", so callers that compare the
    // result fail there instead of following a null pointer.
    return logic ? logic->lastOperationResult.result : QString();
}

} // namespace

// QtTest pairs a slot with the one of the same name ending in "_data" and runs the test once for
// each row filled in there. The order of the slots matters: the last one changes the goods table
// and its metadata for good.
class DbFormsTest : public QObject
{
    Q_OBJECT

private:
    // Used both to prepare rows by plain SQL and to look at the tables without going through the
    // logic under test, so "nothing was written" is checked independently.
    zvtest::TestDatabase m_db;
    // Set once in the setup slot, after the metadata reload, and then passed as the parent of
    // supplier records or as the table itself.
    ObjectInfo m_suppliers;

private slots:
    // QtTest runs this once before the other slots, and a failed check here keeps them from
    // running, so they may rely on the metadata and on the suppliers dictionary.
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error), qPrintable(error));
        // The literal holds Cyrillic aliases as UTF-8 bytes, hence the explicit conversion. The
        // statements write straight into the metadata tables, behind the back of whatever was
        // loaded at start-up.
        QVERIFY2(m_db.runSql(QString::fromUtf8(fixtureSql), &error), qPrintable(error));
        // The reload has to stand between the fixture and the lookup: the virtual part table, the
        // changed purpose of the contacts table and the access code field were added to the
        // database only after start-up.
        zvbizlogictest::reloadMetadata();
        m_suppliers = zvbizlogictest::dictionary(QStringLiteral("Поставщики"));
    }

    // Builds the form for an unsaved supplier and compares its whole tree, so a frame that moves,
    // vanishes or changes its caption is noticed even if the rest is right.
    void itemFormOfTheSuppliers()
    {
        // Id 0 with a "uuid" describes a record that is not stored yet, so no supplier row has to
        // exist for this form.
        const ObjectInfo record(QStringLiteral("dict_item"), 0, 0, {{QStringLiteral("uuid"), QStringLiteral("f-1")}});
        ObjectBaseTemplate *form = BaseBusinessLogic::getObjectTemplate(record, m_suppliers, ObjectPropertyList());
        QVERIFY(form);
        const QString actual = shape(form);
        // The tree belongs to the caller. It is deleted before the comparison because a failed
        // QCOMPARE returns from the slot at once and would skip a later deletion.
        ObjectBaseTemplate::deleteTree(form);
        // Comparing lists of lines instead of one long string makes QtTest report the index of the
        // first line that differs.
        QCOMPARE(actual.split(QLatin1Char('\n')), QString::fromUtf8(expectedForm).split(QLatin1Char('\n')));
    }

    // A virtual part lists the rows of another table: a user who may not
    // read that table gets the record's form without it (its rows would
    // only be refused, in an error box, each time the form opened); one who
    // may read them gets the part. The goods' deliveries are the lines of
    // "Поставки": the storekeeper reads them until his right is taken.
    void virtualPartOfAnUnreadableTableIsLeftOut()
    {
        const ObjectInfo goods = zvbizlogictest::dictionary(QStringLiteral("Номенклатура"));
        QVERIFY(goods.objectId != 0);
        // The list is built anew at each call, so the same lambda can be asked before and after
        // the rights change and answers for the user set at that moment.
        const auto virtualParts = [&goods]() {
            const ObjectInfo record(QStringLiteral("dict_item"), 0, 0, {{QStringLiteral("uuid"), QStringLiteral("v-1")}});
            QStringList names;
            for (const BaseBusinessLogic::ChildItem &child :
                 BaseBusinessLogic::getObjectChildTemplates(record, goods, ObjectPropertyList())) {
                // Fields and ordinary part tables come back in the same list; only the names of
                // virtual parts matter here.
                if (child.childType == QLatin1String("virtual_part_tables"))
                    names << child.objectTemplate->getObjectName();
                // Each returned template is owned by this loop and has to be deleted, including
                // those whose names were not collected.
                ObjectBaseTemplate::deleteTree(child.objectTemplate);
            }
            return names;
        };
        const QStringList deliveries{QStringLiteral("virtualPartTableWidget_ПоставкиНоменклатуры")};
        // This first check shows that the part is there while the right still exists. Without it,
        // the empty list expected further down could just as well come from a part that is not
        // built at all.
        QCOMPARE(virtualParts(), deliveries);
        // Table name and condition are kept together in one string and used after both "SELECT *
        // FROM" and "DELETE FROM". The rows put aside are thus selected by the same condition as
        // the rows removed.
        const QString right = QStringLiteral(
            "s_service.access_objects WHERE id_role = 2 AND nameentity = 'dict_deliveries' AND id_action = "
            "(SELECT id FROM s_service.access_actions WHERE abbreviation = 'SELECT')");
        QVERIFY(m_db.runSql(QStringLiteral("CREATE TABLE s_content.zvtest_kept_right AS SELECT * FROM %1; DELETE FROM %1")
                                .arg(right)));
        // The guard runs on every way out of the slot from here on, a failed comparison included.
        // It puts the rows back before it sets the user, so later slots go on as the storekeeper
        // with the right in place. It is created only after the rows were put aside, since there
        // is nothing to restore before.
        const auto restore = qScopeGuard([this]() {
            m_db.runSql(QStringLiteral("INSERT INTO s_service.access_objects SELECT * FROM s_content.zvtest_kept_right; "
                                       "DROP TABLE s_content.zvtest_kept_right"));
            zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        });
        // The user is set after the rows have gone, the same order the guard keeps with its own
        // change.
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        QCOMPARE(virtualParts(), QStringList());
        // Only the rows of role 2 were deleted, so the administrator still gets the part. This
        // ties the empty list above to the user's right and not to a change in the metadata.
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        QCOMPARE(virtualParts(), deliveries);
    }

    // The base logic's own template (asked with "needOriginalTemplate", so
    // that the dictionary logic's additions stay out): "template" before
    // "Шаблон", "alternativeTemplate" before both, the logic's alias
    // appended after the template's own "objectAlias", and the message box
    // naming the file looked for when there is none.
    void baseTemplateChoice_data()
    {
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        // Each entry is "file name=window name". "T1.Поставщики=Первый" becomes a file
        // T1.Поставщики.gui whose window is called "Первый", so the name of the built window tells
        // which file was taken.
        const QStringList both{"T1.Поставщики=Первый", "T2.Поставщики=Второй", "ALT.Поставщики=Другой"};
        QTest::newRow("template before Шаблон")
            << QVariantMap{{"template", "T1"}, {"Шаблон", "T2"}} << both << "Первый";
        QTest::newRow("Шаблон alone") << QVariantMap{{"Шаблон", "T2"}} << both << "Второй";
        QTest::newRow("alternative first")
            << QVariantMap{{"template", "T1"}, {"alternativeTemplate", "ALT"}} << both << "Другой";
        // An alternative without a file does not end the search: "NONE" is passed over and the
        // choice falls back to "template", which gives T1 and so "Первый".
        QTest::newRow("missing alternative")
            << QVariantMap{{"template", "T1"}, {"alternativeTemplate", "NONE"}} << both << "Первый";
        // With no name given, the file of the dictionary type, Справочник.gui, serves a table that
        // has none of its own.
        QTest::newRow("type's general template") << QVariantMap() << QStringList{"Справочник=Общий"} << "Общий";
        // The prefix "box:" marks rows that expect a message box; the rest is its detailed text.
        // Files exist here, but none for T9, so the row also shows that a named template is not
        // replaced by some other file.
        QTest::newRow("nothing, named template") << QVariantMap{{"template", "T9"}} << both
                                                 << "box:Не найден файл шаблона графического интерфейса для "
                                                    "компонента \"T9\"";
        // Here the message gives a path instead of a component name. The platform folder is
        // temporary and known only while the test runs, so a placeholder holds its position until
        // the comparison.
        QTest::newRow("nothing, no name") << QVariantMap() << QStringList()
                                          << "box:Не найден файл шаблона графического интерфейса для компонента "
                                             "\"@platform@/templates/Справочник.gui\"";
    }

    void baseTemplateChoice()
    {
        QFETCH(QVariantMap, properties);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        // The platform folder stays empty and the files go into the application folder, so a
        // template that is found can only have come from the latter. Both folders are removed when
        // the slot returns.
        QTemporaryDir platform;
        QTemporaryDir app;
        // Opening a file for writing does not create its folder, so the subfolder has to exist
        // before the loop.
        QVERIFY(QDir().mkpath(app.path() + QStringLiteral("/templates")));
        for (const QString &file : files) {
            // The part before "=" is the file's base name; the part after it goes into the
            // window's "name" attribute below.
            QFile out(app.path() + QStringLiteral("/templates/") + file.section(QLatin1Char('='), 0, 0) +
                      QStringLiteral(".gui"));
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Every file carries an alias of its own, "свой", so that the test can see whether the
            // logic replaces it or adds to it.
            out.write(QStringLiteral("<gui version=\"0.1\"><widget class=\"baseDataWindow\" name=\"%1\">"
                                     "<property name=\"objectAlias\"><string>свой</string></property>"
                                     "</widget></gui>")
                          .arg(file.section(QLatin1Char('='), 1))
                          .toUtf8());
        }
        ObjectPropertyList list{BaseBusinessLogic::privateValue(QStringLiteral("needOriginalTemplate"), true)};
        for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
            list.append(BaseBusinessLogic::privateValue(it.key(), it.value()));
        // The current folders are kept because the setting is global and later slots read their
        // templates from there.
        const QString platformDir = systemUtils->getDataDir(0);
        const QString appDir = systemUtils->getDataDir(1);
        zvtest::setDataDirs(platform.path(), app.path());
        // The object is the dictionary itself with "dict_tables" as its parent, not one of its
        // records, so the type's template is Справочник and not ЭлементСправочника.
        ObjectBaseTemplate *form = BaseBusinessLogic::getObjectTemplate(m_suppliers, ObjectInfo(QStringLiteral("dict_tables")), list);
        // The folders are put back before the first check, since a failed one returns at once and
        // would leave the following slots pointing at deleted temporary folders.
        zvtest::setDataDirs(platformDir, appDir);
        QVERIFY(form);
        const QString name = form->getObjectName();
        const QString cls = form->getObjectClass();
        QStringList aliases;
        QString detail;
        // The loop goes through all properties instead of stopping at the first alias, because the
        // number of aliases and their order are what is tested. For a message box the text shown
        // as details is picked up on the same pass.
        for (const ObjectPropertyPointer &property : form->getObjectProperties()) {
            if (property->name == QLatin1String("objectAlias"))
                aliases << property->toVariant().toString();
            if (property->name == QLatin1String("messageBoxDetailedText"))
                detail = property->toVariant().toString();
        }
        const int children = form->getChildObjectTemplates().size();
        ObjectBaseTemplate::deleteTree(form);
        // mid(4) cuts off the four characters of "box:", and the placeholder gives way to the real
        // temporary path. The alias and child checks apply to windows only, hence the early
        // return.
        if (expected.startsWith(QLatin1String("box:"))) {
            QCOMPARE(cls, QStringLiteral("baseMessageBox"));
            QCOMPARE(detail, expected.mid(4).replace(QStringLiteral("@platform@"), platform.path()));
            return;
        }
        QCOMPARE(cls, QStringLiteral("baseDataWindow"));
        QCOMPARE(name, expected);
        // The file's own alias comes first and the dictionary's is appended behind it, so code
        // that reads this property must expect two entries.
        QCOMPARE(aliases, (QStringList{QStringLiteral("свой"), QStringLiteral("Поставщики")}));
        // The files define a window without children, so any child here would have been added by
        // the logic.
        QCOMPARE(children, 0);
    }

    // With templates not taken from files, the record's form comes from
    // the templates dictionary "Шаблоны": the row of the object's key
    // ("ЭлементСправочника.Поставщики") before the row of the type's key,
    // a switched-off row passed over, and no file read even though the
    // storage holds the type's template; the record logic builds its
    // groups into the field container of the row's template.
    void itemFormFromTheTemplatesDictionary_data()
    {
        // The row for the object is inserted in every case and this column only switches it on or
        // off; the row for the type is either inserted or not. "No usable row" therefore still has
        // a switched-off row in the table.
        QTest::addColumn<bool>("objectRowUsed");
        QTest::addColumn<bool>("typeRow");
        QTest::addColumn<QString>("root");
        QTest::newRow("object row") << true << true << "baseDataWindow ФормаОбъектаИзСловаря";
        QTest::newRow("object row switched off") << false << true << "baseDataWindow ФормаТипаИзСловаря";
        // The space after the class name belongs to the expected start of the line: it separates
        // the class from the object name, which this row leaves open.
        QTest::newRow("no usable row") << false << false << "baseMessageBox ";
    }

    void itemFormFromTheTemplatesDictionary()
    {
        QFETCH(bool, objectRowUsed);
        QFETCH(bool, typeRow);
        QFETCH(QString, root);
        // Both rows use the same markup and differ only in the window name filled in for %1, which
        // shows in the result which row was used.
        const QString form = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><gui version=\"0.1\">"
            "<widget class=\"baseDataWindow\" name=\"%1\">"
            "<container class=\"baseFieldFrame\" name=\"КонтейнерПолейСправочника\" childname=\"*\" childtype=\"field\"/>"
            "</widget></gui>");
        // Rows with this alias are deleted first, so neither an earlier data row nor existing
        // content can decide the choice. The markup contains quotation marks; PostgreSQL's dollar
        // quoting with the tag $zv$ takes it as it is, without escaping.
        QString sql = QStringLiteral(
            "DELETE FROM s_content.dict_templates WHERE object_alias LIKE 'ЭлементСправочника%'; "
            "INSERT INTO s_content.dict_templates (object_alias, overloaded, use_script, script_text, folder) VALUES "
            "('ЭлементСправочника.Поставщики', false, %1, $zv$%2$zv$, 'templates')")
                          .arg(objectRowUsed ? QStringLiteral("true") : QStringLiteral("false"),
                               form.arg(QStringLiteral("ФормаОбъектаИзСловаря")));
        // The INSERT above is left without a closing semicolon so that a second group of values
        // can be added to the same statement.
        if (typeRow)
            sql += QStringLiteral(", ('ЭлементСправочника', false, true, $zv$%1$zv$, 'templates')")
                       .arg(form.arg(QStringLiteral("ФормаТипаИзСловаря")));
        QVERIFY(m_db.runSql(sql));
        objectTemplateHelper->setUseScriptsFromFiles(false);
        const ObjectInfo record(QStringLiteral("dict_item"), 0, 0, {{QStringLiteral("uuid"), QStringLiteral("t-1")}});
        ObjectBaseTemplate *built = BaseBusinessLogic::getObjectTemplate(record, m_suppliers, ObjectPropertyList());
        // The global switch goes back before anything is checked, so that a failure below cannot
        // make the following slots build their forms from the dictionary.
        objectTemplateHelper->setUseScriptsFromFiles(true);
        // The template rows are removed as soon as the form is built, for the same reason.
        QVERIFY(m_db.runSql(
            QStringLiteral("DELETE FROM s_content.dict_templates WHERE object_alias LIKE 'ЭлементСправочника%'")));
        QVERIFY(built);
        const QStringList lines = shape(built).split(QLatin1Char('\n'));
        ObjectBaseTemplate::deleteTree(built);
        QVERIFY2(lines.first().startsWith(root), qPrintable(lines.first()));
        // A message box has no field container, so the checks for group frames do not apply.
        if (root.startsWith(QLatin1String("baseMessageBox")))
            return;
        // The two leading spaces say that the frame is a direct child of the window: the group
        // frames take the place of the row's field container and are not put inside it.
        QVERIFY(lines.contains(QStringLiteral("  baseFrame baseFrame_ГруппаПолейРеквизиты frameCaption=Реквизиты "
                                              "objectAlias=ГруппаПолейРеквизиты.Поставщики")));
        QVERIFY(lines.contains(QStringLiteral("  baseFrame baseFrame_ГруппаПолейОценка frameCaption=Оценка "
                                              "objectAlias=ГруппаПолейОценка.Поставщики")));
        // The command bar is part of the form built from files but not of the markup stored above,
        // so its absence shows that no file was used.
        QVERIFY(!lines.contains(QStringLiteral("  baseBoxLayout ПанельКомандЗаписи")));
        // The last element of the split is empty, so the last real line is at size() - 2. It has
        // to be the controller, which the logic appends after the fields.
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("  baseController baseController_Элементсправочника "
                                                            "mainDataSourceObjectName=baseDataSource_Элементсправочника"));
    }

    // A table of each kind opens its items: "POST" asks the GUI to show an
    // item of the table's child purpose under the table, a new one (id 0
    // with a fresh "uuid") without "objectId", the record named by it
    // otherwise; "PUT", "DELETE" and "COPY" sent to a table do nothing.
    void tablesOpenTheirItems_data()
    {
        // The first purpose is what the alias must resolve to, the second is what an opened item
        // must have. Part tables and virtual part tables both open a "part_item", while the other
        // kinds have an item purpose of their own.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("tablePurpose");
        QTest::addColumn<QString>("childPurpose");
        QTest::newRow("dictionary") << "Поставщики" << "dict_table" << "dict_item";
        QTest::newRow("function table") << "Заказы" << "function_table" << "function_item";
        QTest::newRow("register") << "ОстаткиТоваров" << "register_table" << "register_item";
        QTest::newRow("part table") << "КонтактыПоставщика" << "part_table" << "part_item";
        QTest::newRow("virtual part table") << "КонтактыСписком" << "virtual_part_table" << "part_item";
    }

    void tablesOpenTheirItems()
    {
        QFETCH(QString, table);
        QFETCH(QString, tablePurpose);
        QFETCH(QString, childPurpose);
        const ObjectInfo tableInfo = objectHelper->getObjectByAlias(table);
        QCOMPARE(tableInfo.objectPurpose, tablePurpose);
        QList<QPair<ObjectInfo, ObjectInfo>> shown;
        // The lambda takes the place of the GUI. The direct connection is needed because it runs
        // inside the emitting call: the requests are in the list when executeOperation returns,
        // and the answer written to the result reference reaches the sender.
        const QMetaObject::Connection relay = connect(
            businessLogicHelper, &BusinessLogicHelper::executeGuiOperationSignal, this,
            [&shown](ObjectInfo object, ObjectInfo parent, QString operation, ObjectPropertyList,
                     ObjectOperationResult &result) {
                // Other GUI operations may be sent over the same signal and must not be counted as
                // opened forms.
                if (operation != QLatin1String("SHOW"))
                    return;
                shown.append({object, parent});
                // Answering "FAIL" tells the logic that no form was opened; the request itself has
                // been recorded by then.
                result = ObjectOperationResult(QStringLiteral("FAIL"), QStringLiteral("Форма не открыта"));
            },
            Qt::DirectConnection);
        // The parent's purpose is the plural of the table's, so "dict_table" gets the parent
        // "dict_tables".
        const ObjectInfo parent(tablePurpose + QLatin1Char('s'));
        for (const char *ignored : {"PUT", "DELETE", "COPY"})
            BaseBusinessLogic::executeOperation(tableInfo, parent, QString::fromLatin1(ignored), ObjectPropertyList());
        // The count is taken between the calls and checked after the connection is gone. This
        // keeps requests caused by the ignored operations apart from the one that "POST" makes.
        const int afterIgnored = shown.size();
        BaseBusinessLogic::executeOperation(tableInfo, parent, QStringLiteral("POST"), ObjectPropertyList());
        const int afterNew = shown.size();
        // Opening a stored record is tried for the dictionary only, where a row can be inserted
        // directly. The other kinds stop at the new item.
        if (childPurpose == QLatin1String("dict_item")) {
            QVERIFY(m_db.runSql(QStringLiteral(
                "INSERT INTO s_content.dict_suppliers (id, name, inn) VALUES (502, 'Открываемый', '7700000502') "
                "ON CONFLICT (id) DO NOTHING")));
            // The id travels as the private value "objectId", and the shown item must come back
            // with 502 as its id instead of 0.
            BaseBusinessLogic::executeOperation(
                tableInfo, parent, QStringLiteral("POST"),
                ObjectPropertyList{BaseBusinessLogic::privateValue(QStringLiteral("objectId"), 502)});
        }
        // From here on no signal reaches the local list, so the checks below read final counts.
        disconnect(relay);

        QCOMPARE(afterIgnored, 0);
        QCOMPARE(afterNew, 1);
        const ObjectInfo &item = shown.at(0).first;
        QCOMPARE(item.objectPurpose, childPurpose);
        QCOMPARE(item.objectId, DBSerial(0));
        QVERIFY(!item.properties.value(QStringLiteral("uuid")).toString().isEmpty());
        // The shown item's parent is the table that received "POST", not the plural object that
        // was passed as the table's own parent.
        QCOMPARE(shown.at(0).second.objectPurpose, tablePurpose);
        QCOMPARE(shown.at(0).second.objectId, tableInfo.objectId);
        if (childPurpose == QLatin1String("dict_item")) {
            QCOMPARE(shown.size(), 2);
            QCOMPARE(shown.at(1).first.objectPurpose, childPurpose);
            QCOMPARE(shown.at(1).first.objectId, DBSerial(502));
            QCOMPARE(shown.at(1).second.objectId, tableInfo.objectId);
        }
    }

    // A register record's fields go to the containers by their purpose:
    // dimensions to the one for dimensions, the rest to the general one.
    void registerRecordForm()
    {
        // The stock register has dimensions, a resource and a registrar field, so the record's
        // form has to fill two containers.
        const ObjectInfo stock = objectHelper->getObjectByAlias(QStringLiteral("ОстаткиТоваров"));
        QVERIFY(stock.objectId != 0);
        QCOMPARE(stock.objectPurpose, QStringLiteral("register_table"));
        const ObjectInfo record(QStringLiteral("register_item"), 0, 0, {{QStringLiteral("uuid"), QStringLiteral("r-1")}});
        ObjectBaseTemplate *form = BaseBusinessLogic::getObjectTemplate(record, stock, ObjectPropertyList());
        QVERIFY(form);
        const QString actual = shape(form);
        ObjectBaseTemplate::deleteTree(form);
        QStringList lines = actual.split(QLatin1Char('\n'));
        // Only class, name, container bracket and indentation matter here, so each line is cut at
        // its caption or alias. A line without either stays whole, which is why the controller
        // keeps its data source name in the expected list.
        for (QString &line : lines)
            line = line.section(QStringLiteral(" fieldFrameCaption"), 0, 0).section(QStringLiteral(" objectAlias"), 0, 0);
        // After the form's command bar.
        const int first = lines.indexOf(QStringLiteral("  baseFieldFrame Измерения [*/dimension]"));
        // indexOf gives -1 when the container is not found, and 0 would be the window itself, so
        // only a positive index is a proper place inside the form.
        QVERIFY(first > 0);
        QVERIFY(lines.at(1).startsWith(QStringLiteral("  baseBoxLayout ПанельКомандЗаписи")));
        // The nine lines run from the dimension container to the end of the controller, so the
        // comparison covers which field goes where and also that spacer, data source and
        // controller follow in this order.
        QCOMPARE(lines.mid(first, 9), (QStringList{
                                      "  baseFieldFrame Измерения [*/dimension]",
                                      "    baseFieldFrame baseFieldFrame_Склад",
                                      "    baseFieldFrame baseFieldFrame_Номенклатура",
                                      "  baseFieldFrame Ресурсы [*/*]",
                                      "    baseFieldFrame baseFieldFrame_Количество",
                                      "    baseFieldFrame baseFieldFrame_Регистратор",
                                      "  verticalSpacer РаспоркаФормыЗаписи",
                                      "  baseDataSource baseDataSource_Записьрегистрасведений",
                                      "  baseController baseController_Записьрегистрасведений "
                                      "mainDataSourceObjectName=baseDataSource_Записьрегистрасведений"}));
        // The check reads the uncut text. The supplier form prints an empty "tableFeatures=" for
        // its data source, whereas a register record's data source must not have the property at
        // all.
        QVERIFY(!actual.contains(QStringLiteral("tableFeatures")));
    }

    // Rows of a part table in items-buffer mode: "POST" only checks the row
    // and writes nothing; a row without its required link is refused.
    void itemsBufferRows()
    {
        // The setup slot put this table into items-buffer mode by writing "useitemsbuffer" into
        // its purpose, so the test depends on the fixture.
        const ObjectInfo contacts = objectHelper->getObjectByAlias(QStringLiteral("КонтактыПоставщика"));
        const QString rows = QStringLiteral("SELECT count(*) FROM s_content.part_supplier_contacts");
        // The count is read by SQL before the first pass and compared after each one, so a row
        // written in either case would be noticed.
        const QString before = m_db.query(rows).value(0);
        // The two passes differ in the link only. Each uses its own "uuid", so the second row does
        // not start with the link that the first one was given.
        for (const bool withLink : {true, false}) {
            const ObjectInfo row(QStringLiteral("part_item"), 0, 0,
                                 {{QStringLiteral("uuid"), withLink ? QStringLiteral("p-1") : QStringLiteral("p-2")}});
            ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(row, contacts, ObjectInfo());
            unit->refresh(false);
            // An unsaved row has no data to load, so the unit is given one item explicitly; the
            // setters below address it as row 0.
            unit->setDataItemsCount(1, true);
            unit->setObjectFieldValue(QStringLiteral("Контакт"), QStringLiteral("Иван"), 0, false);
            // The form marks a required field without a value as not valid.
            if (withLink)
                unit->setObjectFieldValue(QStringLiteral("Ссылка"), 1, 0, false);
            else
                unit->setObjectFieldValid(QStringLiteral("Ссылка"), false, 0, false);
            // The logic is given only the row's info, not the unit. It has to find the values
            // through the shared data helper, which is why the unit above was requested with the
            // same row and table.
            BaseBusinessLogic *logic =
                BaseBusinessLogic::executeOperation(row, contacts, QStringLiteral("POST"), ObjectPropertyList());
            QVERIFY(logic);
            // The logic's object name shows that the row was handled as a part item and not by the
            // logic of its table.
            QCOMPARE(logic->objectName(), QStringLiteral("PartItemBusinessLogic"));
            QCOMPARE(logic->lastOperationResult.result,
                     withLink ? QStringLiteral("SUCCESS") : QStringLiteral("FAIL"));
            QCOMPARE(m_db.query(rows).value(0), before);
        }
    }

    // "COPY" prepares an unsaved copy: the view field "%1 (копия)", the
    // rows of the buffered part table as new rows, nothing written.
    void copyOfARecord()
    {
        // The supplier gets two contacts so that the copy has several part rows to take along, not
        // just one.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_suppliers (id, name, inn) VALUES (501, 'Образец', '7700000501'); "
            "INSERT INTO s_content.part_supplier_contacts (link, contact) VALUES (501, 'Первый'), (501, 'Второй')")));
        const QString rows = QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers");
        const QString before = m_db.query(rows).value(0);
        const ObjectInfo record(QStringLiteral("dict_item"), 501);
        BaseBusinessLogic *logic =
            BaseBusinessLogic::executeOperation(record, m_suppliers, QStringLiteral("COPY"), ObjectPropertyList());
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        QCOMPARE(m_db.query(rows).value(0), before);
        ObjectDataUnit *copy = nullptr;
        ObjectDataUnit *copiedRows = nullptr;
        // The copies are looked up in the helper's list because the operation returns the logic
        // and not the units. The unit of purpose "dict_item" holds the record, the one of purpose
        // "part_table" its contacts.
        for (const QPointer<ObjectDataUnit> &unit : qAsConst(objectDataHelper->objectDataUnits)) {
            if (!unit || unit->uniqueObjectInfo.objectPurpose != QLatin1String("copy"))
                continue;
            if (unit->objectInfo.objectPurpose == QLatin1String("dict_item"))
                copy = unit.data();
            else if (unit->objectInfo.objectPurpose == QLatin1String("part_table"))
                copiedRows = unit.data();
        }
        QVERIFY(copy && copiedRows);
        QCOMPARE(copy->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString(), QStringLiteral("Образец (копия)"));
        QCOMPARE(copy->getObjectFieldValue(QStringLiteral("ИНН"), 0).toString(), QStringLiteral("7700000501"));
        QCOMPARE(copiedRows->getDataItemsCount(), 2);
        QStringList contacts;
        // Id 0, an empty uuid and link 0 together mean that a row is new and not yet bound to a
        // supplier. With its old id or the link 501 it would still refer to the source's contact
        // or to the source itself.
        for (int i = 0; i < 2; ++i) {
            const ObjectDataUnit::DataItem item = copiedRows->getObjectDataItem(i);
            QCOMPARE(item.getId(), DBSerial(0));
            QVERIFY(item.getUuid().isEmpty());
            QCOMPARE(copiedRows->getObjectFieldValue(QStringLiteral("Ссылка"), i).toInt(), 0);
            contacts.append(copiedRows->getObjectFieldValue(QStringLiteral("Контакт"), i).toString());
        }
        // The order of the copied rows is not part of what is tested, so the names are sorted;
        // "Второй" then stands before "Первый".
        contacts.sort();
        QCOMPARE(contacts, (QStringList{QStringLiteral("Второй"), QStringLiteral("Первый")}));
    }

    // A copy starts from the record as stored, not from what the record's
    // forms left in its unit: a save refused and thrown away with "Нет"
    // keeps the typed name and INN there. The unit the record's forms share
    // keeps what it holds (a form still open keeps its edits).
    void copyStartsFromTheStoredRecord()
    {
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_suppliers (id, name, inn) VALUES (520, 'Хранимый', '7700000520'); "
            "INSERT INTO s_content.part_supplier_contacts (link, contact) VALUES (520, 'Первый'), (520, 'Второй')")));
        const ObjectInfo record(QStringLiteral("dict_item"), 520);
        // Requested with this record, this table and an empty purpose object, this is the unit the
        // record's forms work on, so the test can edit it in their place.
        ObjectDataUnit *shared = objectDataHelper->getContentDataUnit(record, m_suppliers, ObjectInfo());
        QVERIFY(shared);
        shared->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
        // Makes sure the unit really holds the stored record before it is edited; otherwise the
        // comparisons below would say nothing about where the copy took its values.
        QCOMPARE(shared->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString(), QStringLiteral("Хранимый"));
        // These edits stay in the unit and are not saved, so the unit and the table now disagree
        // on name and INN.
        shared->setObjectFieldValue(QStringLiteral("Наименование"), QStringLiteral("ХранимыйX"), 0);
        shared->setObjectFieldValue(QStringLiteral("ИНН"), QStringLiteral("7700000999"), 0);

        QList<ObjectDataUnit *> made;
        QCOMPARE(copyThroughTheLogic(m_suppliers, 520, &made), QStringLiteral("SUCCESS"));
        ObjectDataUnit *copy = nullptr;
        ObjectDataUnit *copiedRows = nullptr;
        for (ObjectDataUnit *unit : qAsConst(made)) {
            if (unit->objectInfo.objectPurpose == QLatin1String("dict_item"))
                copy = unit;
            else if (unit->objectInfo.objectPurpose == QLatin1String("part_table"))
                copiedRows = unit;
        }
        QVERIFY(copy && copiedRows);
        // "ХранимыйX (копия)" would mean that the name was taken from the edited unit instead of
        // the table.
        QCOMPARE(copy->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString(),
                 QStringLiteral("Хранимый (копия)"));
        QCOMPARE(copy->getObjectFieldValue(QStringLiteral("ИНН"), 0).toString(), QStringLiteral("7700000520"));
        QCOMPARE(copiedRows->getDataItemsCount(), 2);
        // Reading the stored values for the copy must not reload the shared unit, or an open form
        // would lose what was typed.
        QCOMPARE(shared->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString(), QStringLiteral("ХранимыйX"));
        // The pattern matches the source and would also match a written "Хранимый (копия)", so a
        // count of 1 shows that the copy exists in memory only.
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE name LIKE 'Хранимый%'"))
                     .value(0),
                 QStringLiteral("1"));
    }

    // The part rows a copy takes along carry no secret either: a row's
    // password field starts empty, its other values come along.
    void copiedPartRowsCarryNoSecret()
    {
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_suppliers (id, name, inn) VALUES (512, 'С кодами', '7700000512'); "
            "INSERT INTO s_content.part_supplier_contacts (link, contact, access_code) VALUES (512, 'Связной', "
            "'pbkdf2-sha256$1000$c2FsdA==$a2V5')")));
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        // The guard returns to the storekeeper even when a check fails, because the current user
        // is shared by all slots.
        const auto asStorekeeper = qScopeGuard([] { zvbizlogictest::setUser(zvbizlogictest::storekeeperId); });
        QList<ObjectDataUnit *> made;
        QCOMPARE(copyThroughTheLogic(m_suppliers, 512, &made), QStringLiteral("SUCCESS"));
        ObjectDataUnit *copiedRows = nullptr;
        // A copy may bring units for more than one part table, so the contacts are recognised by
        // their content. The row count is tested first, so row 0 is read only where it exists.
        for (ObjectDataUnit *unit : qAsConst(made)) {
            if (unit->objectInfo.objectPurpose == QLatin1String("part_table") && unit->getDataItemsCount() == 1
                && unit->getObjectFieldValue(QStringLiteral("Контакт"), 0).toString() == QStringLiteral("Связной"))
                copiedRows = unit;
        }
        QVERIFY(copiedRows);
        const QVariant code = copiedRows->getObjectFieldValue(QStringLiteral("КодДоступа"), 0);
        // An empty field may be held as null or as an empty string, and both are accepted.
        QVERIFY2(code.isNull() || code.toString().isEmpty(), qPrintable(code.toString()));
        // The displayed text is kept beside the value, so it is checked separately: a cleared
        // value with its old view would still show something.
        QVERIFY(copiedRows->getObjectFieldView(QStringLiteral("КодДоступа"), 0).isEmpty());
    }

    // A copy starts as a new draft: no commit mark, no id, no secret. A
    // password (its digest), the hidden salt beside it and the password of
    // a server connection stay empty; the other fields are copied.
    void copyCarriesNoMarkNorSecret_data()
    {
        // "empty" lists the fields the copy must not take over; "kept" holds pairs of alias and
        // value that must arrive unchanged, which shows that the copy is not simply blank.
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<DBSerial>("id");
        QTest::addColumn<QStringList>("empty");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("committed supplier")
            << "Поставщики"
            << "INSERT INTO s_content.dict_suppliers (id, name, inn, committed) VALUES (511, 'Зафиксированный', "
               "'7700000511', true)"
            << DBSerial(511) << QStringList{"Зафиксирован", "Код"} << QStringList{"ИНН=7700000511"};
        QTest::newRow("user with a password")
            << "Пользователи"
            << "UPDATE s_content.dict_users SET password_hash = 'a1b2c3d4e5', salt = '0f0f0f0f' WHERE id = 2"
            << DBSerial(2) << QStringList{"Пароль", "Соль", "Код"} << QStringList{"Логин=storekeeper"};
        QTest::newRow("server connection with a password")
            << "ПодключенияКСерверам"
            << "UPDATE s_content.dict_server_links SET password = 'f00dfeed' WHERE id = 1" << DBSerial(1)
            << QStringList{"Пароль"} << QStringList{"АдресСервера=10.0.0.1:8080"};
    }

    // Runs the row's SQL, copies the named record as administrator and then checks both field
    // lists on the copy's unit.
    void copyCarriesNoMarkNorSecret()
    {
        QFETCH(QString, dictionary);
        QFETCH(QString, sql);
        QFETCH(DBSerial, id);
        QFETCH(QStringList, empty);
        QFETCH(QStringList, kept);
        QString error;
        QVERIFY2(m_db.runSql(sql, &error), qPrintable(error));
        const ObjectInfo table = zvbizlogictest::dictionary(dictionary);
        QVERIFY(!table.isEmpty());
        // The administrator, who sees every field of these tables.
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        const auto asStorekeeper = qScopeGuard([] { zvbizlogictest::setUser(zvbizlogictest::storekeeperId); });
        QList<ObjectDataUnit *> made;
        QCOMPARE(copyThroughTheLogic(table, id, &made), QStringLiteral("SUCCESS"));
        ObjectDataUnit *copy = nullptr;
        for (ObjectDataUnit *unit : qAsConst(made)) {
            // The parent is compared as well as the purpose, so a record unit that belongs to
            // another table is not taken for the copy.
            if (unit->objectInfo.objectPurpose == QLatin1String("dict_item") && unit->parentObjectInfo == table)
                copy = unit;
        }
        QVERIFY(copy);
        for (const QString &alias : empty) {
            const QVariant value = copy->getObjectFieldValue(alias, 0);
            // Emptiness depends on the field's type: null or "" for text, 0 for the code, false
            // for the commit mark. The Boolean needs its own test because false turns into the
            // text "false", which is neither empty nor "0".
            QVERIFY2(value.isNull() || value.toString().isEmpty() || value.toString() == QLatin1String("0")
                         || (value.type() == QVariant::Bool && !value.toBool()),
                     qPrintable(alias + QStringLiteral(" = ") + value.toString()));
            // The commit mark and the code may have a visible text for their empty values, so only
            // the other fields must show nothing.
            QVERIFY2(copy->getObjectFieldView(alias, 0).isEmpty() || alias == QStringLiteral("Зафиксирован")
                         || alias == QStringLiteral("Код"),
                     qPrintable(alias + QStringLiteral(" shows ") + copy->getObjectFieldView(alias, 0)));
        }
        // The pair is cut at the first "=": the alias stands before it and everything after it is
        // the value, so a value may itself contain that sign.
        for (const QString &pair : kept)
            QCOMPARE(copy->getObjectFieldValue(pair.section(QLatin1Char('='), 0, 0), 0).toString(),
                     pair.section(QLatin1Char('='), 1));
    }

    // The XSD item opens the demo's request document: the item's unit holds
    // one item with its code, the rows are numbered from 0, and the form has
    // a field frame per field and the rows' widget. A document the schema
    // rejects opens the error window with the validator's line and column.
    void xsdItem_data()
    {
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid document") << true;
        QTest::newRow("quantity that is no number") << false;
    }

    void xsdItem()
    {
        QFETCH(bool, valid);
        // Schema and document are read from the storage folder named by the environment, so the
        // test uses the same files as the demo application.
        const QString dir = qEnvironmentVariable("ZV_STORAGE_DIR") + QStringLiteral("/app/xsd/");
        QFile xsd(dir + QStringLiteral("supplier_request.xsd"));
        QFile xml(dir + QStringLiteral("supplier_request.xml"));
        QVERIFY(xsd.open(QIODevice::ReadOnly) && xml.open(QIODevice::ReadOnly));
        QString document = QString::fromUtf8(xml.readAll());
        // Only the quantity's content changes, from a number to a word. The document stays
        // well-formed XML, so it is the schema check that rejects it and not the parser.
        if (!valid)
            document.replace(QStringLiteral("<Количество>1</Количество>"), QStringLiteral("<Количество>много</Количество>"));

        // The GUI logic answers "SHOW" by asking for the form template.
        ObjectBaseTemplate *form = nullptr;
        // The template is built inside the signal, from the object, parent and properties the
        // logic passes along. The direct connection ensures that the form is set by the time
        // executeOperation returns.
        const QMetaObject::Connection show = connect(
            businessLogicHelper, &BusinessLogicHelper::executeGuiOperationSignal, this,
            [&form](ObjectInfo object, ObjectInfo parent, QString, ObjectPropertyList properties, ObjectOperationResult &) {
                form = BaseBusinessLogic::getObjectTemplate(object, parent, properties);
            },
            Qt::DirectConnection);
        const ObjectInfo item(QStringLiteral("xsd_item"), 1);
        // The item has no parent here; schema and document travel as private values and are the
        // whole input of the operation.
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
            item, ObjectInfo(), QStringLiteral("GET"),
            {BaseBusinessLogic::privateValue(QStringLiteral("xsd"), QString::fromUtf8(xsd.readAll())),
             BaseBusinessLogic::privateValue(QStringLiteral("xml"), document)});
        disconnect(show);
        QVERIFY(logic);
        QCOMPARE(logic->objectName(), QStringLiteral("XsdItemBusinessLogic"));
        QVERIFY(form);
        const QString actual = shape(form);
        ObjectBaseTemplate::deleteTree(form);
        if (!valid) {
            QVERIFY2(actual.startsWith(QStringLiteral("baseMessageBox ОкноОшибки\n")), qPrintable(actual));
            // The validator's message is read from the properties the logic keeps after the
            // operation, not from the window.
            const QVariant details = BaseBusinessLogic::propertyValue(logic->lastOperationProperties,
                                                                      QStringLiteral("xsdItemStructureParseError"));
            // The line number is compared and the column left open, since the text checked ends
            // just before it.
            QVERIFY2(details.toString().startsWith(QStringLiteral("Строка 9 Колонка ")), qPrintable(details.toString()));
            // A rejected document must leave no parsed structure behind, so code that tests for
            // this property does not go on with half a result.
            QVERIFY(!BaseBusinessLogic::hasValueProperty(logic->lastOperationProperties,
                                                         QStringLiteral("xsdItemStructure")));
            return;
        }
        QCOMPARE(actual.split(QLatin1Char('\n')), QString::fromUtf8(expectedXsdForm).split(QLatin1Char('\n')));
        const auto unitInfo = findPropertyAs<ObjectInfoProperty>(logic->lastOperationProperties,
                                                                 QStringLiteral("objectInfo"));
        const auto parentInfo = findPropertyAs<ObjectInfoProperty>(logic->lastOperationProperties,
                                                                   QStringLiteral("parentObjectInfo"));
        // Both properties are needed to find the unit and are followed without a further test, so
        // they are checked here first.
        QVERIFY(unitInfo && parentInfo);
        // The unit is requested with the purpose "xsd" as third argument, where record forms pass
        // an empty object, and with the infos the logic reported, not with the item sent in above.
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(unitInfo->objectInfo, parentInfo->objectInfo,
                                                                    ObjectInfo(QStringLiteral("xsd")));
        QCOMPARE(unit->getDataItemsCount(), 1);
        // The item's code and the id of its object info must agree, since the id is how the item
        // is addressed.
        QCOMPARE(unit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong(), unitInfo->objectInfo.objectId);
        QCOMPARE(unit->getObjectFieldView(QStringLiteral("Номер"), 0), QStringLiteral("З-7"));
    }

    // A copy of a record that follows a status model starts without the
    // source's status (its form gives it the model's first status when it is
    // saved); the other fields come along. Runs last: it gives the demo goods
    // a status field.
    void copyLeavesTheStatusBehind()
    {
        QString error;
        // Builds a small model: status 1 "Новый" can go to status 2 "Закрыт", and the goods are
        // tied to the model through the new field "Статус". Goods record 2 is put into status 2,
        // which is not the first one, so a copied status can be told from a fresh start.
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, "
                                 "field_type_id, alias, name_short, name_full, view_field, view_order) VALUES "
                                 "(9199, 2, 1003, 151, 1, 'Статус', 'status', 'Статус', false, 9); "
                                 "ALTER TABLE s_content.dict_goods ADD COLUMN status s_content.t_link; "
                                 "INSERT INTO s_content.dict_status_models (id, name) VALUES (1, 'Товары'); "
                                 "INSERT INTO s_content.dict_statuses (id, name, model, code, edit_limited) VALUES "
                                 "(1, 'Новый', 1, 'N', false), (2, 'Закрыт', 1, 'C', false); "
                                 "INSERT INTO s_content.dict_status_graph (id, name, model, from_status, to_status, "
                                 "from_code, confirm) VALUES (1, 'Создание', 1, NULL, 1, '', false), "
                                 "(2, 'Закрыть', 1, 1, 2, 'N', false); "
                                 "INSERT INTO s_content.part_status_entities (link, entity_alias, entity_field) "
                                 "VALUES (1, 'Справочник.Номенклатура', 'Статус'); "
                                 "UPDATE s_content.dict_goods SET status = 2 WHERE id = 2"),
                             &error),
                 qPrintable(error));
        // The new field becomes known only with the metadata reload, and the status models have a
        // cache of their own that is refreshed after it. Both must happen before the dictionary is
        // looked up and copied.
        zvbizlogictest::reloadMetadata();
        QVERIFY(objectDataHelper->updateStatusModelsCache());
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        const auto asStorekeeper = qScopeGuard([] { zvbizlogictest::setUser(zvbizlogictest::storekeeperId); });
        const ObjectInfo goods = zvbizlogictest::dictionary(QStringLiteral("Номенклатура"));
        QVERIFY(!goods.isEmpty());
        QList<ObjectDataUnit *> made;
        QCOMPARE(copyThroughTheLogic(goods, 2, &made), QStringLiteral("SUCCESS"));
        ObjectDataUnit *copy = nullptr;
        for (ObjectDataUnit *unit : qAsConst(made)) {
            if (unit->objectInfo.objectPurpose == QLatin1String("dict_item") && unit->parentObjectInfo == goods)
                copy = unit;
        }
        QVERIFY(copy);
        // The name with its suffix shows that the other fields were copied, so an empty status is
        // not the result of an empty unit.
        QCOMPARE(copy->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString(),
                 QStringLiteral("Чай чёрный (копия)"));
        // Only the source's status is ruled out. A null value turns into 0 and passes, and the
        // check does not demand any particular starting status.
        QVERIFY2(copy->getObjectFieldValue(QStringLiteral("Статус"), 0).toULongLong() != 2,
                 qPrintable(copy->getObjectFieldValue(QStringLiteral("Статус"), 0).toString()));
    }
};

// The templates are compared as plain data, so a main function with a core application is enough
// and no display is needed. The moc output is included below because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DbFormsTest)
#include "tst_db_forms.moc"
