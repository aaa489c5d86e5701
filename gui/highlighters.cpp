/*
 * Colours script and HTML text one block at a time by laying formats over each other: a later
 * setFormat replaces an earlier one on the same characters, so the order of the passes decides the
 * final colour. The constructors build the rule lists once, and highlightBlock runs them over the
 * block Qt hands in. What stays open at the end of a block, such as a comment or a tag, travels on
 * through the block state; when that state changes, Qt highlights the following block too.
 */
#include "highlighters.h"

namespace {

QTextCharFormat colourFormat(const QColor &colour, bool bold = false)
{
    QTextCharFormat f;
    f.setForeground(QBrush(colour));
    if (bold)
        f.setFontWeight(QFont::Bold);
    return f;
}

QRegExp pattern(const QString &text)
{
    return QRegExp(text, Qt::CaseSensitive, QRegExp::RegExp);
}

// Each name becomes one opening and one closing rule, and all of them are searched in every block,
// so a longer list costs time at each edit. The order is free: the word boundaries in the patterns
// keep "b" from matching the start of "body".
const char *const tagNames[] = {
    "a", "abbr", "acronym", "address", "applet", "area", "article", "aside", "audio", "b", "base", "basefont",
    "bdi", "bdo", "bgsound", "blockquote", "big", "body", "blink", "br", "button", "canvas", "caption", "center",
    "cite", "code", "col", "colgroup", "command", "comment", "data", "datalist", "dd", "del", "details", "dfn",
    "dialog", "dir", "div", "dl", "dt", "em", "embed", "fieldset", "figcaption", "figure", "font", "footer",
    "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hgroup", "hr", "html",
    "i", "iframe", "img", "input", "ins", "isindex", "kbd", "keygen", "label", "legend", "li", "link", "listing",
    "main", "map", "marquee", "mark", "menu", "menuitem", "meta", "meter", "multicol", "nav", "nobr", "noembed",
    "noindex", "noframes", "noscript", "object", "ol", "optgroup", "option", "output", "p", "param", "picture",
    "plaintext", "pre", "progress", "q", "rp", "rt", "rtc", "ruby", "s", "samp", "script", "section", "select",
    "small", "source", "spacer", "span", "strike", "strong", "style", "sub", "summary", "sup", "table", "tbody",
    "td", "template", "textarea", "tfoot", "th", "thead", "time", "title", "tr", "track", "tt", "u", "ul", "var",
    "video", "wbr", "xmp"};

// Calls found(index, length) for every match of the pattern in the text.
template <typename Found>
void forEachMatch(const QRegExp &pattern, const QString &text, Found found)
{
    QRegExp expression(pattern);
    for (int index = expression.indexIn(text); index >= 0;) {
        const int length = expression.matchedLength();
        found(index, length);
        // Moves on by at least one character: a pattern that matches empty text would otherwise
        // find the same place for ever.
        index = expression.indexIn(text, index + qMax(length, 1));
    }
}

} // namespace

// ---- script ---------------------------------------------------------------------------

ScriptHighlighter::ScriptHighlighter(QTextDocument *parent) : QSyntaxHighlighter(parent)
{
    keywordStyle = colourFormat(Qt::black, true);
    literalStyle = colourFormat(Qt::blue);
    callStyle = colourFormat(Qt::darkBlue);
    qtClassStyle = colourFormat(Qt::darkMagenta, true);
    stringStyle = colourFormat(Qt::blue);
    lineCommentStyle = colourFormat(Qt::darkGreen);
    blockCommentStyle = colourFormat(Qt::darkGreen);

    // The order of the rules counts, since later ones repaint earlier ones: in "if(x)" the word is
    // first a keyword and ends up in the call style, while in "if (x)" the space keeps it a
    // keyword.
    for (const char *keyword : {"var", "Array", "function", "return", "arguments", "if", "else", "for", "switch",
                                "case", "break", "while"})
        rules.append({pattern(QStringLiteral("\\b%1\\b").arg(QLatin1String(keyword))), keywordStyle});
    rules.append({pattern(QStringLiteral("\\btrue\\b|\\bfalse\\b|\\b[0-9]+\\b")), literalStyle});
    rules.append({pattern(QStringLiteral("\\b[A-Za-z0-9_]+(?=\\()")), callStyle});
    // Needs a capital after the Q and at least one more letter: "QString" matches, "Qt" does not.
    rules.append({pattern(QStringLiteral("\\bQ[A-Z]+[A-Za-z]+\\b")), qtClassStyle});
    // Strings come after words and numbers, so that a keyword inside quotes loses its keyword
    // look.
    rules.append({pattern(QStringLiteral("\"[^\"]*\"")), stringStyle});
    rules.append({pattern(QStringLiteral("'[^'']*'")), stringStyle});
    rules.append({pattern(QStringLiteral("//[^\n]*")), lineCommentStyle});
    blockCommentOpen = pattern(QStringLiteral("/\\*"));
    blockCommentClose = pattern(QStringLiteral("\\*/"));
}

void ScriptHighlighter::highlightBlock(const QString &text)
{
    for (const HighlightRule &rule : qAsConst(rules))
        forEachMatch(rule.pattern, text, [&](int index, int length) { setFormat(index, length, rule.format); });
    // Written anew on each run: a block whose comment mark was deleted would otherwise keep state
    // 1 and pass it on.
    setCurrentBlockState(0);

    QRegExp open(blockCommentOpen);
    QRegExp close(blockCommentClose);
    int start = 0;
    // After a block that ended inside a comment, colouring starts at 0 with no opening mark
    // needed. In the other cases, including the first block with its previous state of -1, an
    // opening mark must be found first.
    if (previousBlockState() != 1) {
        start = open.indexIn(text);
        if (start < 0)
            return;
    }
    while (start >= 0) {
        const int end = close.indexIn(text, start);
        int length;
        if (end < 0) {
            setCurrentBlockState(1);
            length = text.length() - start;
        } else {
            // With the opening mark at 2 and the closing mark at 7, length is 7 - 2 + 2 = 7, so
            // the closing mark is coloured as well.
            length = end - start + close.matchedLength();
        }
        setFormat(start, length, blockCommentStyle);
        start = open.indexIn(text, start + length);
    }
}

// ---- HTML ---------------------------------------------------------------------------------

HtmlHighLighter::HtmlHighLighter(QTextDocument *parent) : QSyntaxHighlighter(parent)
{
    tagEdgeStyle = colourFormat(QColor(QStringLiteral("#32a9dd")));
    tagInteriorStyle = colourFormat(Qt::blue, true);
    tagNameStyle = colourFormat(Qt::darkBlue, true);
    commentStyle = colourFormat(Qt::darkGray);
    quoteStyle = colourFormat(Qt::black);

    // Kept among the closing rules because it also has two leading characters: the second gets the
    // edge colour and the name starts at the third.
    closingTagRules.append({pattern(QStringLiteral("<!\\bDOCTYPE\\b")), tagNameStyle});
    for (const char *name : tagNames) {
        openingTagRules.append({pattern(QStringLiteral("<\\b%1\\b").arg(QLatin1String(name))), tagNameStyle});
        closingTagRules.append({pattern(QStringLiteral("</\\b%1\\b").arg(QLatin1String(name))), tagNameStyle});
    }
}

// The tag names must follow the tag pass, whose interior format would cover them. The comment pass
// must be last for the block state as well: an unclosed comment mark begins like a tag, so the tag
// pass leaves state 1 and the comment pass turns it into 2.
void HtmlHighLighter::highlightBlock(const QString &text)
{
    const int previous = previousBlockState();
    setCurrentBlockState(0);

    // Tags, with their quoted values.
    int tagStart = (previous == 1 || previous == 3) ? 0 : text.indexOf(tagOpen);
    // Matters for the first piece only: with 1, a tag runs on from the block before and has no
    // opening bracket here, so its first character is not drawn as an edge.
    int carried = previous;
    bool firstTag = true;
    while (tagStart >= 0) {
        const int closeAt = text.indexOf(tagClose, tagStart);
        int tagLength;
        if (closeAt < 0) {
            setCurrentBlockState(1);
            tagLength = text.length() - tagStart;
        } else {
            tagLength = closeAt - tagStart + tagClose.length();
        }
        if (carried == 1) {
            setFormat(tagStart, tagLength, tagInteriorStyle);
            carried = 0;
        } else {
            setFormat(tagStart, 1, tagEdgeStyle);
            setFormat(tagStart + 1, tagLength - 1, tagInteriorStyle);
        }
        if (closeAt >= 0)
            setFormat(closeAt, 1, tagEdgeStyle);

        // A value left open by the previous block continues at the start of this one.
        int quoteStart = (previous == 3 && firstTag) ? 0 : text.indexOf(quoteMark, tagStart);
        firstTag = false;
        while (quoteStart >= 0 && (closeAt < 0 || quoteStart < closeAt)) {
            const int quoteEnd = text.indexOf(quoteMark, quoteStart + 1);
            int quoteLength;
            if (quoteEnd < 0) {
                // Replaces the 1 set above for an unclosed tag, so that the next block starts
                // inside the value.
                setCurrentBlockState(3);
                quoteLength = text.length() - quoteStart;
            } else {
                quoteLength = quoteEnd - quoteStart + 1;
            }
            // A value is coloured if it ends before the closing bracket or the tag has no bracket
            // in this block. For a value at 8 of length 3 and a bracket at 11, 11 > 8 + 3 - 1 = 10
            // holds.
            if (closeAt < 0 || closeAt > quoteStart + quoteLength - 1) {
                setFormat(quoteStart, quoteLength, quoteStyle);
                if (quoteEnd < 0)
                    break;
                quoteStart = text.indexOf(quoteMark, quoteStart + quoteLength);
            } else {
                break;
            }
        }
        tagStart = text.indexOf(tagOpen, tagStart + tagLength);
    }

    // Known tag names.
    for (const HighlightRule &rule : qAsConst(openingTagRules))
        forEachMatch(rule.pattern, text,
                     [&](int index, int length) { setFormat(index + 1, length - 1, rule.format); });
    for (const HighlightRule &rule : qAsConst(closingTagRules))
        forEachMatch(rule.pattern, text, [&](int index, int length) {
            // The slash joins the bracket as an edge. For a closing "b" tag the match is 3 long,
            // which leaves 3 - 2 = 1 character for the name.
            setFormat(index + 1, 1, tagEdgeStyle);
            setFormat(index + 2, length - 2, rule.format);
        });

    // Comments last: everything inside them is grey.
    int commentStart = previous == 2 ? 0 : text.indexOf(commentOpen);
    while (commentStart >= 0) {
        const int end = text.indexOf(commentClose, commentStart);
        int length;
        if (end < 0) {
            setCurrentBlockState(2);
            length = text.length() - commentStart;
        } else {
            length = end - commentStart + commentClose.length();
        }
        setFormat(commentStart, length, commentStyle);
        commentStart = text.indexOf(commentOpen, commentStart + length);
    }
}
