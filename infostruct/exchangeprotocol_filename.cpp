/*
 * Derives the name of an export file and checks the path it is written to. generateFileName()
 * picks one source: the protocol's script, else its template, else a default built from the given
 * file name or the clock. Template placeholders are resolved one at a time by placeholderValue(),
 * which may query a dictionary, and a placeholder that cannot be resolved discards the whole
 * template name. exportFilePath() is a separate step that callers apply to the finished name.
 */
#include "exchangeprotocol.h"

#include "infostructcommon.h"
#include "scripthelper.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace zvinfostruct;

namespace {

// A dictionary lookup key: a dictionary alias and a field path, names
// joined by dots (nothing else enters the query text).
bool isLookupKey(const QString &key)
{
    // Needs at least one dot: "Клиенты.Имя" matches, "Клиенты" and "a b.c" do not. The Unicode
    // option is what lets \w match Cyrillic letters.
    static const QRegularExpression pattern(QStringLiteral("^[\\w]+(\\.[\\w]+)+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(key).hasMatch();
}

} // namespace

// Replaces character by character, so the length stays the same: "a/b:c" becomes "a_b_c" and ".."
// becomes "__". An empty value stays empty, which generateFileName() relies on to detect a script
// without a result.
QString ExchangeProtocol::fileNameSafe(const QString &value)
{
    QString safe = value;
    for (QChar &c : safe)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    // A value of dots alone would name the directory or its parent.
    if (!safe.isEmpty() && safe.count(QLatin1Char('.')) == safe.size())
        safe.fill(QLatin1Char('_'));
    return safe;
}

QString ExchangeProtocol::exportFilePath(const QString &directory, const QString &baseName, const QString &suffix)
{
    const QString name = suffix.isEmpty() ? baseName : baseName + QLatin1Char('.') + suffix;
    // The check covers the joined name, so a "." or ".." that arises only together with the suffix
    // is refused as well.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QString();
    const QString dir = QDir::cleanPath(QDir(directory).absolutePath());
    const QString path = QDir::cleanPath(dir + QLatin1Char('/') + name);
    // Compares the parent of the cleaned path with the cleaned directory; both are absolute and
    // normalised, so a plain text comparison is enough.
    if (QFileInfo(path).absolutePath() != dir)
        return QString();
    return path;
}

QString ExchangeProtocol::defaultFileName(const QString &fileName) const
{
    if (fileName.isEmpty())
        return QStringLiteral("data_%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")));
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    // Cuts at the first dot, not the last: "/tmp/report.v2.xml" gives "report".
    return dot < 0 ? name : name.left(dot);
}

QString ExchangeProtocol::generateFileName(const QVariantMap &parameters, const QString &fileName) const
{
    const QString fallback = defaultFileName(fileName);
    if (!protocolInfo.fileNameScript.isEmpty()) {
        const QString name = fileNameSafe(nameFromScript(parameters));
        // A script without a result leads straight to the fallback; the template is not tried.
        return name.isEmpty() ? fallback : name;
    }
    if (!protocolInfo.fileNameTemplate.isEmpty()) {
        QString name;
        return nameFromTemplate(parameters, name) ? name : fallback;
    }
    return fallback;
}

QString ExchangeProtocol::nameFromScript(const QVariantMap &parameters) const
{
    if (!scriptHelper)
        return QString();
    QVariantMap properties;
    // Inserted before the parameters, so a parameter of the same name would replace it.
    properties.insert(QStringLiteral("objectDataHelper"),
                      QVariant::fromValue(scriptHelper->getModuleObject(QStringLiteral("objectDataHelper"))));
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        properties.insert(it.key(), it.value());
    scriptHelper->enableScriptDebuggerOnErrors(true);
    // The stored script is the body of a function, so it has to use return to deliver the name.
    const QString script = QStringLiteral("function fun() { %1 }").arg(protocolInfo.fileNameScript);
    return scriptHelper->executeScript(QStringLiteral("fun"), script, properties).toString();
}

// Walks the template once, switching between literal text and placeholder at the braces. With No =
// "7/2", "exp_{$No}" gives "exp_7_2". Nested or stray braces fail, and name is assigned only on
// success.
bool ExchangeProtocol::nameFromTemplate(const QVariantMap &parameters, QString &name) const
{
    QString output;
    QString placeholder;
    bool inside = false;
    for (const QChar c : protocolInfo.fileNameTemplate) {
        if (!inside) {
            if (c == QLatin1Char('{'))
                inside = true;
            else if (c == QLatin1Char('}'))
                return false;
            else
                output.append(c);
        } else if (c == QLatin1Char('{')) {
            return false;
        } else if (c == QLatin1Char('}')) {
            QString value;
            if (!placeholderValue(placeholder, parameters, value))
                return false;
            // Only inserted values pass through fileNameSafe(); the template's literal text is
            // copied unchanged.
            output.append(fileNameSafe(value));
            placeholder.clear();
            inside = false;
        } else {
            placeholder.append(c);
        }
    }
    name = output;
    return true;
}

bool ExchangeProtocol::placeholderValue(const QString &placeholder, const QVariantMap &parameters, QString &value) const
{
    // The part before the first colon is the key and the next part its argument: "DATE: yyyyMMdd"
    // gives the key "DATE" and the format "yyyyMMdd".
    const QStringList parts = placeholder.split(QLatin1Char(':'));
    const QString key = parts.value(0).trimmed();
    const QString argument = parts.size() > 1 ? parts.at(1).trimmed() : QString();
    if (key.startsWith(QLatin1Char('$'))) {
        // An unknown parameter gives an empty text and still counts as resolved.
        value = parameters.value(key.mid(1)).toString();
        return true;
    }
    // Has to be tested before "DATE", which is a prefix of it and would otherwise take these keys
    // too.
    if (key.startsWith(QStringLiteral("DATETIME"))) {
        value = QDateTime::currentDateTime().toString(argument.isEmpty() ? QStringLiteral("yyyy_MM_dd_hh_mm_ss") : argument);
        return true;
    }
    if (key.startsWith(QStringLiteral("DATE"))) {
        value = QDate::currentDate().toString(argument.isEmpty() ? QStringLiteral("yyyy_MM_dd") : argument);
        return true;
    }
    // An unrecognised word without a dot simply vanishes from the name instead of failing the
    // template.
    if (!key.contains(QLatin1Char('.'))) {
        value.clear();
        return true;
    }
    // A dictionary lookup: the parameters travel as bound values, the
    // condition names them as $name.
    if (!isLookupKey(key))
        return false;
    const QString dictionary = key.section(QLatin1Char('.'), 0, 0);
    // The dictionary's name doubles as its alias, so the key can be selected as written:
    // "Клиенты.Имя" gives "SELECT Клиенты.Имя FROM Справочник.Клиенты AS Клиенты".
    QString text = QStringLiteral("SELECT %1 FROM Справочник.%2 AS %2").arg(key, dictionary);
    // Turns $name into the :name form of bound values, as in "Код = $id" to "Код = :id".
    if (!argument.isEmpty())
        text += QStringLiteral(" WHERE %1").arg(QString(argument).replace(QLatin1Char('$'), QLatin1Char(':')));
    QueryBindValueList binds;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        QVariant bound = it.value();
        // A list is bound by its first element, and an empty list as an invalid QVariant.
        if (bound.type() == QVariant::List || bound.type() == QVariant::StringList) {
            const QVariantList list = bound.toList();
            bound = list.isEmpty() ? QVariant() : list.first();
        }
        binds.append(QueryBindValue(it.key(), bound));
    }
    const QueryExecutor::QueryResult result = runQuery(text, QueryExecutor::QueryParams(5), false, binds, false);
    if (!result.result)
        return false;
    // No matching row is not an error: the placeholder becomes empty. Only a failed query rejects
    // the template.
    value = result.isEmpty() ? QString() : result.getRecordValue(key.section(QLatin1Char('.'), 1, 1)).toString();
    return true;
}
