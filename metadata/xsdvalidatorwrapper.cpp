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

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <memory>

using namespace xercesc;

namespace {

QString fromXml(const XMLCh *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

const XMLCh *toXml(const QString &text)
{
    return reinterpret_cast<const XMLCh *>(text.utf16());
}

// Keeps the last problem the parser reported.
class CustomErrorHandler : public HandlerBase
{
public:
    void warning(const SAXParseException &exception) override { keep(exception); }
    void error(const SAXParseException &exception) override { keep(exception); }
    void fatalError(const SAXParseException &exception) override { keep(exception); }

    qint32 lineNumber = 0;
    qint32 columnNumber = 0;
    QString message;

private:
    void keep(const SAXParseException &exception)
    {
        lineNumber = qint32(exception.getLineNumber());
        columnNumber = qint32(exception.getColumnNumber());
        message = fromXml(exception.getMessage());
    }
};

// Gives the parser local files inside the schema's directory and nothing
// else: no network resource, no file elsewhere, so neither an external
// entity nor a schema location named by the document can read other files.
class SchemaDirectoryResolver : public XMLEntityResolver
{
public:
    explicit SchemaDirectoryResolver(const QString &directory)
        : root(QDir(directory).canonicalPath())
    {
    }

    // A refused resource reads as empty: a null answer would let the parser
    // fall back to its own resolution, network included.
    InputSource *resolveEntity(XMLResourceIdentifier *identifier) override
    {
        const QString systemId = fromXml(identifier->getSystemId());
        if (systemId.isEmpty() || root.isEmpty())
            return refused(identifier);
        const QUrl url(systemId);
        QString path = systemId;
        if (url.isLocalFile())
            path = url.toLocalFile();
        else if (!url.scheme().isEmpty() && url.scheme().size() > 1)
            return refused(identifier);
        if (QFileInfo(path).isRelative()) {
            QString base = fromXml(identifier->getBaseURI());
            if (QUrl(base).isLocalFile())
                base = QUrl(base).toLocalFile();
            path = QFileInfo(QFileInfo(base).absolutePath(), path).filePath();
        }
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')))
            return refused(identifier);
        return new LocalFileInputSource(toXml(canonical));
    }

private:
    static InputSource *refused(XMLResourceIdentifier *identifier)
    {
        static const XMLByte nothing[1] = {0};
        const XMLCh *id = identifier->getSystemId();
        static const XMLCh empty[1] = {0};
        return new MemBufInputSource(nothing, 0, id ? id : empty, false);
    }

    QString root;
};

// Schemas and documents are local files named by a path; a URL (one with a
// scheme of more than one letter, a drive letter being no scheme) is no path.
bool isLocalPath(const QString &path)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return !path.isEmpty() && !scheme.match(path).hasMatch() && QFileInfo(path).isFile();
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
    const QByteArray prolog = text.left(int(qMin<qint64>(prologEnd, text.size())));
    const int doctype = prolog.indexOf("<!DOCTYPE");
    if (doctype < 0)
        return false;
    const QByteArray declaration = prolog.mid(doctype);
    return declaration.contains("SYSTEM") || declaration.contains("PUBLIC") || declaration.contains('%');
}

bool readLocal(const QString &path, QByteArray *text)
{
    if (!isLocalPath(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = file.readAll();
    return !declaresExternal(*text);
}

bool initializePlatform()
{
    static bool initialized = false;
    if (initialized)
        return true;
    try {
        XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale);
    } catch (const XMLException &) {
        return false;
    }
    initialized = true;
    return true;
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
    if (!initializePlatform()) {
        errorMessage = QStringLiteral("Ошибка инициализации xml валидатора.");
        return false;
    }
    const QString xsdPath = QFileInfo(xsdFilePath).absoluteFilePath();
    QByteArray xsdText;
    if (xsdFilePath.isEmpty() || !readLocal(xsdFilePath, &xsdText)) {
        errorMessage = QStringLiteral("Ошибка загрузки xsd схемы.");
        return false;
    }
    QByteArray xmlText;
    if (!readLocal(xmlFilePath, &xmlText)) {
        errorMessage = QStringLiteral("Ошибка чтения xml файла: допускается только локальный файл без внешних сущностей.");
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
    XercesDOMParser parser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr);
    SecurityManager securityManager;
    securityManager.setEntityExpansionLimit(1000);
    SchemaDirectoryResolver resolver(QFileInfo(xsdPath).absolutePath());
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(&securityManager);
    parser.setXMLEntityResolver(&resolver);

    try {
        const MemBufInputSource xsdSource(reinterpret_cast<const XMLByte *>(xsdText.constData()),
                                          XMLSize_t(xsdText.size()), toXml(xsdPath), false);
        if (!parser.loadGrammar(xsdSource, Grammar::SchemaGrammarType, true)) {
            errorMessage = QStringLiteral("Ошибка загрузки xsd схемы.");
            return false;
        }
    } catch (...) {
        errorMessage = QStringLiteral("Ошибка загрузки xsd схемы.");
        return false;
    }

    CustomErrorHandler handler;
    parser.setErrorHandler(&handler);
    parser.setValidationScheme(AbstractDOMParser::Val_Always);
    parser.setDoNamespaces(true);
    parser.setDoSchema(true);
    parser.setValidationSchemaFullChecking(true);
    parser.useCachedGrammarInParse(true);
    parser.setExternalNoNamespaceSchemaLocation(toXml(xsdPath));

    try {
        const MemBufInputSource xmlSource(reinterpret_cast<const XMLByte *>(xmlText.constData()),
                                          XMLSize_t(xmlText.size()), toXml(xmlPath), false);
        parser.parse(xmlSource);
    } catch (const XMLException &exception) {
        errorMessage = fromXml(exception.getMessage());
        return false;
    } catch (const DOMException &exception) {
        errorMessage = fromXml(exception.getMessage());
        return false;
    } catch (...) {
        errorMessage = QStringLiteral("Unexpected Exception Xml validation.");
        return false;
    }
    if (parser.getErrorCount() == 0)
        return true;
    errorMessage = QStringLiteral("Строка %1 Колонка %2\n%3")
                       .arg(handler.lineNumber)
                       .arg(handler.columnNumber)
                       .arg(handler.message);
    return false;
}

bool XsdValidatorWrapper::validateXmlItemDataByXsdItemStructure(const ObjectPropertyList &properties,
                                                                QString &errorMessage)
{
    QStringList temporaryFiles;
    // Each call writes files of its own ("@" takes the first free number),
    // so that two validations never overwrite each other's texts.
    auto pathFor = [&](const QString &textName, const QString &fileName, const QString &temporaryName) {
        bool present = false;
        QString path = propertyText(properties, fileName, &present);
        const QString text = propertyText(properties, textName, &present);
        if (present && systemUtils) {
            path = systemUtils->generateTmpPath(temporaryName, true);
            systemUtils->writeTextToFile(path, text, true);
            temporaryFiles.append(path);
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
