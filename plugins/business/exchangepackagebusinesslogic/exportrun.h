#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// What one press of "Выгрузить" asks for.
struct ExportRequest
{
    quint64 protocolId = 0;
    QString protocolView;
    QVariantMap values;         // parameter values: texts, record ids, lists
    QVariantMap parameterTexts; // the texts shown for them (journal)
    QString fileName;           // the chosen target; ".zip" packs the export
    // The user chose the name himself (not the one the protocol's template
    // proposed): a single export is written under it.
    bool fileNameChosen = false;
    QString comment;
    bool csv = false;
    bool archive = false; // the archive check box (journal)
    bool xsd = false;
    bool actualDataOnly = false;
    QString csvSeparator;
    QString workDir;
    // Free choice: {"rule": alias, "query": meta query} per object; used
    // instead of the protocol when not empty.
    QVariantList freeChoiceRules;
    bool freeChoice = false;
};

// The export of the export window: list parameters split into one export
// per value (per combination of values with several lists), each written
// to its own file named by the protocol's template (a single export keeps
// a name the user chose), hashed when the
// protocol asks for it, packed with its manifest when the target is a
// ".zip", and journaled with one row per export.
class ExportRun : public QObject
{
    Q_OBJECT

public:
    explicit ExportRun(QObject *parent = nullptr);

    // The whole run; true when every export succeeded. resultMessage holds
    // the text for the user, writtenFiles the targets written.
    bool run(const ExportRequest &request);

    QString resultMessage;
    QStringList writtenFiles;
    int journalRowsWritten = 0;

    // The XSD for an export: the protocol's own schema; when it has none,
    // the schema the procedure "GenerateConvertationXsd" makes, when that
    // procedure is installed (an empty text otherwise).
    static QString protocolXsd(quint64 protocolId);

    // One export of the parameters into fileName (the journal row too).
    bool exportOne(const ExportRequest &request, const QVariantMap &parameters, const QString &fileName);
    // The free choice's exchange into the work file "<workDir>/exfile": the
    // exchange options and the manifest data filled, code the exchange's
    // result; false (code -1000) when the work file cannot be written.
    bool runCaseCasualUpload(const ExportRequest &request, int &code, QVariantMap &exchange, QVariantMap &manifestData);

signals:
    void progress(QString text);

private:
    bool finish(const ExportRequest &request, const QVariantMap &parameters, const QString &fileName, int code,
                const QString &reason);
    void journal(const ExportRequest &request, const QVariantMap &parameters, const QString &fileName, bool success,
                 const QString &message);
    void critical(const QString &text);
};
