// The properties editor of metadata objects and of host field lists.
#include "widgets/propertieswidget.h"

#include "widgets/propertylabel.h"
#include "widgets/widgets_p.h"

#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"

#include "changeschecker.h"
#include "datahelper.h"
#include "dbutils.h"
#include "hierarchicaltable.h"
#include "locker.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpacerItem>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

using zvwidgets::codecText;

namespace {

// The static is initialised once, on the first widget built, however many follow. The registered
// names have to match the spelling of the types in the signals, since Qt looks argument types up
// by name.
void registerTypes()
{
    static const bool done = [] {
        qRegisterMetaType<QList<FieldEditPointer>>("QList<FieldEditPointer>");
        qRegisterMetaType<HierarchicalTreeWidget *>("HierarchicalTreeWidget*");
        return true;
    }();
    Q_UNUSED(done)
}

// The text of a field in a change line: the view, with the value in
// parentheses when the view says something else.
QString fieldText(const FieldInfo &field)
{
    const QString value = field.currentValue.toString();
    if (field.currentView.isEmpty())
        return value;
    // A view "Yes" over the value 1 gives "Yes(1)", while equal texts are written once. The
    // two-argument form of arg replaces both places in one pass, so a "%2" inside the view is left
    // as text.
    if (field.currentView != value)
        return QStringLiteral("%1(%2)").arg(field.currentView, value);
    return field.currentView;
}

// Gives null when the pointer is empty or holds another class, which is why the callers check the
// result before using it.
FieldEdit *editOf(const FieldEditPointer &pointer)
{
    return qobject_cast<FieldEdit *>(pointer);
}

} // namespace

// ---- property frame ----------------------------------------------------------------------------

PropertyFrame::PropertyFrame(HierarchicalTreeWidget *_tree, QTreeWidgetItem *_row, FieldEdit *_fieldEdit)
    : tree(_tree), row(_row), fieldEdit(_fieldEdit)
{
    // The editor can change its widgets after it was put into the row; the frame then has to take
    // the new size, or the row would keep the height of the old ones.
    if (fieldEdit)
        connect(fieldEdit.data(), &FieldEdit::widgetsChanged, this, &PropertyFrame::fieldEditWidgetsChanged);
}

PropertyFrame::~PropertyFrame()
{
    tree = nullptr;
    row = nullptr;
    fieldEdit = nullptr;
}

void PropertyFrame::resizeToContents()
{
    if (!fieldEdit || !fieldEdit->widget())
        return;
    // The size travels outwards: from the editor's widget to this frame, then to the row and last
    // to the tree, which lays out its cell widgets again. The hint goes to column 0 because a row
    // is as high as its tallest column asks for.
    const QSize size = fieldEdit->widget()->minimumSize();
    setMinimumSize(size);
    if (row)
        row->setSizeHint(0, size);
    if (tree)
        tree->updateWidgetGeometries();
}

void PropertyFrame::resizeEvent(QResizeEvent *event)
{
    Q_UNUSED(event)
    resizeToContents();
}

void PropertyFrame::fieldEditWidgetsChanged()
{
    resizeToContents();
}

// ---- properties widget: form -------------------------------------------------------------------

PropertiesWidget::PropertiesWidget(QWidget *parent) : QFrame(parent)
{
    // The types are registered before the form exists, so that no signal carrying them can be
    // emitted earlier.
    registerTypes();
    setupForm();
    treeWidget->setColumnWidth(0, 200);
    if (styleHelper) {
        styleHelper->setObjectIcon(refreshButton, QStringLiteral("menu/list_refresh"));
        styleHelper->setObjectIcon(saveButton, QStringLiteral("menu/list_save"));
    }
    // Made after the form, because its signal ends in changed, which writes to the Save button.
    changesChecker = new ChangesChecker();
    connect(changesChecker, QOverload<bool>::of(&ChangesChecker::changed), this, &PropertiesWidget::changed);
    locker = new Locker();
}

PropertiesWidget::~PropertiesWidget()
{
    // The cached editors were given changesChecker when they were made, and clear itself calls it,
    // so this has to run before the checker is deleted.
    clear(true);
    delete locker;
    delete changesChecker;
}

void PropertiesWidget::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PropertiesWidget"));
    resize(500, 300);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setWindowTitle(QStringLiteral("Form"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    // The two bars above the tree share their look.
    auto bar = [this](const char *name) {
        auto *frame = new QFrame(this);
        frame->setObjectName(QLatin1String(name));
        frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
        return frame;
    };
    buttonsFrame = bar("propertiesButtonsFrame");
    auto *buttonsLayout = new QHBoxLayout(buttonsFrame);
    buttonsLayout->setObjectName(QStringLiteral("propertiesButtonsFrameLayout"));
    buttonsLayout->setSpacing(0);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    auto button = [this](const char *name, const char *text, const char *shortcut) {
        auto *toolButton = new QToolButton(buttonsFrame);
        toolButton->setObjectName(QLatin1String(name));
        toolButton->setAutoRaise(true);
        toolButton->setToolTip(codecText(text));
        toolButton->setText(codecText(text));
        toolButton->setShortcut(QKeySequence(QLatin1String(shortcut)));
        return toolButton;
    };
    refreshButton = button("propertiesRefreshToolButton", "Обновить", "Ctrl+R");
    saveButton = button("propertiesSaveToolButton", "Сохранить", "Ctrl+S");
    // The enabled state of this button is also the record of pending changes: haveChanges and
    // checkAndSave read it, and changed sets it. Enabling or disabling it for another reason would
    // raise or drop the question about saving.
    saveButton->setEnabled(false);
    buttonsLayout->addWidget(refreshButton);
    buttonsLayout->addWidget(saveButton);
    buttonsLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    infoFrame = bar("propertiesInfoFrame");
    auto *infoLayout = new QHBoxLayout(infoFrame);
    infoLayout->setObjectName(QStringLiteral("horizontalLayout"));
    infoLayout->setContentsMargins(0, 0, 0, 0);
    objectCaptionLabel = new QLabel(codecText("Объект:"), infoFrame);
    objectCaptionLabel->setObjectName(QStringLiteral("objectCaptionLabel"));
    objectCaptionLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    objectTypeLabel = new QLabel(codecText("Объект не выбран"), infoFrame);
    objectTypeLabel->setObjectName(QStringLiteral("objectTypeLabel"));
    objectTypeLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    objectTypeLabel->setMinimumSize(150, 0);
    objectTypeLabel->setWordWrap(true);
    objectNameLabel = new QLabel(codecText("Объект не выбран"), infoFrame);
    objectNameLabel->setObjectName(QStringLiteral("objectNameLabel"));
    objectNameLabel->setWordWrap(true);
    infoLayout->addWidget(objectCaptionLabel);
    infoLayout->addWidget(objectTypeLabel);
    infoLayout->addWidget(objectNameLabel);

    treeWidget = new HierarchicalTreeWidget(this);
    treeWidget->setObjectName(QStringLiteral("propertiesTreeWidget"));
    treeWidget->setColumnCount(2);
    treeWidget->setHeaderLabels({codecText("Свойство"), codecText("Значение")});
    treeWidget->setRootIsDecorated(true);

    verticalLayout->addWidget(buttonsFrame);
    verticalLayout->addWidget(infoFrame);
    verticalLayout->addWidget(treeWidget);
    // This connects slots of the form on_name_clicked to children with that object name, so it has
    // to come after the buttons are made and named. Renaming a button or its slot alone would
    // leave the button without effect and without a compile error.
    QMetaObject::connectSlotsByName(this);
}

// ---- state -------------------------------------------------------------------------------------

QVariant PropertiesWidget::getObjectId() const
{
    return QVariant::fromValue<quint64>(objectId);
}

QList<FieldEdit *> PropertiesWidget::getFieldEdits() const
{
    return FieldEdit::toFieldEdits(fieldEdits);
}

FieldEdit *PropertiesWidget::getFieldEdit(const QString &fieldMetaAlias) const
{
    for (const FieldEditPointer &pointer : fieldEdits)
        if (FieldEdit *edit = editOf(pointer))
            if (edit->getFieldMetaAlias() == fieldMetaAlias)
                return edit;
    return nullptr;
}

void PropertiesWidget::setForMetaData(bool _forMetaData)
{
    forMetaData = _forMetaData;
}

void PropertiesWidget::changed(bool haveChanges)
{
    saveButton->setEnabled(haveChanges);
}

bool PropertiesWidget::haveChanges()
{
    return saveButton->isEnabled();
}

// ---- selection ---------------------------------------------------------------------------------

void PropertiesWidget::objectSelected(QString _type, DBSerial id, DBSerial parentId, QString _path,
                                      bool isAddedManualy)
{
    // A save that failed keeps the object shown with its pending edits
    // instead of dropping them for the next object.
    if (!checkAndSave(true, false))
        return;
    // Members are assigned only after checkAndSave, since the save works on the object they still
    // describe. Setting type or objectId earlier would write the old edits to the new object.
    fieldsMode = false;
    type = _type;
    objectUnit = objectHelper ? objectHelper->findObjectUnit(type) : ObjectHelper::ObjectUnit();
    objectId = id;
    parentObjectId = parentId;
    path = _path;
    addedManually = isAddedManualy;
    refresh();
}

void PropertiesWidget::objectSelected(QString _type, DBSerial id, QString _name, QString _typeName,
                                      QList<FieldInfo> _fields)
{
    if (!checkAndSave(true, false))
        return;
    // In this mode the fields come from the host and are not read from the database. On saving
    // they go back to it in a signal, together with the type and id kept here.
    fieldsMode = true;
    type = _type;
    objectId = id;
    name = _name;
    typeName = _typeName;
    fields = _fields;
    refresh();
}

void PropertiesWidget::objectSelectFirstProperty()
{
    if (!fieldEdits.isEmpty())
        if (FieldEdit *edit = editOf(fieldEdits.first()))
            edit->setFocus(Qt::TabFocusReason);
}

void PropertiesWidget::objectUnselected()
{
    if (!checkAndSave(true, false))
        return;
    clear(false);
}

void PropertiesWidget::objectDeleted()
{
    // The pending edits are dropped without a question, as there is no object left to store them
    // in. The rows stay on show until another selection or an unselection.
    saveButton->setEnabled(false);
}

void PropertiesWidget::on_propertiesRefreshToolButton_clicked()
{
    // No question is asked here: the values are read again and replace edits that were not saved.
    refresh();
}

void PropertiesWidget::on_propertiesSaveToolButton_clicked()
{
    save();
}

void PropertiesWidget::onWidgetsChanged()
{
    // An editor that has rebuilt its widgets has a new focus widget, which does not carry the
    // filter yet. Without this the editor would no longer be told of focus changes. Installing the
    // filter again on the same widget does not make it run twice.
    auto *edit = qobject_cast<FieldEdit *>(sender());
    if (edit && edit->focusWidget())
        edit->focusWidget()->installEventFilter(this);
}

bool PropertiesWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const int reason = static_cast<QFocusEvent *>(event)->reason();
        // The events belong to the inner widget of an editor, so the editor is found by comparing
        // its focus widget with the watched one and is told the reason itself. The event still
        // goes on to QFrame afterwards.
        for (const FieldEditPointer &pointer : qAsConst(fieldEdits)) {
            FieldEdit *edit = editOf(pointer);
            if (edit && edit->focusWidget() == watched) {
                if (event->type() == QEvent::FocusIn)
                    edit->setFocusIn(reason);
                else
                    edit->setFocusOut(reason);
                break;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- refresh and clear -------------------------------------------------------------------------

ObjectDataUnit *PropertiesWidget::metaDataUnit()
{
    // A unit obtained here has to be given back with deleteObjectDataUnit, as refresh and saveUnit
    // both do. Null means there is no helper to make one, and the callers check for it.
    if (!objectDataHelper)
        return nullptr;
    return objectDataHelper->getMetaDataUnit(ObjectHelper::ObjectInfo(objectUnit.purpose, objectId, 0),
                                             ObjectHelper::ObjectInfo(QStringLiteral("*"), parentObjectId, 0),
                                             ObjectHelper::ObjectInfo());
}

void PropertiesWidget::clear(bool full)
{
    changesChecker->clear();
    // The checker is switched off before the rows are touched, so that taking the form apart does
    // not count as an edit. refresh switches it on again as its last step.
    changesChecker->setActive(false);
    if (full) {
        for (const auto &purposeEntries : qAsConst(editCache))
            for (const CacheEntry &entry : purposeEntries)
                delete entry.fieldEdit;
        // The cache also points to tree rows, which treeWidget->clear() deletes below, so a full
        // clear has to empty both. A partial clear keeps both and only hides the rows, and refresh
        // shows again those that the next object uses.
        editCache.clear();
    }
    fieldEdits.clear();
    if (full) {
        treeWidget->clear();
    } else {
        // Two levels are enough, because refresh puts property rows either at the top or directly
        // under a group row.
        for (int i = 0; i < treeWidget->topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = treeWidget->topLevelItem(i);
            top->setHidden(true);
            for (int j = 0; j < top->childCount(); ++j)
                top->child(j)->setHidden(true);
        }
    }
    objectTypeLabel->setText(codecText("Объект не выбран"));
    objectNameLabel->setText(codecText("Объект не выбран"));
    buttonsFrame->setEnabled(false);
    changesChecker->setChanged(false);
}

void PropertiesWidget::refresh()
{
    clear(false);
    QList<FieldInfo> list;
    if (fieldsMode) {
        list = fields;
        objectTypeLabel->setText(typeName);
        objectNameLabel->setText(name);
        // With both captions empty the bar disappears, and checkAndSave then leaves the object's
        // name out of its question.
        infoFrame->setVisible(!typeName.isEmpty() || !name.isEmpty());
    } else {
        dataUnit = metaDataUnit();
        if (dataUnit) {
            dataUnit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
            list = dataUnit->getObjectFieldsWithValues(0);
            // Kept as the values the database held when the form was filled, before an editor or
            // the host could alter them. saveUnit compares them with a fresh reading to find
            // changes made by another session.
            readFields = list;
            // The unit is needed only for the reading. A save makes a new one, so none is held
            // while the user edits.
            objectDataHelper->deleteObjectDataUnit(dataUnit, false, true);
            dataUnit = nullptr;
        }
        if (!objectUnit.isEmpty() && objectHelper) {
            objectTypeLabel->setText(objectHelper->fillCaption(objectUnit.purpose));
            objectNameLabel->setText(objectHelper->fillObjectCaption(
                ObjectHelper::ObjectInfo(objectUnit.purpose, objectId, 0), true, DBUtils::defaultConnectionName));
        }
    }

    // Editors are kept per purpose and field alias, so going from one object to another of the
    // same purpose reuses the rows. The reference matters: the entries inserted below have to land
    // in editCache itself, and an unknown purpose gets an empty map here.
    QMap<QString, CacheEntry> &cache = editCache[objectUnit.purpose];
    // The field is copied on purpose, as the host's properties are added to it below while the
    // list stays as it was read.
    for (FieldInfo field : qAsConst(list)) {
        CacheEntry entry;
        if (cache.contains(field.fieldMetaAlias)) {
            entry = cache.value(field.fieldMetaAlias);
        } else {
            FieldEdit *made = nullptr;
            // The host is asked first and answers through the last argument, so a slot has to be
            // connected directly to be of use. If it leaves the pointer null, the standard editor
            // is made. The editors passed along are those of the fields before this one.
            emit createPropertiesEdit(objectUnit, field, fieldEdits, changesChecker, treeWidget, &made);
            if (!made)
                made = FieldEditCreator::createFieldEdit(field, changesChecker, treeWidget, false);
            entry.fieldEdit = made;
            if (made && field.fieldType.fieldKind != QLatin1String("viewfield") && made->widget()) {
                // Group rows are shared by caption, including hidden ones left by another purpose.
                // Rows of ungrouped properties show their caption in a label and have no text of
                // their own, so they are not mistaken for a group. An empty group ends the loop at
                // once and the property goes to the top level.
                for (int i = 0; i < treeWidget->topLevelItemCount() && !field.group.isEmpty(); ++i)
                    if (treeWidget->topLevelItem(i)->text(0) == field.group) {
                        entry.groupRow = treeWidget->topLevelItem(i);
                        break;
                    }
                if (!entry.groupRow && !field.group.isEmpty()) {
                    entry.groupRow = new QTreeWidgetItem(treeWidget);
                    entry.groupRow->setText(0, field.group);
                }
                entry.propertyRow =
                    entry.groupRow ? new QTreeWidgetItem(entry.groupRow) : new QTreeWidgetItem(treeWidget);
                // The row itself can be neither selected nor edited; input goes to the editor
                // placed in column 1.
                entry.propertyRow->setFlags(Qt::NoItemFlags);
                auto *label = new PropertyLabel(treeWidget, entry.propertyRow, QStringLiteral("%1:").arg(field.comment));
                if (field.properties.contains(QStringLiteral("hs"))) {
                    FieldEdit *linked = nullptr;
                    if (field.properties.contains(QStringLiteral("hsle"))) {
                        const QString linkedAlias = field.properties.value(QStringLiteral("hsle")).toString();
                        // Only editors already added are searched, so the linked field has to come
                        // before this one in the list. Otherwise linked stays null and the button
                        // is made without it.
                        for (const FieldEditPointer &pointer : qAsConst(fieldEdits)) {
                            FieldEdit *edit = editOf(pointer);
                            if (edit && edit->getFieldMetaAlias() == linkedAlias) {
                                linked = edit;
                                break;
                            }
                        }
                    }
                    label->createHelpButton(field.properties.value(QStringLiteral("hs")).toString(), linked,
                                            field.properties.value(QStringLiteral("hslq")).toString());
                }
                label->resizeToContents();
                treeWidget->setItemWidget(entry.propertyRow, 0, label);
                entry.propertyRow->setToolTip(0, field.description);
                auto *frame = new PropertyFrame(treeWidget, entry.propertyRow, made);
                frame->setObjectName(QStringLiteral("propertiesTreeWidgetFrame"));
                frame->setFrameShape(QFrame::NoFrame);
                frame->setFrameShadow(QFrame::Plain);
                frame->setLineWidth(0);
                frame->setMinimumSize(made->widget()->minimumSize());
                auto *frameLayout = new QHBoxLayout(frame);
                frameLayout->setContentsMargins(0, 0, 0, 0);
                frameLayout->setSpacing(0);
                frameLayout->setAlignment(Qt::Alignment(5));
                made->widget()->setParent(frame);
                frameLayout->addWidget(made->widget());
                treeWidget->setItemWidget(entry.propertyRow, 1, frame);
            }
            // An editor without a row (a view field) keeps its widget out of
            // sight: made on the tree, it would lie over the header.
            if (made && !entry.propertyRow && made->widget())
                made->widget()->hide();
            // An entry is stored even when no editor could be made, so the next refresh does not
            // try again for that field.
            cache.insert(field.fieldMetaAlias, entry);
        }

        // From here on new and cached editors are treated alike. A cached one still carries the
        // ids and the value of the object shown before, so all of them are set on each refresh.
        if (FieldEdit *edit = entry.fieldEdit) {
            if (!fieldsMode || forMetaData)
                edit->addProperty(QStringLiteral("forMetaData"), true);
            edit->addProperty(QStringLiteral("resetAdditionalSelection"), true);
            edit->addProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId));
            edit->addProperty(QStringLiteral("parentObjectId"), QVariant::fromValue<quint64>(parentObjectId));
            if (edit->focusWidget())
                edit->focusWidget()->installEventFilter(this);
            // A cached editor passes here on every refresh. Without the unique connection the slot
            // would run once more for each object shown.
            connect(edit, &FieldEdit::widgetsChanged, this, &PropertiesWidget::onWidgetsChanged, Qt::UniqueConnection);
            QVariantMap extra;
            emit getPropertiesEditProperties(objectUnit, field, objectId, parentObjectId, extra);
            // The host's entries win over the field's own of the same key.
            for (auto it = extra.cbegin(); it != extra.cend(); ++it)
                field.properties.insert(it.key(), it.value());
            // Checking is off while the value is put in, so that loading is not taken for an edit
            // by the user. The earlier state is put back instead of plain true, since an editor
            // may have had checking disabled already.
            const bool checking = edit->isCheckingEnabled();
            edit->setCheckingEnabled(false);
            edit->setField(field);
            edit->setCheckingEnabled(checking);
            fieldEdits.append(edit);
        }
        if (entry.propertyRow) {
            if (auto *label = qobject_cast<PropertyLabel *>(treeWidget->itemWidget(entry.propertyRow, 0))) {
                // The label may still show the icon of the object before, so it is hidden first
                // and shown only if this field names one.
                label->setIconVisible(false);
                const QString icon = field.properties.value(QStringLiteral("propertiesWidgetPropertyLabelIcon")).toString();
                if (!icon.isEmpty()) {
                    label->createIcon(icon);
                    label->setIconVisible(true);
                }
            }
            entry.propertyRow->setHidden(false);
        }
        if (entry.groupRow)
            entry.groupRow->setHidden(false);
    }

    // Linking needs a second pass, because a parent field may stand after its dependent one in the
    // list. A parent that is not on the form leaves the editor unlinked.
    for (const FieldEditPointer &pointer : qAsConst(fieldEdits)) {
        FieldEdit *edit = editOf(pointer);
        if (!edit)
            continue;
        const QString parentAlias = edit->getField().linkedFieldMetaAlias;
        if (parentAlias.isEmpty())
            continue;
        for (const FieldEditPointer &other : qAsConst(fieldEdits)) {
            FieldEdit *parent = editOf(other);
            if (parent && parent->getFieldMetaAlias() == parentAlias) {
                edit->linkWithParentFieldEdit(parent, !addedManually);
                break;
            }
        }
    }

    // Taken from the editors after linking, not from the list read, because an editor may hand a
    // value back in another form than it was given. saveUnit compares against these to tell what
    // the user changed, so a converted value alone does not count as an edit.
    loadedFields.clear();
    for (const FieldEditPointer &pointer : qAsConst(fieldEdits))
        if (FieldEdit *edit = editOf(pointer))
            loadedFields.append(edit->getField());

    treeWidget->updateWidgetGeometries();
    treeWidget->expandAll();
    buttonsFrame->setEnabled(true);
    // The flag is reset before the checker is switched on, so the form starts with no pending
    // changes whatever the filling did.
    changesChecker->setChanged(false);
    changesChecker->setActive(true);
}

// ---- saving ------------------------------------------------------------------------------------

bool PropertiesWidget::checkAndSave(bool showQuestion, bool canCancel)
{
    // True tells the caller it may go on to another object: nothing was pending, the edits were
    // dropped, or they were saved. False means that the present object has to stay.
    if (!saveButton->isEnabled())
        return true;
    QString objectText;
    if (infoFrame->isVisible())
        objectText = QStringLiteral(" <b>%1</b>: <b>%2</b>").arg(objectTypeLabel->text(), objectNameLabel->text());
    if (showQuestion && systemUtils) {
        const QString question = codecText("Сохранить изменения свойств объекта%1?").arg(objectText);
        if (canCancel) {
            // The answer is the index of the button: 0 saves, 1 drops the edits, 2 cancels.
            // Cancelling returns false with the edits still pending.
            const int answer = systemUtils->showQuestionMessage(
                question, {codecText("Да#default"), codecText("Нет"), codecText("Отмена#escape")}, 0);
            if (answer == 1) {
                saveButton->setEnabled(false);
                return true;
            }
            if (answer == 2)
                return false;
        } else {
            // The answers are numbered differently from the dialog above: here 0 drops the edits
            // and any other answer goes on to the save.
            const int answer = systemUtils->showQuestionMessage(
                question, codecText("При выборе варианта \"Нет\" внесённые изменения не будут сохранены."),
                QString(), QString(), QStringList(), 0, 4, true);
            if (answer == 0) {
                // Disabling the button is enough to drop the edits: the callers go on to refresh
                // or clear, which reset the checker and the editors.
                saveButton->setEnabled(false);
                return true;
            }
        }
    }
    // The save's own outcome: a failed save keeps the changes pending and
    // says so, instead of passing for a success.
    return save();
}

bool PropertiesWidget::save()
{
    if (fieldsMode) {
        // Nothing is written to the database in this mode, so it cannot fail here; storing the
        // fields is left to the receiver of the signal.
        saveFields();
        return true;
    }
    return saveUnit();
}

void PropertiesWidget::saveFields()
{
    // The editors are read between prepareEdits and cleanEdits, so the preparation has to come
    // before the first getField.
    FieldEdit::prepareEdits(fieldEdits);
    QList<FieldInfo> edited;
    for (const FieldEditPointer &pointer : qAsConst(fieldEdits))
        if (FieldEdit *edit = editOf(pointer))
            edited.append(edit->getField());
    FieldEdit::cleanEdits(fieldEdits);
    // The changes are marked as saved before the signal goes out, so a host that selects another
    // object in its slot is not asked to save the same edits.
    changesChecker->setChanged(false);
    emit propertiesChanged(type, objectId, edited);
}

QStringList PropertiesWidget::changeLines(const QList<FieldInfo> &before, const QList<FieldInfo> &after)
{
    QStringList lines;
    for (const FieldInfo &saved : after) {
        for (const FieldInfo &old : before) {
            if (old.fieldMetaAlias != saved.fieldMetaAlias)
                continue;
            // A field "Width" going from 10 to 20 gives the line "Width: 10 на 20". Fields are
            // matched by alias and come out in the order of the saved list; one that is missing
            // from the earlier list gives no line.
            if (old.currentView != saved.currentView || old.currentValue != saved.currentValue)
                lines.append(codecText("%1: %2 на %3").arg(old.comment, fieldText(old), fieldText(saved)));
            break;
        }
    }
    return lines;
}

bool PropertiesWidget::saveUnit()
{
    if (!objectDataHelper || !systemUtils)
        return false;
    dataUnit = metaDataUnit();
    if (!dataUnit) {
        systemUtils->showErrorMessage(codecText("Сохранение не выполнено"), codecText("Модуль данных объекта не найден"),
                                      QString(), QString(), 0, 3);
        return false;
    }
    ObjectDataUnit *unit = dataUnit;
    // Every way out after this point has to call release, which gives the unit back and empties
    // the member. The pointer is captured by value, so the right unit is released whatever
    // dataUnit holds by then.
    auto release = [this, unit]() {
        objectDataHelper->deleteObjectDataUnit(unit, false, true);
        dataUnit = nullptr;
    };
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    // The wait comes before the transaction is started, so giving up here leaves nothing to roll
    // back.
    if (!locker->waitUnlockDB()) {
        release();
        return false;
    }
    const QString connection = DBUtils::defaultConnectionName;
    dbUtils->startTransaction(connection);
    const ObjectHelper::ObjectInfo info = unit->getObjectInfo();
    // The caption and alias are read before anything is written, because the log entry sets them
    // beside the new ones and the update may change both.
    const QString oldCaption = objectHelper->fillObjectCaption(info, false, connection);
    const QString oldAlias = objectHelper->fillObjectAlias(info, ObjectHelper::ObjectInfo(), false, connection);
    FieldEdit::prepareEdits(fieldEdits);
    // Only the properties the user changed are written: the others keep
    // what the unit has just read, another session's change included. A
    // property the user changed that another session changed too since it
    // was read is not written over the other's value.
    const auto valueIn = [](const QList<FieldInfo> &fields, const QString &alias, bool *found) {
        for (const FieldInfo &field : fields) {
            if (field.fieldMetaAlias == alias) {
                *found = true;
                return field.currentValue;
            }
        }
        *found = false;
        return QVariant();
    };
    // Read before any edit is put into the unit. It serves twice: to find changes of other
    // sessions, and later as the earlier side of the log's change lines.
    const QList<FieldInfo> current = unit->getObjectFieldsWithValues(0);
    QStringList unfilled;
    QStringList changedMeanwhile;
    for (const FieldEditPointer &pointer : qAsConst(fieldEdits)) {
        FieldEdit *edit = editOf(pointer);
        if (!edit)
            continue;
        const FieldInfo field = edit->getField();
        // A value of spaces alone counts as empty. The loop goes on after a failure, so that one
        // message can name all the fields to be filled in.
        if (field.linkedFieldFormula == QLatin1String("camel") && field.currentValue.toString().trimmed().isEmpty()) {
            unfilled.append(field.comment);
            continue;
        }
        bool loaded = false;
        const QVariant loadedValue = valueIn(loadedFields, field.fieldMetaAlias, &loaded);
        // A field that is missing from loadedFields counts as changed, since there is nothing to
        // compare it with.
        if (loaded && loadedValue == field.currentValue)
            continue;
        bool read = false;
        bool now = false;
        const QVariant readValue = valueIn(readFields, field.fieldMetaAlias, &read);
        const QVariant nowValue = valueIn(current, field.fieldMetaAlias, &now);
        // If 10 was read and the user typed 20, the edit is written while the database still holds
        // 10. If it holds 15 by now, the field is reported instead. It is reported as well when
        // the other session also stored 20, because the typed value is not compared. A field
        // absent from either reading is not checked.
        if (read && now && readValue != nowValue) {
            changedMeanwhile.append(field.comment);
            continue;
        }
        unit->setObjectDataField(field.fieldMetaAlias, objectDataHelper->makeDataField(field), 0, false);
    }
    if (unfilled.isEmpty() && !changedMeanwhile.isEmpty()) {
        // The rollback comes before the message, so the transaction does not stay open while the
        // dialog waits for the user.
        dbUtils->rollbackTransaction(connection);
        systemUtils->showWarningMessage(
            codecText("Сохранение не выполнено"),
            codecText("После чтения свойств их изменил другой сеанс:\n %1\nОбновите свойства и внесите изменения снова.")
                .arg(changedMeanwhile.join(QStringLiteral(",\n "))),
            QString(), QString(), 0);
        release();
        return false;
    }
    if (!unfilled.isEmpty()) {
        dbUtils->rollbackTransaction(connection);
        systemUtils->showWarningMessage(codecText("Сохранение не выполнено"),
                                        codecText("Ошибка заполнения свойств:\n %1").arg(unfilled.join(QStringLiteral(",\n "))),
                                        QString(), QString(), 0);
        release();
        return false;
    }

    // Read back from the unit after the edits went in, so the list holds the user's changes
    // together with the fresh values of all other fields.
    const QList<FieldInfo> saved = unit->getObjectFieldsWithValues(0);
    const QString logQuery =
        objectHelper->setTemplatesToQuery(dataHelper ? dataHelper->findDataUnit(objectUnit.purpose).updateQuery : QString());
    QueryBindValueList logBinds;
    // These binds go only to the log entry, next to the query text; the update itself takes the
    // saved list. Calculated fields are left out.
    for (const FieldInfo &field : objectDataHelper->makeFieldsForDB(saved)) {
        if (field.calcField)
            continue;
        logBinds.append(QueryBindValue(
            field.fieldName,
            FieldInfo::convertFieldValueForBind(field.currentValue, field,
                                                objectHelper->getTypeEditTypeByAlias(field.currentType)),
            QueryBindValue::Default));
    }
    const ObjectOperationResult result = objectDataHelper->updateObject(objectUnit.purpose, objectId, saved, true);
    if (result.result != QLatin1String("SUCCESS")) {
        dbUtils->rollbackTransaction(connection);
        systemUtils->showErrorMessage(codecText("Сохранение не произведено"),
                                      codecText("Возможно не задана функция сохранения свойств объекта"), QString(),
                                      QString(), 0, 3);
        release();
        return false;
    }
    if (!dbUtils->commitTransaction(connection)) {
        // Refused at commit (a deferred check): nothing is stored, the edits
        // stay pending and nothing is logged.
        if (dbUtils->isHaveTransaction(connection))
            dbUtils->rollbackTransaction(connection);
        systemUtils->showErrorMessage(codecText("Сохранение не произведено"),
                                      codecText("Не удалось зафиксировать изменения в базе данных"), QString(),
                                      QString(), 0, 3);
        release();
        return false;
    }
    // Reached only after the commit, so each failure above leaves the Save button enabled and the
    // edits in place for another try.
    FieldEdit::cleanEdits(fieldEdits);
    changesChecker->setChanged(false);
    // What this save changed: the values just before it against the saved.
    const QStringList lines = changeLines(current, saved);
    const QString fieldName = objectHelper->fillObjectFieldName(info, true, connection);
    const QString tableName = objectHelper->fillObjectTableName(info, true, connection);
    const QString newAlias = objectHelper->fillObjectAlias(info, ObjectHelper::ObjectInfo(), true, connection);
    const QString newCaption = objectHelper->fillObjectCaption(info, true, connection);
    const QString uuid = objectHelper->fillObjectUuid(info, true, connection);
    objectDataHelper->writeToSystemLog(codecText("Изменение"), path, uuid, oldCaption, oldAlias, newCaption, newAlias,
                                       tableName, fieldName, lines.join(QLatin1Char('\n')), logQuery, logBinds);
    // Both baselines move on to what is now stored. Otherwise a second save without a refresh
    // would find the user's own first change in the database: after 10 was saved as 20, a new edit
    // to 30 would compare the old reading 10 with 20 and be refused as another session's.
    loadedFields = saved;
    readFields = saved;
    // The unit is released before the signal, because a slot may select an object or refresh this
    // widget, which sets dataUnit anew.
    release();
    emit propertiesChanged();
    return true;
}

