// The rows of the metadata export: objects of a module filter with their
// fields, part tables, register fields and subsystem entries.
#include "metadatastructurebuilder.h"

#include "dbutils.h"
#include "fieldinfo.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "systemutils.h"

#include <QStandardItem>
#include <QStandardItemModel>

using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct Header
{
    const char *text;
    int width;
};
const Header headers[] = {{"Тип элемента", 105}, {"Наименование", 170}, {"Имя в БД", 125},
                          {"Псевдоним в БД", 155}, {"Описание", 170}, {"Наименование сущности", 120},
                          {"Тип поля", 160}, {"Тип поля в БД", 75}, {"Формула", 100}};

// What a row of each purpose looks like. Colours: the one for rows under a
// dictionary, and the one under a functional table where they differ.
struct RowKind
{
    const char *purpose;
    const char *caption;
    const char *fieldType;
    const char *dbType;
    const char *colour;
    const char *functionColour;
    bool italic;
};
const RowKind rowKinds[] = {
    {"dict_table", "Справочники", "", "", "#B8CCE4", nullptr, false},
    {"function_table", "Функциональные задачи", "", "", "#E6B8B7", nullptr, false},
    {"table_field", "Поле", "", "", "#DCE6F1", "#F2DCDB", false},
    {"table_field_uuid", "Поле УИД", "УУИД", "varchar(36)", "#DCE6F1", "#F2DCDB", true},
    {"table_field_code", "Поле Код", "Код", "bigint", "#DCE6F1", "#F2DCDB", true},
    {"register_table", "Регистры сведений", "", "", "#CCC0DA", nullptr, false},
    {"register_dimension_field", "Измерение", "", "", "#E4DFEC", nullptr, false},
    {"register_value_field", "Значение", "", "", "#E4DFEC", nullptr, false},
    {"part_table", "Табличная часть", "", "", "#D8E4BC", nullptr, false},
    {"part_table_field", "Поле", "", "", "#EBF1DE", nullptr, false},
    {"part_table_field_code", "Поле Код", "Код", "bigint", "#EBF1DE", nullptr, true},
    {"part_table_field_uuid", "Поле УУИД", "УУИД", "varchar(36)", "#EBF1DE", nullptr, true},
    {"subsystem", "Подсистемы", "", "", "#C4BD97", nullptr, false},
    {"procedure", "Процедуры", "", "", "#DDD9C4", nullptr, false},
    {"report", "Отчеты", "", "", "#D5D0B5", nullptr, false},
};

const RowKind *rowKind(const QString &purpose)
{
    for (const RowKind &kind : rowKinds) {
        if (purpose == QLatin1String(kind.purpose))
            return &kind;
    }
    return nullptr;
}

QStringList objectPurposes()
{
    return {QStringLiteral("dict_table"), QStringLiteral("function_table"), QStringLiteral("table_field"),
            QStringLiteral("table_field_uuid"), QStringLiteral("table_field_code"), QStringLiteral("register_table"),
            QStringLiteral("register_dimension_field"), QStringLiteral("register_value_field"),
            QStringLiteral("part_table"), QStringLiteral("part_table_field"), QStringLiteral("part_table_field_code"),
            QStringLiteral("part_table_field_uuid"), QStringLiteral("subsystem")};
}

bool isTablePurpose(const QString &purpose)
{
    return purpose == QLatin1String("dict_table") || purpose == QLatin1String("register_table")
           || purpose == QLatin1String("function_table");
}

} // namespace

MetadataStructureBuilder::MetadataStructureBuilder(QSharedPointer<ModuleFilter> filter)
    : filter(std::move(filter)), model(new QStandardItemModel())
{
    font.setPointSize(11);
    QFont headerFont = font;
    headerFont.setItalic(false);
    for (int column = 0; column < 9; ++column) {
        auto *item = new QStandardItem(u(headers[column].text));
        item->setSizeHint(QSize(headers[column].width, 22));
        item->setFont(headerFont);
        item->setBackground(QBrush(QColor(88, 97, 105)));
        item->setForeground(QBrush(Qt::white));
        item->setTextAlignment(Qt::Alignment(68));
        model->setHorizontalHeaderItem(column, item);
    }
}

MetadataStructureBuilder::~MetadataStructureBuilder()
{
    delete model;
}

bool MetadataStructureBuilder::build()
{
    if (!filter || !filter->componentFilter)
        return false;
    const QSharedPointer<ModuleComponentFilter> root = filter->componentFilter;
    const QStringList groups{QStringLiteral("dict_tables"), QStringLiteral("register_tables"),
                             QStringLiteral("function_tables"), QStringLiteral("subsystems")};
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(u("Чтение данных"), root->childs.size());
    typeNames.clear();
    typeLookupCount = 0;
    rowCount = 0;
    int counter = 0;
    for (const QSharedPointer<ModuleComponentFilter> &child : qAsConst(root->childs)) {
        ++counter;
        if (systemUtils)
            systemUtils->refreshWaitDialog(counter, true);
        if (child && groups.contains(child->object))
            addComponent(child);
    }
    typeNames.clear();
    return true;
}

void MetadataStructureBuilder::addComponent(const QSharedPointer<ModuleComponentFilter> &node)
{
    if (!node || !node->enabled || node->objectId == ModuleComponentFilter::PlaceholderId)
        return;
    static const QStringList objectKinds{QStringLiteral("dict_table"), QStringLiteral("register_table"),
                                         QStringLiteral("function_table"), QStringLiteral("subsystem")};
    if (objectKinds.contains(node->object)) {
        componentPurpose = node->object;
        addObject(ObjectInfo(node->object, node->objectId, 0), nullptr, objectPurposes());
    }
    for (const QSharedPointer<ModuleComponentFilter> &child : qAsConst(node->childs))
        addComponent(child);
}

QStringList MetadataStructureBuilder::getTypeNames(quint64 typeId) const
{
    if (!objectHelper)
        return {QString(), QString()};
    const ObjectHelper::TypeCache type = objectHelper->getTypeCache(typeId);
    return {type.alias, type.dbType};
}

void MetadataStructureBuilder::addObject(const ObjectInfo &object, QStandardItem *parent, QStringList allowed)
{
    if (!objectHelper)
        return;
    const ObjectHelper::ObjectUnit unit = objectHelper->findObjectUnit(object.objectPurpose);
    if (unit.isEmpty())
        return;
    QStandardItem *childParent = parent;
    if (allowed.contains(unit.purpose)) {
        QString schema, alias, formula, name, fieldType, dbType;
        if (objectDataHelper) {
            ObjectDataUnit *meta = objectDataHelper->getMetaDataUnit(ObjectInfo(unit.purpose, object.objectId, 0),
                                                                     ObjectInfo(QStringLiteral("*")), ObjectInfo());
            if (meta) {
                meta->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
                const QList<FieldInfo> fields =
                    meta->getDataItemsCount() > 0 ? meta->getObjectFieldsWithValues(0) : QList<FieldInfo>();
                objectDataHelper->deleteObjectDataUnit(meta, false, true);
                for (const FieldInfo &field : fields) {
                    const QString &key = field.fieldMetaAlias;
                    const QString value = field.currentValue.toString();
                    if (key == u("Схема таблицы в БД"))
                        schema = value;
                    else if (key == u("Псевдоним") || key == u("Алиас"))
                        alias = value;
                    else if (key == u("ФормулаВычисляемогоПоля"))
                        formula = value;
                    else if (key == u("Имя"))
                        name = value;
                    else if (key == u("ТипДанных")) {
                        const quint64 typeId = quint64(field.currentValue.toLongLong());
                        if (!typeNames.contains(typeId)) {
                            typeNames.insert(typeId, getTypeNames(typeId));
                            ++typeLookupCount;
                        }
                        fieldType = typeNames.value(typeId).value(0);
                        dbType = typeNames.value(typeId).value(1);
                    }
                }
            }
        }
        const RowKind *kind = rowKind(unit.purpose);
        if (kind && *kind->fieldType) {
            fieldType = u(kind->fieldType);
            dbType = u(kind->dbType);
        }
        const ObjectInfo plain(unit.purpose, object.objectId, 0);
        const QString connection = DBUtils::defaultConnectionName;
        const QString caption = objectHelper->fillObjectCaption(plain, false, connection);
        QString dbName = name;
        if (isTablePurpose(unit.purpose)) {
            const QString table = objectHelper->fillObjectTableName(plain, false, connection);
            dbName = schema.isEmpty() ? table : schema + QLatin1Char('.') + table;
        }
        const QString description = objectHelper->fillObjectDescription(plain, false, connection);
        const QString entity = objectHelper->fillObjectTypeAlias(plain, false, connection);

        // The colour and style of the row; the table fields of an object
        // reached through a subsystem keep those of the row before them.
        if (kind) {
            const bool tableField = unit.purpose.startsWith(QLatin1String("table_field"));
            const char *colour = nullptr;
            if (!tableField)
                colour = kind->colour;
            else if (componentPurpose == QLatin1String("dict_table"))
                colour = kind->colour;
            else if (componentPurpose == QLatin1String("function_table"))
                colour = kind->functionColour;
            if (colour) {
                background = QBrush(QColor(QLatin1String(colour)));
                font.setItalic(kind->italic);
            }
        }
        foreground = QBrush(Qt::black);

        const QStringList texts{kind ? u(kind->caption) : QString(), caption, dbName, alias, description, entity,
                                fieldType, dbType, formula};
        QList<QStandardItem *> row;
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QStandardItem(texts.at(column));
            item->setFont(font);
            item->setBackground(background);
            item->setForeground(foreground);
            if (column == 0)
                item->setSizeHint(QSize(-1, 17));
            row << item;
        }
        if (parent)
            parent->insertRow(parent->rowCount(), row);
        else
            model->appendRow(row);
        ++rowCount;
        childParent = row.first();
    }

    if (unit.purpose == QLatin1String("subsystem")) {
        const QList<ObjectHelper::SubsystemChildObjectInfo> entries = objectHelper->getSubsystemChilds(object.objectId);
        for (const ObjectHelper::SubsystemChildObjectInfo &entry : entries) {
            if (!allowed.contains(QStringLiteral("procedure")))
                allowed << QStringLiteral("procedure") << QStringLiteral("report");
            addObject(entry.objectInfo, childParent, allowed);
        }
        return;
    }
    for (const ObjectHelper::ObjectChildUnit &childUnit : unit.childUnits) {
        if (!childUnit.selectQuery.isEmpty()) {
            const QList<ObjectInfo> children = objectHelper->findObjectChilds(
                ObjectInfo(unit.purpose, object.objectId, 0), ObjectInfo(childUnit.purpose), false,
                DBUtils::defaultConnectionName);
            for (const ObjectInfo &child : children)
                addObject(child, childParent, allowed);
        } else {
            addObject(ObjectInfo(childUnit.purpose, object.objectId, 0), childParent, allowed);
        }
    }
}
