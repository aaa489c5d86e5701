/*
 * Runs the in-cell editors of a table row that is being edited. createEditor puts a frame into a
 * cell and registers the editor built there under the cell's field key; setEditorData and
 * setModelData then look it up by that key to move values between the model and the editor. An
 * editor with a large body stays hidden in the cell behind a label, and a second editor of the
 * same field works on a draft in a pop-up window. The event filter handles Tab between cells,
 * focus and the opening and placing of pop-ups. A row edit ends in commitChanges, which has the
 * view store or revert the cells before it empties the registries.
 */
#include "fielddelegate.h"

#include "fieldshelper.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "datahelper.h"
#include "guihelper.h"
#include "log.h"
#include "notificationwidget.h"
#include "objecthelper.h"
#include "stylehelper.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace FieldCellRoles;

namespace {

// No pointers to these parts are kept: paint, the event filter and the pop-up slots find them
// again by object name. A part renamed in one place only would no longer be found, and its lookup
// would give null without a message.
const QString frameName = QStringLiteral("directEditFrame");
const QString popupName = QStringLiteral("frameBigEditor");
const QString maskName = QStringLiteral("containerFrameLabelMask");
const QString editButtonName = QStringLiteral("editIconButton");

QToolButton *popupButton(QWidget *parent, const QString &name, const QString &toolTip, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(toolTip);
    button->setMinimumSize(24, 24);
    // Without the style helper the button has no icon, but it keeps its tooltip and still works.
    if (styleHelper)
        button->setIcon(styleHelper->getIcon(icon));
    button->setCursor(Qt::ArrowCursor);
    button->setAutoRaise(true);
    return button;
}

} // namespace

FieldDelegate::FieldDelegate(QObject *parent) : HierarchicalDelegate(parent), savedField(QString(), QVariant(), QString(), QString())
{
    // One checker serves all editors of the row and reports to fieldChanged. It gets no parent, so
    // the destructor has to delete it. The connection is made from signature texts, so a changed
    // parameter list shows up only at run time, as a failed connect.
    changesChecker = new ChangesChecker();
    connect(changesChecker, SIGNAL(changed(bool,QString,QString)), this, SLOT(fieldChanged(bool,QString,QString)));
}

FieldDelegate::~FieldDelegate()
{
    delete changesChecker;
}

void FieldDelegate::setRootWidget(ObjectWidget *widget)
{
    // Editors take the root widget while they are being built in makeEditorFor and buildBigEditor.
    // Editors that already exist are not updated, so it has to be set before the row's editors are
    // opened.
    rootWidget = widget;
}

FieldEdit *FieldDelegate::getFieldEdit(const QModelIndex &index) const
{
    if (!index.isValid() || !index.model())
        return nullptr;
    // The lookup goes by field key alone, without the row. An unknown key and an editor that has
    // since been destroyed both answer null.
    return fieldEdits.value(index.data(FieldKeyRole).toString()).data();
}

QList<FieldEdit *> FieldDelegate::getFieldEdits() const
{
    // The registry holds guarded pointers, as an editor can be destroyed together with its cell's
    // frame. Dead entries are left out, so callers need not test the pointers they get.
    QList<FieldEdit *> result;
    for (const QPointer<FieldEdit> &edit : fieldEdits)
        if (edit)
            result.append(edit.data());
    return result;
}

QList<QString> FieldDelegate::getFieldInfoPointers() const
{
    // A key stays here after its editor has been destroyed, so a listed key does not promise that
    // getFieldEdit finds an editor.
    return fieldEdits.keys();
}

QList<FieldEdit *> FieldDelegate::getDirectFieldEdits() const
{
    // Dead entries are skipped, so a position in this list may differ from the position in
    // directFieldEdits. With the second of three editors gone, the third is at 1 here and at 2
    // there.
    QList<FieldEdit *> result;
    for (const QPointer<FieldEdit> &edit : directFieldEdits)
        if (edit)
            result.append(edit.data());
    return result;
}

// ---- editors ------------------------------------------------------------------------------------------

void FieldDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const QWidget *editor = view ? view->indexWidget(index) : nullptr;
    // Only a visible frame made by createEditor changes the painting; a cell with a hidden or
    // foreign widget is drawn in the usual way.
    if (!editor || editor->objectName() != frameName || editor->isHidden()) {
        HierarchicalDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem background(option);
    // initStyleOption fills in the cell's text, icon and check mark, so they can only be cleared
    // after it. What is left is the background with the selection, and the cell's own text does
    // not show around or through the editor.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration
                             | QStyleOptionViewItem::HasCheckIndicator);
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
}

QWidget *FieldDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (!index.isValid() || !index.model())
        return nullptr;
    auto *frame = new QFrame(parent);
    frame->setObjectName(frameName);
    frame->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignHCenter);
    // On success the frame already contains the editor. Otherwise a read-only line shows the
    // cell's text, so the row looks complete even where a field has no editor.
    if (makeEditorFor(index, frame))
        return frame;
    auto *placeholder = new AdvancedLineEdit(frame);
    placeholder->setReadOnly(true);
    placeholder->setFocusPolicy(Qt::NoFocus);
    // Registered by frame and not by field key, because the frame is what the view hands back to
    // setEditorData and setModelData.
    placeholders.insert(frame, placeholder);
    layout->addWidget(placeholder);
    return frame;
}

// Builds and registers the editor of one cell; null when the field is not in the cache or the
// creator makes no editor for it. The method is const because createEditor is, yet it fills the
// registries.
FieldEdit *FieldDelegate::makeEditorFor(const QModelIndex &index, QFrame *frame) const
{
    const QString key = index.data(FieldKeyRole).toString();
    if (!dataHelper || !dataHelper->fieldsCache.contains(key))
        return nullptr;
    FieldInfo field = dataHelper->fieldsCache.value(key);
    const QString kind = field.fieldType.fieldKind;
    // The platform fills a system field (a line's link to its owner): shown,
    // never typed into, as the save would not take what was typed.
    if (kind == QLatin1String("readonlyfield") || kind == QLatin1String("readonlyeditfield")
        || kind == QLatin1String("system"))
        field.editable = false;
    const QString typeAlias = index.data(ValueTypeRole).toString();
    // The row's own value type is worked into the field before the creator sees it, so that the
    // editor is made for the field as this row has it.
    field = FieldsHelper::fieldOfRowType(field, typeAlias);
    FieldEdit *fieldEdit = FieldEditCreator::createFieldEdit(field, changesChecker, frame, false);
    if (!fieldEdit)
        return nullptr;
    fieldEdit->setRootWidget(rootWidget.data());
    // A persistent index follows its cell when rows are inserted or removed above it. refusedCells
    // and setFocusOnFieldEdit read it back from this property, so its name and type must stay the
    // same in all places.
    fieldEdit->setProperty("index", QVariant::fromValue(QPersistentModelIndex(index)));
    fieldEdit->setField(field);
    if (QWidget *focus = fieldEdit->focusWidget())
        focus->installEventFilter(const_cast<FieldDelegate *>(this));
    // An editor may replace its widgets later, and a new focus widget has no filter yet;
    // onWidgetsChanged installs one, else Tab and focus events of that cell would be missed.
    connect(fieldEdit, SIGNAL(widgetsChanged()), this, SLOT(onWidgetsChanged()));
    fieldEdits.insert(key, fieldEdit);
    // Only the small editors enter directFieldEdits, the list that Tab walks through. Those with a
    // pop-up are left out of it and are opened by mouse or button.
    if (fieldEdit->isBigEditor()) {
        buildBigEditor(fieldEdit, field, index, frame);
    } else {
        directFieldEdits.append(fieldEdit);
        if (fieldEdit->widget())
            frame->layout()->addWidget(fieldEdit->widget());
    }
    // The checker runs from the first editor made until commitChanges switches it off.
    changesChecker->setActive(true);
    return fieldEdit;
}

// Sets up two editors for one field. The hidden one, "fieldEdit", holds the accepted value that
// setModelData later reads; the other, "fieldEditEdit", holds the draft in the pop-up. Accepting
// copies the draft to the first, cancelling puts the former value back into the second.
void FieldDelegate::buildBigEditor(FieldEdit *fieldEdit, const FieldInfo &field, const QModelIndex &index,
                                   QFrame *frame) const
{
    auto *self = const_cast<FieldDelegate *>(this);
    fieldEdit->setObjectName(QStringLiteral("fieldEdit"));
    if (fieldEdit->widget()) {
        frame->layout()->addWidget(fieldEdit->widget());
        fieldEdit->widget()->hide();
    }
    FieldEdit *popupEdit = FieldEditCreator::createFieldEdit(field, changesChecker, frame, false);
    if (popupEdit) {
        popupEdit->setObjectName(QStringLiteral("fieldEditEdit"));
        popupEdit->setRootWidget(rootWidget.data());
        popupEdit->setProperty("index", QVariant::fromValue(QPersistentModelIndex(index)));
        popupEdit->setField(field);
        // Gives the event filter the Resize events of the draft editor's widget, from which the
        // pop-up takes its size.
        if (popupEdit->widget())
            popupEdit->widget()->installEventFilter(self);
        // The draft editor goes only into this list and not into fieldEdits, so a draft that was
        // not accepted is never what setModelData writes.
        bigFieldEdits.append(popupEdit);
    }
    // The frame's mouse presses open the pop-up, and its moves and resizes make the pop-up follow.
    frame->installEventFilter(self);

    auto *mask = new QLabel(frame);
    mask->setObjectName(maskName);
    mask->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mask->setMargin(3);
    mask->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mask->setEnabled(field.editable);
    auto *maskLayout = new QHBoxLayout(mask);
    maskLayout->setContentsMargins(0, 0, 0, 0);
    maskLayout->setSpacing(0);
    maskLayout->setAlignment(Qt::AlignRight | Qt::AlignHCenter);
    mask->setText(index.data(Qt::EditRole).toString());

    auto *editButton = new QToolButton(mask);
    editButton->setObjectName(editButtonName);
    editButton->setToolTip(QStringLiteral("Редактировать"));
    editButton->setMinimumSize(24, 24);
    editButton->setAutoFillBackground(true);
    if (styleHelper)
        editButton->setIcon(styleHelper->getIcon(QStringLiteral("menu/link_show_list")));
    // The checked state shows that the pop-up is open. A click toggles it by itself, so the slots
    // set it again to match the pop-up.
    editButton->setCheckable(true);
    editButton->setEnabled(field.editable);
    connect(editButton, SIGNAL(clicked()), this, SLOT(onEditIconButton()));

    // The window flags make the pop-up a window of its own, while the frame stays its parent:
    // findChild on the frame still reaches it, and it is destroyed with the frame. Being
    // application modal, it keeps the other cells from input while it is open, which suits the
    // single savedField that all pop-ups share.
    auto *popup = new QFrame(frame, Qt::SplashScreen | Qt::FramelessWindowHint);
    popup->setObjectName(popupName);
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setFrameShadow(QFrame::Raised);
    popup->setWindowModality(Qt::ApplicationModal);
    auto *popupLayout = new QVBoxLayout(popup);
    popupLayout->setObjectName(QStringLiteral("layoutFrameBigEditor"));
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->setSpacing(0);
    auto *buttonRow = new QFrame(popup);
    buttonRow->setObjectName(QStringLiteral("buttonFrameBigEditor"));
    buttonRow->setMinimumSize(50, 25);
    buttonRow->setMaximumHeight(25);
    auto *buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(5, 5, 5, 5);
    buttonLayout->setSpacing(5);
    QToolButton *accept = popupButton(buttonRow, QStringLiteral("editOkBigEditButton"),
                                      QStringLiteral("Подтверждение изменений"), QStringLiteral("menu/select_accept"));
    QToolButton *cancel = popupButton(buttonRow, QStringLiteral("editNoBigEditButton"),
                                      QStringLiteral("Отмена изменений"), QStringLiteral("menu/select_reject"));
    connect(accept, SIGNAL(clicked()), this, SLOT(editOkBigEditButtonSlot()));
    connect(cancel, SIGNAL(clicked()), this, SLOT(editNoBigEditButtonSlot()));
    buttonLayout->addWidget(accept, 0, Qt::AlignVCenter);
    buttonLayout->addWidget(cancel, 0, Qt::AlignRight | Qt::AlignVCenter);
    buttonLayout->addStretch();

    frame->layout()->addWidget(mask);
    maskLayout->addWidget(editButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    popupLayout->addWidget(buttonRow);
    if (popupEdit && popupEdit->widget()) {
        // The layout makes the pop-up the parent of the editor's widget. qualifies, the event
        // filter and cancelOpenPopups climb from widget to pop-up to frame, so another container
        // put in between would break all of them.
        popupLayout->addWidget(popupEdit->widget());
        popupEdit->widget()->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
        connect(popupEdit, SIGNAL(widgetsChanged()), this, SLOT(fieldEditBigEditWidgetsChanged()));
    }
    popup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    // The width comes from the size hint; a height of 0 leaves the height to the minimum the
    // layout needs.
    popup->resize(popup->sizeHint().width(), 0);
    popup->hide();
}

void FieldDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    HierarchicalDelegate::updateEditorGeometry(editor, option, index);
    if (!editor)
        return;
    // The editor overlaps its cell by 3 pixels on either side.
    const QRect rect = editor->geometry();
    // A cell at x 100 with a width of 80 gets an editor at x 97 with a width of 86, so it ends at
    // 183 instead of 180.
    editor->setGeometry(rect.x() - 3, rect.y(), rect.width() + 6, rect.height());
}

// Stops the checker's waiting timers for an editor whose value was just set by the program. It
// must follow setField directly, as a timer that has run out has already reported a change.
void FieldDelegate::dropPendingChanges(FieldEdit *fieldEdit) const
{
    if (!changesChecker || !fieldEdit)
        return;
    QList<QWidget *> widgets = fieldEdit->widgets();
    widgets << fieldEdit->widget() << fieldEdit->focusWidget();
    // The timer may belong to an inner widget that the editor does not list, so all children are
    // taken in as well. The list can therefore hold a widget twice or a null; nulls are skipped
    // below.
    if (QWidget *widget = fieldEdit->widget())
        widgets << widget->findChildren<QWidget *>();
    for (QWidget *widget : qAsConst(widgets))
        if (widget)
            changesChecker->stopObjectChangeTimerTimeout(widget);
}

void FieldDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (!index.isValid() || !index.model())
        return;
    const QString key = index.data(FieldKeyRole).toString();
    FieldEdit *fieldEdit = fieldEdits.value(key).data();
    if (fieldEdit) {
        // Carries only what changes from row to row: value, shown text, type and validity. The
        // full field, with its key and kind, was given to the editor in makeEditorFor.
        FieldInfo field{QString(), QVariant(), QString(), QString()};
        field.currentValue = index.data(ValueRole);
        field.currentView = index.data(Qt::EditRole).toString();
        field.currentType = index.data(ValueTypeRole).toString();
        field.valid = index.data(ValidRole).toBool();
        ZV_LOG(Log::ObjectsData) << "FieldDelegate::Set editor data of" << key << field.currentView << "value"
                                 << field.currentValue << "type" << field.currentType;
        fieldEdit->setField(field);
        // The cell's own value is no edit: a line edit's text reaches the
        // changes checker on its timer, after this call, and would report
        // the row changed before anyone typed.
        dropPendingChanges(fieldEdit);
        if (!field.currentView.isEmpty() && fieldEdit->parent())
            if (auto *mask = fieldEdit->parent()->findChild<QLabel *>(maskName))
                mask->setText(field.currentView);
        return;
    }
    // A cell without an editor is found by its frame; only its text is shown.
    if (AdvancedLineEdit *placeholder = placeholders.value(editor).data())
        placeholder->setText(index.data(Qt::EditRole).toString());
}

void FieldDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (!index.isValid() || !model)
        return;
    const QString key = index.data(FieldKeyRole).toString();
    FieldEdit *fieldEdit = fieldEdits.value(key).data();
    if (fieldEdit) {
        // A text that is no value is not written: the editor's value is
        // then the one held before, and what was typed would go without a
        // word (the table refuses the row's commit before this).
        if (!fieldEdit->saveRefusal().isEmpty()) {
            ZV_LOG(Log::ObjectsData) << "FieldDelegate::Refused model data for" << key << fieldEdit->saveRefusal();
            return;
        }
        const QString view = fieldEdit->getView();
        // setEditorData reads the value, text, type and validity back from these same roles, so a
        // role changed here has to change there too.
        model->setData(index, fieldEdit->getValue(), ValueRole);
        model->setData(index, view, Qt::EditRole);
        model->setData(index, view, Qt::ToolTipRole);
        model->setData(index, fieldEdit->getType(), ValueTypeRole);
        model->setData(index, fieldEdit->getField().isValid(), ValidRole);
        ZV_LOG(Log::ObjectsData) << "FieldDelegate::Set model data for" << key << index.data(Qt::EditRole) << "value"
                                 << index.data(ValueRole) << "type" << index.data(ValueTypeRole) << "is valid"
                                 << index.data(ValidRole);
        return;
    }
    // The placeholder is read-only and got its text from this same role, so writing it back leaves
    // the cell's text as it was.
    if (AdvancedLineEdit *placeholder = placeholders.value(editor).data())
        model->setData(index, placeholder->text(), Qt::EditRole);
}

// ---- the row edit -----------------------------------------------------------------------------------

void FieldDelegate::installEventFilters()
{
    for (FieldEdit *fieldEdit : getFieldEdits()) {
        // Cells with a pop-up got their filters in buildBigEditor. For the others the frame is
        // filtered too, so that focus landing on it can be passed on to the editor. Installing the
        // filter twice on one widget does no harm: Qt only moves it to the front and calls it
        // once.
        if (fieldEdit->isBigEditor())
            continue;
        if (QWidget *widget = fieldEdit->widget()) {
            widget->installEventFilter(this);
            if (widget->parentWidget())
                widget->parentWidget()->installEventFilter(this);
        }
        for (QWidget *widget : fieldEdit->widgets())
            if (widget)
                widget->installEventFilter(this);
        if (QWidget *focus = fieldEdit->focusWidget())
            focus->installEventFilter(this);
    }
}

void FieldDelegate::onWidgetsChanged()
{
    auto *fieldEdit = qobject_cast<FieldEdit *>(sender());
    if (fieldEdit && fieldEdit->focusWidget())
        fieldEdit->focusWidget()->installEventFilter(this);
}

void FieldDelegate::prepare()
{
    FieldEdit::prepareEdits(getFieldEdits());
}

bool FieldDelegate::checkFieldValid(const QString &fieldKey) const
{
    FieldEdit *fieldEdit = fieldEdits.value(fieldKey).data();
    // A field that has no editor here counts as valid, since nothing could be typed into it.
    return !fieldEdit || fieldEdit->isFieldValid();
}

// Collects the reasons why editors refuse to be saved, one text per field, and hands out the
// leftmost refusing editor so that the caller can focus it. With refusals in columns 4 and 1, the
// hint for column 1 comes first and its editor is the one returned. An empty list means that no
// cell objects.
QStringList FieldDelegate::refusedCells(FieldEdit **first) const
{
    if (first)
        *first = nullptr;
    // In the order of the row's cells: the hints read left to right.
    QMap<int, FieldEdit *> byColumn;
    for (const QPointer<FieldEdit> &edit : fieldEdits)
        if (edit)
            byColumn.insert(edit->property("index").value<QPersistentModelIndex>().column(), edit.data());
    QStringList hints;
    for (FieldEdit *fieldEdit : qAsConst(byColumn)) {
        const QString why = fieldEdit->saveRefusal();
        if (why.isEmpty())
            continue;
        hints << QStringLiteral("Поле «%1»: %2").arg(fieldEdit->getFieldInfo().shownName(), why);
        if (first && !*first)
            *first = fieldEdit;
    }
    return hints;
}

// Ends the row edit. With commit the view is asked to store each cell, without it to close the
// editors and revert the model's cached changes; the registries are emptied and the editors
// deleted in both cases.
void FieldDelegate::commitChanges(bool commit)
{
    // The view answers commitData at once with setModelData, which needs
    // the registries: they are emptied only afterwards.
    for (FieldEdit *fieldEdit : getFieldEdits()) {
        QWidget *widget = fieldEdit->widget();
        // The view knows a cell's editor as the frame, so the signals must carry the frame and not
        // the widget inside it.
        QWidget *frame = widget ? widget->parentWidget() : nullptr;
        if (!frame)
            continue;
        if (commit)
            emit commitData(frame);
        else
            emit closeEditor(frame, QAbstractItemDelegate::RevertModelCache);
    }
    for (auto it = placeholders.constBegin(); it != placeholders.constEnd(); ++it) {
        if (!it.value())
            continue;
        if (commit)
            emit commitData(it.key());
        else
            emit closeEditor(it.key(), QAbstractItemDelegate::RevertModelCache);
    }
    // Copied out before the registries are cleared, as the editors still have to be cleaned and
    // deleted afterwards.
    const QList<FieldEdit *> taken = getFieldEdits();
    // The editors' after-save step only for a row whose values were taken:
    // a cancelled one is not saved, and the step does work of its own (the
    // file editor deletes the stored file removed from the field, which the
    // reverted row still names).
    if (commit)
        FieldEdit::cleanEdits(taken);
    QList<QPointer<AdvancedLineEdit>> takenPlaceholders = placeholders.values();
    directFieldEdits.clear();
    bigFieldEdits.clear();
    // Emptied before the deletes below, so that a call coming in while the editors are destroyed
    // finds no editor and not a half-deleted one.
    fieldEdits.clear();
    placeholders.clear();
    changesChecker->clear();
    changesChecker->setActive(false);
    for (FieldEdit *fieldEdit : taken)
        delete fieldEdit;
    for (const QPointer<AdvancedLineEdit> &placeholder : takenPlaceholders)
        delete placeholder.data();
}

void FieldDelegate::setFieldEditChangesListener(const QString &fieldMetaAlias, bool listen)
{
    if (listen) {
        // An alias is entered once however often it is asked for, so a single call with listen off
        // ends the listening. The calls are not counted.
        if (!listenedFields.contains(fieldMetaAlias))
            listenedFields.append(fieldMetaAlias);
    } else {
        listenedFields.removeAll(fieldMetaAlias);
    }
}

void FieldDelegate::setFocusOnFieldEdit(const QString &fieldKey)
{
    if (FieldEdit *fieldEdit = fieldEdits.value(fieldKey).data())
        setFocusOnFieldEdit(fieldEdit, true);
}

void FieldDelegate::setFocusOnFieldEdit(FieldEdit *fieldEdit, bool scrollToByDirectOrder)
{
    if (!fieldEdit)
        return;
    // The signal goes out before the focus is set, so a receiver can react to the cell, for
    // instance by scrolling, before the focus arrives there.
    emit fieldEditNeedFocus(fieldEdit->property("index").value<QPersistentModelIndex>(), scrollToByDirectOrder);
    fieldEdit->setFocus(Qt::TabFocusReason);
}

// Turns the checker's report into signals, for the first editor whose table and field aliases both
// match; a change of any other field is dropped. Fields that are listened to get
// fieldEditValueChanged first, and only for a real change, while fieldEditChanged also reports
// that there are no changes any more.
void FieldDelegate::fieldChanged(bool haveChanges, QString tableMetaAlias, QString fieldMetaAlias)
{
    for (FieldEdit *fieldEdit : getFieldEdits()) {
        const FieldInfo field = fieldEdit->getFieldInfo();
        if (field.tableMetaAlias != tableMetaAlias || field.fieldMetaAlias != fieldMetaAlias)
            continue;
        if (haveChanges && listenedFields.contains(fieldMetaAlias))
            emit fieldEditValueChanged(fieldMetaAlias);
        emit fieldEditChanged(haveChanges);
        return;
    }
}

// ---- necessary-field shadow ---------------------------------------------------------------------------

void FieldDelegate::allotmentInvalidNecessaryFields(QStringList fieldMetaAliases)
{
    for (FieldEdit *fieldEdit : getFieldEdits()) {
        const FieldInfo field = fieldEdit->getField();
        if (!fieldEdit->widget() || field.isEmpty() || field.fieldMetaAlias.isEmpty())
            continue;
        // A field missing from the list loses its shadow, so each call gives the complete state
        // and an empty list clears the whole row.
        showInvalidNecessaryFieldEffect(fieldEdit, fieldMetaAliases.contains(field.fieldMetaAlias));
    }
}

void FieldDelegate::showInvalidNecessaryFieldEffect(FieldEditPointer object)
{
    showInvalidNecessaryFieldEffect(object, true);
}

void FieldDelegate::showInvalidNecessaryFieldEffect(FieldEditPointer object, bool haveEffect)
{
    auto *fieldEdit = qobject_cast<FieldEdit *>(object);
    if (!fieldEdit || !fieldEdit->widget())
        return;
    const QVariant enabled = styleConstant(QStringLiteral("NecessaryFieldObjectWidgetShadowEnabled"), QStringLiteral("true"));
    if (!enabled.toBool())
        return;
    QWidget *widget = fieldEdit->widget();
    QGraphicsEffect *current = widget->graphicsEffect();
    if (haveEffect) {
        // A widget that already has the shadow keeps it; the style constants are read only when a
        // new one is made.
        if (qobject_cast<FocusEffect *>(current))
            return;
        auto *effect = new FocusEffect(false, nullptr);
        effect->setColor(QColor(styleConstant(QStringLiteral("NecessaryFieldObjectWidgetShadowColor"),
                                              QStringLiteral("#df1111"))
                                    .toString()));
        const int offset = styleConstant(QStringLiteral("NecessaryFieldObjectWidgetShadowOffset"), 0).toInt();
        effect->setOffset(offset, offset);
        effect->setBlurRadius(styleConstant(QStringLiteral("NecessaryFieldObjectWidgetShadowBlurRadius"), 35).toInt());
        // The widget takes ownership of the effect, which is why it was created without a parent.
        widget->setGraphicsEffect(effect); // deletes the former effect
    } else if (qobject_cast<FocusEffect *>(current)) {
        // Reached only when the current effect is this shadow; an effect of another kind stays on
        // the widget.
        widget->setGraphicsEffect(nullptr);
    }
}

// ---- events -------------------------------------------------------------------------------------------

int FieldDelegate::indexOfDirectEdit(QObject *object) const
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return -1;
    // The result is an index into directFieldEdits with its dead entries counted, so it may be
    // used with that list but not with the one from getDirectFieldEdits.
    for (int i = 0; i < directFieldEdits.size(); ++i) {
        FieldEdit *edit = directFieldEdits.at(i).data();
        if (!edit)
            continue;
        // The focus widget counts as well: some editors list only their
        // container among their widgets.
        const QList<QWidget *> widgets = edit->widgets();
        if ((!widgets.isEmpty() && widgets.contains(widget)) || edit->focusWidget() == widget)
            return i;
    }
    return -1;
}

// Tab and Backtab are the only events held back here for the row's own order; nearly everything
// else is just observed and goes on to the widget.
bool FieldDelegate::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *keyEvent = dynamic_cast<QKeyEvent *>(event);
        if (!keyEvent)
            return false;
        const bool ctrl = keyEvent->modifiers() & Qt::ControlModifier;
        const int key = keyEvent->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            const bool next = key == Qt::Key_Tab;
            const int i = indexOfDirectEdit(watched);
            const QList<FieldEdit *> direct = getDirectFieldEdits();
            // With Ctrl the focus moves among the widgets of one editor, without it from cell to
            // cell. Both ways return true even when no editor matches, so that Qt's own Tab order
            // does not carry the focus out of the row.
            if (ctrl) {
                if (i >= 0 && guiHelper)
                    guiHelper->focusNextPrevWidgetFromWidgets(qobject_cast<QWidget *>(watched),
                                                              directFieldEdits.at(i)->widgets(), next,
                                                              Qt::TabFocusReason);
                event->accept();
                return true;
            }
            if (i >= 0 && !direct.isEmpty()) {
                FieldEdit *current = directFieldEdits.at(i).data();
                int position = direct.indexOf(current);
                // Wraps around at both ends. With three editors, Tab from position 2 gives 3 % 3 =
                // 0, and Backtab from 0 gives (0 - 1 + 3) % 3 = 2. The added size is needed
                // because % of a negative number stays negative in C++.
                position = next ? (position + 1) % direct.size() : (position - 1 + direct.size()) % direct.size();
                setFocusOnFieldEdit(direct.at(position), next);
            }
            return true;
        }
        // The key is not held back, so whatever else reacts to Escape still gets it after the
        // pop-ups are closed.
        if (key == Qt::Key_Escape || key == Qt::Key_Back)
            cancelOpenPopups();
        return false;
    }
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus can land on the frame or on the editor's outer widget, neither of which takes
        // typing; it is passed on to the editor of that cell.
        for (FieldEdit *fieldEdit : getFieldEdits()) {
            QWidget *widget = fieldEdit->widget();
            if (widget == watched || fieldEdit->focusWidget() == watched
                || (widget && widget->parentWidget() == watched))
                setFocusOnFieldEdit(fieldEdit, true);
        }
        // The editor is told of the focus, with its reason, only when its real focus widget
        // received it. Editors with a pop-up are not told here.
        for (FieldEdit *fieldEdit : getDirectFieldEdits())
            if (fieldEdit->focusWidget() == watched) {
                fieldEdit->setFocusIn(reason);
                break;
            }
        return false;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        for (FieldEdit *fieldEdit : getDirectFieldEdits())
            if (fieldEdit->focusWidget() == watched) {
                fieldEdit->setFocusOut(reason);
                break;
            }
        return false;
    }
    case QEvent::MouseButtonPress: {
        if (watched->objectName() != frameName)
            return false;
        // A click anywhere on the cell's frame opens its pop-up. Which draft editor belongs to the
        // frame is found by climbing up from each one; qualifies turns down fields that are not
        // editable.
        for (const QPointer<FieldEdit> &edit : qAsConst(bigFieldEdits)) {
            QFrame *popup = nullptr;
            QFrame *frame = nullptr;
            FieldEdit *main = nullptr;
            if (!qualifies(edit.data(), &popup, &frame, &main) || frame != watched)
                continue;
            if (!popup->isVisible())
                openPopup(edit.data(), popup, frame, main);
            break;
        }
        return false;
    }
    case QEvent::Move:
    case QEvent::Resize: {
        if (watched->objectName() == frameName) {
            auto *frame = qobject_cast<QFrame *>(watched);
            QFrame *popup = frame ? frame->findChild<QFrame *>(popupName) : nullptr;
            if (!popup)
                return HierarchicalDelegate::eventFilter(watched, event);
            // The pop-up is a separate window and does not move with its cell by itself. Its size
            // is settled first, because placePopup uses it to work out the position.
            popup->adjustSize();
            placePopup(frame);
            popup->resize(popup->sizeHint().width(), 0);
            return false;
        }
        if (event->type() != QEvent::Resize)
            return false;
        for (const QPointer<FieldEdit> &edit : qAsConst(bigFieldEdits)) {
            if (!edit || edit->widget() != watched)
                continue;
            QWidget *widget = edit->widget();
            auto *popup = qobject_cast<QFrame *>(widget->parentWidget());
            auto *frame = popup ? qobject_cast<QFrame *>(popup->parentWidget()) : nullptr;
            if (!popup || !frame)
                return HierarchicalDelegate::eventFilter(watched, event);
            // The pop-up is at least as wide as the cell when the cell is wider than the editor's
            // minimum. With a cell of 300, an editor minimum of 200 by 100 and a pop-up of 250,
            // the pop-up grows to 300, the editor becomes 297 wide and the pop-up 100 + 35 = 135
            // high, which leaves room for the row of buttons.
            if (frame->width() > widget->minimumWidth()) {
                popup->setMinimumWidth(frame->width());
                widget->resize(popup->width() - 3, widget->height());
                const int h = widget->minimumHeight() ? widget->minimumHeight() : widget->height();
                popup->resize(popup->width(), h + 35);
            } else {
                popup->setMinimumWidth(popup->sizeHint().width());
                widget->resize(popup->width() - 3, widget->height());
                popup->resize(popup->width(), widget->minimumHeight() + 35);
            }
        }
        return false;
    }
    default:
        return false;
    }
}

// ---- big editors --------------------------------------------------------------------------------------

bool FieldDelegate::qualifies(FieldEdit *bigEdit, QFrame **popup, QFrame **frame, FieldEdit **main) const
{
    // Climbs from a draft editor to its pop-up, frame and hidden main editor. The three results
    // may be used only when the answer is true, as a failure can leave some of them filled.
    if (!bigEdit || !bigEdit->isBigEditor() || !bigEdit->getField().editable || !bigEdit->widget())
        return false;
    *popup = qobject_cast<QFrame *>(bigEdit->widget()->parentWidget());
    *frame = *popup ? qobject_cast<QFrame *>((*popup)->parentWidget()) : nullptr;
    if (!*popup || !*frame)
        return false;
    *main = (*frame)->findChild<FieldEdit *>(QStringLiteral("fieldEdit"));
    return *main && (*main)->isBigEditor();
}

QFrame *FieldDelegate::placePopup(QFrame *frame) const
{
    QFrame *popup = frame->findChild<QFrame *>(popupName);
    if (!popup)
        return nullptr;
    // A window is placed in screen coordinates, hence the mapping from the frame's lower left
    // corner. Without the GUI helper that point is used uncorrected.
    const QPoint below = frame->mapToGlobal(QPoint(0, frame->height()));
    popup->move(guiHelper ? guiHelper->fixPopupPos(below, popup->size(), frame->height()) : below);
    return popup;
}

void FieldDelegate::openPopup(FieldEdit *bigEdit, QFrame *popup, QFrame *frame, FieldEdit *main)
{
    // The draft starts from the value accepted last, not from what an earlier cancelled draft
    // contained. The copy in savedField is what cancelling puts back.
    savedField = main->getField();
    bigEdit->setField(savedField);
    // The cell's value shown in the pop-up is no edit either.
    dropPendingChanges(bigEdit);
    popup->adjustSize();
    placePopup(frame);
    popup->show();
    setFocusOnFieldEdit(bigEdit, true);
    // A click on the frame opens the pop-up without touching the button, so its checked state has
    // to be set here.
    if (auto *button = frame->findChild<QToolButton *>(editButtonName))
        button->setChecked(true);
}

void FieldDelegate::onEditIconButton()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button)
        return;
    for (const QPointer<FieldEdit> &edit : qAsConst(bigFieldEdits)) {
        QFrame *popup = nullptr;
        QFrame *frame = nullptr;
        FieldEdit *main = nullptr;
        if (!qualifies(edit.data(), &popup, &frame, &main)
            || frame->findChild<QToolButton *>(editButtonName) != button)
            continue;
        // When the pop-up is already open, the click has just unchecked the button; it is checked
        // again and the draft is left alone.
        if (!popup->isVisible())
            openPopup(edit.data(), popup, frame, main);
        else
            button->setChecked(true);
        return;
    }
}

FieldEdit *FieldDelegate::editOkBigEditButtonSlot()
{
    return editOkBigEditButtonSlot(true);
}

void FieldDelegate::editNoBigEditButtonSlot()
{
    editOkBigEditButtonSlot(false);
}

FieldEdit *FieldDelegate::editOkBigEditButtonSlot(bool setTextLabelMask)
{
    // Both slots without arguments call this one directly, so sender() still names the clicked
    // button. Called outside a signal it finds no button and returns null.
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button || !button->parentWidget())
        return nullptr;
    // The steps up are button, button row, pop-up and frame, as nested in buildBigEditor.
    auto *popup = qobject_cast<QFrame *>(button->parentWidget()->parentWidget());
    auto *frame = popup ? qobject_cast<QFrame *>(popup->parentWidget()) : nullptr;
    if (!popup || !frame)
        return nullptr;
    auto *main = frame->findChild<FieldEdit *>(QStringLiteral("fieldEdit"));
    auto *bigEdit = frame->findChild<FieldEdit *>(QStringLiteral("fieldEditEdit"));
    if (!main || !bigEdit || !main->isBigEditor() || !bigEdit->isBigEditor())
        return nullptr;
    bigEdit->clearFocus();
    popup->hide();
    if (auto *editButton = frame->findChild<QToolButton *>(editButtonName))
        editButton->setChecked(false);
    // Accepting changes the label and the hidden main editor only; the model gets the value when
    // the row is committed. Cancelling leaves both alone and resets just the draft.
    if (setTextLabelMask) {
        if (auto *mask = frame->findChild<QLabel *>(maskName))
            mask->setText(bigEdit->getValueForShow().toString());
        main->setField(bigEdit->getField());
    } else {
        bigEdit->setField(savedField);
        dropPendingChanges(bigEdit);
    }
    return bigEdit;
}

// Does for the Escape key what the cancel button does, but without a sender: it looks through all
// draft editors and resets those whose pop-up is visible. Closed ones must be skipped, as
// savedField belongs to the pop-up opened last.
void FieldDelegate::cancelOpenPopups()
{
    for (const QPointer<FieldEdit> &edit : qAsConst(bigFieldEdits)) {
        if (!edit || !edit->widget())
            continue;
        auto *popup = qobject_cast<QFrame *>(edit->widget()->parentWidget());
        auto *frame = popup ? qobject_cast<QFrame *>(popup->parentWidget()) : nullptr;
        if (!popup || !frame || !popup->isVisible())
            continue;
        if (auto *editButton = frame->findChild<QToolButton *>(editButtonName))
            editButton->setChecked(false);
        edit->clearFocus();
        popup->hide();
        edit->setField(savedField);
        dropPendingChanges(edit.data());
    }
}

void FieldDelegate::fieldEditBigEditWidgetsChanged()
{
    auto *fieldEdit = qobject_cast<FieldEdit *>(sender());
    if (!fieldEdit || !fieldEdit->widget())
        return;
    auto *popup = qobject_cast<QFrame *>(fieldEdit->widget()->parentWidget());
    // New widgets can need a different width, so the pop-up is fitted to its size hint again and
    // its height falls back to what the layout needs.
    if (popup && qobject_cast<QFrame *>(popup->parentWidget()))
        popup->resize(popup->sizeHint().width(), 0);
}

// Answers the draft editor of a cell whose pop-up is still closed. Null for any other frame, for a
// cell without a pop-up, and as long as a pop-up of any cell in the row is open.
FieldEdit *FieldDelegate::getFieldEditByDirectEditFrame(const QFrame *directEditFrame)
{
    if (!directEditFrame || directEditFrame->objectName() != frameName)
        return nullptr;
    // The widgets of these editors sit inside the pop-ups, so a visible one means that its pop-up
    // is open.
    for (const QPointer<FieldEdit> &edit : qAsConst(bigFieldEdits))
        if (edit && edit->isBigEditor() && edit->widget() && edit->widget()->isVisible())
            return nullptr;
    QFrame *popup = directEditFrame->findChild<QFrame *>(popupName);
    if (!popup || popup->isVisible())
        return nullptr;
    auto *bigEdit = directEditFrame->findChild<FieldEdit *>(QStringLiteral("fieldEditEdit"));
    return bigEdit && bigEdit->isBigEditor() ? bigEdit : nullptr;
}
