#pragma once

#include "zvexchange_global.h"

#include "csvmodel.h"
#include "xlsxdocument.h"

#include <QIODevice>
#include <QMetaType>
#include <QObject>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValue>
#include <QSharedPointer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// The file script modules of the exchange: "xmlUtils", "csvHelper" and
// "excelHelper". Each has one slot, importObjects, whose key (compared
// upper-cased) installs script constructors in the caller's engine:
// "XMLREADER" FileObject and XmlStreamReader, "XMLWRITER" FileObject and
// XmlStreamWriter, "CSVOBJECTS" FileObject, CsvReader and CsvWriter,
// "EXCELOBJECT" ExcelDocObject. The objects they make are variant objects
// holding shared pointers; readers and writers keep the file they work on
// alive for as long as they exist.
using FilePointer = QSharedPointer<QIODevice>;
using XmlStreamReaderPointer = QSharedPointer<QXmlStreamReader>;
using XmlStreamWriterPointer = QSharedPointer<QXmlStreamWriter>;
using CsvReaderPointer = QSharedPointer<CsvStreamReader>;
using CsvWriterPointer = QSharedPointer<CsvModelStreamWriter>;
using ExcelDocPointer = QSharedPointer<QXlsx::Document>;

Q_DECLARE_METATYPE(FilePointer)
Q_DECLARE_METATYPE(XmlStreamReaderPointer)
Q_DECLARE_METATYPE(XmlStreamWriterPointer)
Q_DECLARE_METATYPE(CsvReaderPointer)
Q_DECLARE_METATYPE(CsvWriterPointer)
Q_DECLARE_METATYPE(ExcelDocPointer)

class ZVEXCHANGE_EXPORT XmlScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    XmlScriptHelperModule();
    // Installs the "FileObject" constructor in an engine (shared with the
    // csvHelper module).
    static void installFileObject(QScriptEngine *engine);

public slots:
    void importObjects(const QScriptValue &_name);
};

class ZVEXCHANGE_EXPORT CsvScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    CsvScriptHelperModule();

public slots:
    void importObjects(const QScriptValue &_name);
};

class ZVEXCHANGE_EXPORT ExcelScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    ExcelScriptHelperModule();

public slots:
    void importObjects(const QScriptValue &_name);
};

// Makes the three file modules and registers them with the global script
// helper ("xmlUtils", "excelHelper", "csvHelper", in that order).
ZVEXCHANGE_EXPORT void registerExchangeFileModules();

namespace zvscriptobjects {
// A constructor with its prototype of native methods stored in the
// engine's global object under the name.
struct Method
{
    const char *name;
    QScriptValue (*function)(QScriptContext *, QScriptEngine *);
};
void installConstructor(QScriptEngine *engine, const char *name,
                        QScriptValue (*constructor)(QScriptContext *, QScriptEngine *),
                        const QList<Method> &methods);
// The shared pointer a value holds, directly or as a variant object.
template<typename T>
T pointerOf(const QScriptValue &value)
{
    return value.toVariant().value<T>();
}
// Registers the meta-types of the file script objects (once).
void registerTypes();
// The "please use the 'new' operator" check of every constructor.
bool refuseCallWithoutNew(QScriptContext *context, QScriptValue *error);
} // namespace zvscriptobjects
