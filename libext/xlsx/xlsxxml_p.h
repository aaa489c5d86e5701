#pragma once

// Helpers shared by the parts of the package: a small XML writer, copying
// of elements the layer does not model, colours, dates, cell references and
// the zip package itself. Not exported.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>

namespace QXlsx {
namespace xml {

using Attributes = QVector<QPair<QString, QString>>;

extern const char *const kMainNs;
extern const char *const kRelNs;
extern const char *const kPackageRelNs;
extern const char *const kRelTypeOfficeDocument;
extern const char *const kRelTypeWorksheet;
extern const char *const kRelTypeStyles;
extern const char *const kRelTypeSharedStrings;
extern const char *const kRelTypeCalcChain;
extern const char *const kRelTypeCoreProps;
extern const char *const kRelTypeAppProps;
extern const char *const kTypeWorkbook;
extern const char *const kTypeWorksheet;
extern const char *const kTypeStyles;
extern const char *const kTypeSharedStrings;
extern const char *const kTypeCoreProps;
extern const char *const kTypeAppProps;

// Writes XML text; a start tag stays open for attributes until content or
// an end tag follows.
class Writer
{
public:
    explicit Writer(const QString &prefix = QString()) : m_prefix(prefix) {}

    void declaration();
    // Elements of the main namespace get the document's prefix.
    void start(const QString &localName) { startRaw(qualify(localName)); }
    void startRaw(const QString &qualifiedName);
    void attr(const QString &name, const QString &value);
    void attr(const QString &name, int value) { attr(name, QString::number(value)); }
    void attr(const QString &name, double value);
    void text(const QString &text);
    void end();
    void empty(const QString &localName) { start(localName); end(); }
    void raw(const QByteArray &xml);
    QByteArray data();
    QString qualify(const QString &localName) const
    {
        return m_prefix.isEmpty() ? localName : m_prefix + QLatin1Char(':') + localName;
    }

private:
    void closeStartTag();

    QString m_prefix;
    QByteArray m_out;
    QStringList m_open;
    bool m_startOpen = false;
};

QString escapeText(const QString &text);
QString escapeAttribute(const QString &text);
// Characters XML 1.0 cannot carry travel as _xHHHH_, as spreadsheet
// programs do; a literal "_x" that looks like such an escape is escaped too.
QString encodeCellText(const QString &text);
QString decodeCellText(const QString &text);

// The root element of a part as read: its qualified name, namespace
// declarations and attributes, written back unchanged around the content.
struct RootElement
{
    QString qualifiedName;
    Attributes attributes;  // namespace declarations included, as xmlns attributes
    QString prefix;         // prefix of the main namespace, empty for the default

    bool isValid() const { return !qualifiedName.isEmpty(); }
    void read(const QXmlStreamReader &reader);
    void writeStart(Writer &w) const;
    QString prefixFor(const QString &namespaceUri) const;
};

// Copies the element the reader stands on (a start element) with all its
// content into XML text, leaving the reader on its end element.
QByteArray copyElement(QXmlStreamReader &reader);

// Rewrites one attribute in every start tag of the element localName inside
// a copied fragment; an empty value removes the attribute.
QByteArray patchAttribute(const QByteArray &fragment, const QString &localName,
                          const QString &attribute, const QString &value);

Attributes attributesOf(const QXmlStreamReader &reader, const QStringList &skip = QStringList());
QString attribute(const QXmlStreamReader &reader, const QString &name);

// Colours are kept in the form the file gives them: "rgb:AARRGGBB",
// "theme:N[:tint]", "indexed:N" or "auto".
QString colorSpecFromAttributes(const QXmlStreamReader &reader);
void writeColor(Writer &w, const QString &localName, const QString &spec);
QColor colorFromSpec(const QString &spec);
QString specFromColor(const QColor &color);

double dateTimeToSerial(const QDateTime &dt, bool date1904);
double dateToSerial(const QDate &date, bool date1904);
double timeToSerial(const QTime &time);
QDateTime serialToDateTime(double serial, bool date1904);
// A sheet's date and time of day (a wall-clock value, no zone) as a local
// date-time: a time a clock change skips (the midnight of some days) is
// read on past the gap, never as an invalid value.
QDateTime wallClockDateTime(const QDate &date, const QTime &time);
// An ISO date-time text of a cell ("yyyy-MM-dd[Thh:mm:ss[.zzz]]", a zone
// optional): its date and time of day as written; false for no such text.
bool isoCellFields(const QString &text, QDate *date, QTime *time);
// The same text as a local date-time (wallClockDateTime); invalid for no
// such text.
QDateTime isoCellDateTime(const QString &text);

QString columnName(int column);
int columnNumber(const QString &letters);
QString numberText(double value);

// What a package may unpack to in all.
constexpr qint64 kMaxPackageSize = qint64(1) << 30;

// Package parts by name, read from or written to a zip file.
bool readPackage(const QString &path, QMap<QString, QByteArray> *parts, QStringList *order);
// The zip bytes of the parts in the given order; empty on failure.
QByteArray zipPackage(const QMap<QString, QByteArray> &parts, const QStringList &order);
// Writes the package in one step, so a failed save leaves the old file.
bool writePackage(const QString &path, const QMap<QString, QByteArray> &parts,
                  const QStringList &order);

struct Relationship
{
    QString id;
    QString type;
    QString target;
    bool external = false;
};

QList<Relationship> readRelationships(const QByteArray &xml);
QByteArray writeRelationships(const QList<Relationship> &rels);
QString relationshipsPart(const QString &part);
// The part a relative or absolute relationship target names.
QString resolveTarget(const QString &sourcePart, const QString &target);
// A target for the part, relative to the source part's folder.
QString relativeTarget(const QString &sourcePart, const QString &part);

struct ContentTypes
{
    QMap<QString, QString> defaults;   // extension -> type
    QMap<QString, QString> overrides;  // part name without leading slash -> type

    void read(const QByteArray &xml);
    QByteArray write() const;
};

} // namespace xml
} // namespace QXlsx
