#include "fieldinfo.h"

#include "systemutils.h"

#include <QTextCodec>

namespace {

// Declared once per process, so that records travel inside variants and
// queued signals under the names the other libraries use.
const int fieldInfoTypeIds[] = {
    qRegisterMetaType<FieldInfo>("FieldInfo"),
    qRegisterMetaType<QList<FieldInfo>>("QList<FieldInfo>"),
    qRegisterMetaType<FieldType>("FieldType"),
    qRegisterMetaType<FieldQuery>("FieldQuery"),
    qRegisterMetaType<FieldFilter>("FieldFilter"),
    qRegisterMetaType<FilterOperatorInfo>("FilterOperatorInfo"),
};

SystemUtils *utils()
{
    if (!systemUtils)
        new SystemUtils();
    return systemUtils;
}

QList<FieldInfo> fieldListFromVariant(const QVariant &value)
{
    QList<FieldInfo> result;
    const QVariantList list = value.toList();
    for (const QVariant &element : list) {
        FieldInfo field;
        field.fromMap(element.toMap());
        result.append(field);
    }
    return result;
}

} // namespace

// ---- FieldType ----------------------------------------------------------------------------------

FieldType::FieldType(const QString &editType)
    : editType(editType), fieldKind(QStringLiteral("field")), declaredFieldKind(QStringLiteral("field"))
{
}

FieldType::FieldType(const QVariantMap &map)
    : editType(), fieldKind(), declaredFieldKind()
{
    fromMap(map);
}

QVariantMap FieldType::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("et"), editType);
    map.insert(QStringLiteral("ta"), typeAlias);
    map.insert(QStringLiteral("ft"), fieldKind);
    map.insert(QStringLiteral("fp"), fieldPurpose);
    map.insert(QStringLiteral("tt"), tableType);
    return map;
}

void FieldType::fromMap(const QVariantMap &map)
{
    editType = map.value(QStringLiteral("et")).toString();
    typeAlias = map.value(QStringLiteral("ta")).toString();
    fieldKind = map.value(QStringLiteral("ft")).toString();
    declaredFieldKind = fieldKind;
    fieldPurpose = map.value(QStringLiteral("fp")).toString();
    tableType = map.value(QStringLiteral("tt")).toString();
}

FieldType FieldType::getTypeFromConfig(const QString &typeText)
{
    const QStringList parts = typeText.split(QLatin1Char('.'));
    FieldType type(parts.value(0));
    type.fieldKind = parts.size() > 1 ? parts.at(1) : QString();
    type.declaredFieldKind = type.fieldKind;
    return type;
}

FieldType FieldType::getTypeFromString(const QString &editType, const QString &typeAlias,
                                       const QString &fieldKind, const QString &fieldPurpose)
{
    FieldType type(editType);
    type.typeAlias = typeAlias;
    type.fieldKind = fieldKind;
    type.declaredFieldKind = fieldKind;
    type.fieldPurpose = fieldPurpose;
    return type;
}

// ---- FieldQuery ---------------------------------------------------------------------------------

FieldQuery::FieldQuery(const QString &valueQuery, const QString &viewQuery, const QString &typeQuery,
                       const QStringList &joins)
    : valueQuery(valueQuery), viewQuery(viewQuery), typeQuery(typeQuery), joins(joins)
{
}

FieldQuery::FieldQuery(const QVariantMap &map)
{
    fromMap(map);
}

QVariantMap FieldQuery::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("vlq"), valueQuery);
    map.insert(QStringLiteral("vq"), viewQuery);
    map.insert(QStringLiteral("tq"), typeQuery);
    map.insert(QStringLiteral("j"), joins);
    return map;
}

void FieldQuery::fromMap(const QVariantMap &map)
{
    valueQuery = map.value(QStringLiteral("vlq")).toString();
    viewQuery = map.value(QStringLiteral("vq")).toString();
    typeQuery = map.value(QStringLiteral("tq")).toString();
    joins = map.value(QStringLiteral("j")).toStringList();
}

bool FieldQuery::isEmpty() const
{
    return valueQuery.isEmpty();
}

bool FieldQuery::operator==(const FieldQuery &other) const
{
    return valueQuery == other.valueQuery && viewQuery == other.viewQuery && typeQuery == other.typeQuery;
}

// ---- FieldFilter --------------------------------------------------------------------------------

FieldFilter::FieldFilter(const QVariantMap &map)
{
    fromMap(map);
}

QVariantMap FieldFilter::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("etma"), expressionTableMetaAlias);
    map.insert(QStringLiteral("efma"), expressionFieldMetaAlias);
    map.insert(QStringLiteral("vtma"), valueTableMetaAlias);
    map.insert(QStringLiteral("vfma"), valueFieldMetaAlias);
    map.insert(QStringLiteral("voa"), valueOptionAlias);
    return map;
}

void FieldFilter::fromMap(const QVariantMap &map)
{
    expressionTableMetaAlias = map.value(QStringLiteral("etma")).toString();
    expressionFieldMetaAlias = map.value(QStringLiteral("efma")).toString();
    valueTableMetaAlias = map.value(QStringLiteral("vtma")).toString();
    valueFieldMetaAlias = map.value(QStringLiteral("vfma")).toString();
    valueOptionAlias = map.value(QStringLiteral("voa")).toString();
}

// ---- FieldInfo: construction and forms ----------------------------------------------------------

FieldInfo::FieldInfo(const QString &name, const QVariant &value, const QString &view, const QString &type)
    : fieldName(name), fieldQueryAlias(name), fieldMetaAlias(name), fieldType(QStringLiteral("string")),
      fieldQuery(name), currentValue(value), currentView(view), currentType(type)
{
    Q_UNUSED(fieldInfoTypeIds);
}

FieldInfo::FieldInfo(const QString &fieldName, const QString &fieldMetaAlias, const QString &tableSchema,
                     const QString &tableName, const QString &tableMetaAlias, const QString &tablePurpose,
                     const QString &comment, const QString &description, const ::FieldType &fieldType,
                     bool forSelect, bool chosen, const QVariant &currentValue, const QString &currentView,
                     const QString &currentType, bool necessaryField, bool calcField, const QString &formula,
                     const QString &basementText, const QString &basementFormula, quint64 infoId, bool idField,
                     bool uuidField, bool viewField, int viewOrder, const QString &fieldGroupMetaAlias,
                     const QString &linkedFieldMetaAlias, const QString &linkedFieldFormula,
                     bool linkedFieldProtect, const QString &validator, bool marked, bool forTextSearch,
                     bool forSearch, int fieldWidth)
    : fieldName(fieldName), tableSchema(tableSchema), tableName(tableName), tablePurpose(tablePurpose),
      fieldType(fieldType), forSelect(forSelect), chosen(chosen), currentValue(currentValue),
      currentView(currentView), currentType(currentType), necessaryField(necessaryField), calcField(calcField),
      formula(formula), basementText(basementText), basementFormula(basementFormula), infoId(infoId),
      idField(idField), uuidField(uuidField), viewField(viewField), viewOrder(viewOrder),
      fieldGroupMetaAlias(fieldGroupMetaAlias), linkedFieldMetaAlias(linkedFieldMetaAlias),
      linkedFieldFormula(linkedFieldFormula), linkedFieldProtect(linkedFieldProtect), validator(validator),
      marked(marked), forTextSearch(forTextSearch), forSearch(forSearch), fieldWidth(fieldWidth)
{
    fieldQueryAlias = tableName.isEmpty() ? fieldName : QStringLiteral("%1_%2").arg(tableName, fieldName);
    this->comment = comment.isEmpty() ? fieldName : comment;
    this->description = description.isEmpty() ? this->comment : description;
    this->fieldMetaAlias = fieldMetaAlias.isEmpty() ? this->comment : fieldMetaAlias;
    this->tableMetaAlias = tableMetaAlias.isEmpty() ? tableName : tableMetaAlias;
    const QString column = QStringLiteral("%1.%2").arg(tableName, fieldName);
    fieldQuery = ::FieldQuery(column, column, QStringLiteral("'%1'").arg(fieldType.typeAlias));
}

FieldInfo::FieldInfo(const QVariantMap &map)
    : FieldInfo()
{
    fromMap(map);
}

QVariantMap FieldInfo::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("fn"), fieldName);
    map.insert(QStringLiteral("fqa"), fieldQueryAlias);
    map.insert(QStringLiteral("fma"), fieldMetaAlias);
    map.insert(QStringLiteral("ts"), tableSchema);
    map.insert(QStringLiteral("tn"), tableName);
    map.insert(QStringLiteral("tma"), tableMetaAlias);
    map.insert(QStringLiteral("tp"), tablePurpose);
    map.insert(QStringLiteral("c"), comment);
    map.insert(QStringLiteral("d"), description);
    map.insert(QStringLiteral("ft"), fieldType.toMap());
    map.insert(QStringLiteral("fq"), fieldQuery.toMap());
    map.insert(QStringLiteral("cflist"), fieldInfosToVariantList(complexFields));
    map.insert(QStringLiteral("cfilist"), fieldInfosToVariantList(childFields));
    map.insert(QStringLiteral("cfgilist"), fieldInfosToVariantList(childFieldGroups));
    QVariantList filters;
    for (const ::FieldFilter &filter : fieldFilters)
        filters.append(filter.toMap());
    map.insert(QStringLiteral("flist"), filters);
    map.insert(QStringLiteral("fs"), forSelect);
    map.insert(QStringLiteral("ch"), chosen);
    map.insert(QStringLiteral("cvl"), currentValue);
    map.insert(QStringLiteral("cv"), currentView);
    map.insert(QStringLiteral("ct"), currentType);
    map.insert(QStringLiteral("nf"), necessaryField);
    map.insert(QStringLiteral("cf"), calcField);
    map.insert(QStringLiteral("f"), formula);
    map.insert(QStringLiteral("bt"), basementText);
    map.insert(QStringLiteral("bf"), basementFormula);
    map.insert(QStringLiteral("iid"), QVariant::fromValue<quint64>(infoId));
    map.insert(QStringLiteral("if"), idField);
    map.insert(QStringLiteral("uf"), uuidField);
    map.insert(QStringLiteral("vf"), viewField);
    map.insert(QStringLiteral("vo"), viewOrder);
    map.insert(QStringLiteral("fgma"), fieldGroupMetaAlias);
    map.insert(QStringLiteral("lfma"), linkedFieldMetaAlias);
    map.insert(QStringLiteral("lff"), linkedFieldFormula);
    map.insert(QStringLiteral("lfp"), linkedFieldProtect);
    map.insert(QStringLiteral("v"), validator);
    map.insert(QStringLiteral("m"), marked);
    map.insert(QStringLiteral("forts"), forTextSearch);
    map.insert(QStringLiteral("fors"), forSearch);
    map.insert(QStringLiteral("e"), editable);
    map.insert(QStringLiteral("w"), fieldWidth);
    map.insert(QStringLiteral("valid"), valid);
    map.insert(QStringLiteral("p"), properties);
    map.insert(QStringLiteral("g"), group);
    return map;
}

void FieldInfo::fromMap(const QVariantMap &map)
{
    fieldName = map.value(QStringLiteral("fn")).toString();
    fieldQueryAlias = map.value(QStringLiteral("fqa")).toString();
    fieldMetaAlias = map.value(QStringLiteral("fma")).toString();
    tableSchema = map.value(QStringLiteral("ts")).toString();
    tableName = map.value(QStringLiteral("tn")).toString();
    tableMetaAlias = map.value(QStringLiteral("tma")).toString();
    tablePurpose = map.value(QStringLiteral("tp")).toString();
    comment = map.value(QStringLiteral("c")).toString();
    description = map.value(QStringLiteral("d")).toString();
    fieldType.fromMap(map.value(QStringLiteral("ft")).toMap());
    fieldQuery.fromMap(map.value(QStringLiteral("fq")).toMap());
    complexFields = fieldListFromVariant(map.value(QStringLiteral("cflist")));
    childFields = fieldListFromVariant(map.value(QStringLiteral("cfilist")));
    childFieldGroups = fieldListFromVariant(map.value(QStringLiteral("cfgilist")));
    fieldFilters.clear();
    const QVariantList filters = map.value(QStringLiteral("flist")).toList();
    for (const QVariant &element : filters) {
        ::FieldFilter filter;
        filter.fromMap(element.toMap());
        fieldFilters.append(filter);
    }
    forSelect = map.value(QStringLiteral("fs")).toBool();
    chosen = map.value(QStringLiteral("ch")).toBool();
    currentValue = map.value(QStringLiteral("cvl"));
    currentView = map.value(QStringLiteral("cv")).toString();
    currentType = map.value(QStringLiteral("ct")).toString();
    necessaryField = map.value(QStringLiteral("nf")).toBool();
    calcField = map.value(QStringLiteral("cf")).toBool();
    formula = map.value(QStringLiteral("f")).toString();
    basementText = map.value(QStringLiteral("bt")).toString();
    basementFormula = map.value(QStringLiteral("bf")).toString();
    infoId = map.value(QStringLiteral("iid")).toULongLong();
    idField = map.value(QStringLiteral("if")).toBool();
    uuidField = map.value(QStringLiteral("uf")).toBool();
    viewField = map.value(QStringLiteral("vf")).toBool();
    viewOrder = map.value(QStringLiteral("vo")).toInt();
    fieldGroupMetaAlias = map.value(QStringLiteral("fgma")).toString();
    linkedFieldMetaAlias = map.value(QStringLiteral("lfma")).toString();
    linkedFieldFormula = map.value(QStringLiteral("lff")).toString();
    linkedFieldProtect = map.value(QStringLiteral("lfp")).toBool();
    validator = map.value(QStringLiteral("v")).toString();
    marked = map.value(QStringLiteral("m")).toBool();
    forTextSearch = map.value(QStringLiteral("forts")).toBool();
    forSearch = map.value(QStringLiteral("fors")).toBool();
    editable = map.value(QStringLiteral("e")).toBool();
    fieldWidth = map.value(QStringLiteral("w")).toInt();
    valid = map.value(QStringLiteral("valid")).toBool();
    properties = map.value(QStringLiteral("p")).toMap();
    group = map.value(QStringLiteral("g")).toString();
}

QVariantMap FieldInfo::serializeToMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("fma"), fieldMetaAlias);
    map.insert(QStringLiteral("cvl"), currentValue);
    map.insert(QStringLiteral("cv"), currentView);
    map.insert(QStringLiteral("ct"), currentType);
    map.insert(QStringLiteral("valid"), valid);
    return map;
}

void FieldInfo::deserializeFromMap(const QVariantMap &map)
{
    fieldMetaAlias = map.value(QStringLiteral("fma")).toString();
    currentValue = map.value(QStringLiteral("cvl"));
    currentView = map.value(QStringLiteral("cv")).toString();
    currentType = map.value(QStringLiteral("ct")).toString();
    valid = map.value(QStringLiteral("valid")).toBool();
}

QList<FieldInfo> FieldInfo::fieldInfosFromVariantList(const QVariantList &list)
{
    QList<FieldInfo> result;
    for (const QVariant &element : list)
        result.append(FieldInfo(element.toMap()));
    return result;
}

QVariantList FieldInfo::fieldInfosToVariantList(const QList<FieldInfo> &list)
{
    QVariantList result;
    for (const FieldInfo &field : list)
        result.append(field.toMap());
    return result;
}

FieldInfo FieldInfo::fromString(const QString &text)
{
    QString name = text;
    int width = 0;
    if (text.contains(QLatin1Char(':'))) {
        const QStringList parts = text.split(QLatin1Char(':'));
        name = parts.at(0);
        width = parts.value(1).toInt();
    }
    FieldInfo field(name, QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                    ::FieldType(QStringLiteral("string")), true, true, QVariant(), QString(), QString(), false,
                    false, QString(), QString(), QString(), 0, false, false, false, 0, QString(), QString(),
                    QString(), false, QString(), false, false, false, 0);
    field.fieldWidth = width;
    return field;
}

QString FieldInfo::toString() const
{
    return QStringLiteral("%1:%2").arg(fieldQueryAlias).arg(fieldWidth);
}

// ---- names and aliases ------------------------------------------------------------------------

FieldInfo FieldInfo::findFieldByName(const QList<FieldInfo> &fields, const QString &name)
{
    for (const FieldInfo &field : fields) {
        if (field.fieldName == name)
            return field;
    }
    return FieldInfo();
}

QStringList FieldInfo::getFieldInfoListMetaAliases(const QList<FieldInfo> &fields)
{
    QStringList result;
    for (const FieldInfo &field : fields)
        result.append(field.fieldMetaAlias);
    return result;
}

QString FieldInfo::generateFieldGroupMetaAlias(const QString &name)
{
    if (name.isEmpty())
        return name;
    return utils()->getCodec()->toUnicode("ГруппаПолей%1").arg(name);
}

QString FieldInfo::dataUnitFieldMetaAlias(bool useRepresentative) const
{
    if (useRepresentative) {
        const QString representative = properties.value(QStringLiteral("rfma")).toString();
        if (!representative.isEmpty())
            return representative;
    }
    const QString dataUnit = properties.value(QStringLiteral("dufma")).toString();
    return dataUnit.isEmpty() ? fieldMetaAlias : dataUnit;
}

QString FieldInfo::dataUnitTableMetaAlias(bool useRepresentative) const
{
    if (useRepresentative) {
        const QString representative = properties.value(QStringLiteral("rtma")).toString();
        if (!representative.isEmpty())
            return representative;
    }
    const QString dataUnit = properties.value(QStringLiteral("dutma")).toString();
    return dataUnit.isEmpty() ? tableMetaAlias : dataUnit;
}

QString FieldInfo::dataUnitFieldKey(bool useRepresentative) const
{
    return QStringLiteral("%1.%2").arg(dataUnitTableMetaAlias(useRepresentative),
                                       dataUnitFieldMetaAlias(useRepresentative));
}

FieldType FieldInfo::dataUnitFieldType() const
{
    return fieldType;
}

QString FieldInfo::valueFieldName() const
{
    return QStringLiteral("%1").arg(fieldQueryAlias);
}

QString FieldInfo::typeFieldName() const
{
    return QStringLiteral("%1_type").arg(fieldQueryAlias);
}

QString FieldInfo::viewFieldName() const
{
    return QStringLiteral("%1_view").arg(fieldQueryAlias);
}

QString FieldInfo::shownName() const
{
    return comment.isEmpty() ? fieldMetaAlias : comment;
}

bool FieldInfo::declaredReadOnly() const
{
    return fieldType.declaredFieldKind == QLatin1String("readonlyfield")
           || fieldType.declaredFieldKind == QLatin1String("readonlyeditfield");
}

QVariant FieldInfo::getPropertyValue(const QString &propertyText, const QString &name)
{
    return utils()->findValue(propertyText + QLatin1Char('_'), name + QLatin1Char(':'), QStringLiteral("_"),
                              QString());
}

bool FieldInfo::hasProperty(const QString &propertyText, const QString &name)
{
    return propertyText.contains(name);
}

// ---- state ------------------------------------------------------------------------------------

bool FieldInfo::isEmpty() const
{
    return fieldName.isEmpty();
}

bool FieldInfo::isValid() const
{
    return valid;
}

void FieldInfo::setValid(bool isValid)
{
    valid = isValid;
}

void FieldInfo::checkAndSetValid(bool alwaysValid)
{
    static const QStringList alwaysValidKinds = {QStringLiteral("hidden"), QStringLiteral("system"),
                                                 QStringLiteral("viewfield")};
    static const QStringList textChecked = {
        QStringLiteral("string"), QStringLiteral("stringwithnull"), QStringLiteral("text"),
        QStringLiteral("bigtext"), QStringLiteral("html"), QStringLiteral("formatted_text"),
        QStringLiteral("bightml"), QStringLiteral("scripteditor"), QStringLiteral("script"),
        QStringLiteral("json"), QStringLiteral("image"), QStringLiteral("imageplus"), QStringLiteral("list"),
        QStringLiteral("editablelist"), QStringLiteral("rub"), QStringLiteral("integer"), QStringLiteral("float"),
        QStringLiteral("timestamp"), QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("linklist"),
        QStringLiteral("aliasedit"), QStringLiteral("password"), QStringLiteral("pathedit"),
        QStringLiteral("interval"), QStringLiteral("ipv4address"), QStringLiteral("url"), QStringLiteral("query"),
        QStringLiteral("querycondition"), QStringLiteral("propertieslist"), QStringLiteral("objectAttachmentList"),
        QStringLiteral("universal_storage_view"), QStringLiteral("universal_storage_value")};
    if (alwaysValid || alwaysValidKinds.contains(fieldType.fieldKind)) {
        valid = true;
    } else if (textChecked.contains(fieldType.editType)) {
        valid = !currentValue.toString().isEmpty() || !necessaryField;
    } else if (isLinkedType(fieldType.editType)) {
        valid = currentValue.toULongLong() != 0 || !necessaryField;
    }
}

bool FieldInfo::isAccessible() const
{
    return properties.value(QStringLiteral("acc"), true).toBool();
}

void FieldInfo::setAccessible(bool accessible)
{
    properties.insert(QStringLiteral("acc"), accessible);
}

void FieldInfo::setEditable(bool isEditable)
{
    editable = isEditable;
}

void FieldInfo::clearValue()
{
    currentValue = QVariant();
    currentView.clear();
    currentType.clear();
}

bool FieldInfo::isComplexType(const QString &editType)
{
    return editType == QLatin1String("complex");
}

bool FieldInfo::isLinkedType(const QString &editType)
{
    return editType == QLatin1String("link") || editType == QLatin1String("file");
}

bool FieldInfo::isStringType(const QString &editType)
{
    return editType == QLatin1String("string") || editType == QLatin1String("stringwithnull")
           || editType == QLatin1String("text") || editType == QLatin1String("bigtext");
}

QString FieldInfo::getValueType(const QVariant &value)
{
    QTextCodec *codec = utils()->getCodec();
    switch (int(value.type())) {
    case QVariant::Bool:
    case QVariant::Int:
        return codec->toUnicode("ЦелоеЧисло");
    case QVariant::UInt:
        return codec->toUnicode("БеззнаковоеЦелоеЧисло");
    case QVariant::Double:
        return codec->toUnicode("ЧислоСПлавающейТочкой");
    default:
        return codec->toUnicode("Строка");
    }
}

bool FieldInfo::lessThenByComment(const FieldInfo &a, const FieldInfo &b)
{
    return a.comment < b.comment;
}

bool FieldInfo::lessThenByOrder(const FieldInfo &a, const FieldInfo &b)
{
    return a.viewOrder < b.viewOrder;
}
