/*
 * Turns spreadsheet data into the XML and zip bytes of a package and back. On reading, the archive
 * becomes a map of part names to bytes plus a list of their order, and helpers parse
 * relationships, content types, colours, dates and cell text out of those bytes. On writing, a
 * small XML writer builds a part as UTF-8 and the finished map is zipped in memory, then put on
 * disk. The writer keeps state between calls: attributes must directly follow their start tag, and
 * a started element needs its own end. Part names carry no leading slash; the path helpers add or
 * cut it.
 */
#include "xlsxxml_p.h"

#include <QBuffer>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include "filewriter.h"
#include "outsidexml.h"
#include "xmltext.h"
#include "unzip.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <cmath>

namespace QXlsx {
namespace xml {

// These URIs are identifiers that readers compare as plain text, so a single changed character
// makes a part or element unknown to them.
const char *const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char *const kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char *const kRelTypeOfficeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char *const kRelTypeWorksheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char *const kRelTypeStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char *const kRelTypeSharedStrings = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
const char *const kRelTypeCalcChain = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain";
const char *const kRelTypeCoreProps = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
const char *const kRelTypeAppProps = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
const char *const kTypeWorkbook = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char *const kTypeWorksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char *const kTypeStyles = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
const char *const kTypeSharedStrings = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
const char *const kTypeCoreProps = "application/vnd.openxmlformats-package.core-properties+xml";
const char *const kTypeAppProps = "application/vnd.openxmlformats-officedocument.extended-properties+xml";

// ---------------------------------------------------------------- writer

void Writer::declaration()
{
    m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
}

// A start tag is left without its '>' so that attributes can still be added and an element with no
// content can end as "/>". Whatever adds content has to call this first.
void Writer::closeStartTag()
{
    if (m_startOpen) {
        m_out += '>';
        m_startOpen = false;
    }
}

// The name is written as given, prefix included, and remembered on the stack so that end() can
// close the element with the same text.
void Writer::startRaw(const QString &qualifiedName)
{
    closeStartTag();
    m_out += '<';
    m_out += qualifiedName.toUtf8();
    m_open.append(qualifiedName);
    m_startOpen = true;
}

// Valid only between the start of an element and its first text, child or raw content: the
// attribute is simply appended to the output, which must still stand inside the open tag.
void Writer::attr(const QString &name, const QString &value)
{
    m_out += ' ';
    m_out += name.toUtf8();
    m_out += "=\"";
    m_out += escapeAttribute(value).toUtf8();
    m_out += '"';
}

void Writer::attr(const QString &name, double value)
{
    attr(name, numberText(value));
}

// Even an empty text closes the start tag, so the element then ends as a pair of tags and not as
// "/>".
void Writer::text(const QString &text)
{
    closeStartTag();
    m_out += escapeText(text).toUtf8();
}

// Closes the innermost open element. The stack must not be empty, so calls have to pair up with
// the starts.
void Writer::end()
{
    const QString name = m_open.takeLast();
    if (m_startOpen) {
        m_out += "/>";
        m_startOpen = false;
    } else {
        m_out += "</";
        m_out += name.toUtf8();
        m_out += '>';
    }
}

// The bytes go out unescaped and the stack of open elements is not touched, so they must be
// balanced UTF-8 XML, such as the result of copyElement.
void Writer::raw(const QByteArray &xml)
{
    closeStartTag();
    m_out += xml;
}

// Finishes a pending start tag but does not end open elements; call end() for them before taking
// the bytes.
QByteArray Writer::data()
{
    closeStartTag();
    return m_out;
}

// The escapes leave out what XML cannot hold (a control character, U+FFFE,
// U+FFFF, a lone surrogate): a sheet name, a property or a format code with
// one would make the part unreadable. A character beyond U+FFFF stays whole.
// A cell's text has its own escape (encodeCellText) before it comes here.
QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : XmlText::withoutNonXml(text)) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        // An XML parser turns a bare carriage return into a line feed, so it survives only as a
        // character reference.
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

QString escapeAttribute(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : XmlText::withoutNonXml(text)) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        // patchAttribute finds the end of a tag at the first '>', so attribute values must not
        // hold a bare one.
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // A parser replaces bare line breaks and tabs in an attribute value with spaces; as
        // references they come back unchanged.
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        default: out += c;
        }
    }
    return out;
}

namespace {
// Shared by encodeCellText and decodeCellText, which must agree on what counts as an escape: a
// lowercase x and four hex digits of either case between underscores.
const QRegularExpression &escapePattern()
{
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    return re;
}
} // namespace

// Makes cell text that decodeCellText restores exactly. U+0007 becomes "_x0007_". Text that
// already looks like an escape gets its first underscore escaped: "_x0041_" becomes
// "_x005F_x0041_", which decodes to "_x0041_" and not to "A".
QString encodeCellText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        const int length = XmlText::xmlCharLength(text, i);
        if (length == 2) {
            // A surrogate pair (an emoji) is one character XML holds.
            out += text.midRef(i, 2);
            // Both halves of the pair have been copied, so the low surrogate must not be looked at
            // again as a lone one.
            ++i;
        } else if (length == 0) {
            // A control character or a lone surrogate: the cell escape keeps
            // it and the reader gives it back.
            out += QStringLiteral("_x%1_").arg(u, 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("_X"), QLatin1String("_x"));
        } else if (u == '_' && escapePattern().match(text, i, QRegularExpression::NormalMatch,
                                                      QRegularExpression::AnchoredMatchOption).hasMatch()) {
            // Replacing the underscore alone is enough: the rest of the text follows unchanged in
            // the next rounds and no longer forms an escape of its own.
            out += QLatin1String("_x005F_");
        } else {
            out += text.at(i);
        }
    }
    return out;
}

// An escape gives back one UTF-16 unit, so a lone surrogate returns as it was. Matches do not
// overlap: the closing underscore of "_x005F_" is used up and cannot open another escape with the
// text after it.
QString decodeCellText(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    int last = 0;
    auto it = escapePattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.midRef(last, m.capturedStart() - last);
        out += QChar(ushort(m.captured(1).toUInt(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += text.midRef(last);
    return out;
}

// ---------------------------------------------------------------- elements

void RootElement::read(const QXmlStreamReader &reader)
{
    // The reader must stand on the start element. The name is kept with its prefix, so the root
    // can be written back the way the source spelled it.
    qualifiedName = reader.qualifiedName().toString();
    prefix = reader.prefix().toString();
    attributes.clear();
    // The stream reader reports namespace declarations apart from the attributes. Kept as ordinary
    // attributes, they are written back with the root, and fragments copied from inside it can
    // still use their prefixes.
    for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
        const QString name = ns.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                   : QStringLiteral("xmlns:") + ns.prefix().toString();
        attributes.append({name, ns.namespaceUri().toString()});
    }
    for (const QXmlStreamAttribute &a : reader.attributes())
        attributes.append({a.qualifiedName().toString(), a.value().toString()});
}

// Only opens the element; the caller writes the content and calls end().
void RootElement::writeStart(Writer &w) const
{
    w.startRaw(qualifiedName);
    for (const auto &a : attributes)
        w.attr(a.first, a.second);
}

// Gives the prefix without its colon: "xmlns:r" yields "r", as "xmlns:" is six characters long. A
// default namespace has no prefix and is not found here, so it gives an empty result just like an
// undeclared one.
QString RootElement::prefixFor(const QString &namespaceUri) const
{
    for (const auto &a : attributes) {
        if (a.second == namespaceUri && a.first.startsWith(QLatin1String("xmlns:")))
            return a.first.mid(6);
    }
    return QString();
}

// Starts on a start element and leaves the reader on the matching end element, so the caller's
// next readNext() moves past the copy. For an element a holding an empty b, depth runs 1, 2, 1, 0.
// CDATA comes back as escaped text. On malformed input the loop stops with a partial copy, and the
// reader's error state tells.
QByteArray copyElement(QXmlStreamReader &reader)
{
    Writer w;
    int depth = 0;
    do {
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            w.startRaw(reader.qualifiedName().toString());
            // Only declarations made on the copied elements are written. A prefix declared further
            // up is not added, so the fragment has to go back under a root that declares it.
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
                w.attr(ns.prefix().isEmpty() ? QStringLiteral("xmlns")
                                             : QStringLiteral("xmlns:") + ns.prefix().toString(),
                       ns.namespaceUri().toString());
            }
            for (const QXmlStreamAttribute &a : reader.attributes())
                w.attr(a.qualifiedName().toString(), a.value().toString());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            w.end();
            break;
        case QXmlStreamReader::Characters:
            w.text(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            w.raw("<!--" + reader.text().toString().toUtf8() + "-->");
            break;
        default:
            break;
        }
        // Checked before the next read, so that the token after the element is left for the
        // caller.
        if (depth == 0)
            break;
        reader.readNext();
    } while (!reader.atEnd() && !reader.hasError());
    return w.data();
}

// Sets the attribute on every element with this local name, at any depth and under any prefix; an
// empty value removes it. With name c, attribute s and value 5, the attributes r="A1" s="2" become
// r="A1" s="5". The attribute moves to the end of its tag.
QByteArray patchAttribute(const QByteArray &fragment, const QString &localName,
                          const QString &attribute, const QString &value)
{
    // The fragment comes from our own writer: attributes are double-quoted
    // and '>' never occurs inside a value.
    const QRegularExpression tag(QStringLiteral("<((?:[\\w.-]+:)?%1)(\\s[^>]*?)?(/?)>")
                                     .arg(QRegularExpression::escape(localName)));
    // The leading white space makes the name match whole: "id" does not hit the end of "r:id".
    const QRegularExpression attr(QStringLiteral("\\s%1=\"[^\"]*\"").arg(QRegularExpression::escape(attribute)));
    QString text = QString::fromUtf8(fragment);
    QString out;
    int last = 0;
    auto it = tag.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.midRef(last, m.capturedStart() - last);
        QString attrs = m.captured(2);
        // The old attribute goes first, because a second one of the same name would make the XML
        // malformed.
        attrs.remove(attr);
        // Name and value are filled in by a single arg() call, so a "%2" inside the value is not
        // taken for a placeholder.
        if (!value.isEmpty())
            attrs += QStringLiteral(" %1=\"%2\"").arg(attribute, escapeAttribute(value));
        out += QLatin1Char('<') + m.captured(1) + attrs + m.captured(3) + QLatin1Char('>');
        last = m.capturedEnd();
    }
    out += text.midRef(last);
    return out.toUtf8();
}

// Names to skip are compared with their prefix, as the source wrote them. The order of the
// remaining attributes is kept.
Attributes attributesOf(const QXmlStreamReader &reader, const QStringList &skip)
{
    Attributes out;
    for (const QXmlStreamAttribute &a : reader.attributes()) {
        const QString name = a.qualifiedName().toString();
        if (!skip.contains(name))
            out.append({name, a.value().toString()});
    }
    return out;
}

// A missing attribute and an empty one both give an empty string.
QString attribute(const QXmlStreamReader &reader, const QString &name)
{
    return reader.attributes().value(name).toString();
}

// ---------------------------------------------------------------- colours

QString colorSpecFromAttributes(const QXmlStreamReader &reader)
{
    // The first kind present wins, in the order rgb, theme, indexed, auto. A theme of 4 with a
    // tint of -0.25 becomes "theme:4:-0.25". The hex digits are upper-cased so that equal colours
    // give equal specs. Without any of these attributes the spec is empty, and writeColor then
    // writes no element.
    const QXmlStreamAttributes a = reader.attributes();
    if (a.hasAttribute(QLatin1String("rgb")))
        return QStringLiteral("rgb:") + a.value(QLatin1String("rgb")).toString().toUpper();
    if (a.hasAttribute(QLatin1String("theme"))) {
        QString spec = QStringLiteral("theme:") + a.value(QLatin1String("theme")).toString();
        if (a.hasAttribute(QLatin1String("tint")))
            spec += QLatin1Char(':') + a.value(QLatin1String("tint")).toString();
        return spec;
    }
    if (a.hasAttribute(QLatin1String("indexed")))
        return QStringLiteral("indexed:") + a.value(QLatin1String("indexed")).toString();
    if (a.hasAttribute(QLatin1String("auto")))
        return QStringLiteral("auto");
    return QString();
}

// Reverses colorSpecFromAttributes. A spec of no known kind is written as the automatic colour.
void writeColor(Writer &w, const QString &localName, const QString &spec)
{
    if (spec.isEmpty())
        return;
    w.start(localName);
    const QStringList parts = spec.split(QLatin1Char(':'));
    const QString kind = parts.value(0);
    if (kind == QLatin1String("rgb")) {
        w.attr(QStringLiteral("rgb"), parts.value(1));
    } else if (kind == QLatin1String("theme")) {
        w.attr(QStringLiteral("theme"), parts.value(1));
        if (parts.size() > 2)
            w.attr(QStringLiteral("tint"), parts.value(2));
    } else if (kind == QLatin1String("indexed")) {
        w.attr(QStringLiteral("indexed"), parts.value(1));
    } else {
        w.attr(QStringLiteral("auto"), QStringLiteral("1"));
    }
    w.end();
}

// Only an rgb spec can be turned into a colour here; theme, indexed and auto give an invalid one.
// "rgb:FF0000" is opaque red, while with eight digits the first two are the alpha.
QColor colorFromSpec(const QString &spec)
{
    if (!spec.startsWith(QLatin1String("rgb:")))
        return QColor();
    const QString hex = spec.mid(4);
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok)
        return QColor();
    // Six digits name no alpha; such a colour is opaque.
    return hex.size() == 6 ? QColor::fromRgb(QRgb(value | 0xFF000000u)) : QColor::fromRgba(QRgb(value));
}

// Opaque red gives "rgb:FFFF0000", alpha first. Upper-casing the digits also hits the prefix,
// which is therefore put back in lower case for the readers that compare it.
QString specFromColor(const QColor &color)
{
    if (!color.isValid())
        return QString();
    return QStringLiteral("rgb:%1").arg(color.rgba(), 8, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("RGB:"), QLatin1String("rgb:"));
}

// ---------------------------------------------------------------- dates

namespace {
// Serial 60 is 29 February 1900, a day that never was; serials after it are
// one day ahead of a plain count from 31 December 1899.
const QDate kBase1900(1899, 12, 30);
// In the 1904 system the first day is serial 0, and no leap day has to be corrected.
const QDate kBase1904(1904, 1, 1);
} // namespace

double dateToSerial(const QDate &date, bool date1904)
{
    if (date1904)
        return double(kBase1904.daysTo(date));
    qint64 days = kBase1900.daysTo(date);
    // 1 January 1900 lies 2 days after the base and becomes serial 1; 28 February lies 60 days
    // after it and becomes 59; 1 March stays 61. No date gets serial 60.
    if (days >= 2 && days < 61)
        --days;
    return double(days);
}

// The time is a fraction of a day of 86,400,000 milliseconds: 18:00 gives 0.75.
double timeToSerial(const QTime &time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

double dateTimeToSerial(const QDateTime &dt, bool date1904)
{
    return dateToSerial(dt.date(), date1904) + timeToSerial(dt.time());
}

QDateTime serialToDateTime(double serial, bool date1904)
{
    // Rounding to whole milliseconds before the split keeps a tiny floating-point error from
    // ending up as a time just short of the intended one. Serial 1.5 gives day 1 and 43,200,000
    // ms, which is noon.
    qint64 msecs = qint64(std::llround(serial * 86400000.0));
    qint64 days = msecs / 86400000;
    qint64 rest = msecs % 86400000;
    // Division truncates towards zero, so a negative serial leaves a negative rest. For -0.25 the
    // rest of -21,600,000 becomes 64,800,000 and the day -1: 18:00 on the day before.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    QDate date;
    // Undoes the shift made in dateToSerial: serials 1 to 60 move one day on, so 1 is 1 January
    // 1900. Serial 60 has no real date and falls on 1 March, the same as 61.
    if (date1904)
        date = kBase1904.addDays(days);
    else
        date = kBase1900.addDays(days >= 1 && days < 61 ? days + 1 : days);
    return wallClockDateTime(date, QTime::fromMSecsSinceStartOfDay(int(rest)));
}

// A local time skipped by a clock change is not valid. If the clock jumps from 2:00 to 3:00, 2:30
// is taken as two and a half hours after the start of the day and reads 3:30. An invalid date or
// time gives an invalid result.
QDateTime wallClockDateTime(const QDate &date, const QTime &time)
{
    const QDateTime local(date, time);
    if (local.isValid() || !date.isValid() || !time.isValid())
        return local;
    // The day's clock read from its start, as elapsed time: the skipped
    // stretch is passed over.
    return date.startOfDay().addMSecs(time.msecsSinceStartOfDay());
}

bool isoCellFields(const QString &text, QDate *date, QTime *time)
{
    // The fields as written, never read through a local time (whose
    // midnight a clock change skips on some days); a zone after the time
    // of day names where the fields were read and is left aside.
    const QString trimmed = text.trimmed();
    *date = QDate::fromString(trimmed.left(10), Qt::ISODate);
    const int t = trimmed.indexOf(QLatin1Char('T'));
    QString clock = t < 0 ? QString() : trimmed.mid(t + 1);
    if (clock.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive))
        clock.chop(1);
    // In "02:30:00+01:00" the sign stands at index 8 and the text is cut to "02:30:00". The date's
    // own hyphens cannot interfere, as only the text after the T is searched.
    const int zone = qMax(clock.lastIndexOf(QLatin1Char('+')), clock.lastIndexOf(QLatin1Char('-')));
    if (zone > 0)
        clock.truncate(zone);
    *time = t < 0 ? QTime(0, 0) : QTime::fromString(clock, Qt::ISODateWithMs);
    // The date must fill exactly ten characters, followed by nothing or directly by the T. The
    // outputs are written even when the check fails, so use them only after a true result.
    return (t < 0 ? trimmed.size() == 10 : t == 10) && date->isValid() && time->isValid();
}

// The fields are checked first, so text that isoCellFields refuses is refused here too. Qt's own
// reading comes next because it keeps the zone; the wall clock is the fallback when that reading
// is invalid, as for a skipped local time.
QDateTime isoCellDateTime(const QString &text)
{
    QDate date;
    QTime time;
    if (!isoCellFields(text, &date, &time))
        return QDateTime();
    const QDateTime read = QDateTime::fromString(text, Qt::ISODateWithMs);
    return read.isValid() ? read : wallClockDateTime(date, time);
}

// ---------------------------------------------------------------- references

QString columnName(int column)
{
    // Column letters count from 1 with no zero digit, hence the column - 1. For 28, 27 % 26 = 1
    // gives B, then 27 / 26 = 1 gives A in front: "AB". Zero or a negative number gives an empty
    // name.
    QString name;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        name.prepend(QChar(ushort('A' + rem)));
        column = (column - 1) / 26;
    }
    return name;
}

// The reverse of columnName, in either case: "AB" is 1 * 26 + 2 = 28. Empty text gives 0, and a
// character outside A to Z gives -1, so callers must treat both as no column.
int columnNumber(const QString &letters)
{
    int n = 0;
    for (const QChar c : letters) {
        const ushort u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            return -1;
        n = n * 26 + (u - 'A' + 1);
        // The last column is XFD, 24 * 676 + 6 * 26 + 4 = 16384. Checking inside the loop also
        // stops long text before the int can overflow.
        if (n > 16384)
            return -1;
    }
    return n;
}

// Whole numbers below 1e15 are written as plain integers. That limit lies under 2^53, so the
// conversion to a 64-bit integer is exact.
QString numberText(double value)
{
    if (std::floor(value) == value && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // The shortest text that reads back as the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// ---------------------------------------------------------------- package

bool readPackage(const QString &path, QMap<QString, QByteArray> *parts, QStringList *order)
{
    // The archive's checks (names, sizes against the declared ones, a cap on
    // the total and on the packing ratio, damaged data ending the read)
    // are those of the platform's unzip.
    QVector<QPair<QString, QByteArray>> files;
    UnZip::Limits limits;
    limits.maxTotalSize = kMaxPackageSize;
    if (!UnZip::readFiles(path, &files, limits))
        return false;
    // The outputs are filled while the parts are being checked, so after a false return they may
    // hold some of the parts and must not be used.
    for (const auto &file : qAsConst(files)) {
        // A part carries no document type declaration: its entities could
        // expand a few kilobytes of shared strings into gigabytes.
        if (file.first.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
            || file.first.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive)) {
            if (OutsideXml::declaresDtd(file.second, false))
                return false;
        }
        parts->insert(file.first, file.second);
        // The map sorts by name, so the archive's own order is kept separately for writing the
        // package back.
        order->append(file.first);
    }
    return true;
}

// The order list decides what is written: a part missing from it is left out, and a name without
// data becomes an empty entry. Any failure gives an empty array.
QByteArray zipPackage(const QMap<QString, QByteArray> &parts, const QStringList &order)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return QByteArray();
    for (const QString &name : order) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(name);
        info.dateTime = QDateTime::currentDateTime();
        if (!file.open(QIODevice::WriteOnly, info))
            return QByteArray();
        const QByteArray data = parts.value(name);
        if (file.write(data) != data.size())
            return QByteArray();
        // Closing writes out the rest of the compressed data, so the error is read only
        // afterwards.
        file.close();
        if (file.getZipError() != ZIP_OK)
            return QByteArray();
    }
    // The archive's central directory is written on closing; the buffer is no complete zip before
    // that.
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        return QByteArray();
    return buffer.data();
}

bool writePackage(const QString &path, const QMap<QString, QByteArray> &parts,
                  const QStringList &order)
{
    const QByteArray zip = zipPackage(parts, order);
    // Even an archive without entries has an end record, so empty bytes can only mean that zipping
    // failed. The target file is then left untouched.
    if (zip.isEmpty())
        return false;
    // The checked writer: beside the target, renamed over it once flushed
    // and synced. A save file alone took a small package whole into its
    // buffer, missed the refused flush of a full disk and put an empty file
    // in place of the old workbook.
    return FileWriter::writeFile(path, zip);
}

// Elements are matched by local name, whatever their prefix, and keep their order. The loop also
// ends at an XML error, in which case the relationships read so far are returned.
QList<Relationship> readRelationships(const QByteArray &xmlText)
{
    QList<Relationship> rels;
    QXmlStreamReader r(xmlText);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship")) {
            Relationship rel;
            rel.id = attribute(r, QStringLiteral("Id"));
            rel.type = attribute(r, QStringLiteral("Type"));
            rel.target = attribute(r, QStringLiteral("Target"));
            rel.external = attribute(r, QStringLiteral("TargetMode")) == QLatin1String("External");
            rels.append(rel);
        }
    }
    return rels;
}

QByteArray writeRelationships(const QList<Relationship> &rels)
{
    Writer w;
    w.declaration();
    w.start(QStringLiteral("Relationships"));
    w.attr(QStringLiteral("xmlns"), QString::fromLatin1(kPackageRelNs));
    for (const Relationship &rel : rels) {
        w.start(QStringLiteral("Relationship"));
        w.attr(QStringLiteral("Id"), rel.id);
        w.attr(QStringLiteral("Type"), rel.type);
        w.attr(QStringLiteral("Target"), rel.target);
        // Internal is the default mode, so the attribute is written for external targets alone.
        if (rel.external)
            w.attr(QStringLiteral("TargetMode"), QStringLiteral("External"));
        w.end();
    }
    w.end();
    return w.data();
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part name gives "_rels/.rels",
// the relationships of the package itself.
QString relationshipsPart(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Meant for internal targets, since an external address would be treated as a path. From
// "xl/worksheets/sheet1.xml", the target "../drawings/drawing1.xml" gives
// "xl/drawings/drawing1.xml". A target with a leading slash counts from the package root, and the
// source part plays no role.
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target).mid(1);
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    const QString base = sourcePart.left(slash + 1);
    QString path = QDir::cleanPath(QLatin1Char('/') + base + target);
    return path.mid(1);
}

// From "xl/workbook.xml", the part "xl/worksheets/sheet1.xml" gives "worksheets/sheet1.xml". A
// part outside the source's folder gets an absolute target with a leading slash instead of "..",
// and so does every part when the source lies at the root. resolveTarget reads both forms.
QString relativeTarget(const QString &sourcePart, const QString &part)
{
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    const QString base = sourcePart.left(slash + 1);
    if (!base.isEmpty() && part.startsWith(base))
        return part.mid(base.size());
    return QLatin1Char('/') + part;
}

// Extensions are stored in lower case, so look them up that way. Override names lose their leading
// slash to match the part names used for the package. Entries are added to those already held, and
// a repeated key takes the later value.
void ContentTypes::read(const QByteArray &xmlText)
{
    QXmlStreamReader r(xmlText);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("Default"))
            defaults.insert(attribute(r, QStringLiteral("Extension")).toLower(), attribute(r, QStringLiteral("ContentType")));
        else if (r.name() == QLatin1String("Override"))
            overrides.insert(attribute(r, QStringLiteral("PartName")).mid(1), attribute(r, QStringLiteral("ContentType")));
    }
}

QByteArray ContentTypes::write() const
{
    Writer w;
    w.declaration();
    w.start(QStringLiteral("Types"));
    w.attr(QStringLiteral("xmlns"), QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        w.start(QStringLiteral("Default"));
        w.attr(QStringLiteral("Extension"), it.key());
        w.attr(QStringLiteral("ContentType"), it.value());
        w.end();
    }
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        w.start(QStringLiteral("Override"));
        // Puts back the leading slash that read() cut off, as the package format requires it in a
        // part name here.
        w.attr(QStringLiteral("PartName"), QLatin1Char('/') + it.key());
        w.attr(QStringLiteral("ContentType"), it.value());
        w.end();
    }
    w.end();
    return w.data();
}

} // namespace xml
} // namespace QXlsx
