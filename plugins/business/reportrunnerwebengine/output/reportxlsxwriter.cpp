/*
 * Turns the row files of a report export into one spreadsheet workbook: each sheet's JSON lines
 * are streamed into a sheet part, while fonts, fills, borders, cell formats and shared strings
 * collect in the private state common to all sheets. The style and string parts can be written
 * only after the last sheet, because cells refer to their entries by index and the counts are
 * known only then. The parts are built in a temporary directory, zipped beside the target and
 * renamed into place. The first failure sets the error text and ends the run. Totals and callbacks
 * have to be set before write() to have effect on it.
 */
#include "reportxlsxwriter.h"

#include "log.h"
#include "systemutils.h"
#include "zip.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

const char xmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const char mainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char relNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Buffered UTF-8 output into one file; remembers the first failure.
class PartWriter
{
public:
    // Clears an earlier failure, so one object can be used for several files in turn, as
    // sharedBody is for each write().
    bool open(const QString &path)
    {
        file.setFileName(path);
        ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        return ok;
    }
    PartWriter &operator<<(const QString &s)
    {
        buffer += s.toUtf8();
        // Passing one mebibyte writes the buffer out, which keeps memory bounded however long a
        // sheet gets.
        if (buffer.size() > (1 << 20))
            flush();
        return *this;
    }
    PartWriter &operator<<(const QByteArray &s)
    {
        buffer += s;
        if (buffer.size() > (1 << 20))
            flush();
        return *this;
    }
    // Has no size test, as it is used for short fixed texts; the next QString or QByteArray
    // appended makes it.
    PartWriter &operator<<(const char *s)
    {
        buffer += s;
        return *this;
    }
    void flush()
    {
        // After a failure nothing more is written, yet the buffer is still emptied, so a caller
        // that goes on appending does not pile up memory.
        if (ok && !buffer.isEmpty() && file.write(buffer) != buffer.size())
            ok = false;
        buffer.clear();
    }
    bool close()
    {
        flush();
        // QFile keeps a buffer of its own; flushing it here lets a full disk show up in the result
        // instead of being lost in close().
        if (ok && !file.flush())
            ok = false;
        file.close();
        return ok;
    }
    bool isOk() const { return ok; }
    QString path() const { return file.fileName(); }

private:
    QFile file;
    QByteArray buffer;
    bool ok = false;
};

// Style table: key to index, the counter, the XML of the entries.
struct StyleTable
{
    // Keys are texts describing one entry; xml holds the entries in the order of their indexes.
    // The two must stay in step, because cells refer to an entry by its position in the list.
    QHash<QString, int> index;
    int counter = 0;
    QString xml;

    int find(const QString &key) const { return index.value(key, -1); }
    int add(const QString &key, const QString &entry)
    {
        // Incremented first, so the first entry gets 1: position 0 of each list is a fixed default
        // that write() puts in front. The fills start with counter 1 and so give out 2 first.
        const int i = ++counter;
        index.insert(key, i);
        xml += entry;
        return i;
    }
};

// Cuts down to hundredths instead of rounding: 1.111 by 4 is 4.444 and comes out as 4.44.
double scaled(double value, double factor)
{
    return double(qint64(std::floor(value * factor * 100))) / 100;
}

QString shortNumber(double v)
{
    // Fifteen significant digits keep binary noise out of the text, so 8.5 is written as "8.5".
    return QString::number(v, 'g', 15);
}

// Passes the names the sheet format knows and maps the page's start, end and middle. The
// comparison is case-sensitive, and anything else gives an empty text, on which cellFormat leaves
// the attribute out.
QString horizontalAlignment(const QString &align)
{
    static const QStringList valid = {QStringLiteral("general"), QStringLiteral("left"), QStringLiteral("center"),
                                      QStringLiteral("right"), QStringLiteral("fill"), QStringLiteral("justify"),
                                      QStringLiteral("centerContinuous"), QStringLiteral("distributed")};
    const QString a = align.trimmed();
    if (valid.contains(a))
        return a;
    if (a == QLatin1String("start"))
        return QStringLiteral("left");
    if (a == QLatin1String("end"))
        return QStringLiteral("right");
    if (a == QLatin1String("middle"))
        return QStringLiteral("center");
    return QString();
}

// Differs from the horizontal one in always giving a value: an unknown or empty name becomes top,
// so cellFormat can write the attribute without a test.
QString verticalAlignment(const QString &align)
{
    static const QStringList valid = {QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom"),
                                      QStringLiteral("justify"), QStringLiteral("distributed")};
    const QString a = align.trimmed();
    if (valid.contains(a))
        return a;
    if (a == QLatin1String("middle"))
        return QStringLiteral("center");
    if (a == QLatin1String("baseline"))
        return QStringLiteral("bottom");
    return QStringLiteral("top");
}

// Fixed theme part. Fonts that ask for colour theme 1 take the dark text colour from this scheme.
// The text goes out byte for byte behind a declaration of UTF-8, so the Cyrillic names in it need
// this source to stay in UTF-8.
const char themeXml[] =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Тема Office\">"
    "<a:themeElements><a:clrScheme name=\"Стандартная\">"
    "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"1F497D\"/></a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1><a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2>"
    "<a:accent3><a:srgbClr val=\"9BBB59\"/></a:accent3><a:accent4><a:srgbClr val=\"8064A2\"/></a:accent4>"
    "<a:accent5><a:srgbClr val=\"4BACC6\"/></a:accent5><a:accent6><a:srgbClr val=\"F79646\"/></a:accent6>"
    "<a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink><a:folHlink><a:srgbClr val=\"800080\"/></a:folHlink>"
    "</a:clrScheme><a:fontScheme name=\"Стандартная\">"
    "<a:majorFont><a:latin typeface=\"Cambria\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>"
    "<a:font script=\"Arab\" typeface=\"Arial\"/><a:font script=\"Hebr\" typeface=\"Arial\"/>"
    "<a:font script=\"Viet\" typeface=\"Arial\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme name=\"Стандартная\"><a:fillStyleLst>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"50000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:tint val=\"15000\"/></a:schemeClr></a:gs>"
    "</a:gsLst><a:lin ang=\"16200000\" scaled=\"1\"/></a:gradFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:shade val=\"51000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"94000\"/></a:schemeClr></a:gs>"
    "</a:gsLst><a:lin ang=\"16200000\" scaled=\"0\"/></a:gradFill></a:fillStyleLst>"
    "<a:lnStyleLst>"
    "<a:ln w=\"9525\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:prstDash val=\"solid\"/></a:ln>"
    "<a:ln w=\"25400\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:prstDash val=\"solid\"/></a:ln>"
    "<a:ln w=\"38100\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:prstDash val=\"solid\"/></a:ln></a:lnStyleLst>"
    "<a:effectStyleLst>"
    "<a:effectStyle><a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"20000\" dir=\"5400000\" rotWithShape=\"0\">"
    "<a:srgbClr val=\"000000\"><a:alpha val=\"38000\"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>"
    "<a:effectStyle><a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" rotWithShape=\"0\">"
    "<a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst></a:effectStyle>"
    "<a:effectStyle><a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" rotWithShape=\"0\">"
    "<a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst>"
    "<a:scene3d><a:camera prst=\"orthographicFront\"><a:rot lat=\"0\" lon=\"0\" rev=\"0\"/></a:camera>"
    "<a:lightRig rig=\"threePt\" dir=\"t\"><a:rot lat=\"0\" lon=\"0\" rev=\"1200000\"/></a:lightRig></a:scene3d>"
    "<a:sp3d><a:bevelT w=\"63500\" h=\"25400\"/></a:sp3d></a:effectStyle></a:effectStyleLst>"
    "<a:bgFillStyleLst>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"40000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"20000\"/></a:schemeClr></a:gs>"
    "</a:gsLst><a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"-80000\" r=\"50000\" b=\"180000\"/></a:path>"
    "</a:gradFill>"
    "<a:gradFill rotWithShape=\"1\"><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"80000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"30000\"/></a:schemeClr></a:gs>"
    "</a:gsLst><a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" b=\"50000\"/></a:path>"
    "</a:gradFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements>"
    "<a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";

} // namespace

struct ReportXlsxWriter::Private
{
    // Starts at 1 because addProgress divides by it.
    qint64 totalRows = 1;
    // Counts units, not rows: each written row adds five, which is why the divisor is totalRows *
    // 5.
    qint64 processedRows = 0;
    std::function<void(qint64)> progress;
    std::function<void()> archiveStage;
    // When set, writeSheet deletes each row file after reading it.
    bool removeWorkFiles = false;
    QString error;

    QString dir; // the package tree of the workbook being written
    // Shared by all sheets of a workbook, so an equal look on two sheets uses one entry. write()
    // resets them at its start.
    StyleTable fonts, fills, borders, cellXfs;
    QHash<QString, int> sharedStrings;
    // Grows with each text cell, also for a repeated text; the number of different texts is the
    // size of sharedStrings.
    int sharedCount = 0;     // references
    PartWriter sharedBody;   // the si entries, in index order

    // Reports in thousandths of the whole: 10 rows of 40 make 50 units, and 50 * 1000 / 200 is
    // 250. More rows than announced give values above 1000.
    void addProgress(int units)
    {
        processedRows += units;
        if (progress)
            progress(processedRows * 1000 / (totalRows * 5));
    }
    // Keeps the first message, since later failures are mostly consequences of it, and returns
    // false so that callers can write return fail(...).
    bool fail(const QString &message)
    {
        if (error.isEmpty())
            error = message;
        return false;
    }
    // Writes a small part in one go under the package tree, making its directory if needed. The
    // flush is part of the test so that a late write error is noticed; the error text is already
    // set when it returns false.
    bool writePart(const QString &relative, const QByteArray &data)
    {
        const QString path = dir + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.flush())
            return fail(QStringLiteral("Не удалось записать часть книги %1").arg(relative));
        return true;
    }
    bool writeSheet(const ReportXlsxSheet &sheet, int number);
    int cellFormat(const QString &style, const QString &size, const QString &textColor, QString fontFamily,
                   const QString &bt, const QString &bl, const QString &br, const QString &bb,
                   const QString &backColor, int numFmt, const QString &align, const QString &vAlign);
    int sharedIndex(const QString &escaped);
};

ReportXlsxWriter::ReportXlsxWriter() : d(new Private) {}

ReportXlsxWriter::~ReportXlsxWriter()
{
    delete d;
}

void ReportXlsxWriter::setTotalRows(qint64 rows)
{
    // Zero or less becomes 1, so that an empty report does not lead to a division by zero.
    d->totalRows = rows > 0 ? rows : 1;
}

void ReportXlsxWriter::setProgressCallback(std::function<void(qint64)> callback)
{
    d->progress = std::move(callback);
}

// Called once per write(), after all parts are ready and just before the archive is created.
void ReportXlsxWriter::setArchiveStageCallback(std::function<void()> callback)
{
    d->archiveStage = std::move(callback);
}

// With this on, a second write() of the same sheets finds no row files and gives empty sheets.
void ReportXlsxWriter::setRemoveWorkFiles(bool remove)
{
    d->removeWorkFiles = remove;
}

QString ReportXlsxWriter::errorString() const
{
    return d->error;
}

// Column numbers start at 1 and there is no digit for zero, hence the n - 1 in both places: 26 is
// Z, 27 is AA, and 28 gives B, then A in front of it, so AB. A number outside the sheet's columns
// gives an empty text.
QString ReportXlsxWriter::columnLetters(int column)
{
    if (column < 1 || column > maxColumns)
        return QString();
    QString letters;
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(QLatin1Char(char('A' + (n - 1) % 26))));
    return letters;
}

// Understands "rgb(r, g, b)" and the names QColor knows. "rgb(255, 0, 10)" becomes "FFFF000A".
// Only an empty text gives def; a component out of range, or a text that is no colour, comes out
// as opaque black.
QString ReportXlsxWriter::colorToArgb(const QString &colorText, const QString &def)
{
    QString rest = colorText;
    rest.remove(QStringLiteral("rgb(")).remove(QLatin1Char(' ')).remove(QLatin1Char(')'));
    const QStringList parts = rest.split(QLatin1Char(','));
    QColor color;
    if (parts.size() == 3) {
        const int r = parts.at(0).toInt(), g = parts.at(1).toInt(), b = parts.at(2).toInt();
        if (r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255)
            color = QColor(r, g, b);
    } else if (rest.isEmpty()) {
        return def;
    } else {
        color = QColor(rest);
    }
    const QString hex = color.isValid() ? color.name(QColor::HexRgb).mid(1).toUpper() : QStringLiteral("000000");
    // The alpha is fixed to FF, so a transparency in the colour text has no effect.
    return QStringLiteral("FF") + hex;
}

// Makes a title from the report's name and numbers repeats: with "Sales" twice in usedBaseTitles
// the third becomes "Sales3". The count works only if that list holds titles without their number,
// which is what baseTitle hands back.
QString ReportXlsxWriter::sheetTitle(const QString &reportName, const QStringList &usedBaseTitles, QString *baseTitle)
{
    QString title = reportName;
    for (const QChar c : {QChar('/'), QChar('\\'), QChar('*'), QChar('?'), QChar(':'), QChar('\'')})
        title.replace(c, QLatin1Char('-'));
    // 28 characters leave room for a number of three digits within the 31 a sheet name may have.
    title = title.left(28);
    if (baseTitle)
        *baseTitle = title;
    const int m = usedBaseTitles.count(title);
    return m > 0 ? title + QString::number(m + 1) : title;
}

// Makes a name the workbook accepts: forbidden characters become dashes, the length is at most 31,
// and it differs from the names in usedNames. An empty rest falls back to a fixed word.
QString ReportXlsxWriter::sheetName(const QString &title, const QStringList &usedNames)
{
    QString name = title;
    name.remove(QLatin1Char('"'));
    for (const QChar c : {QChar(':'), QChar('\\'), QChar('/'), QChar('?'), QChar('*'), QChar('['), QChar(']')})
        name.replace(c, QLatin1Char('-'));
    // A name may not begin or end with an apostrophe.
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    name = name.trimmed().left(31);
    if (name.isEmpty())
        name = QStringLiteral("Лист");
    // Compared without regard to case, because a workbook takes "Report" and "REPORT" for the same
    // sheet.
    auto taken = [&usedNames](const QString &candidate) {
        for (const QString &used : usedNames)
            if (used.compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    for (int n = 2;; ++n) {
        const QString suffix = QString::number(n);
        // The name is shortened by as much as the number needs: a taken name of 31 characters
        // keeps 30 before "2" and 29 before "10". The list of used names is finite, so a free
        // number is found.
        const QString candidate = name.left(31 - suffix.size()) + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

// Used for element text and for attribute values alike. The apostrophe stays as it is, because the
// attributes written here stand in double quotes.
QString ReportXlsxWriter::xmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // A line break pasted from Word and a page break, which XML cannot
        // carry, are a line feed (left out, the two lines ran together).
        case 0x0B:
        case 0x0C: out += QLatin1Char('\n'); break;
        default:
            // Characters XML 1.0 does not allow are left out.
            if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
                break;
            // These two code units are no XML characters either; a single one would make the whole
            // part unreadable.
            if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                break;
            out += c;
        }
    }
    return out;
}

// Takes text that is already escaped, since the same text is the lookup key and is written out as
// it stands. Texts A, B, A give 0, 1, 0, with a count of 3 and two entries.
int ReportXlsxWriter::Private::sharedIndex(const QString &escaped)
{
    ++sharedCount;
    auto it = sharedStrings.constFind(escaped);
    if (it != sharedStrings.constEnd())
        return it.value();
    // Taken before the insert, so that it equals the entry's position in sharedBody. An entry must
    // be appended to the body each time one is inserted here, and only then.
    const int index = sharedStrings.size();
    sharedStrings.insert(escaped, index);
    // Without the attribute a reader may drop spaces at either end and fold line feeds.
    const bool preserve = escaped.startsWith(QLatin1Char(' ')) || escaped.endsWith(QLatin1Char(' '))
        || escaped.contains(QLatin1Char('\n'));
    sharedBody << (preserve ? "<si><t xml:space=\"preserve\">" : "<si><t>") << escaped << "</t></si>";
    return index;
}

namespace {

// Texts of values a page may give as numbers or texts.
QString str(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // JSON has one number type, so whole numbers arrive as doubles; they are written without a
        // fraction or an exponent, 12 as "12". From 1e15 on the general form is used.
        return d == std::floor(d) && std::fabs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, an absent value, an array and an object all read as an empty text.
    default: return QString();
    }
}

int span(const QJsonValue &v)
{
    // Accepts a number or its text; an absent, unreadable or smaller value counts as 1, a cell
    // that is not merged.
    const int n = v.isDouble() ? int(v.toDouble()) : int(str(v).toDouble());
    return n < 1 ? 1 : n;
}

bool isOne(const QJsonValue &v)
{
    // The number 1 or the text "1". A JSON true is not taken for it, as str() turns that into
    // "true".
    return v.isDouble() ? v.toDouble() == 1.0 : str(v) == QLatin1String("1");
}

// The number 0 (or its text); an absent value is no 0.
bool isZero(const QJsonValue &v)
{
    // Being strict about absent values matters in writeRow: an empty cell is left out only if all
    // four of its borders are given as 0.
    return v.isDouble() ? v.toDouble() == 0.0 : (v.isString() && v.toString() == QLatin1String("0"));
}

// The style key text of a border flag: "" only for an empty text.
QString borderKey(const QJsonValue &v)
{
    // The dash is not empty, so cellFormat makes a border entry for such a cell, but one without
    // lines, because only "1" draws one.
    return v.isUndefined() || v.isNull() ? QStringLiteral("-") : str(v);
}

struct SheetCell
{
    // Column counted from 0, so 0 is column A.
    int x;
    QJsonObject cell;
};

struct SheetRow
{
    // Lowest height of a row; it stays when the row has no cells or only cells that span several
    // rows.
    double height = 0.1;
    QVector<SheetCell> cells;
};

} // namespace

// Streams one row file into one sheet part: each line goes through normalise and then writeRow.
// The format wants the column widths before the rows and the merges after them, so the first rows
// are held back in head and the merges are collected on the side. A row file that cannot be opened
// gives a sheet without rows, not a failure.
bool ReportXlsxWriter::Private::writeSheet(const ReportXlsxSheet &sheet, int number)
{
    PartWriter part;
    if (!part.open(dir + QStringLiteral("/xl/worksheets/sheet%1.xml").arg(number)))
        return fail(QStringLiteral("Не удалось создать лист книги %1").arg(number));
    // Only the first sheet is marked as selected; with several selected tabs an edit would go to
    // all of them as a group.
    part << xmlDeclaration << "<worksheet xmlns=\"" << mainNs << "\" xmlns:r=\"" << relNs
         << "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x14ac\" "
            "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
         << "<dimension ref=\"D3\"/><sheetViews><sheetView " << (number == 1 ? "tabSelected=\"1\" " : "")
         << "workbookViewId=\"0\"><selection activeCell=\"D5\" sqref=\"D5\"/></sheetView></sheetViews>"
         << "<sheetFormatPr defaultRowHeight=\"15\" x14ac:dyDescent=\"0.25\"/>";

    QVector<QByteArray> letters; // column letters by coord_x, filled on use
    // The reference points into the vector and holds only until the next call that makes it grow.
    // x has to be within the sheet's columns, as columnLetters gives an empty text beyond them.
    auto columnRef = [&letters](int x) -> const QByteArray & {
        while (letters.size() <= x)
            letters.append(ReportXlsxWriter::columnLetters(letters.size() + 1).toLatin1());
        return letters.at(x);
    };
    // Shortcut from the raw texts of a cell to its format index, which saves the lookups in
    // cellFormat for repeated looks. Two signatures may lead to the same index.
    QHash<QString, int> xfBySignature;
    QByteArray merges;
    int mergeCount = 0;
    int rowNumber = 0;
    // Empty until startData sets it; then the same attribute goes into each row.
    QByteArray spans;

    // One row of the work file with its coordinates, height and the fillers
    // that give merged cells their lines.
    QList<QVector<SheetCell>> pendingSpanCells;
    // Must run exactly once per row and in row order, because it takes the front entry of
    // pendingSpanCells as the fillers left by the rows above. A line that is no valid JSON gives a
    // row without cells of its own, which still counts as a row.
    auto normalise = [&pendingSpanCells](const QByteArray &line) {
        SheetRow row;
        const QJsonArray cells = QJsonDocument::fromJson(line).object().value(QLatin1String("cells")).toArray();
        // Taken before this row adds its own fillers, so that index k below means the row k + 1
        // further down.
        const QVector<SheetCell> fillers = pendingSpanCells.isEmpty() ? QVector<SheetCell>() : pendingSpanCells.takeFirst();
        row.cells.reserve(cells.size() + fillers.size());
        for (const QJsonValue &v : cells) {
            const QJsonObject cell = v.toObject();
            const QString coord = str(cell.value(QLatin1String("coord")));
            // "R3C5" gives column 5 counted from 0, which is F. A text without a C falls to column
            // 0. The row in the text is not used: rows are numbered in the order they are written.
            const int c = coord.indexOf(QLatin1Char('C'));
            const int r = c < 0 ? 0 : coord.midRef(1, c - 1).toInt();
            const int x = c < 0 ? 0 : coord.midRef(c + 1).toInt();
            const int colSpan = span(cell.value(QLatin1String("colSpan")));
            const int rowSpan = span(cell.value(QLatin1String("rowSpan")));
            // A cell over several rows is left out here, or its whole height would be given to the
            // first of them.
            if (rowSpan == 1)
                row.height = qMax(row.height, scaled(cell.value(QLatin1String("height")).toVariant().toDouble(), 4));
            if (colSpan > 1 || rowSpan > 1) {
                // Borders in a merged area are drawn from the cells beneath it, so the top line
                // must be on each of its columns. A cell in column 2 with colSpan 3 adds fillers
                // in 3 and 4.
                if (isOne(cell.value(QLatin1String("topBorder"))))
                    for (int fx = x + 1; fx < x + colSpan; ++fx)
                        row.cells.append({fx, QJsonObject{{QStringLiteral("topBorder"), 1}}});
                if (isOne(cell.value(QLatin1String("leftBorder"))))
                    for (int k = 0; k + 1 < rowSpan; ++k) {
                        while (pendingSpanCells.size() <= k)
                            pendingSpanCells.append(QVector<SheetCell>());
                        pendingSpanCells[k].append(
                            {x, QJsonObject{{QStringLiteral("leftBorder"), 1}, {QStringLiteral("topBorder"), 0}}});
                    }
            }
            Q_UNUSED(r)
            row.cells.append({x, cell});
        }
        row.cells += fillers;
        // Cells must be written in column order. The sort is stable because writeRow keeps the
        // first cell of a column; fillers from the rows above were appended last and so yield to a
        // cell the row itself has there.
        std::stable_sort(row.cells.begin(), row.cells.end(),
                         [](const SheetCell &a, const SheetCell &b) { return a.x < b.x; });
        return row;
    };

    // Writes one prepared row and advances rowNumber, which the cell references and merges are
    // built from. Rows without any cell are written too, so the following rows keep their places.
    auto writeRow = [&](const SheetRow &row) {
        ++rowNumber;
        const QByteArray r = QByteArray::number(rowNumber);
        QByteArray out;
        out.reserve(128 + row.cells.size() * 48);
        // The height is marked as set by hand; otherwise the spreadsheet program may fit the row
        // to its text.
        out += "<row r=\"" + r + "\" ht=\"" + QByteArray::number(row.height, 'g', 6) + "\" customHeight=\"1\""
            + spans + " x14ac:dyDescent=\"0.25\">";
        int lastColumn = -1;
        for (const SheetCell &sc : row.cells) {
            const int x = sc.x;
            // One cell per column, within the sheet's columns.
            if (x <= lastColumn || x < 0 || x >= ReportXlsxWriter::maxColumns)
                continue;
            const QJsonObject &cell = sc.cell;
            QString value = str(cell.value(QLatin1String("text")));
            // The text "null" is shown as an empty cell.
            if (value == QLatin1String("null"))
                value.clear();
            // Only these two pieces of markup are translated: "a<br>b" becomes two lines. Other
            // tags and entities are escaped below and appear in the cell as they were typed.
            if (value.contains(QLatin1Char('&')) || value.contains(QLatin1Char('<')))
                value.replace(QStringLiteral("<br>"), QStringLiteral("\n"))
                    .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
            const QString escaped = ReportXlsxWriter::xmlEscaped(value);
            const QString backColor = str(cell.value(QLatin1String("backColor")));
            const QJsonValue top = cell.value(QLatin1String("topBorder")), left = cell.value(QLatin1String("leftBorder")),
                             right = cell.value(QLatin1String("rightBorder")),
                             bottom = cell.value(QLatin1String("bottomBorder"));
            // A cell with nothing to show is skipped to keep the file small. A merged cell of this
            // kind is skipped together with its merge.
            if (escaped.isEmpty() && backColor.isEmpty() && isZero(top) && isZero(left) && isZero(right)
                && isZero(bottom))
                continue;
            // Set only for a cell that is really written, so a filler in the same column can still
            // take the place of an empty cell skipped above.
            lastColumn = x;

            const QJsonValue numType = cell.value(QLatin1String("isNumType"));
            // Takes a flag given as a number or a text as well; an absent one, "0" and "false"
            // mean a text cell.
            const bool isNumType = numType.isBool() ? numType.toBool() : numType.toVariant().toBool();
            QString numberText;
            bool numeric = false;
            double numberValue = 0;
            if (isNumType) {
                numberText = value.trimmed();
                // A decimal comma is accepted: "1234,5" becomes "1234.5", which counts 5 digits.
                numberText.replace(QLatin1Char(','), QLatin1Char('.'));
                // Every character except the point is counted, a sign too, so a negative number
                // has room for 14 digits.
                const int digits = numberText.size() - numberText.count(QLatin1Char('.'));
                bool parses = false;
                numberValue = numberText.toDouble(&parses);
                // A number the spreadsheet holds exactly; a longer digit run
                // (a code) or a text that is no number stays a text.
                numeric = digits <= 15 && !numberText.isEmpty() && parses && std::isfinite(numberValue);
            }
            // Built-in formats: 3 groups thousands without decimals, 4 shows two decimals, 0 is
            // general and used for text. 1500 gets 3 and 1500.5 gets 4; whole numbers of
            // 2147483647 and more in size get 4 as well.
            const int numFmt = !numeric ? 0
                : (std::fabs(numberValue) < 2147483647.0 && numberValue == std::floor(numberValue)) ? 3
                                                                                                    : 4;
            const QString style = str(cell.value(QLatin1String("textStyleString")));
            const QString size = str(cell.value(QLatin1String("fontSize")));
            const QString textColor = str(cell.value(QLatin1String("textColor")));
            const QString family = str(cell.value(QLatin1String("fontFamily")));
            const QString align = str(cell.value(QLatin1String("align")));
            const QString vAlign = str(cell.value(QLatin1String("vAlign")));
            const QString bt = borderKey(top), bl = borderKey(left), br = borderKey(right), bb = borderKey(bottom);
            // A control character between the fields keeps neighbours apart; without it "1" and
            // "23" would give the same key as "12" and "3".
            const QChar sep(0x1f);
            const QString signature = style + sep + size + sep + textColor + sep + family + sep + bt + sep + bl + sep
                + br + sep + bb + sep + backColor + sep + QString::number(numFmt) + sep + align + sep + vAlign;
            int xf = xfBySignature.value(signature, -1);
            // Indexes given by cellFormat start at 1, so a negative value can stand for a
            // signature not seen yet.
            if (xf < 0) {
                xf = cellFormat(style, size, textColor, family, bt, bl, br, bb, backColor, numFmt, align, vAlign);
                xfBySignature.insert(signature, xf);
            }

            // A copy: looking up a further column may move the cached letters.
            const QByteArray ref = columnRef(x);
            out += "<c r=\"" + ref + r + "\" s=\"" + QByteArray::number(xf) + '"';
            // Numbers stand in the cell itself, a cell with only a look has no value, and texts
            // refer to the shared strings by index.
            if (numeric)
                out += "><v>" + numberText.toLatin1() + "</v></c>";
            else if (escaped.isEmpty())
                out += "/>";
            else
                out += " t=\"s\"><v>" + QByteArray::number(sharedIndex(escaped)) + "</v></c>";

            const int colSpan = span(cell.value(QLatin1String("colSpan")));
            const int rowSpan = span(cell.value(QLatin1String("rowSpan")));
            // A merge that would reach past the last column is left out, while the cell itself
            // stays. With x = 2, row 5, colSpan 3 and rowSpan 2 the range is C5:E6.
            if ((colSpan > 1 || rowSpan > 1) && x + colSpan <= ReportXlsxWriter::maxColumns) {
                merges += "<mergeCell ref=\"" + ref + r + ':' + columnRef(x + colSpan - 1)
                    + QByteArray::number(rowNumber + rowSpan - 1) + "\"/>";
                ++mergeCount;
            }
        }
        out += "</row>";
        part << out;
        // One finished row is worth five units, matching the divisor in addProgress.
        addProgress(5);
    };

    // Column widths come from the first 50 rows: those are held until the
    // widths are known, every later row is written as it is read.
    QVector<SheetRow> head;
    bool streaming = false;
    // Runs once per sheet, at the fiftieth row or at the end of a shorter file. It writes the
    // widths, opens the sheet data and sends out the held rows. spans has to be set before the
    // first writeRow, or those rows would lack it.
    auto startData = [&]() {
        QVector<double> widths;
        for (const SheetRow &row : qAsConst(head))
            for (const SheetCell &sc : row.cells) {
                if (sc.x < 0 || sc.x >= ReportXlsxWriter::maxColumns)
                    continue;
                // Cells over several columns make the list longer too, but do not set a width, as
                // theirs belongs to several columns together.
                if (widths.size() <= sc.x)
                    widths.resize(sc.x + 1);
                if (span(sc.cell.value(QLatin1String("colSpan"))) == 1) {
                    const QJsonValue w = sc.cell.value(QLatin1String("width"));
                    // The widest cell of a column decides. An absent width counts as 5, which
                    // gives 3.5.
                    widths[sc.x] = qMax(widths.at(sc.x), scaled(w.isUndefined() ? 5.0 : w.toVariant().toDouble(), 0.7));
                }
            }
        // An empty cols element is not allowed: none for a sheet without
        // cells.
        if (!widths.isEmpty()) {
            QByteArray cols = "<cols>";
            for (int i = 0; i < widths.size(); ++i)
                cols += "<col min=\"" + QByteArray::number(i + 1) + "\" max=\"" + QByteArray::number(i + 1)
                    + "\" width=\"" + QByteArray::number(widths.at(i), 'g', 15) + "\" customWidth=\"1\"/>";
            cols += "</cols>";
            part << cols;
            spans = " spans=\"1:" + QByteArray::number(widths.size()) + '"';
        }
        part << "<sheetData>";
        streaming = true;
        for (const SheetRow &row : qAsConst(head))
            writeRow(row);
        head.clear();
    };

    QFile source(sheet.workFilePath);
    if (source.open(QIODevice::ReadOnly)) {
        while (!source.atEnd()) {
            // The work file is this export's own, in its private directory:
            // ReportPrint::returnExcelDataPortion writes each row the page
            // hands over (a JSON text, so without a line feed) and a line
            // feed. A line is one row, no longer than it was when it came
            // whole over the web channel, so it is read whole.
            const QByteArray line = source.readLine().trimmed();
            // Blank lines are skipped before normalise, so they use up neither a row number nor
            // pending fillers.
            if (line.isEmpty())
                continue;
            SheetRow row = normalise(line);
            if (streaming) {
                writeRow(row);
            } else {
                head.append(std::move(row));
                // Also limits memory: at most 50 parsed rows are held at a time.
                if (head.size() == 50)
                    startData();
            }
            // Once writing has failed there is no use in reading on; part.close() below reports
            // it.
            if (!part.isOk())
                break;
        }
        source.close();
        if (removeWorkFiles)
            QFile::remove(sheet.workFilePath);
    }
    // A sheet of fewer than 50 rows, or without any, gets its widths and the opening of the sheet
    // data here; the closing tag below depends on it.
    if (!streaming)
        startData();
    part << "</sheetData>";
    // The format allows no empty list of merges, and wants it after the sheet data and before the
    // margins.
    if (mergeCount > 0)
        part << "<mergeCells count=\"" << QString::number(mergeCount) << "\">" << merges << "</mergeCells>";
    part << "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
            "</worksheet>";
    if (!part.close())
        return fail(QStringLiteral("Не удалось записать лист книги %1").arg(number));
    return true;
}

// Finds or adds the font, border and fill of a cell, then the format that combines them, and
// returns that format's index for the s attribute. Equal parts are reused, which keeps the style
// lists short in a report of many cells.
int ReportXlsxWriter::Private::cellFormat(const QString &style, const QString &sizeText, const QString &textColor,
                                          QString fontFamily, const QString &bt, const QString &bl, const QString &br,
                                          const QString &bb, const QString &backColor, int numFmt,
                                          const QString &alignText, const QString &vAlignText)
{
    // Font names from the page may come in quotes, which are no part of the name.
    fontFamily.remove(QLatin1Char('"'));
    if (fontFamily.trimmed().isEmpty())
        fontFamily = QStringLiteral("Arial");
    bool sizeOk = false;
    const double size = sizeText.toDouble(&sizeOk);
    // A size that is no number, or not above zero, becomes 10.
    const QString fontSize = sizeOk && size > 0 ? shortNumber(size) : QStringLiteral("10");
    const QString align = horizontalAlignment(alignText);
    const QString vAlign = verticalAlignment(vAlignText);

    // Only a text with commas, such as "rgb(255,0,0)", is written as a colour of its own, here
    // FFFF0000. An empty text, or a colour given as a name or in hex, uses the theme's text
    // colour.
    const QString colorAttr = (textColor.isEmpty() || !textColor.contains(QLatin1Char(','))
                               || textColor.startsWith(QLatin1Char(',')))
        ? QStringLiteral("theme=\"1\"")
        : QStringLiteral("rgb=\"%1\"").arg(ReportXlsxWriter::colorToArgb(textColor, QStringLiteral("FF000000")));
    const QChar sep(0x1f);
    const QString fontKey = style + sep + fontSize + sep + colorAttr + sep + fontFamily;
    int font = fonts.find(fontKey);
    if (font < 0) {
        QString xml = QStringLiteral("<font>");
        if (style.contains(QLatin1Char('B')))
            xml += QLatin1String("<b/>");
        if (style.contains(QLatin1Char('I')))
            xml += QLatin1String("<i/>");
        if (style.contains(QLatin1Char('U')))
            xml += QLatin1String("<u/>");
        xml += QStringLiteral("<sz val=\"%1\"/><color %2/><name val=\"%3\"/><family val=\"2\"/></font>")
                   .arg(fontSize, colorAttr, ReportXlsxWriter::xmlEscaped(fontFamily));
        font = fonts.add(fontKey, xml);
    }

    int border = 0;
    // Only four empty texts lead to the default border 0; four zeros get an entry of their own
    // without lines.
    if (!bt.isEmpty() || !bl.isEmpty() || !br.isEmpty() || !bb.isEmpty()) {
        const QString key = bt + sep + bl + sep + br + sep + bb;
        border = borders.find(key);
        if (border < 0) {
            auto side = [](const char *name, bool on) {
                return on ? QStringLiteral("<%1 style=\"thin\"><color indexed=\"64\"/></%1>").arg(QLatin1String(name))
                          : QStringLiteral("<%1/>").arg(QLatin1String(name));
            };
            // The sides must stand in this order, left, right, top, bottom, then diagonal,
            // whatever the order of the key.
            border = borders.add(key, QStringLiteral("<border>") + side("left", bl == QLatin1String("1"))
                                          + side("right", br == QLatin1String("1"))
                                          + side("top", bt == QLatin1String("1"))
                                          + side("bottom", bb == QLatin1String("1")) + QStringLiteral("<diagonal/></border>"));
        }
    }

    // Fills 0 and 1 are the two the format reserves.
    int fill = 0;
    // New fills are numbered from 2. A colour of nothing but blanks passes this test and is then
    // filled white, the default given to colorToArgb.
    if (!backColor.isEmpty()) {
        fill = fills.find(backColor);
        if (fill < 0)
            fill = fills.add(backColor, QStringLiteral("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"%1\"/>"
                                                       "<bgColor indexed=\"64\"/></patternFill></fill>")
                                            .arg(ReportXlsxWriter::colorToArgb(backColor, QStringLiteral("FFFFFFFF"))));
    }

    // Built from the indexes found above, so texts that differ but lead to the same parts share
    // one format.
    const QString xfKey = QStringLiteral("%1|%2|%3|%4|").arg(font).arg(fill).arg(border).arg(numFmt) + align
        + QLatin1Char('|') + vAlign;
    int xf = cellXfs.find(xfKey);
    if (xf < 0) {
        QString xml = QStringLiteral("<xf numFmtId=\"%1\" fontId=\"%2\" fillId=\"%3\" borderId=\"%4\" xfId=\"0\"")
                          .arg(numFmt)
                          .arg(font)
                          .arg(fill)
                          .arg(border);
        // The apply flags are set only for parts that differ from the default entry 0.
        if (numFmt != 0)
            xml += QLatin1String(" applyNumberFormat=\"1\"");
        xml += QLatin1String(" applyAlignment=\"1\" applyFont=\"1\"");
        if (fill != 0)
            xml += QLatin1String(" applyFill=\"1\"");
        if (border != 0)
            xml += QLatin1String(" applyBorder=\"1\"");
        xml += QLatin1String("><alignment");
        if (!align.isEmpty())
            xml += QStringLiteral(" horizontal=\"%1\"").arg(align);
        // Wrapping is on for each cell; line feeds in a text would not show as separate lines
        // without it.
        xml += QStringLiteral(" vertical=\"%1\" wrapText=\"1\"/></xf>").arg(vAlign);
        xf = cellXfs.add(xfKey, xml);
    }
    return xf;
}

// Runs in a fixed order: reset, check the target, write the sheets, then the strings and styles
// they filled, the fixed parts, the archive, and last the exchange with the old file. An existing
// target is left alone until the new archive is complete.
bool ReportXlsxWriter::write(const QString &targetPath, const QList<ReportXlsxSheet> &sheets)
{
    d->error.clear();
    d->processedRows = 0;
    d->fonts = StyleTable();
    d->fills = StyleTable();
    // The two reserved fills take 0 and 1, so the first added one must become 2.
    d->fills.counter = 1;
    d->borders = StyleTable();
    d->cellXfs = StyleTable();
    d->sharedStrings.clear();
    d->sharedCount = 0;

    if (targetPath.isEmpty())
        return d->fail(QStringLiteral("Не задан файл для выгрузки в Excel"));
    const QFileInfo target(targetPath);
    // Checked before any work, so that a target that cannot be replaced is reported at once and
    // not after a long export.
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        return d->fail(QStringLiteral("Файл %1 недоступен для записи").arg(targetPath));

    // One private directory per workbook: two exports never share parts.
    const QString base = systemUtils ? systemUtils->getTmpDir(true) : QDir::tempPath();
    QDir().mkpath(base);
    // Removed with its contents when the function returns, on failures as well; no clean-up of the
    // parts is needed further down.
    QTemporaryDir tmp(base + QStringLiteral("/xlsx-XXXXXX"));
    if (!tmp.isValid())
        return d->fail(QStringLiteral("Не удалось создать структуру папок для нового файла xlsx"));
    d->dir = tmp.path();
    for (const char *sub : {"_rels", "docProps", "xl/_rels", "xl/theme", "xl/worksheets"})
        if (!QDir().mkpath(d->dir + QLatin1Char('/') + QLatin1String(sub)))
            return d->fail(QStringLiteral("Не удалось создать структуру папок для нового файла xlsx"));

    if (!d->sharedBody.open(d->dir + QStringLiteral("/sharedStrings.body")))
        return d->fail(QStringLiteral("Не удалось создать список строк книги"));
    // A workbook needs at least one sheet, so an empty list gives one blank sheet.
    const int sheetCount = qMax(1, int(sheets.size()));
    QStringList names;
    for (int i = 0; i < sheetCount; ++i) {
        const ReportXlsxSheet sheet = i < sheets.size() ? sheets.at(i) : ReportXlsxSheet();
        // The names given so far are passed in, so each sheet gets a name of its own even if two
        // titles are equal.
        names << sheetName(sheet.title.isEmpty() ? QStringLiteral("Лист%1").arg(i + 1) : sheet.title, names);
        if (!d->writeSheet(sheet, i + 1)) {
            // sharedBody outlives this function while its directory does not; it is closed so that
            // the file can be deleted with the directory.
            d->sharedBody.close();
            return false;
        }
    }
    if (!d->sharedBody.close())
        return d->fail(QStringLiteral("Не удалось записать список строк книги"));

    // Shared strings: the counts, then the entries written while the sheets
    // were.
    {
        QFile body(d->dir + QStringLiteral("/sharedStrings.body"));
        QFile part(d->dir + QStringLiteral("/xl/sharedStrings.xml"));
        if (!body.open(QIODevice::ReadOnly) || !part.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return d->fail(QStringLiteral("Не удалось записать список строк книги"));
        // The counts stand in the opening tag but are known only after the last sheet; this is why
        // the entries went to a separate file first.
        const QByteArray head = QByteArray(xmlDeclaration) + "<sst xmlns=\"" + mainNs + "\" count=\""
            + QByteArray::number(d->sharedCount) + "\" uniqueCount=\"" + QByteArray::number(d->sharedStrings.size())
            + "\">";
        bool ok = part.write(head) == head.size();
        // Copied in pieces of one mebibyte, so a long list of strings is never in memory as a
        // whole.
        while (ok && !body.atEnd()) {
            const QByteArray chunk = body.read(1 << 20);
            ok = part.write(chunk) == chunk.size();
        }
        ok = ok && part.write("</sst>") == 6 && part.flush();
        body.close();
        body.remove();
        if (!ok)
            return d->fail(QStringLiteral("Не удалось записать список строк книги"));
    }

    // Each list opens with its fixed default entry, and its count is the counter plus one. For the
    // fills, three added ones bring the counter to 4 and the count to 5, the two reserved ones
    // included. The collected entries are joined on after arg(), so a percent sign in a font name
    // is not taken for a placeholder.
    QString styles = QString::fromLatin1(xmlDeclaration)
        + QStringLiteral("<styleSheet xmlns=\"%1\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                         "mc:Ignorable=\"x14ac\" xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">")
              .arg(QLatin1String(mainNs))
        + QStringLiteral("<fonts count=\"%1\" x14ac:knownFonts=\"1\"><font><i/><sz val=\"11\"/><color theme=\"1\"/>"
                         "<name val=\"Arial\"/><family val=\"2\"/><scheme val=\"minor\"/></font>")
              .arg(d->fonts.counter + 1)
        + d->fonts.xml + QStringLiteral("</fonts>")
        + QStringLiteral("<fills count=\"%1\"><fill><patternFill patternType=\"none\"/></fill>"
                         "<fill><patternFill patternType=\"gray125\"/></fill>")
              .arg(d->fills.counter + 1)
        + d->fills.xml + QStringLiteral("</fills>")
        + QStringLiteral("<borders count=\"%1\"><border><left/><right/><top/><bottom/><diagonal/></border>")
              .arg(d->borders.counter + 1)
        + d->borders.xml + QStringLiteral("</borders>")
        + QStringLiteral("<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>")
        + QStringLiteral("<cellXfs count=\"%1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>")
              .arg(d->cellXfs.counter + 1)
        + d->cellXfs.xml + QStringLiteral("</cellXfs>")
        + QStringLiteral("<cellStyles count=\"1\"><cellStyle name=\"Обычный\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                         "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
                         "defaultPivotStyle=\"PivotStyleMedium9\"/><extLst><ext uri=\"{EB79DEF2-80B8-43e5-95BD-54CBDDF9020C}\" "
                         "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
                         "<x14:slicerStyles defaultSlicerStyle=\"SlicerStyleLight1\"/></ext></extLst></styleSheet>");

    const int n = sheetCount;
    // Ids 1 to n belong to the sheets and must match the r:id values in the workbook part. The
    // theme, styles and strings follow as n + 1, n + 2 and n + 3: with two sheets they are 3, 4
    // and 5.
    QString workbookRels = QString::fromLatin1(xmlDeclaration)
        + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (int i = n; i >= 1; --i)
        workbookRels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                            .arg(i)
                            .arg(QLatin1String(relNs));
    workbookRels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                   "<Relationship Id=\"rId%3\" Type=\"%2/styles\" Target=\"styles.xml\"/>"
                                   "<Relationship Id=\"rId%4\" Type=\"%2/theme\" Target=\"theme/theme1.xml\"/>"
                                   "</Relationships>")
                        .arg(n + 3)
                        .arg(QLatin1String(relNs))
                        .arg(n + 2)
                        .arg(n + 1);

    QString sheetsXml;
    // Both values go into one arg() call, which replaces them in a single pass. In chained calls a
    // "%2" within a sheet name would be replaced as well.
    for (int i = 0; i < n; ++i)
        sheetsXml += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                         .arg(xmlEscaped(names.at(i)), QString::number(i + 1));
    const QString workbook = QString::fromLatin1(xmlDeclaration)
        + QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><fileVersion appName=\"xl\" lastEdited=\"5\" "
                         "lowestEdited=\"4\" rupBuild=\"9302\"/><workbookPr filterPrivacy=\"1\" defaultThemeVersion=\"124226\"/>"
                         "<bookViews><workbookView xWindow=\"240\" yWindow=\"105\" windowWidth=\"14805\" windowHeight=\"8010\"/>"
                         "</bookViews><sheets>")
              .arg(QLatin1String(mainNs), QLatin1String(relNs))
        + sheetsXml + QStringLiteral("</sheets><calcPr calcId=\"122211\"/></workbook>");

    QString contentTypes = QString::fromLatin1(xmlDeclaration)
        + QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>");
    // Each sheet part needs its own entry, as the default for xml names no sheet; a sheet added to
    // the package has to appear here and in the workbook's relationships too.
    for (int i = 1; i <= n; ++i)
        contentTypes += QStringLiteral("<Override PartName=\"/xl/worksheets/sheet%1.xml\" ContentType=\"application/"
                                       "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                            .arg(i);
    contentTypes += QStringLiteral(
        "<Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
        "</Types>");

    QString titles;
    for (const QString &name : qAsConst(names))
        titles += QStringLiteral("<vt:lpstr>%1</vt:lpstr>").arg(xmlEscaped(name));
    // Both vectors depend on the number of sheets: the heading holds n and the titles must be
    // exactly n entries. The titles are passed in the same arg() call as the count, so percent
    // signs in them stay untouched.
    const QString app = QString::fromLatin1(xmlDeclaration)
        + QStringLiteral("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                         "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
                         "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Листы</vt:lpstr>"
                         "</vt:variant><vt:variant><vt:i4>%1</vt:i4></vt:variant></vt:vector></HeadingPairs>"
                         "<TitlesOfParts><vt:vector size=\"%1\" baseType=\"lpstr\">%2</vt:vector></TitlesOfParts>"
                         "<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>"
                         "<HyperlinksChanged>false</HyperlinksChanged><AppVersion>14.0300</AppVersion></Properties>")
              .arg(QString::number(n), titles);
    const QString core = QString::fromLatin1(xmlDeclaration)
        + QStringLiteral("<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                         "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
                         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2006-09-16T00:00:00Z</dcterms:created>"
                         "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2016-12-12T06:33:19Z</dcterms:modified>"
                         "</cp:coreProperties>");
    // The way into the package: a reader starts from these relationships to find the workbook
    // part.
    const QString rels = QString::fromLatin1(xmlDeclaration)
        + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId3\" Type=\"%1/extended-properties\" Target=\"docProps/app.xml\"/>"
                         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                         "metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                         "<Relationship Id=\"rId1\" Type=\"%1/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
              .arg(QLatin1String(relNs));

    // The chain stops at the first part that fails, and writePart has already set the error text
    // by then.
    if (!d->writePart(QStringLiteral("_rels/.rels"), rels.toUtf8())
        || !d->writePart(QStringLiteral("docProps/app.xml"), app.toUtf8())
        || !d->writePart(QStringLiteral("docProps/core.xml"), core.toUtf8())
        || !d->writePart(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels.toUtf8())
        || !d->writePart(QStringLiteral("xl/theme/theme1.xml"), QByteArray(xmlDeclaration) + themeXml)
        || !d->writePart(QStringLiteral("xl/styles.xml"), styles.toUtf8())
        || !d->writePart(QStringLiteral("xl/workbook.xml"), workbook.toUtf8())
        || !d->writePart(QStringLiteral("[Content_Types].xml"), contentTypes.toUtf8()))
        return false;

    // The archive is made beside the target and takes its place only when
    // it is complete.
    const QString targetDir = target.absolutePath();
    if (!QDir().mkpath(targetDir))
        return d->fail(QStringLiteral("Не удалось создать каталог %1").arg(targetDir));
    // For "a.xlsx" this is ".a.xlsx.part" in the same directory, so the final rename does not have
    // to copy between file systems.
    const QString partial = targetDir + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    if (d->archiveStage)
        d->archiveStage();
    {
        // The inner block ends the life of the Zip object before the file is renamed.
        Zip zip;
        const Zip::ErrorCode created = zip.createArchive(partial, true);
        if (created != Zip::Ok) {
            ZV_LOG(Log::ObjectsData) << "ReportXlsxWriter::write: Unable to create archive:" << Zip::formatError(created);
            return d->fail(QStringLiteral("Не удалось создать файл %1: %2").arg(targetPath, Zip::formatError(created)));
        }
        // Pairs of a part's path under the temporary directory and the directory it gets in the
        // archive. Each part has to be listed here by name; a file merely written to the tree does
        // not get into the workbook.
        QList<QPair<QString, QString>> entries = {{QStringLiteral("_rels/.rels"), QStringLiteral("_rels")},
                                                  {QStringLiteral("docProps/app.xml"), QStringLiteral("docProps")},
                                                  {QStringLiteral("docProps/core.xml"), QStringLiteral("docProps")},
                                                  {QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/_rels")},
                                                  {QStringLiteral("xl/theme/theme1.xml"), QStringLiteral("xl/theme")}};
        for (int i = 1; i <= n; ++i)
            entries.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i), QStringLiteral("xl/worksheets")});
        entries.append({QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("xl")});
        entries.append({QStringLiteral("xl/styles.xml"), QStringLiteral("xl")});
        entries.append({QStringLiteral("xl/workbook.xml"), QStringLiteral("xl")});
        // The content types must lie at the root of the archive, hence the empty directory.
        entries.append({QStringLiteral("[Content_Types].xml"), QString()});
        for (const auto &entry : qAsConst(entries)) {
            const Zip::ErrorCode added = zip.addFile(d->dir + QLatin1Char('/') + entry.first, entry.second, Zip::Deflate6);
            if (added != Zip::Ok) {
                // Closed before removal, because an open file cannot be deleted on every platform.
                zip.closeArchive();
                QFile::remove(partial);
                return d->fail(QStringLiteral("Не удалось записать файл %1: %2").arg(targetPath, Zip::formatError(added)));
            }
        }
        // A zip file has its directory at the end, so a failure at this point counts like a failed
        // write and the partial file is dropped.
        const Zip::ErrorCode closed = zip.closeArchive();
        if (closed != Zip::Ok) {
            QFile::remove(partial);
            return d->fail(QStringLiteral("Не удалось записать файл %1: %2").arg(targetPath, Zip::formatError(closed)));
        }
    }
    // QFile::rename does not replace an existing file, so the old one has to go first. If it
    // cannot be removed, it stays as it was and the new archive is discarded.
    if (QFile::exists(targetPath) && !QFile::remove(targetPath)) {
        QFile::remove(partial);
        return d->fail(QStringLiteral("Файл %1 открыт в другой программе или недоступен для записи").arg(targetPath));
    }
    if (!QFile::rename(partial, targetPath)) {
        QFile::remove(partial);
        return d->fail(QStringLiteral("Не удалось записать файл %1").arg(targetPath));
    }
    return true;
}
