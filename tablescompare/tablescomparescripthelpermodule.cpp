// The script module "tablesCompare".
#include "tablescomparescripthelpermodule.h"

#include "compare.h"
#include "modeltablecompare.h"

#include "objectdatahelperscripthelpermodule.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QScriptContext>
#include <QScriptEngine>
#include <QTextCodec>

#include <algorithm>

namespace {

// Bytes go through the codec of systemUtils when that object exists and are read as UTF-8
// otherwise, so cellText also works where systemUtils was not set up.
QString codecText(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

// Case and outer blanks do not count, so " left " names the same side as "LEFT". The filling
// methods use this; getRowData and getAllDatas match the word exactly as given.
QString sideOf(const QScriptValue &value)
{
    return value.toString().toUpper().trimmed();
}

int fieldType(const QScriptValue &value)
{
    const QString word = value.toString().toUpper().trimmed();
    if (word == QLatin1String("KEY"))
        return FieldKey;
    if (word == QLatin1String("UNUSED"))
        return FieldUnused;
    // "DATA", and any other word: a compared value.
    return FieldData;
}

// The text of one cell given by a script: booleans as "Да"/"Нет", numbers
// in the script's own number form (as String() writes them, every digit
// kept), null and undefined as empty text, anything else as its text.
QString cellText(const QScriptValue &value)
{
    // Has to come before the general fallback, which would write a boolean as "true" or "false"
    // instead of the words shown to the user.
    if (value.isBool())
        return value.toBool() ? codecText("Да") : codecText("Нет");
    if (value.isNumber())
        return value.toString();
    if (value.isNull() || value.isUndefined() || !value.isValid())
        return QString();
    if (value.isString())
        return value.toString();
    // Objects pass through QVariant: a script Date becomes a QDateTime and gives its ISO text,
    // while a nested array becomes a list, which has no text and leaves the cell empty.
    return value.toVariant().toString();
}

// The text String() gives in a script of a value a meta query returned (as
// the value reaches the script): numbers in the script's number form,
// booleans as "true"/"false"; null as empty text.
QString valueText(const QVariant &value)
{
    // A typed SQL NULL is a valid QVariant that is null. Without the isNull() test a NULL integer
    // would reach the number branch below and come out as "0".
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        // A script holds every number as a double, so the value takes that form here too: 1.50
        // gives "1.5", and 9007199254740993, past the exact range of a double, gives
        // "9007199254740992".
        return QScriptValue(value.toDouble()).toString();
    default:
        return value.toString();
    }
}

// An empty row gives an empty array, not undefined, so a script can read its length without a
// check.
QScriptValue textArray(QScriptEngine *engine, const QVector<QString> &cells)
{
    QScriptValue array = engine->newArray(uint(cells.size()));
    for (int i = 0; i < cells.size(); ++i)
        array.setProperty(quint32(i), QScriptValue(cells.at(i)));
    return array;
}

} // namespace

// The one Compare and the one CompareDataObject serve every pair in turn. Neither gets a parent,
// so the destructor deletes them.
TablesCompareScriptHelperModule::TablesCompareScriptHelperModule(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("TablesCompareScriptHelperModule"));
    compare = new Compare();
    dataObject = new CompareDataObject(nullptr);
}

TablesCompareScriptHelperModule::~TablesCompareScriptHelperModule()
{
    clearMapModels();
    delete dataObject;
    delete compare;
}

// Finds the pair or makes it with two empty models. Only the methods that add fields or rows come
// through here; the reading methods use constFind, so asking for an unknown name never creates a
// pair. The reference points into mapModels and holds until the pair is removed from it.
PairModels &TablesCompareScriptHelperModule::pairOf(const QString &name)
{
    auto it = mapModels.find(name);
    if (it == mapModels.end()) {
        PairModels pair;
        pair.leftModel = new ModelTableCompare(nullptr);
        pair.rightModel = new ModelTableCompare(nullptr);
        it = mapModels.insert(name, pair);
    }
    return it.value();
}

// The counts live in the shared Compare and the next run replaces them, so they are copied into
// the pair straight after its own run.
void TablesCompareScriptHelperModule::comparePair(PairModels &pair)
{
    compare->run(pair.leftModel, pair.rightModel, true);
    pair.countNone = compare->countNone;
    pair.countAdded = compare->countAdded;
    pair.countDelited = compare->countDelited;
    pair.countModified = compare->countModified;
}

// PairModels has no destructor of its own, so the models are deleted here by hand; clearing the
// map alone would leak them.
void TablesCompareScriptHelperModule::clearMapModels()
{
    for (PairModels &pair : mapModels) {
        delete pair.leftModel;
        pair.leftModel = nullptr;
        delete pair.rightModel;
        pair.rightModel = nullptr;
    }
    mapModels.clear();
}

void TablesCompareScriptHelperModule::clearModels()
{
    for (PairModels &pair : mapModels) {
        for (ModelTableCompare *model : {pair.leftModel, pair.rightModel}) {
            if (model) {
                model->rows.clear();
                model->fields.clear();
            }
        }
    }
    clearMapModels();
}

// Keeps the pair and its name. An empty name does nothing here, whereas in runCompare it means
// every pair. The pair's four counts stay as the last comparison left them until the next
// runCompare.
void TablesCompareScriptHelperModule::clearModelData(const QString &_aliasPairModels)
{
    if (_aliasPairModels.isEmpty())
        return;
    const auto it = mapModels.find(_aliasPairModels);
    if (it == mapModels.end())
        return;
    it->leftModel->clearData();
    it->rightModel->clearData();
}

// An unknown name is passed over silently. Counts already handed out by getModel or getCountInfo
// are copies, so a script has to ask for them again after a new run.
void TablesCompareScriptHelperModule::runCompare(const QString &_aliasPairModels)
{
    if (_aliasPairModels.isEmpty()) {
        for (PairModels &pair : mapModels)
            comparePair(pair);
        return;
    }
    const auto it = mapModels.find(_aliasPairModels);
    if (it != mapModels.end())
        comparePair(it.value());
}

// The order of the calls matters: getRow takes field i of a side together with cell i of its row,
// so fields are to be added in the order of the cells in the rows.
void TablesCompareScriptHelperModule::addFieldInfoToModel(const QScriptValue &_aliasPairModels,
                                                          const QScriptValue &_toModel,
                                                          const QScriptValue &_columnAlias, const QScriptValue &_name,
                                                          const QScriptValue &_type, const QScriptValue &_toResult,
                                                          const QScriptValue &_visibled,
                                                          const QScriptValue &_justified)
{
    PairModels &pair = pairOf(_aliasPairModels.toString());
    CompareField field;
    field.name = _name.toString();
    field.columnAlias = _columnAlias.toString();
    field.type = fieldType(_type);
    field.width = 0;
    // A key padded to a width no key needs (2147483647) asked for a text of
    // that many characters at every row: a script error, no field added.
    constexpr int maxJustified = 1000000;
    // A missing or non-numeric width becomes 0 by the script's own conversion rules.
    field.justified = _justified.toInt32();
    if (field.justified > maxJustified) {
        if (QScriptEngine *engine = _justified.engine())
            engine->currentContext()->throwError(
                QScriptContext::RangeError,
                QStringLiteral("tablesCompare.addFieldInfoToModel: ширина ключа %1 больше допустимой (%2)")
                    .arg(field.justified)
                    .arg(maxJustified));
        // throwError only records the exception for the script, so the method has to leave by
        // itself. A value without an engine comes from program code; the field is then refused
        // without an error.
        return;
    }
    field.toResult = _toResult.toBool();
    field.visibled = _visibled.toBool();
    const QString side = sideOf(_toModel);
    // Any other side word adds the field to neither model.
    if (side == QLatin1String("RIGHT"))
        pair.rightModel->fields.append(field);
    else if (side == QLatin1String("LEFT"))
        pair.leftModel->fields.append(field);
}

void TablesCompareScriptHelperModule::addRowToModel(const QScriptValue &_aliasPairModels,
                                                    const QScriptValue &_toModel, const QScriptValue &_rowData)
{
    PairModels &pair = pairOf(_aliasPairModels.toString());
    QVector<QString> row;
    // Anything but an array leaves the row without cells, yet the row is still appended.
    if (_rowData.isArray()) {
        // Counting by length keeps the positions of holes: [1,,3] gives the three cells "1", ""
        // and "3".
        const quint32 length = _rowData.property(QStringLiteral("length")).toUInt32();
        row.reserve(int(length));
        for (quint32 i = 0; i < length; ++i)
            row.append(cellText(_rowData.property(i)));
    }
    const QString side = sideOf(_toModel);
    if (side == QLatin1String("RIGHT"))
        pair.rightModel->rows.append(row);
    else if (side == QLatin1String("LEFT"))
        pair.leftModel->rows.append(row);
}

QScriptValue TablesCompareScriptHelperModule::addQueryToModel(const QScriptValue &_aliasPairModels,
                                                              const QScriptValue &_toModel,
                                                              const QScriptValue &_metaQuery,
                                                              const QScriptValue &_bindValues)
{
    const QString side = sideOf(_toModel);
    const QString text = _metaQuery.toString();
    // Checked before pairOf is called, so a refused call leaves no new empty pair behind.
    if ((side != QLatin1String("LEFT") && side != QLatin1String("RIGHT")) || text.trimmed().isEmpty()
        || !queryExecutor)
        return QScriptValue(-1);
    // A script's own level counts (program code calls without an engine);
    // native SQL skips the translation and its access filters.
    if (QScriptEngine *engine = _metaQuery.engine()) {
        // Without scriptHelper the level is read from the engine's own property; an engine where
        // it was never set gives 0 and is refused below.
        const int level = scriptHelper ? scriptHelper->getScriptLevel(engine) : engine->property("scriptLevel").toInt();
        // Leading blanks and case are ignored, so "  native select 1" counts as native SQL.
        const bool native = text.trimmed().left(6).compare(QLatin1String("NATIVE"), Qt::CaseInsensitive) == 0;
        if (level < 1 || (native && level < ScriptHelper::trustedLevel))
            return QScriptValue(-1);
    }
    const QueryBindValueList binds = zvscriptdata::bindValuesOf(_bindValues);
    PairModels &pair = pairOf(_aliasPairModels.toString());
    QVector<QVector<QString>> &rows = side == QLatin1String("RIGHT") ? pair.rightModel->rows : pair.leftModel->rows;
    // Serves twice: to cut the side back after a failure and to count the rows added.
    const int before = rows.size();
    // The answer's fields come by name; the cells go in the order the query
    // selects them (the order of their columns in the answer).
    QVector<int> order;
    // The callback gets the rows one at a time and writes them straight into the model, so no
    // second copy of the whole answer is built.
    const QueryExecutor::QueryResult result = queryExecutor->execQueryRows(
        [&rows, &order](const QueryExecutor::QueryResult &answer, QueryExecutor::QueryResult::CompactRow &row) {
            const int stride = answer.compactStride();
            // Worked out at the first row and reused for the rest, as the column order is the same
            // for the whole answer.
            if (order.isEmpty()) {
                const QStringList &names = answer.queryParams.fieldNames;
                QVector<QPair<int, int>> columns;
                for (int i = 0; i < names.size(); ++i)
                    columns.append({answer.fieldNames.indexOf(answer.fieldInfos.value(names.at(i)).fieldName), i});
                // Each pair is (column in the answer, index in names). With names a and b standing
                // in columns 1 and 0, the pairs (1,0) and (0,1) sort to (0,1), (1,0), so order
                // becomes 1, 0 and the cell of b goes first.
                std::sort(columns.begin(), columns.end());
                for (const auto &column : qAsConst(columns))
                    order.append(column.second);
            }
            QVector<QString> cells;
            cells.reserve(order.size());
            // The value of a field stands at its index times the stride: with a stride of 2, field
            // 3 is at 6. A position past the end of the row gives an empty cell, so later cells do
            // not shift.
            for (int field : qAsConst(order))
                cells.append(field * stride < row.size() ? valueText(row.at(field * stride)) : QString());
            rows.append(std::move(cells));
        },
        text, QueryExecutor::QueryParams(5), false, binds);
    if (!result.result) {
        // Rows may have arrived before the query failed; they are cut off so that the side holds
        // no partial answer.
        rows.resize(before);
        return QScriptValue(-1);
    }
    // 0 means the query ran and found nothing, which a script can tell from the -1 of a failure.
    return QScriptValue(rows.size() - before);
}

QScriptValue TablesCompareScriptHelperModule::getRowsCount(const QScriptValue &_aliasPairModels)
{
    const auto it = mapModels.constFind(_aliasPairModels.toString());
    if (it == mapModels.constEnd())
        return QScriptValue(0);
    return QScriptValue(qMax(it->leftModel->rowCount(), it->rightModel->rowCount()));
}

// All calls refill the same dataObject, so an object a script got earlier shows the later pair
// after a second call. The counts are those of this moment.
QScriptValue TablesCompareScriptHelperModule::getModel(const QScriptValue &_aliasPairModels)
{
    const auto it = mapModels.constFind(_aliasPairModels.toString());
    QScriptEngine *engine = _aliasPairModels.engine();
    if (it == mapModels.constEnd() || !engine)
        return QScriptValue();
    dataObject->leftModel = it->leftModel;
    dataObject->rightModel = it->rightModel;
    dataObject->countNone = it->countNone;
    dataObject->countAdded = it->countAdded;
    dataObject->countDelited = it->countDelited;
    dataObject->countModified = it->countModified;
    // With QtOwnership the engine's garbage collector leaves dataObject alone; the module deletes
    // it.
    return engine->newQObject(dataObject, QScriptEngine::QtOwnership);
}

QScriptValue TablesCompareScriptHelperModule::getRow(const QScriptValue &_aliasPairModels, const QScriptValue &_row)
{
    const auto it = mapModels.constFind(_aliasPairModels.toString());
    QScriptEngine *engine = _aliasPairModels.engine();
    if (it == mapModels.constEnd() || !engine)
        return QScriptValue();
    const ModelTableCompare *left = it->leftModel;
    const ModelTableCompare *right = it->rightModel;
    const int viewRow = _row.toInt32();
    if (!left->viewRows.contains(viewRow))
        return QScriptValue();
    // The view row leads to the data row of the left model, and that row's info to its partner on
    // the right. The left model therefore decides the row numbers for both sides.
    const int d = left->viewRows.value(viewRow);
    const TablesCompareModelRowsInfo info = left->rowInfo(d);
    QVariantMap map;
    map.insert(QStringLiteral("tablesCompare::State"), info.state);
    // The prefixes keep equal aliases of the two sides apart: "id" gives l_id and r_id. Within one
    // side a repeated alias keeps the last field's cell.
    for (int i = 0; i < left->fields.size(); ++i)
        map.insert(QStringLiteral("l_") + left->fields.at(i).columnAlias, left->cell(d, i));
    for (int i = 0; i < right->fields.size(); ++i)
        map.insert(QStringLiteral("r_") + right->fields.at(i).columnAlias, right->cell(info.pairedRow, i));
    return engine->toScriptValue(map);
}

QScriptValue TablesCompareScriptHelperModule::getRowData(const QScriptValue &_aliasPairModels,
                                                         const QScriptValue &_fromModel, const QScriptValue &_row)
{
    const auto it = mapModels.constFind(_aliasPairModels.toString());
    QScriptEngine *engine = _aliasPairModels.engine();
    if (it == mapModels.constEnd() || !engine)
        return QScriptValue();
    const ModelTableCompare *left = it->leftModel;
    const int viewRow = _row.toInt32();
    // A row the left view does not show gives undefined, as in getRow.
    if (!left->viewRows.contains(viewRow))
        return QScriptValue();
    const int d = left->viewRows.value(viewRow);
    const QString side = _fromModel.toString();
    if (side == QLatin1String("LEFT"))
        return textArray(engine, left->rows.value(d));
    // When pairedRow is no index of the right rows, value() gives an empty row and the script gets
    // an empty array.
    if (side == QLatin1String("RIGHT"))
        return textArray(engine, it->rightModel->rows.value(left->rowInfo(d).pairedRow));
    return QScriptValue();
}

QScriptValue TablesCompareScriptHelperModule::getCountInfo(const QScriptValue &_aliasPairModels)
{
    const auto it = mapModels.constFind(_aliasPairModels.toString());
    QScriptEngine *engine = _aliasPairModels.engine();
    if (it == mapModels.constEnd() || !engine)
        return QScriptValue();
    QScriptValue result = engine->newObject();
    result.setProperty(QStringLiteral("countNone"), it->countNone);
    result.setProperty(QStringLiteral("countAdded"), it->countAdded);
    result.setProperty(QStringLiteral("countDelited"), it->countDelited);
    result.setProperty(QStringLiteral("countModified"), it->countModified);
    return result;
}

// Walks the stored rows, not viewRows, so what the view shows or hides does not change the result.
QScriptValue TablesCompareScriptHelperModule::getAllDatas(const QScriptValue &_aliasPairModels,
                                                          const QScriptValue &_fromModel)
{
    const auto it = mapModels.constFind(_aliasPairModels.toString());
    QScriptEngine *engine = _aliasPairModels.engine();
    const QString side = _fromModel.toString();
    const bool isLeft = side == QLatin1String("LEFT");
    if (it == mapModels.constEnd() || !engine || (!isLeft && side != QLatin1String("RIGHT")))
        return QScriptValue();
    const ModelTableCompare *model = isLeft ? it->leftModel : it->rightModel;
    QScriptValue result = engine->newArray();
    quint32 n = 0;
    for (int i = 0; i < model->rows.size(); ++i) {
        const int state = model->rowInfo(i).state;
        // An added row belongs to the right table only and a "delited" one to the left only, so
        // the side that lacks the row leaves it out.
        if ((isLeft && state == StateAdded) || (!isLeft && state == StateDelited))
            continue;
        // n counts only the rows taken, so the array has no holes: if the middle one of three rows
        // is skipped, rows 0 and 2 land at 0 and 1.
        result.setProperty(n++, textArray(engine, model->rows.at(i)));
    }
    return result;
}
