#pragma once

#include "basebusinesslogiccreator.h"
#include "classifierdefinition.h"
#include "dictbusinesslogic.h"

#include <QPointer>
#include <QVariantList>

class ObjectWidget;

// The procedure "CreateClassifier": from a record of the classifier
// catalogue ("Справочник.КаталогКлассификаторов") it makes, or makes again,
// a dictionary of the metabase over the shared table of the classifier
// positions (s_content.location_classifiers), with its fields, filters,
// constraints, item form and access rights; it deletes such a dictionary;
// and it opens the window that finds and merges duplicate positions. The
// kind of work comes in the property "CreateClassifierOperationType".
class ClassifierBuilderBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    ClassifierBuilderBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    ~ClassifierBuilderBusinessLogic() override;
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The steps, open to the tests of the plug-in.
    void createClassifierById(quint64 recordId);
    void deleteClassifier(const ObjectPropertyList &properties);
    void duplicateClassifier(const ObjectPropertyList &properties);
    bool grantClassifierAccess(const QString &alias);
    bool addClassifierToMainInformationStructure(const QString &alias);
    void reloadMetadataCaches();
    void forgetDictionary(const QString &alias);
    // The logics and data units made for one object (a dictionary, a part
    // table) as it was.
    void forgetObject(const ObjectInfo &object);

    QString resultText() const { return lastOperationResult.result; }
    QString errorText() const { return lastOperationResult.errorMessage; }

private:
    // Reading and checking (false after a refusal, already reported).
    bool readDefinition(zvclassifier::ClassifierInfo &info);
    bool loadPositions();
    // The definition as the open form holds it: header values from its
    // editors, rows from its part tables (those it has).
    void readForm(zvclassifier::ClassifierInfo &info);
    bool formRows(quint64 partTableId, const QStringList &names, const QStringList &aliases, QList<QVariantMap> &rows);
    bool buildFieldList(zvclassifier::ClassifierInfo &info, const QList<QVariantMap> &baseRows,
                        const QList<QVariantMap> &fieldRows);
    // The creation in one transaction; false after a handled failure.
    bool addToMenus(const zvclassifier::ClassifierInfo &info);
    bool createClassifierMain(zvclassifier::ClassifierInfo &info);
    bool writeFields(zvclassifier::ClassifierInfo &info, quint64 &viewFieldId);
    bool removeTableFields(quint64 tableId, const QStringList &kept);
    bool deleteObjectWithDependencyCheck(const QString &purpose, quint64 id);
    void writeFilters(const zvclassifier::ClassifierInfo &info);
    bool addTableToSubscription(const QString &subscription, quint64 tableId);
    bool writeHistorySettings(const zvclassifier::ClassifierInfo &info);
    // Free classification: the rows of the positions in the shared part
    // table go when the classifier no longer allows it; when it does, its
    // dictionary gets the part table "Классификация" after the template
    // "Классификация154". False after a handled failure.
    bool removeClassificationPartTables(const zvclassifier::ClassifierInfo &info);
    bool deleteFreeClassificationData(const zvclassifier::ClassifierInfo &info);
    bool createClassificationPartTable(zvclassifier::ClassifierInfo &info);
    // ";alias1,alias2" of the classifiers listed; empty for none. Sets the
    // failure when one of them is not created yet.
    QString buildAvailableClassifiersValue(const QList<quint64> &codes);
    bool writeTemplate(const zvclassifier::ClassifierInfo &info, QString &stagedFile, QString &finalFile);
    QString buildItemTemplate(const zvclassifier::ClassifierInfo &info) const;

    // Native statements on the default connection, without the query
    // layer's message box: the callers report a failure themselves.
    bool exec(const QString &sql, const QueryBindValueList &binds = QueryBindValueList(),
              QList<QVariantList> *rows = nullptr);
    // A statement whose failure the caller tolerates: it runs under a
    // savepoint of its own, so a failure does not spoil the transaction.
    bool tolerated(const QString &sql, const QueryBindValueList &binds = QueryBindValueList());
    QVariant value(const QString &sql, const QueryBindValueList &binds = QueryBindValueList());

    // The administrator right that making and deleting a dictionary need;
    // false after the refusal was reported.
    bool mayChangeMetadata();
    bool refuse(const QString &message, bool information = false);
    bool fail(const QString &message);
    void setFailure(const QString &message);

    quint64 moduleId = 1;
    QString packageName;
    quint64 positionsTableId = 0;
    QList<zvclassifier::PositionColumn> positionsFields;
    zvclassifier::ColumnPool pool;
    QMap<QString, quint64> fieldTypeIds;
    QMap<QString, quint64> classifierTypeCodes;
    QString savedMetaSchema;
    bool schemaSwitched = false;
    // The catalogue form the creation was started from: its editors and
    // part tables give the definition, unsaved edits included.
    QPointer<ObjectWidget> form;
    bool fromForm = false; // the definition read is the form's
    bool inCreation = false; // the creation's transaction is open
    bool broken = false;     // a statement of it failed
    // The last grantClassifierAccess found its roles but could not write
    // their rows (the rows they had stay).
    bool accessNotGranted = false;
};

class ClassifierBuilderBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ClassifierBuilderBusinessLogicCreator" FILE
                      "classifierbuilderbusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
