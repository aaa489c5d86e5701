#pragma once

// What the GUI controller does for the forms of the database tests:
// operations go to the object's business logic; the logic's GUI refresh
// calls the method named in "refreshMethod" on "refreshReceiver". The
// operations asked for are recorded, with their properties.
#include "formtestutil.h"
#include "guirefresh.h"

#include "datasource/basedatasource.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"

#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "objecthelper.h"
#include "systemutils.h"

#include <QObject>
#include <QStringList>

class GuiRelay : public QObject
{
public:
    GuiRelay()
    {
        connect(objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
                [this](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo parent, QString operation,
                       ObjectPropertyList properties, ObjectOperationResult &result) {
                    operations << operation;
                    lastProperties = properties;
                    BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(object, parent, operation, properties);
                    if (logic)
                        result = logic->lastOperationResult;
                    else
                        result.result = QStringLiteral("FAIL");
                },
                Qt::DirectConnection);
        connect(objectGuiHelper, &ObjectGuiHelper::executeChildOperationSignal, this,
                [this](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo parent, QString operation,
                       ObjectPropertyList properties, ObjectOperationResult &result) {
                    operations << QStringLiteral("child ") + operation;
                    lastProperties = properties;
                    if (!runChildOperations) {
                        result.result = QStringLiteral("SUCCESS");
                        return;
                    }
                    BaseBusinessLogic *logic =
                        BaseBusinessLogic::executeChildOperation(object, parent, operation, properties);
                    if (logic)
                        result = logic->lastOperationResult;
                    else
                        result.result = QStringLiteral("FAIL");
                },
                Qt::DirectConnection);
        connect(businessLogicHelper, &BusinessLogicHelper::refreshGuiSignal, this,
                [](ObjectHelper::ObjectInfo, ObjectPropertyList properties) {
                    zvformtest::callRefreshReceiver(properties);
                },
                Qt::DirectConnection);
    }

    QStringList operations;
    ObjectPropertyList lastProperties;
    // Off: child operations ("GET", "COPY" that open forms) are only
    // recorded and answered "SUCCESS".
    bool runChildOperations = true;
};

// An order's form with its lines: the data sources "Элемент" (the order)
// and "Строки" (its part table, with the given properties), loaded and
// linked as the order's form does it. Null when the form was not built.
struct OrderForm
{
    ObjectWidget *form = nullptr;
    BaseDataSource *order = nullptr;
    BaseDataSource *lines = nullptr;
};

inline OrderForm openOrderForm(DBSerial orderId, const QString &lineProperties, const QString &content = QString())
{
    OrderForm result;
    // content: more properties and widgets of the form (a table of the
    // lines, its size).
    result.form = zvformtest::buildForm(
        QStringLiteral("<widget class=\"baseDataWindow\" name=\"ФормаЗаказа\">"
                       "<property name=\"mainDataSourceTemplate\"><string>Элемент</string></property>%2"
                       "<dataSource class=\"baseDataSource\" name=\"Элемент\"/>"
                       "<dataSource class=\"baseDataSource\" name=\"Строки\">%1</dataSource>"
                       "<controller class=\"baseController\" name=\"Контроллер\">"
                       "<property name=\"mainDataSourceObjectName\"><string>Элемент</string></property></controller>"
                       "</widget>")
            .arg(lineProperties, content));
    if (!result.form)
        return result;
    result.order = qobject_cast<BaseDataSource *>(result.form->findObjectInAllChildObjects(QStringLiteral("Элемент")));
    result.lines = qobject_cast<BaseDataSource *>(result.form->findObjectInAllChildObjects(QStringLiteral("Строки")));
    if (!result.order || !result.lines)
        return result;
    const ObjectHelper::ObjectInfo orders = objectHelper->getObjectByAlias(
        QStringLiteral("Заказы"), ObjectHelper::ObjectInfo(QStringLiteral("function_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
    const ObjectHelper::ObjectInfo linesTable = objectHelper->getObjectByAlias(
        QStringLiteral("СтрокиЗаказа"), ObjectHelper::ObjectInfo(QStringLiteral("part_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("part_tables")));
    const ObjectHelper::ObjectInfo record(QStringLiteral("function_item"), orderId);
    // Opened as the program opens a record form: through the record logic's
    // "GET", which takes the record's lock (its saves need it).
    BaseBusinessLogic::executeOperation(record, orders, QStringLiteral("GET"), ObjectPropertyList());
    result.order->setObjectInfo(record);
    result.order->setParentObjectInfo(orders);
    result.lines->setObjectInfo(linesTable);
    result.lines->setParentObjectInfo(record);
    result.form->refreshWidget();
    result.lines->setLinkParams(objectHelper->getLinkField(orders, linesTable).toMap(), orderId,
                                QStringLiteral("СсылкаНаЗаказы"));
    return result;
}
