// The "csvHelper" script module: FileObject, CsvReader (CsvStreamReader on
// a file object) and CsvWriter (CsvModelStreamWriter on a path).
#include "filescriptmodules.h"

#include "csvmodel.h"

#include <QScriptContext>
#include <QScriptEngine>

using namespace zvscriptobjects;

namespace {

// An argument that is left out, undefined, null or an empty text gives the fallback, so a script
// can skip one in the middle: new CsvReader(file, undefined, "'") keeps ";" and changes the third
// argument alone.
QString textOr(const QScriptValue &value, const QString &fallback)
{
    const QString text = value.isUndefined() || value.isNull() ? QString() : value.toString();
    return text.isEmpty() ? fallback : text;
}

// Puts the reader into the object that new has just created; atEnd and readNext later take it out
// of their this object through thisReader. The second and third arguments are optional.
QScriptValue readerConstructor(QScriptContext *context, QScriptEngine *engine)
{
    QScriptValue error;
    if (refuseCallWithoutNew(context, &error))
        return error;
    // A missing argument arrives as undefined and holds no FilePointer, so it ends in the same
    // TypeError as an object of another kind.
    const FilePointer file = pointerOf<FilePointer>(context->argument(0));
    if (!file)
        return context->throwError(QScriptContext::TypeError,
                                   QStringLiteral("please supply a QIODevice as first argument"));
    CsvReaderPointer reader(new CsvStreamReader(file.data(), textOr(context->argument(1), QStringLiteral(";")),
                                                textOr(context->argument(2), QStringLiteral("\"")), 0));
    // The constructor above got a raw pointer, which says nothing about ownership; the reader is
    // given the FilePointer itself as well.
    reader->holdDevice(file);
    // Promotes the existing object to a variant instead of making a new one, so it keeps its
    // prototype and with it the methods found there.
    return engine->newVariant(context->thisObject(), QVariant::fromValue(reader));
}

// The check shared by the reader methods: on a foreign this object the result is null and *error
// holds the thrown error, which the caller has to return at once.
CsvReaderPointer thisReader(QScriptContext *context, QScriptValue *error)
{
    CsvReaderPointer reader = pointerOf<CsvReaderPointer>(context->thisObject());
    if (!reader)
        *error = context->throwError(QScriptContext::TypeError,
                                     QStringLiteral("this object is not an CsvStreamReader"));
    return reader;
}

QScriptValue readerAtEnd(QScriptContext *context, QScriptEngine *)
{
    QScriptValue error;
    const CsvReaderPointer reader = thisReader(context, &error);
    return reader ? QScriptValue(reader->atEnd()) : error;
}

// Gives one row as a script array of texts, indexed from 0; a row without fields gives an array of
// length 0.
QScriptValue readerReadNext(QScriptContext *context, QScriptEngine *engine)
{
    QScriptValue error;
    const CsvReaderPointer reader = thisReader(context, &error);
    if (!reader)
        return error;
    const QStringList row = reader->readRow();
    // Tested after the read and before the array is built, so a script gets an exception and not
    // the part of a row read before the failure.
    if (!reader->errorString().isEmpty())
        return context->throwError(reader->errorString());
    QScriptValue array = engine->newArray(uint(row.size()));
    for (int i = 0; i < row.size(); ++i)
        array.setProperty(quint32(i), row.at(i));
    return array;
}

// Checks the path and stores the writer in the new object; opening is a separate step for the
// script, through open.
QScriptValue writerConstructor(QScriptContext *context, QScriptEngine *engine)
{
    QScriptValue error;
    if (refuseCallWithoutNew(context, &error))
        return error;
    // With an empty fallback, a path that is left out, undefined, null or "" comes out empty and
    // is refused below.
    const QString path = textOr(context->argument(0), QString());
    if (path.isEmpty())
        return context->throwError(QScriptContext::TypeError,
                                   QStringLiteral("please supply a file path as first argument"));
    // The case of the word does not matter: "unix" gives "\n". Any other text gives "\r\n", and so
    // does a missing argument, which reads as "undefined".
    const QByteArray lineBreak =
        context->argument(3).toString().toUpper() == QLatin1String("UNIX") ? QByteArray("\n") : QByteArray("\r\n");
    CsvWriterPointer writer(new CsvModelStreamWriter(path, textOr(context->argument(1), QStringLiteral(";")),
                                                     textOr(context->argument(2), QStringLiteral("\"")),
                                                     lineBreak));
    return engine->newVariant(context->thisObject(), QVariant::fromValue(writer));
}

// The counterpart of thisReader for the writer methods, with the same contract: a null result
// means *error is set and must be returned.
CsvWriterPointer thisWriter(QScriptContext *context, QScriptValue *error)
{
    CsvWriterPointer writer = pointerOf<CsvWriterPointer>(context->thisObject());
    if (!writer)
        *error = context->throwError(QScriptContext::TypeError, QStringLiteral("this object is not an CsvWriter"));
    return writer;
}

// A script array becomes a list with its elements as texts, so [1, "a"] gives "1" and "a"; a
// single text becomes a list of one.
QStringList textList(const QScriptValue &value)
{
    return value.toVariant().toStringList();
}

QScriptValue writerOpen(QScriptContext *context, QScriptEngine *)
{
    QScriptValue error;
    const CsvWriterPointer writer = thisWriter(context, &error);
    return writer ? QScriptValue(writer->open()) : error;
}

// writeHeaders and writeValues: a list of texts written as one line and
// handed to the system; false once the system refused any of the file.
QScriptValue writeList(QScriptContext *context, bool (CsvModelStreamWriter::*write)(const QStringList &))
{
    QScriptValue error;
    const CsvWriterPointer writer = thisWriter(context, &error);
    if (!writer)
        return error;
    // Counts the arguments and does not look into them: writeHeaders() throws, while
    // writeHeaders([]) goes on with an empty list.
    if (context->argumentCount() < 1)
        return context->throwError(QScriptContext::TypeError, QStringLiteral("not enough arguments (string list)"));
    // The method to call comes in as a member pointer, so the checks and the flush are written
    // once for headers and values.
    const bool written = (writer.data()->*write)(textList(context->argument(0)));
    // The flush is skipped when the write has already failed.
    return QScriptValue(written && writer->flush());
}

QScriptValue writerHeaders(QScriptContext *context, QScriptEngine *)
{
    return writeList(context, &CsvModelStreamWriter::writeHeaders);
}

// Stores one value under its column name for the line that writeRow writes later. Both arguments
// are turned into text as they are, without the fallback of textOr. The result is true once the
// arguments are accepted; writeRow tells whether the line was written.
QScriptValue writerSetValue(QScriptContext *context, QScriptEngine *)
{
    QScriptValue error;
    const CsvWriterPointer writer = thisWriter(context, &error);
    if (!writer)
        return error;
    if (context->argumentCount() < 2)
        return context->throwError(QScriptContext::TypeError, QStringLiteral("not enough arguments (header, value)"));
    writer->setValue(context->argument(0).toString(), context->argument(1).toString());
    return QScriptValue(true);
}

// writeRow: the values set by column name written as one line, handed to
// the system as writeValues does.
QScriptValue writerWriteRow(QScriptContext *context, QScriptEngine *)
{
    QScriptValue error;
    const CsvWriterPointer writer = thisWriter(context, &error);
    if (!writer)
        return error;
    // The overload without arguments takes the values collected by setValue, not a list from the
    // script.
    const bool written = writer->writeValues();
    return QScriptValue(written && writer->flush());
}

QScriptValue writerWriteValues(QScriptContext *context, QScriptEngine *)
{
    // writeValues is overloaded, and writerWriteRow uses the form without arguments; the cast
    // names the one that takes a list.
    return writeList(context, static_cast<bool (CsvModelStreamWriter::*)(const QStringList &)>(
                                  &CsvModelStreamWriter::writeValues));
}

// close: false when the system refused some of the file (no cut file is
// left under its name); hasError and errorString tell it.
QScriptValue writerClose(QScriptContext *context, QScriptEngine *)
{
    QScriptValue error;
    const CsvWriterPointer writer = thisWriter(context, &error);
    return writer ? QScriptValue(writer->close()) : error;
}

// Asking has an effect: the file is flushed first, so a failure that would show up when buffered
// data is written is reported now.
QScriptValue writerHasError(QScriptContext *context, QScriptEngine *)
{
    QScriptValue error;
    const CsvWriterPointer writer = thisWriter(context, &error);
    return writer ? QScriptValue(!writer->flush()) : error;
}

QScriptValue writerErrorString(QScriptContext *context, QScriptEngine *)
{
    QScriptValue error;
    const CsvWriterPointer writer = thisWriter(context, &error);
    if (!writer)
        return error;
    // Flushed for the same reason as in writerHasError; the result can be dropped because the text
    // read next describes the failure.
    writer->flush();
    return QScriptValue(writer->errorString());
}

} // namespace

CsvScriptHelperModule::CsvScriptHelperModule() : QObject(nullptr)
{
    registerTypes();
}

// Installs the script classes when the name is "CsvObjects" in any case. Another name, or a value
// without an engine, is ignored without an error.
void CsvScriptHelperModule::importObjects(const QScriptValue &_name)
{
    QScriptEngine *engine = _name.engine();
    if (!engine || _name.toString().toUpper() != QLatin1String("CSVOBJECTS"))
        return;
    registerTypes();
    // CsvReader needs a file object as its first argument, so FileObject is installed along with
    // it.
    XmlScriptHelperModule::installFileObject(engine);
    installConstructor(engine, "CsvReader", readerConstructor, {{"atEnd", readerAtEnd}, {"readNext", readerReadNext}});
    installConstructor(engine, "CsvWriter", writerConstructor,
                       {{"open", writerOpen},
                        {"writeHeaders", writerHeaders},
                        {"setValue", writerSetValue},
                        {"writeRow", writerWriteRow},
                        {"writeValues", writerWriteValues},
                        {"close", writerClose},
                        {"hasError", writerHasError},
                        {"errorString", writerErrorString}});
}
