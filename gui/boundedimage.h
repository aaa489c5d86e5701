#pragma once

#include "zvgui_global.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTextDocument>
#include <QVariant>

class QUrl;

// Pictures from stored values, pasted texts and files, read within bounds:
// the image's declared size is read first (QImageReader), and a picture of
// more than maxPixels pixels, or with a side longer than maxSide, is never
// decoded. A reader that cannot tell the size before decoding is refused
// too. Every picture the libraries and plug-ins decode goes through here
// (tests/sourcescan/outside_readers.py finds the others).
namespace BoundedImage {

// 40 million pixels: 160 MB once decoded (a 7,300 x 5,475 photograph).
constexpr qint64 maxPixels = 40LL * 1000 * 1000;
// The longest side: a 1 x 40,000,000 strip costs as much as a square to scale.
constexpr int maxSide = 20000;

enum class Status {
    Read,     // decoded
    Empty,    // no bytes
    Damaged,  // no reader knows the bytes, or they do not decode
    TooLarge, // the declared size is past the bounds, or unknown
};

ZVGUI_EXPORT bool allowedSize(const QSize &size);

// The picture of bytes; format ("PNG") is the one the bytes must have, as
// for QImage::fromData, and without one the content decides. A null image
// when the bytes are empty, damaged or too large (status says which).
ZVGUI_EXPORT QImage read(const QByteArray &bytes, const char *format = nullptr, Status *status = nullptr);
// A regular file or one of the program's (":/"); box as for readScaled.
ZVGUI_EXPORT QImage readFile(const QString &path, Status *status = nullptr, const QSize &box = QSize());

// As read, made to fit inside box (never enlarged, the aspect kept). A
// JPEG is decoded at the smaller size straight away.
ZVGUI_EXPORT QImage readScaled(const QByteArray &bytes, const QSize &box, const char *format = nullptr,
                               Status *status = nullptr);

// The picture of a "data:" URL's bytes (base64 or percent-encoded).
ZVGUI_EXPORT QImage readDataUrl(const QUrl &url, Status *status = nullptr, const QSize &box = QSize());

// What a rich text shows for an image it names: a "data:" URL, a file of
// the program (":/", "qrc:") or a regular local file (relative names from
// base) read within the bounds; anything else, and a picture refused, is a
// blank 1 x 1 image, so that Qt's own decoding never runs on it. With a
// valid box the picture is made to fit it.
ZVGUI_EXPORT QImage richTextImage(const QUrl &name, const QUrl &base = QUrl(), const QSize &box = QSize());

} // namespace BoundedImage

// A text document whose images are read by BoundedImage::richTextImage:
// a stored HTML value is laid out with one of these, never with a bare
// QTextDocument.
class ZVGUI_EXPORT BoundedTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit BoundedTextDocument(QObject *parent = nullptr) : QTextDocument(parent) {}

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// Bounds of a stored HTML value that a view lays out for a glance (a table
// cell, its tool tip): past maxChars characters, maxNesting nested elements
// or maxListItems list items the value is shown as plain text, made without
// Qt's HTML importer in one pass. (Qt's importer takes time that grows
// faster than the text with the nesting and with the items of a list: 4,000
// items of one list cost it 0.7 s, 20,000 cost 22 s.)
namespace BoundedRichText {

constexpr int maxChars = 256 * 1024;
constexpr int maxNesting = 32;
constexpr int maxListItems = 1000;
// The characters of a plain-text tool tip.
constexpr int maxToolTipChars = 4000;
// The box of each picture of a tool tip.
constexpr int toolTipImageSide = 400;

// The deepest nesting of elements in html, counted up to limit + 1 (an
// element such as <li> or <p> ends at the next one of its kind, as in HTML).
ZVGUI_EXPORT int nesting(const QString &html, int limit = maxNesting);
// The "<li" tags of html, counted up to limit + 1 (in comments as well).
ZVGUI_EXPORT int listItems(const QString &html, int limit = maxListItems);
ZVGUI_EXPORT bool withinBounds(const QString &html);

// The text of html without its tags, comments, styles and scripts, entities
// decoded and spaces folded; an image counts as one U+FFFC character, as
// Qt's plain text has it.
ZVGUI_EXPORT QString plainText(const QString &html);

// A tool tip that shows a value's text as it is. Qt takes a tool tip that
// looks like HTML for rich text (and would lay it out and decode its
// pictures): such a text is given escaped, at most maxToolTipChars of it.
ZVGUI_EXPORT QString plainToolTip(const QString &text);

// A tool tip of document that a tool tip's own label can show: each
// picture read within bounds, made to fit toolTipImageSide and put back as
// a small PNG "data:" URL, background pictures left out.
ZVGUI_EXPORT QString toolTipHtml(const QTextDocument &document);

} // namespace BoundedRichText
