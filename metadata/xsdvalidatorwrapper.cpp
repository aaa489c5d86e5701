#include "xsdvalidatorwrapper.h"

#include "objectproperty.h"
#include "outsidexml.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include "xsd/xsdcheck.h"

#include <QLibrary>

#include <dlfcn.h>

namespace {

// The XML Schema parser lives in libzvxsdcheck beside this library, opened
// on the first validation (the parser and the libraries under it cost every
// program that links zvmetadata some 10 ms of its start when linked here).
struct XsdModule
{
    ZvXsdInitialize initialize = nullptr;
    ZvXsdValidate validate = nullptr;
    QString error;
};

QString moduleDirectory()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&moduleDirectory), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

const XsdModule &xsdModule()
{
    static const XsdModule module = [] {
        XsdModule opened;
        QLibrary library(QDir(moduleDirectory()).filePath(QStringLiteral("libzvxsdcheck.so")));
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            opened.error = library.errorString();
            return opened;
        }
        opened.initialize = reinterpret_cast<ZvXsdInitialize>(library.resolve(ZV_XSD_INITIALIZE_ENTRY));
        opened.validate = reinterpret_cast<ZvXsdValidate>(library.resolve(ZV_XSD_VALIDATE_ENTRY));
        if (!opened.initialize || !opened.validate) {
            opened.error = library.errorString();
            opened.initialize = nullptr;
            opened.validate = nullptr;
        }
        // The module stays loaded to the end: QLibrary unloads nothing it
        // is not asked to.
        return opened;
    }();
    return module;
}

// Schemas and documents are local files named by a path; a URL (one with a
// scheme of more than one letter, a drive letter being no scheme) is no path.
bool isAddress(const QString &path)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(path).hasMatch();
}

// The prolog without its comments: a word inside a comment declares nothing.
QByteArray withoutComments(QByteArray prolog)
{
    for (int start = prolog.indexOf("<!--"); start >= 0; start = prolog.indexOf("<!--", start)) {
        const int end = prolog.indexOf("-->", start + 4);
        prolog.remove(start, end < 0 ? prolog.size() - start : end + 3 - start);
    }
    return prolog;
}

// True when the prolog declares anything read from elsewhere: an external
// DTD, an external entity, or a parameter entity (which is how a hostile
// text chains a file's content into an address).
bool declaresExternal(const QByteArray &text)
{
    QXmlStreamReader reader(text);
    qint64 prologEnd = text.size();
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            prologEnd = reader.characterOffset();
            break;
        }
        if (token == QXmlStreamReader::Invalid)
            break;
    }
    const QByteArray prolog = withoutComments(text.left(int(qMin<qint64>(prologEnd, text.size()))));
    const int doctype = prolog.indexOf("<!DOCTYPE");
    if (doctype < 0)
        return false;
    const QByteArray declaration = prolog.mid(doctype);
    return declaration.contains("SYSTEM") || declaration.contains("PUBLIC") || declaration.contains('%');
}

// Empty when the local file was read and declares nothing external, else
// what is wrong with it.
QString readLocal(const QString &path, QByteArray *text)
{
    if (isAddress(path))
        return QStringLiteral("допускается только локальный файл.");
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("файл «%1» не найден.").arg(path);
    if (!info.isFile())
        return QStringLiteral("«%1» не файл.").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("файл «%1» не открывается: %2").arg(path, file.errorString());
    *text = file.readAll();
    if (declaresExternal(*text))
        return QStringLiteral("допускается только локальный файл без внешних сущностей.");
    return QString();
}

QString propertyText(const ObjectPropertyList &properties, const QString &name, bool *present)
{
    const ObjectPropertyPointer property = objectHelper ? objectHelper->findProperty(properties, name, QString())
                                                        : ObjectPropertyPointer();
    const auto value = qSharedPointerDynamicCast<ObjectQVariantProperty>(property);
    *present = !value.isNull();
    return value ? value->value.toString() : QString();
}

} // namespace

bool XsdValidatorWrapper::validateXmlFile(const QString &xmlFilePath, const QString &xsdFilePath,
                                          QString &errorMessage)
{
    const XsdModule &module = xsdModule();
    if (!module.initialize) {
        errorMessage = QStringLiteral("Ошибка инициализации xml валидатора: модуль проверки схем не открыт (%1).")
                           .arg(module.error);
        return false;
    }
    if (!module.initialize()) {
        errorMessage = QStringLiteral("Ошибка инициализации xml валидатора.");
        return false;
    }
    const QString xsdPath = QFileInfo(xsdFilePath).absoluteFilePath();
    QByteArray xsdText;
    if (xsdFilePath.isEmpty() || !readLocal(xsdFilePath, &xsdText).isEmpty()) {
        errorMessage = QStringLiteral("Ошибка загрузки xsd схемы.");
        return false;
    }
    QByteArray xmlText;
    const QString unread = readLocal(xmlFilePath, &xmlText);
    if (!unread.isEmpty()) {
        errorMessage = QStringLiteral("Ошибка чтения xml файла: ") + unread;
        return false;
    }
    // The parser's time grows with the square of the nesting (100,000
    // levels took 11-15 s): documents and schemas nest no deeper than any
    // other XML from outside, refused before the parser sees them.
    OutsideXml::Error tooDeep;
    if (!OutsideXml::checkDepth(xsdText, &tooDeep)) {
        errorMessage = QStringLiteral("Ошибка загрузки xsd схемы.\n%1").arg(tooDeep.message);
        return false;
    }
    if (!OutsideXml::checkDepth(xmlText, &tooDeep)) {
        errorMessage = QStringLiteral("Строка %1 Колонка %2\n%3").arg(tooDeep.line).arg(tooDeep.column).arg(tooDeep.message);
        return false;
    }
    const QString xmlPath = QFileInfo(xmlFilePath).absoluteFilePath();
    QString message;
    if (module.validate(xsdText, xsdPath, xmlText, xmlPath, &message))
        return true;
    errorMessage = message;
    return false;
}

bool XsdValidatorWrapper::validateXmlItemDataByXsdItemStructure(const ObjectPropertyList &properties,
                                                                QString &errorMessage)
{
    QStringList temporaryFiles;
    // Each call writes files of its own ("@" takes the first free number),
    // so that two validations never overwrite each other's texts. The free
    // name is taken by making the file: two calls at once found the same
    // number free, and one validated (then removed) the other's text.
    auto pathFor = [&](const QString &textName, const QString &fileName, const QString &temporaryName) {
        bool present = false;
        QString path = propertyText(properties, fileName, &present);
        const QString text = propertyText(properties, textName, &present);
        if (present && systemUtils) {
            path.clear();
            for (int attempt = 0; attempt < 1000 && path.isEmpty(); ++attempt) {
                const QString candidate = systemUtils->generateTmpPath(temporaryName, true);
                QFile reserved(candidate);
                if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    path = candidate;
            }
            if (path.isEmpty())
                return path;
            temporaryFiles.append(path);
            systemUtils->writeTextToFile(path, text, true);
        }
        return path;
    };
    const QString xmlPath = pathFor(QStringLiteral("xml"), QStringLiteral("xmlFileName"), QStringLiteral("xmlFile@.xml"));
    const QString xsdPath = pathFor(QStringLiteral("xsd"), QStringLiteral("xsdFileName"), QStringLiteral("xsdFile@.xsd"));
    const bool result = validateXmlFile(xmlPath, xsdPath, errorMessage);
    for (const QString &path : qAsConst(temporaryFiles))
        systemUtils->removeFile(path);
    return result;
}
