// The procedure "GenerateConvertationXsd": the XML Schema of an exchange
// protocol, and the XML export of its data.
#include "conversionschemabusinesslogic.h"

#include "classifierxmlexporter.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objects/objectholdingproperties.h"
#include "objectproperty.h"
#include "objects/objectwidget.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include "filewriter.h"

#include <QFile>
#include <QFileDialog>
#include <QTextCodec>

namespace {

// One alias and one message serve both the schema and the export, so a missing dictionary is
// reported alike in both.
const QString protocolsAlias = QStringLiteral("Справочник.ПротоколыОбмена");
const QString protocolsMissing = QStringLiteral("Ошибка получения справочника <b>Протоколы Обмена</b>");

void information(const QString &text)
{
    if (systemUtils)
        systemUtils->showInformationMessage(text, QString(), QString(), QString(), 0);
}

void hideWait()
{
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}

ObjectDataUnit *protocols()
{
    return objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(protocolsAlias, true) : nullptr;
}

} // namespace

ConversionSchemaBusinessLogic::ConversionSchemaBusinessLogic(const ObjectInfo &objectInfo,
                                                             const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("ConversionSchemaBusinessLogic"));
}

// The kind of work comes from the property "generateOperationType", not from the operation's name.
// The first property of that name decides, and without one the schema is generated. With another
// value neither branch runs and the operation's result is left as it was.
void ConversionSchemaBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    QString type = QStringLiteral("generateXsd");
    for (const ObjectPropertyPointer &property : properties) {
        if (property && property->toFieldInfo().fieldName == QStringLiteral("generateOperationType")) {
            type = property->toVariant().toString();
            break;
        }
    }
    if (type == QStringLiteral("generateXsd"))
        generateProtocolXsd(properties);
    else if (type == QStringLiteral("exportToXml"))
        exportDataToXml(properties);
}

// The result is recorded before systemUtils is tested, so a caller without a user interface still
// learns of the failure. The flag only chooses between the error and the information message.
void ConversionSchemaBusinessLogic::failWith(const QString &message, bool error)
{
    lastOperationResult.result = QStringLiteral("FAIL");
    lastOperationResult.errorMessage = message;
    if (!systemUtils)
        return;
    if (error)
        systemUtils->showErrorMessage(message, QString(), QString(), QString(), 0, 3);
    else
        information(message);
}

quint64 ConversionSchemaBusinessLogic::protocolOf(const ObjectPropertyList &properties)
{
    // The code is reset because readProtocol sets it only when it finds a record. Otherwise the
    // structure of the protocol handled before would be used for this one.
    databaseStructureCode = 0;
    // From a record form the data source's "objectInfo" names the dictionary
    // and the record is the item among the form's object infos; a caller
    // that names the protocol directly passes it as "objectInfo".
    quint64 code = 0;
    // The loop does not stop at a match, so the last name in the list wins: with record 5 as the
    // root and record 8 as the parent the answer is 8, and an "objectInfo" that is itself a
    // dictionary record beats both.
    for (const QString &name : {QStringLiteral("rootObjectInfo"), QStringLiteral("parentObjectInfo"),
                                QStringLiteral("objectInfo")}) {
        const auto info = findPropertyAs<ObjectInfoProperty>(properties, name);
        if (info && info->objectInfo.objectPurpose == QLatin1String("dict_item"))
            code = info->objectInfo.objectId;
    }
    // Here "objectInfo" is taken with any purpose except the dictionary's own, since then its id
    // would be that of the dictionary and not of a protocol.
    if (code == 0) {
        const auto info = findPropertyAs<ObjectInfoProperty>(properties, QStringLiteral("objectInfo"));
        if (info && info->objectInfo.objectPurpose != QLatin1String("dict_table"))
            code = info->objectInfo.objectId;
    }
    // Zero is what a record not yet saved gives, so the user is asked to save it. Both callers
    // test for 0 and return before they show the wait dialog.
    if (code == 0)
        failWith(QStringLiteral("Необходимо сохранить правило конвертации"), false);
    return code;
}

// False means only that the dictionary itself could not be reached. If no record matches, the
// answer is still true and databaseStructureCode stays 0, which ClassifierXmlExporter refuses with
// its own message.
bool ConversionSchemaBusinessLogic::readProtocol(quint64 code)
{
    ObjectDataUnit *unit = protocols();
    if (!unit)
        return false;
    unit->refresh(QStringList{QStringLiteral("ПротоколыОбмена.Код = %1").arg(code)}, QStringList(), QStringList(),
                  QStringList(), true);
    if (unit->getDataItemsCount() >= 1) {
        databaseStructureCode = unit->getObjectFieldValue(QStringLiteral("ИнформационнаяСтруктураБД"), 0).toULongLong();
        const QVariant hash = unit->getObjectFieldValue(QStringLiteral("РасчетХэшКода"), 0);
        // A null flag leaves calculateHash unchanged.
        if (!hash.isNull())
            calculateHash = hash.toBool();
    }
    return true;
}

bool ConversionSchemaBusinessLogic::readPackageInfoParameters(quint64 code, QList<PackageInfoParameter> &parameters)
{
    if (!queryExecutor)
        return false;
    const QStringList names{QStringLiteral("Наименование"), QStringLiteral("Тип"), QStringLiteral("ЗначениеПоУмолчанию")};
    // The three names must agree with the AS names in the query and with the names read below, and
    // the number 3 with their count. The code is an unsigned integer, so it goes into the text
    // without quoting.
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT Параметры.Наименование AS Наименование, Параметры.Тип AS Тип, Параметры.ЗначениеПоУмолчанию "
                       "AS ЗначениеПоУмолчанию FROM Спр.ПараметрыPackageinfo AS Параметры WHERE Параметры.Ссылка = %1")
            .arg(code),
        QueryExecutor::QueryParams(3, names), false, QueryBindValueList(), QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!result.result)
        return false;
    // The type is read as a view, its displayed text, while the name and the default are read as
    // values.
    for (const QVariant &row : result.records)
        parameters.append(PackageInfoParameter{result.getRecordValue(QStringLiteral("Наименование"), row).toString(),
                                               result.getRecordValue(QStringLiteral("ЗначениеПоУмолчанию"), row).toString(),
                                               result.getRecordView(QStringLiteral("Тип"), row).toString()});
    // A protocol without parameters is a success with an empty list.
    return true;
}

void ConversionSchemaBusinessLogic::generateProtocolXsd(const ObjectPropertyList &properties)
{
    const quint64 code = protocolOf(properties);
    if (code == 0)
        return;
    // From here on each exit must call hideWait, and it does so before a message is shown, so that
    // the wait dialog is closed by then.
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    if (!readProtocol(code)) {
        hideWait();
        failWith(protocolsMissing, true);
        return;
    }
    QList<PackageInfoParameter> parameters;
    readPackageInfoParameters(code, parameters);

    // The generator takes the structure code and the hash flag that readProtocol has just filled
    // in, so it cannot be built earlier.
    ProtocolXsdGenerator generator(code, databaseStructureCode, calculateHash);
    generator.setPackageInfoParameters(parameters);
    if (!generator.generate()) {
        hideWait();
        failWith(generator.errorText(), false);
        return;
    }
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Сохраняем xsd схему в БД..."), 1);
    ObjectDataUnit *unit = protocols();
    if (!unit) {
        hideWait();
        failWith(protocolsMissing, true);
        return;
    }
    // The unit is narrowed to this one protocol because the schema is then set on, and read back
    // from, item 0.
    unit->refresh(QStringList{QStringLiteral("ПротоколыОбмена.Код = '%1'").arg(code)}, QStringList(), QStringList(),
                  QStringList(), true);
    // The schema alone is written: the protocol's other fields, read here,
    // may meanwhile have been changed by another session.
    unit->setObjectFieldValue(QStringLiteral("XsdСхема"), generator.xsdText(), 0, false);
    // objectDataHelper needs no test here: protocols() gives a unit only when the helper exists.
    // The field list passed in limits the update to the schema.
    const ObjectOperationResult result = objectDataHelper->updateObject(
        unit->getDataPurpose(), code, unit->getObjectFieldsWithValues(0, {QStringLiteral("XsdСхема")}), false);
    hideWait();
    if (result.result != QStringLiteral("SUCCESS")) {
        failWith(QStringLiteral("Ошибка записи XSD схемы"), true);
        return;
    }
    information(QStringLiteral("XSD описание успешно сформировано."));
    // The open form is redrawn so that it can show the new schema. A caller that passed no root
    // widget, or whose widget is gone, skips this.
    if (const auto root = findPropertyAs<ObjectWidgetProperty>(properties, QStringLiteral("rootObjectWidget")))
        if (root->heldObjectWidget)
            root->heldObjectWidget->refreshWidget();
}

void ConversionSchemaBusinessLogic::exportDataToXml(const ObjectPropertyList &properties)
{
    const quint64 code = protocolOf(properties);
    if (code == 0)
        return;
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    if (!readProtocol(code)) {
        hideWait();
        failWith(protocolsMissing, true);
        return;
    }
    ClassifierXmlExporter exporter(code, databaseStructureCode);
    const QString xml = exporter.exportToString();
    // The error text decides, not an empty result: the exporter goes on after an error, so xml may
    // hold an incomplete document that must not reach a file.
    if (!exporter.errorText().isEmpty()) {
        hideWait();
        failWith(exporter.errorText(), false);
        return;
    }
    // The wait dialog must be gone before the file dialog opens and waits for the user.
    hideWait();
    // A script (or a test) may name the file; otherwise the user does.
    QString fileName;
    // The property's presence alone suppresses the dialog, even if its value is empty, so a script
    // that sets it is not held up by a question.
    if (const auto given = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("exportFileName")))
        fileName = given->toVariant().toString();
    else
        fileName = QFileDialog::getSaveFileName(nullptr, QString(), QString(), QString());
    // The dialog returns an empty name when the user cancels, and then no file is touched.
    if (!fileName.isEmpty()) {
        // A file that cannot be written is a failure, not a success; it is
        // written beside the name and put in place whole, so a disk that
        // refuses it leaves no cut file and the file it was to replace.
        FileWriter file(fileName);
        // The encoding must stay UTF-8, as the document's own declaration names it.
        const QByteArray bytes = QTextCodec::codecForName("utf-8")->fromUnicode(xml);
        // The steps run in this order and stop at the first that fails, so commit is reached only
        // after all bytes were accepted.
        if (!file.open() || !file.write(bytes) || !file.commit()) {
            // Both texts are escaped because the message is HTML: a name like "a&b" would
            // otherwise be shown wrongly. They go into one arg call, which fills both places in a
            // single pass, so a "%2" inside the file name is not taken for the place of the
            // reason.
            failWith(QStringLiteral("Не удалось записать файл <b>%1</b>: %2")
                         .arg(fileName.toHtmlEscaped(), file.reason().toHtmlEscaped()),
                     true);
            return;
        }
    }
    information(QStringLiteral("XML успешно сформировано."));
}

// ---- the creator -------------------------------------------------------------------------------

QString ConversionSchemaBusinessLogicCreator::getDestinationPurpose()
{
    // The purpose is a literal here, so it does not depend on objectHelper being set.
    return QStringLiteral("Процедура");
}

QString ConversionSchemaBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("GenerateConvertationXsd");
}

BaseBusinessLogic *ConversionSchemaBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new ConversionSchemaBusinessLogic(objectInfo, parentObjectInfo);
}
