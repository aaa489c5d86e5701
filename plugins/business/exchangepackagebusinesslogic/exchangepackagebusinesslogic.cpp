// The exchange procedure: the operation choice of the function item
// "ОбменДанными".
#include "exchangepackagebusinesslogic.h"

#include "changedatawidget.h"
#include "exchangepackage.h"
#include "fastexportwindow.h"
#include "importwindow.h"

#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectproperty.h"
#include "systemutils.h"

#include <QInputDialog>

ExchangePackageBusinessLogic::ExchangePackageBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo)
    : FunctionItemBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("ExchangePackageBusinessLogic"));
}

QStringList ExchangePackageBusinessLogic::offeredOperations()
{
    using namespace ExchangePackage;
    return ExchangePackage::offeredOperations(optionForbids(exportForbiddenOption()),
                                              optionForbids(fastExportForbiddenOption()),
                                              optionForbids(importForbiddenOption()));
}

QWidget *ExchangePackageBusinessLogic::openWindow(const QString &operation)
{
    QWidget *window = nullptr;
    if (operation == ExchangePackage::exportOperation()) {
        window = new ChangeDataWidget(getObjectInfo(), getParentObjectInfo(), nullptr);
    } else if (operation == ExchangePackage::importOperation()) {
        window = new LoadDataWidget(getObjectInfo(), getParentObjectInfo(), nullptr);
    } else if (operation == ExchangePackage::fastExportOperation()) {
        window = new ArbitraryUploadWidget(nullptr);
        // Nothing owns the window the logic opens: it goes with its closing,
        // like the export and import windows, rather than staying hidden.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (window)
        window->show();
    return window;
}

void ExchangePackageBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    if (operation == QLatin1String("GET")) {
        if (objectHelper) {
            const ObjectPropertyPointer receiver = objectHelper->findProperty(properties, QStringLiteral("refreshReceiver"));
            const ObjectPropertyPointer method = objectHelper->findProperty(properties, QStringLiteral("refreshMethod"));
            auto *object = qobject_cast<ObjectQObjectProperty *>(receiver.data());
            if (object && method && object->object)
                connect(this, SIGNAL(saveCompleted()), object->object.data(),
                        method->toVariant().toString().toLatin1().constData());
        }
        QString chosen;
        if (getObjectInfo().objectId != 0) {
            if (!objectDataHelper)
                return;
            ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(getObjectInfo(), getParentObjectInfo(), ObjectInfo());
            if (!unit)
                return;
            unit->refresh(false);
            chosen = unit->getObjectFieldValue(QStringLiteral("Операция"), 0).toString();
        } else {
            const QStringList operations = offeredOperations();
            QInputDialog dialog;
            dialog.setWindowTitle(QStringLiteral("Выберите операцию"));
            dialog.setLabelText(QStringLiteral("Операция"));
            dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
            dialog.setComboBoxItems(operations);
            dialog.setComboBoxEditable(false);
            dialog.setTextValue(operations.isEmpty() ? QString() : operations.first());
            dialog.resize(300, dialog.sizeHint().height());
            if (dialog.exec() != QDialog::Accepted)
                return;
            chosen = dialog.textValue();
        }
        openWindow(chosen);
        return;
    }
    if (operation == QLatin1String("POST"))
        return;
    if (operation == QLatin1String("uploadOperation")) {
        openWindow(ExchangePackage::exportOperation());
        return;
    }
    if (operation == QLatin1String("arbitraryUploadOperation")) {
        if (!ExchangePackage::optionForbids(ExchangePackage::fastExportForbiddenOption()))
            openWindow(ExchangePackage::fastExportOperation());
        return;
    }
    if (operation == QLatin1String("downloadOperation")) {
        openWindow(ExchangePackage::importOperation());
        return;
    }
    DictItemBusinessLogic::executeOperation(operation, properties);
}

// ---- the creator -------------------------------------------------------------------------------

QString ExchangePackageBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("function_item"))
                        : QStringLiteral("ЭлементФункциональнойЗадачи");
}

QString ExchangePackageBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("ОбменДанными");
}

BaseBusinessLogic *ExchangePackageBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                               const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new ExchangePackageBusinessLogic(objectInfo, parentObjectInfo);
}
