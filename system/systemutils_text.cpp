#include "systemutils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

namespace {

const QHash<QChar, QString> &transliterationTable()
{
    // A function-local static: built once, safe when several threads come first.
    static const QHash<QChar, QString> table = [] {
        const char *pairs[][2] = {
            {"а", "a"},  {"б", "b"},  {"в", "v"},   {"г", "g"},  {"д", "d"},  {"е", "e"}, {"ё", "jo"},
            {"ж", "zh"}, {"з", "z"},  {"и", "i"},   {"й", "j"},  {"к", "k"},  {"л", "l"}, {"м", "m"},
            {"н", "n"},  {"о", "o"},  {"п", "p"},   {"р", "r"},  {"с", "s"},  {"т", "t"}, {"у", "u"},
            {"ф", "f"},  {"х", "kh"}, {"ц", "c"},   {"ч", "ch"}, {"ш", "sh"}, {"щ", "sch"},
            {"ъ", ""},   {"ы", "y"},  {"ь", ""},    {"э", "e"},  {"ю", "yu"}, {"я", "ya"},
        };
        QHash<QChar, QString> t;
        for (const auto &p : pairs)
            t.insert(QString::fromUtf8(p[0]).at(0), QString::fromLatin1(p[1]));
        return t;
    }();
    return table;
}

// A letter or a decimal digit. Qt's isLetterOrNumber also takes numbers
// that are no digits ("²", "½", "Ⅻ"), which have no place in a name made
// of letters and digits.
bool isLetterOrDigit(QChar c)
{
    return c.isLetter() || c.isDigit();
}

QJsonDocument parseJson(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8());
}

} // namespace

QString SystemUtils::transliterate(QString source)
{
    const QHash<QChar, QString> &table = transliterationTable();
    QString result;
    result.reserve(source.size());
    for (const QChar c : qAsConst(source)) {
        auto it = table.constFind(c);
        if (it != table.constEnd()) {
            result += it.value();
            continue;
        }
        it = table.constFind(c.toLower());
        if (it != table.constEnd())
            result += it.value().toUpper();
        else
            result += c;
    }
    return result;
}

QString SystemUtils::invertCharacterCase(QString source)
{
    if (source.isEmpty())
        return source;
    const bool firstUpper = source.at(0).isUpper();
    bool laterUpper = false;
    bool laterLower = false;
    for (int i = 1; i < source.size(); ++i) {
        laterUpper = laterUpper || source.at(i).isUpper();
        laterLower = laterLower || source.at(i).isLower();
    }
    auto capitalised = [&source] { return source.left(1).toUpper() + source.mid(1).toLower(); };
    if (firstUpper) {
        if (!laterUpper && laterLower)
            return source.toUpper();
        if (laterUpper && laterLower)
            return capitalised();
        return source.toLower();
    }
    if (!laterUpper && laterLower)
        return capitalised();
    return source.toLower();
}

QString SystemUtils::removeAllSpaces(QString source, bool lettersAndDigitsOnly, bool englishLettersAndDigitsOnly,
                                     bool digitsOnly, bool removeFirstDigits)
{
    QString result;
    for (const QChar c : qAsConst(source)) {
        if (c.isSpace())
            continue;
        if (lettersAndDigitsOnly && !isLetterOrDigit(c) && c != QLatin1Char('_'))
            continue;
        if (englishLettersAndDigitsOnly && c.isLetter() && c.unicode() > 0xff)
            continue;
        if (digitsOnly && !c.isDigit())
            continue;
        if (removeFirstDigits && result.isEmpty() && c.isDigit())
            continue;
        result += c;
    }
    return result;
}

QString SystemUtils::replaceAllSpacesWithUnderlines(QString source, bool lettersAndDigitsOnly)
{
    QString result;
    for (const QChar c : qAsConst(source)) {
        if (c.isSpace())
            result += QLatin1Char('_');
        else if (!lettersAndDigitsOnly || isLetterOrDigit(c))
            result += c;
    }
    return result;
}

QString SystemUtils::removeInvalidSymbols(QString source)
{
    static const QSet<QChar> allowed = [] {
        QSet<QChar> s;
        for (char c = 'a'; c <= 'z'; ++c)
            s.insert(QLatin1Char(c));
        for (char c = '0'; c <= '9'; ++c)
            s.insert(QLatin1Char(c));
        s.insert(QLatin1Char('_'));
        return s;
    }();
    QString result;
    for (const QChar c : qAsConst(source)) {
        if (allowed.contains(c.toLower()))
            result += c;
    }
    return result;
}

QString SystemUtils::toCamel(QString source, bool removeFirstDigits)
{
    QString result;
    bool newWord = true;
    for (const QChar c : qAsConst(source)) {
        if (removeFirstDigits && result.isEmpty() && c.isDigit())
            continue;
        if (isLetterOrDigit(c)) {
            result += newWord ? c.toUpper() : c.toLower();
            newWord = false;
        } else {
            newWord = true;
        }
    }
    return result;
}

QString SystemUtils::lTrimmed(QString _str)
{
    int i = 0;
    while (i < _str.size() && _str.at(i).isSpace())
        ++i;
    return _str.mid(i);
}

QString SystemUtils::rTrimmed(QString _str)
{
    int n = _str.size();
    while (n > 0 && _str.at(n - 1).isSpace())
        --n;
    return _str.left(n);
}

QString SystemUtils::getShortText(QString text, QString emptyText, int maxLen)
{
    if (text.isEmpty())
        text = emptyText;
    bool shortened = false;
    const int lineBreak = text.indexOf(QLatin1Char('\n'));
    if (lineBreak >= 0) {
        text = text.left(lineBreak);
        shortened = true;
    }
    if (maxLen >= 0 && text.size() > maxLen) {
        text = text.left(maxLen);
        shortened = true;
    }
    if (shortened)
        text += QLatin1String("...");
    return text;
}

bool SystemUtils::caseInsensitiveLessThan(const QString &a, const QString &b)
{
    return a.toLower() < b.toLower();
}

bool SystemUtils::compareIds(QList<DBSerial> ids1, QList<DBSerial> ids2)
{
    for (const DBSerial id : qAsConst(ids2)) {
        const int at = ids1.indexOf(id);
        if (at < 0)
            return false;
        ids1.removeAt(at);
    }
    return ids1.isEmpty();
}

// ---- JSON --------------------------------------------------------------------------

QVariant SystemUtils::variantFromJson(QString json)
{
    const QJsonDocument doc = parseJson(json);
    if (doc.isNull())
        return QVariant();
    return doc.toVariant();
}

QVariantMap SystemUtils::variantMapFromJson(QString json)
{
    const QJsonDocument doc = parseJson(json);
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap();
}

QVariantList SystemUtils::variantListFromJson(QString json)
{
    const QJsonDocument doc = parseJson(json);
    return doc.isArray() ? doc.array().toVariantList() : QVariantList();
}

QString SystemUtils::variantMapToJson(QVariantMap variantMap, bool compactFormat)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(variantMap))
                                 .toJson(compactFormat ? QJsonDocument::Compact : QJsonDocument::Indented));
}

QString SystemUtils::variantListToJson(QVariantList variantList, bool compactFormat)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(variantList))
                                 .toJson(compactFormat ? QJsonDocument::Compact : QJsonDocument::Indented));
}

QString SystemUtils::stringListToJson(QStringList stringList, bool compactFormat)
{
    QVariantList list;
    for (const QString &s : qAsConst(stringList))
        list << s;
    return variantListToJson(list, compactFormat);
}

QStringList SystemUtils::stringListFromJson(QString json)
{
    QStringList result;
    const QVariantList list = variantListFromJson(json);
    for (const QVariant &v : list)
        result << v.toString();
    return result;
}

QString SystemUtils::stringListToStr(QStringList stringList)
{
    return stringListToJson(stringList, true);
}

QStringList SystemUtils::stringListFromStr(QString str)
{
    if (parseJson(str).isArray())
        return stringListFromJson(str);
    return str.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// ---- versions --------------------------------------------------------------------------

QList<int> SystemUtils::versionNumbersFromStr(QString version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    QList<int> numbers;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int n = i < parts.size() ? parts.at(i).toInt(&ok) : 0;
        numbers << (ok ? n : 0);
    }
    return numbers;
}

QString SystemUtils::versionStringFromNumbers(QList<int> versionNumbers)
{
    // Missing numbers count as 0, so the text always has four parts.
    while (versionNumbers.size() < 4)
        versionNumbers << 0;
    return QStringLiteral("%1.%2.%3.%4")
        .arg(versionNumbers.at(0))
        .arg(versionNumbers.at(1))
        .arg(versionNumbers.at(2))
        .arg(versionNumbers.at(3));
}

int SystemUtils::versionId(QString version, bool doNotCheckBuild)
{
    const QList<int> n = versionNumbersFromStr(version);
    // 32-bit signed arithmetic that wraps, done unsigned to stay defined.
    const quint32 build = doNotCheckBuild ? 0u : quint32(n.at(3));
    const quint32 id = ((quint32(n.at(0)) * 100u + quint32(n.at(1))) * 1000u + quint32(n.at(2))) * 1000u + build;
    return static_cast<int>(id);
}

QString SystemUtils::versionPatchIncrease(QString version)
{
    QList<int> n = versionNumbersFromStr(version);
    ++n[2];
    return versionStringFromNumbers(n);
}

QString SystemUtils::versionBuildIncrease(QString version)
{
    QList<int> n = versionNumbersFromStr(version);
    ++n[3];
    return versionStringFromNumbers(n);
}

// ---- paths, ids and hashes ------------------------------------------------------------------

QString SystemUtils::getDirPath(QStringList pathParts)
{
    return pathParts.join(QLatin1Char('/'));
}

QString SystemUtils::getFilePath(QStringList pathParts, QString extension)
{
    QString path = getDirPath(pathParts);
    if (!extension.isEmpty())
        path += QLatin1Char('.') + extension;
    return path;
}

QString SystemUtils::fixPath(QString path)
{
    // A network path keeps its backslashes.
    if (path.startsWith(QLatin1Char('\\')))
        return path;
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool SystemUtils::findFile(QString fileName)
{
    return QFileInfo::exists(fileName);
}

QString SystemUtils::generateUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString SystemUtils::getCryptographicHash(QString value, QString salt)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QStringLiteral("%1%2").arg(salt, value).toUtf8(), QCryptographicHash::Sha1).toHex());
}
