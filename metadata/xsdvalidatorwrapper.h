#pragma once

#include "zvmetadata_global.h"
#include "objecthelper.h"

#include <QString>

// Validates XML documents against an XML Schema. Both operations answer
// true for a valid document and otherwise false with a message for the
// user; warnings do not make a document invalid.
//
// Documents come from outside, so the parser loads no external DTD,
// resolves no entity of its own accord, limits entity expansion, reads
// schema parts only from the directory of the given schema, and refuses a
// document or schema nested deeper than other XML from outside may be
// (OutsideXml::checkDepth), before the parser, whose time grows with the
// square of the nesting, reads it.
class ZVMETADATA_EXPORT XsdValidatorWrapper
{
public:
    XsdValidatorWrapper() = default;
    XsdValidatorWrapper(const XsdValidatorWrapper &) = default;
    XsdValidatorWrapper &operator=(const XsdValidatorWrapper &) { return *this; }
    XsdValidatorWrapper &operator=(XsdValidatorWrapper &&) noexcept { return *this; }

    // errorMessage is written only when the result is false.
    static bool validateXmlFile(const QString &xmlFilePath, const QString &xsdFilePath, QString &errorMessage);

    // The document and the schema come from the properties "xml" and "xsd"
    // (texts, written to temporary files) or, when those are missing,
    // "xmlFileName" and "xsdFileName" (paths).
    static bool validateXmlItemDataByXsdItemStructure(const ObjectPropertyList &properties, QString &errorMessage);
};
