#pragma once

#include "zvmetaquery_global.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

// One lexical token of a meta query: its kind name, its text and where it
// stands in the query text (UTF-16 code units).
struct ZVMETAQUERY_EXPORT Token
{
    QByteArray kind;
    QString text;
    quint64 position = 0;
    // The kind as a number (tokenKindId), -1 for a kind the engine does not
    // know; setKind keeps both in step.
    qint32 kindId = -1;

    Token() = default;
    // consumed: characters consumed from the start of the text through the
    // token's last character; the position is that count minus the text length.
    Token(const QByteArray &kind, const QString &text, quint64 consumed);
    Token(int kindId, const QString &text, quint64 consumed);

    void setKind(int id);

    QByteArray getKind() const { return kind; }
    QString getText() const { return text; }
    quint64 getPosition() const { return position; }
};

// Its members are all relocatable: lists of tokens move them as bytes.
Q_DECLARE_TYPEINFO(Token, Q_MOVABLE_TYPE);

using TokenList = QVector<Token>;

// The number of a token kind or grammar class name (TokenKind::Id in
// tokenkinds.h), -1 for another name; and the name of a number.
ZVMETAQUERY_EXPORT int tokenKindId(const QByteArray &kind);
ZVMETAQUERY_EXPORT const QByteArray &tokenKindName(int id);

// Word or multi-character sign (upper case) to its kind.
ZVMETAQUERY_EXPORT const QHash<QString, QByteArray> &keywordTable();
// One character to its kind.
ZVMETAQUERY_EXPORT const QHash<QChar, QByteArray> &punctuationTable();

// The SQL (English) spelling of a keyword token: Russian words are given
// their English form, every other text is returned unchanged.
ZVMETAQUERY_EXPORT QString englishKeywordText(const Token &token);

ZVMETAQUERY_EXPORT TokenList splitIntoTokens(const QString &text);
