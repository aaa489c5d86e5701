#include "token.h"

#include "enginetext.h"
#include "tokenkinds.h"

#include <QStringView>

#include <algorithm>

namespace {

// The kind names in the order of TokenKind::Id.
struct KindNames
{
    QVector<QByteArray> names;
    QHash<QByteArray, int> ids;
    QByteArray none;

    KindNames()
    {
#define MQ_KIND_NAME(name) names.append(QByteArrayLiteral(#name));
        MQ_TOKEN_KINDS(MQ_KIND_NAME)
#undef MQ_KIND_NAME
        for (int i = 0; i < names.size(); ++i)
            ids.insert(names.at(i), i);
    }
};

const KindNames &kindNames()
{
    static const KindNames instance;
    return instance;
}

} // namespace

int tokenKindId(const QByteArray &kind)
{
    return kindNames().ids.value(kind, -1);
}

const QByteArray &tokenKindName(int id)
{
    const KindNames &k = kindNames();
    return id >= 0 && id < k.names.size() ? k.names.at(id) : k.none;
}

Token::Token(const QByteArray &kind, const QString &text, quint64 consumed)
    : kind(kind), text(text), position(consumed - quint64(text.size())), kindId(tokenKindId(kind))
{
}

Token::Token(int kindId, const QString &text, quint64 consumed)
    : kind(tokenKindName(kindId)), text(text), position(consumed - quint64(text.size())), kindId(kindId)
{
}

void Token::setKind(int id)
{
    kindId = id;
    kind = tokenKindName(id);
}

namespace {

struct KeywordRow
{
    const char16_t *word;
    const char *kind;
    bool russian;
};

const KeywordRow keywordRows[] = {
    {u"SELECT", "SELECT_KW", false}, {u"ВЫБРАТЬ", "SELECT_KW", true},
    {u"FROM", "FROM_KW", false}, {u"ИЗ", "FROM_KW", true},
    {u"WHERE", "WHERE_KW", false}, {u"ГДЕ", "WHERE_KW", true},
    {u"ORDER", "ORDER_KW", false}, {u"УПОРЯДОЧИТЬ", "ORDER_KW", true},
    {u"GROUP", "GROUP_KW", false},
    {u"BY", "BY_KW", false},
    {u"AS", "AS_KW", false}, {u"КАК", "AS_KW", true},
    {u"INSERT", "INSERT_KW", false}, {u"ВСТАВИТЬ", "INSERT_KW", true},
    {u"INTO", "INTO_KW", false},
    {u"VALUES", "VALUES_KW", false}, {u"ЗНАЧЕНИЯ", "VALUES_KW", true},
    {u"RETURNING", "RETURNING_KW", false},
    {u"UPDATE", "UPDATE_KW", false}, {u"ОБНОВИТЬ", "UPDATE_KW", true},
    {u"SET", "SET_KW", false}, {u"УСТАНОВИТЬ", "SET_KW", true},
    {u"DELETE", "DELETE_KW", false}, {u"УДАЛИТЬ", "DELETE_KW", true},
    {u"CASE", "CASE_KW", false},
    {u"WHEN", "WHEN_KW", false},
    {u"THEN", "THEN_KW", false},
    {u"ELSE", "ELSE_KW", false},
    {u"END", "END_KW", false},
    {u"OR", "OR_KW", false}, {u"ИЛИ", "OR_KW", true},
    {u"AND", "AND_KW", false}, {u"И", "AND_KW", true},
    {u"NOT", "NOT_KW", false},
    {u"IS", "IS_KW", false}, {u"ЕСТЬ", "IS_KW", true},
    {u"LIKE", "LIKE_KW", false},
    {u"ILIKE", "ILIKE_KW", false},
    {u"INNER", "INNER_KW", false}, {u"ВНУТРЕННЕЕ", "INNER_KW", true},
    {u"LEFT", "LEFT_KW", false}, {u"ЛЕВОЕ", "LEFT_KW", true},
    {u"RIGHT", "RIGHT_KW", false}, {u"ПРАВОЕ", "RIGHT_KW", true},
    {u"FULL", "FULL_KW", false},
    {u"CROSS", "CROSS_KW", false},
    {u"JOIN", "JOIN_KW", false}, {u"СОЕДИНЕНИЕ", "JOIN_KW", true},
    {u"ON", "ON_KW", false}, {u"ПО", "ON_KW", true},
    {u"UNION", "UNION_KW", false},
    {u"INTERSECT", "INTERSECT", false},
    {u"EXCEPT", "EXCEPT", false},
    {u"ALL", "ALL_KW", false},
    {u"DISTINCT", "DISTINCT_KW", false},
    {u"TRUE", "CONST_TRUE", false}, {u"ИСТИНА", "CONST_TRUE", true},
    {u"FALSE", "CONST_FALSE", false}, {u"ЛОЖЬ", "CONST_FALSE", true},
    {u"NULL", "CONST_NULL", false},
    {u"CURRENT_DATE", "CURRENT_DATE_KW", false},
    {u"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP_KW", false},
    {u"ASC", "ASC_KW", false},
    {u"DESC", "DESC_KW", false},
    {u"NULLS", "NULLS_KW", false},
    {u"FIRST", "FIRST_KW", false},
    {u"LAST", "LAST_KW", false},
    {u"LIMIT", "LIMIT_KW", false},
    {u"OFFSET", "OFFSET_KW", false},
    {u"FETCH", "FETCH_KW", false},
    {u"ROW", "ROW_KW", false}, {u"ROWS", "ROW_KW", false},
    {u"WITH", "WITH_KW", false},
    {u"RECURSIVE", "RECURSIVE_KW", false},
    {u"DO", "DO_KW", false},
    {u"TO", "TO_KW", false},
    {u"NATIVE", "NATIVE_KW", false},
    {u">", "RSWL_PN", false}, {u">=", "RSWL_EQU_PN", false},
    {u"<", "LSWL_PN", false}, {u"<=", "LSWL_EQU_PN", false},
    {u"!", "NEGATIVE_PN", false}, {u"!=", "NEGATIVE_EQU_PN", false},
    {u"-", "MINUS_PN", false}, {u"->", "MINUS_RSWL_PN", false},
    {u"->>", "MINUS_RSWL_RSWL_PN", false},
    {u":", "COLON_PN", false}, {u"::", "COLON2_PN", false},
    {u"|", "HPLANE_PN", false}, {u"||", "HPLANE2_PN", false},
    {u"@@", "AT2_PN", false}, {u"@>", "AT_RSWL_PN", false},
};

QString wideOf(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Upper case of one unit of a word: the words hold Latin letters, digits,
// signs and the Russian alphabet only (other characters are skipped), whose
// Unicode upper case is computed here; anything else asks Qt.
inline ushort upperUnit(ushort u)
{
    if (u < 0x80)
        return u >= 'a' && u <= 'z' ? ushort(u - 32) : u;
    if (u >= 0x0430 && u <= 0x044F)
        return ushort(u - 0x20);
    if (u == 0x0451)
        return 0x0401;
    return QChar(u).toUpper().unicode();
}

struct Tables
{
    QHash<QString, QByteArray> keywords;
    QHash<QChar, QByteArray> punctuation;
    // Russian word -> English word of the same kind.
    QHash<QString, QString> english;

    // The keywords once more in an open-addressed table that is looked up
    // with the upper-cased word in a buffer, without making a string.
    struct Keyword
    {
        QString word;
        int kindId = -1;
    };
    static constexpr int slotCount = 512;
    QVector<Keyword> keywordList;
    qint16 slots[slotCount];
    int longestKeyword = 0;
    // One-character texts of the punctuation, shared by their tokens.
    QString signTexts[128];

    Tables()
    {
        QHash<QByteArray, QString> firstEnglish;
        for (const KeywordRow &row : keywordRows) {
            const QString word = wideOf(row.word);
            keywords.insert(word, QByteArray(row.kind));
            if (!row.russian && !firstEnglish.contains(row.kind))
                firstEnglish.insert(row.kind, word);
        }
        for (const KeywordRow &row : keywordRows)
            if (row.russian)
                english.insert(wideOf(row.word), firstEnglish.value(row.kind));
        const struct { char c; const char *kind; } signs[] = {
            {'#', "LATTICE_PN"}, {'(', "BKTL_PN"}, {')', "BKTR_PN"}, {'*', "STAR_PN"},
            {'+', "PLUS_PN"}, {',', "COMMA_PN"}, {'.', "POINT_PN"}, {'/', "DIVISION_PN"},
            {'=', "EQU_OP"}};
        for (const auto &s : signs) {
            punctuation.insert(QChar(QLatin1Char(s.c)), QByteArray(s.kind));
            signTexts[int(s.c)] = QString(QLatin1Char(s.c));
        }

        std::fill(std::begin(slots), std::end(slots), qint16(-1));
        for (auto it = keywords.cbegin(); it != keywords.cend(); ++it) {
            Keyword k;
            k.word = it.key();
            k.kindId = tokenKindId(it.value());
            Q_ASSERT(k.kindId >= 0);
            longestKeyword = qMax(longestKeyword, k.word.size());
            uint slot = qHash(QStringView(k.word)) % slotCount;
            while (slots[slot] >= 0)
                slot = (slot + 1) % slotCount;
            slots[slot] = qint16(keywordList.size());
            keywordList.append(k);
        }
    }

    const Keyword *findKeyword(QStringView upper) const
    {
        uint slot = qHash(upper) % slotCount;
        while (slots[slot] >= 0) {
            const Keyword &k = keywordList.at(slots[slot]);
            if (QStringView(k.word) == upper)
                return &k;
            slot = (slot + 1) % slotCount;
        }
        return nullptr;
    }
};

const Tables &tables()
{
    static const Tables instance;
    return instance;
}

// Built while the library loads, as the tables are constants of the language.
const Tables &loadTimeTables = tables();

// The ASCII characters a word or sign may hold.
struct AsciiAdmissible
{
    bool table[128] = {};
    constexpr AsciiAdmissible()
    {
        for (int u = 'A'; u <= 'Z'; ++u)
            table[u] = true;
        for (int u = 'a'; u <= 'z'; ++u)
            table[u] = true;
        for (int u = '0'; u <= '9'; ++u)
            table[u] = true;
        for (const char c : {'!', '"', '#', '\'', '(', ')', '*', '+', ',', '-', '.', '/', ':', '<', '=', '>',
                             '@', '_', '|'})
            table[int(c)] = true;
    }
};
constexpr AsciiAdmissible asciiAdmissible;

inline bool isAdmissible(QChar c)
{
    const ushort u = c.unicode();
    if (u < 128)
        return asciiAdmissible.table[u];
    return (u >= 0x0410 && u <= 0x044F) || u == 0x0401 || u == 0x0451;
}

bool isSignStarter(QChar c)
{
    switch (c.unicode()) {
    case '!': case '-': case ':': case '<': case '>': case '@': case '|':
        return true;
    default:
        return false;
    }
}

bool isSignFollower(QChar c)
{
    switch (c.unicode()) {
    case '=': case ':': case '>': case '@': case '|':
        return true;
    default:
        return false;
    }
}

bool isWordEnd(QChar c)
{
    switch (c.unicode()) {
    case '\n': case '\r': case ' ': case '!': case '\'': case '(': case ')': case '*':
    case '+': case ',': case '-': case '.': case '/': case ':': case ';': case '<':
    case '=': case '>': case '|':
        return true;
    default:
        return false;
    }
}

int punctuationKind(QChar c)
{
    switch (c.unicode()) {
    case '#': return TokenKind::LATTICE_PN;
    case '(': return TokenKind::BKTL_PN;
    case ')': return TokenKind::BKTR_PN;
    case '*': return TokenKind::STAR_PN;
    case '+': return TokenKind::PLUS_PN;
    case ',': return TokenKind::COMMA_PN;
    case '.': return TokenKind::POINT_PN;
    case '/': return TokenKind::DIVISION_PN;
    case '=': return TokenKind::EQU_OP;
    default: return -1;
    }
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

namespace mqtokenizer {

class Splitter
{
public:
    explicit Splitter(const QString &text) : m_text(text) {}

    TokenList run()
    {
        TokenList tokens;
        m_list = &tokens;
        const int size = m_text.size();
        // Room for the tokens of a typical text, below the size from which
        // the allocator sorts its free lists on every request; a long text
        // gets room for a token every two characters at once (pages of it
        // that no token reaches are never touched), rather than a list
        // copied again and again as it grows.
        tokens.reserve(size > 4096 ? size / 2 : qMin(size / 4 + 8, 30));
        while (m_at < size)
            readOne();
        m_list = nullptr;
        return tokens;
    }

    // Tokens onto the end of the window until it is full or the text ends.
    void pull(TokenWindow &window)
    {
        m_window = &window;
        const int size = m_text.size();
        // A step makes one token at most.
        while (m_at < size && !window.isFull())
            readOne();
        m_window = nullptr;
    }

    // Characters not yet read.
    quint64 left() const { return quint64(m_text.size() - qMin(m_at, m_text.size())); }

private:
    void readOne()
    {
        {
            const QChar c = m_text.at(m_at);
            int sign = -1;
            if (c == QLatin1Char(' ') || !isAdmissible(c)) {
                step();
            } else if (c == QLatin1Char('\'')) {
                step();
                readQuoted(QLatin1Char('\''));
            } else if (c == QLatin1Char('"')) {
                step();
                readQuoted(QLatin1Char('"'));
            } else if ((sign = punctuationKind(c)) >= 0) {
                step();
                append(sign, tables().signTexts[c.unicode()]);
            } else if (isDigit(c)) {
                readNumber();
            } else {
                readWordOrSign();
            }
        }
    }

    void push(Token &&token)
    {
        m_lastKind = token.kindId;
        m_lastPosition = token.position;
        if (m_list)
            m_list->append(std::move(token));
        else
            m_window->push(std::move(token));
    }

    void step()
    {
        ++m_at;
        ++m_consumed;
    }

    bool atEnd() const { return m_at >= m_text.size(); }
    QChar current() const { return m_text.at(m_at); }

    // The text of a word or a number. A statement names its few aliases,
    // fields and tables again and again: a word met a moment before shares
    // its text (a small table by the word's hash), so that a long text
    // does not make a string of its own for every one of them.
    QString slice(int from, int to)
    {
        const QStringView word(m_text.constData() + from, to - from);
        QString &kept = m_recent[qHash(word) % recentWords];
        if (kept != word)
            kept = word.toString();
        return kept;
    }

    void append(int kind, const QString &text)
    {
        // "УПОРЯДОЧИТЬ ПО" must mean ORDER BY: the Russian "ПО" after an
        // ORDER or GROUP word is the BY of the clause, not a join's ON.
        if (kind == TokenKind::ON_KW
            && (m_lastKind == TokenKind::ORDER_KW || m_lastKind == TokenKind::GROUP_KW)
            && text == QStringLiteral("ПО"))
            kind = TokenKind::BY_KW;
        push(Token(kind, text, m_consumed));
    }

    // A piece of text the engine cannot read back into the same query: the
    // parser reports the token's text as its error, at the token's place.
    void refuse(quint64 at, const QString &message)
    {
        Token token(TokenKind::ERROR_SYS, QString(), at);
        token.text = message;
        push(std::move(token));
    }

    void readQuoted(QChar quote)
    {
        const quint64 opening = m_consumed - 1;
        QString collected;
        while (!atEnd()) {
            if (current() == quote) {
                step();
                if (atEnd() || current() != quote) {
                    append(quote == QLatin1Char('\'') ? TokenKind::VALUE : TokenKind::IDS, collected);
                    return;
                }
                collected.append(quote).append(quote);
                step();
            } else {
                collected.append(current());
                step();
            }
        }
        if (quote == QLatin1Char('\''))
            append(TokenKind::END_SYS, QString());
        else
            refuse(opening, QStringLiteral("не закрыта кавычка имени"));
    }

    // A double quote inside a word or a number would make a name that no
    // text reads back: a name holding a quote is written in double quotes
    // with the quote doubled.
    void refuseQuoteInWord()
    {
        refuse(m_consumed, QStringLiteral("кавычка внутри слова"));
        m_at = m_text.size();
    }

    void readNumber()
    {
        bool point = false;
        bool other = false;
        const int start = m_at;
        while (!atEnd()) {
            const QChar c = current();
            if (c == QLatin1Char('.')) {
                if (other || point)
                    break;
                point = true;
                step();
            } else if (isWordEnd(c)) {
                break;
            } else if (c == QLatin1Char('"')) {
                refuseQuoteInWord();
                return;
            } else {
                if (!isDigit(c))
                    other = true;
                step();
            }
        }
        // Every character stepped over belongs to the number.
        append(other ? TokenKind::VAR : TokenKind::DIGITAL, slice(start, m_at));
    }

    void readWordOrSign()
    {
        const QChar first = current();
        const quint64 wordStart = m_consumed;
        const int start = m_at;
        bool skipped = false;
        if (isSignStarter(first)) {
            step();
            if (!atEnd() && isSignFollower(current())) {
                step();
                if (!atEnd() && current() == QLatin1Char('>'))
                    step();
            } else if (first == QLatin1Char('-') && !atEnd() && current() == QLatin1Char('-')) {
                while (!atEnd()) {
                    const bool lineFeed = current() == QLatin1Char('\n');
                    step();
                    if (lineFeed)
                        break;
                }
                return;
            }
        } else {
            while (!atEnd()) {
                const QChar c = current();
                if (isWordEnd(c))
                    break;
                if (c == QLatin1Char('"')) {
                    refuseQuoteInWord();
                    return;
                }
                if (!isAdmissible(c))
                    skipped = true;
                step();
            }
        }
        // The word is the characters stepped over but those the language
        // does not admit (skipped as blanks are).
        QString collected;
        QStringView word(m_text.constData() + start, m_at - start);
        if (skipped) {
            collected.reserve(m_at - start);
            for (int i = start; i < m_at; ++i)
                if (isAdmissible(m_text.at(i)))
                    collected.append(m_text.at(i));
            word = QStringView(collected);
        }
        // A word right after a single colon is a parameter name, whatever
        // it spells (":from", ":to").
        const bool parameterName = !isSignStarter(first) && m_lastKind == TokenKind::COLON_PN
                                   && m_lastPosition + 1 == wordStart;
        const Tables &t = tables();
        if (!parameterName && word.size() <= t.longestKeyword) {
            ushort upper[64];
            const int n = int(word.size());
            const QChar *units = word.data();
            for (int i = 0; i < n; ++i)
                upper[i] = upperUnit(units[i].unicode());
            if (const Tables::Keyword *k = t.findKeyword(QStringView(upper, n))) {
                append(k->kindId, k->word);
                return;
            }
        }
        if (!skipped)
            collected = slice(start, m_at);
        append(TokenKind::VAR, collected);
    }

    static constexpr uint recentWords = 64;
    QString m_recent[recentWords];
    const QString &m_text;
    int m_at = 0;
    quint64 m_consumed = 0;
    // Where the tokens go: a list, or the window of a stream.
    TokenList *m_list = nullptr;
    TokenWindow *m_window = nullptr;
    // The token made last (kind -1 before the first).
    int m_lastKind = -1;
    quint64 m_lastPosition = 0;
};

} // namespace mqtokenizer

using mqtokenizer::Splitter;

namespace {

// A text holding a NUL character is refused as a whole, at the first one:
// PostgreSQL keeps no NUL in a text or a name, and a NUL inside a name
// would not read back.
bool refuseNul(const QString &text, Token &refusal)
{
    const int nul = text.indexOf(QChar(0));
    if (nul < 0)
        return false;
    refusal = Token(TokenKind::ERROR_SYS, QString(), quint64(nul));
    refusal.text = QStringLiteral("символ NUL в тексте запроса");
    return true;
}

} // namespace

TokenStream::TokenStream(const TokenList &tokens) : m_list(&tokens) {}

TokenStream::TokenStream(const QString &text)
{
    Token refusal;
    if (refuseNul(text, refusal))
        m_window.push(std::move(refusal));
    else if (!text.isEmpty())
        m_splitter.reset(new Splitter(text));
}

TokenStream::~TokenStream() = default;

bool TokenStream::pull(quint64 index)
{
    while (m_splitter && index >= m_window.end()) {
        // The token before the one asked for stays: the parser may still
        // hold it while it looks one ahead.
        m_window.dropBefore(index - qMin(index, quint64(1)));
        m_splitter->pull(m_window);
        if (m_splitter->left() == 0)
            m_splitter.reset();
    }
    return index < m_window.end();
}

quint64 TokenStream::lastPosition()
{
    if (m_list)
        return m_list->isEmpty() ? 0 : m_list->constLast().position;
    while (m_splitter) {
        if (!m_window.isEmpty())
            m_window.dropBefore(m_window.end() - 1);
        m_splitter->pull(m_window);
        if (m_splitter->left() == 0)
            m_splitter.reset();
    }
    return m_window.isEmpty() ? 0 : m_window.last().position;
}

quint64 TokenStream::leftFrom(quint64 index) const
{
    if (m_list)
        return quint64(m_list->size()) - qMin(index, quint64(m_list->size()));
    const quint64 held = m_window.end();
    // About a token for every two characters still to read (a hint for
    // the room a clause is given, not a bound).
    return (held > index ? held - index : 0) + (m_splitter ? m_splitter->left() / 2 + 1 : 0);
}

const QHash<QString, QByteArray> &keywordTable()
{
    return tables().keywords;
}

const QHash<QChar, QByteArray> &punctuationTable()
{
    return tables().punctuation;
}

QString englishKeywordText(const Token &token)
{
    // Only Russian words have an English spelling.
    if (token.text.isEmpty() || token.text.at(0).unicode() < 0x80)
        return token.text;
    const auto hit = tables().english.constFind(token.text);
    if (hit != tables().english.cend() && keywordTable().value(token.text) == token.kind)
        return hit.value();
    return token.text;
}

TokenList splitIntoTokens(const QString &text)
{
    if (text.isEmpty())
        return TokenList();
    Token refusal;
    if (refuseNul(text, refusal))
        return TokenList{refusal};
    return Splitter(text).run();
}
