// Value conversions of FieldInfo: literal, bind, display and database
// forms, and the reading of dates, times, numbers and booleans from text.

#include "fieldinfo.h"
#include "outsidexml.h"

#include "scripthelper.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QXmlStreamReader>

#include <cmath>

namespace {

const QString dbDateFormat = QStringLiteral("yyyy.MM.dd");
const QString dbTimeFormat = QStringLiteral("hh:mm:ss");
const QString dbDateTimeFormat = QStringLiteral("yyyy.MM.dd hh:mm:ss");
const QString showDateFormat = QStringLiteral("dd.MM.yyyy");
const QString showTimeFormat = QStringLiteral("hh:mm:ss");
const QString showDateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
const QString ownNumberMode = QString::fromUtf8(zv::ownNumberFormatMode);
const QString defaultNumeralFormat = QStringLiteral("0,0.[00000000]");

SystemUtils *utils()
{
    if (!systemUtils)
        new SystemUtils();
    return systemUtils;
}

// Number formatting goes through the numeral script of the script helper;
// the helper hands the value and the format to the script as call
// arguments, so no text typed by a user becomes script source.
// The numeral library is loaded into the helper's engine before the first
// number is written: a helper made here, or one whose start-up has not run
// yet, has an engine without it, and its answer would be the script error
// ("Can't find variable: numeral") shown as the number.
ScriptHelper *numeralHelper()
{
    if (!scriptHelper)
        createScriptHelper();
    scriptHelper->init();
    return scriptHelper;
}

// A script error is no number: the text stays as it came.
bool isScriptError(const QString &answer)
{
    return answer.contains(QLatin1String("Error:"));
}

QString numeralFormat(const QString &numberText, const QString &format)
{
    const QString answer = numeralHelper()->numeralFormat(numberText, format);
    return isScriptError(answer) ? numberText : answer;
}

QString numeralUnformat(const QString &text)
{
    const QString answer = numeralHelper()->numeralUnformat(text);
    return isScriptError(answer) ? text : answer;
}

enum class ValueKind { Date, Time, DateTime, PassThrough };

bool isDateEditType(const QString &editType)
{
    return editType == QLatin1String("timestamp") || editType == QLatin1String("date")
           || editType == QLatin1String("time");
}

bool isNumericEditType(const QString &editType)
{
    return editType == QLatin1String("rub") || editType == QLatin1String("integer")
           || editType == QLatin1String("float");
}

bool isDateVariant(const QVariant &value)
{
    const int type = int(value.type());
    return type == QVariant::Date || type == QVariant::Time || type == QVariant::DateTime;
}

ValueKind kindOfEditType(const QString &editType)
{
    if (editType == QLatin1String("timestamp"))
        return ValueKind::DateTime;
    if (editType == QLatin1String("date"))
        return ValueKind::Date;
    return ValueKind::Time;
}

ValueKind kindOfVariantType(int type)
{
    switch (type) {
    case QVariant::Date:
        return ValueKind::Date;
    case QVariant::Time:
        return ValueKind::Time;
    case QVariant::DateTime:
        return ValueKind::DateTime;
    default:
        return ValueKind::PassThrough;
    }
}

// The editor settings of date and time fields ("ve" as a JSON object).
QVariantMap dateSettings(const FieldInfo &field)
{
    const QString text = field.properties.value(QStringLiteral("ve")).toString();
    if (text.isEmpty())
        return QVariantMap();
    return utils()->variantMapFromJson(text);
}

ValueKind applySettingsType(ValueKind kind, const QVariantMap &settings)
{
    const QString typeName = settings.value(QStringLiteral("type")).toString();
    if (typeName.isEmpty())
        return kind;
    return kindOfVariantType(int(QVariant::nameToType(typeName.toLatin1().constData())));
}

QString settingsFormat(const QVariantMap &settings, const QString &key, ValueKind kind, bool forShow)
{
    const QString format = settings.value(key).toString();
    if (!format.isEmpty())
        return format;
    switch (kind) {
    case ValueKind::Date:
        return forShow ? showDateFormat : dbDateFormat;
    case ValueKind::Time:
        return forShow ? showTimeFormat : dbTimeFormat;
    default:
        return forShow ? showDateTimeFormat : dbDateTimeFormat;
    }
}

// The text of a date, time or date-time in a format; a value that is no
// valid one of its kind gives its own text through ok = false.
QString formatDateValue(const QVariant &value, ValueKind kind, const QString &format, bool *ok)
{
    *ok = true;
    switch (kind) {
    case ValueKind::Date: {
        const QDate date = value.toDate();
        if (date.isValid())
            return date.toString(format);
        break;
    }
    case ValueKind::Time: {
        const QTime time = value.toTime();
        if (!time.isNull())
            return time.toString(format);
        break;
    }
    case ValueKind::DateTime: {
        const QDateTime dateTime = value.toDateTime();
        if (!dateTime.isNull())
            return dateTime.toString(format);
        break;
    }
    case ValueKind::PassThrough:
        break;
    }
    *ok = false;
    return value.toString();
}

// The database form of a date, time or date-time (formatDateValue with
// the field's "dbformat"). A date-time in the default form bound to a
// field of a date kind carries its offset from UTC ("2026.01.15
// 09:00:00+03:00"): the server reads a zone-less text in its session's
// time zone, so the instant would depend on the zone of whoever wrote it
// and move at every re-save from another zone. A date-time written into a
// text field keeps the plain text its readers parse.
QString dbDateValue(const QVariant &value, ValueKind kind, const QVariantMap &settings, bool dateField, bool *ok)
{
    const QString text =
        formatDateValue(value, kind, settingsFormat(settings, QStringLiteral("dbformat"), kind, false), ok);
    if (!*ok || !dateField || kind != ValueKind::DateTime ||
        !settings.value(QStringLiteral("dbformat")).toString().isEmpty())
        return text;
    const int offset = value.toDateTime().offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return text + QStringLiteral("%1%2:%3")
                      .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                      .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A date-time of the database form read back: the plain text is a local
// time; one with its offset from UTC (as dbDateValue writes it) is that
// instant, given in local time as the database driver gives a date-time.
QDateTime dbDateTimeFromText(const QString &text)
{
    const int length = text.size();
    if (length > 6 && text.at(length - 3) == QLatin1Char(':')
        && (text.at(length - 6) == QLatin1Char('+') || text.at(length - 6) == QLatin1Char('-'))) {
        bool hoursRead = false;
        bool minutesRead = false;
        const int hours = text.mid(length - 5, 2).toInt(&hoursRead);
        const int minutes = text.right(2).toInt(&minutesRead);
        // The wall clock is read at its own offset, not as a local time: a
        // time this program's zone skips (a clock change) is still the
        // instant the writer meant.
        const QString wall = text.left(length - 6);
        const QDate date = QDate::fromString(wall.left(10), QStringLiteral("yyyy.MM.dd"));
        const QTime time = QTime::fromString(wall.mid(11), QStringLiteral("hh:mm:ss"));
        if (hoursRead && minutesRead && date.isValid() && time.isValid() && wall.size() == 19
            && wall.at(10) == QLatin1Char(' ')) {
            const int offset = (hours * 3600 + minutes * 60) * (text.at(length - 6) == QLatin1Char('-') ? -1 : 1);
            return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
        }
    }
    return QDateTime::fromString(text, dbDateTimeFormat);
}

// The items of a list field's settings: "key#caption;key#caption".
QString listCaption(const QString &items, const QString &key)
{
    if (items.trimmed().isEmpty())
        return key;
    const QStringList entries = items.split(QLatin1Char(';'));
    for (const QString &entry : entries) {
        if (entry.contains(QLatin1Char('#')) && entry.section(QLatin1Char('#'), 0, 0) == key)
            return entry.section(QLatin1Char('#'), 1, 1);
    }
    return key;
}

bool isBoolWord(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    return lower == QLatin1String("true") || lower == QLatin1String("false");
}

// Splits the number format text into its mode and its format.
void splitNumberFormat(const QString &numberFormat, QString &mode, QString &format)
{
    mode = numberFormat.section(QLatin1Char('#'), 0, 0);
    format = numberFormat.contains(QLatin1Char('#')) ? numberFormat.section(QLatin1Char('#'), 1, 1) : numberFormat;
}

QString groupDigits(const QString &integerPart)
{
    QString sign;
    QString digits = integerPart;
    if (digits.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    QString grouped;
    int count = 0;
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (count > 0 && count % 3 == 0)
            grouped.prepend(QLatin1Char(' '));
        grouped.prepend(digits.at(i));
        ++count;
    }
    return sign + grouped;
}

struct MonthEntry
{
    QString replacement;
    QStringList variants;
};

// Tried in the order of the replacement texts, as QString orders them.
const QList<MonthEntry> &monthEntries()
{
    static const QList<MonthEntry> entries = [] {
        QList<MonthEntry> list = {
            {QStringLiteral("Январь"), {QStringLiteral("января"), QStringLiteral("январь"), QStringLiteral("янв")}},
            {QStringLiteral("Февраль"),
             {QStringLiteral("февраля"), QStringLiteral("февраль"), QStringLiteral("фев")}},
            {QStringLiteral("Март"), {QStringLiteral("марта"), QStringLiteral("март"), QStringLiteral("мар")}},
            {QStringLiteral("Апрель"), {QStringLiteral("апреля"), QStringLiteral("апрель"), QStringLiteral("апр")}},
            {QStringLiteral("Май"), {QStringLiteral("май"), QStringLiteral("мая")}},
            {QStringLiteral("Июнь"), {QStringLiteral("июня"), QStringLiteral("июнь"), QStringLiteral("июн")}},
            {QStringLiteral("Июль"), {QStringLiteral("июля"), QStringLiteral("июль"), QStringLiteral("июл")}},
            {QStringLiteral("Август"),
             {QStringLiteral("августа"), QStringLiteral("август"), QStringLiteral("авг")}},
            {QStringLiteral("Сентябрь"),
             {QStringLiteral("сентября"), QStringLiteral("сентябрь"), QStringLiteral("сен")}},
            {QStringLiteral("Октябрь"),
             {QStringLiteral("октября"), QStringLiteral("октябрь"), QStringLiteral("окт")}},
            {QStringLiteral("Ноябрь"), {QStringLiteral("ноября"), QStringLiteral("ноябрь"), QStringLiteral("ноя")}},
            {QStringLiteral("Декабрь"),
             {QStringLiteral("декабря"), QStringLiteral("декабрь"), QStringLiteral("дек")}},
        };
        std::sort(list.begin(), list.end(),
                  [](const MonthEntry &a, const MonthEntry &b) { return a.replacement < b.replacement; });
        return list;
    }();
    return entries;
}

} // namespace

// ---- literal form -------------------------------------------------------------------------------

bool FieldInfo::isNumberText(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(number);
}

QString FieldInfo::quotedLiteral(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("'%1'").arg(doubled);
}

QString FieldInfo::convertFieldValueForDb(const QVariant &value, const FieldInfo &field, bool &quoted)
{
    const QString &editType = field.fieldType.editType;
    QString text;
    // A value that is data but would stand bare where a number is expected
    // is written as a quoted literal whatever the caller asked for, so that
    // no text can change the condition it is written into.
    bool mustQuote = false;
    if (isDateEditType(editType)) {
        const QVariantMap settings = dateSettings(field);
        ValueKind kind = isDateVariant(value) ? kindOfVariantType(int(value.type())) : kindOfEditType(editType);
        kind = applySettingsType(kind, settings);
        bool ok = false;
        text = kind == ValueKind::PassThrough ? value.toString() : dbDateValue(value, kind, settings, true, &ok);
    } else if (isNumericEditType(editType) || isLinkedType(editType)) {
        if (value.isNull()) {
            text = QStringLiteral("0");
        } else {
            text = value.toString();
            bool ok = false;
            if (isLinkedType(editType)) {
                text.trimmed().toULongLong(&ok);
            } else {
                ok = isNumberText(text);
            }
            if (ok)
                text = text.trimmed();
            else
                mustQuote = true;
        }
    } else if (editType == QLatin1String("bool")) {
        if (value.isNull()) {
            text = QStringLiteral("false");
        } else {
            text = value.toString();
            if (isBoolWord(text) || isNumberText(text))
                text = text.trimmed();
            else
                mustQuote = true;
        }
    } else if (editType == QLatin1String("json")) {
        text = value.toString();
        if (value.isNull() || text.isEmpty())
            text = QStringLiteral("{}");
    } else {
        text = value.toString();
    }
    if (quoted || mustQuote)
        return quotedLiteral(text);
    return text;
}

QString FieldInfo::convertFieldValueForDb(const QVariant &value, const ::FieldType &type,
                                          const QString &fieldMetaAlias, bool &quoted)
{
    FieldInfo field{QString(), QVariant(), QString(), QString()};
    field.fieldMetaAlias = fieldMetaAlias;
    field.fieldType = type;
    return convertFieldValueForDb(value, field, quoted);
}

// ---- bind form ----------------------------------------------------------------------------------

QVariant FieldInfo::convertFieldValueForBind(const QVariant &value, const FieldInfo &field,
                                             const QString &typeOverride)
{
    QString editType = field.fieldType.editType;
    if (editType == QLatin1String("complex") && !typeOverride.isEmpty())
        editType = typeOverride;

    if (isDateVariant(value) || (isDateEditType(editType) && value.toString() != QLatin1String("now"))) {
        const QVariantMap settings = dateSettings(field);
        ValueKind kind = isDateVariant(value) ? kindOfVariantType(int(value.type())) : kindOfEditType(editType);
        kind = applySettingsType(kind, settings);
        if (kind == ValueKind::PassThrough)
            return value.isNull() ? QVariant() : value;
        bool ok = false;
        const QString text = dbDateValue(value, kind, settings, isDateEditType(editType), &ok);
        return ok ? QVariant(text) : QVariant();
    }
    if (isLinkedType(editType)) {
        const quint64 id = value.toULongLong();
        return id != 0 ? QVariant::fromValue<quint64>(id) : QVariant();
    }
    if (editType == QLatin1String("bool"))
        return QVariant(value.toBool());
    if (isNumericEditType(editType) || editType == QLatin1String("editablelist"))
        return value;
    if (editType == QLatin1String("json")) {
        if (!value.isNull() && !value.toString().isEmpty())
            return value;
        return QVariant(QStringLiteral("{}"));
    }
    // An optional field unique in its table ("uf", e.g. an INN) is NULL when
    // empty: the unique index lets any number of records leave it empty,
    // where a second empty text would be refused as a duplicate.
    if (isStringType(editType) && !field.necessaryField && field.properties.value(QStringLiteral("uf")).toBool()
        && value.toString().isEmpty())
        return QVariant(QVariant::String);
    if (value.isNull())
        return QVariant(QStringLiteral(""));
    return value;
}

// ---- display form -------------------------------------------------------------------------------

QString FieldInfo::convertFieldValueForShow(const FieldInfo &field)
{
    return convertFieldValueForShow(field.currentValue, QVariant(field.currentView), QVariant(field.currentType),
                                    field);
}

QString FieldInfo::convertFieldValueForShow(const QVariant &value, const QVariant &view, const QVariant &valueType,
                                            const FieldInfo &field)
{
    Q_UNUSED(valueType);
    const QString &editType = field.fieldType.editType;
    // A password's stored text (its digest, with the salt) is never shown,
    // exported or copied: every display text of a cell passes here.
    if (editType == QLatin1String("password"))
        return value.toString().isEmpty() && view.toString().isEmpty() ? QString() : QStringLiteral("******");
    if (isDateEditType(editType)) {
        const QVariantMap settings = dateSettings(field);
        const ValueKind kind = applySettingsType(kindOfEditType(editType), settings);
        if (kind == ValueKind::PassThrough)
            return value.toString();
        bool ok = false;
        return formatDateValue(value, kind, settingsFormat(settings, QStringLiteral("format"), kind, true), &ok);
    }
    // An empty number shows as nothing: formatted, it read "0" (a list's
    // export, a field's view, a script's item view).
    if (isNumericEditType(editType))
        return value.isNull() || value.toString().trimmed().isEmpty()
                   ? QString()
                   : getFloatText(value, field.properties.value(QStringLiteral("vf")).toString());
    if (isLinkedType(editType)) {
        if (value.toULongLong() != 0 && view.isNull())
            return QString::fromUtf8(zv::noRightsFieldView);
        return view.toString();
    }
    const QString items = field.properties.value(QStringLiteral("ve")).toString();
    if (editType == QLatin1String("list"))
        return listCaption(items, value.toString());
    if (editType == QLatin1String("editablelist"))
        return listCaption(items.section(QLatin1Char('|'), 0, 0), value.toString());
    if (editType == QLatin1String("string"))
        return view.toString();
    if (editType == QLatin1String("html") || editType == QLatin1String("formatted_text")
        || editType == QLatin1String("scripteditor") || editType == QLatin1String("bightml"))
        return getPlainText(value.toString());
    if (editType == QLatin1String("bool"))
        return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    if (editType == QLatin1String("image") || editType == QLatin1String("imageplus"))
        return QStringLiteral("Картинка");
    if (editType == QLatin1String("label") || editType == QLatin1String("bannedforeditcelllabel"))
        return view.toString();
    return value.toString();
}

// ---- typed values from display and database text ------------------------------------------------

QVariant FieldInfo::convertFieldValueFromShow(const QString &text, const ::FieldType &type,
                                              const QString &fieldMetaAlias)
{
    Q_UNUSED(fieldMetaAlias);
    const QString trimmed = text.trimmed();
    const QString &editType = type.editType;
    if (isNumericEditType(editType))
        return getFloatFromText(trimmed, QString());
    if (isLinkedType(editType)) {
        const quint64 id = trimmed.toULongLong();
        return id != 0 ? QVariant::fromValue<quint64>(id) : QVariant();
    }
    if (editType == QLatin1String("timestamp"))
        return getDateTimeFromString(trimmed);
    if (editType == QLatin1String("date"))
        return getDateFromString(trimmed);
    if (editType == QLatin1String("time"))
        return getTimeFromString(trimmed);
    if (editType == QLatin1String("bool"))
        return getBoolFromText(trimmed);
    return QVariant(trimmed);
}

QVariant FieldInfo::convertFieldValueFromDb(const QString &text, const FieldInfo &field, QString &castType)
{
    QString prepared = text.trimmed();
    // A cast stands after a literal, never inside it: a quoted text is read
    // to its closing quote (doubled quotes are part of it), so a "::" in the
    // value ("'fe80::1'") stays the value's.
    int castFrom = 0;
    if (prepared.startsWith(QLatin1Char('\''))) {
        int at = 1;
        while (at < prepared.size()) {
            if (prepared.at(at) == QLatin1Char('\'')) {
                if (at + 1 < prepared.size() && prepared.at(at + 1) == QLatin1Char('\'')) {
                    at += 2;
                    continue;
                }
                castFrom = at + 1;
                break;
            }
            ++at;
        }
    }
    const int castAt = prepared.indexOf(QLatin1String("::"), castFrom);
    if (castAt >= 0) {
        castType = prepared.mid(castAt + 2).section(QLatin1String("::"), 0, 0);
        prepared = prepared.left(castAt);
    }
    const bool leading = prepared.startsWith(QLatin1Char('\''));
    if (leading)
        prepared.remove(0, 1);
    const bool trailing = prepared.endsWith(QLatin1Char('\''));
    if (trailing)
        prepared.chop(1);
    // A text enclosed in quotes is a literal, whose quotes inside are
    // doubled; reading it gives the value the literal was written from.
    if (leading && trailing)
        prepared.replace(QLatin1String("''"), QLatin1String("'"));

    const QString &editType = field.fieldType.editType;
    if (isDateEditType(editType)) {
        if (prepared.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
            return QVariant(prepared);
        if (editType == QLatin1String("timestamp"))
            return QVariant(dbDateTimeFromText(prepared));
        if (editType == QLatin1String("date"))
            return QVariant(QDate::fromString(prepared, dbDateFormat));
        return QVariant(QTime::fromString(prepared, dbTimeFormat));
    }
    if (editType == QLatin1String("rub") || editType == QLatin1String("float"))
        return QVariant(prepared.toDouble());
    if (editType == QLatin1String("integer")) {
        bool ok = false;
        const int number = prepared.toInt(&ok);
        if (ok)
            return QVariant(number);
        // Integers beyond 32 bits keep their value rather than turning into 0.
        const qlonglong wide = prepared.toLongLong(&ok);
        return ok ? QVariant(wide) : QVariant(0);
    }
    if (editType == QLatin1String("link") && prepared.startsWith(QLatin1Char(';')))
        return QVariant(prepared);
    if (isLinkedType(editType)) {
        const quint64 id = prepared.toULongLong();
        return id != 0 ? QVariant::fromValue<quint64>(id) : QVariant();
    }
    if (editType == QLatin1String("bool"))
        return getBoolFromText(prepared);
    return QVariant(prepared);
}

QVariant FieldInfo::convertFieldValueFromDb(const QString &text, const ::FieldType &type,
                                            const QString &fieldMetaAlias, QString &castType)
{
    FieldInfo field{QString(), QVariant(), QString(), QString()};
    field.fieldMetaAlias = fieldMetaAlias;
    field.fieldType = type;
    return convertFieldValueFromDb(text, field, castType);
}

// ---- text helpers -------------------------------------------------------------------------------

void FieldInfo::replaceForbiddenDBExpressions(QString &text, const QMap<QString, QString> &rules)
{
    for (auto it = rules.constBegin(); it != rules.constEnd(); ++it)
        text.replace(it.key(), it.value());
    const QMap<QString, QString> defaults = getDefaultExpressionRules();
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
        text.replace(it.key(), it.value());
}

QString FieldInfo::getPlainText(const QString &html)
{
    QXmlStreamReader reader(html);
    QString result;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        // A field's text may have come in with an exchange file: a DTD of
        // its own would have its entities expanded here without end.
        if (OutsideXml::declaresSomething(reader))
            return QString();
        if (reader.isCharacters())
            result += reader.text();
    }
    return result;
}

// ---- dates and times ----------------------------------------------------------------------------

QStringList FieldInfo::getDateFormats()
{
    static const QStringList formats = {
        QStringLiteral("dd MM yyyy"),   QStringLiteral("d MM yyyy"),    QStringLiteral("dd M yy"),
        QStringLiteral("d M yyyy"),     QStringLiteral("d MM yy"),      QStringLiteral("d M yy"),
        QStringLiteral("yyyy MM dd"),   QStringLiteral("yy MM dd"),     QStringLiteral("yyyy M dd"),
        QStringLiteral("yyyy MM d"),    QStringLiteral("yy M dd"),      QStringLiteral("yyyy M d"),
        QStringLiteral("yy MM d"),      QStringLiteral("yy M d"),       QStringLiteral("dd MMM yyyy"),
        QStringLiteral("d MMM yyyy"),   QStringLiteral("dd MMM yy"),    QStringLiteral("d MMM yy"),
        QStringLiteral("yyyy MMM dd"),  QStringLiteral("yy MMM dd"),    QStringLiteral("yyyy MMM d"),
        QStringLiteral("yy MMM d"),     QStringLiteral("yyyy MMMM dd"), QStringLiteral("yy MMMM dd"),
        QStringLiteral("yyyy MMMM d"),  QStringLiteral("yy MMMM d"),    QStringLiteral("dd MMMM yyyy"),
        QStringLiteral("d MMMM yyyy"),  QStringLiteral("dd MMMM yy"),   QStringLiteral("d MMMM yy")};
    return formats;
}

QStringList FieldInfo::getTimeFormats()
{
    static const QStringList formats = {
        QStringLiteral("hh mm ss"), QStringLiteral("h mm ss"), QStringLiteral("hh m ss"), QStringLiteral("hh mm s"),
        QStringLiteral("h m ss"),   QStringLiteral("hh m s"),  QStringLiteral("h mm s"),  QStringLiteral("h m s"),
        QStringLiteral("hh mm"),    QStringLiteral("h mm"),    QStringLiteral("hh m"),    QStringLiteral("h m")};
    return formats;
}

QStringList FieldInfo::getDateTimeFormats()
{
    static const QStringList formats = [] {
        QStringList list;
        const QStringList times = getTimeFormats();
        for (const QString &date : getDateFormats()) {
            for (const QString &time : times)
                list.append(date + QLatin1Char(' ') + time);
        }
        return list;
    }();
    return formats;
}

namespace {

// A year written with two digits is read as POSIX reads it (69-99 the
// 1900s, 00-68 the 2000s): Qt puts every such year in the 1900s, so a
// "31.12.20" typed or pasted was stored as 1920. The text and the format
// are both fields separated by one blank; a two-digit year field is written
// out with its century and read with "yyyy" (so 29.02.00 is a day).
bool withCenturyOfTwoDigitYear(const QString &text, const QString &format, QString &fullText, QString &fullFormat)
{
    QStringList formatParts = format.split(QLatin1Char(' '));
    const int yearAt = formatParts.indexOf(QStringLiteral("yy"));
    if (yearAt < 0)
        return false;
    QStringList textParts = text.split(QLatin1Char(' '));
    if (textParts.size() != formatParts.size())
        return false;
    const QString year = textParts.at(yearAt);
    bool isNumber = false;
    const int twoDigits = year.toInt(&isNumber);
    if (year.size() != 2 || !isNumber || !year.at(0).isDigit())
        return false;
    textParts[yearAt] = QString::number(twoDigits < 69 ? 2000 + twoDigits : 1900 + twoDigits);
    formatParts[yearAt] = QStringLiteral("yyyy");
    fullText = textParts.join(QLatin1Char(' '));
    fullFormat = formatParts.join(QLatin1Char(' '));
    return true;
}

} // namespace

QVariant FieldInfo::getDateFromString(const QString &text)
{
    const QString normalised = getDateTimeStandardValue(text);
    // Read as a date, then its day's first time: the local midnight of a
    // day whose midnight a clock change skips does not exist.
    for (const QString &format : getDateFormats()) {
        QString fullText;
        QString fullFormat;
        const QDate date = withCenturyOfTwoDigitYear(normalised, format, fullText, fullFormat)
                               ? QDate::fromString(fullText, fullFormat)
                               : QDate::fromString(normalised, format);
        if (date.isValid())
            return QVariant(date.startOfDay());
    }
    return QVariant(QDateTime());
}

QVariant FieldInfo::getDateTimeFromString(const QString &text)
{
    const QString normalised = getDateTimeStandardValue(text);
    for (const QString &format : getDateTimeFormats()) {
        QString fullText;
        QString fullFormat;
        const QDateTime dateTime = withCenturyOfTwoDigitYear(normalised, format, fullText, fullFormat)
                                       ? QDateTime::fromString(fullText, fullFormat)
                                       : QDateTime::fromString(normalised, format);
        if (dateTime.isValid())
            return QVariant(dateTime);
    }
    return QVariant(QDateTime());
}

QVariant FieldInfo::getTimeFromString(const QString &text)
{
    const QString normalised = replaceDelimiterFromDateTimeValue(text);
    for (const QString &format : getTimeFormats()) {
        const QTime time = QTime::fromString(normalised, format);
        if (time.isValid())
            return QVariant(time);
    }
    return QVariant(QTime());
}

QString FieldInfo::replaceDelimiterFromDateTimeValue(const QString &text)
{
    QString result = text;
    for (const QChar delimiter : {QLatin1Char('.'), QLatin1Char('/'), QLatin1Char('-'), QLatin1Char(':'),
                                  QLatin1Char('_')})
        result.replace(delimiter, QLatin1Char(' '));
    result.replace(QLatin1String("  "), QLatin1String(" "));
    return result.trimmed();
}

QString FieldInfo::getDateTimeStandardValue(const QString &text)
{
    const QString normalised = replaceDelimiterFromDateTimeValue(text).toLower();
    for (const MonthEntry &entry : monthEntries()) {
        for (const QString &variant : entry.variants) {
            if (normalised.contains(variant)) {
                QString result = normalised;
                result.replace(variant, entry.replacement);
                return result;
            }
        }
    }
    return normalised;
}

// ---- numbers and booleans -----------------------------------------------------------------------

namespace {

// A number's text in plain notation: a text with an exponent (a double below
// 1e-6 in size or from 1e21 converts to "1e-07", "1e+21") is written out in
// its digits; any other text stays as it is.
QString plainNumberText(QString number)
{
    if (!number.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return number;
    bool ok = false;
    const double d = number.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? QString::number(d, 'f', QLocale::FloatingPointShortest) : number;
}

// The text without its blanks of any kind: the group blanks a user types,
// the no-break ones a spreadsheet copies a grouped number with, a line end
// or a tab around a pasted cell.
QString withoutBlanks(const QString &text)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            compact.append(c);
    }
    return compact;
}

// Sign, integer digits and fraction digits as one decimal text: no leading
// zeros, no trailing fraction zeros, a zero without its sign.
QString decimalText(const QString &sign, QString integerPart, QString fraction)
{
    while (integerPart.size() > 1 && integerPart.startsWith(QLatin1Char('0')))
        integerPart.remove(0, 1);
    if (integerPart.isEmpty())
        integerPart = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (integerPart == QLatin1String("0") && fraction.isEmpty())
        return QStringLiteral("0");
    return sign + integerPart + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
}

// A number in exponent form ("-1.25e3") written out in its digits by moving
// the decimal point, every digit kept ("-1250"); an exponent past a
// thousand leaves the text as it is, for the server to read or to tell the
// overflow, rather than thousands of zeros.
QString shiftedExponentText(const QString &number)
{
    const int e = number.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    bool ok = false;
    const int exponent = number.mid(e + 1).toInt(&ok);
    if (!ok || exponent > 1000 || exponent < -1000)
        return number;
    QString mantissa = number.left(e);
    QString sign;
    if (mantissa.startsWith(QLatin1Char('-')) || mantissa.startsWith(QLatin1Char('+'))) {
        if (mantissa.startsWith(QLatin1Char('-')))
            sign = QStringLiteral("-");
        mantissa.remove(0, 1);
    }
    const int dot = mantissa.indexOf(QLatin1Char('.'));
    QString digits = mantissa;
    int point = dot < 0 ? mantissa.size() : dot;
    if (dot >= 0)
        digits.remove(dot, 1);
    point += exponent;
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    } else if (point > digits.size()) {
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    }
    return decimalText(sign, digits.left(point), digits.mid(point));
}

// A plain decimal number of more significant digits than a double holds
// exactly (15), without group blanks or trailing fraction zeros and with a
// point; an empty text for any other text. The numeral script reads and
// writes numbers as doubles: 9007199254740993 (a bigint past 2^53) came
// back 9007199254740992 and was stored so.
QString longPlainNumber(const QString &text)
{
    QString number = withoutBlanks(text);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression plain(QStringLiteral("^([+-]?)0*([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch match = plain.match(number);
    if (!match.hasMatch())
        return QString();
    QString integerPart = match.captured(2);
    QString fraction = match.captured(3);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString significant = integerPart + fraction;
    while (significant.startsWith(QLatin1Char('0')))
        significant.remove(0, 1);
    if (significant.size() <= 15)
        return QString();
    return decimalText(match.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString(), integerPart,
                       fraction);
}

} // namespace

QString FieldInfo::getFloatText(const QVariant &value, const QString &numberFormat)
{
    QString number = value.toString();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    number = plainNumberText(number);
    QString mode;
    QString format;
    splitNumberFormat(numberFormat, mode, format);
    if (mode != ownNumberMode) {
        // The default format groups the digits and keeps up to eight
        // decimals: a long number is written so here, digit for digit.
        const QString longNumber = format.isEmpty() ? longPlainNumber(number) : QString();
        if (!longNumber.isEmpty() && longNumber.section(QLatin1Char('.'), 1, 1).size() <= 8) {
            const QString fractionPart = longNumber.section(QLatin1Char('.'), 1, 1);
            return groupDigits(longNumber.section(QLatin1Char('.'), 0, 0))
                   + (fractionPart.isEmpty() ? QString() : QLatin1Char('.') + fractionPart);
        }
        return numeralFormat(number, format.isEmpty() ? defaultNumeralFormat : format);
    }

    QString integerPart = number.section(QLatin1Char('.'), 0, 0);
    if (integerPart.isEmpty())
        integerPart = QStringLiteral("0");
    QString fraction = number.section(QLatin1Char('.'), 1, 1);
    if (!format.isEmpty()) {
        const int decimals = format.section(QLatin1Char('.'), 1, 1).size();
        fraction = fraction.leftJustified(decimals, QLatin1Char('0'), true);
    }
    const bool separator = !fraction.isEmpty()
                           && (number.contains(QLatin1Char('.')) || format.contains(QLatin1Char('.')));
    return groupDigits(integerPart) + (separator ? QStringLiteral(".") : QString()) + fraction;
}

QVariant FieldInfo::getFloatFromText(const QString &text, const QString &numberFormat)
{
    QString number = text;
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    QString mode;
    QString format;
    splitNumberFormat(numberFormat, mode, format);
    // A number in exponent form ("1e3", "1,23E+11", as a spreadsheet copies
    // a wide number), in either mode: the script takes only "e+" and "e-"
    // for an exponent and reads any other such text digit by digit ("1e3"
    // gave 13), and the own mode's trailing zeros are the exponent's
    // ("1.5e10" gave 1.5e1). The digits are moved, not read through a
    // double, which kept 17 of them.
    static const QRegularExpression exponentForm(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)[eE][+-]?\\d+$"));
    const QString compact = withoutBlanks(number);
    if (exponentForm.match(compact).hasMatch())
        return QVariant(shiftedExponentText(compact));
    if (mode == ownNumberMode) {
        number = compact;
        if (number.contains(QLatin1Char('.'))) {
            while (number.endsWith(QLatin1Char('0')))
                number.chop(1);
            if (number.endsWith(QLatin1Char('.')))
                number.chop(1);
        }
        return QVariant(number.isEmpty() ? QStringLiteral("0") : number);
    }
    const QString longNumber = longPlainNumber(number);
    if (!longNumber.isEmpty())
        return QVariant(longNumber);
    // Text that is no number comes back as null or, for some texts (two
    // decimal points, a comma beside a point), as NaN: both read as 0.
    const QString parsed = numeralUnformat(number);
    return QVariant(parsed == QLatin1String("null") || parsed == QLatin1String("NaN") ? QStringLiteral("0")
                                                                                      : plainNumberText(parsed));
}

QVariant FieldInfo::getBoolFromText(const QString &text)
{
    const QString lower = text.toLower();
    return QVariant(lower == QStringLiteral("да") || lower == QLatin1String("true") || lower == QLatin1String("yes")
                    || text == QLatin1String("1") || lower == QLatin1String("+") || lower == QStringLiteral("д")
                    || lower == QLatin1String("y"));
}
