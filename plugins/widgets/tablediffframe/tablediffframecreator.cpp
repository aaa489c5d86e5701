/*
 * Makes the comparison frame available to the plug-in system: the class name identifies it,
 * construct returns a new TableDiffFrame, and the displayed texts are decoded by the application's
 * codec, or as UTF-8 when systemUtils is null.
 */
#include "tablediffframecreator.h"

#include "tablediffframe.h"

#include "systemutils.h"

#include <QTextCodec>

namespace {

QString codecText(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

} // namespace

TableDiffFrameCreator::TableDiffFrameCreator()
{
    objectClass = QStringLiteral("tableDiffFrame");
}

QString TableDiffFrameCreator::getObjectClass() const
{
    return QStringLiteral("tableDiffFrame");
}

QString TableDiffFrameCreator::getObjectDescription() const
{
    return codecText("Фрейм сравнения таблиц");
}

QString TableDiffFrameCreator::getObjectGroup() const
{
    return codecText("Плагины");
}

ObjectBase *TableDiffFrameCreator::construct(const ObjectPropertyList &properties)
{
    return new TableDiffFrame(properties);
}
