// Pictures and rich texts read within bounds (see boundedimage.h).

#include "boundedimage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <memory>
#include <vector>

namespace BoundedImage {

namespace {

// A caller with no interest in the reason passes a null status.
void tell(Status *status, Status value)
{
    if (status)
        *status = value;
}

// The one place a picture is decoded: after its declared size passed.
QImage decode(QImageReader &reader, const QSize &box, Status *status)
{
    // Asked before the size, so that bytes no handler knows come out as Damaged, while a known
    // format with a refused or unknown size comes out as TooLarge.
    if (!reader.canRead()) {
        tell(status, Status::Damaged);
        return QImage();
    }
    const QSize size = reader.size();
    if (!size.isValid() || !allowedSize(size)) {
        tell(status, Status::TooLarge);
        return QImage();
    }
    // The scaled size works only if set before read(). An invalid box, the default, means full
    // size. Whole-number scaling can lose a side: 8000 x 2 into 400 x 400 gives 400 x 0, which
    // expandedTo turns into 400 x 1.
    if (box.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) {
        tell(status, Status::Damaged);
        return QImage();
    }
    tell(status, Status::Read);
    return image;
}

QImage readBytes(const QByteArray &bytes, const char *format, const QSize &box, Status *status)
{
    if (bytes.isEmpty()) {
        tell(status, Status::Empty);
        return QImage();
    }
    // The reader only borrows the buffer, so the buffer is declared first and destroyed last.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    return decode(reader, box, status);
}

QImage blank()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// The bounds are inclusive: 20000 x 2000 is exactly 40,000,000 pixels and passes, 20000 x 2001
// fails by its area and 20001 x 1 by its side. A zero or negative side fails too.
bool allowedSize(const QSize &size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= maxSide && size.height() <= maxSide
           && qint64(size.width()) * size.height() <= maxPixels;
}

QImage read(const QByteArray &bytes, const char *format, Status *status)
{
    return readBytes(bytes, format, QSize(), status);
}

QImage readScaled(const QByteArray &bytes, const QSize &box, const char *format, Status *status)
{
    return readBytes(bytes, format, box, status);
}

QImage readFile(const QString &path, Status *status, const QSize &box)
{
    QFile file(path);
    // Keeps out directories, devices and pipes, where an open or a read could wait without end. A
    // name starting with ':' is a Qt resource and skips the test; a missing one fails at open()
    // instead. Both report Empty.
    if (!path.startsWith(QLatin1Char(':')) && !QFileInfo(path).isFile()) {
        tell(status, Status::Empty);
        return QImage();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        tell(status, Status::Empty);
        return QImage();
    }
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    return decode(reader, box, status);
}

QImage readDataUrl(const QUrl &url, Status *status, const QSize &box)
{
    // Leaves header, comma and payload, as in image/png;base64,... Percent signs are decoded
    // before the base64, because its '+', '/' and '=' may arrive as %2B, %2F and %3D.
    const QByteArray whole =
        QByteArray::fromPercentEncoding(url.url(QUrl::FullyEncoded | QUrl::RemoveScheme).toLatin1());
    const int comma = whole.indexOf(',');
    if (comma < 0) {
        tell(status, Status::Damaged);
        return QImage();
    }
    // Lower case, so that ";BASE64" counts too. The media type is not used: readBytes gets no
    // format and the content decides.
    const QByteArray header = whole.left(comma).trimmed().toLower();
    QByteArray payload = whole.mid(comma + 1);
    // fromBase64 skips characters outside its alphabet instead of failing, so a garbled payload is
    // noticed only when it is decoded as a picture.
    if (header.endsWith(";base64"))
        payload = QByteArray::fromBase64(payload);
    return readBytes(payload, nullptr, box, status);
}

// Sorts a name into a data URL or a path. The path stays empty for what is not accepted, such as
// an http: name, and that ends as the blank picture. The result is never null, and the reason for
// a refusal is dropped.
QImage richTextImage(const QUrl &name, const QUrl &base, const QSize &box)
{
    QImage image;
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        image = readDataUrl(name, nullptr, box);
    } else {
        QString path;
        if (name.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0) {
            path = QLatin1Char(':') + name.path();
        } else if (name.scheme().isEmpty() && name.path().startsWith(QLatin1Char(':'))) {
            path = name.path();
        } else {
            const QUrl resolved = name.isRelative() && base.isValid() ? base.resolved(name) : name;
            if (resolved.isLocalFile())
                path = resolved.toLocalFile();
            else if (resolved.scheme().isEmpty())
                path = resolved.path();
        }
        if (!path.isEmpty())
            image = readFile(path, nullptr, box);
    }
    return image.isNull() ? blank() : image;
}

} // namespace BoundedImage

// Takes over images only; style sheets and other types keep Qt's behaviour. No box is passed, so
// pictures keep their own size. A refused picture is stored as its blank and is not tried again
// either.
QVariant BoundedTextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QTextDocument::loadResource(type, name);
    const QImage image = BoundedImage::richTextImage(name, baseUrl());
    // Kept, so that a layout or a paint does not read it again.
    addResource(type, name, image);
    return image;
}

namespace BoundedRichText {

namespace {

// These elements have no closing tag. Left on the stack of nesting, forty br in a row would look
// like forty levels.
bool isVoid(const QString &tag)
{
    static const QStringList names{
        QStringLiteral("area"),  QStringLiteral("base"), QStringLiteral("br"),    QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),   QStringLiteral("img"),   QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"), QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),  QStringLiteral("!doctype")};
    return names.contains(tag);
}

// These may leave out their closing tag. Without this rule a list of 100 unclosed li would count
// as 100 levels.
bool endsAtNextOfItsKind(const QString &tag)
{
    static const QStringList names{QStringLiteral("li"), QStringLiteral("p"),  QStringLiteral("td"),
                                   QStringLiteral("th"), QStringLiteral("tr"), QStringLiteral("dt"),
                                   QStringLiteral("dd"), QStringLiteral("option")};
    return names.contains(tag);
}

// One tag at html[at] == '<': its lower-case name, whether it closes, whether
// it closes itself, and the index after its '>' (html.size() when it has
// none). A comment's name is "!--".
struct Tag
{
    QString name;
    bool closing = false;
    bool selfClosing = false;
    int end = 0;
};

// The end always lies past at, so a loop that goes on from it advances. An unclosed comment, tag
// or quote takes in the rest of the text.
Tag readTag(const QString &html, int at)
{
    Tag tag;
    const int size = html.size();
    if (html.midRef(at, 4) == QLatin1String("<!--")) {
        tag.name = QStringLiteral("!--");
        const int close = html.indexOf(QLatin1String("-->"), at + 4);
        tag.end = close < 0 ? size : close + 3;
        return tag;
    }
    int i = at + 1;
    if (i < size && html.at(i) == QLatin1Char('/')) {
        tag.closing = true;
        ++i;
    }
    const int nameStart = i;
    while (i < size && !html.at(i).isSpace() && html.at(i) != QLatin1Char('>') && html.at(i) != QLatin1Char('/'))
        ++i;
    tag.name = html.mid(nameStart, i - nameStart).toLower();
    // Quoted attribute values may hold '>'.
    QChar quote;
    while (i < size) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            tag.selfClosing = i > at + 1 && html.at(i - 1) == QLatin1Char('/');
            tag.end = i + 1;
            return tag;
        }
        ++i;
    }
    tag.end = size;
    return tag;
}

// A '<' before a space, a digit or the end of the text is plain text, as in "a < b" or "1<2".
bool isTagStart(const QString &html, int at)
{
    if (at + 1 >= html.size())
        return false;
    const QChar next = html.at(at + 1);
    return next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!');
}

} // namespace

// Keeps a stack of open elements and remembers its greatest height. For div, p, p, /div the
// heights are 1, 2, 2 (the second p replaces the first) and 0, so the result is 2. Stopping past
// limit also keeps the stack short, and with it the search made for each closing tag.
int nesting(const QString &html, int limit)
{
    std::vector<QString> open;
    int deepest = 0;
    const int size = html.size();
    int i = 0;
    while (i < size) {
        const int at = html.indexOf(QLatin1Char('<'), i);
        if (at < 0)
            break;
        if (!isTagStart(html, at)) {
            i = at + 1;
            continue;
        }
        const Tag tag = readTag(html, at);
        i = tag.end;
        if (tag.name.isEmpty() || tag.name.startsWith(QLatin1Char('!')) || tag.name.startsWith(QLatin1Char('?')))
            continue;
        if (tag.closing) {
            // A closing tag ends the nearest open element of its name and all that was opened
            // inside it. One that matches nothing is ignored and lowers no count.
            for (int k = int(open.size()) - 1; k >= 0; --k) {
                if (open[size_t(k)] == tag.name) {
                    open.resize(size_t(k));
                    break;
                }
            }
            continue;
        }
        if (tag.selfClosing || isVoid(tag.name))
            continue;
        if (endsAtNextOfItsKind(tag.name) && !open.empty() && open.back() == tag.name)
            open.pop_back();
        open.push_back(tag.name);
        deepest = qMax(deepest, int(open.size()));
        if (deepest > limit)
            return deepest;
        if (tag.name == QLatin1String("style") || tag.name == QLatin1String("script")) {
            // Their text is no markup.
            const int close = html.indexOf(QStringLiteral("</") + tag.name, i, Qt::CaseInsensitive);
            // Goes on at the closing tag, not past it, so that the loop reads it and takes the
            // element off the stack.
            i = close < 0 ? size : close;
        }
    }
    return deepest;
}

// The character after "<li" has to end the name, so link is not counted. A text that stops right
// after "<li" counts as if '>' followed.
int listItems(const QString &html, int limit)
{
    int count = 0;
    const int size = html.size();
    for (int at = html.indexOf(QLatin1Char('<')); at >= 0 && at + 3 <= size; at = html.indexOf(QLatin1Char('<'), at + 1)) {
        if (at + 3 > size || html.at(at + 1).toLower() != QLatin1Char('l') || html.at(at + 2).toLower() != QLatin1Char('i'))
            continue;
        const QChar after = at + 3 < size ? html.at(at + 3) : QLatin1Char('>');
        if (after.isSpace() || after == QLatin1Char('>') || after == QLatin1Char('/'))
            if (++count > limit)
                break;
    }
    return count;
}

// The length is tested first because it costs nothing and keeps both scans to at most 262,144
// characters; each scan also stops just past its own limit.
bool withinBounds(const QString &html)
{
    return html.size() <= maxChars && nesting(html) <= maxNesting && listItems(html) <= maxListItems;
}

QString plainText(const QString &html)
{
    static const QHash<QString, QChar> entities{
        {QStringLiteral("amp"), QLatin1Char('&')},   {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},    {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("nbsp"), QChar(0x00a0)}};
    QString text;
    text.reserve(qMin(html.size(), 1 << 20));
    bool space = false;
    // White space is only noted, and written as one space before the next visible character. Runs
    // fold into one and none is left at either end: "  a   b " gives "a b". A no-break space is
    // kept as a character of its own.
    const auto put = [&text, &space](QChar c) {
        if (c.isSpace() && c != QChar(0x00a0)) {
            space = !text.isEmpty();
            return;
        }
        if (space)
            text += QLatin1Char(' ');
        space = false;
        text += c;
    };
    const int size = html.size();
    int i = 0;
    while (i < size) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<') && isTagStart(html, i)) {
            const Tag tag = readTag(html, i);
            i = tag.end;
            if (tag.closing)
                continue;
            if (tag.name == QLatin1String("img")) {
                put(QChar::ObjectReplacementCharacter);
            } else if (tag.name == QLatin1String("br") || tag.name == QLatin1String("p")
                       || tag.name == QLatin1String("li") || tag.name == QLatin1String("tr")
                       || tag.name == QLatin1String("div")) {
                // Keeps words apart: without it "one", br, "two" would read "onetwo".
                space = !text.isEmpty();
            } else if (!tag.selfClosing
                       && (tag.name == QLatin1String("style") || tag.name == QLatin1String("script")
                           || tag.name == QLatin1String("head") || tag.name == QLatin1String("title"))) {
                const int close = html.indexOf(QStringLiteral("</") + tag.name, i, Qt::CaseInsensitive);
                i = close < 0 ? size : close;
            }
            continue;
        }
        if (c == QLatin1Char('&')) {
            // An entity's name is short: look no further (a text of many
            // '&' without ';' stays linear).
            int semicolon = -1;
            for (int k = i + 1; k < size && k <= i + 10; ++k) {
                if (html.at(k) == QLatin1Char(';')) {
                    semicolon = k;
                    break;
                }
            }
            // A name has 1 to 9 characters here; "&;" and longer names stay as written.
            if (semicolon > i + 1) {
                const QString name = html.mid(i + 1, semicolon - i - 1);
                bool ok = false;
                uint code = 0;
                if (name.startsWith(QLatin1Char('#')))
                    code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                      : name.mid(1).toUInt(&ok, 10);
                // #65 and #x41 both give A. Code 0 and codes past the end of Unicode are not
                // decoded and stay visible as written. A code above 0xffff becomes two QChars,
                // hence the loop.
                if (ok && code > 0 && code <= 0x10ffff) {
                    const QString decoded = QString::fromUcs4(&code, 1);
                    for (const QChar d : decoded)
                        put(d);
                    i = semicolon + 1;
                    continue;
                }
                const auto found = entities.constFind(name);
                if (found != entities.constEnd()) {
                    put(found.value());
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        // Also reached by a '<' or '&' that began nothing, which then counts as one character of
        // text.
        put(c);
        ++i;
    }
    return text;
}

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Cut before it is escaped, so that no escape sequence is split; the result can therefore be
    // longer than maxToolTipChars. Text that Qt does not take for rich is returned whole above.
    return Qt::convertFromPlainText(text.left(maxToolTipChars));
}

// Works on a clone, so document itself stays unchanged. One walk collects the new formats, a
// second applies them, and a third strips the backgrounds of frames and cells before the HTML is
// written.
QString toolTipHtml(const QTextDocument &document)
{
    // Every picture of the tool tip together holds at most this many bytes of
    // PNG, and at most this many different pictures are shown; the others
    // are a blank picture.
    constexpr int maxPictures = 16;
    constexpr int maxPictureBytes = 2 * 1024 * 1024;
    const QSize box(toolTipImageSide, toolTipImageSide);

    std::unique_ptr<QTextDocument> copy(document.clone());
    const QUrl base = document.baseUrl();
    QHash<QString, QString> made; // name -> data URL
    int pictureBytes = 0;
    const auto blankUrl = [] {
        static const QString url = [] {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImage image(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            image.save(&buffer, "PNG");
            return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        }();
        return url;
    };
    // Each remembered name is read once, however often the text shows it; a picture that became
    // blank is remembered too. Names past maxPictures are not remembered, but they cost no
    // reading.
    const auto picture = [&](const QString &name, QSize *size) {
        const auto found = made.constFind(name);
        QImage image;
        QString url;
        if (found != made.constEnd()) {
            url = found.value();
        } else if (made.size() >= maxPictures) {
            url = blankUrl();
        } else {
            image = BoundedImage::richTextImage(QUrl(name), base, box);
            if (image.width() > box.width() || image.height() > box.height())
                image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            const QString base64 = QString::fromLatin1(png.toBase64());
            // The sum counts base64 text, where 3 bytes of PNG take 4 characters, so the limit is
            // reached at about 1.5 MB of PNG. A picture that does not fit adds nothing, and a
            // smaller one after it may still fit.
            if (pictureBytes + base64.size() > maxPictureBytes) {
                url = blankUrl();
            } else {
                pictureBytes += base64.size();
                url = QStringLiteral("data:image/png;base64,") + base64;
            }
            made.insert(name, url);
        }
        if (size)
            *size = image.size();
        return url;
    };

    struct Change
    {
        int start;
        int end;
        QTextCharFormat format;
    };
    // Gathered first, because setting a format can split or merge the fragments being walked.
    // Formats do not alter the text, so the stored positions still hold when they are applied.
    std::vector<Change> changes;
    std::vector<std::pair<int, QTextBlockFormat>> blockChanges;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (blockFormat.hasProperty(QTextFormat::BackgroundImageUrl)) {
            blockFormat.clearProperty(QTextFormat::BackgroundImageUrl);
            blockChanges.emplace_back(block.position(), blockFormat);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            bool changed = false;
            if (format.hasProperty(QTextFormat::BackgroundImageUrl)) {
                format.clearProperty(QTextFormat::BackgroundImageUrl);
                changed = true;
            }
            if (format.isImageFormat()) {
                QTextImageFormat image = format.toImageFormat();
                QSize size;
                image.setName(picture(image.name(), &size));
                // A width or height given larger than the box is brought
                // into it, the proportion kept.
                const double width = image.width();
                const double height = image.height();
                // A side not given is 0 and has no say. With a box of 400, 800 x 200 gives 2.0 and
                // becomes 400 x 100; a width of 1000 alone gives 2.5 and becomes 400.
                const double larger = qMax(width / box.width(), height / box.height());
                if (larger > 1.0) {
                    if (width > 0)
                        image.setWidth(width / larger);
                    if (height > 0)
                        image.setHeight(height / larger);
                }
                format = image;
                changed = true;
            }
            if (changed)
                changes.push_back({fragment.position(), fragment.position() + fragment.length(), format});
        }
    }
    QTextCursor cursor(copy.get());
    for (const Change &change : changes) {
        cursor.setPosition(change.start);
        cursor.setPosition(change.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
    for (const auto &change : blockChanges) {
        cursor.setPosition(change.first);
        cursor.setBlockFormat(change.second);
    }
    // Frames (the body, tables) and table cells may name a background too.
    std::vector<QTextFrame *> frames{copy->rootFrame()};
    // Tables are frames too, so the walk down from the root frame meets both.
    while (!frames.empty()) {
        QTextFrame *frame = frames.back();
        frames.pop_back();
        QTextFrameFormat frameFormat = frame->frameFormat();
        if (frameFormat.hasProperty(QTextFormat::BackgroundImageUrl)) {
            frameFormat.clearProperty(QTextFormat::BackgroundImageUrl);
            frame->setFrameFormat(frameFormat);
        }
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            for (int row = 0; row < table->rows(); ++row) {
                for (int column = 0; column < table->columns(); ++column) {
                    QTextTableCell cell = table->cellAt(row, column);
                    QTextCharFormat cellFormat = cell.format();
                    // cellAt gives the same cell for every place it spans, so it is handled only
                    // at its own first place.
                    if (cell.row() == row && cell.column() == column
                        && cellFormat.hasProperty(QTextFormat::BackgroundImageUrl)) {
                        cellFormat.clearProperty(QTextFormat::BackgroundImageUrl);
                        cell.setFormat(cellFormat);
                    }
                }
            }
        }
        for (QTextFrame *child : frame->childFrames())
            frames.push_back(child);
    }
    return copy->toHtml();
}

} // namespace BoundedRichText
