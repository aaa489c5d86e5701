/*
 * Reads loosely typed plan records into typed chart rows and derives status codes, scale widths
 * and zoom steps from them. The named plan fields are read through recordValue, which hides
 * whether a field came plain or wrapped, so fromRecord and the group rule see the same values. A
 * task is judged from its DataModel alone, a group from the raw records of its direct children.
 * The current time is passed in, so equal input gives equal status. The only state kept between
 * calls is made of constants and a cache of converted field names.
 */
#include "planchartrules.h"

#include <QRegularExpression>
#include <QHash>
#include <QSet>

namespace planchart {

namespace field {
const char *const Id = "Код";
const char *const Parent = "ИдентификаторРодительскойЗаписи";
const char *const IsGroup = "ПризнакГруппы";
const char *const State = "Состояние";
const char *const Lag = "Лаг";
const char *const PlanColor = "ЦветПлана";
const char *const FactColor = "ЦветФакта";
const char *const PlanStart = "ВремяНачала";
const char *const PlanEnd = "ВремяОкончания";
const char *const FactStart = "ВремяНачалаФактическое";
const char *const FactEnd = "ВремяОкончанияФактическое";
const char *const Params = "ДополнительныеПараметры";
} // namespace field

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The field names as strings, made once per name (the names are the
// constants above and literals of the callers).
static const QString &fieldName(const char *name)
{
    // The key is the pointer, not the text. A name must therefore have static storage: a reused
    // buffer at the same address would get the string cached for its earlier content. Two equal
    // literals at different addresses just make two entries.
    static QHash<const char *, QString> names;
    auto it = names.find(name);
    if (it == names.end())
        it = names.insert(name, QString::fromUtf8(name));
    return it.value();
}

QVariant recordValue(const QVariantMap &record, const char *name)
{
    // A missing field gives an invalid QVariant, which the callers turn into 0, false or an empty
    // text. A map without a "value" key is returned as it is, which lets the parameters field be a
    // map itself.
    QVariant value = record.value(fieldName(name));
    // Rows of a meta query come as {"value": ...} per field.
    if (value.type() == QVariant::Map && value.toMap().contains(QStringLiteral("value")))
        value = value.toMap().value(QStringLiteral("value"));
    return value;
}

qint64 recordId(const QVariantMap &record)
{
    return recordValue(record, field::Id).toLongLong();
}

qint64 recordParent(const QVariantMap &record)
{
    // A missing or non-numeric parent reads as 0, the same as a parent of 0.
    return recordValue(record, field::Parent).toLongLong();
}

bool recordIsGroup(const QVariantMap &record)
{
    return recordValue(record, field::IsGroup).toBool();
}

QDateTime recordDateTime(const QVariantMap &record, const char *name)
{
    const QVariant value = recordValue(record, name);
    if (value.type() == QVariant::DateTime)
        return value.toDateTime();
    // A date is read as a date: its day starts at its first time, on a day
    // whose midnight a clock change skips too.
    if (value.type() == QVariant::Date)
        return value.toDate().startOfDay();
    const QString s = value.toString().trimmed();
    if (s.isEmpty())
        return QDateTime();
    // The forms are tried in turn and the first valid one wins. "05.03.2024 14:30:00" fails as ISO
    // and matches the second form; "05.03.2024" fails all three date-time forms and is read as a
    // date below.
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid()) {
        QDate date = QDate::fromString(s, Qt::ISODate);
        if (!date.isValid())
            date = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
        if (date.isValid())
            dt = date.startOfDay();
    }
    return dt;
}

DataModel fromRecord(const QVariantMap &record, const QVariantList &columns)
{
    DataModel m;
    m.id = recordId(record);
    // An absent state becomes -1 because 0 is already StatusOk. A field that is present but empty
    // still reads as 0.
    m.state = record.contains(fieldName(field::State)) ? recordValue(record, field::State).toInt() : -1;
    m.lag = recordValue(record, field::Lag).toInt();
    m.planColor = recordValue(record, field::PlanColor).toString();
    m.factColor = recordValue(record, field::FactColor).toString();
    m.planStart = recordDateTime(record, field::PlanStart);
    m.planEnd = recordDateTime(record, field::PlanEnd);
    m.factStart = recordDateTime(record, field::FactStart);
    m.factEnd = recordDateTime(record, field::FactEnd);
    m.params = recordValue(record, field::Params).toMap();
    // The lists are flattened in order, and a field the record lacks still adds an empty text, so
    // later columns keep their positions. The names are run-time strings, so the unwrapping is
    // repeated here instead of going through recordValue and its pointer cache.
    for (const QVariant &descriptor : columns) {
        for (const QVariant &name : descriptor.toList()) {
            const QVariant v = record.value(name.toString());
            m.columns.append(v.type() == QVariant::Map && v.toMap().contains(QStringLiteral("value"))
                                 ? v.toMap().value(QStringLiteral("value")).toString()
                                 : v.toString());
        }
    }
    return m;
}

int taskStatus(const DataModel &item, const QDateTime &now)
{
    if (now < item.planStart)
        return StatusNotStarted;
    // The lag counts minutes and is widened before the multiplication, so a large one can't
    // overflow int. It extends only the wait for an unfinished task: with a plan end of 10:00 and
    // a lag of 30, no fact end gives OK at 10:15 and a warning at 10:45, while a fact end of 10:05
    // is already a failure.
    const QDateTime deadline = item.planEnd.addSecs(qint64(item.lag) * 60);
    if (item.factEnd.isValid())
        return item.planEnd < item.factEnd ? StatusFailed : StatusOk;
    if (item.planStart < now && now < deadline)
        return StatusOk;
    if (deadline < now)
        return StatusWarn;
    return StatusNotStarted;
}

bool isLate(const DataModel &item)
{
    return item.factEnd.isValid() && item.planEnd.isValid() && item.planEnd < item.factEnd;
}

int groupStatus(qint64 groupId, int groupLag, const QVariantList &records, const QDateTime &now)
{
    QList<QVariantMap> children;
    for (const QVariant &r : records) {
        const QVariantMap record = r.toMap();
        // A record that names itself as parent is not its own child.
        if (recordParent(record) == groupId && recordId(record) != groupId)
            children.append(record);
    }
    return groupStatusOfChildren(groupLag, children, now);
}

int groupStatusOfChildren(int groupLag, const QList<QVariantMap> &children, const QDateTime &now)
{
    QDateTime latestEnd;
    // The latest planned end must be known before any child is judged, since the second pass
    // compares each fact end with it. A child without a valid start still counts here, though it
    // gets no mark below.
    for (const QVariantMap &record : children) {
        const QDateTime end = recordDateTime(record, field::PlanEnd);
        if (end.isValid() && (!latestEnd.isValid() || latestEnd < end))
            latestEnd = end;
    }
    QSet<QString> marks;
    bool lateChild = false;
    for (const QVariantMap &child : qAsConst(children)) {
        const QDateTime start = recordDateTime(child, field::PlanStart);
        const QDateTime end = recordDateTime(child, field::PlanEnd);
        if (!start.isValid() || !end.isValid())
            continue;
        const QDateTime factEnd = recordDateTime(child, field::FactEnd);
        const int lag = recordValue(child, field::Lag).toInt();
        // Ending after the whole group's planned end fails the group outright. A child that
        // overran only its own end gets the FAILED mark further down without setting lateChild.
        if (factEnd.isValid() && latestEnd < factEnd) {
            marks.insert(QStringLiteral("FAILED"));
            lateChild = true;
        }
        if (now < start) {
            marks.insert(QStringLiteral("NOT_INTERSECTED"));
        } else {
            const QDateTime deadline = end.addSecs(qint64(lag) * 60);
            if (factEnd.isValid())
                marks.insert(end < factEnd ? QStringLiteral("FAILED") : QStringLiteral("OK"));
            else if (start < now && now < deadline)
                marks.insert(QStringLiteral("OK"));
            else if (deadline < now)
                marks.insert(QStringLiteral("WARN"));
        }
    }
    const QDateTime groupDeadline = latestEnd.addSecs(qint64(groupLag) * 60);
    const bool warn = marks.contains(QStringLiteral("WARN"));
    // The order of these tests matters: failure comes before warning. With children due at 10:00
    // and 12:00 and a group lag of 30, the group deadline is 12:30. If the first child has no lag
    // and is unfinished, the group warns at 11:00 and fails at 12:45.
    if ((warn && groupDeadline < now) || lateChild)
        return StatusFailed;
    if (warn && now < groupDeadline)
        return StatusWarn;
    // Marks are a set, so its size counts different marks, not children. If no child has started,
    // the only mark is NOT_INTERSECTED and the group is not started; one child finished on time
    // adds OK, and the group is OK until its deadline.
    const bool oneOtherMark = marks.size() == 1 && !marks.contains(QStringLiteral("OK"));
    if (!warn && !lateChild && now < groupDeadline && !oneOtherMark)
        return StatusOk;
    return StatusNotStarted;
}

QPair<int, int> scaleForLabel(const QString &label)
{
    static const struct
    {
        const char *label;
        int code;
        int width;
    } table[] = {{"Авто", 0, 0},    {"Минута", 8, 29000}, {"10 Минут", 1, 6000},
                 {"Час", 2, 600},   {"День", 3, 24},      {"Неделя", 4, 0},
                 {"Месяц", 5, 15},  {"Квартал", 6, 3},    {"Год", 7, 1}};
    for (const auto &row : table) {
        if (label == text(row.label))
            return {row.code, row.width};
    }
    return {-1, 0};
}

int zoomedIn(int width)
{
    // Below 10 a tenth would round down to 0 and the width would stick, so it grows by 1: 9
    // becomes 10, and 600 becomes 660.
    return width < 10 ? width + 1 : width + width / 10;
}

int zoomedOut(int width, int scaleCode)
{
    if (width <= 1)
        return -1;
    const int step = width / 10;
    int next = width - step;
    if (step == 0 || next < 0)
        next = width - 1;
    // Each scale has its own floor, and a step that would pass it is refused, not shortened. On
    // the day scale (code 3) 24 becomes 22, but 21 would become 19, under the floor of 20, and
    // gives -1. Codes 0 and 4, whose width in the label table is 0, take the default branch.
    int smallest = -1;
    switch (scaleCode) {
    case 7:
    case 6:
        smallest = 1;
        break;
    case 5:
        smallest = 2;
        break;
    case 3:
        smallest = 20;
        break;
    case 2:
        smallest = 600;
        break;
    case 1:
        smallest = 6000;
        break;
    case 8:
        smallest = 29000;
        break;
    default:
        return -1;
    }
    return next >= smallest ? next : -1;
}

bool isPlainName(const QString &name)
{
    // \p{L} accepts letters of any script, so Cyrillic field names pass. The first class needs one
    // character, so an empty name fails, as does "1abc".
    static const QRegularExpression plain(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
    return plain.match(name).hasMatch();
}

} // namespace planchart
