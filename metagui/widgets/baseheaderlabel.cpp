// The task-info property and the header label of table layouts.
#include "widgets/baseheaderlabel.h"

#include "widgets/widgets_p.h"

using namespace zvwidgets;

// ---- task-info property ----------------------------------------------------------------------

ObjectTaskInfoProperty::ObjectTaskInfoProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), taskInfo(map.value(QStringLiteral("taskInfo")).toMap())
{
    setObjectName(QStringLiteral("ObjectTaskInfoProperty"));
}

ObjectTaskInfoProperty::ObjectTaskInfoProperty(const QString &_name, const TaskInfo &_taskInfo,
                                               bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), taskInfo(_taskInfo)
{
    setObjectName(QStringLiteral("ObjectTaskInfoProperty"));
}

ObjectTaskInfoProperty::~ObjectTaskInfoProperty() = default;

ObjectProperty *ObjectTaskInfoProperty::clone()
{
    return new ObjectTaskInfoProperty(name, taskInfo, privateProperty);
}

QVariantMap ObjectTaskInfoProperty::toMap() const
{
    // The description goes in under the same key that the map constructor reads, so a property
    // written with toMap and built again from that map gets its task description back.
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("taskInfo"), taskInfo.toMap());
    return map;
}

// ---- header label ----------------------------------------------------------------------------

BaseHeaderLabel::BaseHeaderLabel(const ObjectPropertyList &properties) : BaseLabel(properties)
{
    setObjectName(QStringLiteral("BaseHeaderLabel"));
    label->setObjectName(QStringLiteral("headerLabel"));
    font.setPointSize(10);
    label->setFont(font);
    headerItemWidth = 0;
    headerItemWidthInPercents = true;
    styleSheet = QStringLiteral("headerLabel");
    // The defaults are set above because setProperties changes only the fields that the list
    // names. The call is qualified since a virtual call from a constructor would not reach a
    // derived class anyway.
    BaseHeaderLabel::setProperties(properties);
}

BaseHeaderLabel::~BaseHeaderLabel() = default;

QString BaseHeaderLabel::getObjectClassAlias() const
{
    return codecText("ЗаголовокТаблицы");
}

void BaseHeaderLabel::setProperties(const ObjectPropertyList &_properties)
{
    // The lookups below read the member list and not the argument, so the base call has to come
    // first. A property missing from the list leaves its field as it was.
    BaseLabel::setProperties(_properties);
    if (const auto property = valueProperty(properties, QStringLiteral("headerItemWidth"), getObjectName()))
        headerItemWidth = property->value.toInt();
    if (const auto property = valueProperty(properties, QStringLiteral("headerItemWidthInPercents"), getObjectName()))
        headerItemWidthInPercents = property->value.toBool();
}

ObjectPropertyList BaseHeaderLabel::getProperties() const
{
    ObjectPropertyList list = BaseLabel::getProperties();
    const QString group = getObjectClassAlias();
    // The defaults given here, 0 and true, are the constructor's, so a new label and the property
    // list agree on what an unset width means.
    addValueProperty(this, list, "headerItemWidth", headerItemWidth, "Ширина столбца заголовка", 0, group,
                     "integer");
    addValueProperty(this, list, "headerItemWidthInPercents", headerItemWidthInPercents,
                     "Ширина столбца заголовка задана в процентах", true, group, "bool");
    return list;
}

QList<int> BaseHeaderLabel::columnWidths(const QList<QPair<int, bool>> &headers, int tableWidth)
{
    QList<int> widths;
    int used = 0;
    int free = 0;
    for (const QPair<int, bool> &header : headers) {
        // The table width is divided first and loses its remainder: 30 percent of 1050 gives 30 *
        // 10 = 300, not 315. A table narrower than 100 pixels gives every percent column 0, which
        // makes it a free column below.
        const int width = header.second ? header.first * (tableWidth / 100) : header.first;
        widths.append(width);
        if (width > 0)
            used += width;
        else
            ++free;
    }
    if (free > 0) {
        // For a width of 600 and the headers (100, false), (50, true), (0, true), (0, true) the
        // first two get 100 and 300, and the other two share the 200 left, 100 each. The division
        // is whole, so a remainder stays unused; the check on free also keeps it from dividing by
        // zero.
        const int share = (tableWidth - used) / free;
        for (int &width : widths)
            if (width <= 0)
                width = share;
    }
    return widths;
}

ZV_DEFINE_CONTAINER_CREATOR(BaseHeaderLabelCreator, "baseHeaderLabel", "Заголовок таблицы",
                            "components/components_base_header_label", nullptr, new BaseHeaderLabel(properties))

namespace {
// Right after the caption label in the second group.
const CreatorPlace headerLabelPlace(false, 9, &makeCreator<BaseHeaderLabelCreator>);
} // namespace
