#pragma once

#include "zvexchange_global.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class ObjectDataUnit;

// Writes dictionary data to CSV as an exchange protocol prescribes: the
// protocol's main entity into one file (exportData), or every entity with an
// export rule into a file of its own in a directory (exportData with a file
// list). Values are written as text with runs of white space collapsed,
// quoted and neutralised by CsvText (a value holding the separator is
// enclosed, a formula gets an apostrophe); nothing else is changed.
class ZVEXCHANGE_EXPORT CsvDataExporter
{
public:
    CsvDataExporter() = default;
    CsvDataExporter(const QString &separator, const QString &fileName, quint64 protocolId);

    void setSeparator(QString value) { separator = value; }
    void setFileName(const QString &value) { fileName = value; }
    void setDirPath(const QString &value);
    void setProtocolId(quint64 value) { protocolId = value; }
    QString getLastErrorText() const { return lastErrorText; }
    QString getDirPath() const { return dirPath; }

    bool exportData();
    bool exportData(QStringList &files, bool excludeArchived, const QVariantMap &parameters);

    static bool exportDataToFile(const QString &separator, const QString &fileName, quint64 protocolId,
                                 QString &errorText);
    static bool exportDataToDir(const QString &separator, const QString &dirPath, quint64 protocolId,
                                QStringList &files, QString &errorText, bool excludeArchived,
                                const QVariantMap &parameters);

private:
    // What the single-file export writes: the protocol's main entity, its
    // rule and the rule's fields, the table presenting the entity.
    struct Target
    {
        quint64 mainEntity = 0;
        quint64 ruleId = 0;
        QStringList ruleFields;
        QString entityAlias;
        QString tableAlias;
        QString dataTableAlias;
        quint64 classifierId = 0;
    };
    // The target of the protocol; false with the error text (lastErrorText)
    // and what is missing (reason).
    bool resolveTarget(Target &target, QString &reason);
    bool settingsGiven(const QString &target, const QString &missingTarget);
    bool fail(const QString &text);
    QString valueText(const QVariant &value, const QString &view, const class FieldInfo &field) const;
    QString linkedText(ObjectDataUnit *table, const FieldInfo &field, quint64 linkRule, int column, quint64 recordId,
                       const QVariant &value, const QString &view, QString *unread) const;

    QString separator;
    QString fileName;
    QString dirPath;
    quint64 protocolId = 0;
    QString lastErrorText;
};
