#pragma once

#include "informationstructurehelper.h"
#include "xsdtypes.h"

#include <QSet>
#include <QString>
#include <QStringList>

// One package-info parameter of a protocol: its name, its default value
// (possibly empty) and the name of its base field type.
struct PackageInfoParameter
{
    QString name;
    QString defaultValue;
    QString type;
};

// The XML Schema of the exchange files that one exchange protocol
// describes: a document element "root" with the package information
// "packageInfo" and the data "content" (one element per entity rule, named
// by its tag), and, when the protocol calculates hashes, the attribute
// "hash2" of the root. Built from the protocol's information structure and
// conversion rules; one generator serves one run.
class ProtocolXsdGenerator
{
public:
    ProtocolXsdGenerator(quint64 protocolCode, quint64 informationStructureCode, bool hashAttribute);

    void setPackageInfoParameters(const QList<PackageInfoParameter> &parameters) { packageInfoParameters = parameters; }
    bool generate();
    QString errorText() const { return lastError; }
    QString xsdText() const { return text; }

    // The XML Schema built-in type of a PostgreSQL type name ("string" for
    // an unknown one; a domain is followed to its base type).
    static QString mapDatabaseType(const QString &databaseType);
    // Whether a text is a name an element may bear (an XML NCName).
    static bool isElementName(const QString &name);

private:
    zvxsd::XsdTypePointer getType(const QString &name);
    zvxsd::XsdElementPointer entityElement(const InformationStructureHelper::EntityRulePointer &rule);
    zvxsd::XsdTypePointer entityType(const InformationStructureHelper::EntityRulePointer &rule);
    zvxsd::XsdElementPointer fieldElement(const InformationStructureHelper::FieldRulePointer &rule,
                                          const QStringList &extraLines);
    zvxsd::XsdTypePointer fieldType(const InformationStructureHelper::FieldRulePointer &rule);
    zvxsd::XsdTypePointer builtInType(const QString &name);
    // The optional element of a record's uuid.
    zvxsd::XsdElementPointer uuidElement();
    zvxsd::XsdTypePointer emptyableType(const QString &xsdType);
    void addEntityValue(const QString &tableAlias);
    bool fail(const QString &message);
    bool checkNames(const zvxsd::XsdTypePointer &type, QSet<const zvxsd::XsdType *> &seen);

    quint64 protocolCode = 0;
    quint64 informationStructureCode = 0;
    QString lastError;
    InformationStructureHelper structure;
    zvxsd::XsdElementPointer rootElement;
    QList<zvxsd::XsdTypePointer> typeList;
    QString text;
    QList<PackageInfoParameter> packageInfoParameters;
    QStringList emittedEmptyTypes;
    bool markRequiredFields = false;
    bool hashAttribute = false;
    // Entity type names whose construction is under way: a rule that leads
    // back to one of them refers to it by name instead of building it again.
    QSet<QString> building;
};
