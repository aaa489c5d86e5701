#include "command.h"

#include "base64text.h"

#include "log.h"
#include "logmask.h"
#include "outsidestream.h"
#include "systemutils.h"
#include "xmltext.h"

#include <QBuffer>
#include <QDataStream>
#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstring>

QMutex CommandQueue::queue_mutex;

namespace {

const QString cmdTag = QStringLiteral("cmd");
const QString bodyTag = QStringLiteral("body");
const QString paramTag = QStringLiteral("param");

void logNotCmd(const QByteArray &data)
{
    ZV_LOG(Log::NetError) << "Command::Error parse cmd" << QString::fromUtf8(data) << "error: it's not cmd!";
}

// Commands carry no document type declaration: one could declare entities
// that a short line expands into gigabytes.
void logDtd()
{
    ZV_LOG(Log::NetError) << "Command::Error parse cmd, a document type declaration is refused";
}

void logBroken(const QXmlStreamReader &r)
{
    ZV_LOG(Log::NetError) << "Command::Error parse cmd" << r.errorString() << "at line" << r.lineNumber()
                          << "column" << r.columnNumber();
}

// A text XML cannot hold (XmlText: a C0 control but tab, line feed and
// carriage return, U+FFFE, U+FFFF, a surrogate without its pair) travels
// escaped: each character it cannot hold, and each backslash, as a
// backslash and four hexadecimal digits of the UTF-16 unit. Qt's writer
// dropped such characters without a word, and a lone surrogate made the
// whole line unreadable to the peer.
bool xmlHolds(const QString &text)
{
    return XmlText::firstNonXml(text) < 0;
}

QString xmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    const int n = text.size();
    for (int i = 0; i < n;) {
        const int length = XmlText::xmlCharLength(text, i);
        const ushort u = text.at(i).unicode();
        if (length == 0 || u == '\\') {
            out += QLatin1Char('\\') + QString::number(u, 16).rightJustified(4, QLatin1Char('0'));
            ++i;
        } else {
            out += text.midRef(i, length);
            i += length;
        }
    }
    return out;
}

int hexDigit(ushort u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString xmlUnescaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 4 < n) {
            int value = 0;
            bool hex = true;
            for (int k = 1; k <= 4 && hex; ++k) {
                const int d = hexDigit(text.at(i + k).unicode());
                hex = d >= 0;
                value = value * 16 + d;
            }
            if (hex) {
                out += QChar(ushort(value));
                i += 4;
                continue;
            }
        }
        out += c;
    }
    return out;
}

const QString escapedAttribute = QStringLiteral("esc");

void writeArgument(QXmlStreamWriter &w, const Argument &a)
{
    w.writeStartElement(paramTag);
    // Marked, so that a reader decodes only what was escaped; a text XML
    // can hold is written as it is.
    const bool escaped = !xmlHolds(a.getName()) || !xmlHolds(a.toString());
    w.writeAttribute(QStringLiteral("name"), escaped ? xmlEscaped(a.getName()) : a.getName());
    w.writeAttribute(QStringLiteral("val"), escaped ? xmlEscaped(a.toString()) : a.toString());
    if (a.type() != Argument::Text)
        w.writeAttribute(QStringLiteral("type"), QString::number(a.type()));
    if (escaped)
        w.writeAttribute(escapedAttribute, QStringLiteral("1"));
    for (const Argument &child : a.children())
        writeArgument(w, child);
    w.writeEndElement();
}

// Reads "param" elements up to the end tag of the current level; false when
// they nest deeper than Command::MaxArgumentDepth (a hostile line of many
// thousand nested elements would otherwise exhaust the stack here and in
// every later copy of the tree).
bool tooDeep(int depth)
{
    if (depth <= Command::MaxArgumentDepth)
        return false;
    ZV_LOG(Log::NetError) << "Command::Error parse cmd, arguments nested deeper than" << Command::MaxArgumentDepth;
    return true;
}

// Counts the attributes of each tag as a line's bytes pass, before the XML
// reader sees them: that reader compares every attribute of an element
// with every other one (one tag of 40,000 attributes, a 389 KB line, took
// 11.6 s, and the header of a peer not yet registered is read that way),
// while no tag of a command carries more than five.
class AttributeScan
{
public:
    static constexpr int maxPerTag = 16;

    // False once a tag has held more than maxPerTag attributes (logged).
    bool pass(const char *data, int size)
    {
        const char *p = data;
        const char *end = data + size;
        while (p < end && ok) {
            if (quote) {
                const char *close = static_cast<const char *>(std::memchr(p, quote, size_t(end - p)));
                if (!close)
                    return true;
                quote = 0;
                p = close + 1;
            } else if (!inTag) {
                const char *open = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
                if (!open)
                    return true;
                inTag = true;
                count = 0;
                p = open + 1;
            } else {
                const char c = *p++;
                if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    inTag = false;
                else if (c == '=' && ++count > maxPerTag)
                    ok = false;
            }
        }
        if (!ok)
            ZV_LOG(Log::NetError) << "Command::Error parse cmd, a tag of more than" << maxPerTag << "attributes";
        return ok;
    }

private:
    bool ok = true;
    bool inTag = false;
    char quote = 0;
    int count = 0;
};

// A reader fed a line in pieces: only a piece at a time is decoded to
// text, not the whole line beside its bytes (a large line cost three times
// its size while its arguments were read).
class LineReader
{
public:
    explicit LineReader(const QByteArray &line) : bytes(line) { feed(); }
    QXmlStreamReader r;

    // The next token; the reader is given the next piece whenever it runs
    // out of what it has.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType t = r.readNext();
            if (t == QXmlStreamReader::Invalid && r.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                feed())
                continue;
            return t;
        }
    }
    bool atEnd() const { return r.atEnd(); }

private:
    bool feed()
    {
        if (fed >= bytes.size())
            return false;
        const int n = qMin(piece, bytes.size() - fed);
        if (!scan.pass(bytes.constData() + fed, n))
            return false;
        r.addData(bytes.mid(fed, n));
        fed += n;
        return true;
    }
    static constexpr int piece = 1024 * 1024;
    const QByteArray &bytes;
    int fed = 0;
    AttributeScan scan;
};

// Counts one more element against Command::MaxArguments; false beyond it.
bool tooMany(int &left)
{
    if (--left >= 0)
        return false;
    ZV_LOG(Log::NetError) << "Command::Error parse cmd, more than" << Command::MaxArguments << "arguments";
    return true;
}

// Skips the element just started, counting the elements inside it.
bool skipElement(LineReader &r, int &left)
{
    int open = 1;
    while (open > 0 && !r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.next();
        if (t == QXmlStreamReader::StartElement) {
            if (tooMany(left))
                return false;
            ++open;
        } else if (t == QXmlStreamReader::EndElement) {
            --open;
        }
    }
    return true;
}

bool readParams(LineReader &line, QList<Argument> &list, int depth, int &left)
{
    const QXmlStreamReader &r = line.r;
    while (!line.atEnd()) {
        const QXmlStreamReader::TokenType t = line.next();
        if (t == QXmlStreamReader::Invalid) {
            logBroken(r);
            return false;
        }
        if (t == QXmlStreamReader::StartElement) {
            if (tooMany(left))
                return false;
            if (r.name() != paramTag) {
                if (!skipElement(line, left))
                    return false;
                continue;
            }
            if (tooDeep(depth))
                return false;
            const QXmlStreamAttributes at = r.attributes();
            const int type = at.hasAttribute(QStringLiteral("type")) ? at.value(QStringLiteral("type")).toInt() : 1;
            const bool escaped = at.value(escapedAttribute) == QLatin1String("1");
            const QString name = at.value(QStringLiteral("name")).toString();
            const QString value = at.value(QStringLiteral("val")).toString();
            Argument a(escaped ? xmlUnescaped(name) : name, escaped ? xmlUnescaped(value) : value, type);
            QList<Argument> children;
            if (!readParams(line, children, depth + 1, left))
                return false;
            a.SetArgs(children);
            list.append(a);
        } else if (t == QXmlStreamReader::EndElement) {
            return true;
        }
    }
    return true;
}

// Walks to the start element "body" of the first "cmd"; false with the log
// line when the first element is not "cmd", false quietly when no body
// comes before the data ends.
enum class SeekResult { Body, NotCmd, Dtd, End };

SeekResult seekBody(LineReader &line, QXmlStreamAttributes *cmdAttributes)
{
    const QXmlStreamReader &r = line.r;
    bool expectCmd = true;
    while (!line.atEnd()) {
        const QXmlStreamReader::TokenType t = line.next();
        if (t == QXmlStreamReader::DTD)
            return SeekResult::Dtd;
        if (t == QXmlStreamReader::StartElement) {
            if (expectCmd) {
                if (r.name() != cmdTag)
                    return SeekResult::NotCmd;
                if (cmdAttributes)
                    *cmdAttributes = r.attributes();
                expectCmd = false;
            } else if (r.name() == bodyTag) {
                return SeekResult::Body;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            expectCmd = true;
        }
    }
    return SeekResult::End;
}

// Escape texts of the JSON form: "_0x0013_" for a line feed (the code the
// peers have always used), "_0x0020_" for a blank and "_0x005F_" for an
// underscore that starts "_0x", so that a value holding an escape text of
// its own reads back unchanged.
const QString escapeLineFeed = QStringLiteral("_0x0013_");
const QString escapeBlank = QStringLiteral("_0x0020_");
const QString escapeUnderscore = QStringLiteral("_0x005F_");

QString jsonEscape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\n'))
            out += escapeLineFeed;
        else if (c == QLatin1Char(' '))
            out += escapeBlank;
        else if (c == QLatin1Char('_') && s.midRef(i + 1, 2) == QLatin1String("0x"))
            out += escapeUnderscore;
        else
            out += c;
    }
    return out;
}

QString jsonUnescape(const QString &s)
{
    if (!s.contains(QLatin1String("_0x")))
        return s;
    QString out;
    out.reserve(s.size());
    int i = 0;
    while (i < s.size()) {
        const QStringRef piece = s.midRef(i, 8);
        if (piece == escapeLineFeed) {
            out += QLatin1Char('\n');
            i += 8;
        } else if (piece == escapeBlank) {
            out += QLatin1Char(' ');
            i += 8;
        } else if (piece == escapeUnderscore) {
            out += QLatin1Char('_');
            i += 8;
        } else {
            out += s.at(i);
            ++i;
        }
    }
    return out;
}

void insertEntry(QJsonObject &target, const QString &key, const QJsonValue &entry)
{
    if (!target.contains(key)) {
        target.insert(key, entry);
        return;
    }
    QJsonValue existing = target.value(key);
    QJsonArray array = existing.isArray() ? existing.toArray() : QJsonArray{existing};
    array.append(entry);
    target.insert(key, array);
}

void fillJson(QJsonObject &target, const QList<Argument> &args)
{
    for (const Argument &a : args) {
        QJsonValue entry;
        if (a.children().isEmpty()) {
            entry = jsonEscape(a.toString());
        } else {
            QJsonObject object;
            object.insert(QStringLiteral("val"), jsonEscape(a.toString()));
            fillJson(object, a.children());
            entry = object;
        }
        insertEntry(target, jsonEscape(a.getName()), entry);
    }
}

QString jsonText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isArray() || v.isObject() || v.isNull() || v.isUndefined())
        return QString();
    return v.toVariant().toString();
}

bool readJsonEntries(const QJsonObject &object, QList<Argument> &list, int depth, int &left);

bool argumentFromJson(const QString &name, const QJsonValue &v, int depth, Argument &a, int &left)
{
    if (tooMany(left))
        return false;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        a = Argument(name, jsonUnescape(jsonText(o.value(QStringLiteral("val")))));
        QList<Argument> children;
        if (!readJsonEntries(o, children, depth + 1, left))
            return false;
        a.SetArgs(children);
        return true;
    }
    a = Argument(name, jsonUnescape(jsonText(v)));
    return true;
}

// The same bounds on nesting and count as the XML form.
bool readJsonEntries(const QJsonObject &object, QList<Argument> &list, int depth, int &left)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QLatin1String("val"))
            continue;
        if (tooDeep(depth))
            return false;
        const QString name = jsonUnescape(it.key());
        const QJsonValue v = it.value();
        Argument a;
        if (v.isArray() && !v.toArray().isEmpty()) {
            for (const QJsonValue &element : v.toArray()) {
                if (!argumentFromJson(name, element, depth, a, left))
                    return false;
                list.append(a);
            }
        } else {
            if (!argumentFromJson(name, v, depth, a, left))
                return false;
            list.append(a);
        }
    }
    return true;
}

} // namespace

// ---- Argument -------------------------------------------------------------------------

Argument::Argument() = default;

Argument::Argument(const QString &name_, const QString &value_, int type_) : name(name_), value(value_), argType(type_)
{
}

Argument &Argument::AddArgument(const Argument &child)
{
    args.append(child);
    return args.last();
}

Argument &Argument::AddArgument(const QString &name_, const QString &value_, int type_)
{
    return AddArgument(Argument(name_, value_, type_));
}

Argument &Argument::AddFileArgument(const QString &name_, const QString &path)
{
    return AddArgument(name_, path, File);
}

Argument &Argument::AddRawArgument(const QString &name_, const QByteArray &bytes)
{
    return AddArgument(name_, QString::fromLatin1(bytes.toBase64()), Raw);
}

Argument &Argument::AddRawArgument(const QString &name_, const char *data_, int length)
{
    return AddRawArgument(name_, QByteArray(data_, length));
}

Argument &Argument::AddVariantArgument(const QString &name_, const QVariant &v)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_10);
        stream << v;
    }
    return AddArgument(name_, QString::fromLatin1(bytes.toBase64()), Variant);
}

Argument &Argument::SetArgument(const QString &name_, const QString &value_, int type_)
{
    for (Argument &a : args) {
        if (a.name == name_) {
            a.value = value_;
            a.argType = type_;
            return a;
        }
    }
    return AddArgument(name_, value_, type_);
}

QList<Argument> &Argument::SetArgs(const QList<Argument> &list)
{
    args = list;
    return args;
}

Argument &Argument::GetArgument(const QString &name_)
{
    for (Argument &a : args)
        if (a.name == name_)
            return a;
    return AddArgument(name_, QString(), Text);
}

Argument Argument::GetArgument(const QString &name_) const
{
    for (const Argument &a : args)
        if (a.name == name_)
            return a;
    return Argument(name_, QStringLiteral(""), Text);
}

bool Argument::ExistsArgument(const QString &name_) const
{
    for (const Argument &a : args)
        if (a.name == name_)
            return true;
    return false;
}

bool Argument::matches(const Argument &a, const QString &name_, int type_)
{
    return (name_.isEmpty() || a.name == name_) && (type_ == 0 || a.argType == type_);
}

QList<Argument> Argument::GetArgs(const QString &name_, int type_) const
{
    QList<Argument> result;
    for (const Argument &a : args)
        if (matches(a, name_, type_))
            result.append(a);
    return result;
}

QList<Argument *> Argument::GetArgsPointers(const QString &name_, int type_)
{
    QList<Argument *> result;
    for (Argument &a : args)
        if (matches(a, name_, type_))
            result.append(&a);
    return result;
}

QList<Argument> Argument::GetArgsRecursive(const QString &name_, int type_) const
{
    QList<Argument> result;
    for (const Argument &a : args) {
        if (matches(a, name_, type_))
            result.append(a);
        result.append(a.GetArgsRecursive(name_, type_));
    }
    return result;
}

QList<Argument *> Argument::GetArgsPointersRecursive(const QString &name_, int type_)
{
    QList<Argument *> result;
    for (Argument &a : args) {
        if (matches(a, name_, type_))
            result.append(&a);
        result.append(a.GetArgsPointersRecursive(name_, type_));
    }
    return result;
}

int Argument::GetArgsSize() const
{
    int size = value.size();
    for (const Argument &a : args)
        size += a.GetArgsSize();
    return size;
}

int Argument::GetArgsCountRecursive() const
{
    int count = args.size();
    for (const Argument &a : args)
        count += a.GetArgsCountRecursive();
    return count;
}

QByteArray Argument::toRaw() const
{
    QByteArray bytes;
    rawBytes(&bytes);
    return bytes;
}

bool Argument::rawBytes(QByteArray *bytes) const
{
    return Base64Text::decode(value, bytes);
}

bool Argument::toRaw(char *&buffer, int &length) const
{
    const QByteArray bytes = toRaw();
    if (bytes.size() > length) {
        length = bytes.size();
        return false;
    }
    if (!bytes.isEmpty())
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    length = bytes.size();
    return true;
}

QVariant Argument::toVariant() const
{
    QByteArray bytes = toRaw();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(QDataStream::Qt_5_10);
    QVariant v;
    if (!OutsideStream::readVariant(stream, v, Command::MaxArgumentDepth) || stream.status() != QDataStream::Ok)
        return QVariant();
    return v;
}

void Argument::removeFile()
{
    if (argType != File)
        return;
    ZV_LOG(Log::NetCommands) << "Argument::Remove file" << value;
    if (systemUtils)
        systemUtils->removeFile(value);
    else
        QFile::remove(value);
}

void Argument::removeAllFiles()
{
    for (Argument &a : args) {
        a.removeFile();
        a.removeAllFiles();
    }
}

void Argument::removeFiles(const QList<Argument *> &list)
{
    for (Argument *a : list)
        if (a && a->argType == File)
            a->removeFile();
}

// ---- Command --------------------------------------------------------------------------

Command::Command() = default;

Command::Command(const QString &sender_, const QString &receiver_, const QString &index_, const QString &cmdType_,
                 const QString &cmd_)
    : sender(sender_), receiver(receiver_), index(index_), cmdType(cmdType_), cmd(cmd_)
{
}

bool Command::operator==(const Command &o) const
{
    return sender == o.sender && receiver == o.receiver && index == o.index && cmdType == o.cmdType && cmd == o.cmd;
}

int Command::CmdDataOffset() const
{
    return name.toInt();
}

void Command::ClearCmdData()
{
    data.clear();
    name = QStringLiteral("0");
}

void Command::MakeXmlToData(QByteArray &out, bool newline) const
{
    if (!data.isEmpty())
        out.reserve(out.size() + 1024 + data.size());
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    {
        QXmlStreamWriter w(&buffer);
        w.writeStartElement(cmdTag);
        w.writeAttribute(QStringLiteral("sender"), sender);
        w.writeAttribute(QStringLiteral("receiver"), receiver);
        w.writeAttribute(QStringLiteral("index"), index);
        w.writeStartElement(bodyTag);
        w.writeAttribute(QStringLiteral("type"), cmdType);
        w.writeAttribute(QStringLiteral("cmd"), cmd);
        if (data.isEmpty()) {
            for (const Argument &a : args)
                writeArgument(w, a);
            w.writeEndElement();
            w.writeEndElement();
        }
    }
    buffer.close();
    if (!data.isEmpty()) {
        // The received arguments follow the new header unchanged; the kept
        // part starts with the ">" or "/>" that closed the body's start tag.
        // The offset counts bytes, so the rest is passed on as a slice.
        const int offset = qBound(0, CmdDataOffset(), data.size());
        out.append(data.constData() + offset, data.size() - offset);
    }
    if (newline)
        out.append('\n');
}

QString Command::MakeXml(bool newline) const
{
    QByteArray out;
    MakeXmlToData(out, newline);
    return QString::fromUtf8(out);
}

// The byte position in a UTF-8 line of the character at the given UTF-16
// position, or -1 when the position falls inside a character.
static int utf8ByteOffset(const QByteArray &bytes, qint64 units)
{
    qint64 seen = 0;
    const int size = bytes.size();
    for (int i = 0; i < size; ++i) {
        const uchar b = uchar(bytes.at(i));
        if ((b & 0xC0) == 0x80)
            continue;
        if (seen == units)
            return i;
        if (seen > units)
            return -1;
        seen += b >= 0xF0 ? 2 : 1;
    }
    return seen == units ? size : -1;
}

bool Command::ParseHeaderFromData(const QByteArray &bytes, bool keep)
{
    // Only the header is read: the line is fed to the reader in growing
    // pieces, so that a large argument block behind the body's start tag is
    // never decoded here.
    QXmlStreamReader r;
    int fed = 0;
    int step = 4096;
    AttributeScan scan;
    bool refused = false;
    const auto feed = [&]() {
        if (fed >= bytes.size() || refused)
            return false;
        const int n = qMin(step, bytes.size() - fed);
        if (!scan.pass(bytes.constData() + fed, n)) {
            refused = true;
            return false;
        }
        r.addData(bytes.mid(fed, n));
        fed += n;
        step *= 2;
        return true;
    };
    feed();
    bool expectCmd = true;
    for (;;) {
        if (r.atEnd()) {
            if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
                continue;
            break;
        }
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::DTD) {
            logDtd();
            return false;
        }
        if (t == QXmlStreamReader::StartElement) {
            if (expectCmd) {
                if (r.name() != cmdTag) {
                    logNotCmd(bytes);
                    return false;
                }
                const QXmlStreamAttributes at = r.attributes();
                sender = at.value(QStringLiteral("sender")).toString();
                receiver = at.value(QStringLiteral("receiver")).toString();
                index = at.value(QStringLiteral("index")).toString();
                expectCmd = false;
            } else if (r.name() == bodyTag) {
                const QXmlStreamAttributes at = r.attributes();
                cmdType = at.value(QStringLiteral("type")).toString();
                cmd = at.value(QStringLiteral("cmd")).toString();
                if (keep) {
                    // The kept part starts with the ">" or "/>" that closed
                    // the body's start tag; its offset counts bytes.
                    int offset = utf8ByteOffset(bytes.left(fed), r.characterOffset() - 1);
                    if (offset < 0 || offset >= bytes.size() || bytes.at(offset) != '>') {
                        // Not plain UTF-8 up to here: find the place through the text.
                        const QString text = QString::fromUtf8(bytes);
                        int at = int(r.characterOffset()) - 1;
                        if (at >= 1 && at < text.size() && text.at(at) == QLatin1Char('>') &&
                            text.at(at - 1) == QLatin1Char('/'))
                            --at;
                        offset = QStringView(text).left(qBound(0, at, text.size())).toUtf8().size();
                    } else if (offset >= 1 && bytes.at(offset - 1) == '/') {
                        --offset;
                    }
                    data = bytes;
                    SetCmdDataOffset(offset);
                }
                return true;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            expectCmd = true;
        }
    }
    return !refused && !cmdType.isEmpty() && !cmd.isEmpty();
}

bool Command::ParseBodyFromData(const QByteArray &bytes, bool clear)
{
    LineReader line(bytes);
    const QXmlStreamReader &r = line.r;
    const SeekResult s = seekBody(line, nullptr);
    if (s == SeekResult::NotCmd) {
        logNotCmd(bytes);
        return false;
    }
    if (s == SeekResult::Dtd) {
        logDtd();
        return false;
    }
    // A command without a body reads as one, a broken or cut line does not.
    if (s == SeekResult::End) {
        if (r.hasError())
            logBroken(r);
        return !r.hasError();
    }
    QList<Argument> read;
    int left = MaxArguments;
    if (!readParams(line, read, 1, left))
        return false;
    // The rest of the line must be well-formed too: a cut command, or an
    // undeclared entity after the arguments, is no command.
    while (!line.atEnd())
        line.next();
    if (r.hasError()) {
        logBroken(r);
        return false;
    }
    args.append(read);
    if (clear)
        ClearCmdData();
    return true;
}

bool Command::ParseHeader(const QString &text, bool keep)
{
    return ParseHeaderFromData(text.toUtf8(), keep);
}

bool Command::ParseBody(const QString &text, bool clear)
{
    return ParseBodyFromData(text.toUtf8(), clear);
}

bool Command::ParseXmlFromData(const QByteArray &bytes)
{
    return ParseHeaderFromData(bytes, false) && ParseBodyFromData(bytes, false);
}

bool Command::ParseXml(const QString &text)
{
    return ParseXmlFromData(text.toUtf8());
}

Command Command::fromXml(const QString &text)
{
    Command c;
    c.ParseXml(text);
    return c;
}

void Command::MakeJsonToData(QByteArray &out, bool newline) const
{
    QJsonObject body;
    fillJson(body, args);
    QJsonObject header;
    header.insert(QStringLiteral("sender"), sender);
    header.insert(QStringLiteral("receiver"), receiver);
    header.insert(QStringLiteral("index"), index);
    header.insert(QStringLiteral("type"), cmdType);
    header.insert(QStringLiteral("cmd"), cmd);
    header.insert(QStringLiteral("body"), body);
    QJsonObject top;
    top.insert(QStringLiteral("cmd"), header);
    out.append(QJsonDocument(top).toJson(QJsonDocument::Compact));
    if (newline)
        out.append('\n');
}

QString Command::MakeJson(bool newline) const
{
    QByteArray out;
    MakeJsonToData(out, newline);
    return QString::fromUtf8(out);
}

bool Command::ParseJsonFromData(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        ZV_LOG(Log::NetError) << "Command::Error parse cmd" << QString::fromUtf8(bytes) << "error: "
                              << error.errorString() << "in" << error.offset;
        return false;
    }
    const QJsonObject header = doc.object().value(cmdTag).toObject();
    sender = jsonText(header.value(QStringLiteral("sender")));
    receiver = jsonText(header.value(QStringLiteral("receiver")));
    index = jsonText(header.value(QStringLiteral("index")));
    cmdType = jsonText(header.value(QStringLiteral("type")));
    cmd = jsonText(header.value(QStringLiteral("cmd")));
    QList<Argument> read;
    int left = MaxArguments;
    if (!readJsonEntries(header.value(bodyTag).toObject(), read, 1, left))
        return false;
    args.append(read);
    return true;
}

bool Command::ParseJson(const QString &text)
{
    return ParseJsonFromData(text.toUtf8());
}

Command Command::fromJson(const QString &text)
{
    Command c;
    c.ParseJson(text);
    return c;
}

QStringList Command::Receivers(const QString &separator) const
{
    return receiver.split(separator, Qt::KeepEmptyParts);
}

int Command::ReceiverSeek(const QString &name_) const
{
    const QStringList parts = Receivers(QStringLiteral("#"));
    for (int i = 0; i < parts.size(); ++i)
        if (ReceiversCompare(name_, parts.at(i), false))
            return i;
    return -1;
}

bool Command::ReceiversCompare(QString a, QString b, bool oneSided)
{
    // A temporary connection name such as "#1" holds its "#" first and stays whole.
    if (a.lastIndexOf(QLatin1Char('#')) > 0)
        a = a.mid(a.lastIndexOf(QLatin1Char('#')) + 1);
    if (b.lastIndexOf(QLatin1Char('#')) > 0)
        b = b.mid(b.lastIndexOf(QLatin1Char('#')) + 1);
    if (a == b)
        return true;
    if (a.indexOf(QLatin1Char(':'), 1) < 0 || b.indexOf(QLatin1Char(':'), 1) < 0)
        return false;
    const QStringList pa = a.split(QLatin1Char(':'));
    const QStringList pb = b.split(QLatin1Char(':'));
    if (pa.size() != 3 || pb.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (pa.at(i) == pb.at(i))
            continue;
        if (pb.at(i) == QLatin1String("*"))
            continue;
        if (!oneSided && pa.at(i) == QLatin1String("*"))
            continue;
        return false;
    }
    return true;
}

QString Command::logText(const QByteArray &line)
{
    // Secret parameters never reach the log, and even a full log shows a
    // bounded part of a long line.
    const bool full = (logLevel & Log::NetFullCommands) == Log::NetFullCommands;
    const int keep = full ? 65536 : 256;
    if (line.size() >= keep) {
        const QString head = QString::fromUtf8(line.left(keep + 4096)).simplified();
        return zvnet::maskSecrets(head).left(keep) + QStringLiteral("...");
    }
    return zvnet::maskSecrets(QString::fromUtf8(line).simplified());
}

// ---- CommandQueue ---------------------------------------------------------------------

void CommandQueue::PutCommand(const Command &cmd)
{
    QMutexLocker lock(&queue_mutex);
    commands.append(cmd);
}

Command CommandQueue::GetCommand()
{
    QMutexLocker lock(&queue_mutex);
    return commands.isEmpty() ? Command() : commands.takeFirst();
}

int CommandQueue::QueueSize()
{
    QMutexLocker lock(&queue_mutex);
    return commands.size();
}

namespace zvnet {
void registerCommandTypes()
{
    qRegisterMetaType<Command>("Command");
    qRegisterMetaType<Argument>("Command::Argument");
    qRegisterMetaType<Argument>("Argument");
}
} // namespace zvnet
