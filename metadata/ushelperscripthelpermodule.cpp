/*
 * Builds the display texts of table fields whose value is stored with a link to a setting, and
 * offers scripts a few functions for texts with bracketed placeholders. A view is found by a
 * chain: the row's setting gives the formats and a link to a measurement, the measurement's record
 * holds a script, and that script's calculateView turns the value into text. The bulk method walks
 * this chain for many rows with one read per table and writes the views into the unit; the two
 * single-value methods go through readSetting and return the text. Table records are read through
 * content units shared with the rest of the program, so values are copied into maps before the
 * next step. The placeholder functions stand apart from this and work on strings alone, each
 * script entry wrapping a plain string function.
 */
#include "ushelperscripthelpermodule.h"

#include "dbutils.h"
#include "log.h"
#include "objectdatahelperscript_p.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "scripthelper.h"

#include <QMap>
#include <QScriptContext>
#include <QScriptEngine>
#include <QStringList>

using zvscriptdata::unitOf;

namespace {

// The three fields of one attribute differ only in prefix: for УХ_П_Вес the setting link is
// УХ_Н_Вес and the stored value УХ_З_Вес. Code below cuts the view prefix off and puts the other
// two in front of what is left.
const QString viewPrefix = QStringLiteral("УХ_П_");
const QString settingPrefix = QStringLiteral("УХ_Н_");
const QString valuePrefix = QStringLiteral("УХ_З_");
// The order matters, as the fields are read by index: 0 is the link to the measurement, 1 goes to
// the scripts as formatVvoda, 2 as formatVyvoda.
const QString settingFields[] = {QStringLiteral("Размерность"), QStringLiteral("ФорматВвода"),
                                 QStringLiteral("ФорматВывода")};
// The bounds a placeholder gets when its text leaves them out.
const qlonglong noMinimum = -1000000000;
const qlonglong noMaximum = 1000000000;

// Ends with the colons, so that a method name or a message can be appended directly.
const char *logPrefix = "UniversalStorageHelperScriptHelperModule::";

QString logText(const char *text)
{
    return QString::fromLatin1(logPrefix) + QString::fromUtf8(text);
}

// The shared content unit of a table, or null (logged).
ObjectDataUnit *tableUnit(const QString &tableMetaAlias, bool spaceAfterFor = true)
{
    // An empty alias is answered with null here, so callers can pass on the result of
    // linkedTableAlias without testing it.
    ObjectDataUnit *unit = objectDataHelper && !tableMetaAlias.isEmpty()
                               ? objectDataHelper->getContentDataUnitOnMetaAlias(tableMetaAlias, true)
                               : nullptr;
    // The flag changes nothing but the wording of the log line.
    if (!unit)
        ZV_LOG(Log::ErrorMessages) << (logText(spaceAfterFor ? "Can't find content data unit for "
                                                             : "Can't find content data unit for"))
                                   << tableMetaAlias;
    return unit;
}

// Reloads the shared unit with the rows the condition picks, asking for the given fields. What the
// unit held before is not kept for other users of it, so results must be read right after the
// call.
void refreshWhere(ObjectDataUnit *unit, const QString &condition, const QueryBindValueList &binds,
                  const QStringList &fields)
{
    unit->refresh(QStringList{condition}, binds, QStringList(), QStringList(), fields, true);
}

QStringList settingFieldList()
{
    return QStringList{settingFields[0], settingFields[1], settingFields[2]};
}

// The table of the type a field's value links to.
QString linkedTableAlias(const QString &typeAlias)
{
    // Empty when there is no object helper or no type; tableUnit then logs it and returns null.
    return objectHelper && !typeAlias.isEmpty() ? objectHelper->getTypeTableAliasByAlias(typeAlias) : QString();
}

// The unit's fields that carry the view prefix; a unit without them gives an empty list, and the
// bulk method then has nothing to do.
QList<FieldInfo> viewFields(ObjectDataUnit *unit)
{
    QList<FieldInfo> fields;
    for (const FieldInfo &field : unit->getObjectFields(false)) {
        if (field.fieldMetaAlias.startsWith(viewPrefix))
            fields.append(field);
    }
    return fields;
}

// Calls one function of the script text, handing the inputs over as named properties and no
// positional arguments. The answer is turned into a string; without a script helper it is empty.
QString runMeasurementScript(const QString &scriptText, const QString &function, const QVariantMap &properties)
{
    if (!scriptHelper)
        return QString();
    return scriptHelper->executeScriptByName(scriptText, function, properties, QVariantList()).toString();
}

// Reads one setting and its measurement script (single-attribute paths).
// False, logged, when something is missing.
bool readSetting(const QString &settingsTable, const QString &condition, const QueryBindValue &bind,
                 const QString &missingMeasurementLog, QVariantMap &setting, bool spaceAfterFor)
{
    // The condition carries %1 for the table alias and a named bind for the key, which lets one
    // caller search by Код and another by Алиас.
    ObjectDataUnit *settings = tableUnit(settingsTable, spaceAfterFor);
    if (!settings)
        return false;
    refreshWhere(settings, condition.arg(settingsTable), QueryBindValueList{bind}, settingFieldList());
    // A setting that was not found and a setting with an empty link both come out as 0 and end in
    // the same logged failure.
    const quint64 measurementId = settings->getDataItemsCount() > 0
                                      ? settings->getObjectFieldValue(settingFields[0], 0).toULongLong()
                                      : 0;
    if (measurementId == 0) {
        ZV_LOG(Log::ErrorMessages) << missingMeasurementLog;
        return false;
    }
    // The formats are copied before the measurement's unit is requested and refreshed.
    setting.insert(QStringLiteral("formatVvoda"), settings->getObjectFieldValue(settingFields[1], 0).toString());
    setting.insert(QStringLiteral("formatVyvoda"), settings->getObjectFieldValue(settingFields[2], 0).toString());
    // The type recorded with the row's own link comes first; the type declared for the field
    // serves when the row gives none. It decides which table the measurement id belongs to.
    const QString measurementTable = linkedTableAlias(settings->getObjectFieldType(settingFields[0], 0).isEmpty()
                                                          ? settings->getObjectField(settingFields[0]).fieldType.typeAlias
                                                          : settings->getObjectFieldType(settingFields[0], 0));
    ObjectDataUnit *measurements = tableUnit(measurementTable);
    if (!measurements)
        return false;
    refreshWhere(measurements, QStringLiteral("%1.Код = :objectId").arg(measurementTable),
                 QueryBindValueList{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue(measurementId))},
                 QStringList{QStringLiteral("Скрипт")});
    // A measurement without a row gives an empty script text and the result is still true; false
    // is kept for a missing unit or a missing measurement id.
    setting.insert(QStringLiteral("scriptText"),
                   measurements->getDataItemsCount() > 0
                       ? measurements->getObjectFieldValue(QStringLiteral("Скрипт"), 0).toString()
                       : QString());
    return true;
}

// The placeholder map of one placeholder text (brackets included).
QVariantMap placeholderMap(const QString &placeholderText)
{
    // For "[N:1:10]" the content is "N:1:10", which gives the name N, minimum 1 and maximum 10.
    // Spaces around the parts are trimmed.
    const QString content = placeholderText.mid(1, placeholderText.size() - 2);
    const QString name = content.section(QLatin1Char(':'), 0, 0).trimmed();
    const QString minimum = content.section(QLatin1Char(':'), 1, 1).trimmed();
    // With no end given, the section runs to the end of the content, so further colons stay in the
    // maximum.
    const QString maximum = content.section(QLatin1Char(':'), 2).trimmed();
    QVariantMap map;
    // The whole text with its brackets is kept because findAndReplace searches for exactly this
    // string.
    map.insert(QStringLiteral("text"), placeholderText);
    map.insert(QStringLiteral("placeholder"), name);
    // A bound that was written stays a string, while a default is a number; "[N::5]" gives the
    // number -1000000000 and the string "5".
    map.insert(QStringLiteral("min"), minimum.isEmpty() ? QVariant(noMinimum) : QVariant(minimum));
    map.insert(QStringLiteral("max"), maximum.isEmpty() ? QVariant(noMaximum) : QVariant(maximum));
    return map;
}

} // namespace

UniversalStorageHelperScriptHelperModule::UniversalStorageHelperScriptHelperModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("UniversalStorageHelperScriptHelperModule"));
}

// ---- views ------------------------------------------------------------------------

void UniversalStorageHelperScriptHelperModule::calculateContentDataUnitUniversalStorageViews(
    QScriptValue scriptContentDataUnit, QScriptValue scriptItemNumbers)
{
    // A non-empty array is a list of row numbers; anything else is converted to a single number.
    // An empty array or undefined converts to 0 and so means the first row.
    QList<int> rows;
    const QVariant numbers = scriptItemNumbers.toVariant();
    if (scriptItemNumbers.isArray() && !numbers.toList().isEmpty()) {
        for (const QVariant &number : numbers.toList())
            rows.append(number.toInt());
    } else {
        rows.append(numbers.toInt());
    }
    // The level is tested first so that the list of numbers is not put together when script
    // logging is off.
    if ((::logLevel & Log::Scripts) == Log::Scripts) {
        QStringList texts;
        for (int row : qAsConst(rows))
            texts.append(QString::number(row));
        ZV_LOG(Log::Scripts) << logText("calculateContentDataUnitUniversalStorageViews for item numbers")
                             << (QStringLiteral("(") + texts.join(QStringLiteral(", ")) + QStringLiteral(")"));
    }
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit)
        return;
    const QList<FieldInfo> views = viewFields(unit);

    // Settings ids per settings table, in the order first met.
    QMap<QString, QStringList> settingIds;
    // First pass: collects which settings to read. A row with an empty setting link ends the whole
    // call here, before any view has been written.
    for (int row : qAsConst(rows)) {
        for (const FieldInfo &view : views) {
            const QString base = view.fieldMetaAlias.mid(viewPrefix.size());
            const quint64 settingId = unit->getObjectFieldValue(settingPrefix + base, row).toULongLong();
            if (settingId == 0) {
                ZV_LOG(Log::ErrorMessages) << logText("Setting is NULL");
                return;
            }
            // The table comes from the type declared for the link field, so it is the same for all
            // the rows of one view.
            const QString table = linkedTableAlias(unit->getObjectField(settingPrefix + base).fieldType.typeAlias);
            QStringList &ids = settingIds[table];
            const QString id = QString::number(settingId);
            // Rows often share a setting, and each id is wanted once: links 5, 7, 5 in one table
            // give the list "5, 7".
            if (!ids.contains(id))
                ids.append(id);
        }
    }

    // The settings, and the measurement ids per measurement table.
    QMap<quint64, QVariantMap> settings;
    QMap<QString, QStringList> measurementIds;
    for (auto it = settingIds.constBegin(); it != settingIds.constEnd(); ++it) {
        ObjectDataUnit *settingsUnit = tableUnit(it.key());
        if (!settingsUnit)
            return;
        // The ids were made from integers, so the list consists of digits and goes into the
        // condition as text, without binds.
        refreshWhere(settingsUnit, QStringLiteral("%1.Код IN (%2)").arg(it.key(), it.value().join(QStringLiteral(", "))),
                     QueryBindValueList(), settingFieldList());
        for (int i = 0; i < settingsUnit->getDataItemsCount(); ++i) {
            const quint64 settingId = settingsUnit->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong();
            // Creates the entry on first access; the reference lets the lines below fill it in
            // place.
            QVariantMap &setting = settings[settingId];
            setting.insert(QStringLiteral("formatVvoda"), settingsUnit->getObjectFieldValue(settingFields[1], i).toString());
            setting.insert(QStringLiteral("formatVyvoda"), settingsUnit->getObjectFieldValue(settingFields[2], i).toString());
            // Kept with the setting because the last pass knows a setting by its id alone, while
            // calculateView is given the table too.
            setting.insert(QStringLiteral("settingsTableMetaAlias"), it.key());
            const quint64 measurementId = settingsUnit->getObjectFieldValue(settingFields[0], i).toULongLong();
            // One setting without a measurement stops the call for all the rows, still with no
            // view changed.
            if (measurementId == 0) {
                ZV_LOG(Log::ErrorMessages) << logText("Setting measurement ") + QString::number(settingId) + QStringLiteral("is NULL");
                return;
            }
            setting.insert(QStringLiteral("measurementId"), QVariant::fromValue(measurementId));
            QString typeAlias = settingsUnit->getObjectFieldType(settingFields[0], i);
            if (typeAlias.isEmpty())
                typeAlias = settingsUnit->getObjectField(settingFields[0]).fieldType.typeAlias;
            // Measurements are grouped by table as the settings were, since links may lead to
            // different tables; again each table is read once.
            QStringList &ids = measurementIds[linkedTableAlias(typeAlias)];
            const QString id = QString::number(measurementId);
            if (!ids.contains(id))
                ids.append(id);
        }
    }

    // The measurement scripts and the value types they give the settings.
    for (auto it = measurementIds.constBegin(); it != measurementIds.constEnd(); ++it) {
        ObjectDataUnit *measurements = tableUnit(it.key());
        if (!measurements)
            return;
        refreshWhere(measurements, QStringLiteral("%1.Код IN (%2)").arg(it.key(), it.value().join(QStringLiteral(", "))),
                     QueryBindValueList(), QStringList{QStringLiteral("Скрипт")});
        for (int i = 0; i < measurements->getDataItemsCount(); ++i) {
            const quint64 measurementId = measurements->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong();
            const QString scriptText = measurements->getObjectFieldValue(QStringLiteral("Скрипт"), i).toString();
            // Several settings may use one measurement, so the search does not stop at the first
            // match; the script is asked again for each, with that setting's own input format.
            for (auto setting = settings.begin(); setting != settings.end(); ++setting) {
                if (setting->value(QStringLiteral("measurementId")).toULongLong() != measurementId)
                    continue;
                setting->insert(QStringLiteral("scriptText"), scriptText);
                if (!scriptHelper)
                    continue;
                // The script is asked for its edit parts with an empty value, just to learn the
                // type of what the setting stores.
                const QVariantList parts =
                    scriptHelper
                        ->executeScriptByName(
                            scriptText, QStringLiteral("getFieldEditParts"),
                            QVariantMap{{QStringLiteral("formatVvoda"), setting->value(QStringLiteral("formatVvoda"))},
                                        {QStringLiteral("value"), QVariant()},
                                        {QStringLiteral("func"),
                                         QStringLiteral("calculateContentDataUnitUniversalStorageViews")}},
                            QVariantList())
                        .toList();
                for (const QVariant &part : parts) {
                    const QVariantMap map = part.toMap();
                    // Plain text parts are passed over. With several placeholders the type of the
                    // last one stays; with none the setting has no type and its views are made by
                    // calculateView.
                    if (map.value(QStringLiteral("isPlaceholder")).toBool())
                        setting->insert(QStringLiteral("type"), map.value(QStringLiteral("type")));
                }
            }
        }
    }

    // The views.
    for (int row : qAsConst(rows)) {
        // Last pass: from here on the unit is being changed. The settings map is complete, so no
        // further table reads are made by this loop.
        for (const FieldInfo &view : views) {
            const QString base = view.fieldMetaAlias.mid(viewPrefix.size());
            const QVariant value = unit->getObjectFieldValue(valuePrefix + base, row);
            const quint64 settingId = unit->getObjectFieldValue(settingPrefix + base, row).toULongLong();
            // The row links to a setting that the read did not return, for example a deleted
            // record. The call ends here, and views written for earlier rows stay.
            if (!settings.contains(settingId)) {
                ZV_LOG(Log::ErrorMessages) << logText("Setting value not found in cache") << settingId;
                return;
            }
            const QVariantMap setting = settings.value(settingId);
            QString text;
            // A value of this type is stored as "typeAlias#value" and is shown by the object data
            // helper, not by the measurement script. "Товары#15" asks for the view of 15 in the
            // type Товары; note that the value is the first argument and the alias the second.
            if (setting.value(QStringLiteral("type")).toString() == QLatin1String("arbitrary")) {
                const QString stored = value.toString();
                if (objectDataHelper)
                    text = objectDataHelper->getViewByValueAndTypeAlias(stored.section(QLatin1Char('#'), 1, 1),
                                                                        stored.section(QLatin1Char('#'), 0, 0));
            } else {
                text = runMeasurementScript(
                    setting.value(QStringLiteral("scriptText")).toString(), QStringLiteral("calculateView"),
                    QVariantMap{{QStringLiteral("formatVvoda"), setting.value(QStringLiteral("formatVvoda"))},
                                {QStringLiteral("formatVyvoda"), setting.value(QStringLiteral("formatVyvoda"))},
                                {QStringLiteral("settingsTableMetaAlias"),
                                 setting.value(QStringLiteral("settingsTableMetaAlias"))},
                                {QStringLiteral("value"), value}});
            }
            // Reached with an empty text too, so a view that could not be made replaces the old
            // one.
            unit->setObjectFieldValue(view.fieldMetaAlias, text, row, false);
        }
    }
}

// The view of one field in one row, returned to the script; the unit itself is not changed. Any
// step that fails gives an empty string.
QString UniversalStorageHelperScriptHelperModule::getContentDataUnitUniversalStorageView(
    QScriptValue scriptContentDataUnit, QString universalStorageViewFieldAlias, int itemNumber)
{
    if (!universalStorageViewFieldAlias.startsWith(viewPrefix))
        return QString();
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit) {
        ZV_LOG(Log::ErrorMessages) << logText("Can't find objectDataUnit");
        return QString();
    }
    bool found = false;
    // The alias comes from a script, so it is checked against the unit's real fields before the
    // related value and setting fields are read.
    for (const FieldInfo &field : unit->getObjectFields(false)) {
        if (field.fieldMetaAlias == universalStorageViewFieldAlias) {
            found = true;
            break;
        }
    }
    if (!found)
        return QString();
    const QString base = universalStorageViewFieldAlias.mid(viewPrefix.size());
    const QVariant value = unit->getObjectFieldValue(valuePrefix + base, itemNumber);
    const quint64 settingId = unit->getObjectFieldValue(settingPrefix + base, itemNumber).toULongLong();
    if (settingId == 0) {
        ZV_LOG(Log::ErrorMessages) << logText("Setting is NULL");
        return QString();
    }
    const QString settingsTable = linkedTableAlias(unit->getObjectField(settingPrefix + base).fieldType.typeAlias);
    QVariantMap setting;
    // readSetting has logged the reason by the time it returns false.
    if (!readSetting(settingsTable, QStringLiteral("%1.Код = :objectId"),
                     QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue(settingId)),
                     logText("For setting with id") + QString::number(settingId) + QStringLiteral("measurement is NULL"),
                     setting, true))
        return QString();
    return runMeasurementScript(setting.value(QStringLiteral("scriptText")).toString(), QStringLiteral("calculateView"),
                                QVariantMap{{QStringLiteral("formatVvoda"), setting.value(QStringLiteral("formatVvoda"))},
                                            {QStringLiteral("formatVyvoda"), setting.value(QStringLiteral("formatVyvoda"))},
                                            {QStringLiteral("settingsTableMetaAlias"), settingsTable},
                                            {QStringLiteral("value"), value}});
}

// Works without a unit: the value itself names its setting, as "settingAlias#value". Whenever no
// view can be looked up, the argument is returned as it came, so a script may pass in plain values
// as well.
QScriptValue UniversalStorageHelperScriptHelperModule::calculateView(QScriptValue scriptValue,
                                                                     QScriptValue scriptSettingsTableMetaAlias)
{
    QScriptEngine *engine = scriptValue.engine();
    const QString text = scriptValue.toString();
    if (!engine || !text.contains(QLatin1Char('#')))
        return scriptValue;
    const QString alias = text.section(QLatin1Char('#'), 0, 0);
    // Only the section between the first and the second '#' is the value: "a#1#2" gives 1.
    const QString value = text.section(QLatin1Char('#'), 1, 1);
    const QString settingsTable = scriptSettingsTableMetaAlias.toString();
    QVariantMap setting;
    // The setting is found by its alias here, not by its id as in the unit methods.
    if (!readSetting(settingsTable, QStringLiteral("%1.Алиас = :objectAlias"),
                     QueryBindValue(QStringLiteral("objectAlias"), alias),
                     logText("For setting with alias") + alias + QStringLiteral("measurement is NULL"), setting, false))
        return scriptValue;
    return QScriptValue(runMeasurementScript(
        setting.value(QStringLiteral("scriptText")).toString(), QStringLiteral("calculateView"),
        QVariantMap{{QStringLiteral("formatVvoda"), setting.value(QStringLiteral("formatVvoda"))},
                    {QStringLiteral("formatVyvoda"), setting.value(QStringLiteral("formatVyvoda"))},
                    {QStringLiteral("settingsTableMetaAlias"), settingsTable},
                    {QStringLiteral("value"), value}}));
}

// ---- placeholder text functions -------------------------------------------------------

QVariantList UniversalStorageHelperScriptHelperModule::splitTextParts(const QString &text)
{
    // Cuts a text into plain and placeholder parts in their order: "A[N]B" gives "A", "[N]" and
    // "B", with isPlaceholder set on the middle one.
    QVariantList parts;
    QString buffer;
    bool inside = false;
    // Empty pieces make no part, so "[N][M]" has nothing between its two placeholders and "[]"
    // yields no part at all.
    auto flush = [&](bool placeholder) {
        if (!buffer.isEmpty()) {
            parts.append(QVariantMap{
                {QStringLiteral("text"), placeholder ? QLatin1Char('[') + buffer + QLatin1Char(']') : buffer},
                {QStringLiteral("isPlaceholder"), placeholder}});
        }
        buffer.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('[')) {
            // The text gathered before the bracket is plain and must be closed off before the
            // placeholder begins.
            flush(false);
            inside = true;
        } else if (c == QLatin1Char(']') && inside) {
            flush(true);
            inside = false;
        } else {
            // A ']' with no '[' before it lands here as an ordinary character: "a]b" is one plain
            // part.
            buffer.append(c);
        }
    }
    // What follows the last bracket still waits in the buffer; without this call the tail of the
    // text would be lost.
    flush(false);
    return parts;
}

// Returns the first placeholder with this name, or the first one of any name for "*". An empty map
// means that none was found, and callers test for that.
QVariantMap UniversalStorageHelperScriptHelperModule::findPlaceholderIn(const QString &text, const QString &name)
{
    int open = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('[')) {
            // A later '[' takes over from an earlier unclosed one, so "[a[b]" is searched as
            // "[b]".
            open = i;
        } else if (text.at(i) == QLatin1Char(']') && open >= 0) {
            // The length counts both brackets: in "x[N]" open is 1 and i is 3, so 3 characters are
            // taken.
            const QVariantMap map = placeholderMap(text.mid(open, i - open + 1));
            if (name == QLatin1String("*") || map.value(QStringLiteral("placeholder")).toString() == name)
                return map;
            // Forgets the bracket, so that a stray ']' further on cannot close the same
            // placeholder again.
            open = -1;
        }
    }
    return QVariantMap();
}

QVariantMap UniversalStorageHelperScriptHelperModule::findAndReplace(const QString &text, const QString &name,
                                                                     const QString &replacement)
{
    const QVariantMap found = findPlaceholderIn(text, name);
    QString result = text;
    // Replaces every occurrence of the exact text found: in "[N]-[N]-[N:1:5]" both "[N]" change
    // and "[N:1:5]" stays. When nothing is found the text comes back unchanged with an empty
    // placeholder map.
    if (!found.isEmpty())
        result.replace(found.value(QStringLiteral("text")).toString(), replacement, Qt::CaseSensitive);
    return QVariantMap{{QStringLiteral("text"), result}, {QStringLiteral("placeholder"), found}};
}

QString UniversalStorageHelperScriptHelperModule::fixLength(const QString &value, int length, const QString &filler)
{
    // Only the first character of the filler is used; an empty filler means '0'.
    const QChar fill = filler.isEmpty() ? QLatin1Char('0') : filler.at(0);
    // Checked before the padding string is created. This function returns the value as it is,
    // while fixValueLength reports the same case to the script as an error.
    if (length > maxFixedLength)
        return value;
    // Pads on the left and never shortens: "7" with length 3 gives "007", and "1234" with length 3
    // stays "1234". A zero or negative length also leaves the value alone.
    return value.size() < length ? QString(length - value.size(), fill) + value : value;
}

QScriptValue UniversalStorageHelperScriptHelperModule::splitText(QScriptValue scriptText)
{
    QScriptEngine *engine = scriptText.engine();
    // The engine is needed to turn the list into a script value; a value bound to no engine gives
    // an invalid result.
    if (!engine)
        return QScriptValue();
    return engine->toScriptValue(splitTextParts(scriptText.toString()));
}

QScriptValue UniversalStorageHelperScriptHelperModule::findPlaceholder(QScriptValue scriptText,
                                                                       QScriptValue scriptPlaceholder)
{
    QScriptEngine *engine = scriptText.engine();
    if (!engine)
        return QScriptValue();
    const QVariantMap found = findPlaceholderIn(scriptText.toString(), scriptPlaceholder.toString());
    // Not found is an invalid value and not an empty object, so a script can tell it from a match
    // by a simple test.
    return found.isEmpty() ? QScriptValue() : engine->toScriptValue(found);
}

QScriptValue UniversalStorageHelperScriptHelperModule::findPlaceholders(QScriptValue scriptText,
                                                                        QScriptValue scriptPlaceholders)
{
    QScriptEngine *engine = scriptText.engine();
    if (!engine)
        return QScriptValue();
    const QVariant names = scriptPlaceholders.toVariant();
    QStringList wanted;
    // An array is a list of names to try; anything else, an empty array included, is converted to
    // one name.
    if (scriptPlaceholders.isArray() && !names.toList().isEmpty()) {
        for (const QVariant &name : names.toList())
            wanted.append(name.toString());
    } else {
        wanted.append(names.toString());
    }
    const QString text = scriptText.toString();
    // The order of the names decides, not the order in the text: for B, A and the text "[A][B]"
    // the result is "[B]".
    for (const QString &name : qAsConst(wanted)) {
        const QVariantMap found = findPlaceholderIn(text, name);
        if (!found.isEmpty())
            return engine->toScriptValue(found);
    }
    return QScriptValue();
}

QScriptValue UniversalStorageHelperScriptHelperModule::findAndReplacePlaceholder(QScriptValue scriptText,
                                                                                 QScriptValue scriptPlaceholder,
                                                                                 QScriptValue scriptPlaceholderText)
{
    QScriptEngine *engine = scriptText.engine();
    if (!engine)
        return QScriptValue();
    // The script gets an object with the new text and the placeholder that was replaced, so it can
    // read the bounds of that placeholder as well.
    return engine->toScriptValue(
        findAndReplace(scriptText.toString(), scriptPlaceholder.toString(), scriptPlaceholderText.toString()));
}

QScriptValue UniversalStorageHelperScriptHelperModule::fixValueLength(QScriptValue scriptValue, QScriptValue scriptLength,
                                                                      QScriptValue scriptFiller)
{
    // A length the program cannot pad to (fixValueLength(7, 2147483647)) is
    // a script error, not an allocation that ends the program.
    const int length = scriptLength.toInt32();
    if (length > maxFixedLength) {
        // The error has to be thrown in the context of a running engine, taken from the value or
        // else from the length; with neither, an invalid value is returned.
        if (QScriptEngine *engine = scriptValue.engine() ? scriptValue.engine() : scriptLength.engine())
            return engine->currentContext()->throwError(
                QScriptContext::RangeError,
                QStringLiteral("usHelper.fixValueLength: длина %1 больше допустимой (%2)").arg(length).arg(maxFixedLength));
        return QScriptValue();
    }
    return QScriptValue(fixLength(scriptValue.toString(), length, scriptFiller.toString()));
}
