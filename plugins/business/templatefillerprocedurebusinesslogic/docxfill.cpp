// The Word filler of the template executor: works on word/document.xml and
// word/comments.xml of the document's zip archive.

#include "templatefill.h"

#include "templatefill_p.h"

#include "templatewords.h"
#include "unzip.h"
#include "zip.h"

#include <QRegularExpression>
#include <QSet>

namespace templatefill {

namespace {

const QString blockStart = QStringLiteral("Начало блока");


// The element <name ...>...</name> (same name not nested) around pos:
// [start, end). (-1, -1) when pos lies in none.
QPair<int, int> elementAround(const QString &xml, int pos, const QString &name)
{
    const QRegularExpression open(QStringLiteral("<%1[\\s>/]").arg(QRegularExpression::escape(name)));
    const QString close = QStringLiteral("</%1>").arg(name);
    int from = pos;
    while (from >= 0) {
        const int start = xml.lastIndexOf(open, from);
        if (start < 0)
            return {-1, -1};
        // Its end, with elements of the same name inside counted.
        int depth = 0;
        int i = start;
        int end = -1;
        while (i < xml.size()) {
            const QRegularExpressionMatch nextOpen = open.match(xml, i + 1);
            const int nextClose = xml.indexOf(close, i + 1);
            if (nextClose < 0)
                break;
            if (nextOpen.hasMatch() && nextOpen.capturedStart() < nextClose) {
                ++depth;
                i = nextOpen.capturedStart();
                continue;
            }
            if (depth == 0) {
                end = nextClose + close.size();
                break;
            }
            --depth;
            i = nextClose;
        }
        if (end > pos)
            return {start, end};
        from = start - 1;
    }
    return {-1, -1};
}

struct Docx
{
    QVector<QPair<QString, QByteArray>> files;
    QString document;
    QString commentsXml;
    QMap<QString, QString> comments;  // id -> text
    int nextId = 0;

    bool load(const QString &fileName, QString *failure)
    {
        if (!UnZip::readFiles(fileName, &files)) {
            if (failure)
                *failure = QStringLiteral("файл %1 не является документом docx (архив не читается)").arg(fileName);
            return false;
        }
        bool found = false;
        for (const auto &file : qAsConst(files)) {
            const bool isDocument = file.first == QLatin1String("word/document.xml");
            if (!isDocument && file.first != QLatin1String("word/comments.xml"))
                continue;
            // The parts come from outside: refused unless they pass the
            // outside-XML rules, before any text of theirs is worked on.
            QString reason;
            if (!checkPart(file.second, &reason)) {
                if (failure)
                    *failure = QStringLiteral("часть %1 документа отклонена: %2").arg(file.first, reason);
                return false;
            }
            if (isDocument) {
                document = QString::fromUtf8(file.second);
                found = true;
            } else {
                commentsXml = QString::fromUtf8(file.second);
            }
        }
        if (!found) {
            if (failure)
                *failure = QStringLiteral("в документе нет части word/document.xml");
            return false;
        }
        static const QRegularExpression comment(QStringLiteral("<w:comment\\b[^>]*\\bw:id=\"(\\d+)\"[^>]*>(.*?)</w:comment>"),
                                                QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression text(QStringLiteral("<w:t(?:\\s[^>]*)?>(.*?)</w:t>"),
                                             QRegularExpression::DotMatchesEverythingOption);
        auto matches = comment.globalMatch(commentsXml);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            QString plain;
            auto texts = text.globalMatch(match.captured(2));
            while (texts.hasNext())
                plain += xmlUnescape(texts.next().captured(1));
            comments.insert(match.captured(1), plain);
            nextId = std::max(nextId, match.captured(1).toInt() + 1);
        }
        return true;
    }

    int markerPosition(const QString &id) const
    {
        return document.indexOf(QStringLiteral("<w:commentRangeStart w:id=\"%1\"").arg(id));
    }

    // A copy of a block with its comment under a new id.
    QString copyWithNewComment(const QString &block, const QString &id)
    {
        const QString newId = QString::number(nextId++);
        QString copy = block;
        copy.replace(QStringLiteral("w:id=\"%1\"").arg(id), QStringLiteral("w:id=\"%1\"").arg(newId));
        comments.insert(newId, comments.value(id));
        const QRegularExpression element(
            QStringLiteral("<w:comment\\b[^>]*\\bw:id=\"%1\"[^>]*>.*?</w:comment>").arg(id),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = element.match(commentsXml);
        if (match.hasMatch()) {
            QString copied = match.captured(0);
            copied.replace(QStringLiteral("w:id=\"%1\"").arg(id), QStringLiteral("w:id=\"%1\"").arg(newId));
            commentsXml.insert(match.capturedEnd(0), copied);
        }
        return copy;
    }

    // Takes a comment out of the document (its range marks and the run of
    // its reference) and out of the comments part.
    void removeComment(const QString &id)
    {
        document.remove(QRegularExpression(QStringLiteral("<w:commentRange(Start|End) w:id=\"%1\"\\s*/>").arg(id)));
        document.remove(QRegularExpression(
            QStringLiteral("<w:r>(?:(?!</w:r>).)*<w:commentReference w:id=\"%1\"\\s*/>(?:(?!</w:r>).)*</w:r>").arg(id),
            QRegularExpression::DotMatchesEverythingOption));
        document.remove(QRegularExpression(QStringLiteral("<w:commentReference w:id=\"%1\"\\s*/>").arg(id)));
        commentsXml.remove(QRegularExpression(
            QStringLiteral("<w:comment\\b[^>]*\\bw:id=\"%1\"[^>]*>.*?</w:comment>").arg(id),
            QRegularExpression::DotMatchesEverythingOption));
        comments.remove(id);
    }

    bool save(const QString &fileName, QString *failure)
    {
        for (auto &file : files) {
            if (file.first == QLatin1String("word/document.xml"))
                file.second = document.toUtf8();
            else if (file.first == QLatin1String("word/comments.xml"))
                file.second = commentsXml.toUtf8();
        }
        if (Zip::writeFiles(fileName, files))
            return true;
        if (failure)
            *failure = QStringLiteral("не удалось записать файл %1").arg(fileName);
        return false;
    }
};

// Replaces the placeholders of every paragraph of xml in one pass: the
// text of a paragraph's runs is joined (Word splits a placeholder over
// runs), replaced and put into its first run.
QString fillParagraphs(const QString &xml, const QVariantMap &values, const QVariantMap &names, bool shield)
{
    static const QRegularExpression paragraph(QStringLiteral("<w:p[\\s>].*?</w:p>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression text(QStringLiteral("(<w:t(?:\\s[^>]*)?>)(.*?)(</w:t>)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString out;
    int position = 0;
    auto paragraphs = paragraph.globalMatch(xml);
    while (paragraphs.hasNext()) {
        const QRegularExpressionMatch p = paragraphs.next();
        out += xml.midRef(position, p.capturedStart() - position);
        position = p.capturedEnd();
        QString body = p.captured(0);
        QString joined;
        QVector<QRegularExpressionMatch> runs;
        auto texts = text.globalMatch(body);
        while (texts.hasNext()) {
            runs << texts.next();
            joined += xmlUnescape(runs.last().captured(2));
        }
        if (runs.isEmpty() || (!joined.contains(QStringLiteral("#{")) && !joined.contains(QLatin1Char('@')))) {
            out += body;
            continue;
        }
        QVariantMap shown = values;
        if (shield)
            for (auto it = shown.begin(); it != shown.end(); ++it)
                it.value() = shieldText(it.value().toString());
        const QString replaced = replaceInText(joined, shown, names);
        if (replaced == joined) {
            out += body;
            continue;
        }
        // The new text in the first run, the other runs emptied (from the
        // end, so the positions stay right).
        for (int i = runs.size() - 1; i >= 0; --i) {
            const QRegularExpressionMatch &run = runs.at(i);
            const QString content = i == 0 ? xmlEscape(replaced) : QString();
            const QString openTag = i == 0 ? QStringLiteral("<w:t xml:space=\"preserve\">") : run.captured(1);
            body.replace(run.capturedStart(), run.capturedLength(), openTag + content + run.captured(3));
        }
        out += body;
    }
    out += xml.midRef(position);
    return out;
}

QVariantList rowsOf(const QVariantMap &instance)
{
    return instance.value(QStringLiteral("queryResult")).toList();
}

} // namespace

bool fillDocx(const QString &fileName, const QVariantMap &replaceMap, FillContext &context, QString *failure)
{
    Docx docx;
    if (!docx.load(fileName, failure))
        return false;
    QVariantList none;
    QVariantList &requests = context.requestsList ? *context.requestsList : none;

    // Block cycles, in document order.
    int floor = -1;
    for (int cycle = 0; cycle < 100000; ++cycle) {
        if (context.progress)
            context.progress(-1);
        QString id;
        int best = -1;
        for (auto it = docx.comments.cbegin(); it != docx.comments.cend(); ++it) {
            if (!it.value().startsWith(blockStart))
                continue;
            const int position = docx.markerPosition(it.key());
            if (position >= 0 && position >= floor && (best < 0 || position < best)) {
                best = position;
                id = it.key();
            }
        }
        if (id.isEmpty())
            break;
        const QString text = docx.comments.value(id);
        const bool rowBlock = text.startsWith(blockStart + QLatin1Char('#'));
        const bool deleteEmpty = text.startsWith(blockStart + QStringLiteral("#-")) || text.startsWith(blockStart + QLatin1Char('-'));
        const int endMarker = docx.document.indexOf(QStringLiteral("<w:commentRangeEnd w:id=\"%1\"").arg(id));
        const QString unit = rowBlock ? QStringLiteral("w:tr") : QStringLiteral("w:p");
        QPair<int, int> first = elementAround(docx.document, best, unit);
        QPair<int, int> last = elementAround(docx.document, endMarker >= 0 ? endMarker : best, unit);
        if (first.first < 0 && !rowBlock) {
            // A range that starts between paragraphs starts at its mark.
            first = {best, best};
        }
        if (first.first < 0 || last.first < 0 || last.second < first.first) {
            docx.removeComment(id);
            continue;
        }
        const int blockFrom = first.first;
        const int blockTo = std::max(first.second, last.second);
        floor = blockFrom;

        const int open = text.indexOf(QLatin1Char('('));
        const int close = text.indexOf(QLatin1Char(')'), open + 1);
        const QString alias = open < 0 ? QString() : text.mid(open + 1, close < 0 ? -1 : close - open - 1);
        int bound = -1;
        for (int i = 0; i < requests.size() && !alias.isEmpty(); ++i) {
            const QVariantMap instance = requests.at(i).toMap();
            if (instance.value(QStringLiteral("alias")).toString() != alias)
                continue;
            QString uuid;
            QVariant key;
            if (instance.value(QStringLiteral("is_head")).toBool() || searchActualRequest(requests, instance, uuid, key)) {
                bound = i;
                break;
            }
        }
        if (bound < 0) {
            docx.removeComment(id);
            continue;
        }
        QVariantMap instance = requests.at(bound).toMap();
        const QVariantList rows = rowsOf(instance);
        int current = instance.value(QStringLiteral("current_row")).toInt();
        if (current >= rows.size())
            current = 0;
        ++current;
        instance.insert(QStringLiteral("current_row"), current);
        requests[bound] = instance;
        const bool repeat = current < rows.size() || rows.isEmpty();
        const QString block = docx.document.mid(blockFrom, blockTo - blockFrom);
        if (rows.isEmpty()) {
            if (repeat && deleteEmpty)
                docx.document.remove(blockFrom, blockTo - blockFrom);
            docx.removeComment(id);
            continue;
        }
        QString filled = block;
        if (repeat)
            docx.document.insert(blockTo, docx.copyWithNewComment(block, id));
        // The current row, its amounts in words and the row letter.
        QVariantMap values;
        const QVariantMap row = rows.at(current - 1).toMap();
        for (auto column = row.cbegin(); column != row.cend(); ++column) {
            values.insert(QStringLiteral("%1.%2").arg(alias, column.key()), column.value());
            if (context.isAmountColumn && context.isAmountColumn(instance, column.key()))
                values.insert(QStringLiteral("%1.%2$").arg(alias, column.key()), moneyInWords(column.value().toDouble()));
        }
        values.insert(QStringLiteral("&"), rowLetters(current));
        filled = fillParagraphs(filled, values, QVariantMap(), true);
        docx.document.replace(blockFrom, blockTo - blockFrom, filled);
        docx.removeComment(id);
    }

    // The whole document: the map, the parameters' "@" marks, then the
    // requests' placeholders that are left.
    QVariantMap values = replaceMap;
    for (auto it = context.paramsViews.cbegin(); it != context.paramsViews.cend(); ++it)
        values.insert(it.key(), it.value().toString());
    QSet<QString> aliases;
    for (const QVariant &element : qAsConst(requests))
        aliases.insert(element.toMap().value(QStringLiteral("alias")).toString());
    docx.document = fillParagraphs(docx.document, values, context.paramsViews, false);
    static const QRegularExpression leftover(QStringLiteral("#\\{([^}#.]+)\\.[^}]*\\}#"));
    QVariantMap empty;
    auto found = leftover.globalMatch(docx.document);
    while (found.hasNext()) {
        const QRegularExpressionMatch match = found.next();
        if (aliases.contains(match.captured(1)))
            empty.insert(xmlUnescape(match.captured(0)).mid(2).chopped(2), QString());
    }
    if (!empty.isEmpty())
        docx.document = fillParagraphs(docx.document, empty, QVariantMap(), false);
    docx.document = unshieldText(docx.document);

    // Check boxes named after a key of the map.
    for (auto it = replaceMap.cbegin(); it != replaceMap.cend(); ++it) {
        const QString name = QString(it.key()).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QRegularExpression field(
            QStringLiteral("(<w:ffData>(?:(?!</w:ffData>).)*<w:name w:val=\"%1\"\\s*/>(?:(?!</w:ffData>).)*<w:checkBox>)"
                           "((?:(?!</w:checkBox>).)*)(</w:checkBox>)")
                .arg(QRegularExpression::escape(xmlEscape(name))),
            QRegularExpression::DotMatchesEverythingOption);
        const QVariant value = it.value();
        const bool checked = value.type() == QVariant::String
                                 ? (value.toString() == QLatin1String("1") || value.toString().toLower() == QLatin1String("true"))
                                 : value.toBool();
        QRegularExpressionMatch match = field.match(docx.document);
        while (match.hasMatch()) {
            QString inner = match.captured(2);
            inner.remove(QRegularExpression(QStringLiteral("<w:checked(\\s[^>]*)?/>")));
            inner.remove(QRegularExpression(QStringLiteral("<w:default(\\s[^>]*)?/>")));
            inner += QStringLiteral("<w:default w:val=\"%1\"/>").arg(checked ? 1 : 0);
            if (checked)
                inner += QStringLiteral("<w:checked/>");
            const QString replacement = match.captured(1) + inner + match.captured(3);
            docx.document.replace(match.capturedStart(), match.capturedLength(), replacement);
            match = field.match(docx.document, match.capturedStart() + replacement.size());
        }
    }
    return docx.save(fileName, failure);
}

} // namespace templatefill
