/*
 * Validates one XML text against one XML Schema text with Xerces-C, behind two C entry points that
 * a loader finds by name. zvXsdInitialize has to succeed before zvXsdValidate is called, because
 * the parser needs the Xerces platform running. A validation builds its own parser, loads the
 * schema into that parser's grammar cache and then parses the document against the cache. Files
 * the schema refers to pass through the resolver, and problems in the document reach the error
 * handler, whose last entry becomes the message.
 */
#include "xsdcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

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

using namespace xercesc;

namespace {

QString fromXml(const XMLCh *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// The result points into the buffer of text, so the string must stay alive and unchanged while the
// pointer is in use.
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
    // canonicalPath gives an empty root for a directory that does not exist, and resolveEntity
    // then refuses every request.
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
        // A file URL becomes a path and a longer scheme such as http is refused; a scheme of one
        // letter is a drive letter and stays part of the path.
        if (url.isLocalFile())
            path = url.toLocalFile();
        else if (!url.scheme().isEmpty() && url.scheme().size() > 1)
            return refused(identifier);
        // A relative name is taken from the directory of the file that refers to it: with base
        // /srv/xsd/main.xsd, parts/types.xsd becomes /srv/xsd/parts/types.xsd.
        if (QFileInfo(path).isRelative()) {
            QString base = fromXml(identifier->getBaseURI());
            if (QUrl(base).isLocalFile())
                base = QUrl(base).toLocalFile();
            path = QFileInfo(QFileInfo(base).absolutePath(), path).filePath();
        }
        // The canonical path has symbolic links and ".." resolved and is empty for a missing file.
        // The slash added to root keeps a sibling out: with root /srv/xsd, /srv/xsd-old/a.xsd does
        // not match.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')))
            return refused(identifier);
        // The parser takes ownership of the returned source, here and in refused, so each call
        // makes a new one.
        return new LocalFileInputSource(toXml(canonical));
    }

private:
    static InputSource *refused(XMLResourceIdentifier *identifier)
    {
        // The source neither copies nor owns these bytes (the last argument is false), so they are
        // static and outlive it.
        static const XMLByte nothing[1] = {0};
        const XMLCh *id = identifier->getSystemId();
        static const XMLCh empty[1] = {0};
        return new MemBufInputSource(nothing, 0, id ? id : empty, false);
    }

    QString root;
};

} // namespace

extern "C" Q_DECL_EXPORT bool zvXsdInitialize()
{
    static bool initialized = false;
    if (initialized)
        return true;
    try {
        XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale);
    } catch (const XMLException &) {
        return false;
    }
    // Set only after a successful start, so a failed one is tried again on the next call.
    initialized = true;
    return true;
}

extern "C" Q_DECL_EXPORT bool zvXsdValidate(const QByteArray &xsdText, const QString &xsdPath,
                                            const QByteArray &xmlText, const QString &xmlPath,
                                            QString *errorMessage)
{
    XercesDOMParser parser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr);
    SecurityManager securityManager;
    securityManager.setEntityExpansionLimit(1000);
    SchemaDirectoryResolver resolver(QFileInfo(xsdPath).absolutePath());
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setSecurityManager(&securityManager);
    // Set before the schema is loaded, because loadGrammar already asks for the files it includes
    // or imports.
    parser.setXMLEntityResolver(&resolver);

    try {
        const MemBufInputSource xsdSource(reinterpret_cast<const XMLByte *>(xsdText.constData()),
                                          XMLSize_t(xsdText.size()), toXml(xsdPath), false);
        // The last argument puts the grammar into the parser's cache, from which
        // useCachedGrammarInParse below lets the parse take it.
        if (!parser.loadGrammar(xsdSource, Grammar::SchemaGrammarType, true)) {
            *errorMessage = QStringLiteral("Ошибка загрузки xsd схемы.");
            return false;
        }
    } catch (...) {
        *errorMessage = QStringLiteral("Ошибка загрузки xsd схемы.");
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
        *errorMessage = fromXml(exception.getMessage());
        return false;
    } catch (const DOMException &exception) {
        *errorMessage = fromXml(exception.getMessage());
        return false;
    } catch (...) {
        *errorMessage = QStringLiteral("Unexpected Exception Xml validation.");
        return false;
    }
    // Validity errors do not throw: they are counted and handed to the handler, so a parse that
    // returns normally can still mean an invalid document.
    if (parser.getErrorCount() == 0)
        return true;
    *errorMessage = QStringLiteral("Строка %1 Колонка %2\n%3")
                        .arg(handler.lineNumber)
                        .arg(handler.columnNumber)
                        .arg(handler.message);
    return false;
}
