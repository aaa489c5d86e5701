#include "logmask.h"

#include <QRegularExpression>
#include <QUrl>

#include <zlib.h>

namespace zvnet {

namespace {
// "key" and "pk": the update publisher's key ("aPublisherKey") and the mail
// exchange peer's secret ("pK").
const QString secretWords = QStringLiteral("pass|pwd|парол|secret|token|credential|auth|key|pk");

QString maskGroup(const QString &text, const QRegularExpression &re, int group)
{
    QString result;
    int last = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart(group) < last)
            continue;
        result += text.midRef(last, m.capturedStart(group) - last);
        result += QStringLiteral("***");
        last = m.capturedEnd(group);
    }
    if (last == 0)
        return text;
    result += text.midRef(last);
    return result;
}
// A form or query field name as the application reads it: "+" is a
// blank and %XX a byte, decoded until nothing changes (a name encoded
// twice is masked too).
QString decodedFieldName(const QString &raw)
{
    QString name = raw;
    for (int round = 0; round < 4; ++round) {
        QByteArray bytes = name.toUtf8();
        bytes.replace('+', ' ');
        const QString decoded = QUrl::fromPercentEncoding(bytes);
        if (decoded == name)
            break;
        name = decoded;
    }
    return name;
}

// Every match of pattern whose name (capture 1) the test calls secret has
// its value (capture 2) replaced by "***".
template <typename SecretName>
QString maskMatchedValues(const QString &text, const QRegularExpression &pattern, SecretName secret)
{
    QString result;
    int last = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart(2) < last || !secret(m.captured(1)))
            continue;
        result += text.midRef(last, m.capturedStart(2) - last);
        result += QStringLiteral("***");
        last = m.capturedEnd(2);
    }
    if (last == 0)
        return text;
    result += text.midRef(last);
    return result;
}

// name=value fields of a form body or a query whose name, once decoded,
// holds a secret word: the value is masked.
QString maskFormFields(const QString &text)
{
    static const QRegularExpression field(QStringLiteral("(?:^|[&?;\\s])([^\"&=\\s<>]+)=([^&\\s]*)"));
    return maskMatchedValues(text, field, [](const QString &raw) {
        const bool encoded = raw.contains(QLatin1Char('%')) || raw.contains(QLatin1Char('+'));
        return encoded && isSecretName(decodedFieldName(raw));
    });
}

// JSON members whose name is written with \u escapes ("\u0070assword"),
// also inside an attribute (&quot; for quotes): the name is read as a JSON
// reader reads it.
QString maskEscapedJsonNames(const QString &text, const QRegularExpression &member)
{
    static const QRegularExpression escape(QStringLiteral("\\\\u([0-9a-fA-F]{4})"));
    return maskMatchedValues(text, member, [](QString name) {
        QRegularExpressionMatch e;
        while ((e = escape.match(name)).hasMatch())
            name.replace(e.capturedStart(), e.capturedLength(), QChar(e.captured(1).toUShort(nullptr, 16)));
        return isSecretName(name);
    });
}

QString maskEscapedJsonNames(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral(
        "\"((?:[^\"\\\\]|\\\\.)*\\\\u(?:[^\"\\\\]|\\\\.)*)\"\\s*:\\s*(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\]\\s]+)"));
    static const QRegularExpression quoted(QStringLiteral(
        "&quot;((?:(?!&quot;).)*\\\\u(?:(?!&quot;).)*)&quot;\\s*:\\s*(&quot;.*?&quot;|[^,}\\]\\s&]+)"));
    if (!text.contains(QLatin1String("\\u")))
        return text;
    return maskEscapedJsonNames(maskEscapedJsonNames(text, plain), quoted);
}
} // namespace

bool isSecretName(const QString &name)
{
    static const QRegularExpression re(secretWords, QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QString maskSecrets(const QString &text)
{
    static const QString name = QStringLiteral("[^\"&=\\s<>]*(?:%1)[^\"&=\\s<>]*").arg(secretWords);
    const auto ci = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    // <param name="Password" val="..."> (the writer's attribute order).
    static const QRegularExpression xml(QStringLiteral("name=\"%1\"\\s+val=\"([^\"]*)").arg(name), ci);
    // "password": "..." or a bare value, also with escaped quotes inside.
    static const QRegularExpression json(
        QStringLiteral("\\\\?\"%1\\\\?\"\\s*:\\s*(\\\\?\"(?:[^\"\\\\]|\\\\[^\"]|\\\\\"(?!\\s*[,}\\]]))*\\\\?\"|[^,}\\]\\s]+)")
            .arg(name),
        ci);
    // ("password", QVariant(QString, "...")) of a debug-printed map.
    static const QRegularExpression debug(
        QStringLiteral("\\(\"%1\",\\s*QVariant\\([^,]*,\\s*(\"(?:[^\"\\\\]|\\\\.)*\"|[^)]*)\\)").arg(name), ci);
    // The same JSON written inside an XML attribute (&quot; for quotes).
    static const QRegularExpression quotedJson(
        QStringLiteral("&quot;%1&quot;\\s*:\\s*(&quot;.*?&quot;|[^,}\\]\\s&]+)").arg(name), ci);
    // password=... in a form body or a query.
    static const QRegularExpression form(QStringLiteral("(?:^|[&?;\\s])%1=([^&\\s]*)").arg(name), ci);
    QString masked = maskGroup(text, xml, 1);
    masked = maskGroup(masked, json, 1);
    masked = maskGroup(masked, quotedJson, 1);
    masked = maskGroup(masked, debug, 1);
    masked = maskGroup(masked, form, 1);
    // Encoded names ("%70assword", "pass%77ord") are read as the
    // application reads them.
    masked = maskFormFields(masked);
    masked = maskEscapedJsonNames(masked);
    return masked;
}

QString logExcerpt(const QString &text, int maxChars)
{
    if (maxChars <= 0 || text.size() <= maxChars)
        return maskSecrets(text);
    // A secret value that crosses the cut is masked whole: the masking
    // sees some text beyond it.
    QString masked = maskSecrets(text.left(maxChars + 4096));
    return masked.left(maxChars) + QStringLiteral("... (%1 characters)").arg(text.size());
}

QByteArray boundedUncompress(const QByteArray &data, qint64 maxSize, bool *ok)
{
    if (ok)
        *ok = false;
    if (data.size() < 4)
        return QByteArray();
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const quint32 stated = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) |
                           quint32(bytes[3]);
    if (qint64(stated) > maxSize)
        return QByteArray();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    stream.next_in = const_cast<Bytef *>(bytes + 4);
    stream.avail_in = uInt(data.size() - 4);
    QByteArray out;
    out.reserve(int(qMin<qint64>(stated, 64 * 1024 * 1024)));
    char chunk[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof(chunk);
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&stream);
            return QByteArray();
        }
        const qint64 produced = qint64(sizeof(chunk)) - stream.avail_out;
        // Expansion stops at the bound, whatever the header said.
        if (out.size() + produced > maxSize) {
            inflateEnd(&stream);
            return QByteArray();
        }
        out.append(chunk, int(produced));
        if (rc == Z_OK && produced == 0 && stream.avail_in == 0) {
            inflateEnd(&stream);
            return QByteArray();
        }
    }
    inflateEnd(&stream);
    if (ok)
        *ok = true;
    return out;
}

} // namespace zvnet
