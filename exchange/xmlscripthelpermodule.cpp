// The "xmlUtils" script module: FileObject, XmlStreamReader and
// XmlStreamWriter over Qt's XML stream classes, plus the constructor
// plumbing that the csvHelper and excelHelper modules share.
#include "filescriptmodules.h"
#include "exchangexmltext.h"

#include "csvmodel.h"
#include "outsidexml.h"
#include "excelformatscriptobject.h"
#include "scripthelper.h"
#include "filewriter.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QVector>
#include <QScriptContext>
#include <QScriptEngine>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

namespace zvscriptobjects {

void installConstructor(QScriptEngine *engine, const char *name,
                        QScriptValue (*constructor)(QScriptContext *, QScriptEngine *),
                        const QList<Method> &methods)
{
    QScriptValue prototype = engine->newObject();
    for (const Method &method : methods)
        prototype.setProperty(QLatin1String(method.name), engine->newFunction(method.function, 0));
    QScriptValue function = engine->newFunction(constructor, prototype, 0);
    engine->globalObject().setProperty(QLatin1String(name), function);
}

void registerTypes()
{
    static const bool once = [] {
        qRegisterMetaType<FilePointer>("FilePointer");
        qRegisterMetaType<XmlStreamReaderPointer>("XmlStreamReaderPointer");
        qRegisterMetaType<XmlStreamWriterPointer>("XmlStreamWriterPointer");
        qRegisterMetaType<CsvReaderPointer>("CsvReaderPointer");
        qRegisterMetaType<CsvWriterPointer>("CsvWriterPointer");
        qRegisterMetaType<ExcelDocPointer>("ExcelDocPointer");
        qRegisterMetaType<ExcelFormatScriptObjectPointer>("ExcelFormatScriptObjectPointer");
        qRegisterMetaType<ExcelFormatScriptObject *>("ExcelFormatScriptObject*");
        return true;
    }();
    Q_UNUSED(once)
}

bool refuseCallWithoutNew(QScriptContext *context, QScriptValue *error)
{
    if (context->isCalledAsConstructor())
        return false;
    *error = context->throwError(QScriptContext::SyntaxError, QStringLiteral("please use the 'new' operator"));
    return true;
}

} // namespace zvscriptobjects

using namespace zvscriptobjects;

namespace {

// ---- FileObject -------------------------------------------------------------------------

// What the system refused of a file a script writes: kept on the file as
// "Не удалось записать файл «<name>»: <the system's reason>", so the file
// object and every writer on it tell it, and every later write answers
// false (Qt forgets it at the close).
const char *const refusedProperty = "zvWriteRefused";

// A file a script writes: made beside its name and put in place at the
// close once whole, so that a file it replaces stays as it was until then
// (and for good when the system refuses part of the new one).
class ScriptFile : public QFile
{
public:
    explicit ScriptFile(const QString &target) : QFile(target), target(target) {}
    // The name the script gave (the file itself is beside it while written).
    const QString target;
    std::unique_ptr<FileBeside> beside;
};

QString targetOf(const QFile *file)
{
    if (const auto *own = dynamic_cast<const ScriptFile *>(file))
        return own->target;
    return file ? file->fileName() : QString();
}

QString refusedText(const QIODevice *device)
{
    return device ? device->property(refusedProperty).toString() : QString();
}

void keepRefused(QIODevice *device, QString reason)
{
    if (!device || !refusedText(device).isEmpty())
        return;
    if (reason.isEmpty() || reason == QLatin1String("Unknown error"))
        reason = QStringLiteral("ошибка записи");
    const auto *file = qobject_cast<const QFile *>(device);
    device->setProperty(refusedProperty, QStringLiteral("Не удалось записать файл «%1»: %2")
                                             .arg(targetOf(file), reason));
}

// The system's reason for a refused write: Qt tells none ("Unknown error")
// for one the system took in part, the rest offered once more brings it.
QString refusalReason(QFileDevice &file)
{
    QString reason = file.errorString();
    if (file.isOpen() && (reason.isEmpty() || reason == QLatin1String("Unknown error"))) {
        file.flush();
        reason = file.errorString();
    }
    return reason;
}

// Hands what the file holds back to the system: false once the system
// refused any of the file's bytes.
bool settleFile(QIODevice *device)
{
    if (!refusedText(device).isEmpty())
        return false;
    auto *file = qobject_cast<QFileDevice *>(device);
    if (!file || !file->isOpen() || !file->isWritable())
        return true;
    if (file->error() == QFileDevice::NoError && file->flush())
        return true;
    keepRefused(file, refusalReason(*file));
    return false;
}

// Closes the file; a file written in part (the system refused some of its
// bytes) is not left under its name. A device is never removed.
bool closeFile(QIODevice *device)
{
    auto *file = qobject_cast<QFile *>(device);
    if (!file || !file->isOpen())
        return refusedText(device).isEmpty();
    if (!file->isWritable()) {
        file->close();
        return true;
    }
    bool whole = settleFile(file);
    file->close();
    if (whole && file->error() != QFileDevice::NoError) {
        keepRefused(file, file->errorString());
        whole = false;
    }
    if (auto *own = dynamic_cast<ScriptFile *>(file); own && own->beside) {
        // Put in place once whole; else dropped, and a file it was to
        // replace stays as it was.
        if (whole && !own->beside->finish(0)) {
            keepRefused(file, own->beside->reason());
            whole = false;
        }
        if (!whole)
            own->beside->discard();
        own->beside.reset();
        return whole;
    }
    if (!whole) {
        const QString real = QFileInfo(file->fileName()).canonicalFilePath();
        if (!real.isEmpty() && QFileInfo(real).isFile())
            QFile::remove(real);
    }
    return whole;
}

QScriptValue fileConstructor(QScriptContext *context, QScriptEngine *engine)
{
    QScriptValue error;
    if (refuseCallWithoutNew(context, &error))
        return error;
    const QString mode = context->argument(1).toString().toUpper();
    QIODevice::OpenMode openMode;
    if (mode == QLatin1String("READONLY"))
        openMode = QIODevice::ReadOnly;
    else if (mode == QLatin1String("WRITEONLY"))
        openMode = QIODevice::WriteOnly | QIODevice::Truncate;
    else
        return context->throwError(QStringLiteral("unknown open file mode: %1").arg(mode));
    const QString fileName = context->argument(0).toString();
    auto *own = new ScriptFile(fileName);
    FilePointer file(own, [](QIODevice *device) {
        closeFile(device);
        delete device;
    });
    if (openMode & QIODevice::WriteOnly) {
        own->beside.reset(new FileBeside(fileName));
        if (!own->beside->reserve())
            return context->throwError(
                QStringLiteral("can not open file: %1 (%2)").arg(fileName, own->beside->reason()));
        own->setFileName(own->beside->path());
    }
    if (!file->open(openMode))
        return context->throwError(QStringLiteral("can not open file: %1").arg(fileName));
    return engine->newVariant(context->thisObject(), QVariant::fromValue(file));
}

FilePointer thisFile(QScriptContext *context, QScriptValue *error)
{
    FilePointer file = pointerOf<FilePointer>(context->thisObject());
    if (!file)
        *error = context->throwError(QScriptContext::TypeError, QStringLiteral("this object is not an FileObject"));
    return file;
}

QScriptValue fileIsOpen(QScriptContext *context, QScriptEngine *)
{
    QScriptValue error;
    const FilePointer file = thisFile(context, &error);
    return file ? QScriptValue(file->isOpen()) : error;
}

// False when the system refused some of a written file's bytes (the file
// is then removed, errorString tells why).
QScriptValue fileClose(QScriptContext *context, QScriptEngine *)
{
    QScriptValue error;
    const FilePointer file = thisFile(context, &error);
    return file ? QScriptValue(closeFile(file.data())) : error;
}

QScriptValue fileErrorString(QScriptContext *context, QScriptEngine *)
{
    QScriptValue error;
    const FilePointer file = thisFile(context, &error);
    return file ? QScriptValue(refusedText(file.data())) : error;
}

// ---- XmlStreamReader ---------------------------------------------------------------------

// The reader together with the file it reads, kept alive with it.
struct HeldReader
{
    FilePointer file;
};

QScriptValue readerConstructor(QScriptContext *context, QScriptEngine *engine)
{
    if (!context || !engine)
        return QScriptValue();
    QScriptValue error;
    if (refuseCallWithoutNew(context, &error))
        return error;
    const QString noArgument = QStringLiteral("please supply a QIODevice or QString as first argument");
    if (context->argumentCount() < 1)
        return context->throwError(QScriptContext::TypeError, noArgument);
    const FilePointer file = pointerOf<FilePointer>(context->argument(0));
    XmlStreamReaderPointer reader;
    // The text is outside XML (a protocol's load script reads the file it
    // is given): a DTD that declares anything is refused before the script
    // reads a token, as the other stream readers refuse it. The reader the
    // script gets then carries the refusal as its error.
    bool refused = false;
    if (file) {
        if (file->isSequential()) {
            // What cannot be read twice is read once, whole.
            const QByteArray bytes = file->readAll();
            QXmlStreamReader prolog(bytes);
            refused = !OutsideXml::enterRoot(prolog) && prolog.hasError()
                      && prolog.errorString() == OutsideXml::dtdRefusedMessage();
            reader = XmlStreamReaderPointer(new QXmlStreamReader(bytes), [file](QXmlStreamReader *r) { delete r; });
        } else {
            const qint64 start = file->pos();
            QXmlStreamReader prolog(file.data());
            refused = !OutsideXml::enterRoot(prolog) && prolog.hasError()
                      && prolog.errorString() == OutsideXml::dtdRefusedMessage();
            file->seek(start);
            // The deleter keeps the file alive as long as the reader.
            reader = XmlStreamReaderPointer(new QXmlStreamReader(file.data()),
                                            [file](QXmlStreamReader *r) { delete r; });
        }
    } else if (context->argument(0).isString()) {
        const QString text = context->argument(0).toString();
        QXmlStreamReader prolog(text);
        refused = !OutsideXml::enterRoot(prolog) && prolog.hasError()
                  && prolog.errorString() == OutsideXml::dtdRefusedMessage();
        reader.reset(new QXmlStreamReader(text));
    } else {
        return context->throwError(QScriptContext::TypeError, noArgument);
    }
    if (refused)
        reader->raiseError(OutsideXml::dtdRefusedMessage());
    return engine->newVariant(context->thisObject(), QVariant::fromValue(reader));
}

XmlStreamReaderPointer thisReader(QScriptContext *context, QScriptValue *error, bool needContext = true)
{
    XmlStreamReaderPointer reader = pointerOf<XmlStreamReaderPointer>(context->thisObject());
    if (!reader) {
        *error = context->throwError(QScriptContext::TypeError,
                                     QStringLiteral("this object is not an XmlStreamReader"));
        return reader;
    }
    if (needContext && !context->engine()) {
        *error = context->throwError(QScriptContext::SyntaxError, QStringLiteral("context error"));
        return XmlStreamReaderPointer();
    }
    return reader;
}

#define READER_METHOD(fname, ...)                                                                                   \
    QScriptValue fname(QScriptContext *context, QScriptEngine *engine)                                               \
    {                                                                                                                \
        Q_UNUSED(engine)                                                                                             \
        QScriptValue error;                                                                                          \
        const XmlStreamReaderPointer reader = thisReader(context, &error);                                           \
        if (!reader)                                                                                                 \
            return error;                                                                                            \
        __VA_ARGS__                                                                                                  \
    }

QScriptValue readerAtEnd(QScriptContext *context, QScriptEngine *)
{
    QScriptValue error;
    const XmlStreamReaderPointer reader = thisReader(context, &error, false);
    return reader ? QScriptValue(reader->atEnd()) : error;
}
READER_METHOD(readerHasError, return QScriptValue(reader->error() != QXmlStreamReader::NoError);)
READER_METHOD(readerReadNext, return QScriptValue(int(reader->readNext()));)
READER_METHOD(readerName, return QScriptValue(reader->name().toString());)
READER_METHOD(readerAttributes, {
    QMap<QString, QString> map;
    const QXmlStreamAttributes attributes = reader->attributes();
    for (const QXmlStreamAttribute &attribute : attributes)
        map.insert(attribute.name().toString(), attribute.value().toString());
    QScriptValue object = engine->newObject();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.setProperty(it.key(), it.value());
    return object;
})
READER_METHOD(readerReadElementText, {
    auto behaviour = QXmlStreamReader::ErrorOnUnexpectedElement;
    if (context->argumentCount() == 1)
        behaviour = QXmlStreamReader::ReadElementTextBehaviour(context->argument(0).toInt32());
    return QScriptValue(reader->readElementText(behaviour));
})
READER_METHOD(readerSkipCurrentElement, reader->skipCurrentElement(); return QScriptValue(true);)
READER_METHOD(readerErrorString, return QScriptValue(reader->errorString());)
READER_METHOD(readerIsStartDocument, return QScriptValue(reader->isStartDocument());)
READER_METHOD(readerIsStartElement, return QScriptValue(reader->isStartElement());)
READER_METHOD(readerIsEndDocument, return QScriptValue(reader->isEndDocument());)
READER_METHOD(readerIsEndElement, return QScriptValue(reader->isEndElement());)
READER_METHOD(readerReadNextStartElement, return QScriptValue(reader->readNextStartElement());)

// ---- XmlStreamWriter ---------------------------------------------------------------------

// The prefixes a writer's open elements declare ("xmlns:p"), and those
// the element whose start tag is still open uses: a name's prefix must be
// declared there or on an ancestor ("xml" always is), or the reader
// refuses the file. Scripts run on the GUI thread only.
struct PrefixScope
{
    QVector<QSet<QString>> declared;
    QSet<QString> pending;
    QString pendingName;
};

QHash<const QXmlStreamWriter *, PrefixScope> &prefixScopes()
{
    static QHash<const QXmlStreamWriter *, PrefixScope> scopes;
    return scopes;
}

QString prefixOf(const QString &name)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    const QString prefix = colon > 0 ? name.left(colon) : QString();
    return prefix == QLatin1String("xml") ? QString() : prefix;
}

bool isDeclared(const PrefixScope &scope, const QString &prefix)
{
    for (const QSet<QString> &frame : scope.declared)
        if (frame.contains(prefix))
            return true;
    return false;
}

QString undeclaredText(const QString &prefix, const QString &name)
{
    return QStringLiteral("префикс «%1» имени «%2» не объявлен").arg(prefix, name);
}

// Before any call but writeAttribute: the start tag still open closes, so
// its prefixes must be declared by now. Its start is written already: an
// undeclared one marks the file refused (the close drops it).
QString closeStartTag(QXmlStreamWriter &writer)
{
    PrefixScope &scope = prefixScopes()[&writer];
    QString error;
    for (const QString &prefix : qAsConst(scope.pending)) {
        if (!isDeclared(scope, prefix)) {
            error = undeclaredText(prefix, scope.pendingName);
            keepRefused(writer.device(), error);
            break;
        }
    }
    scope.pending.clear();
    scope.pendingName.clear();
    return error;
}

QScriptValue writerConstructor(QScriptContext *context, QScriptEngine *engine)
{
    QScriptValue error;
    if (refuseCallWithoutNew(context, &error))
        return error;
    const FilePointer file = pointerOf<FilePointer>(context->argument(0));
    if (!file)
        return context->throwError(QScriptContext::TypeError,
                                   QStringLiteral("please supply a QIODevice as first argument"));
    XmlStreamWriterPointer writer(new QXmlStreamWriter(file.data()), [file](QXmlStreamWriter *w) {
        prefixScopes().remove(w);
        delete w;
    });
    writer->setAutoFormatting(true);
    return engine->newVariant(context->thisObject(), QVariant::fromValue(writer));
}

#define WRITER_METHOD(fname, needed, call)                                                                           \
    QScriptValue fname(QScriptContext *context, QScriptEngine *)                                                     \
    {                                                                                                                \
        const XmlStreamWriterPointer writer = pointerOf<XmlStreamWriterPointer>(context->thisObject());              \
        if (!writer)                                                                                                 \
            return context->throwError(QScriptContext::TypeError,                                                    \
                                       QStringLiteral("this object is not an XmlStreamWriter"));                     \
        if (context->argumentCount() < needed)                                                                       \
            return context->throwError(QScriptContext::TypeError, QStringLiteral("not enough arguments"));           \
        call;                                                                                                        \
        return QScriptValue(settled(*writer));                                                                       \
    }

// Hands what the call wrote to the system: false once the system refused
// any of the writer's bytes (and for every call after).
bool settled(QXmlStreamWriter &writer)
{
    QIODevice *const device = writer.device();
    const bool taken = settleFile(device);
    if (writer.hasError() && taken) {
        auto *file = qobject_cast<QFileDevice *>(device);
        keepRefused(device, file ? refusalReason(*file) : device ? device->errorString() : QString());
    }
    return taken && !writer.hasError();
}

// The writer's words, like the reader's: whether the system refused what
// it wrote, and its reason.
QScriptValue writerHasError(QScriptContext *context, QScriptEngine *)
{
    const XmlStreamWriterPointer writer = pointerOf<XmlStreamWriterPointer>(context->thisObject());
    if (!writer)
        return context->throwError(QScriptContext::TypeError, QStringLiteral("this object is not an XmlStreamWriter"));
    return QScriptValue(!settled(*writer));
}

QScriptValue writerErrorString(QScriptContext *context, QScriptEngine *)
{
    const XmlStreamWriterPointer writer = pointerOf<XmlStreamWriterPointer>(context->thisObject());
    if (!writer)
        return context->throwError(QScriptContext::TypeError, QStringLiteral("this object is not an XmlStreamWriter"));
    settled(*writer);
    return QScriptValue(refusedText(writer->device()));
}

QString arg(QScriptContext *context, int index)
{
    return context->argument(index).toString();
}

// What the writer writes reads back as the script gave it: a name that
// is no XML name and a text with a character XML cannot hold are a script
// error (Qt's writer wrote the name as given, a file no reader takes, and
// left the character out without a word); a CR of a text goes out as a
// reference (a reader makes a CR of character data an LF), so does one of
// a CDATA section (between two sections); a comment XML cannot hold ("--"
// inside, "-" at its end) is refused as well.
#define CHECKED_NAME(index)                                                                                          \
    if (!exchangexml::isXmlName(arg(context, index), true))                                                          \
        return context->throwError(QStringLiteral("«%1» не является допустимым именем XML").arg(arg(context, index)));
#define CHECKED_TEXT(index)                                                                                          \
    {                                                                                                                \
        const QString unholdable = exchangexml::firstUnholdable(arg(context, index));                                \
        if (!unholdable.isEmpty())                                                                                   \
            return context->throwError(QStringLiteral("знак %1 недопустим в XML").arg(unholdable));                  \
    }
#define CHECKED_COMMENT(index)                                                                                       \
    if (arg(context, index).contains(QLatin1String("--")) || arg(context, index).endsWith(QLatin1Char('-')))         \
        return context->throwError(QStringLiteral("«%1» не может быть комментарием XML").arg(arg(context, index)));

// Writes text with write, each CR as the reference "&#13;" between.
template<typename Write>
void writeKeepingCr(QXmlStreamWriter &writer, const QString &text, Write write)
{
    int from = 0;
    for (int cr = text.indexOf(QLatin1Char('\r')); cr >= 0; cr = text.indexOf(QLatin1Char('\r'), from)) {
        if (cr > from)
            write(text.mid(from, cr - from));
        writer.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    if (from < text.size() || from == 0)
        write(text.mid(from));
}

void writeText(QXmlStreamWriter &writer, const QString &text)
{
    writeKeepingCr(writer, text, [&writer](const QString &piece) { writer.writeCharacters(piece); });
}

void writeCdata(QXmlStreamWriter &writer, const QString &text)
{
    writeKeepingCr(writer, text, [&writer](const QString &piece) { writer.writeCDATA(piece); });
}

#define CLOSED_START_TAG                                                                                             \
    {                                                                                                                \
        const QString undeclared = closeStartTag(*writer);                                                           \
        if (!undeclared.isEmpty())                                                                                   \
            return context->throwError(undeclared);                                                                  \
    }

// An element's start: its prefix is checked once its attributes are
// written (one of them may declare it).
void startElement(QXmlStreamWriter &writer, const QString &name)
{
    PrefixScope &scope = prefixScopes()[&writer];
    scope.declared.append(QSet<QString>());
    const QString prefix = prefixOf(name);
    if (!prefix.isEmpty())
        scope.pending.insert(prefix);
    scope.pendingName = name;
    writer.writeStartElement(name);
}

void endElement(QXmlStreamWriter &writer)
{
    PrefixScope &scope = prefixScopes()[&writer];
    if (!scope.declared.isEmpty())
        scope.declared.removeLast();
    writer.writeEndElement();
}

// An attribute: "xmlns:p" declares p on the element, another prefix is
// one more the element's start must have declared.
void writeAttribute(QXmlStreamWriter &writer, const QString &name, const QString &value)
{
    PrefixScope &scope = prefixScopes()[&writer];
    if (name.startsWith(QLatin1String("xmlns:"))) {
        if (!scope.declared.isEmpty())
            scope.declared.last().insert(name.mid(6));
    } else if (!prefixOf(name).isEmpty()) {
        scope.pending.insert(prefixOf(name));
    }
    writer.writeAttribute(name, value);
}

#define CHECKED_DECLARED(index)                                                                                      \
    {                                                                                                                \
        const QString prefix = prefixOf(arg(context, index));                                                        \
        if (!prefix.isEmpty() && !isDeclared(prefixScopes()[writer.data()], prefix))                                 \
            return context->throwError(undeclaredText(prefix, arg(context, index)));                                 \
    }

WRITER_METHOD(writerStartDocument, 0, CLOSED_START_TAG writer->writeStartDocument())
WRITER_METHOD(writerStartElement, 1, CHECKED_NAME(0) CLOSED_START_TAG startElement(*writer, arg(context, 0)))
WRITER_METHOD(writerEndDocument, 0, CLOSED_START_TAG prefixScopes()[writer.data()].declared.clear();
              writer->writeEndDocument())
WRITER_METHOD(writerEndElement, 0, CLOSED_START_TAG endElement(*writer))
WRITER_METHOD(writerTextElement, 2,
              CHECKED_NAME(0) CHECKED_TEXT(1) CLOSED_START_TAG CHECKED_DECLARED(0)
                  writer->writeStartElement(arg(context, 0));
              writeText(*writer, arg(context, 1)); writer->writeEndElement())
WRITER_METHOD(writerAttribute, 2,
              CHECKED_NAME(0) CHECKED_TEXT(1) writeAttribute(*writer, arg(context, 0), arg(context, 1)))
WRITER_METHOD(writerCharacters, 1, CHECKED_TEXT(0) CLOSED_START_TAG writeText(*writer, arg(context, 0)))
WRITER_METHOD(writerCDATA, 1, CHECKED_TEXT(0) CLOSED_START_TAG writeCdata(*writer, arg(context, 0)))
WRITER_METHOD(writerComment, 1,
              CHECKED_TEXT(0) CHECKED_COMMENT(0) CLOSED_START_TAG writer->writeComment(arg(context, 0)))

} // namespace

XmlScriptHelperModule::XmlScriptHelperModule() : QObject(nullptr)
{
    registerTypes();
}

void XmlScriptHelperModule::installFileObject(QScriptEngine *engine)
{
    registerTypes();
    installConstructor(engine, "FileObject", fileConstructor,
                       {{"isOpen", fileIsOpen}, {"close", fileClose}, {"errorString", fileErrorString}});
}

void XmlScriptHelperModule::importObjects(const QScriptValue &_name)
{
    QScriptEngine *engine = _name.engine();
    if (!engine)
        return;
    const QString key = _name.toString().toUpper();
    if (key == QLatin1String("XMLREADER")) {
        installFileObject(engine);
        installConstructor(engine, "XmlStreamReader", readerConstructor,
                           {{"atEnd", readerAtEnd},
                            {"hasError", readerHasError},
                            {"readNext", readerReadNext},
                            {"name", readerName},
                            {"attributes", readerAttributes},
                            {"readElementText", readerReadElementText},
                            {"skipCurrentElement", readerSkipCurrentElement},
                            {"errorString", readerErrorString},
                            {"isStartDocument", readerIsStartDocument},
                            {"isStartElement", readerIsStartElement},
                            {"isEndDocument", readerIsEndDocument},
                            {"isEndElement", readerIsEndElement},
                            {"readNextStartElement", readerReadNextStartElement}});
    } else if (key == QLatin1String("XMLWRITER")) {
        installFileObject(engine);
        installConstructor(engine, "XmlStreamWriter", writerConstructor,
                           {{"writeStartDocument", writerStartDocument},
                            {"writeStartElement", writerStartElement},
                            {"writeEndDocument", writerEndDocument},
                            {"writeEndElement", writerEndElement},
                            {"writeTextElement", writerTextElement},
                            {"writeAttribute", writerAttribute},
                            {"writeCharacters", writerCharacters},
                            {"writeCDATA", writerCDATA},
                            {"writeComment", writerComment},
                            {"hasError", writerHasError},
                            {"errorString", writerErrorString}});
    }
}

void registerExchangeFileModules()
{
    if (!scriptHelper)
        return;
    scriptHelper->registerModule(QStringLiteral("xmlUtils"), new XmlScriptHelperModule());
    scriptHelper->registerModule(QStringLiteral("excelHelper"), new ExcelScriptHelperModule());
    scriptHelper->registerModule(QStringLiteral("csvHelper"), new CsvScriptHelperModule());
}
