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


// The document's text while blocks are filled: a gap buffer, so that the
// edits, which come down the document with the blocks, cost what they
// change and not the document after them. Before the gap is `front`, after
// it `back` from `backAt` on (what lies before backAt is room for the gap
// to move back into).
class GapText
{
public:
    explicit GapText(const QString &text) : back(text) {}

    int size() const { return front.size() + back.size() - backAt; }
    QChar at(int i) const { return i < front.size() ? front.at(i) : back.at(backAt + i - front.size()); }

    void moveGap(int p)
    {
        p = std::max(0, std::min(p, size()));
        if (p > front.size()) {
            const int d = p - front.size();
            front.append(back.constData() + backAt, d);
            backAt += d;
        } else if (p < front.size()) {
            const int d = front.size() - p;
            if (d > backAt) {
                // No room before the rest: made anew with room enough for
                // the front twice over.
                const int room = 2 * front.size() + 1024;
                QString grown(room, QChar());
                grown += QStringView(front).mid(p);
                grown += QStringView(back).mid(backAt);
                back = grown;
                backAt = room;
            } else {
                backAt -= d;
                std::copy(front.constData() + p, front.constData() + front.size(), back.data() + backAt);
            }
            front.truncate(p);
        }
    }

    // The first place of text at or after from (and before limit when one
    // is given); -1 when there is none.
    int indexOf(const QString &text, int from, int limit = -1)
    {
        moveGap(from);
        const int found = limit < 0 ? back.indexOf(text, backAt) - backAt
                                    : back.midRef(backAt, std::max(0, limit - front.size())).indexOf(text);
        return found < 0 ? -1 : found + front.size();
    }

    // Whether text stands at p.
    bool startsAt(int p, QLatin1String text) const
    {
        if (p < 0 || p + text.size() > size())
            return false;
        for (int i = 0; i < text.size(); ++i)
            if (at(p + i) != QLatin1Char(text.data()[i]))
                return false;
        return true;
    }

    QString mid(int p, int n)
    {
        moveGap(p);
        return back.mid(backAt, n);
    }

    void replace(int p, int n, const QString &text)
    {
        moveGap(p);
        backAt += std::min(n, back.size() - backAt);
        front += text;
    }

    QString text()
    {
        moveGap(size());
        return front;
    }

private:
    QString front;
    QString back;
    int backAt = 0;
};

// Whether an element <name ...> opens at p ("<name" and then a blank, ">"
// or "/").
bool opensAt(const GapText &xml, int p, QLatin1String open)
{
    if (!xml.startsAt(p, open) || p + open.size() >= xml.size())
        return false;
    const QChar next = xml.at(p + open.size());
    return next.isSpace() || next == QLatin1Char('>') || next == QLatin1Char('/');
}

// The element <name ...>...</name> (same name not nested) around pos:
// [start, end). (-1, -1) when pos lies in none. The nearest opening before
// pos whose element (openings of the same name inside counted, the next
// opening looked for only up to the next closing) ends after pos.
QPair<int, int> elementAround(GapText &xml, int pos, const QString &name)
{
    const QString openText = QLatin1Char('<') + name;
    const QByteArray openLatin = openText.toLatin1();
    const QLatin1String open(openLatin.constData(), openLatin.size());
    const QString close = QStringLiteral("</%1>").arg(name);
    // The next opening after i, before limit; -1 when there is none.
    const auto nextOpen = [&](int i, int limit) {
        for (int at = xml.indexOf(openText, i, limit); at >= 0; at = xml.indexOf(openText, at + 1, limit))
            if (opensAt(xml, at, open))
                return at;
        return -1;
    };
    int from = std::min(pos, xml.size() - 1);
    while (from >= 0) {
        int start = from;
        while (start >= 0 && !(xml.at(start) == QLatin1Char('<') && opensAt(xml, start, open)))
            --start;
        if (start < 0)
            return {-1, -1};
        // Its end, with elements of the same name inside counted.
        int depth = 0;
        int i = start;
        int end = -1;
        while (i < xml.size()) {
            const int nextClose = xml.indexOf(close, i + 1);
            if (nextClose < 0)
                break;
            const int inner = nextOpen(i + 1, nextClose);
            if (inner >= 0) {
                ++depth;
                i = inner;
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

const QString startMark = QStringLiteral("<w:commentRangeStart w:id=\"");
const QString endMark = QStringLiteral("<w:commentRangeEnd w:id=\"");

struct Docx
{
    QVector<QPair<QString, QByteArray>> files;
    QString document;
    QMap<QString, QString> comments;  // id -> text
    int nextId = 0;
    // Ids whose end mark the document holds (as far as it is known: a
    // deleted block may take one with it).
    QSet<QString> withEnd;
    // Comments taken out: their marks and elements go in one pass at the
    // end (taken out at once, each walked the whole document again).
    QSet<QString> removed;

    // The comments part as the text before its first comment and then each
    // comment with the text after it; a copy goes right after its comment.
    struct Element
    {
        QString id;
        QString xml;
        QString after;
    };
    QString commentsHead;
    std::list<Element> elements;
    QHash<QString, std::list<Element>::iterator> firstElement;
    bool hasComments = false;

    bool load(const QString &fileName, QString *failure)
    {
        if (!UnZip::readFiles(fileName, &files, UnZip::Limits::forTemplate())) {
            if (failure)
                *failure = QStringLiteral("файл %1 не является документом docx (архив не читается)").arg(fileName);
            return false;
        }
        bool found = false;
        QString commentsXml;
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
                hasComments = true;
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
        int position = 0;
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const QString gap = commentsXml.mid(position, match.capturedStart() - position);
            if (elements.empty())
                commentsHead = gap;
            else
                elements.back().after = gap;
            elements.push_back(Element{match.captured(1), match.captured(0), QString()});
            if (!firstElement.contains(match.captured(1)))
                firstElement.insert(match.captured(1), std::prev(elements.end()));
            position = match.capturedEnd();
            QString plain;
            auto texts = text.globalMatch(match.captured(2));
            while (texts.hasNext())
                plain += xmlUnescape(texts.next().captured(1));
            comments.insert(match.captured(1), plain);
            nextId = std::max(nextId, match.captured(1).toInt() + 1);
        }
        if (elements.empty())
            commentsHead = commentsXml.mid(position);
        else
            elements.back().after = commentsXml.mid(position);
        for (int at = document.indexOf(endMark); at >= 0; at = document.indexOf(endMark, at + 1)) {
            const int from = at + endMark.size();
            const int quote = document.indexOf(QLatin1Char('"'), from);
            if (quote > from)
                withEnd.insert(document.mid(from, quote - from));
        }
        return true;
    }

    // A copy of a block with its comment under a new id.
    QString copyWithNewComment(const QString &block, const QString &id)
    {
        const QString newId = QString::number(nextId++);
        QString copy = block;
        copy.replace(QStringLiteral("w:id=\"%1\"").arg(id), QStringLiteral("w:id=\"%1\"").arg(newId));
        comments.insert(newId, comments.value(id));
        if (copy.contains(endMark + newId + QLatin1Char('"')))
            withEnd.insert(newId);
        const auto source = firstElement.constFind(id);
        if (source != firstElement.cend()) {
            QString copied = source.value()->xml;
            copied.replace(QStringLiteral("w:id=\"%1\"").arg(id), QStringLiteral("w:id=\"%1\"").arg(newId));
            const auto placed = elements.insert(std::next(source.value()), Element{newId, copied, source.value()->after});
            source.value()->after.clear();
            firstElement.insert(newId, placed);
        }
        return copy;
    }

    void removeComment(const QString &id)
    {
        removed.insert(id);
        comments.remove(id);
    }

    // Takes the comments removed out of the document (their range marks
    // and the run of their reference, or the bare reference when it stands
    // in no run) and out of the comments part, in one pass.
    void dropRemoved()
    {
        if (removed.isEmpty())
            return;
        const QString rangePrefix = QStringLiteral("<w:commentRange");
        const QString reference = QStringLiteral("<w:commentReference w:id=\"");
        const QString runOpen = QStringLiteral("<w:r>");
        const QString runClose = QStringLiteral("</w:r>");
        // The id of a mark whose id starts at from, and the end of the mark
        // ("/>" after blanks); -1 when it is no whole mark.
        const auto markEnd = [this](int from, QString *id) {
            const int quote = document.indexOf(QLatin1Char('"'), from);
            if (quote < 0)
                return -1;
            *id = document.mid(from, quote - from);
            int i = quote + 1;
            while (i < document.size() && document.at(i).isSpace())
                ++i;
            return document.midRef(i, 2) == QLatin1String("/>") ? i + 2 : -1;
        };
        QVector<QPair<int, int>> cuts;
        int regionOpen = -1;  // the first "<w:r>" after the last "</w:r>"
        // References removed after it: their run goes when the region
        // closes, each bare mark when it does not.
        QVector<QPair<int, int>> inRun;
        for (int i = document.indexOf(QLatin1Char('<')); i >= 0; i = document.indexOf(QLatin1Char('<'), i + 1)) {
            if (document.midRef(i, runClose.size()) == runClose) {
                if (!inRun.isEmpty())
                    cuts.append({regionOpen, i + runClose.size()});
                regionOpen = -1;
                inRun.clear();
                continue;
            }
            if (document.midRef(i, runOpen.size()) == runOpen) {
                if (regionOpen < 0)
                    regionOpen = i;
                continue;
            }
            QString id;
            if (document.midRef(i, reference.size()) == reference) {
                const int end = markEnd(i + reference.size(), &id);
                if (end < 0 || !removed.contains(id))
                    continue;
                if (regionOpen >= 0) {
                    inRun.append({i, end});
                } else {
                    // A reference before any run of its region: the bare
                    // mark, unless a run after it in the region is cut.
                    cuts.append({i, end});
                }
                continue;
            }
            if (document.midRef(i, rangePrefix.size()) == rangePrefix) {
                const QStringRef kind = document.midRef(i + rangePrefix.size(), 5);
                const int idFrom = kind.startsWith(QLatin1String("Start")) ? i + rangePrefix.size() + 5
                                   : kind.startsWith(QLatin1String("End"))  ? i + rangePrefix.size() + 3
                                                                            : -1;
                if (idFrom < 0 || document.midRef(idFrom, 7) != QLatin1String(" w:id=\""))
                    continue;
                const int end = markEnd(idFrom + 7, &id);
                if (end >= 0 && removed.contains(id))
                    cuts.append({i, end});
            }
        }
        cuts += inRun;
        std::sort(cuts.begin(), cuts.end());
        QString out;
        out.reserve(document.size());
        int position = 0;
        for (const auto &cut : qAsConst(cuts)) {
            if (cut.first >= position)
                out += document.midRef(position, cut.first - position);
            position = std::max(position, cut.second);
        }
        out += document.midRef(position);
        document = out;
    }

    QString commentsXml() const
    {
        QString out = commentsHead;
        for (const Element &element : elements) {
            if (!removed.contains(element.id))
                out += element.xml;
            out += element.after;
        }
        return out;
    }

    bool save(const QString &fileName, QString *failure)
    {
        for (auto &file : files) {
            if (file.first == QLatin1String("word/document.xml"))
                file.second = document.toUtf8();
            else if (file.first == QLatin1String("word/comments.xml"))
                file.second = commentsXml().toUtf8();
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
// runs), its plain breaks as line ends, replaced and put into its first
// run, each line end a break again.
QString fillParagraphs(const QString &xml, const QVariantMap &values, const QVariantMap &names, bool shield)
{
    static const QRegularExpression paragraph(QStringLiteral("<w:p[\\s>].*?</w:p>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    // A text of a run, or a plain line break between texts (one of a value
    // filled before, or the template's own): the break is a line end of
    // the joined text, so a later pass puts it back where it stood.
    // A tab, a typed break (page, column), a symbol or a hyphen of the
    // paragraph is kept as a mark of the joined text and goes back where
    // it stood, not after the whole new text.
    static const QRegularExpression text(
        QStringLiteral("(<w:t(?:\\s[^>]*)?>)(.*?)(</w:t>)|<w:br\\s*/>|<w:cr\\s*/>"
                       "|<w:tab\\s*/>|<w:br\\s[^>]*/>|<w:sym\\s[^>]*/>|<w:(?:noBreak|soft)Hyphen\\s*/>"),
        QRegularExpression::DotMatchesEverythingOption);
    // The mark is a control character, which no value written keeps (the
    // escape drops it): the values' own are taken out first.
    const QChar kept(0x01);
    const QVariantMap *given = &values;
    QVariantMap cleaned;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.value().type() != QVariant::String || !it.value().toString().contains(kept))
            continue;
        if (given == &values) {
            cleaned = values;
            given = &cleaned;
        }
        cleaned.insert(it.key(), it.value().toString().remove(kept));
    }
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
        bool anyText = false;
        QStringList marks;
        while (texts.hasNext()) {
            runs << texts.next();
            const QRegularExpressionMatch &run = runs.last();
            const bool isText = run.capturedStart(1) >= 0;
            anyText = anyText || isText;
            if (isText) {
                joined += xmlUnescape(run.captured(2)).remove(kept);
            } else if (run.captured(0).startsWith(QLatin1String("<w:br")) && !run.captured(0).contains(QLatin1Char('='))) {
                joined += QLatin1Char('\n');
            } else if (run.captured(0).startsWith(QLatin1String("<w:cr"))) {
                joined += QLatin1Char('\n');
            } else {
                joined += kept;
                marks << run.captured(0);
            }
        }
        if (!anyText || (!joined.contains(QStringLiteral("#{")) && !joined.contains(QLatin1Char('@')))) {
            out += body;
            continue;
        }
        QVariantMap shown = *given;
        if (shield)
            for (auto it = shown.begin(); it != shown.end(); ++it)
                it.value() = shieldText(it.value().toString());
        const QString replaced = replaceInText(joined, shown, names);
        if (replaced == joined) {
            out += body;
            continue;
        }
        // The new text in the first text of a run, the other texts emptied
        // and the breaks taken out (from the end, so the positions stay
        // right). A line end of the text is a break of the run: inside a
        // text element Word and LibreOffice show it as a blank, and a
        // value's lines ran into one.
        QString lines = replaced;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QString firstContent;
        const QStringList pieces = lines.split(kept);
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0 && i - 1 < marks.size())
                firstContent += QStringLiteral("</w:t>") + marks.at(i - 1) + QStringLiteral("<w:t xml:space=\"preserve\">");
            firstContent += xmlEscape(pieces.at(i))
                                .replace(QLatin1Char('\n'), QStringLiteral("</w:t><w:br/><w:t xml:space=\"preserve\">"));
        }
        int first = 0;
        while (runs.at(first).capturedStart(1) < 0)
            ++first;
        for (int i = runs.size() - 1; i >= 0; --i) {
            const QRegularExpressionMatch &run = runs.at(i);
            if (run.capturedStart(1) < 0) {
                body.remove(run.capturedStart(), run.capturedLength());
                continue;
            }
            const QString content = i == first ? firstContent : QString();
            const QString openTag = i == first ? QStringLiteral("<w:t xml:space=\"preserve\">") : run.captured(1);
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

    // Block cycles, in document order: each takes the first start mark at
    // or after the last block's start whose comment is a block's (the
    // marks before it are of comments done or of no block).
    GapText text(docx.document);
    docx.document.clear();
    int floor = 0;
    bool blocksDone = false;
    for (int cycle = 0; cycle <= MaxDocxBlockFills; ++cycle) {
        if (context.progress)
            context.progress(-1);
        QString id;
        int best = -1;
        for (int at = text.indexOf(startMark, floor); at >= 0; at = text.indexOf(startMark, at + 1)) {
            const int from = at + startMark.size();
            const int quote = text.indexOf(QStringLiteral("\""), from);
            if (quote < 0)
                break;
            const QString candidate = text.mid(from, quote - from);
            const auto comment = docx.comments.constFind(candidate);
            if (comment != docx.comments.cend() && comment.value().startsWith(blockStart)) {
                best = at;
                id = candidate;
                break;
            }
        }
        if (id.isEmpty()) {
            blocksDone = true;
            break;
        }
        if (cycle == MaxDocxBlockFills)
            break;
        const QString comment = docx.comments.value(id);
        const bool rowBlock = comment.startsWith(blockStart + QLatin1Char('#'));
        const bool deleteEmpty = comment.startsWith(blockStart + QStringLiteral("#-")) || comment.startsWith(blockStart + QLatin1Char('-'));
        int endMarker = -1;
        if (docx.withEnd.contains(id)) {
            const QString mark = endMark + id + QLatin1Char('"');
            // Its end mark comes after its start but for a damaged document.
            endMarker = text.indexOf(mark, best);
            if (endMarker < 0)
                endMarker = text.indexOf(mark, 0, best);
        }
        const QString unit = rowBlock ? QStringLiteral("w:tr") : QStringLiteral("w:p");
        QPair<int, int> first = elementAround(text, best, unit);
        QPair<int, int> last = elementAround(text, endMarker >= 0 ? endMarker : best, unit);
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

        const int open = comment.indexOf(QLatin1Char('('));
        const int close = comment.indexOf(QLatin1Char(')'), open + 1);
        const QString alias = open < 0 ? QString() : comment.mid(open + 1, close < 0 ? -1 : close - open - 1);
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
        if (rows.isEmpty()) {
            if (repeat && deleteEmpty)
                text.replace(blockFrom, blockTo - blockFrom, QString());
            docx.removeComment(id);
            continue;
        }
        const QString block = text.mid(blockFrom, blockTo - blockFrom);
        const QString copy = repeat ? docx.copyWithNewComment(block, id) : QString();
        // The current row, its amounts in words and the row letter.
        QVariantMap values;
        const QVariantMap row = rows.at(current - 1).toMap();
        for (auto column = row.cbegin(); column != row.cend(); ++column) {
            values.insert(QStringLiteral("%1.%2").arg(alias, column.key()),
                          context.documentText ? QVariant(context.documentText(instance, column.key(), column.value()))
                                               : column.value());
            if (context.isAmountColumn && context.isAmountColumn(instance, column.key()))
                values.insert(QStringLiteral("%1.%2$").arg(alias, column.key()), amountInWords(column.value()));
        }
        values.insert(QStringLiteral("&"), rowLetters(current));
        text.replace(blockFrom, blockTo - blockFrom, fillParagraphs(block, values, QVariantMap(), true) + copy);
        docx.removeComment(id);
    }
    if (!blocksDone) {
        // Written as it stands, the document would lack the rows past the
        // last fill and say nothing of them.
        if (failure)
            *failure = QStringLiteral("блоки документа требуют больше %1 заполнений").arg(MaxDocxBlockFills);
        return false;
    }
    docx.document = text.text();
    docx.dropRemoved();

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
