#include "reportparamtext.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

namespace reportweb {

namespace {

bool identifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

QString doubledQuotes(QString text)
{
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// A value written into a LIKE pattern matches itself: its "\\", "%" and "_"
// escaped with the pattern's default escape character.
QString likeEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

// Whether the literal whose opening quote stands at quote is the pattern of
// a LIKE or ILIKE (NOT LIKE too): the word before it, past blanks.
bool likePatternAt(const QString &text, int quote)
{
    int end = quote;
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    int begin = end;
    while (begin > 0 && identifierChar(text.at(begin - 1)))
        --begin;
    const QStringRef word = text.midRef(begin, end - begin);
    return word.compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0
           || word.compare(QLatin1String("ILIKE"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString substituteParameter(const QString &text, const QString &name, const QList<ParameterForm> &forms,
                            QueryBindValueList &binds, const QString &bindPrefix, int &counter)
{
    const QString marker = QLatin1Char('#') + name;
    QString out;
    out.reserve(text.size());
    bool inLiteral = false;
    // The literal open now is a LIKE pattern (a doubled quote inside it
    // keeps the literal's own answer).
    bool likePattern = false;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            inLiteral = !inLiteral;
            if (inLiteral && !(i > 0 && text.at(i - 1) == QLatin1Char('\'')))
                likePattern = likePatternAt(text, i);
            out.append(c);
            ++i;
            continue;
        }
        if (!inLiteral) {
            // A comment or a quoted name goes as it is: a quote inside it
            // opens no literal, and a placeholder inside it stands for
            // nothing.
            int stop = -1;
            if (text.midRef(i).startsWith(QLatin1String("--"))) {
                const int lineEnd = text.indexOf(QLatin1Char('\n'), i + 2);
                stop = lineEnd < 0 ? text.size() : lineEnd + 1;
            } else if (text.midRef(i).startsWith(QLatin1String("/*"))) {
                const int close = text.indexOf(QLatin1String("*/"), i + 2);
                stop = close < 0 ? text.size() : close + 2;
            } else if (c == QLatin1Char('"')) {
                const int close = text.indexOf(QLatin1Char('"'), i + 1);
                stop = close < 0 ? text.size() : close + 1;
            }
            if (stop > i) {
                out.append(text.midRef(i, stop - i));
                i = stop;
                continue;
            }
        }
        if (c != QLatin1Char('#') || !text.midRef(i).startsWith(marker)) {
            out.append(c);
            ++i;
            continue;
        }
        int end = i + marker.size();
        const ParameterForm *found = nullptr;
        for (const ParameterForm &form : forms) {
            if (!form.suffix.isEmpty() && text.midRef(end).startsWith(form.suffix)
                && (end + form.suffix.size() >= text.size() || !identifierChar(text.at(end + form.suffix.size())))) {
                found = &form;
                end += form.suffix.size();
                break;
            }
        }
        // No suffix of this parameter: "#Имя" itself, unless the name goes
        // on (another parameter's name that begins with this one).
        if (!found && !(end < text.size() && identifierChar(text.at(end)))) {
            for (const ParameterForm &form : forms)
                if (form.suffix.isEmpty())
                    found = &form;
        }
        if (!found) {
            out.append(c);
            ++i;
            continue;
        }
        const bool wholeLiteral = inLiteral && i > 0 && text.at(i - 1) == QLatin1Char('\'') && end < text.size()
                                  && text.at(end) == QLatin1Char('\'');
        const QVariantList values =
            found->kind == ParameterForm::List ? found->value.toList() : QVariantList{found->value};
        if (found->kind == ParameterForm::Number) {
            out.append(found->value.toString());
        } else if (inLiteral && !wholeLiteral) {
            QStringList parts;
            for (const QVariant &value : values)
                parts.append(doubledQuotes(likePattern ? likeEscaped(value.toString()) : value.toString()));
            out.append(parts.join(QStringLiteral(", ")));
        } else {
            QStringList names;
            for (const QVariant &value : values) {
                const QString bindName = bindPrefix + QString::number(++counter);
                binds.append(QueryBindValue(bindName, value));
                names.append(QLatin1Char(':') + bindName);
            }
            if (wholeLiteral) {
                // The quotes go with the placeholder.
                out.chop(1);
                out.append(names.join(QStringLiteral(", ")));
                inLiteral = false;
                i = end + 1;
                continue;
            }
            out.append(names.join(QStringLiteral(", ")));
        }
        i = end;
    }
    return out;
}

QVariant parameterValue(const QString &value)
{
    static const QRegularExpression date(QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{4})$"));
    const QRegularExpressionMatch match = date.match(value);
    if (match.hasMatch()) {
        const QDate parsed(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
        if (parsed.isValid())
            return parsed;
    }
    return value;
}

} // namespace reportweb
