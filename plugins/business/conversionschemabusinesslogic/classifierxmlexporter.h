#pragma once

#include "informationstructurehelper.h"

#include <QList>
#include <QString>

class ObjectDataUnit;
class QXmlStreamWriter;

// The records of the entities an exchange protocol exports as one XML
// document: "root" with "packageInfo" and "content", one "data_<entity>"
// element per record holding the fields the protocol's field rules name
// (references as an element with the attribute "Entity" and a child
// "Value", part tables as "group_<part>" with "record_<part>" rows).
// Classifiers kept in the common positions table export their own,
// non-archived positions. An error does not stop the export; the last one
// is kept in errorText.
class ClassifierXmlExporter
{
public:
    ClassifierXmlExporter(quint64 protocolCode, quint64 informationStructureCode);

    QString exportToString();
    QString errorText() const { return lastError; }

private:
    void writePackageInfo(QXmlStreamWriter &writer);
    void writeContent(QXmlStreamWriter &writer);
    void writeEntityData(QXmlStreamWriter &writer, InformationStructureHelper::EntityPointer entity);
    void writeField(QXmlStreamWriter &writer, const InformationStructureHelper::FieldPointer &field,
                    ObjectDataUnit *unit, int item);
    void writeFieldValue(QXmlStreamWriter &writer, const InformationStructureHelper::FieldPointer &field,
                         ObjectDataUnit *unit, int item);
    QList<quint64> getExportedFieldCodes(const InformationStructureHelper::EntityPointer &entity) const;

    QString lastError;
    InformationStructureHelper structure;
    quint64 informationStructureCode = 0;
    quint64 protocolCode = 0;
    QString xmlText;
};
