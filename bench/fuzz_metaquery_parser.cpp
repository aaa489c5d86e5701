// libFuzzer target: any text goes through tokenizing, parsing, SQL
// generation in both modes and the text writer without crashing; parse
// errors point into the text, the quotes of every generated statement pair
// up, and a SELECT written back as text reads into a query that gives the
// same SQL.
#include "metaqueryfixture.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

TranslatorCore &engine()
{
    static TranslatorCore *core = [] {
        auto *c = new TranslatorCore;
        mqfixture::fill(*c);
        return c;
    }();
    return *core;
}

// The text writer covers SELECT statements in full.
bool writable(const QueryInfoPtr &node)
{
    if (node->queryType != "SELECT_KW")
        return false;
    for (const QueryInfoPtr &q : node->subQueries)
        if (!writable(q))
            return false;
    for (const QueryInfoPtr &q : node->unionParts)
        if (!writable(q))
            return false;
    return true;
}

// Sub-query nodes are named after the place of their first token, which
// the written text may shift; names are compared by order of appearance.
QString withNumberedNodes(const QString &sql)
{
    static const QRegularExpression node(QStringLiteral("\\bq(?:with|CF)?\\d+"));
    QHash<QString, QString> names;
    QString result;
    int last = 0;
    auto it = node.globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!names.contains(m.captured()))
            names.insert(m.captured(), QStringLiteral("node") + QString::number(names.size()));
        result += sql.mid(last, m.capturedStart() - last) + names.value(m.captured());
        last = m.capturedEnd();
    }
    return result + sql.mid(last);
}

// Control characters are shown as escapes, so that a finding can be read.
QByteArray shown(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\n'))
            out += "\\x" + QByteArray::number(c.unicode(), 16);
        else
            out += QString(c).toUtf8();
    }
    return out;
}

void checkRoundTrip(TranslatorCore &core, const QString &text)
{
    QueryInfoPtr first;
    if (core.parseText(text, first).failed() || !writable(first)) {
        if (first)
            first->releaseLinks();
        return;
    }
    const QString written = first->toMetaQueryText();
    QueryInfoPtr second;
    const ErrorCode reparsed = core.parseText(written, second);
    if (!core.generateSql(first, true, false).failed()) {
        if (reparsed.failed() || core.generateSql(second, true, false).failed()
            || withNumberedNodes(second->sqlText) != withNumberedNodes(first->sqlText)) {
            std::fprintf(stderr, "round trip differs\ntext: %s\nwritten: %s\nsql: %s\nsql back: %s\n",
                         shown(text).constData(), shown(written).constData(), shown(first->sqlText).constData(),
                         reparsed.failed() ? "(no parse)" : shown(second->sqlText).constData());
            std::abort();
        }
    }
    first->releaseLinks();
    if (second)
        second->releaseLinks();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    TranslatorCore &core = engine();
    for (int access = 0; access < 2; ++access) {
        if (access)
            mqfixture::applyAccess(core);
        else
            core.setFullAccess(true);
        for (int simple = 0; simple < 2; ++simple) {
            QueryInfoPtr root;
            ErrorCode e = core.parseText(text, root);
            // An error points into the text (or past its end), never beyond.
            if (e.failed() && e.position > quint64(text.size())) {
                std::fprintf(stderr, "error position %llu beyond the text\ntext: %s\n",
                             static_cast<unsigned long long>(e.position), qPrintable(text));
                std::abort();
            }
            if (root) {
                (void)root->toMetaQueryText();
                if (!e.failed())
                    e = core.generateSql(root, simple != 0, false);
                // Literals are written with every inner quote doubled, so the
                // quotes of a generated statement always pair up.
                if (!e.failed() && root->sqlText.count(QLatin1Char('\'')) % 2 != 0) {
                    std::fprintf(stderr, "unpaired quote\ntext: %s\nsql: %s\n", qPrintable(text),
                                 qPrintable(root->sqlText));
                    std::abort();
                }
                root->releaseLinks();
            }
        }
    }
    core.setFullAccess(true);
    checkRoundTrip(core, text);
    return 0;
}
