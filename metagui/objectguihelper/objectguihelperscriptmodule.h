/*
 * Gives form scripts a flat set of functions over options, form objects, field edits, data
 * sources, dialogs, reports and images. A script call finds a public slot by name through the
 * meta-object, QtScript converts the arguments to the declared C++ types, and the return value
 * goes back to the script. Where a parameter stays a QScriptValue, the slot receives the script
 * value itself, with its engine and any wrapped object. The one data member joins showQueryEditor
 * to queryEditorAnswered, so a script function can be kept until the editor answers.
 */
#pragma once

#include "zvmetagui_global.h"
#include "dbserial.h"
#include "objecthelper.h"
#include "objectproperty.h"

#include <QObject>
#include <QScriptValue>
#include <QVariant>

// The script module "objectGuiHelper": what form scripts reach of the GUI
// helper and of the form object model. A form object crosses only as the
// engine's wrapper of the object itself; an argument that is no such
// wrapper (or has no engine where one is needed) makes a slot do nothing
// and return undefined, false or an empty array.
class ZVMETAGUI_EXPORT ObjectGuiHelperScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    // A parent, when given, deletes the module with itself; without one the creator has to delete
    // it.
    explicit ObjectGuiHelperScriptHelperModule(QObject *parent = nullptr);

public slots:
    // Scripts look these slots up by name at run time, so renaming one or reordering its
    // parameters still compiles and breaks the scripts that call it.
    void setOption(QString optionName, QScriptValue optionValue);
    void saveOption(QString optionName, QScriptValue optionValue);
    void changeOption(QString optionName);
    QScriptValue getOption(QScriptValue optionName);
    // moc records one extra signature for each default argument, so scripts can call this with
    // one, two or three arguments. Dropping a default removes a call form that scripts may use.
    // None of the arguments is a QScriptValue, so none brings the caller's engine along.
    QScriptValue getConstant(QString name, QVariant defaultValue = QVariant(),
                             QString fileName = QStringLiteral("default"));
    bool haveAndroid();
    QScriptValue getRootObjectWidget(QScriptValue scriptObject);
    QScriptValue getRootObject(QScriptValue scriptObject);
    QScriptValue getComponentObjectWidget(QScriptValue scriptObject);
    QScriptValue getComponentObject(QScriptValue scriptObject);
    QScriptValue getMainObjectWidget(QScriptValue value);
    // The "*" defaults are script values built from a plain string and belong to no engine. An
    // engine has to be taken from scriptObject, not from objectClass or objectName.
    QScriptValue getObjects(QScriptValue scriptObject, QScriptValue objectClass = QStringLiteral("*"),
                            QScriptValue objectName = QStringLiteral("*"), bool onlyComponentObjects = false);
    QScriptValue getObjectWidgets(QScriptValue scriptObjectWidget, QScriptValue objectWidgetClass = QStringLiteral("*"),
                                  QScriptValue objectWidgetName = QStringLiteral("*"),
                                  bool onlyComponentObjectWidgets = false);
    QScriptValue getObjectWidgetsByTemplates(QScriptValue scriptObjectWidget,
                                             QScriptValue objectWidgetClass = QStringLiteral("*"),
                                             QScriptValue objectWidgetName = QStringLiteral("*"));
    // Unlike getObjects, class and name have no defaults here, so a script has to pass both; a
    // call with fewer than three arguments fails in QtScript before the slot runs.
    QScriptValue getObjectByName(QScriptValue scriptObject, QScriptValue objectClass, QScriptValue objectName,
                                 bool onlyComponentObjects = false);
    QScriptValue getObjectWidgetByName(QScriptValue scriptObjectWidget, QScriptValue objectWidgetClass,
                                       QScriptValue objectWidgetName, bool onlyComponentObjectWidgets = false);
    QScriptValue getObjectWidgetWidget(QScriptValue scriptObjectWidget);
    QScriptValue loadObjectWidgetScripts(QScriptValue scriptObjectWidget);
    void setObjectProperty(QScriptValue scriptObject, QScriptValue name, QScriptValue value);
    QScriptValue getObjectProperty(QScriptValue scriptObject, QScriptValue name);
    QScriptValue getObjectPropertyNames(QScriptValue scriptObject);
    bool findObjectProperty(QScriptValue scriptObject, QScriptValue name);
    void removeObjectProperty(QScriptValue scriptObject, QScriptValue name);
    QScriptValue loadObjectScripts(QScriptValue scriptObject);
    QScriptValue getFieldEdit(QScriptValue scriptObjectWidget);
    QScriptValue getFieldEdits(QScriptValue scriptObjectWidget);
    QScriptValue getFieldEditByAlias(QScriptValue scriptObjectWidget, QScriptValue fieldMetaAlias);
    QScriptValue getFieldEditWidget(QScriptValue scriptFieldEdit);
    QScriptValue getSystemFieldEdits(QScriptValue scriptObjectWidget);
    QScriptValue getLinkedContentDataUnitForFieldEdit(QScriptValue scriptFieldEdit);
    QScriptValue getContentDataUnitForDataSource(QScriptValue scriptDataSource);
    QScriptValue getContentDataUnitForQueriesForDataSource(QScriptValue scriptDataSource);
    QScriptValue getContentDataUnitForPrefilledForDataSource(QScriptValue scriptDataSource,
                                                             bool recreateObjectDataUnit = false);
    QScriptValue getWhereConditionsForDataSource(QScriptValue scriptDataSource);
    QScriptValue getBindValuesForDataSource(QScriptValue scriptDataSource);
    QScriptValue getSortOrdersForDataSource(QScriptValue scriptDataSource);
    QScriptValue getFieldTypesForDataSource(QScriptValue scriptDataSource);
    QScriptValue findMainDataSource(QScriptValue scriptObject);
    bool getFeature(QScriptValue scriptObjectWidget, QString featureName);
    // Arguments are positional: a script that wants to give filterUuid has to spell out isEditable
    // and isPrefilled as well, and their defaults differ (false and true).
    QScriptValue getCustomFilter(QScriptValue value, bool isEditable = false, bool isPrefilled = true,
                                 QString filterUuid = QString(), bool isNotForSaveInDB = false);
    QScriptValue selectItemFromDict(QString objectAlias, QScriptValue additionalSelection = QString());
    QScriptValue selectItemsFromDict(QString objectAlias, QScriptValue additionalSelection = QString());
    QScriptValue selectItemFromDictByProperties(QString objectAlias, QScriptValue scriptProperties);
    // needJsonResult is a QScriptValue and not a bool, so QtScript does not convert it on the way
    // in: a script may pass a value of another type, and the slot sees it unchanged.
    QScriptValue selectItemsFromDictByProperties(QString objectAlias, QScriptValue scriptProperties,
                                                 QScriptValue needJsonResult = true);
    // The message dialog of the storage ("messageDialog"): a message with
    // "ОК", and a question answering the 0-based index of the pressed
    // button (with no buttons "Да"/"Нет": 1 for "Да", 0 otherwise; -1 when
    // no dialog could be shown). autoCloseTime in seconds, 0 never.
    void showErrorMessage(QString text, QString informativeText = QString(), QString detailedText = QString(),
                          QString title = QString(), int autoCloseTime = 0, int messageType = 3);
    // With three button texts, pressing the second one gives 1. Since -1 counts as true in a
    // script condition, a caller has to compare the result with the expected index instead of
    // testing it as a boolean.
    int showQuestionMessage(QString text, QString informativeText = QString(), QString detailedText = QString(),
                            QString title = QString(), QStringList buttonTexts = QStringList(),
                            int autoCloseTime = 0, int messageType = 4);
    // An optional argument left out arrives as an invalid QScriptValue, for which isValid() and
    // isUndefined() are both false. An undefined passed explicitly is valid and isUndefined() is
    // true, so a test for "not given" has to cover both.
    bool executeOperation(QScriptValue scriptObjectAlias, QScriptValue scriptObjectPurpose,
                          QScriptValue scriptParentObjectPurpose, QScriptValue scriptObject = QScriptValue(),
                          QScriptValue scriptRootObjectWidget = QScriptValue(),
                          QScriptValue scriptOperationProperties = QScriptValue(),
                          ObjectHelper::ObjectOperation operation = QStringLiteral("GET"));
    // The parent data source comes after the operation, so passing it means writing out the
    // operation too, even when that is the default "GET".
    bool executeChildOperation(QScriptValue scriptObjectId, QScriptValue scriptObjectAlias,
                               QScriptValue scriptObject = QScriptValue(),
                               QScriptValue scriptRootObjectWidget = QScriptValue(),
                               QScriptValue scriptOperationProperties = QScriptValue(),
                               ObjectHelper::ObjectOperation operation = QStringLiteral("GET"),
                               QScriptValue scriptParentDataSource = QScriptValue());
    // The properties arrive already converted to a QVariantMap, while createObjectWidget takes
    // them as a raw script value. The answer is a bool, so the script gets no form object back
    // from this call.
    bool createForm(QString objectClass, QString objectName, QVariantMap properties = QVariantMap(),
                    QScriptValue scriptRootObjectWidget = QScriptValue());
    void startTimeOut(QScriptValue msec, QScriptValue scriptObjectWidget);
    QScriptValue createObjectWidget(QScriptValue objectClass, QScriptValue objectName, QScriptValue scriptProperties,
                                    QScriptValue scriptRootObjectWidget = QScriptValue(),
                                    QScriptValue scriptParentObjectWidget = QScriptValue());
    QScriptValue createTemplateObjectWidget(QScriptValue templateJavaScriptText, QScriptValue objectName,
                                            QScriptValue properties,
                                            QScriptValue scriptRootObjectWidget = QScriptValue(),
                                            QScriptValue scriptParentObjectWidget = QScriptValue());
    // The method comes first and the object second here, while replaceAndExecuteScriptProperty
    // starts with the object. All these parameters are QScriptValue, so QtScript reports no type
    // error when a script swaps them.
    void addScriptProperty(QScriptValue handlerMethod, QScriptValue handlerScriptObject,
                           QScriptValue handlerScriptFileName);
    void replaceAndExecuteScriptProperty(QScriptValue handlerScriptObject, QScriptValue scriptPropertyParamsValue);
    void addCallHandler(QScriptValue callMethod, QScriptValue callScriptObject, QScriptValue handlerMethod,
                        QScriptValue handlerScriptObject, QScriptValue handlerScriptProperties = QScriptValue(),
                        QScriptValue handlerScriptFileName = QScriptValue());
    void connectCallHandler(QScriptValue callMethod, QScriptValue callScriptObject, QScriptValue handlerMethod,
                            QScriptValue handlerScriptObject, QScriptValue handlerScriptProperties = QScriptValue());
    // Takes the same first four arguments as connectCallHandler but no handler properties, so
    // connections that differ only in their properties cannot be told apart by this call.
    void disconnectCallHandler(QScriptValue callMethod, QScriptValue callScriptObject, QScriptValue handlerMethod,
                               QScriptValue handlerScriptObject);
    void setObjectWidgetTabOrder(QScriptValue firstScriptObject, QScriptValue nextScriptObject);
    QScriptValue showMenu(int x, int y, QScriptValue items);
    // Two overloads share the name, and the argument count separates them: showNotify("a", "b",
    // "c") lands here with id 0, while a single object argument can only match the QVariantMap
    // form. A default for text and type would blur that.
    void showNotify(QString name, QString text, QString type, DBSerial id = 0);
    void showNotify(QVariantMap properties);
    void showHelp(QString objectPurpose, DBSerial objectId);
    void showReport(QScriptValue objectInfoPropertyValue, QScriptValue parentObjectInfoPropertyValue);
    void showReports(QScriptValue objectsInfo, QString fileTemplate = QString(),
                     QScriptValue scriptProperties = QScriptValue());
    void setTextIntoClipboard(QString text);
    bool isFocusWidget(QScriptValue objectWidget);
    // To limit the fields but not the objects, a script still has to fill the place of
    // objectIdsValue, since the field aliases come last.
    void exportToExcel(QScriptValue tableMetaAlias, QScriptValue fileName, QScriptValue objectIdsValue = QScriptValue(),
                       QScriptValue fieldMetaAliasesValue = QScriptValue());
    QScriptValue getAllRequirementOperators(QScriptValue engine);
    QScriptValue getImageBase64(QString nameFile);
    QScriptValue convertImage(QScriptValue scriptInputData, QScriptValue inputFormat = QScriptValue(),
                              QScriptValue outputFormat = QStringLiteral("PNG"));
    QScriptValue getImagePreview(QScriptValue scriptInputData, QScriptValue inputFormat = QScriptValue(),
                                 QScriptValue outputFormat = QStringLiteral("PNG"));
    QScriptValue getHttpRequest(QScriptValue urlString);
    // The query editor window (ObjectGuiHelper::showQueryEditor) with a meta
    // query; the query the user accepts there is handed to the function
    // onAccepted (one argument, the query text). A later call replaces the
    // function of an earlier one.
    void showQueryEditor(QString metaQuery, QScriptValue onAccepted = QScriptValue());

private slots:
    // QtScript does not expose private slots, so form scripts cannot call this one or
    // queryEditorAnswered directly.
    void operationExecuted(ObjectPropertyList properties);
    // Two values come in, but the script function is given only the query text; the role stays on
    // the C++ side.
    void queryEditorAnswered(int role, QVariant query);

private:
    // Holding the function in a QScriptValue keeps it from being garbage collected while the
    // editor is open. There is room for one function, and the value turns invalid if its engine is
    // destroyed.
    QScriptValue queryEditorHandler;
};
