/*
 * Starts from the raw text and swaps each frame or line separator for one "\n", so the length and
 * character positions stay the same; a null document gives an empty string.
 */
#include "documenttext.h"

#include <QTextDocument>

namespace DocumentText {

QString of(const QTextDocument *document)
{
    if (!document)
        return QString();
    QString text = document->toRawText();
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0xfdd0:  // start of a frame
        case 0xfdd1:  // end of a frame
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            c = QLatin1Char('\n');
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace DocumentText
