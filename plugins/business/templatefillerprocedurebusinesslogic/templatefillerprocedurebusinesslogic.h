#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "objects/objectwidget.h"
#include "querybindvalue.h"

class FieldEdit;

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>


// The procedure "ReportsFromTemplatesExecutor": fills an office template
// that the database keeps as an upload (an xlsx workbook) with the rows of
// the template's meta queries and the values of its parameters, writes the
// filled document and opens it. The run's input are the properties that
// ObjectGuiHelper::showReportsFromTemplates (or a script) passes.
class TemplateFillerProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    TemplateFillerProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The path of the document the last run wrote (empty when it stopped
    // before), for the tests.
    QString lastFileName() const { return writtenFileName; }

    // The parameters dialog of the last run that showed one.
    ObjectWidget *currentDialog() const { return parametersDialog.data(); }
    const QVariantList &currentParams() const { return paramsList; }
    // The requests of the last run; after its requests ran, the flat list
    // of their instances.
    const QVariantList &currentRequests() const { return requestsList; }
    // The field edits of the dialog's parameter frames, in the parameters'
    // order (emptied once a run took their values).
    const QList<QObject *> &currentFieldEdits() const { return parameterFieldEdits; }

private slots:
    void fillUsersParams();
    void createTemplate(int role, QVariant settings);
    QVariantList execSubrequest(QVariantMap &requestParentMap, bool &isError,
                                QueryBindValueList constBindValues = QueryBindValueList(),
                                QueryBindValueList replaceValues = QueryBindValueList());
    bool searchAqtualRequest(QVariantMap requestMap, QString &requestUuid, QVariant &parentKeyValue);
    QString getCirillLettersFromNumber(int number);
    QString getDoubleToMoney(double amount);
    // The fillers by template kind: the workbook's first sheet, the Word
    // document, and a PDF template (nothing to fill). Each fills the file in
    // place; a failure is shown.
    void createReportExcel(QString fileName, QVariantList &requestsResultsList, QVariantMap &paramsViews);
    void createReportWord(QString fileName, QVariantList &requestsResultsList, QVariantMap &paramsViews,
                          QVariantMap &emptyFieldsMap);
    void createReportPdf(QString fileName, QVariantList &requestsResultsList, QVariantMap &paramsViews);
    // The Word document filled in place from replaceMap and the requests'
    // rows; false when it cannot be read or written (only the brackets
    // "#{" "}#" are read).
    bool openMsWordFileAndMakeReplaces(QString fileNameWithPath, QVariantMap &replaceMap, QVariantMap &paramsViews,
                                       QVariantMap &emptyFieldsMap, QString placeHolderPrefix = QStringLiteral("#{"),
                                       QString placeHolderSufix = QStringLiteral("}#"));

private:
    void showParametersDialog(const ObjectPropertyList &properties);
    bool saveUsersParams(const QStringList &valuesStructure);
    // Writes the value of one parameter field into the executor's parameter
    // records of its alias; false when the run must stop.
    bool replaceParamsInExecutor(FieldEdit *edit, const QString &alias);
    // The run's template, requests and parameters from an executor record
    // ("ИсполнительШаблонов"); false when the record names no template.
    bool loadExecutor(const ObjectPropertyList &properties);
    bool execHeadRequest(int position, QVariantList &requestsResultsList, const QueryBindValueList &constBindValues,
                         const QueryBindValueList &replaceValues);
    bool writeReportExcel(const QString &fileName, const QVariantList &requestsResultsList,
                          const QVariantMap &paramsViews);
    bool writeReportWord(const QString &fileName, const QVariantList &requestsResultsList,
                         const QVariantMap &paramsViews);
    bool isAmountColumn(const QVariantMap &instance, const QString &column) const;
    // The text a Word document shows for a value of the column (its edit
    // type from the query's result types; money for amount columns).
    QString documentText(const QVariantMap &instance, const QString &column, const QVariant &value) const;
    void fail(const QString &text, const QString &detailed = QString());

    quint64 currentObjectId = 0;
    QString objectTableAlias;
    quint64 uploadId = 0;
    quint64 templateTypeId = 0;
    QVariantList requestsList;
    QVariantList paramsList;
    bool offlineMode = false;
    QString offlineFileName;
    bool showParams = true;
    bool showFileDialog = true;
    bool useUserCustomSettings = true;
    bool replaceNewParamsInExecutor = false;
    quint64 executorId = 0;
    QString writtenFileName;
    bool running = false;  // a run in progress: a second confirmation waits for nothing
    QPointer<ObjectWidget> parametersDialog;
    QList<QObject *> parameterFieldEdits;
};

class TemplateFillerProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.TemplateFillerProcedureBusinessLogicCreator" FILE "templatefillerprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
