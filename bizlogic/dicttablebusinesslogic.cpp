// Table logics (dictionary, function, register, part, virtual part and
// metadata tables), the item logics that inherit the dictionary flow, and
// the procedure, report and XSD item logics.
#include "dictbusinesslogic.h"

#include "businesslogichelper.h"
#include "dbutils.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "systemutils.h"
#include "templatebuilding_p.h"
#include "zvconstants.h"

// ---- dictionary table ---------------------------------------------------------

DictTableBusinessLogic::DictTableBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : BaseBusinessLogic(_objectInfo, _parentObjectInfo, QString())
{
    setObjectName(QStringLiteral("DictTableBusinessLogic"));
}

QString DictTableBusinessLogic::getChildPurpose()
{
    return QStringLiteral("dict_item");
}

void DictTableBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    if (operation == QLatin1String("GET"))
        BaseBusinessLogic::executeOperation(operation, properties);
    else if (operation == QLatin1String("POST"))
        BaseBusinessLogic::executeChildOperation(objectInfo, parentObjectInfo, QStringLiteral("GET"), properties);
    else
        operationUnknown();
}

ObjectBaseTemplate *DictTableBusinessLogic::getObjectTemplate(const ObjectPropertyList &properties)
{
    ObjectBaseTemplate *window = BaseBusinessLogic::getObjectTemplate(properties);
    if (!window || !objectDataHelper || !objectHelper)
        return window;
    ObjectDataUnit *meta = objectDataHelper->getMetaDataUnit(objectInfo, ObjectInfo(QStringLiteral("*")), ObjectInfo());
    if (!meta)
        return window;
    if (!meta->isRefreshed())
        meta->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    const QString features = meta->getObjectFieldValue(QStringLiteral("ОсобенностиТаблицы"), 0).toString();
    const int frozen = meta->getObjectFieldValue(QStringLiteral("КоличествоЗакрепленныхСтолбцов"), 0).toInt();
    const QString alias = objectHelper->fillObjectAlias(objectInfo, ObjectInfo(), false, DBUtils::defaultConnectionName);
    const QString dataSourceName = zvbizlogic::formObjectName(QStringLiteral("baseDataSource"), alias);
    const QString controllerName = zvbizlogic::formObjectName(QStringLiteral("baseController"), alias);

    auto *dataSource = new ObjectBaseTemplate();
    dataSource->setObjectName(dataSourceName);
    dataSource->setObjectType(QStringLiteral("dataSource"));
    dataSource->setObjectClass(QStringLiteral("baseDataSource"));
    const auto changed = findPropertyAs<ObjectInfoProperty>(properties, QStringLiteral("objectInfoChanged"));
    dataSource->addObjectProperty(ObjectPropertyPointer(new ObjectInfoProperty(
                                      QStringLiteral("objectInfo"), changed ? changed->objectInfo : objectInfo, true)),
                                  false);
    dataSource->addObjectProperty(ObjectPropertyPointer(new ObjectInfoProperty(
                                      QStringLiteral("parentObjectInfo"), ObjectInfo(QStringLiteral("*")), true)),
                                  false);
    dataSource->addObjectProperty(privateValue(QStringLiteral("tableFeatures"), features), false);
    dataSource->addObjectProperty(privateValue(QStringLiteral("tableFrozenColumnCount"), frozen), false);
    window->addChildObjectTemplate(dataSource);

    auto *controller = new ObjectBaseTemplate();
    controller->setObjectName(controllerName);
    controller->setObjectType(QStringLiteral("controller"));
    controller->setObjectClass(QStringLiteral("baseController"));
    controller->addObjectProperty(privateValue(QStringLiteral("mainDataSourceObjectName"), dataSourceName), false);
    window->addChildObjectTemplate(controller);

    window->addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(
                                  QStringLiteral("mainDataSourceTemplate"), dataSourceName, false)),
                              false);
    window->addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(
                                  QStringLiteral("mainControllerTemplate"), controllerName, false)),
                              false);
    if (features.contains(QStringLiteral("hierarchical"))
        && window->getObjectClass() == QLatin1String("dictTableWindow"))
        window->setObjectClass(QStringLiteral("dictTreeTableWindow"));
    return window;
}

// ---- the other table kinds ----------------------------------------------------

FunctionTableBusinessLogic::FunctionTableBusinessLogic(const ObjectInfo &_objectInfo,
                                                       const ObjectInfo &_parentObjectInfo)
    : DictTableBusinessLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("FunctionTableBusinessLogic"));
}

QString FunctionTableBusinessLogic::getChildPurpose()
{
    return QStringLiteral("function_item");
}

RegisterTableBusinessLogic::RegisterTableBusinessLogic(const ObjectInfo &_objectInfo,
                                                       const ObjectInfo &_parentObjectInfo)
    : DictTableBusinessLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("RegisterTableBusinessLogic"));
}

QString RegisterTableBusinessLogic::getChildPurpose()
{
    return QStringLiteral("register_item");
}

PartTableBusinessLogic::PartTableBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : DictTableBusinessLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("PartTableBusinessLogic"));
}

QString PartTableBusinessLogic::getChildPurpose()
{
    return QStringLiteral("part_item");
}

VirtualPartTableBusinessLogic::VirtualPartTableBusinessLogic(const ObjectInfo &_objectInfo,
                                                             const ObjectInfo &_parentObjectInfo)
    : DictTableBusinessLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("VirtualPartTableBusinessLogic"));
}

QString VirtualPartTableBusinessLogic::getChildPurpose()
{
    return QStringLiteral("part_item");
}

MetaBusinessLogic::MetaBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : DictTableBusinessLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("MetaBusinessLogic"));
}

FunctionItemBusinessLogic::FunctionItemBusinessLogic(const ObjectInfo &_objectInfo,
                                                     const ObjectInfo &_parentObjectInfo)
    : DictItemBusinessLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("FunctionItemBusinessLogic"));
}

RegisterItemBusinessLogic::RegisterItemBusinessLogic(const ObjectInfo &_objectInfo,
                                                     const ObjectInfo &_parentObjectInfo)
    : DictItemBusinessLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("RegisterItemBusinessLogic"));
}

PartItemBusinessLogic::PartItemBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : DictItemBusinessLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("PartItemBusinessLogic"));
}

// ---- procedures, reports, XSD items -----------------------------------------------

ProcedureBusinessLogic::ProcedureBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : BaseBusinessLogic(_objectInfo, _parentObjectInfo, QString())
{
    setObjectName(QStringLiteral("ProcedureBusinessLogic"));
}

ReportBusinessLogic::ReportBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : BaseBusinessLogic(_objectInfo, _parentObjectInfo, QString())
{
    setObjectName(QStringLiteral("ReportBusinessLogic"));
}

void ReportBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    if (!objectDataHelper || !objectHelper)
        return;
    const QString caption = objectHelper->fillObjectCaption(objectInfo, false);
    // Every road that ends without a report tells the user why.
    const auto refuse = [this, &operation, &properties, &caption](const QString &text, const QString &details) {
        ZV_LOG(Log::ErrorMessages) << "ReportBusinessLogic::Report not started" << caption << text << details;
        if (systemUtils)
            systemUtils->showInformationMessage(text, details, QString(), QStringLiteral("Отчет «%1»").arg(caption));
        operationFinished(operation,
                          ObjectOperationResult(QLatin1String(zv::operationResultFail), text, details, 3, 0),
                          properties);
    };
    // The report runs in the report executor procedure "ReportExecuter":
    // the logic a plug-in brings under its alias, else the plain procedure
    // logic (the procedure's own script and form). A project without the
    // procedure cannot show any report.
    const QString executorAlias = QStringLiteral("ReportExecuter");
    const ObjectInfo executor = objectHelper->getObjectByAlias(executorAlias, ObjectInfo(QStringLiteral("procedure")),
                                                               ObjectInfo(QStringLiteral("procedures")));
    const auto noExecutor = [&refuse, &caption]() {
        refuse(QStringLiteral("Исполнитель отчетов не установлен"),
               QStringLiteral("Отчет «%1» не может быть сформирован: в проекте нет процедуры исполнителя "
                              "отчетов (ReportExecuter) или ее модуля.")
                   .arg(caption));
    };
    if (executor.objectId == 0) {
        noExecutor();
        return;
    }
    ObjectDataUnit *meta = objectDataHelper->getMetaDataUnit(objectInfo, ObjectInfo(QStringLiteral("*")), ObjectInfo());
    if (meta && !meta->isRefreshed())
        meta->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    const QString reportAlias =
        meta ? meta->getObjectFieldValue(QStringLiteral("Псевдоним отчета"), 0).toString() : QString();
    const ObjectInfo editor = objectHelper->getObjectByAlias(QStringLiteral("РедакторОтчетов"),
                                                             ObjectInfo(QStringLiteral("dict_table")),
                                                             ObjectInfo(QStringLiteral("dict_tables")));
    ObjectDataUnit *reports = (editor.objectId && !reportAlias.isEmpty())
                                  ? objectDataHelper->getContentDataUnit(editor, ObjectInfo(),
                                                                         ObjectInfo(QStringLiteral("forReportOpen")))
                                  : nullptr;
    if (reports) {
        // The alias is bound, not written into the condition.
        reports->refresh({QStringLiteral("РедакторОтчетов.Псевдоним = :reportAlias")},
                         {QueryBindValue(QStringLiteral("reportAlias"), reportAlias)}, QStringList(), QStringList(),
                         QStringList(), true);
    }
    if (!reports || reports->getDataItemsCount() == 0) {
        refuse(QStringLiteral("Отчет не найден"),
               QStringLiteral("Для отчета «%1» нет описания в редакторе отчетов.").arg(caption));
        return;
    }
    const quint64 reportId = reports->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
    const QVariantMap list{{QStringLiteral("1"),
                            QVariantMap{{QStringLiteral("idReport"), QVariant::fromValue(reportId)},
                                        {QStringLiteral("parameters"), QVariantMap()}}}};
    ObjectPropertyList extended = properties;
    extended.append(privateValue(QStringLiteral("reportListReports"), list));
    if (!BaseBusinessLogic::executeOperation(executor, ObjectInfo(QStringLiteral("procedures")), QStringLiteral("GET"),
                                             extended))
        noExecutor();
}
