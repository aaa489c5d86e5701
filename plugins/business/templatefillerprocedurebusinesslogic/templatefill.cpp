/*
 * Fills an Excel sheet template in place from query results and parameters, and holds the checks
 * and text rules used around that. fillXlsx loads the sheet, scanRows repeats marked blocks for
 * the rows of their request instances, replaceEverywhere resolves what is left, and unshieldAll
 * restores the texts guarded between those two passes before the sheet is saved. The passes share
 * the sheet and the request list, whose current_row cursors scanRows advances and scanCell and
 * searchActualRequest read. The order matters: blocks have to be copied while their placeholders
 * are still unfilled.
 */
#include "templatefill.h"

#include "templatefill_p.h"
#include "templatewords.h"
#include "xlsxsheetmodel.h"

#include "outsidexml.h"

#include <QMetaType>
#include <QTextCodec>

namespace templatefill {

namespace {

// The scanners step over either mark by a literal 2, so both must stay two characters long.
const QString openMark = QStringLiteral("#{");
const QString closeMark = QStringLiteral("}#");
const QString blockStart = QStringLiteral("Начало блока");

bool isNumber(const QVariant &value)
{
    // Compared as QMetaType ids because QVariant::Type has no enumerator for float. Booleans and
    // dates do not count as numbers and so end up quoted in a formula.
    const int type = int(value.type());
    return type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
           || type == QMetaType::ULongLong || type == QMetaType::Double || type == QMetaType::Float;
}

// A value as it stands inside a formula: a number as it is, anything else
// as a quoted text literal.
QString formulaLiteral(const QVariant &value)
{
    if (isNumber(value))
        return value.toString();
    // Inner quotes are doubled: a"b becomes "a""b", and an invalid value becomes "", an empty text
    // literal.
    return QLatin1Char('"') + value.toString().replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString valueText(const QVariant &value, bool asFormulaLiteral)
{
    return asFormulaLiteral ? formulaLiteral(value) : value.toString();
}

// The request alias inside "Начало блока(...)": after the first "(" up to
// the next ")".
QString blockAlias(const QString &comment)
{
    const int open = comment.indexOf(QLatin1Char('('));
    if (open < 0)
        return QString();
    // "Начало блока(orders)" gives "orders"; without the closing bracket the rest of the comment
    // is the alias.
    const int close = comment.indexOf(QLatin1Char(')'), open + 1);
    return close < 0 ? comment.mid(open + 1) : comment.mid(open + 1, close - open - 1);
}

// Guards a text the scan writes into a cell, since replaceEverywhere reads that cell again and
// would take "#{" or "@name" inside the data for a placeholder. Other types pass unchanged, so a
// number stays a number; unshieldAll undoes the guard.
QVariant shield(const QVariant &value)
{
    return value.type() == QVariant::String ? QVariant(shieldText(value.toString())) : value;
}

QVariantList rowsOf(const QVariantMap &instance)
{
    // A missing or non-list "queryResult" gives an empty list, the same as a query that returned
    // no rows.
    return instance.value(QStringLiteral("queryResult")).toList();
}

} // namespace

// The tests run in order of size, encoding, DTD and XML parsing, and the first that fails supplies
// the message. reason may be null and is left untouched on success.
bool checkPart(const QByteArray &xml, QString *reason)
{
    OutsideXml::Error error;
    OutsideXml::Limits limits;
    // The fillers' readers take prefixes as they stand.
    limits.namespaceProcessing = false;
    limits.maxSize = MaxPartSize;
    // The fillers read and write the parts as UTF-8: a part that is not
    // (a byte of no character, one cut short at the end, which the reader
    // leaves unread) would be written back as another text.
    QTextCodec::ConverterState state;
    // The decoded text is thrown away; the call serves to fill state with the counts of invalid
    // and unfinished bytes. An oversized part is not decoded at all.
    if (xml.size() <= MaxPartSize)
        QTextCodec::codecForMib(106)->toUnicode(xml.constData(), xml.size(), &state);
    if (xml.size() > MaxPartSize)
        error.message = QStringLiteral("часть больше %1 байт").arg(MaxPartSize);
    else if (state.invalidChars > 0 || state.remainingChars > 0)
        error.message = QStringLiteral("текст не в кодировке UTF-8");
    else if (OutsideXml::declaresDtd(xml, false))
        error.message = OutsideXml::dtdRefusedMessage();
    else if (OutsideXml::check(xml, &error, limits))
        return true;
    // The messages set here carry no line number, so a position is appended when the parser has
    // reported one.
    if (reason)
        *reason = error.line > 0
                      ? QStringLiteral("%1 (строка %2, позиция %3)").arg(error.message).arg(error.line).arg(error.column)
                      : error.message;
    return false;
}

QStringList typeTextParts(const QString &text)
{
    QStringList parts;
    QString part;
    const int n = text.size();
    for (int i = 0; i < n;) {
        if (text.at(i) == QLatin1Char('\\')) {
            int run = 0;
            while (i < n && text.at(i) == QLatin1Char('\\')) {
                ++run;
                ++i;
            }
            // Backslashes are special just before a "#"; elsewhere, as in C:\dir, the whole run is
            // kept as it is.
            if (i < n && text.at(i) == QLatin1Char('#')) {
                // Half the run is the text; an odd one escapes the "#".
                part += QString(run / 2, QLatin1Char('\\'));
                if (run % 2 == 1) {
                    part += QLatin1Char('#');
                    ++i;
                }
            } else {
                part += QString(run, QLatin1Char('\\'));
            }
            // After an even run, i still stands on the "#", and the next turn of the loop splits
            // there.
            continue;
        }
        if (text.at(i) == QLatin1Char('#')) {
            parts << part;
            part.clear();
        } else {
            part += text.at(i);
        }
        ++i;
    }
    parts << part;
    return parts;
}

// The inverse of typeTextParts: joins the parts with "#" and escapes so that splitting the result
// gives the same parts again.
QString typeText(const QStringList &parts)
{
    QString out;
    for (int p = 0; p < parts.size(); ++p) {
        const QString &part = parts.at(p);
        const bool followed = p + 1 < parts.size();
        int run = 0;
        for (const QChar c : part) {
            if (c == QLatin1Char('\\')) {
                ++run;
                out += c;
                continue;
            }
            if (c == QLatin1Char('#')) {
                // The run is already in out once; adding it again doubles it, and the escaping
                // backslash makes the count odd. A part a\#b is written a\\\#b, which reads back
                // as one backslash and a plain "#".
                out += QString(run, QLatin1Char('\\'));
                out += QLatin1String("\\#");
            } else {
                out += c;
            }
            run = 0;
        }
        if (followed) {
            out += QString(run, QLatin1Char('\\'));
            out += QLatin1Char('#');
        }
    }
    return out;
}

// True when the request belongs to the rows its ancestors currently stand on: the chain is checked
// up to a head, then the key in the parent's current row is compared with the request's
// headRequestValue. The output arguments are also written when the answer is false, so they mean
// something only after true.
bool searchActualRequest(const QVariantList &requestsList, const QVariantMap &request, QString &requestUuid,
                         QVariant &parentKeyValue)
{
    bool ok = true;
    const QVariant parentUuid = request.value(QStringLiteral("parentUuid"));
    const QVariantMap *parent = nullptr;
    QVariantMap found;
    for (const QVariant &element : requestsList) {
        const QVariantMap candidate = element.toMap();
        if (candidate.value(QStringLiteral("uuid")) == parentUuid) {
            // A copy outside the loop, because parent must still point at something once candidate
            // is gone.
            found = candidate;
            parent = &found;
            break;
        }
    }
    if (parent) {
        if (!parent->value(QStringLiteral("is_head")).toBool())
            ok = searchActualRequest(requestsList, *parent, requestUuid, parentKeyValue);
        // A parent whose block has not been reached has cursor 0 and counts as standing on its
        // first row.
        int current = parent->value(QStringLiteral("current_row")).toInt();
        if (current <= 0)
            current = 1;
        const QVariantList rows = rowsOf(*parent);
        // A cursor outside the parent's rows matches no child.
        parentKeyValue = current <= rows.size()
                             ? rows.at(current - 1).toMap().value(request.value(QStringLiteral("alias_key_head")).toString())
                             : QVariant();
        // Set after the recursion, which wrote the ancestors' uuids here, so the request's own
        // uuid is what remains.
        requestUuid = request.value(QStringLiteral("uuid")).toString();
    }
    // Keys are compared as text, so the number 7 matches "7". An invalid key matches nothing, not
    // even an empty headRequestValue.
    return ok && parentKeyValue.isValid()
           && parentKeyValue.toString() == request.value(QStringLiteral("headRequestValue")).toString();
}

// Resolves "#{key}#" from values and "@name" from names in one pass from left to right. Inserted
// text is not scanned again, so an "@" inside a value stays as data. Unknown placeholders are
// copied unchanged.
QString replaceInText(const QString &text, const QVariantMap &values, const QVariantMap &names, QVariant *whole,
                      bool asFormulaLiterals)
{
    QString out;
    int i = 0;
    int resolved = 0;
    QVariant last;
    bool onlyPlaceholder = true;
    while (i < text.size()) {
        if (text.midRef(i, 2) == openMark) {
            const int close = text.indexOf(closeMark, i + 2);
            // An unknown key skips just one character, so a later mark still gets its chance: in
            // "#{a #{b.c}#" the key "a #{b.c" fails, and b.c is then found on its own.
            if (close > 0) {
                const QString key = text.mid(i + 2, close - i - 2);
                const auto value = values.constFind(key);
                if (value != values.cend()) {
                    out += valueText(value.value(), asFormulaLiterals);
                    last = value.value();
                    ++resolved;
                    i = close + 2;
                    continue;
                }
            }
        } else if (text.at(i) == QLatin1Char('@') && !names.isEmpty()) {
            // The longest matching name wins: with names "sum" and "sumTotal", "@sumTotal" takes
            // the second instead of "sum" followed by "Total".
            QString best;
            for (auto name = names.cbegin(); name != names.cend(); ++name)
                if (name.key().size() > best.size() && text.midRef(i + 1, name.key().size()) == name.key())
                    best = name.key();
            if (!best.isEmpty()) {
                out += valueText(names.value(best), asFormulaLiterals);
                last = names.value(best);
                ++resolved;
                i += 1 + best.size();
                continue;
            }
        }
        onlyPlaceholder = false;
        out += text.at(i);
        ++i;
    }
    // whole carries the typed value when the text is exactly one placeholder, so the caller can
    // store a number as a number. For "No. #{a.b}#" it is set invalid, and the returned text is to
    // be used.
    if (whole)
        *whole = resolved == 1 && onlyPlaceholder ? last : QVariant();
    return out;
}

// ---- the Excel filler ------------------------------------------------------------------------------

namespace {

// The state of one fill: the loaded sheet, and references to the caller's context, error list and
// request list, which must outlive it. Cursor changes land in the caller's own list.
struct XlsxRun
{
    XlsxSheetModel sheet;
    FillContext &context;
    QStringList &errors;
    QVariantList &requests;

    // context.requestsList is dereferenced here, so it must be set before construction.
    XlsxRun(FillContext &c, QStringList &e) : context(c), errors(e), requests(*c.requestsList) {}

    // The instance a block starting with this alias is bound to: a head
    // instance of the alias, or a child one that belongs to the current
    // rows of its ancestors. -1 when none.
    int blockInstance(const QString &alias, QString &blockUuid)
    {
        for (int i = 0; i < requests.size(); ++i) {
            const QVariantMap instance = requests.at(i).toMap();
            if (instance.value(QStringLiteral("alias")).toString() != alias)
                continue;
            // The first fitting instance in list order wins. A head needs no ancestor check, and
            // blockUuid is not written for it.
            if (instance.value(QStringLiteral("is_head")).toBool())
                return i;
            QVariant parentKey;
            // Several child instances may share an alias. The uuid stored here lets scanCell pick
            // the one this block was bound to.
            if (searchActualRequest(requests, instance, blockUuid, parentKey))
                return i;
        }
        return -1;
    }

    // Fills the placeholders of one cell of a block row from the current
    // rows of the instances.
    void scanCell(int row, int column, const QString &blockUuid)
    {
        const bool formula = sheet.cellHasFormula(row, column);
        const QString text = sheet.cellText(row, column);
        if (!text.contains(openMark))
            return;
        QString out;
        int i = 0;
        bool changed = false;
        QVariant single;
        int resolved = 0;
        bool onlyPlaceholder = true;
        while (i < text.size()) {
            const int open = text.indexOf(openMark, i);
            if (open < 0) {
                out += text.midRef(i);
                if (i < text.size())
                    onlyPlaceholder = false;
                break;
            }
            if (open > i)
                onlyPlaceholder = false;
            out += text.midRef(i, open - i);
            const int close = text.indexOf(closeMark, open + 2);
            const QString inner = close < 0 ? text.mid(open + 2) : text.mid(open + 2, close - open - 2);
            const int after = close < 0 ? text.size() : close + 2;
            // Used after an error: copies everything from the open mark on as it stands and ends
            // the scan of the cell. Placeholders filled before that point stay filled.
            auto leaveRest = [&]() {
                out += text.midRef(open);
                onlyPlaceholder = false;
                i = text.size();
            };
            if (!inner.contains(QLatin1Char('.'))) {
                errors << QStringLiteral("Невалидная структура плейсхолдера %1 строка %2\n").arg(inner).arg(row);
                leaveRest();
                break;
            }
            const QString alias = inner.section(QLatin1Char('.'), 0, 0);
            const QString columnName = inner.section(QLatin1Char('.'), 1, 1);
            int bound = -1;
            for (int k = 0; k < requests.size(); ++k) {
                const QVariantMap instance = requests.at(k).toMap();
                // Head instances can be used from any block, child instances just within the block
                // bound to their uuid.
                if (instance.value(QStringLiteral("alias")).toString() == alias
                    && (instance.value(QStringLiteral("is_head")).toBool()
                        || instance.value(QStringLiteral("uuid")).toString() == blockUuid)) {
                    bound = k;
                    break;
                }
            }
            if (bound < 0) {
                errors << QStringLiteral("Не найден запрос для плейсхолдера %1.%2 строка %3\n").arg(alias, columnName).arg(row);
                leaveRest();
                break;
            }
            const QVariantMap instance = requests.at(bound).toMap();
            const QVariantList rows = rowsOf(instance);
            // The first row stands for the columns of the whole result.
            if (rows.isEmpty() || !rows.first().toMap().contains(columnName)) {
                errors << QStringLiteral("Невалидный плейсхолдер с именем %1.%2 строка %3\n").arg(alias, columnName).arg(row);
                leaveRest();
                break;
            }
            const int current = instance.value(QStringLiteral("current_row")).toInt();
            // section() above drops a third part, so the placeholder is rebuilt and compared:
            // "#{orders.sum.x}#" differs from "#{orders.sum}#" and is left alone.
            if (current < 1 || current > rows.size() || close < 0
                || text.mid(open, after - open) != QStringLiteral("#{%1.%2}#").arg(alias, columnName)) {
                // No row of the instance is being filled here (a head
                // request whose block has not come yet: the sheet-wide pass
                // fills it), or a placeholder with a third part: left.
                out += text.midRef(open, after - open);
                onlyPlaceholder = false;
                i = after;
                continue;
            }
            const QVariant value = shield(rows.at(current - 1).toMap().value(columnName));
            out += valueText(value, formula);
            single = value;
            ++resolved;
            changed = true;
            i = after;
        }
        // A cell where nothing was filled is not rewritten, even if an error was noted for it.
        if (!changed)
            return;
        if (formula)
            sheet.setCellFormula(row, column, out);
        else if (resolved == 1 && onlyPlaceholder)
            sheet.setCellValue(row, column, single);
        else
            sheet.setCellValue(row, column, out);
    }

    // Walks the rows the sheet has (not every number up to its last row:
    // a template may name row 1,048,576), filling blocks as it meets their
    // marks. False when the copies of the blocks would grow the sheet past
    // its last row.
    bool scanRows(QString *failure)
    {
        // Kept by hand as rows are copied and deleted. For a block on rows 5 to 7 with three query
        // rows and lastRow 10, row 5 takes query row 1 and lastRow becomes 13, the copy at row 8
        // takes the second and makes it 16, and the copy at row 11 takes the third without a
        // further copy.
        int lastRow = sheet.lastRow();
        int row = 0;
        while (lastRow > 0) {
            row = sheet.nextRow(row);
            if (row <= 0 || row > lastRow)
                break;
            if (context.progress)
                context.progress(row);
            const QString comment = sheet.commentText(row, 1);
            QString blockUuid;
            if (comment.startsWith(blockStart)) {
                const QString alias = blockAlias(comment);
                const int index = blockInstance(alias, blockUuid);
                if (index < 0)
                    break;  // a block of no instance ends the scan
                QVariantMap instance = requests.at(index).toMap();
                const int size = rowsOf(instance).size();
                int current = instance.value(QStringLiteral("current_row")).toInt();
                // A cursor on the last row starts over, so a child block met again under another
                // parent row begins at its first row: with size 3 it goes 1, 2, 3, 1.
                if (current == size)
                    current = 0;
                ++current;
                instance.insert(QStringLiteral("current_row"), current);
                // instance is a copy; the moved cursor must be stored back for scanCell and
                // searchActualRequest to see it.
                requests[index] = instance;
                if (current < size || size == 0) {
                    // The end mark is looked for among the comments, not
                    // through the rows (which would bring back the rows put
                    // aside below an earlier block).
                    const int found = sheet.commentRowBelow(row, lastRow, QStringLiteral("Конец блока(%1)").arg(alias));
                    const int blockEnd = found > 0 ? found : -1;
                    // Without an end mark nothing is copied or deleted, and the block's first row
                    // is handled once where it stands.
                    if (blockEnd > 0) {
                        const int height = blockEnd - row + 1;
                        if (size == 0) {
                            sheet.deleteRows(row, blockEnd);
                            lastRow -= height;
                            // Stepping back lets nextRow find the row that has moved up into this
                            // place.
                            --row;
                            continue;
                        }
                        if (lastRow > XlsxSheetModel::MaxRow - height) {
                            *failure = QStringLiteral("заполненный лист длиннее %1 строк").arg(XlsxSheetModel::MaxRow);
                            return false;
                        }
                        // Must come before the start mark is cleared and the cells are filled, so
                        // that the copy still has both its mark and its placeholders for the next
                        // query row.
                        sheet.copyRowsBelow(row, blockEnd);
                        lastRow += height;
                    }
                }
            }
            // The delete mark, then the cells of a block's first row.
            if (sheet.cellText(row, 1) == QStringLiteral("#{УДАЛ}#") && !sheet.cellHasFormula(row, 1)) {
                sheet.deleteRows(row, row);
                --lastRow;
                --row;
            } else if (sheet.commentText(row, 1).startsWith(blockStart)) {
                sheet.clearComment(row, 1);
                const QList<int> columns = sheet.columns(row);
                for (const int column : columns)
                    scanCell(row, column, blockUuid);
            }
        }
        return true;
    }

    // Must run after replaceEverywhere, or restored "#" and "@" signs would be read as
    // placeholders. Shielded cells hold text, so writing them back as text loses no number.
    void unshieldAll()
    {
        const auto cells = sheet.cells();
        for (const auto &at : cells) {
            const QString text = sheet.cellText(at.first, at.second);
            if (!text.contains(shieldedHash) && !text.contains(shieldedAt))
                continue;
            if (sheet.cellHasFormula(at.first, at.second))
                sheet.setCellFormula(at.first, at.second, unshieldText(text));
            else
                sheet.setCellValue(at.first, at.second, unshieldText(text));
        }
    }

    // The head instances' first rows and the parameters over the whole
    // sheet, in one pass per cell.
    void replaceEverywhere(const QVariantList &resultsList)
    {
        QVariantMap values;
        for (const QVariant &element : resultsList) {
            if (context.progress)
                context.progress(-1);
            const QVariantMap instance = element.toMap();
            const QVariantList rows = rowsOf(instance);
            // Child instances and empty results add no keys; their placeholders stay as they are.
            if (!instance.value(QStringLiteral("is_head")).toBool() || rows.isEmpty())
                continue;
            const QString alias = instance.value(QStringLiteral("alias")).toString();
            const QVariantMap first = rows.first().toMap();
            for (auto column = first.cbegin(); column != first.cend(); ++column) {
                // Alias "doc" with column "sum" gives the key "doc.sum", and for an amount column
                // also "doc.sum$" with the amount in words. A later instance with the same alias
                // and column replaces the earlier value.
                values.insert(QStringLiteral("%1.%2").arg(alias, column.key()), column.value());
                if (context.isAmountColumn && context.isAmountColumn(instance, column.key()))
                    values.insert(QStringLiteral("%1.%2$").arg(alias, column.key()),
                                  amountInWords(column.value()));
            }
        }
        // Parameters go in last, so one named like an "alias.column" key takes precedence. They
        // are in both maps because they can be written as "#{name}#" and as "@name".
        for (auto parameter = context.paramsViews.cbegin(); parameter != context.paramsViews.cend(); ++parameter)
            values.insert(parameter.key(), parameter.value().toString());
        QVariantMap names;
        for (auto parameter = context.paramsViews.cbegin(); parameter != context.paramsViews.cend(); ++parameter)
            names.insert(parameter.key(), parameter.value().toString());
        const auto cells = sheet.cells();
        for (const auto &at : cells) {
            const int row = at.first;
            const int column = at.second;
            const QString text = sheet.cellText(row, column);
            if (!text.contains(openMark) && !text.contains(QLatin1Char('@')))
                continue;
            const bool formula = sheet.cellHasFormula(row, column);
            QVariant whole;
            const QString out = replaceInText(text, values, names, &whole, formula);
            if (out == text)
                continue;
            if (formula)
                sheet.setCellFormula(row, column, out);
            else
                sheet.setCellValue(row, column, whole.isValid() ? whole : QVariant(out));
        }
    }
};

} // namespace

// Overwrites fileName with the filled sheet. Bad placeholders are gathered in errors and do not
// stop the fill; false with failure set means that loading, growing or saving the sheet failed.
bool fillXlsx(const QString &fileName, const QVariantList &resultsList, FillContext &context, QStringList *errors,
              QString *failure)
{
    QStringList found;
    QVariantList none;
    if (!context.requestsList)
        context.requestsList = &none;
    XlsxRun run(context, found);
    if (!run.sheet.load(fileName, failure))
        return false;
    // scanRows writes its message without testing the pointer, so it gets a local string, and the
    // caller's failure may be null.
    QString tooLong;
    if (!run.scanRows(&tooLong)) {
        if (failure)
            *failure = tooLong;
        return false;
    }
    // Comes after the scan: it knows just the first row of each head result and would put that row
    // into every copy of a block.
    run.replaceEverywhere(resultsList);
    run.unshieldAll();
    // The block marks have done their work: the filled sheet keeps only
    // the comments of its own.
    run.sheet.removeComments([](const QString &text) {
        // Start marks can still be present when the scan ended early at a block without an
        // instance; end marks are not cleared by the scan at all.
        return text.startsWith(blockStart) || text.contains(QStringLiteral("Конец блока("));
    });
    if (errors)
        *errors = found;
    return run.sheet.save(fileName, failure);
}

} // namespace templatefill
