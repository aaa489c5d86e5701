#pragma once

#include "zvinfostruct_global.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// One exchange protocol read by its record id (version 1): the record of
// the dictionary "ПротоколыОбмена" with the rows of its parameter table, and
// the name of an export file derived from its file-name script or
// template.
class ZVINFOSTRUCT_EXPORT ExchangeProtocol
{
public:
    struct ProtocolParameter
    {
        quint64 id = 0;
        quint64 typeId = 0;
        QString name;
        bool required = false;
        bool isList = false;
        bool mergeValues = false;
    };

    struct ExchangeProtocolInfo
    {
        quint64 id = 0;
        quint64 dbInformationStructureId = 0;
        quint64 externalInformationStructureId = 0;
        bool archived = false;
        bool addConversionRulesToExportFile = false;
        bool convertTextFieldsToBase64 = false;
        bool calculateHashCode = false;
        QString name;
        QString xsdSchema;
        QString comment;
        QString beforeExportScript;
        QString beforeImportScript;
        QString afterExportScript;
        QString afterImportScript;
        QString fileNameScript;
        QString fileNameTemplate;
        QList<ProtocolParameter> protocolParameters;
    };

    ExchangeProtocol() = default;

    // Replaces the record by the protocol with that id and its parameters;
    // true only when the protocol was found and has at least one parameter.
    // withRules has no effect here.
    bool loadProtocol(quint64 id, bool withRules = false);

    ExchangeProtocolInfo &value() { return protocolInfo; }
    const ExchangeProtocolInfo &value() const { return protocolInfo; }

    // The base name of an export file for these parameter values: from the
    // file-name script, else the template, else the base name of fileName
    // (or "data_" and the current date and time). Every value a placeholder
    // or the script puts into the name has "/", "\", ":" and control
    // characters replaced by "_", so the name cannot leave the directory it
    // is written into.
    QString generateFileName(const QVariantMap &parameters, const QString &fileName) const;

    // directory/baseName.suffix (no "." when the suffix is empty), or an
    // empty text when that path would not lie directly inside directory.
    static QString exportFilePath(const QString &directory, const QString &baseName, const QString &suffix);

    // A value made safe for a file name (see generateFileName).
    static QString fileNameSafe(const QString &value);

private:
    QString defaultFileName(const QString &fileName) const;
    QString nameFromScript(const QVariantMap &parameters) const;
    bool nameFromTemplate(const QVariantMap &parameters, QString &name) const;
    bool placeholderValue(const QString &placeholder, const QVariantMap &parameters, QString &value) const;

    ExchangeProtocolInfo protocolInfo;
};
