// Form templates of a dictionary record: the form found for it, completed
// with its data source and controller, a generated layout of its fields and
// field groups in place of the dictionary-fields container, and a widget
// with its own data source and controller per part table and per virtual
// part table.
#include "dictbusinesslogic.h"

#include "businesslogichelper.h"
#include "dbutils.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "templatebuilding_p.h"
#include "objectdatahelper.h"
#include "objecttemplateproperties.h"
#ifdef ZVBIZLOGIC_WITH_SECURITY
#include "securityhelper.h"
#endif

#include <algorithm>

namespace {

using namespace zvbizlogic;
typedef ObjectHelper::ObjectInfo ObjectInfo;




// Without an objectHelper the alias is an empty string, so names built from it later lose their
// distinguishing part but nothing dereferences null.
QString aliasOf(const ObjectInfo &object)
{
    return objectHelper ? objectHelper->fillObjectAlias(object, ObjectInfo(), false, DBUtils::defaultConnectionName)
                        : QString();
}

// Gives the metadata unit of a table, or null without objectDataHelper or when no unit is found,
// so callers test the result before they read row 0 of it.
ObjectDataUnit *metaUnitOf(const ObjectInfo &object)
{
    if (!objectDataHelper)
        return nullptr;
    ObjectDataUnit *unit = objectDataHelper->getMetaDataUnit(object, ObjectInfo(QStringLiteral("*")), ObjectInfo());
    // Loads the unit on first use only; a unit that is already refreshed is returned with the
    // values it holds.
    if (unit && !unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    return unit;
}

// A field without the "ig" key counts as a plain field, since a missing value converts to false.
bool isGroup(const FieldInfo &field)
{
    return field.properties.value(QStringLiteral("ig")).toBool();
}

// Reads the mark that autoBuildTemplate and addChildObjectFieldsAndGroups set on entries of their
// shared list; an entry without it counts as not yet placed.
bool alreadyUsed(const FieldInfo &field)
{
    return field.properties.value(QStringLiteral("alreadyUse")).toBool();
}

// The alias of the object whose id a metadata field of the unit holds.
QString aliasById(ObjectDataUnit *unit, const QString &field, const QString &purpose)
{
    // An id of 0 stands for "no reference", and a null or non-numeric value also converts to 0;
    // both give an empty string, which partTableWidget takes as a cue to leave the property out.
    const quint64 id = unit->getObjectFieldValue(field, 0).toULongLong();
    return id ? aliasOf(ObjectInfo(purpose, id)) : QString();
}

} // namespace

// Qualifies a field, group or table alias with the objectAlias property when the form was given
// one: "Name" with objectAlias "Doc" gives "Name.Doc", and without the property it stays "Name".
// Both parts go through one arg call, so a percent sign inside the first is not taken as a
// placeholder for the second.
QString DictItemBusinessLogic::elementAlias(const QString &metaAlias, const ObjectPropertyList &properties)
{
    const ObjectPropertyPointer alias =
        objectHelper ? objectHelper->findProperty(properties, QStringLiteral("objectAlias")) : ObjectPropertyPointer();
    return alias ? QStringLiteral("%1.%2").arg(metaAlias, alias->toVariant().toString()) : metaAlias;
}

// Finds the record's data unit for this form. A uniqueObjectInfo property selects the unit;
// without it an empty ObjectInfo is passed. The result can be null.
ObjectDataUnit *DictItemBusinessLogic::formUnit(const ObjectPropertyList &properties)
{
    const auto unique = findPropertyAs<ObjectInfoProperty>(properties, QStringLiteral("uniqueObjectInfo"));
    ObjectDataUnit *unit = recordUnit(unique ? unique->objectInfo : ObjectInfo());
    // Both conditions matter: a unit that was refreshed but not prefilled is loaded again, because
    // the layout code reads its field list straight afterwards.
    if (unit && (!unit->isRefreshed() || !unit->isPrefilled()))
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    return unit;
}

// Common start of dictionary and register forms: takes the base template and ties a data source
// and controller to it. Returns null when the base class has no template, and callers must stop
// there. withFeatures decides whether the tableFeatures value is added at all.
ObjectBaseTemplate *DictItemBusinessLogic::formWithDataSource(const ObjectPropertyList &properties, bool withFeatures)
{
    ObjectBaseTemplate *form = BaseBusinessLogic::getObjectTemplate(properties);
    if (!form)
        return form;
    const QString alias = aliasOf(objectInfo);
    ObjectBaseTemplate *dataSource = dataSourceWithController(form, alias);
    // The record itself is objectInfo and the table it belongs to is parentObjectInfo; the rest of
    // the code relies on this pairing, for instance when it looks up part tables by
    // parentObjectInfo.objectId.
    addInfo(dataSource, QStringLiteral("objectInfo"), objectInfo);
    addInfo(dataSource, QStringLiteral("parentObjectInfo"), parentObjectInfo);
    if (withFeatures) {
        ObjectDataUnit *meta = metaUnitOf(parentObjectInfo);
        // The property is added even when the table has no metadata unit, with an empty string as
        // its value.
        addValue(dataSource, QStringLiteral("tableFeatures"),
                 meta ? meta->getObjectFieldValue(QStringLiteral("ОсобенностиТаблицы"), 0).toString() : QString());
    }
    addValue(form, QStringLiteral("mainDataSourceTemplate"), dataSource->getObjectName(), false);
    // dataSourceWithController hands back the data source alone, so the controller's name is
    // formed again from the same alias. Changing the alias in one place and not the other would
    // break the reference.
    addValue(form, QStringLiteral("mainControllerTemplate"),
             formObjectName(QStringLiteral("baseController"), alias), false);
    return form;
}

// Distributes the child templates over the containers of the form. An enabled child ends up either
// owned by the form's tree or deleted here, so the pointers must not be used after this call.
void DictItemBusinessLogic::placeChildTemplates(ObjectBaseTemplate *form, const ObjectPropertyList &working)
{
    for (const ChildItem &child : getObjectChildTemplates(working)) {
        if (!child.enabled || !child.objectTemplate)
            continue;
        // A false result means that no container took the child, so its whole tree is freed at
        // once.
        if (!form->addChildObjectTemplateToContainer(child.objectTemplate, child.childName, child.childType, false))
            ObjectBaseTemplate::deleteTree(child.objectTemplate);
    }
    // Has to follow the loop, since only then is it settled which containers received a child.
    form->hideEmptyObjectTemplates();
}

// The order of steps matters. The layout is generated first, because it adds the named part-table
// containers that placeChildTemplates fills afterwards. The templateIsAutoBuilded value can only
// be appended once the build has returned, and it reaches getObjectChildTemplates through the
// working list.
ObjectBaseTemplate *DictItemBusinessLogic::getObjectTemplate(const ObjectPropertyList &properties)
{
    ObjectBaseTemplate *form = formWithDataSource(properties, true);
    if (!form)
        return form;
    ObjectPropertyList working = form->getCompoundObjectProperties(properties);
    const bool built = autoBuildTemplate(form, working);
    working.append(privateValue(QStringLiteral("templateIsAutoBuilded"), built));
    placeChildTemplates(form, working);
    return form;
}

// Returns true only if the fields container was found and replaced. The layouts map links a group
// caption to the box inside its frame, and the part-table passes at the end use it to put tables
// into the groups built here.
bool DictItemBusinessLogic::autoBuildTemplate(ObjectBaseTemplate *objectTemplate,
                                              const ObjectPropertyList &properties)
{
    QMap<QString, ObjectBaseTemplate *> layouts;
    ObjectBaseTemplate *parent = nullptr;
    // The parent is needed as well as the container, because the replacement is made in the
    // parent's list of children.
    ObjectBaseTemplate *container = objectTemplate->findContainer(QStringLiteral("КонтейнерПолейСправочника"),
                                                                  QStringLiteral("baseFieldFrame"),
                                                                  QStringLiteral("field"), objectTemplate, &parent);
    bool built = false;
    // If the form has no such container, or the record has no unit, its own layout of fields is
    // left as it stands.
    ObjectDataUnit *unit = (container && parent) ? formUnit(properties) : nullptr;
    if (unit) {
        // Groups and fields are joined into one list before sorting, so a group with order 2 lands
        // between fields with orders 1 and 3. The sort is not stable: entries that compare equal
        // may come out in either order.
        QList<FieldInfo> fields = unit->getObjectFieldGroups() + unit->getObjectFields(false);
        std::sort(fields.begin(), fields.end(), FieldInfo::lessThenByOrder);
        QList<ObjectBaseTemplate *> generated;
        // Walks by index because the loop and the recursive call both change entries of this list
        // while it is being read. Its size must not change meanwhile.
        for (int i = 0; i < fields.size(); ++i) {
            const QString kind = fields.at(i).fieldType.fieldKind;
            // An entry that names a group is passed over at this level. If field A names group G,
            // A is skipped here and placed by addChildObjectFieldsAndGroups when the loop reaches
            // G, wherever A stands in the order.
            if (kind == QLatin1String("system") || kind == QLatin1String("hidden") || kind == QLatin1String("viewfield")
                || alreadyUsed(fields.at(i)) || !fields.at(i).fieldGroupMetaAlias.isEmpty())
                continue;
            // Marked before the copy is taken and before any recursion, so that the entry is not
            // placed a second time.
            fields[i].properties.insert(QStringLiteral("alreadyUse"), true);
            const FieldInfo entry = fields.at(i);
            if (isGroup(entry)) {
                ObjectBaseTemplate *layout = nullptr;
                generated.append(getGroupFrameTemplate(entry, properties, &layout));
                // When two groups share a caption, the first one keeps the key, so part tables
                // that ask for that caption go into the first group.
                if (!layouts.contains(entry.comment))
                    layouts.insert(entry.comment, layout);
                addChildObjectFieldsAndGroups(entry, properties, fields, layout, &layouts);
            } else {
                generated.append(getFieldFrameTemplate(entry, properties));
            }
        }
        // The generated frames take the container's place before it is freed. With no eligible
        // entries the list is empty and the container simply disappears, yet the form still counts
        // as built.
        parent->replaceChildObjectTemplate(container, generated);
        ObjectBaseTemplate::deleteTree(container);
        built = true;
    }
    // Both passes run even when no fields were generated; the map is then empty and frames are
    // created as needed. Ordinary part tables come first, so a virtual one with the same caption
    // joins the frame that they created.
    insertPartTableContainersInGroupLayouts(objectTemplate, &layouts, false, parent);
    insertPartTableContainersInGroupLayouts(objectTemplate, &layouts, true, parent);
    return built;
}

ObjectBaseTemplate *DictItemBusinessLogic::getFieldFrameTemplate(const FieldInfo &field,
                                                                 const ObjectPropertyList &properties)
{
    return fieldFrame(field, elementAlias(field.fieldMetaAlias, properties));
}

// Builds a captioned frame with a box layout inside. The frame is the return value; the box comes
// back through layout, because the group's fields belong in the box and not in the frame itself.
// For alias "Main" the frame is named "baseFrame_Main".
ObjectBaseTemplate *DictItemBusinessLogic::getGroupFrameTemplate(const FieldInfo &group,
                                                                 const ObjectPropertyList &properties,
                                                                 ObjectBaseTemplate **layout)
{
    ObjectBaseTemplate *frame = newTemplate(QStringLiteral("widget"), QStringLiteral("baseFrame"),
                                            QStringLiteral("%1_%2").arg(QStringLiteral("baseFrame"), group.fieldMetaAlias));
    addValue(frame, QStringLiteral("frameCaption"), group.comment);
    ObjectBaseTemplate *box = newTemplate(QStringLiteral("widget"), QStringLiteral("baseBoxLayout"),
                                          QStringLiteral("КомпоновщикГруппы%1").arg(group.fieldMetaAlias));
    box->addObjectProperty(ObjectPropertyPointer(new ObjectLayoutMarginsProperty(
                               QStringLiteral("layoutMargins"), QStringLiteral("[10, 10, 10, 10]"), true)),
                           false);
    // From here the box is part of the frame's tree, so the pointer given out through layout is
    // borrowed and must not be deleted separately.
    frame->addChildObjectTemplate(box);
    addValue(frame, QStringLiteral("objectAlias"), elementAlias(group.fieldMetaAlias, properties), false);
    if (layout)
        *layout = box;
    return frame;
}

// Fills the box of one group, going down into nested groups. With F1 and G2 in G1, and F2 in G2, a
// call for G1 adds F1 and the frame of G2 to G1's box, then calls itself for G2 and adds F2 to the
// inner box. Siblings keep the order in which the caller sorted the list. The layout pointer must
// not be null.
void DictItemBusinessLogic::addChildObjectFieldsAndGroups(const FieldInfo &group, const ObjectPropertyList &properties,
                                                          QList<FieldInfo> &fields, ObjectBaseTemplate *layout,
                                                          QMap<QString, ObjectBaseTemplate *> *layouts)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (alreadyUsed(fields.at(i)) || fields.at(i).fieldGroupMetaAlias.isEmpty()
            || fields.at(i).fieldGroupMetaAlias != group.fieldMetaAlias)
            continue;
        // The mark set before the recursion also guarantees that it ends: every nested call uses
        // up an entry, even if two groups name each other.
        fields[i].properties.insert(QStringLiteral("alreadyUse"), true);
        const FieldInfo entry = fields.at(i);
        if (isGroup(entry)) {
            ObjectBaseTemplate *inner = nullptr;
            layout->addChildObjectTemplate(getGroupFrameTemplate(entry, properties, &inner));
            if (layouts && !layouts->contains(entry.comment))
                layouts->insert(entry.comment, inner);
            // The inner box already hangs in the tree at this point, so whatever the nested call
            // adds becomes part of the form.
            addChildObjectFieldsAndGroups(entry, properties, fields, inner, layouts);
        } else {
            layout->addChildObjectTemplate(getFieldFrameTemplate(entry, properties));
        }
    }
}

// Counterpart of getGroupFrameTemplate for a caption that no field group has. It sets no
// objectAlias, and the box name has an underscore before the alias: "КомпоновщикГруппы_Items"
// here, against "КомпоновщикГруппыItems" for a field group with the same alias.
ObjectBaseTemplate *DictItemBusinessLogic::createPartTableGroupFrameTemplate(const QString &partTableAlias,
                                                                             const QString &caption,
                                                                             ObjectBaseTemplate **layout)
{
    ObjectBaseTemplate *frame = newTemplate(QStringLiteral("widget"), QStringLiteral("baseFrame"),
                                            QStringLiteral("%1_%2").arg(QStringLiteral("baseFrame"), partTableAlias));
    addValue(frame, QStringLiteral("frameCaption"), caption);
    ObjectBaseTemplate *box = newTemplate(QStringLiteral("widget"), QStringLiteral("baseBoxLayout"),
                                          QStringLiteral("КомпоновщикГруппы_%1").arg(partTableAlias));
    box->addObjectProperty(ObjectPropertyPointer(new ObjectLayoutMarginsProperty(
                               QStringLiteral("layoutMargins"), QStringLiteral("[10, 10, 10, 10]"), true)),
                           false);
    frame->addChildObjectTemplate(box);
    if (layout)
        *layout = box;
    return frame;
}

// Gives each table that has a parentgroupcaption feature a container of its own inside the group
// with that caption. This only prepares places; the widgets arrive later, when placeChildTemplates
// runs. One call handles either the ordinary or the virtual part tables.
void DictItemBusinessLogic::insertPartTableContainersInGroupLayouts(ObjectBaseTemplate *objectTemplate,
                                                                    QMap<QString, ObjectBaseTemplate *> *layouts,
                                                                    bool virtualParts,
                                                                    ObjectBaseTemplate *fieldsParent)
{
    const QString purpose = virtualParts ? QStringLiteral("virtual_part_tables") : QStringLiteral("part_tables");
    const QString widgetClass = virtualParts ? QStringLiteral("virtualPartTableWidget") : QStringLiteral("partTableWidget");
    BaseBusinessLogic *tables = businessLogicHelper ? businessLogicHelper->createBusinessLogic(
                                                          ObjectInfo(purpose, parentObjectInfo.objectId), objectInfo)
                                                    : nullptr;
    // Without the table logic or objectDataHelper nothing is inserted, and the general containers
    // of the form remain in use.
    if (!tables || !objectDataHelper)
        return;
    for (const ObjectInfo &child : tables->getChildInfos()) {
        const QString caption =
            objectDataHelper->getTableFeature(QStringLiteral("parentgroupcaption"), child, ObjectInfo(QStringLiteral("*")));
        // A table without the caption is not tied to a group and gets no container here.
        if (caption.isEmpty())
            continue;
        const QString alias = aliasOf(child);
        ObjectBaseTemplate *holder = nullptr;
        ObjectBaseTemplate *container =
            objectTemplate->findContainer(QStringLiteral("*"), widgetClass, purpose, objectTemplate, &holder);
        // Ends the whole loop and not just this round: the search arguments are the same for all
        // tables, so a form without a general container has nothing to copy for the next one
        // either.
        if (!container || !holder)
            return;
        // The general container is copied, not moved, so it stays available for tables without a
        // caption. The copy's child name is the table alias, the same string
        // getObjectChildTemplates puts in the table's ChildItem, and that links the two.
        auto *copy = new ObjectBaseTemplate(container);
        copy->setObjectChildName(alias);
        copy->setObjectChildType(QStringLiteral("*"));
        copy->setObjectName(QStringLiteral("%1_%2").arg(widgetClass, alias));
        // The caption may come from a field group or from a frame made for an earlier table. If
        // two tables both ask for "Details" and no field group has that caption, the first creates
        // the frame and the second is added to its box.
        if (layouts && layouts->contains(caption)) {
            layouts->value(caption)->addChildObjectTemplate(copy);
            continue;
        }
        // A new frame goes beside the generated fields when their parent is known, otherwise
        // directly under the form.
        ObjectBaseTemplate *layout = nullptr;
        ObjectBaseTemplate *frame = createPartTableGroupFrameTemplate(alias, caption, &layout);
        layout->addChildObjectTemplate(copy);
        (fieldsParent ? fieldsParent : objectTemplate)->addChildObjectTemplate(frame);
        // Recording the box lets later tables with this caption, including those of the virtual
        // pass, share the frame.
        if (layouts)
            layouts->insert(caption, layout);
    }
}

// Builds the widget of one table together with its data source and controller. Returns null
// without metadata or objectHelper, and the caller then leaves the table out. The widget returned
// belongs to the caller.
ObjectBaseTemplate *DictItemBusinessLogic::partTableWidget(const ObjectInfo &table, bool virtualPart,
                                                           const ObjectPropertyList &properties)
{
    ObjectDataUnit *meta = metaUnitOf(table);
    if (!meta || !objectHelper)
        return nullptr;
    // Features are tested by substring, so their order and separators do not matter. A new feature
    // name must therefore not contain an existing one, or both would be switched on.
    QString features = meta->getObjectFieldValue(QStringLiteral("ОсобенностиТаблицы"), 0).toString();
    int frozen = meta->getObjectFieldValue(QStringLiteral("КоличествоЗакрепленныхСтолбцов"), 0).toInt();
    // For a virtual part this is the table whose rows are actually listed; for an ordinary part it
    // stays empty and is not used.
    const ObjectInfo linked = virtualPart ? objectHelper->getLinkTable(parentObjectInfo, table) : ObjectInfo();
    // A virtual part borrows features and frozen columns from the linked table unless it declares
    // useownfeatures. With 0 frozen columns of its own and 2 on the linked table, the widget gets
    // 2. If the linked table has no metadata, its own values stay.
    if (virtualPart && !features.contains(QStringLiteral("useownfeatures"))) {
        if (ObjectDataUnit *linkedMeta = metaUnitOf(linked)) {
            features = linkedMeta->getObjectFieldValue(QStringLiteral("ОсобенностиТаблицы"), 0).toString();
            frozen = linkedMeta->getObjectFieldValue(QStringLiteral("КоличествоЗакрепленныхСтолбцов"), 0).toInt();
        }
    }
    const QString alias = aliasOf(table);
    // Each kind of table has one feature that changes its widget: "hierarchical" turns a virtual
    // part into a tree, "usefieldeditform" turns an ordinary part into an edit form. Either word
    // has no effect on the class of the other kind.
    QString widgetClass;
    if (virtualPart)
        widgetClass = features.contains(QStringLiteral("hierarchical")) ? QStringLiteral("virtualPartTreeTableWidget")
                                                                         : QStringLiteral("virtualPartTableWidget");
    else
        widgetClass = features.contains(QStringLiteral("usefieldeditform")) ? QStringLiteral("partFieldEditWidget")
                                                                             : QStringLiteral("partTableWidget");
    // The object name uses the plain class even for the variants, so a tree for alias "Items" is
    // still "virtualPartTableWidget_Items", the name pattern
    // insertPartTableContainersInGroupLayouts uses too.
    ObjectBaseTemplate *widget = newTemplate(
        QStringLiteral("container"), widgetClass,
        QStringLiteral("%1_%2").arg(virtualPart ? QStringLiteral("virtualPartTableWidget") : QStringLiteral("partTableWidget"),
                                    alias));
    addValue(widget, QStringLiteral("frameCaption"),
             objectHelper->fillObjectCaption(table, false, DBUtils::defaultConnectionName));
    if (widgetClass == QLatin1String("partFieldEditWidget")) {
        // The property is meant for the input field inside the widget, hence the target name, and
        // it is set for the edit-form variant alone.
        auto horizontal = new ObjectQVariantProperty(QStringLiteral("isHorizontalMultyLineEdit"),
                                                     features.contains(QStringLiteral("isHorizontalFieldEditForm")), false);
        horizontal->targetNames = QStringList{QStringLiteral("ПолеВвода")};
        widget->addObjectProperty(ObjectPropertyPointer(horizontal), false);
    }
    ObjectBaseTemplate *dataSource = dataSourceWithController(widget, alias);
    const QString dataSourceName = dataSource->getObjectName();
    const QString controllerName = formObjectName(QStringLiteral("baseController"), alias);
    // For a virtual part the data source works on the linked table, while the virtual table itself
    // is kept in virtualPartObjectInfo. The widget's own objectInfo, set further down, is the
    // table in both cases.
    addInfo(dataSource, QStringLiteral("objectInfo"), virtualPart ? linked : table);
    addInfo(dataSource, QStringLiteral("parentObjectInfo"), objectInfo);
    if (virtualPart)
        addInfo(dataSource, QStringLiteral("virtualPartObjectInfo"), table);
    // The link field, the record's id and its type alias together tell the data source which rows
    // belong to this record. The field is looked up with the virtual table, not with the linked
    // one.
    dataSource->addObjectProperty(ObjectPropertyPointer(new ObjectFieldInfoProperty(
                                      QStringLiteral("linkFieldInfo"), objectHelper->getLinkField(parentObjectInfo, table),
                                      true)),
                                  false);
    addValue(dataSource, QStringLiteral("linkObjectId"), QVariant::fromValue<quint64>(objectInfo.objectId));
    addValue(dataSource, QStringLiteral("linkObjectTypeAlias"),
             objectHelper->getTypeAlias(objectHelper->getTypeIdByTableId(parentObjectInfo.objectId)));
    addValue(dataSource, QStringLiteral("tableFeatures"), features);
    addValue(dataSource, QStringLiteral("tableFrozenColumnCount"), frozen);
    // The tree takes the open record as its root; flat tables get no rootObjectId.
    if (virtualPart && widgetClass == QLatin1String("virtualPartTreeTableWidget"))
        addValue(dataSource, QStringLiteral("rootObjectId"), QVariant::fromValue<quint64>(objectInfo.objectId));
    // An ordinary part table may itself hang under another part table. Its metadata stores ids,
    // and the data source receives aliases. Each of the three is added separately, so an unset id
    // leaves the property absent rather than empty.
    if (!virtualPart) {
        const QString parentTable = aliasById(meta, QStringLiteral("ИдентификаторРодительскойТабличнойЧасти"),
                                              QStringLiteral("part_table"));
        const QString parentField = aliasById(meta, QStringLiteral("ИдентификаторПоляРодительскойТабличнойЧасти"),
                                              QStringLiteral("part_table_field"));
        const QString parentLink = aliasById(meta, QStringLiteral("ИдентификаторПоляСвязиСРодительскойТабличнойЧастью"),
                                             QStringLiteral("part_table_field"));
        if (!parentTable.isEmpty())
            addValue(dataSource, QStringLiteral("parentTable"), parentTable);
        if (!parentField.isEmpty())
            addValue(dataSource, QStringLiteral("parentTableField"), parentField);
        if (!parentLink.isEmpty())
            addValue(dataSource, QStringLiteral("parentLinkTableField"), parentLink);
    }
    addValue(widget, QStringLiteral("objectAlias"), elementAlias(alias, properties), false);
    addValue(widget, QStringLiteral("mainDataSourceTemplate"), dataSourceName, false);
    addValue(widget, QStringLiteral("mainControllerTemplate"), controllerName, false);
    addInfo(widget, QStringLiteral("objectInfo"), table);
    // Without this feature the property is not added at all, so whatever default the widget has
    // stays in force.
    if (features.contains(QStringLiteral("backgroundCreation")))
        addValue(widget, QStringLiteral("createChildObjectsWhenCreating"), false);
    ZV_LOG(Log::Messages) << (virtualPart ? "DictItemBusinessLogic::Added virtual part table template for"
                                          : "DictItemBusinessLogic::Added part table template for")
                          << alias << "with table features" << features << "and frozen columns" << frozen;
    return widget;
}

// Makes one frame for each field of the record's unit, or returns an empty list when there is no
// unit. The flag chooses what the child is matched by: the field's kind, or for registers its
// purpose. The frames belong to the caller, and placeChildTemplates frees those it cannot place.
QList<BaseBusinessLogic::ChildItem> DictItemBusinessLogic::fieldChildTemplates(const ObjectPropertyList &properties,
                                                                              bool byFieldPurpose)
{
    QList<ChildItem> result;
    if (ObjectDataUnit *unit = formUnit(properties)) {
        for (const FieldInfo &field : unit->getObjectFields(false)) {
            ObjectBaseTemplate *frame = getFieldFrameTemplate(field, properties);
            if (byFieldPurpose) {
                // When matching by purpose, the frame's own child name and type are cleared; the
                // values for placement are in the ChildItem alone.
                frame->setObjectChildName(QString());
                frame->setObjectChildType(QString());
            }
            result.append(ChildItem(frame, field.fieldMetaAlias,
                                    byFieldPurpose ? field.fieldType.fieldPurpose : field.fieldType.fieldKind, true));
            ZV_LOG(Log::Messages) << "DictItemBusinessLogic::Added field template for" << field.fieldMetaAlias;
        }
    }
    return result;
}

// Asks for SELECT on the linked table, because the rows come from there and not from the virtual
// table. The question is put only in builds with security and when both helpers exist; otherwise,
// or when there is no linked table, the answer is yes.
bool DictItemBusinessLogic::mayReadVirtualPart(const ObjectInfo &table)
{
#ifdef ZVBIZLOGIC_WITH_SECURITY
    if (securityHelper && objectHelper) {
        const ObjectInfo linked = objectHelper->getLinkTable(parentObjectInfo, table);
        return linked.isEmpty() || securityHelper->isAccessCurrentUser(linked, QStringLiteral("SELECT"));
    }
#else
    Q_UNUSED(table)
#endif
    return true;
}

// Children come in a fixed order: fields, then ordinary part tables, then virtual ones. The
// purpose string serves twice, to find the table list and as the child type that the form's
// containers are searched by.
QList<BaseBusinessLogic::ChildItem> DictItemBusinessLogic::getObjectChildTemplates(const ObjectPropertyList &properties)
{
    QList<ChildItem> result = fieldChildTemplates(properties, false);
    for (const bool virtualPart : {false, true}) {
        const QString purpose = virtualPart ? QStringLiteral("virtual_part_tables") : QStringLiteral("part_tables");
        BaseBusinessLogic *tables = businessLogicHelper ? businessLogicHelper->createBusinessLogic(
                                                              ObjectInfo(purpose, parentObjectInfo.objectId), objectInfo)
                                                        : nullptr;
        // A missing list of one kind does not prevent the other kind from being handled.
        if (!tables)
            continue;
        for (const ObjectInfo &table : tables->getChildInfos()) {
            // A virtual part lists the rows of another table: one the user
            // may not read stays out of his form (its rows would only be
            // refused, in an error box, each time the form opens).
            if (virtualPart && !mayReadVirtualPart(table)) {
                ZV_LOG(Log::Messages) << "DictItemBusinessLogic::Virtual part table" << aliasOf(table)
                                      << "left out: the user may not read its rows";
                // The table is dropped before partTableWidget is called, so there is no template
                // to free.
                continue;
            }
            if (ObjectBaseTemplate *widget = partTableWidget(table, virtualPart, properties))
                result.append(ChildItem(widget, aliasOf(table), purpose, true));
        }
    }
    return result;
}

// ---- register records and part-table rows ----------------------------------------

ObjectBaseTemplate *RegisterItemBusinessLogic::getObjectTemplate(const ObjectPropertyList &properties)
{
    // Register forms carry no tableFeatures and skip autoBuildTemplate: their children go straight
    // into the containers that the template already has.
    ObjectBaseTemplate *form = formWithDataSource(properties, false);
    if (form)
        placeChildTemplates(form, form->getCompoundObjectProperties(properties));
    return form;
}

QList<BaseBusinessLogic::ChildItem> RegisterItemBusinessLogic::getObjectChildTemplates(const ObjectPropertyList &properties)
{
    // Registers place their fields by purpose, and no part tables are added.
    return fieldChildTemplates(properties, true);
}

QList<BaseBusinessLogic::ChildItem> PartItemBusinessLogic::getObjectChildTemplates(const ObjectPropertyList &properties)
{
    // Replaces the dictionary version to leave out part tables: a row's form receives field frames
    // only, matched by field kind.
    return fieldChildTemplates(properties, false);
}

// Chooses between two ways of saving a row. POST and PUT on a table with useitemsbuffer are only
// checked and shown in the interface; DELETE, other operations and tables without that feature go
// to the dictionary logic. A table without metadata counts as unbuffered.
void PartItemBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    ObjectDataUnit *meta = metaUnitOf(parentObjectInfo);
    const QString features = meta ? meta->getObjectFieldValue(QStringLiteral("ОсобенностиТаблицы"), 0).toString()
                                  : QString();
    if (!meta || !features.contains(QStringLiteral("useitemsbuffer"))
        || (operation != QLatin1String("POST") && operation != QLatin1String("PUT"))) {
        // A row written on its own is written only while no other client
        // has its owner record open for editing (that client's save would
        // write the record's lines as it holds them).
        if (operation == QLatin1String("POST") || operation == QLatin1String("PUT")
            || operation == QLatin1String("DELETE")) {
            // The returned text doubles as the reason shown for the refusal; an empty one means
            // the operation may go on.
            const QString holder = ownerLockedElsewhere();
            if (!holder.isEmpty()) {
                ObjectOperationResult refused = failResult(holder);
                // The flag lets whoever receives the failure tell a locked owner from other errors
                // without reading the message.
                refused.properties.insert(QStringLiteral("ownerLocked"), true);
                operationFail(operation, refused,
                              addObjectInfosToProperties(properties, objectInfo, parentObjectInfo, ObjectInfo()));
                return;
            }
        }
        DictItemBusinessLogic::executeOperation(operation, properties);
        return;
    }
    // Items buffer: the row lives in its form until the owner is saved.
    ObjectDataUnit *unit = recordUnit(ObjectInfo());
    if (!unit)
        return;
    const ObjectPropertyList extended = addObjectInfosToProperties(properties, objectInfo, parentObjectInfo, ObjectInfo());
    const QList<FieldInfo> fields = unit->getObjectFieldsWithValues(0);
    // The checks run one after another, each only if the one before succeeded, so the first
    // failure is the one reported: a missing required value hides a length error in another field.
    ObjectOperationResult check = checkNecessaryFields(fields);
    if (check.result == QLatin1String("SUCCESS"))
        check = checkFieldLengths(fields);
    if (check.result == QLatin1String("SUCCESS"))
        check = checkFieldNumbers(fields);
    if (check.result != QLatin1String("SUCCESS")) {
        operationFail(operation, check, extended);
        return;
    }
    // Data shown elsewhere is refreshed from the form's state, with the logic updated before the
    // widgets.
    if (businessLogicHelper) {
        businessLogicHelper->refreshGuiLogic(ObjectInfo(), extended);
        businessLogicHelper->refreshGui(objectInfo, extended);
    }
    // Completion is announced with a default result, as no write took place that could supply one.
    operationFinished(operation, ObjectOperationResult(), extended);
}
