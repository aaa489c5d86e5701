// Object data unit: rows and cells with their map forms, and the field and
// row access of forms, tables and scripts.
#include "objectdataunit.h"

#include "userdataunitproperties.h"
#include "scripthelper.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QTime>

#include <atomic>

// Static, so the rows of all data units share one list: an order set for one unit's rows stays in
// force for the next unit's until it is replaced.
QList<ObjectDataUnit::DataItem::DataItemSortOrder> ObjectDataUnit::DataItem::sortOrders;

namespace {
// Keys of a cell's map form. DataField::toMap writes them and fromMap reads them, so both sides
// must share them; a map built with another key loses that part of the cell.
const QString keyValue = QStringLiteral("vl");
const QString keyView = QStringLiteral("v");
const QString keyType = QStringLiteral("t");
const QString keyValid = QStringLiteral("va");
// Keys of a row's map form; the last one holds a nested map with one cell map per present cell.
const QString keyOwner = QStringLiteral("odu");
const QString keyId = QStringLiteral("id");
const QString keyUuid = QStringLiteral("uuid");
const QString keyEmpty = QStringLiteral("e");
const QString keyFields = QStringLiteral("dfmap");

// The alias the owner's index gives to a cell index; empty when none does.
QString aliasOfIndex(const ObjectDataUnit *unit, quint32 index)
{
    // The index leads from alias to position, so the way back is a walk over it. Callers do this
    // once per cell, which makes alias-keyed maps cost about cells times fields.
    for (auto it = unit->dataFieldsIndex.constBegin(); it != unit->dataFieldsIndex.constEnd(); ++it) {
        if (it.value() == index)
            return it.key();
    }
    return QString();
}
} // namespace

// ---- DataField -------------------------------------------------------------------

QString ObjectDataUnit::DataItem::DataField::getType() const
{
    // A cell stores only the numeric type id; the alias is looked up at each call.
    return objectHelper ? objectHelper->getTypeAlias(typeId) : QString();
}

void ObjectDataUnit::DataItem::DataField::setType(const QString &typeAlias)
{
    // Without objectHelper the type becomes 0, which toMap treats as no type and leaves out.
    typeId = objectHelper ? objectHelper->getTypeId(typeAlias) : 0;
}

// Parts that are null, empty, zero or false are left out, and fromMap reads a missing key back as
// just that. A cell with the value 5 and nothing else becomes a map with the single key "vl". A
// null value that had a type comes back as a plain null without one.
QVariantMap ObjectDataUnit::DataItem::DataField::toMap() const
{
    QVariantMap map;
    if (!value.isNull())
        map.insert(keyValue, value);
    if (!view.isEmpty())
        map.insert(keyView, view);
    if (typeId != 0)
        map.insert(keyType, typeId);
    if (valid)
        map.insert(keyValid, true);
    return map;
}

// Replaces the whole cell, not only the parts the map names: a map with just "vl" also clears the
// view, the type and the valid flag. The type is read as the number toMap wrote, so an alias text
// in its place gives 0.
void ObjectDataUnit::DataItem::DataField::fromMap(const QVariantMap &map)
{
    value = map.value(keyValue);
    view = map.value(keyView).toString();
    typeId = map.value(keyType).toULongLong();
    valid = map.value(keyValid).toBool();
}

// Equality looks at the view alone and ignores case: "Red" equals "RED" even when the values or
// types differ.
bool ObjectDataUnit::DataItem::DataField::operator==(const DataField &other) const
{
    return view.toLower() == other.view.toLower();
}

// The type of the left cell alone picks the comparison. Number types compare values, because as
// text 10 would come before 9; other types, and cells read without objectHelper, compare the
// lower-case views. The order does not agree with operator==: two integer cells with the value 5
// and different views are neither less than the other, yet not equal.
bool ObjectDataUnit::DataItem::DataField::operator<(const DataField &other) const
{
    const QString editType = objectHelper ? objectHelper->getTypeEditType(typeId) : QString();
    if (editType == QLatin1String("integer") || editType == QLatin1String("bool"))
        return value.toInt() < other.value.toInt();
    if (editType == QLatin1String("float") || editType == QLatin1String("rub"))
        return value.toDouble() < other.value.toDouble();
    return view.toLower() < other.view.toLower();
}

// ---- DataFieldList -----------------------------------------------------------------

ObjectDataUnit::DataItem::DataFieldList::DataFieldList(const QHash<quint32, DataField> &hash)
{
    *this = hash;
}

ObjectDataUnit::DataItem::DataFieldList &
ObjectDataUnit::DataItem::DataFieldList::operator=(const QHash<quint32, DataField> &hash)
{
    // Old cells go first, so that none remains beside the new ones; insert then sends each entry
    // to the dense cells or the spill hash by its index.
    clear();
    for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
        insert(it.key(), it.value());
    return *this;
}

namespace {

// Digits of a non-negative number, zero-padded to width, at out.
QChar *putDigits(QChar *out, int number, int width)
{
    // Fills from the right, so a short number gets leading zeros: 7 with width 3 gives 007. A
    // number longer than the width would lose its leading digits (12345 with width 4 gives 2345),
    // hence the year limits in textOfValue.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QLatin1Char(char('0' + number % 10));
        number /= 10;
    }
    return out + width;
}

// The text QVariant::toString gives a value (ISO dates with
// milliseconds), written directly for timestamps and dates in local time
// or UTC: the general formatting costs more than the rest of a row.
QString textOfValue(const QVariant &value)
{
    const int type = value.userType();
    if ((type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
         || type == QMetaType::ULongLong)
        && !value.isNull()) {
        // Integers (record numbers, counts) as QString::number writes them,
        // without the locale's general path.
        const bool negative = (type == QMetaType::Int || type == QMetaType::LongLong) && value.toLongLong() < 0;
        // The sign is taken off in unsigned arithmetic, because negating the smallest 64-bit
        // number as a signed one would overflow. For -5, quint64(-5) is 2^64 - 5, and 0 minus that
        // wraps to 5.
        quint64 magnitude = type == QMetaType::ULongLong || type == QMetaType::UInt
                                ? value.toULongLong()
                                : negative ? quint64(0) - quint64(value.toLongLong()) : quint64(value.toLongLong());
        // Filled from the end. The largest quint64 has 20 digits, and a negative number has at
        // most 19 and its sign, so 21 places are enough.
        QChar digits[21];
        int at = 21;
        // The test comes after the first digit, so 0 still gives the text "0".
        do {
            digits[--at] = QLatin1Char(char('0' + magnitude % 10));
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            digits[--at] = QLatin1Char('-');
        return QString(digits + at, 21 - at);
    }
    if (type == QMetaType::Bool) {
        // Shared texts: no string made per cell.
        static const QString yes = QStringLiteral("true");
        static const QString no = QStringLiteral("false");
        return value.toBool() ? yes : no;
    }
    if (type == QMetaType::QDateTime) {
        const QDateTime stamp = value.toDateTime();
        const Qt::TimeSpec spec = stamp.timeSpec();
        // Only local time and UTC are written here. A stamp with an offset or a named zone, an
        // invalid stamp and a year outside 0 to 9999 go on to toString at the end.
        if (stamp.isValid() && (spec == Qt::LocalTime || spec == Qt::UTC)) {
            const QDate date = stamp.date();
            const QTime time = stamp.time();
            if (date.year() >= 0 && date.year() <= 9999) {
                // The buffer starts uninitialized, so its length must match exactly what is
                // written below: 2024-03-05T07:08:09.045 has 23 characters, and UTC adds a Z.
                QString text(spec == Qt::UTC ? 24 : 23, Qt::Uninitialized);
                QChar *out = text.data();
                out = putDigits(out, date.year(), 4);
                *out++ = QLatin1Char('-');
                out = putDigits(out, date.month(), 2);
                *out++ = QLatin1Char('-');
                out = putDigits(out, date.day(), 2);
                *out++ = QLatin1Char('T');
                out = putDigits(out, time.hour(), 2);
                *out++ = QLatin1Char(':');
                out = putDigits(out, time.minute(), 2);
                *out++ = QLatin1Char(':');
                out = putDigits(out, time.second(), 2);
                *out++ = QLatin1Char('.');
                out = putDigits(out, time.msec(), 3);
                if (spec == Qt::UTC)
                    *out = QLatin1Char('Z');
                return text;
            }
        }
    } else if (type == QMetaType::QDate) {
        const QDate date = value.toDate();
        if (date.isValid() && date.year() >= 0 && date.year() <= 9999) {
            QString text(10, Qt::Uninitialized);
            QChar *out = putDigits(text.data(), date.year(), 4);
            *out++ = QLatin1Char('-');
            out = putDigits(out, date.month(), 2);
            *out++ = QLatin1Char('-');
            putDigits(out, date.day(), 2);
            return text;
        }
    }
    return value.toString();
}

} // namespace

// A slot in the state ViewOfValue holds no view of its own; the text is made here, in a copy. The
// slot stays as it was, so a const read changes nothing and a second read makes the text again.
ObjectDataUnit::DataItem::DataField ObjectDataUnit::DataItem::DataFieldList::madeField(const Slot &slot)
{
    if (slot.state != ViewOfValue)
        return slot.field;
    DataField field = slot.field;
    field.view = textOfValue(field.value);
    return field;
}

ObjectDataUnit::DataItem::DataField ObjectDataUnit::DataItem::DataFieldList::value(quint32 index) const
{
    return value(index, DataField());
}

bool ObjectDataUnit::DataItem::DataFieldList::contains(quint32 index) const
{
    // Indexes below denseLimit live in cells, addressed directly, and the others in the spill
    // hash; reading, writing and removing split on this same test. An index past the end of cells
    // is a field this row has not been given.
    if (index < denseLimit)
        return int(index) < cells.size() && cells.at(int(index)).state != Absent;
    return spill.contains(index);
}

ObjectDataUnit::DataItem::DataField ObjectDataUnit::DataItem::DataFieldList::value(quint32 index,
                                                                                   const DataField &otherwise) const
{
    if (index < denseLimit) {
        if (int(index) >= cells.size())
            return otherwise;
        const Slot &slot = cells.at(int(index));
        return slot.state == Absent ? otherwise : madeField(slot);
    }
    // Spill cells get their view when they are inserted, so there is no madeField step here.
    return spill.value(index, otherwise);
}

// Builds no DataField and so makes no view. The result refers into the list, or to one shared null
// value for a missing cell, and must not be kept past the next change of the list.
const QVariant &ObjectDataUnit::DataItem::DataFieldList::cellValue(quint32 index) const
{
    static const QVariant none;
    if (index < denseLimit) {
        if (int(index) >= cells.size())
            return none;
        const Slot &slot = cells.at(int(index));
        return slot.state == Absent ? none : slot.field.value;
    }
    const auto found = spill.constFind(index);
    return found == spill.constEnd() ? none : found.value().value;
}

void ObjectDataUnit::DataItem::DataFieldList::valueAndView(quint32 index, QVariant &value, QString &view) const
{
    valueAndView(index, value, view, false);
}

void ObjectDataUnit::DataItem::DataFieldList::valueAndView(quint32 index, QVariant &value, QString &view,
                                                           bool datesFromValue) const
{
    if (index < denseLimit) {
        if (int(index) >= cells.size() || cells.at(int(index)).state == Absent) {
            // Both outputs are overwritten for a missing cell too, so a caller that reuses its
            // variables from row to row does not see the previous row's cell.
            value = QVariant();
            view = QString();
            return;
        }
        const Slot &slot = cells.at(int(index));
        value = slot.field.value;
        if (slot.state != ViewOfValue) {
            view = slot.field.view;
            return;
        }
        const int type = value.userType();
        // With datesFromValue, the text of a date, time or timestamp is not made: the view is left
        // empty and the caller formats the value itself. Null dates and other types still get
        // their text. A cell that was given its own view has already returned above.
        if (datesFromValue && (type == QMetaType::QDateTime || type == QMetaType::QDate || type == QMetaType::QTime)
            && !value.isNull()) {
            view = QString();
            return;
        }
        view = textOfValue(slot.field.value);
        return;
    }
    // datesFromValue has no effect on a spill cell: its view was made or given on insertion and is
    // returned as it stands.
    const auto found = spill.constFind(index);
    value = found == spill.constEnd() ? QVariant() : found.value().value;
    view = found == spill.constEnd() ? QString() : found.value().view;
}

// Makes room for the index and counts a slot that was Absent as present. The caller must set the
// state right after, or the same slot would be counted again next time. The caller must also have
// tested the index against denseLimit, since cells grows to reach it: index 9 in an empty list
// makes 10 slots, nine of them Absent.
ObjectDataUnit::DataItem::DataFieldList::Slot &ObjectDataUnit::DataItem::DataFieldList::slotAt(quint32 index)
{
    if (int(index) >= cells.size())
        cells.resize(int(index) + 1);
    Slot &slot = cells[int(index)];
    if (slot.state == Absent)
        ++count;
    return slot;
}

void ObjectDataUnit::DataItem::DataFieldList::insert(quint32 index, const DataField &field)
{
    if (index >= denseLimit) {
        spill.insert(index, field);
        return;
    }
    Slot &slot = slotAt(index);
    slot.field = field;
    // Held means that the view was given by the caller: reads return it as it is, even when it is
    // empty or unlike the value.
    slot.state = Held;
}

// Stores the value and leaves its text to the reads that want a view, so a row that is loaded but
// not shown costs no formatting. A spill cell has no state to mark this with, so its text is made
// at once.
void ObjectDataUnit::DataItem::DataFieldList::insertViewOfValue(quint32 index, const QVariant &value, quint64 typeId)
{
    if (index >= denseLimit) {
        DataField field;
        field.value = value;
        field.view = textOfValue(value);
        field.typeId = typeId;
        spill.insert(index, field);
        return;
    }
    Slot &slot = slotAt(index);
    slot.field.value = value;
    slot.field.view.clear();
    slot.field.typeId = typeId;
    slot.field.valid = true;
    slot.state = ViewOfValue;
}

// Moves the value in for a dense cell. A spill cell goes through the copying overload, which
// leaves the caller's value as it was.
void ObjectDataUnit::DataItem::DataFieldList::insertViewOfValue(quint32 index, QVariant &&value, quint64 typeId)
{
    if (index >= denseLimit) {
        insertViewOfValue(index, static_cast<const QVariant &>(value), typeId);
        return;
    }
    Slot &slot = slotAt(index);
    slot.field.value = std::move(value);
    slot.field.view.clear();
    slot.field.typeId = typeId;
    slot.field.valid = true;
    slot.state = ViewOfValue;
}

// Gives a writable cell and creates it when absent. The view is made and the slot turned to Held
// first: left as ViewOfValue, a view written through the reference would be lost, because reads
// would make it from the value again. The reference does not outlive an insertion that grows the
// list.
ObjectDataUnit::DataItem::DataField &ObjectDataUnit::DataItem::DataFieldList::operator[](quint32 index)
{
    if (index >= denseLimit)
        return spill[index];
    Slot &slot = slotAt(index);
    if (slot.state == ViewOfValue)
        slot.field.view = textOfValue(slot.field.value);
    slot.state = Held;
    return slot.field;
}

// Answers how many cells went, 1 or 0. The slot is reset but cells is not shortened, so the other
// cells keep their positions and iterators step over the gap.
int ObjectDataUnit::DataItem::DataFieldList::remove(quint32 index)
{
    if (index >= denseLimit)
        return spill.remove(index);
    if (int(index) >= cells.size() || cells.at(int(index)).state == Absent)
        return 0;
    cells[int(index)] = Slot();
    --count;
    return 1;
}

void ObjectDataUnit::DataItem::DataFieldList::clear()
{
    cells.clear();
    count = 0;
    spill.clear();
}

void ObjectDataUnit::DataItem::DataFieldList::reserve(int positions)
{
    // Positions from denseLimit on go to the spill hash, so room for them in cells would stay
    // unused.
    cells.reserve(qMin(positions, int(denseLimit)));
}

QList<quint32> ObjectDataUnit::DataItem::DataFieldList::keys() const
{
    QList<quint32> result;
    for (auto it = constBegin(); it != constEnd(); ++it)
        result.append(it.key());
    return result;
}

// Going through the iterator makes the view of each cell on the way, so the hash holds complete
// cells with no text left to make.
QHash<quint32, ObjectDataUnit::DataItem::DataField> ObjectDataUnit::DataItem::DataFieldList::toHash() const
{
    QHash<quint32, DataField> hash;
    hash.reserve(size());
    for (auto it = constBegin(); it != constEnd(); ++it)
        hash.insert(it.key(), it.value());
    return hash;
}

// Iteration goes through the present slots of cells in index order, then through the spill hash in
// the order the hash has. settle() skips Absent slots at the front, so the iterator does not start
// on a missing cell.
ObjectDataUnit::DataItem::DataFieldList::const_iterator ObjectDataUnit::DataItem::DataFieldList::constBegin() const
{
    const_iterator it;
    it.list = this;
    it.at = 0;
    it.hashAt = spill.constBegin();
    it.settle();
    return it;
}

ObjectDataUnit::DataItem::DataFieldList::const_iterator ObjectDataUnit::DataItem::DataFieldList::constEnd() const
{
    const_iterator it;
    it.list = this;
    it.at = cells.size();
    it.hashAt = spill.constEnd();
    return it;
}

void ObjectDataUnit::DataItem::DataFieldList::const_iterator::settle()
{
    // Stops at cells.size() when no present slot is left; from there on key(), value() and
    // operator++ work on hashAt.
    while (at < list->cells.size() && list->cells.at(at).state == Absent)
        ++at;
}

quint32 ObjectDataUnit::DataItem::DataFieldList::const_iterator::key() const
{
    return at < list->cells.size() ? quint32(at) : hashAt.key();
}

ObjectDataUnit::DataItem::DataField ObjectDataUnit::DataItem::DataFieldList::const_iterator::value() const
{
    return at < list->cells.size() ? madeField(list->cells.at(at)) : hashAt.value();
}

ObjectDataUnit::DataItem::DataFieldList::const_iterator &
ObjectDataUnit::DataItem::DataFieldList::const_iterator::operator++()
{
    // hashAt already stands on the first spill cell since constBegin and moves only once the dense
    // part is used up. Stepping off the last present slot therefore lands on that first spill
    // cell, which must not be skipped by a further step.
    if (at < list->cells.size()) {
        ++at;
        settle();
    } else {
        ++hashAt;
    }
    return *this;
}

// ---- DataItem ----------------------------------------------------------------------

ObjectDataUnit::DataItem &ObjectDataUnit::DataItem::operator=(const DataItem &other)
{
    if (this == &other)
        return *this;
    id = other.id;
    uuid = other.uuid;
    emptyItem = other.emptyItem;
    // Cells are kept by position, and positions differ between units, so cells are copied as they
    // stand only when both rows share a unit or one of them has none. The carry-over merges: cells
    // whose alias this unit does not know are dropped, and cells already here that the other row
    // lacks stay.
    if (objectDataUnit && other.objectDataUnit && objectDataUnit != other.objectDataUnit) {
        // Rows of two units carry their cells over by field alias.
        setDataFieldsMap(other.getDataFieldsMap());
        return *this;
    }
    // A source without an owner does not take this row's owner away; the copied cells are then
    // read by this unit's index.
    if (other.objectDataUnit)
        objectDataUnit = other.objectDataUnit;
    dataFields = other.dataFields;
    return *this;
}

bool ObjectDataUnit::DataItem::findDataField(const QString &fieldMetaAlias) const
{
    // Tells whether the unit knows the field, not whether this row has a cell for it.
    return objectDataUnit && objectDataUnit->dataFieldsIndex.contains(fieldMetaAlias);
}

// A row without an owner, an unknown alias and a missing cell all give the same default cell.
// findDataField tells an unknown alias from a cell that is just not filled.
ObjectDataUnit::DataItem::DataField ObjectDataUnit::DataItem::getDataField(const QString &fieldMetaAlias) const
{
    if (!objectDataUnit)
        return DataField();
    const auto index = objectDataUnit->dataFieldsIndex.constFind(fieldMetaAlias);
    if (index == objectDataUnit->dataFieldsIndex.constEnd())
        return DataField();
    return dataFields.value(index.value());
}

// The same lookup as getDataField, but the cell is not copied and its view is not made. The result
// refers into the row, so it must be copied before the row changes or goes away.
const QVariant &ObjectDataUnit::DataItem::getDataFieldValue(const QString &fieldMetaAlias) const
{
    static const QVariant none;
    if (!objectDataUnit)
        return none;
    const auto index = objectDataUnit->dataFieldsIndex.constFind(fieldMetaAlias);
    if (index == objectDataUnit->dataFieldsIndex.constEnd())
        return none;
    return dataFields.cellValue(index.value());
}

// A row without an owner or an unknown alias drops the cell without a sign. The emptyItem flag is
// not touched: a row flagged empty still answers true to isEmpty() after its cells are written,
// until the flag is lowered.
void ObjectDataUnit::DataItem::setDataField(const QString &fieldMetaAlias, const DataField &dataField)
{
    if (!objectDataUnit)
        return;
    const auto index = objectDataUnit->dataFieldsIndex.constFind(fieldMetaAlias);
    if (index == objectDataUnit->dataFieldsIndex.constEnd())
        return;
    dataFields.insert(index.value(), dataField);
}

QVariantMap ObjectDataUnit::DataItem::getDataFieldsMap() const
{
    QVariantMap map;
    if (!objectDataUnit)
        return map;
    for (auto it = dataFields.constBegin(); it != dataFields.constEnd(); ++it)
        map.insert(aliasOfIndex(objectDataUnit, it.key()), it.value().toMap());
    return map;
}

void ObjectDataUnit::DataItem::setDataFieldsMap(const QVariantMap &map)
{
    if (!objectDataUnit)
        return;
    // Merges into the row: aliases the unit does not know are skipped, and cells the map does not
    // name are left alone. A cell that is named is replaced whole.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const auto index = objectDataUnit->dataFieldsIndex.constFind(it.key());
        if (index == objectDataUnit->dataFieldsIndex.constEnd())
            continue;
        DataField field;
        field.fromMap(it.value().toMap());
        dataFields.insert(index.value(), field);
    }
}

QStringList ObjectDataUnit::DataItem::getFieldMetaAliases() const
{
    QStringList aliases;
    if (!objectDataUnit)
        return aliases;
    for (auto it = dataFields.constBegin(); it != dataFields.constEnd(); ++it)
        aliases.append(aliasOfIndex(objectDataUnit, it.key()));
    return aliases;
}

// Also lets go of the owner, so access by alias finds nothing until objectDataUnit is set again.
void ObjectDataUnit::DataItem::clear()
{
    objectDataUnit = nullptr;
    id = 0;
    uuid.clear();
    emptyItem = true;
    dataFields.clear();
}

bool ObjectDataUnit::DataItem::isEmpty() const
{
    // The flag wins over the content. With the flag down, a row counts as empty only when id, uuid
    // and cells are all missing, so a row with id 0 and one cell is not empty.
    return emptyItem || (id == 0 && uuid.isEmpty() && dataFields.isEmpty());
}

// Cells are keyed by alias when that is asked for and the row has an owner, otherwise by position
// as text, such as "3". fromMap needs the same withMetaAliases: a position looked up as an alias,
// or an alias read as a number, is not recognised and the cell is skipped.
QVariantMap ObjectDataUnit::DataItem::toMap(bool withMetaAliases) const
{
    QVariantMap fields;
    const bool byAlias = withMetaAliases && objectDataUnit;
    for (auto it = dataFields.constBegin(); it != dataFields.constEnd(); ++it) {
        const QString key = byAlias ? aliasOfIndex(objectDataUnit, it.key()) : QString::number(it.key());
        fields.insert(key, it.value().toMap());
    }
    QVariantMap map;
    map.insert(keyOwner, QVariant::fromValue(objectDataUnit));
    // Ids above 2^53 must survive JSON and script numbers, so they travel as text.
    map.insert(keyId, QString::number(id));
    map.insert(keyUuid, uuid);
    map.insert(keyEmpty, emptyItem);
    map.insert(keyFields, fields);
    return map;
}

void ObjectDataUnit::DataItem::fromMap(const QVariantMap &map, bool withMetaAliases)
{
    const QVariant owner = map.value(keyOwner);
    // Only a variant that holds this very pointer type is taken as the owner. Anything else leaves
    // the row without one, and its cells are then read by position even when aliases were asked
    // for.
    objectDataUnit = owner.userType() == qMetaTypeId<ObjectDataUnitPointer>() ? owner.value<ObjectDataUnitPointer>()
                                                                                : ObjectDataUnitPointer();
    // Reads back the text toMap wrote; text that is not a number gives 0.
    id = map.value(keyId).toString().toULongLong();
    uuid = map.value(keyUuid).toString();
    emptyItem = map.value(keyEmpty).toBool();
    // Unlike setDataFieldsMap, this replaces the cells: the row ends up with those of the map and
    // no others.
    dataFields.clear();
    const bool byAlias = withMetaAliases && objectDataUnit;
    const QVariantMap fields = map.value(keyFields).toMap();
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        quint32 index = 0;
        if (byAlias) {
            const auto found = objectDataUnit->dataFieldsIndex.constFind(it.key());
            if (found == objectDataUnit->dataFieldsIndex.constEnd())
                continue;
            index = found.value();
        } else {
            bool ok = false;
            index = it.key().toUInt(&ok);
            if (!ok)
                continue;
        }
        DataField field;
        field.fromMap(it.value().toMap());
        dataFields.insert(index, field);
    }
}

// ---- ObjectDataUnit: construction ----------------------------------------------------

ObjectDataUnit::ObjectDataUnit(const ObjectHelper::ObjectInfo &_objectInfo,
                               const ObjectHelper::ObjectInfo &_parentObjectInfo,
                               const ObjectHelper::ObjectInfo &_uniqueObjectInfo, bool _metaDataUnit)
    : objectInfo(_objectInfo),
      parentObjectInfo(_parentObjectInfo),
      uniqueObjectInfo(_uniqueObjectInfo),
      metaDataUnit(_metaDataUnit),
      dataObjectInfo(_objectInfo)
{
    registerMetaTypes();
}

ObjectDataUnit::~ObjectDataUnit()
{
    fieldInfos.clear();
    fieldGroupInfos.clear();
    dataFieldsIndex.clear();
    whereConditions.clear();
    bindValues.clear();
    sortOrders.clear();
    parsedSortOrders.clear();
    groupByStrings.clear();
    fieldTypes.clear();
    fieldMetaAliases.clear();
    dataItems.clear();
    objectItemNumbers.clear();
    lastWhereConditions.clear();
    lastSortOrders.clear();
    emptyDataItem.clear();
}

void ObjectDataUnit::registerMetaTypes()
{
    // The initializer of a static runs once per process, so later units pass through here at no
    // cost. The registered names let Qt find the types by name, as queued connections need.
    static const bool done = [] {
        qRegisterMetaType<ObjectDataUnit::DataItem::DataField>("ObjectDataUnit::DataItem::DataField");
        qRegisterMetaType<ObjectDataUnit::DataItem>("ObjectDataUnit::DataItem");
        qRegisterMetaType<QueryBindValueList>("QueryBindValueList");
        qRegisterMetaType<ObjectDataUnitPointer>("ObjectDataUnitPointer");
        qRegisterMetaType<ObjectDataUnit::PrefilledType>("ObjectDataUnit::PrefilledType");
        qRegisterMetaType<QList<ObjectDataUnit::DataItem::DataItemSortOrder>>(
            "QList<ObjectDataUnit::DataItem::DataItemSortOrder>");
        qRegisterMetaType<UserDataUnitPropertiesPointer>("UserDataUnitPropertiesPointer");
        return true;
    }();
    Q_UNUSED(done)
}

// ---- identity and description ---------------------------------------------------------

bool ObjectDataUnit::isEmpty()
{
    return objectInfo.objectPurpose.isEmpty();
}

DataHelper::TaskPurpose ObjectDataUnit::getDataPurpose()
{
    return dataObjectInfo.objectPurpose;
}

DataHelper::DataUnit *ObjectDataUnit::getDataUnit()
{
    // Looked up anew on each call by the purpose in dataObjectInfo, which starts as a copy of
    // objectInfo. Callers have to handle null, which is the answer while there is no dataHelper.
    return dataHelper ? dataHelper->getDataUnit(dataObjectInfo.objectPurpose) : nullptr;
}

ObjectHelper::ObjectInfo ObjectDataUnit::getObjectInfo()
{
    return objectInfo;
}

ObjectHelper::ObjectInfo ObjectDataUnit::getParentObjectInfo()
{
    return parentObjectInfo;
}

ObjectHelper::ObjectInfo ObjectDataUnit::getUniqueObjectInfo()
{
    return uniqueObjectInfo;
}

ObjectHelper::ObjectInfo ObjectDataUnit::getVirtualPartObjectInfo()
{
    return virtualPartObjectInfo;
}

void ObjectDataUnit::setVirtualPartObjectInfo(ObjectHelper::ObjectInfo _virtualPartObjectInfo)
{
    virtualPartObjectInfo = _virtualPartObjectInfo;
}

bool ObjectDataUnit::isRefreshed()
{
    // The flag alone is not enough: without its registered data unit, the unit counts as not
    // refreshed. reset() lowers only the flag and leaves the rows in memory.
    return refreshed && getDataUnit();
}

void ObjectDataUnit::reset()
{
    refreshed = false;
}

QString ObjectDataUnit::getDataUnitTableView()
{
    return dataUnit.tableViewMetaAlias;
}

QStringList ObjectDataUnit::getWhereConditions()
{
    return whereConditions;
}

QStringList ObjectDataUnit::getSortOrders()
{
    return sortOrders;
}

// The values the where conditions bind, as the last refresh gave them.
QueryBindValueList ObjectDataUnit::getBindValues() const
{
    return bindValues;
}

// ---- field descriptions --------------------------------------------------------------

QList<FieldInfo> ObjectDataUnit::getObjectFields(bool needAllFields)
{
    if (needAllFields)
        return fieldInfos;
    // Positions in this shorter list do not match the cell positions in dataFieldsIndex, which
    // count all of fieldInfos. When field 0 is not accessible, entry 0 here is cell 1 of a row, so
    // cells should be reached by alias.
    QList<FieldInfo> fields;
    for (const FieldInfo &field : qAsConst(fieldInfos)) {
        if (field.isAccessible())
            fields.append(field);
    }
    return fields;
}

QStringList ObjectDataUnit::getObjectFieldMetaAliases(bool needAllFields)
{
    QStringList aliases;
    for (const FieldInfo &field : getObjectFields(needAllFields))
        aliases.append(field.fieldMetaAlias);
    return aliases;
}

QList<FieldInfo> ObjectDataUnit::getObjectFieldGroups()
{
    return fieldGroupInfos;
}

QStringList ObjectDataUnit::getObjectFieldGroupMetaAliases()
{
    QStringList aliases;
    for (const FieldInfo &field : qAsConst(fieldGroupInfos))
        aliases.append(field.fieldMetaAlias);
    return aliases;
}

void ObjectDataUnit::setObjectFields(QList<FieldInfo> _fieldInfos)
{
    // A select text still to be made is made of the fields it was meant for.
    selectText();
    // Only the list changes here. dataFieldsIndex and fieldsVersion describe the former fields
    // until fillDataFieldsIndex() runs, and cells are found through that index.
    fieldInfos = _fieldInfos;
}

void ObjectDataUnit::setObjectFieldGroups(QList<FieldInfo> _fieldGroupInfos)
{
    fieldGroupInfos = _fieldGroupInfos;
}

// Takes over necessaryField and nothing else of the given description; an alias that is not in the
// list changes nothing.
void ObjectDataUnit::setObjectField(FieldInfo _fieldInfo)
{
    for (FieldInfo &field : fieldInfos) {
        if (field.fieldMetaAlias == _fieldInfo.fieldMetaAlias) {
            field.necessaryField = _fieldInfo.necessaryField;
            return;
        }
    }
}

// One counter serves the whole process and starts at 1, so two fills do not get the same number,
// not even in different units. A FieldPlace filled from a deleted unit's index thus does not match
// a new unit that happens to get the same address.
int ObjectDataUnit::newFieldsVersion()
{
    static std::atomic<int> counter{0};
    return ++counter;
}

// Gives each alias its position in fieldInfos, the position under which rows keep the cell. Rows
// filled under another field order would be read under the wrong aliases, so fields and rows have
// to change together. Of two fields with one alias the later wins: for a, b, a the index holds a
// at 2 and b at 1, and cell 0 has no alias. The new version makes each FieldPlace look its field
// up again.
void ObjectDataUnit::fillDataFieldsIndex()
{
    fieldsVersion = newFieldsVersion();
    dataFieldsIndex.clear();
    for (int i = 0; i < fieldInfos.size(); ++i)
        dataFieldsIndex.insert(fieldInfos.at(i).fieldMetaAlias, quint32(i));
}

QHash<QString, quint32> ObjectDataUnit::getDataFieldsIndex()
{
    return dataFieldsIndex;
}

// Works on the caller's list and not on the unit's rows. The first field with the alias is
// changed, and an unknown alias changes nothing; the list forms for view and type below follow the
// same rule.
void ObjectDataUnit::setObjectFieldValue(QList<FieldInfo> &fields, const QString &fieldMetaAlias,
                                         const QVariant &value)
{
    for (FieldInfo &field : fields) {
        if (field.fieldMetaAlias == fieldMetaAlias) {
            field.currentValue = value;
            return;
        }
    }
}

void ObjectDataUnit::setObjectFieldView(QList<FieldInfo> &fields, const QString &fieldMetaAlias,
                                        const QString &view)
{
    for (FieldInfo &field : fields) {
        if (field.fieldMetaAlias == fieldMetaAlias) {
            field.currentView = view;
            return;
        }
    }
}

void ObjectDataUnit::setObjectFieldType(QList<FieldInfo> &fields, const QString &fieldMetaAlias,
                                        const QString &type)
{
    for (FieldInfo &field : fields) {
        if (field.fieldMetaAlias == fieldMetaAlias) {
            field.currentType = type;
            return;
        }
    }
}

// ---- cells by alias and row number -------------------------------------------------------

ObjectDataUnit::DataItem::DataField ObjectDataUnit::getObjectDataField(QString fieldMetaAlias, int itemNumber)
{
    // Read in place, as getObjectFieldValue reads.
    const DataItem *row = findPreparedDataItem(itemNumber, 100);
    const DataItem empty = row ? DataItem() : makeEmptyDataItem();
    // Both choices are const rows, so the reference binds to the stored row and its cells are not
    // copied. The empty row has a name because it must live as long as this reference.
    const DataItem &item = row ? *row : empty;
    return cellOfRow(item, getDataUnit(), fieldMetaAlias);
}

ObjectDataUnit::DataItem::DataField ObjectDataUnit::cellOfRow(const DataItem &item,
                                                              const DataHelper::DataUnit *registered,
                                                              const QString &fieldMetaAlias)
{
    // The record's id and uuid are kept in the row itself and not among its cells, so their
    // aliases are answered from there, with the value's text as the view and no type set. Without
    // a registered unit the two aliases are not known and are looked up like other fields.
    if (registered) {
        const bool isUuid = fieldMetaAlias == registered->tableUuidMetaAlias;
        if (isUuid || fieldMetaAlias == registered->tableIdMetaAlias) {
            DataItem::DataField field;
            field.value = isUuid ? QVariant(item.uuid) : QVariant(item.id);
            field.view = field.value.toString();
            return field;
        }
    }
    return item.getDataField(fieldMetaAlias);
}

// Copies the four parts of a cell into a field description. The type crosses over as its alias,
// because the cell keeps a number and FieldInfo a text; setObjectFieldInfo goes the other way.
void ObjectDataUnit::takeCell(FieldInfo &field, const DataItem::DataField &cell)
{
    field.currentValue = cell.value;
    field.currentView = cell.view;
    field.currentType = cell.getType();
    field.valid = cell.valid;
}

QVariant ObjectDataUnit::getObjectFieldValue(QString fieldMetaAlias, int itemNumber)
{
    // The row in memory is read in place; a row that is not there is made
    // empty, as getObjectDataItem makes it.
    const DataItem *row = findPreparedDataItem(itemNumber, 100);
    const DataItem empty = row ? DataItem() : makeEmptyDataItem();
    const DataItem &item = row ? *row : empty;
    const DataHelper::DataUnit *registered = getDataUnit();
    if (registered) {
        if (fieldMetaAlias == registered->tableIdMetaAlias)
            return item.id;
        if (fieldMetaAlias == registered->tableUuidMetaAlias)
            return item.uuid;
    }
    // Asks for the value alone, so a cell that holds no view does not get one made for this read.
    return item.getDataFieldValue(fieldMetaAlias);
}

void ObjectDataUnit::getObjectFieldValueAndView(const QString &fieldMetaAlias, int itemNumber, QVariant &value,
                                                QString &view)
{
    // A place made for one call saves no lookup. A caller that reads one field over many rows does
    // better to keep a FieldPlace and use the overload below.
    FieldPlace place;
    getObjectFieldValueAndView(fieldMetaAlias, itemNumber, value, view, place);
}

void ObjectDataUnit::getObjectFieldValueAndView(const QString &fieldMetaAlias, int itemNumber, QVariant &value,
                                                QString &view, FieldPlace &place)
{
    // The place remembers where the alias was found, so the lookups run again only when the unit
    // or its index version changes. The alias itself is not compared: a FieldPlace belongs to one
    // alias, and using it for a second one would read the first field.
    if (place.unit != this || place.version != fieldsVersion) {
        // datesFromValue is the caller's setting and not a result of the lookup, so it is carried
        // over the reset.
        const bool datesFromValue = place.datesFromValue;
        place = FieldPlace();
        place.datesFromValue = datesFromValue;
        place.unit = this;
        place.version = fieldsVersion;
        if (const DataHelper::DataUnit *registered = getDataUnit()) {
            place.isUuid = fieldMetaAlias == registered->tableUuidMetaAlias;
            place.isId = !place.isUuid && fieldMetaAlias == registered->tableIdMetaAlias;
        }
        const auto found = dataFieldsIndex.constFind(fieldMetaAlias);
        // -1 is remembered for an unknown alias as well, so that it is not searched for again at
        // every row.
        place.index = found == dataFieldsIndex.constEnd() ? -1 : int(found.value());
    }
    // The row in memory is read in place; a row that is not there is made
    // empty, as getObjectDataItem makes it.
    DataItem empty;
    // A negative number means no row: it reads as an empty row without a search.
    const DataItem *row = itemNumber >= 0 ? findPreparedDataItem(itemNumber, 100) : nullptr;
    if (!row) {
        empty = makeEmptyDataItem();
        row = &empty;
    }
    if (place.isId || place.isUuid) {
        value = place.isUuid ? QVariant(row->uuid) : QVariant(row->id);
        view = value.toString();
        return;
    }
    // A row of another unit keeps its cells by that unit's fields.
    int index = place.index;
    if (row->objectDataUnit != this) {
        const ObjectDataUnit *owner = row->objectDataUnit.data();
        // When the row has no owner, this end iterator only gives the expression its other branch;
        // the next line tests owner first and so does not compare it.
        const auto found = owner ? owner->dataFieldsIndex.constFind(fieldMetaAlias) : dataFieldsIndex.constEnd();
        index = owner && found != owner->dataFieldsIndex.constEnd() ? int(found.value()) : -1;
    }
    if (index < 0) {
        value = QVariant();
        view = QString();
        return;
    }
    row->dataFields.valueAndView(quint32(index), value, view, place.datesFromValue);
}

QString ObjectDataUnit::getObjectFieldView(QString fieldMetaAlias, int itemNumber)
{
    return getObjectDataField(fieldMetaAlias, itemNumber).view;
}

QString ObjectDataUnit::getObjectFieldType(QString fieldMetaAlias, int itemNumber)
{
    return getObjectDataField(fieldMetaAlias, itemNumber).getType();
}

FieldInfo ObjectDataUnit::getObjectFieldInfo(QString fieldMetaAlias, int itemNumber)
{
    const DataItem::DataField cell = getObjectDataField(fieldMetaAlias, itemNumber);
    // Starts from a blank description, not from the unit's entry in fieldInfos, so the caller gets
    // the alias and the parts of the cell but not the field's other settings.
    FieldInfo field{QString(), QVariant(), QString(), QString()};
    field.fieldMetaAlias = fieldMetaAlias;
    takeCell(field, cell);
    return field;
}

FieldInfo ObjectDataUnit::fillFieldInfoValue(FieldInfo fieldInfo, int itemNumber)
{
    // Keeps the given description and fills in the parts of the cell. The lookup uses
    // dataUnitFieldMetaAlias(false), whereas setObjectFieldInfo writes by fieldMetaAlias.
    takeCell(fieldInfo, getObjectDataField(fieldInfo.dataUnitFieldMetaAlias(false), itemNumber));
    return fieldInfo;
}

QVariant ObjectDataUnit::getDataItemFieldValue(DataItem dataItem, QString fieldMetaAlias)
{
    const DataHelper::DataUnit *registered = getDataUnit();
    if (registered) {
        if (fieldMetaAlias == registered->tableIdMetaAlias)
            return dataItem.id;
        if (fieldMetaAlias == registered->tableUuidMetaAlias)
            return dataItem.uuid;
    }
    return dataItem.getDataField(fieldMetaAlias).value;
}

QString ObjectDataUnit::getDataItemFieldView(DataItem dataItem, QString fieldMetaAlias)
{
    return dataItem.getDataField(fieldMetaAlias).view;
}

QString ObjectDataUnit::getDataItemFieldType(DataItem dataItem, QString fieldMetaAlias)
{
    return dataItem.getDataField(fieldMetaAlias).getType();
}

void ObjectDataUnit::setObjectDataField(QString fieldMetaAlias, ObjectDataUnit::DataItem::DataField dataField,
                                        int itemNumber, bool updateTotalItemsCount)
{
    const quint32 number = quint32(itemNumber);
    // Writing a single cell is enough to create its row: a missing row is made from the empty row
    // and entered both in dataItems and, under its id, in objectItemNumbers.
    if (!dataItems.contains(number)) {
        const DataItem item = makeEmptyDataItem();
        dataItems.insert(number, item);
        objectItemNumbers.insert(item.id, number);
    }
    DataItem &item = dataItems[number];
    const DataHelper::DataUnit *registered = getDataUnit();
    // The id and uuid go into the row itself, where cellOfRow reads them. Other aliases become
    // cells, and setDataField drops those the unit does not know.
    if (registered && fieldMetaAlias == registered->tableIdMetaAlias)
        item.id = dataField.value.toULongLong();
    else if (registered && fieldMetaAlias == registered->tableUuidMetaAlias)
        item.uuid = dataField.value.toString();
    else
        item.setDataField(fieldMetaAlias, dataField);
    // The written row becomes the last one counted, whatever the total was: writing row 3 gives a
    // total of 4.
    if (updateTotalItemsCount)
        totalItemsCount = itemNumber + 1;
}

void ObjectDataUnit::setObjectFieldValue(QString fieldMetaAlias, QVariant value, int itemNumber,
                                         bool updateTotalItemsCount)
{
    const DataHelper::DataUnit *registered = getDataUnit();
    if (registered && fieldMetaAlias == registered->tableIdMetaAlias) {
        DataItem item = getObjectDataItem(itemNumber, 100);
        item.id = value.toULongLong();
        setObjectDataItem(item, itemNumber, updateTotalItemsCount);
    } else if (registered && fieldMetaAlias == registered->tableUuidMetaAlias) {
        DataItem item = getObjectDataItem(itemNumber, 100);
        item.uuid = value.toString();
        setObjectDataItem(item, itemNumber, updateTotalItemsCount);
        return;
    }
    // The cell is read, changed and written back, so its view, type and valid flag stay as they
    // were. The view does not follow the value: a cell that held 5 and showed "5" still shows "5"
    // after the value is set to 7, until setObjectFieldView is called.
    DataItem::DataField cell = getObjectDataField(fieldMetaAlias, itemNumber);
    cell.value = value;
    setObjectDataField(fieldMetaAlias, cell, itemNumber, updateTotalItemsCount);
}

void ObjectDataUnit::setObjectFieldView(QString fieldMetaAlias, QString view, int itemNumber,
                                        bool updateTotalItemsCount)
{
    DataItem::DataField cell = getObjectDataField(fieldMetaAlias, itemNumber);
    cell.view = view;
    setObjectDataField(fieldMetaAlias, cell, itemNumber, updateTotalItemsCount);
}

void ObjectDataUnit::setObjectFieldType(QString fieldMetaAlias, QString type, int itemNumber,
                                        bool updateTotalItemsCount)
{
    // The read comes first here too, so the value and view survive a change of type; setType turns
    // the alias into the id the cell stores.
    DataItem::DataField cell = getObjectDataField(fieldMetaAlias, itemNumber);
    cell.setType(type);
    setObjectDataField(fieldMetaAlias, cell, itemNumber, updateTotalItemsCount);
}

void ObjectDataUnit::setObjectFieldValid(QString fieldMetaAlias, bool valid, int itemNumber,
                                         bool updateTotalItemsCount)
{
    DataItem::DataField cell = getObjectDataField(fieldMetaAlias, itemNumber);
    cell.valid = valid;
    setObjectDataField(fieldMetaAlias, cell, itemNumber, updateTotalItemsCount);
}

void ObjectDataUnit::setObjectFieldInfo(FieldInfo fieldInfo, int itemNumber, bool updateTotalItemsCount)
{
    // In contrast to the setters of a single part, value, view, type and valid flag are all
    // replaced here, so a blank part of fieldInfo blanks that part of the cell.
    DataItem::DataField cell = getObjectDataField(fieldInfo.fieldMetaAlias, itemNumber);
    cell.value = fieldInfo.currentValue;
    cell.view = fieldInfo.currentView;
    cell.setType(fieldInfo.currentType);
    cell.valid = fieldInfo.valid;
    setObjectDataField(fieldInfo.fieldMetaAlias, cell, itemNumber, updateTotalItemsCount);
}

void ObjectDataUnit::setObjectFieldsInfo(QList<FieldInfo> fieldsInfo, int itemNumber, bool updateTotalItemsCount)
{
    // An empty list makes no row and leaves the total alone, even with updateTotalItemsCount.
    for (const FieldInfo &field : qAsConst(fieldsInfo))
        setObjectFieldInfo(field, itemNumber, updateTotalItemsCount);
}

// ---- rows ------------------------------------------------------------------------------

void ObjectDataUnit::setObjectDataItem(ObjectDataUnit::DataItem dataItem, int itemNumber,
                                       bool updateTotalItemsCount)
{
    const quint32 number = quint32(itemNumber);
    const auto old = dataItems.constFind(number);
    // The entry for the old id has to go before the row is replaced; otherwise the former id would
    // still lead to this number.
    if (old != dataItems.constEnd()) {
        objectItemNumbers.remove(old.value().id);
        dataItems.remove(number);
    }
    // The owner is set before the assignment on purpose: DataItem's operator= then sees two
    // different units and carries the cells over by alias. A cell at position 2 in the other unit
    // lands at 5 if its alias is at 5 here. Without an owner the new row would take over the other
    // unit and its positions.
    DataItem item;
    item.objectDataUnit = this;
    item = dataItem;
    dataItems.insert(number, item);
    objectItemNumbers.insert(item.id, number);
    if (updateTotalItemsCount)
        totalItemsCount = itemNumber + 1;
}

void ObjectDataUnit::setObjectDataItemEmptyItem(bool emptyItem, int itemNumber, bool updateTotalItemsCount)
{
    const quint32 number = quint32(itemNumber);
    if (!dataItems.contains(number)) {
        const DataItem item = makeEmptyDataItem();
        dataItems.insert(number, item);
        objectItemNumbers.insert(item.id, number);
    }
    // Only the flag changes; id, uuid and cells stay. Lowering it does not make a bare row count
    // as filled, since isEmpty() also looks at the content.
    dataItems[number].emptyItem = emptyItem;
    if (updateTotalItemsCount)
        totalItemsCount = itemNumber + 1;
}

void ObjectDataUnit::removeObjectDataItem(int itemNumber, bool updateTotalItemsCount)
{
    const quint32 number = quint32(itemNumber);
    // Rows behind the removed one keep their numbers: taking row 1 out of 0, 1 and 2 leaves rows 0
    // and 2. A number without a row removes nothing.
    const auto row = dataItems.constFind(number);
    if (row != dataItems.constEnd()) {
        objectItemNumbers.remove(row.value().id);
        dataItems.remove(number);
    }
    if (updateTotalItemsCount)
        totalItemsCount = dataItems.size();
}

void ObjectDataUnit::removeObjectDataItemById(DBSerial objectId, bool updateTotalItemsCount)
{
    int itemNumber = 0;
    const DataItem item = getObjectDataItemById(objectId, itemNumber);
    // A row flagged empty counts as not found here and stays in place.
    if (!item.isEmpty())
        removeObjectDataItem(itemNumber, updateTotalItemsCount);
}

void ObjectDataUnit::clearDataItems(bool updateTotalItemsCount)
{
    sequentialEnd = -1;
    dataItems.clear();
    objectItemNumbers.clear();
    emptyDataItem.clear();
    // Without the update the total stays, so a unit may report 500 rows while none of them is in
    // memory.
    if (updateTotalItemsCount)
        totalItemsCount = 0;
}

void ObjectDataUnit::setDataItemsCount(int _totalItemsCount, bool makeEmptyDataItems)
{
    // A count given by the caller replaces one still waiting to be queried, so getDataItemsCount()
    // will not run its query for it.
    countOnDemand = false;
    totalItemsCount = _totalItemsCount;
    if (!makeEmptyDataItems)
        return;
    // One empty row is made and copied to the numbers 0 to count - 1, so the copies share its id,
    // and rows already there are replaced. Rows with higher numbers stay, and a count of 0 or less
    // adds none.
    const DataItem item = makeEmptyDataItem();
    for (int i = 0; i < _totalItemsCount; ++i)
        dataItems.insert(quint32(i), item);
}

// ---- counters and flags ------------------------------------------------------------------

int ObjectDataUnit::getDataItemsCount()
{
    // A pending count is run when somebody first asks for it, and only while the total is still
    // -1, that is, not known. The flag is lowered before the query, so one request leads to one
    // attempt, even if the total remains -1 afterwards.
    if (countOnDemand) {
        countOnDemand = false;
        if (totalItemsCount == -1)
            countRows(true);
    }
    return totalItemsCount;
}

int ObjectDataUnit::getPreparedDataItemsCount()
{
    // Counts the rows held in memory, which can be fewer than the total getDataItemsCount()
    // reports.
    return dataItems.size();
}

void ObjectDataUnit::settleObjectItemNumbers()
{
    // The way from id to row number is rebuilt only when it was marked stale, so repeated lookups
    // between two changes do not walk the rows again.
    if (!objectItemNumbersStale)
        return;
    objectItemNumbersStale = false;
    objectItemNumbers.clear();
    objectItemNumbers.reserve(dataItems.size());
    // An id on several rows keeps the highest number, as reading the rows
    // in order leaves it.
    for (auto row = dataItems.constBegin(); row != dataItems.constEnd(); ++row) {
        // Comparing the numbers makes the result independent of the order in which the rows are
        // walked: when rows 2 and 7 both have id 0, that id leads to 7 either way.
        auto known = objectItemNumbers.find(row.value().id);
        if (known == objectItemNumbers.end())
            objectItemNumbers.insert(row.value().id, row.key());
        else if (known.value() < row.key())
            known.value() = row.key();
    }
}

QHash<DBSerial, quint32> ObjectDataUnit::getObjectItemNumbers()
{
    // Must come before the copy, or the caller could get numbers that belong to earlier rows.
    settleObjectItemNumbers();
    return objectItemNumbers;
}

int ObjectDataUnit::getObjectDataItemNumberById(DBSerial objectId)
{
    int itemNumber = 0;
    getObjectDataItemById(objectId, itemNumber);
    return itemNumber;
}

void ObjectDataUnit::setLimit(int _limitItemsCount)
{
    limitItemsCount = _limitItemsCount;
}

void ObjectDataUnit::setNeedUseWhereInsteadOfOffset(bool _needUseWhereInsteadOfOffset)
{
    needUseWhereInsteadOfOffset = _needUseWhereInsteadOfOffset;
}

void ObjectDataUnit::setDoNotUseOffset(bool _doNotUseOffset)
{
    doNotUseOffset = _doNotUseOffset;
}

void ObjectDataUnit::setPrefilledType(ObjectDataUnit::PrefilledType _prefilledType)
{
    prefilledType = _prefilledType;
}

ObjectDataUnit::PrefilledType ObjectDataUnit::getPrefilledType()
{
    return prefilledType;
}

void ObjectDataUnit::setPrefilled(bool _prefilled)
{
    // Passing false ends both kinds of prefilling, and passing true to a unit in
    // PrefilledWithFields turns it into plain Prefilled; the two setters write the same field, so
    // the last call decides.
    prefilledType = _prefilled ? Prefilled : NotPrefilled;
}

void ObjectDataUnit::setPrefilledWithFields(bool _prefilled)
{
    prefilledType = _prefilled ? PrefilledWithFields : NotPrefilled;
}

bool ObjectDataUnit::isPrefilled()
{
    // True for both kinds; a caller that needs to know which one has to ask getPrefilledType().
    return prefilledType != NotPrefilled;
}

void ObjectDataUnit::setGenerateIdOnPrefill(bool _generateIdOnPrefill)
{
    generateIdOnPrefill = _generateIdOnPrefill;
}

bool ObjectDataUnit::isGenerateIdOnPrefill()
{
    return generateIdOnPrefill;
}

void ObjectDataUnit::setGenerateSerialNumberOnPrefill(bool _generateSerialNumberOnPrefill)
{
    generateSerialNumberOnPrefill = _generateSerialNumberOnPrefill;
}

bool ObjectDataUnit::isGenerateSerialNumberOnPrefill()
{
    return generateSerialNumberOnPrefill;
}

void ObjectDataUnit::setAlreadyPrefilled(bool _alreadyPrefilled)
{
    alreadyPrefilled = _alreadyPrefilled;
}

bool ObjectDataUnit::getAlreadyPrefilled()
{
    return alreadyPrefilled;
}

void ObjectDataUnit::setPrivilegeMode(bool _privilegeMode)
{
    privilegeMode = _privilegeMode;
}

bool ObjectDataUnit::isPrivilegeMode()
{
    return privilegeMode;
}

int ObjectDataUnit::scriptReachLevel() const
{
    // A negative scriptOwner means that no script level is recorded, and the unit then reports the
    // trusted level. Zero is a real level and is returned as it is, so the test must stay "less
    // than 0".
    return scriptOwner < 0 ? int(ScriptHelper::trustedLevel) : scriptOwner;
}
