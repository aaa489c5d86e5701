#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// The filling of office templates from a tree of request instances: the
// placeholders "#{<request>.<column>}#", "#{<request>.<column>$}#" (the
// amount in words), "#{<parameter>}#" and "@<parameter>", the delete mark
// "#{УДАЛ}#", and blocks of rows bound to a request and repeated once per
// row of its instance.
//
// An inserted value is never read again for placeholders: a value that
// looks like a placeholder is written as it is.
namespace templatefill {

// Whether a child instance belongs to the current rows of its ancestors
// (its "headRequestValue" equals the link column of its parent's current
// row, and the parent is current itself, up to a head instance). Sets
// requestUuid to the instance's "uuid" when its parent is found, and
// parentKeyValue to the link value of the parent's current row.
bool searchActualRequest(const QVariantList &requestsList, const QVariantMap &request, QString &requestUuid,
                         QVariant &parentKeyValue);

// The type text of a template parameter, "<type>#<value>#<options>": its
// parts and the text made of them. A "#" inside a part is written "\\#",
// and the backslashes right before a "#" or at the end of a part followed
// by another are doubled, so that a value round-trips whatever it holds;
// a text without a backslash before a "#" (every text written before this
// form) reads as it did, split at every "#".
QStringList typeTextParts(const QString &text);
QString typeText(const QStringList &parts);

// What a filler needs of its caller.
struct FillContext
{
    // The flat list of instances; the fillers move their "current_row".
    QVariantList *requestsList = nullptr;
    // Parameter alias to the display text of its value.
    QVariantMap paramsViews;
    // Whether a column of an instance holds an amount of money.
    std::function<bool(const QVariantMap &instance, const QString &column)> isAmountColumn;
    // The text a document shows for a value of a column of an instance
    // (the Word filler; the values as they are when not set).
    std::function<QString(const QVariantMap &instance, const QString &column, const QVariant &value)> documentText;
    // Called once per row and per phase step (the wait dialog's refresh).
    std::function<void(int row)> progress;
};

// Replaces the placeholders of a text in one pass from left to right:
// "#{key}#" where values has the key, "@name" where names has the name
// (the longest name that matches). Texts that stand for nothing stay.
// When the whole text is one resolved placeholder, *whole gets its value
// (its type kept).
QString replaceInText(const QString &text, const QVariantMap &values, const QVariantMap &names,
                      QVariant *whole = nullptr, bool asFormulaLiterals = false);

// The Excel filler: the first sheet of the workbook at fileName is filled
// in place. errors gets the placeholders that could not be resolved
// ("Невалидная структура плейсхолдера %1 строка %2\n", ...). False with the
// reason in failure when the workbook cannot be read or written.
bool fillXlsx(const QString &fileName, const QVariantList &resultsList, FillContext &context, QStringList *errors,
              QString *failure);

// The Word filler: the document at fileName is filled in place. Blocks are
// Word comments whose text begins with "Начало блока": "Начало блока#"
// marks table rows, any other a run of paragraphs; "-" after the mark
// ("Начало блока#-", "Начало блока-") deletes the block when its instance
// has no rows. Inside a block the current row's values, the amounts in
// words and the row letter "#{&}#" are filled; then replaceMap (the first
// rows of the instances, the parameters), the "@" marks of the parameters,
// and check-box form fields named after a replaceMap key ("." written as
// "_") over the whole document; placeholders of the requests that are left
// are emptied. Block comments are removed. False with the reason in
// failure when the document cannot be read or written, or when its blocks
// take more than MaxDocxBlockFills fills (one per row put into a block).
constexpr int MaxDocxBlockFills = 100000;
bool fillDocx(const QString &fileName, const QVariantMap &replaceMap, FillContext &context, QString *failure);

} // namespace templatefill
