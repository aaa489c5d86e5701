/*
 * Supplies the default creator, which answers "*" for both parts of its registry key and makes a
 * plain BaseGuiLogic on each call. A derived creator overrides the key and create to supply its
 * own logic.
 */
#include "baseguilogiccreator.h"

#include "baseguilogic.h"

BaseGuiLogicCreator::BaseGuiLogicCreator(QObject *parent)
    : QObject(parent)
{
}

BaseGuiLogicCreator::~BaseGuiLogicCreator() = default;

void BaseGuiLogicCreator::init()
{
}

QString BaseGuiLogicCreator::getDestinationPurpose()
{
    return QStringLiteral("*");
}

QString BaseGuiLogicCreator::getDestinationAlias()
{
    return QStringLiteral("*");
}

BaseGuiLogic *BaseGuiLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                          const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new BaseGuiLogic(objectInfo, parentObjectInfo);
}
