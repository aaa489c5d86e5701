#pragma once

#include "zvmetaquery_global.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <memory>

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

namespace mqtokenizer {
class Splitter;
}

// A ring of tokens numbered from the start of the text: a token keeps its
// place until it is dropped, and the ring is never moved or grown.
class TokenWindow
{
public:
    static constexpr int capacity = 64;

    quint64 end() const { return m_base + quint64(m_count); }
    bool isEmpty() const { return m_count == 0; }
    bool isFull() const { return m_count == capacity; }
    Token &operator[](quint64 index) { return m_slots[index % capacity]; }
    const Token &operator[](quint64 index) const { return m_slots[index % capacity]; }
    const Token &last() const { return (*this)[end() - 1]; }
    void push(Token &&token)
    {
        (*this)[end()] = std::move(token);
        ++m_count;
    }
    // Lets go of the tokens before the index (their slots are taken over
    // by the next ones).
    void dropBefore(quint64 index)
    {
        if (index <= m_base)
            return;
        const quint64 dropped = qMin(index - m_base, quint64(m_count));
        m_base += dropped;
        m_count -= int(dropped);
    }

private:
    Token m_slots[capacity];
    quint64 m_base = 0;
    int m_count = 0;
};

// The tokens of a statement as the parser reads them: over a list, or made
// from a text as they are asked for. A text's tokens are kept from the one
// before the last asked for on, so that a long text never holds all of
// them at once (the parser moves them into its clauses as it goes).
class ZVMETAQUERY_EXPORT TokenStream
{
public:
    explicit TokenStream(const TokenList &tokens);
    explicit TokenStream(const QString &text);
    ~TokenStream();
    TokenStream(const TokenStream &) = delete;
    TokenStream &operator=(const TokenStream &) = delete;

    // Whether there is a token at the index (made if need be). Tokens more
    // than one before the index may be let go.
    bool has(quint64 index)
    {
        if (m_list)
            return index < quint64(m_list->size());
        return index < m_window.end() || pull(index);
    }
    // A token has() answered for.
    const Token &at(quint64 index) const
    {
        return m_list ? m_list->at(int(index)) : m_window[index];
    }
    // A text's tokens are the stream's own and may be moved out of it.
    bool movable() const { return !m_list; }
    Token &owned(quint64 index) { return m_window[index]; }
    // The place of the last token of all, 0 without tokens.
    quint64 lastPosition();
    // How many tokens are left from the index on: the count for a list,
    // an estimate for a text not read to its end.
    quint64 leftFrom(quint64 index) const;

private:
    bool pull(quint64 index);

    const TokenList *m_list = nullptr;
    std::unique_ptr<mqtokenizer::Splitter> m_splitter;
    TokenWindow m_window;
};
