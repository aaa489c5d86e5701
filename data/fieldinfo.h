#pragma once

#include "zvdata_global.h"
#include "dbserial.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// What kind of value a field holds and how it is edited.
class ZVDATA_EXPORT FieldType
{
public:
    FieldType(const QString &editType = QStringLiteral("string"));
    explicit FieldType(const QVariantMap &map);

    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);

    // "edittype.fieldkind" as the data-unit files write it.
    static FieldType getTypeFromConfig(const QString &typeText);
    static FieldType getTypeFromString(const QString &editType, const QString &typeAlias, const QString &fieldKind,
                                       const QString &fieldPurpose);

    QString editType;
    QString typeAlias;
    QString fieldKind;
    // The kind as a constructor, a factory or fromMap set it; forms change
    // fieldKind directly and this one keeps the declared value.
    QString declaredFieldKind;
    QString fieldPurpose;
    QString tableType;
};

// The meta-query expressions that fetch a field's value, view and type.
class ZVDATA_EXPORT FieldQuery
{
public:
    FieldQuery(const QString &valueQuery = QString(), const QString &viewQuery = QString(),
               const QString &typeQuery = QString(), const QStringList &joins = QStringList());
    explicit FieldQuery(const QVariantMap &map);

    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);
    bool isEmpty() const;
    // The joins and the indexes take no part in the comparison.
    bool operator==(const FieldQuery &other) const;
    bool operator!=(const FieldQuery &other) const { return !(*this == other); }

    QString valueQuery;
    int valueIndex = -1;
    QString viewQuery;
    int viewIndex = -1;
    QString typeQuery;
    int typeIndex = -1;
    QStringList joins;
};

// A filter attached to a field.
class ZVDATA_EXPORT FieldFilter
{
public:
    FieldFilter() = default;
    explicit FieldFilter(const QVariantMap &map);

    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);

    QString expressionTableMetaAlias;
    QString expressionFieldMetaAlias;
    QString valueTableMetaAlias;
    QString valueFieldMetaAlias;
    QString valueOptionAlias;
};

// One operator of the operator tables of the data storage. A record whose
// signForm is empty stands for no operator.
struct ZVDATA_EXPORT FilterOperatorInfo
{
    QString alias;
    QString format;
    QString condition;
    QString description;
    QString signForm;
    QVariantMap properties;
};

// One entry of the field edit type catalogue.
struct ZVDATA_EXPORT FieldEditTypeInfo
{
    QString name;
    QString description;
    QString iconPath;
};

// The description and the current value of one field, of a field group, or
// of a whole metadata object (which then carries its fields and groups in
// childFields and childFieldGroups).
class ZVDATA_EXPORT FieldInfo
{
public:
    typedef ::FieldType FieldType;
    typedef ::FieldQuery FieldQuery;
    typedef ::FieldFilter FieldFilter;

    FieldInfo(const QString &name = QString(), const QVariant &value = QVariant(), const QString &view = QString(),
              const QString &type = QString());
    FieldInfo(const QString &fieldName, const QString &fieldMetaAlias, const QString &tableSchema,
              const QString &tableName, const QString &tableMetaAlias, const QString &tablePurpose,
              const QString &comment, const QString &description, const ::FieldType &fieldType, bool forSelect,
              bool chosen, const QVariant &currentValue, const QString &currentView, const QString &currentType,
              bool necessaryField, bool calcField, const QString &formula, const QString &basementText,
              const QString &basementFormula, quint64 infoId, bool idField, bool uuidField, bool viewField,
              int viewOrder, const QString &fieldGroupMetaAlias, const QString &linkedFieldMetaAlias,
              const QString &linkedFieldFormula, bool linkedFieldProtect, const QString &validator, bool marked,
              bool forTextSearch, bool forSearch, int fieldWidth);
    explicit FieldInfo(const QVariantMap &map);
    FieldInfo(const FieldInfo &other) = default;
    FieldInfo(FieldInfo &&other) noexcept = default;
    FieldInfo &operator=(const FieldInfo &other) = default;
    FieldInfo &operator=(FieldInfo &&other) noexcept = default;
    ~FieldInfo() = default;

    // ---- map, value and text forms --------------------------------------------
    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);
    QVariantMap serializeToMap() const;
    void deserializeFromMap(const QVariantMap &map);
    static QList<FieldInfo> fieldInfosFromVariantList(const QVariantList &list);
    static QVariantList fieldInfosToVariantList(const QList<FieldInfo> &list);
    static FieldInfo fromString(const QString &text);
    QString toString() const;

    // ---- names and aliases ----------------------------------------------------
    static FieldInfo findFieldByName(const QList<FieldInfo> &fields, const QString &name);
    static QStringList getFieldInfoListMetaAliases(const QList<FieldInfo> &fields);
    static QString generateFieldGroupMetaAlias(const QString &name);
    QString dataUnitFieldMetaAlias(bool useRepresentative) const;
    QString dataUnitTableMetaAlias(bool useRepresentative) const;
    QString dataUnitFieldKey(bool useRepresentative) const;
    ::FieldType dataUnitFieldType() const;
    QString valueFieldName() const;
    QString typeFieldName() const;
    QString viewFieldName() const;
    // The name the user knows the field by: its comment, its meta alias when
    // it has none (the refusal hints of editors and tables, the fields
    // named in a message).
    QString shownName() const;
    // Whether the field is declared read-only ("readonlyfield",
    // "readonlyeditfield"): shown, never typed; what it holds the database
    // derives (a trigger), so a write of the record may change it.
    bool declaredReadOnly() const;

    // ---- property text ("name:value_name:value_") ------------------------------
    static QVariant getPropertyValue(const QString &propertyText, const QString &name);
    static bool hasProperty(const QString &propertyText, const QString &name);

    // ---- state ------------------------------------------------------------------
    bool isEmpty() const;
    bool isValid() const;
    void setValid(bool isValid);
    void checkAndSetValid(bool alwaysValid);
    bool isAccessible() const;
    void setAccessible(bool accessible);
    void setEditable(bool isEditable);
    void clearValue();

    static bool isComplexType(const QString &editType);
    static bool isLinkedType(const QString &editType);
    static bool isStringType(const QString &editType);
    static QString getValueType(const QVariant &value);
    static bool lessThenByComment(const FieldInfo &a, const FieldInfo &b);
    static bool lessThenByOrder(const FieldInfo &a, const FieldInfo &b);

    // ---- value conversions ------------------------------------------------------
    static QString convertFieldValueForDb(const QVariant &value, const FieldInfo &field, bool &quoted);
    static QString convertFieldValueForDb(const QVariant &value, const ::FieldType &type,
                                          const QString &fieldMetaAlias, bool &quoted);
    static QVariant convertFieldValueForBind(const QVariant &value, const FieldInfo &field,
                                             const QString &typeOverride = QString());
    static QString convertFieldValueForShow(const FieldInfo &field);
    static QString convertFieldValueForShow(const QVariant &value, const QVariant &view, const QVariant &valueType,
                                            const FieldInfo &field);
    static QVariant convertFieldValueFromDb(const QString &text, const FieldInfo &field, QString &castType);
    static QVariant convertFieldValueFromDb(const QString &text, const ::FieldType &type,
                                            const QString &fieldMetaAlias, QString &castType);
    static QVariant convertFieldValueFromShow(const QString &text, const ::FieldType &type,
                                              const QString &fieldMetaAlias);
    static void replaceForbiddenDBExpressions(QString &text, const QMap<QString, QString> &rules);
    static QString getPlainText(const QString &html);
    // Whether a text reads as a finite number (the form in which a value may
    // stand bare in a meta query).
    static bool isNumberText(const QString &text);
    // The text as one single-quoted literal, every quote inside doubled.
    static QString quotedLiteral(const QString &text);

    // ---- date, time and number text -------------------------------------------
    static QStringList getDateFormats();
    static QStringList getTimeFormats();
    static QStringList getDateTimeFormats();
    static QVariant getDateFromString(const QString &text);
    static QVariant getDateTimeFromString(const QString &text);
    static QVariant getTimeFromString(const QString &text);
    static QString replaceDelimiterFromDateTimeValue(const QString &text);
    static QString getDateTimeStandardValue(const QString &text);
    static QString getFloatText(const QVariant &value, const QString &numberFormat);
    static QVariant getFloatFromText(const QString &text, const QString &numberFormat);
    static QVariant getBoolFromText(const QString &text);

    // ---- sort lists and field expressions ------------------------------------
    static QList<FieldInfo> getSortFieldInfos(const QList<FieldInfo> &fields,
                                              const QString &defaultSortFieldMetaAlias);
    static QString getFieldQuery(const FieldInfo &field);
    static void getFieldQueryAndValue(const FieldInfo &field, QString &expression, QVariant &value);

    // ---- edit type catalogue (held by the global dataHelper) ------------------
    static QMap<QString, QString> getFieldEditTypeDescriptions();
    static QMap<QString, QString> getFieldEditTypeIcons();

    // ---- operators and filters -------------------------------------------------
    static QList<FilterOperatorInfo> getFilterOperatorInfoList(const QString &fileName, bool silent);
    static QVariantMap getFilterFieldOperatorsInfo(const QString &fileName);
    static FilterOperatorInfo getFilterOperatorBySignForm(const QString &signForm, const QString &editType);
    static QString getFilterFormatElementName(const QString &format);
    static QMap<QString, QString> getDefaultExpressionRules();
    static QString getAllowedExpression(const QString &expression, const QMap<QString, QString> &rules);
    // The comparison signs a filter without an operator may be written with.
    static bool isAllowedFallbackSignForm(const QString &signForm);

    static QVariantMap getFieldFilterByValueWithOperator(const FieldInfo &field, const QString &value,
                                                         const QString &signForm, const QVariant &valueType,
                                                         bool notSaved, const QVariant &editValue);
    static FieldInfo getFieldFilter(const FieldInfo &field, const QString &value, const QString &signForm,
                                    bool prefilled, bool notSaved);
    static QString getFilterContentForMetaSQL(const FieldInfo &field);
    static void setFilterExpressionValue(FieldInfo &field, const QString &name, const QVariant &value,
                                         const QString &editValue, const QString &replacement,
                                         const QVariant &valueType);
    static QVariantMap getRepresentativeFilter(const FieldInfo &field, const QVariant &value,
                                               const QVariant &editValue, const QString &signForm,
                                               const QVariant &conditionEditType, const QString &optionEditType);
    static QVariantMap getArbitraryRepresentativeFilter(const FieldInfo &field, const QVariant &condition,
                                                        const QVariant &editValue, const QString &editType,
                                                        bool notSaved);
    static FieldInfo getCustomFilter(const QString &condition, bool editable, bool prefilled,
                                     const QString &filterUuid, bool notSaved);

    // ---- members ----------------------------------------------------------------
    QString fieldName;
    QString fieldQueryAlias;
    QString fieldMetaAlias;
    QString tableSchema;
    QString tableName;
    QString tableMetaAlias;
    QString tablePurpose;
    QString comment;
    QString description;
    ::FieldType fieldType;
    ::FieldQuery fieldQuery;
    QList<FieldInfo> complexFields;
    QList<FieldInfo> childFields;
    QList<FieldInfo> childFieldGroups;
    QList<::FieldFilter> fieldFilters;
    bool forSelect = true;
    bool chosen = true;
    QVariant currentValue;
    QString currentView;
    QString currentType;
    bool necessaryField = false;
    bool calcField = false;
    QString formula;
    QString basementText;
    QString basementFormula;
    quint64 infoId = 0;
    bool idField = false;
    bool uuidField = false;
    bool viewField = false;
    int viewOrder = 0;
    QString fieldGroupMetaAlias;
    QString linkedFieldMetaAlias;
    QString linkedFieldFormula;
    bool linkedFieldProtect = false;
    QString validator;
    bool marked = false;
    bool forTextSearch = false;
    bool forSearch = false;
    bool editable = true;
    int fieldWidth = 100;
    bool valid = true;
    QVariantMap properties;
    QObject *owner = nullptr;
    QString group;
};

typedef QList<FieldInfo> FieldInfoList;

Q_DECLARE_METATYPE(FieldInfo)
Q_DECLARE_METATYPE(FieldType)
Q_DECLARE_METATYPE(FieldQuery)
Q_DECLARE_METATYPE(FieldFilter)
Q_DECLARE_METATYPE(FilterOperatorInfo)
