// The message-log window.
#include "logwindowprocedurebusinesslogic.h"

#include "objectbasetemplate.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "systemutils.h"

#include <QTextEdit>

LogWindowProcedureBusinessLogic::LogWindowProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                 const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("LogWindowProcedureBusinessLogic"));
}

void LogWindowProcedureBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    Q_UNUSED(properties)
    auto *windowTemplate = new ObjectBaseTemplate();
    windowTemplate->setObjectType(QStringLiteral("widget"));
    windowTemplate->setObjectClass(QStringLiteral("showLogMessageDialog"));
    windowTemplate->setObjectName(QStringLiteral("ОкноЛогаСообщений"));
    ObjectWidget *window = ObjectWidgetCreator::createObjectWidget(windowTemplate, ObjectPropertyList(), nullptr, nullptr, true);
    if (!window) {
        ObjectBaseTemplate::deleteTree(windowTemplate);
        return;
    }
    // Every handler the window has for its virtual signal hears the log
    // signal from now on, as long as the window lives.
    window->connectToVirtualSignal(QStringLiteral("showLogMessageInGui(QString)"), systemUtils,
                                   QStringLiteral("2showLogMessageInGui(QString)"));
    window->refreshWidget();
    window->showWidget();
    // The lines are the log's: they are read, searched, copied and saved,
    // not edited (the panel's "Очистить" takes them away).
    if (QWidget *widget = window->getWidget())
        for (QTextEdit *view : widget->findChildren<QTextEdit *>()) {
            view->setReadOnly(true);
            view->setAccessibleName(QString::fromUtf8("Строки журнала"));
        }
}

QString LogWindowProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString LogWindowProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("showLogMessage");
}

BaseBusinessLogic *LogWindowProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                  const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new LogWindowProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
