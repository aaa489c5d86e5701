#pragma once

// The XML Schema check proper, in a module of its own (libzvxsdcheck) so
// that the XML Schema parser and the libraries under it are loaded by the
// first validation rather than by every program linking zvmetadata.
// XsdValidatorWrapper opens the module and resolves these entries; the
// texts are read, refused and depth-checked there before they come here.

#include <QByteArray>
#include <QString>

extern "C" {

// Starts the parser's platform once; false when it cannot start.
typedef bool (*ZvXsdInitialize)();

// Validates xmlText against xsdText; the paths are the texts' absolute
// file paths (the schema's directory bounds what the parser may read).
// errorMessage is written only when the result is false.
typedef bool (*ZvXsdValidate)(const QByteArray &xsdText, const QString &xsdPath, const QByteArray &xmlText,
                              const QString &xmlPath, QString *errorMessage);
}

#define ZV_XSD_INITIALIZE_ENTRY "zvXsdInitialize"
#define ZV_XSD_VALIDATE_ENTRY "zvXsdValidate"
