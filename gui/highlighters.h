#pragma once

#include "zvgui_global.h"

#include <QRegExp>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

// A regular expression and the format of its matches.
struct HighlightRule
{
    QRegExp pattern;
    QTextCharFormat format;
};

// Colours script text: keywords, literals, calls, Qt class names, strings,
// line and block comments (block state 1 inside a block comment).
class ZVGUI_EXPORT ScriptHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit ScriptHighlighter(QTextDocument *parent = nullptr);

protected:
    void highlightBlock(const QString &text) override;

private:
    QVector<HighlightRule> rules;
    QRegExp blockCommentOpen;
    QRegExp blockCommentClose;
    QTextCharFormat keywordStyle;
    QTextCharFormat literalStyle;
    QTextCharFormat callStyle;
    QTextCharFormat qtClassStyle;
    QTextCharFormat stringStyle;
    QTextCharFormat lineCommentStyle;
    QTextCharFormat blockCommentStyle;
};

// Colours HTML source: tag edges and interiors, known tag names (lower case),
// quoted values and comments. Block state: 1 inside a tag, 2 inside a
// comment, 3 inside a quoted value.
class ZVGUI_EXPORT HtmlHighLighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit HtmlHighLighter(QTextDocument *parent);

protected:
    void highlightBlock(const QString &text) override;

private:
    QVector<HighlightRule> openingTagRules;
    QVector<HighlightRule> closingTagRules;
    QString tagOpen = QStringLiteral("<");
    QString tagClose = QStringLiteral(">");
    QTextCharFormat tagEdgeStyle;
    QTextCharFormat tagInteriorStyle;
    QString commentOpen = QStringLiteral("<!--");
    QString commentClose = QStringLiteral("-->");
    QTextCharFormat commentStyle;
    QString quoteMark = QStringLiteral("\"");
    QTextCharFormat quoteStyle;
    QTextCharFormat tagNameStyle;
};
