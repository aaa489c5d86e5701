/*
 * Edits a field whose value is JSON text. The text sits in a one-line edit, and a button opens
 * either an editor reached through objectGuiHelper or a built-in dialog with one name and value
 * row per top-level key. The dialog works on copies held in its row widgets: editButtonSlot parses
 * the line into rows, and saveButtonSlot gathers the rows back into the line as compact JSON. Two
 * change states are kept apart: dialogChanged is about rows not yet written to the line,
 * setChanged about the field itself. The event filter ties the dialog together, as it asks about
 * unsaved rows on closing and follows which row has the focus.
 */
#include "fieldedits/fieldjsonedit.h"

#include "objectguihelper/objectguihelper.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "guihelper.h"
#include "hierarchicaltable.h"
#include "notificationwidget.h"
#include "objectproperty.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// QVariantMap keeps its keys sorted, so the text comes out in key order whatever order the source
// had: {"b":"1","a":"2"} is written back as {"a":"2","b":"1"}. An empty map gives {}.
QString compactJson(const QVariantMap &map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// The compact JSON text of a nested object or array.
QString nestedText(const QVariant &value)
{
    // Anything that is not a map is taken as a list, so callers pass just these two kinds of
    // value.
    const QJsonDocument document = value.type() == QVariant::Map
                                       ? QJsonDocument(QJsonObject::fromVariantMap(value.toMap()))
                                       : QJsonDocument(QJsonArray::fromVariantList(value.toList()));
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// A one-line entry holds 32,767 characters by default: the JSON text is
// taken whole (cut there, the stored settings were saved as broken JSON).
void setWholeText(QLineEdit *line, const QString &text)
{
    // The limit has to be raised before setText, which cuts the text to the limit in force. It is
    // not lowered again when a shorter text follows.
    if (line->maxLength() < text.size())
        line->setMaxLength(text.size());
    line->setText(text);
}

// What a row of the dialog saves: its text as a JSON string; for a row that
// held a nested object or array, that value while its text is unchanged,
// or the object or array its new text reads as.
QVariant rowValue(const QLineEdit *valueEdit)
{
    const QString text = valueEdit->text();
    // editButtonSlot sets this property on rows that held an object or array. On other rows it
    // does not exist, property() gives an invalid QVariant, and the text is saved as a string.
    const QVariant nested = valueEdit->property("nestedValue");
    if (!nested.isValid())
        return text;
    // The comparison uses the same function that filled the row, so an untouched row gives back
    // its original value without being parsed again.
    if (text == nestedText(nested))
        return nested;
    // For a row that held [1,2], the text [1,2,3] is saved as an array of three and {"a":1} as an
    // object, while the unfinished [1,2 parses as neither and is saved as a plain string.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject())
        return document.object().toVariantMap();
    if (document.isArray())
        return document.array().toVariantList();
    return text;
}

// Text that is empty, is not valid JSON or holds an array at its top level gives an empty map, not
// an error, so callers cannot tell these cases from {}.
QVariantMap objectOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

// The button belongs to the given parent, which deletes it. Without styleHelper it keeps its text
// and simply has no icon.
QToolButton *dialogButton(QWidget *parent, const QString &name, const QString &text, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::ArrowCursor);
    button->setAutoRaise(true);
    button->setMinimumSize(24, 24);
    if (styleHelper)
        button->setIcon(styleHelper->getIcon(icon));
    return button;
}

} // namespace

// Builds the line and its two buttons inside a frame 24 pixels high. The constructor itself writes
// no value into the line; setField does that.
FieldJsonEdit::FieldJsonEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldJsonEdit"));
    mainFrame = new QFrame(parent);
    mainFrame->setObjectName(QStringLiteral("fieldEditContainer"));
    mainFrame->setMinimumHeight(24);
    mainFrame->setMaximumHeight(24);
    if (styleHelper)
        styleHelper->setStyleSheet(mainFrame, QStringLiteral("fieldJsonEdit"));
    auto *layout = new QHBoxLayout(mainFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lineEdit = new AdvancedLineEdit(mainFrame);
    lineEdit->setObjectName(QStringLiteral("fieldJsonEditTextEdit"));
    lineEdit->setFixedHeight(24);
    lineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *buttonsFrame = new QFrame(mainFrame);
    auto *buttonsLayout = new QHBoxLayout(buttonsFrame);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(0);
    editButton = new QToolButton(buttonsFrame);
    editButton->setObjectName(QStringLiteral("editButton"));
    editButton->setAutoRaise(true);
    editButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    editButton->setToolTip(QStringLiteral("Выбрать"));
    editButton->setFixedSize(22, 22);
    clearButton = new QToolButton(buttonsFrame);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    clearButton->setAutoRaise(true);
    clearButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    clearButton->setToolTip(QStringLiteral("Очистить"));
    clearButton->setFixedSize(24, 24);
    if (styleHelper) {
        styleHelper->setObjectIcon(editButton, QStringLiteral("menu/etc"));
        styleHelper->setObjectIcon(clearButton, QStringLiteral("menu/link_delete"));
    }
    buttonsLayout->addWidget(editButton);
    buttonsLayout->addWidget(clearButton);
    layout->addWidget(lineEdit);
    layout->addWidget(buttonsFrame);
    connect(editButton, SIGNAL(clicked()), this, SLOT(editButtonSlot()));
    connect(clearButton, SIGNAL(clicked()), this, SLOT(clearButtonSlot()));
    // Called after the line and the buttons exist, since setReadOnly skips those that are null and
    // their state would then stay unset.
    setReadOnly(!getEditable());
    if (changesChecker)
        changesChecker->addLineEdit(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    // Connected last, so nothing done to the line during construction reaches setChanged through
    // this slot. The connections go by name at run time: a renamed slot still compiles but no
    // longer connects.
    connect(lineEdit, SIGNAL(textChanged(QString)), this, SLOT(fieldJsonEditTextChanged(QString)));
}

// The line is taken out of changesChecker while it still exists. The frame is a child of the
// parent widget, not of this object, so it is deleted here, and with it go the line, the buttons
// and a dialog still open, which is a child of editButton.
FieldJsonEdit::~FieldJsonEdit()
{
    if (changesChecker && lineEdit)
        changesChecker->removeObject(lineEdit);
    delete mainFrame.data();
}

QWidget *FieldJsonEdit::widget() const
{
    return mainFrame.data();
}

QList<QWidget *> FieldJsonEdit::widgets() const
{
    return {mainFrame.data(), lineEdit.data(), editButton.data(), clearButton.data()};
}

void FieldJsonEdit::setField(FieldInfo _fieldInfo)
{
    // The base goes first because the code below reads the fieldInfo member, not the argument.
    FieldEdit::setField(_fieldInfo);
    if (!lineEdit)
        return;
    const QString text = fieldInfo.currentValue.toString();
    if (text == QLatin1String("{}") && lineEdit->text() == QLatin1String("{}"))
        return;
    // An empty stored value is shown as {}, so the line holds a valid object from the start, and
    // getField then gives {} for it.
    setWholeText(lineEdit, text.isEmpty() ? QStringLiteral("{}") : text);
}

// The value and its view are both the raw text of the line. It is not parsed here, so text typed
// by hand is passed on even when it is not valid JSON.
FieldInfo FieldJsonEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    const QString text = lineEdit ? lineEdit->text() : QString();
    field.currentValue = text;
    field.currentView = text;
    field.checkAndSetValid(alwaysValid);
    return field;
}

void FieldJsonEdit::setReadOnly(bool _isReadOnly)
{
    // From here on the readOnly member is used, not the argument, so the base call has to come
    // first.
    FieldEdit::setReadOnly(_isReadOnly);
    if (lineEdit) {
        lineEdit->setReadOnly(readOnly);
        if (guiHelper)
            guiHelper->setWidgetProperties(lineEdit, readOnly, fieldInfo.necessaryField, true);
    }
    if (editButton)
        editButton->setVisible(!readOnly);
    if (clearButton)
        clearButton->setVisible(!readOnly);
}

void FieldJsonEdit::clearButtonSlot()
{
    if (lineEdit)
        setWholeText(lineEdit, compactJson(QVariantMap()));
    // Needed besides the text signal: when the line already holds {}, setText changes nothing and
    // textChanged is not emitted, yet the click still marks the field changed.
    setChanged(true);
}

// Runs for text set by the program as well as for typing, because QLineEdit emits textChanged for
// both whenever the text differs.
void FieldJsonEdit::fieldJsonEditTextChanged(QString)
{
    setChanged(true);
}

// Takes the answer of the editor opened through objectGuiHelper. Role 1 carries the new text under
// "json" and any other role leaves the line alone. The text is stored as received, and the field
// is marked changed through textChanged.
void FieldJsonEdit::saveByJsonEditor(int role, QVariant data)
{
    if (role == 1 && lineEdit)
        setWholeText(lineEdit, data.toMap().value(QStringLiteral("json")).toString());
}

void FieldJsonEdit::editButtonSlot()
{
    // The "ve" property is itself JSON text. With {"m":"qml","lvls":{"a":1}} the outside editor is
    // opened and given the "lvls" map; a missing or unreadable property gives an empty map and so
    // leads to the built-in dialog.
    const QVariantMap settings = objectOf(fieldInfo.properties.value(QStringLiteral("ve")).toString());
    if (settings.value(QStringLiteral("m")).toString() == QLatin1String("qml")) {
        QVariantMap qmlData;
        const QVariantMap levels = settings.value(QStringLiteral("lvls")).toMap();
        if (!levels.isEmpty())
            qmlData.insert(QStringLiteral("lvls"), levels);
        qmlData.insert(QStringLiteral("json"), lineEdit ? lineEdit->text() : QString());
        ObjectPropertyList properties;
        properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("qmlData"), qmlData)));
        properties.append(ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("dialogMode"), QStringLiteral("openedByFieldJsonEdit"))));
        // The procedure answers through saveByJsonEditor; a missing one is
        // reported to the user by the GUI helper.
        if (objectGuiHelper)
            objectGuiHelper->showJsonEditor(properties, this, QStringLiteral("1saveByJsonEditor(int,QVariant)"));
        return;
    }

    dialog = new QDialog(editButton, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                         | Qt::WindowCloseButtonHint);
    dialog->setObjectName(QStringLiteral("editDialog"));
    dialog->installEventFilter(this);
    auto *dialogLayout = new QVBoxLayout(dialog);
    dialogLayout->setObjectName(QStringLiteral("editDialogLayout"));
    dialogLayout->setContentsMargins(0, 0, 0, 0);
    dialogLayout->setSpacing(0);

    auto *topFrame = new QFrame(dialog);
    topFrame->setObjectName(QStringLiteral("topFrame"));
    auto *topLayout = new QHBoxLayout(topFrame);
    topLayout->setObjectName(QStringLiteral("topFrameLayout"));
    // Called before the height, margins and spacing are set, so the values below have the last
    // word.
    if (guiHelper)
        guiHelper->initTopFrame(topFrame, topLayout);
    topFrame->setMinimumHeight(32);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    saveButton = dialogButton(topFrame, QStringLiteral("saveButton"), QStringLiteral("Сохранить"),
                              QStringLiteral("menu/save"));
    saveAndCloseButton = dialogButton(topFrame, QStringLiteral("saveAndButton"), QStringLiteral("Сохранить и Закрыть"),
                                      QStringLiteral("menu/save"));
    saveButton->setEnabled(false);
    saveAndCloseButton->setEnabled(false);
    topLayout->addWidget(saveButton);
    topLayout->addWidget(saveAndCloseButton);
    topLayout->addStretch();
    connect(saveButton, SIGNAL(clicked()), this, SLOT(saveButtonSlot()));
    connect(saveAndCloseButton, SIGNAL(clicked()), this, SLOT(saveAndCloseButtonSlot()));

    auto *editButtonsFrame = new QFrame(dialog);
    editButtonsFrame->setObjectName(QStringLiteral("editButtonsFrame"));
    auto *editButtonsLayout = new QHBoxLayout(editButtonsFrame);
    editButtonsLayout->setObjectName(QStringLiteral("editButtonsFrameLayout"));
    editButtonsLayout->setContentsMargins(0, 0, 0, 0);
    editButtonsLayout->setSpacing(0);
    addRowButton = dialogButton(editButtonsFrame, QStringLiteral("addRowButton"), QStringLiteral("Добавить"),
                                QStringLiteral("menu/edit_add"));
    removeRowButton = dialogButton(editButtonsFrame, QStringLiteral("removeRowButton"), QStringLiteral("Удалить"),
                                   QStringLiteral("menu/link_delete"));
    // Enabled by eventFilter while a row's line has the focus, since the focus is what tells which
    // row to remove.
    removeRowButton->setEnabled(false);
    editButtonsLayout->addWidget(addRowButton);
    editButtonsLayout->addWidget(removeRowButton);
    editButtonsLayout->addStretch();
    connect(addRowButton, SIGNAL(clicked()), this, SLOT(addRowButtonSlot()));
    connect(removeRowButton, SIGNAL(clicked()), this, SLOT(removeRowButtonSlot()));

    tree = new HierarchicalTreeWidget(dialog);
    tree->setObjectName(QStringLiteral("editTreeWidget"));
    tree->setRootIsDecorated(false);
    tree->setColumnCount(2);
    tree->setHeaderLabels({QStringLiteral("Показатель"), QStringLiteral("Значение")});
    tree->setSortingEnabled(true);
    dialogLayout->addWidget(topFrame);
    dialogLayout->addWidget(editButtonsFrame);
    dialogLayout->addWidget(tree);

    // Rows come from the line's current text, not from the stored field value, so unsaved typing
    // in the line is carried into the dialog.
    const QVariantMap values = objectOf(lineEdit ? lineEdit->text() : QString());
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QVariant &value = it.value();
        const bool nested = value.type() == QVariant::Map || value.type() == QVariant::List;
        // Plain values are shown through toString and saved as strings: the number 5 appears as 5
        // and is written back as "5", and true as "true".
        QWidget *valueEdit = addRow(it.key(), nested ? nestedText(value) : value.toString());
        // A nested object or array is shown as its JSON text and kept as
        // it was unless that text is changed: saved from an empty row, the
        // object went from the value on any save of the dialog.
        if (nested && valueEdit)
            valueEdit->setProperty("nestedValue", value);
    }
    tree->resizeColumnToContents(0);
    tree->resizeColumnToContents(1);
    // Clears a state left by an earlier dialog: closing with the answer "Нет" leaves the flag set,
    // and this dialog would otherwise ask about changes nobody made.
    dialogChanged = false;
    const QString comment = getFieldComment();
    dialog->setWindowTitle(
        QStringLiteral("Редактирование%1").arg(comment.isEmpty() ? QString() : QStringLiteral(": %1").arg(comment)));
    // The size is 500 by 600, cut to the free screen area: with 800 by 560 available the dialog
    // opens at 500 by 560.
    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableSize() : QSize(500, 600);
    dialog->resize(qMin(500, screen.width()), qMin(600, screen.height()));
    if (styleHelper)
        styleHelper->setStyleSheet(dialog, QStringLiteral("fieldJsonEdit"));
    // exec returns once the dialog is hidden, which does not destroy it, so it is deleted here
    // along with its rows and buttons.
    dialog->exec();
    delete dialog.data();
}

// Adds one row of two line edits and returns the value one, so that the caller can attach the
// nested value to it; null when there is no tree.
QWidget *FieldJsonEdit::addRow(const QString &name, const QString &value)
{
    if (!tree)
        return nullptr;
    auto *item = new HierarchicalTreeWidgetItem(tree.data());
    // The item itself can be neither selected nor edited. The user works in the two line edits
    // laid over it, which is why the current row is found by focus and not by selection.
    item->setFlags(Qt::NoItemFlags);
    auto *nameEdit = new AdvancedLineEdit(tree);
    nameEdit->setFixedHeight(24);
    nameEdit->setText(name);
    auto *valueEdit = new AdvancedLineEdit(tree);
    valueEdit->setFixedHeight(24);
    setWholeText(valueEdit, value);
    // Connected after the texts are set, so filling the dialog does not count as a change.
    for (AdvancedLineEdit *edit : {nameEdit, valueEdit}) {
        connect(edit, SIGNAL(textChanged(QString)), this, SLOT(lineEditTextChanged()));
        edit->installEventFilter(this);
    }
    tree->setItemWidget(item, 0, nameEdit);
    tree->setItemWidget(item, 1, valueEdit);
    return valueEdit;
}

void FieldJsonEdit::markDialogChanged()
{
    dialogChanged = true;
    if (saveButton)
        saveButton->setEnabled(true);
    if (saveAndCloseButton)
        saveAndCloseButton->setEnabled(true);
}

void FieldJsonEdit::lineEditTextChanged()
{
    markDialogChanged();
}

void FieldJsonEdit::addRowButtonSlot()
{
    addRow(QString(), QString());
    markDialogChanged();
}

// Finds the row of a line edit by comparing it with both cell widgets of each item. Returns null
// for an object that is in no row.
QTreeWidgetItem *FieldJsonEdit::itemOfEdit(QObject *edit) const
{
    if (!tree || !edit)
        return nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        if (tree->itemWidget(item, 0) == edit || tree->itemWidget(item, 1) == edit)
            return item;
    }
    return nullptr;
}

void FieldJsonEdit::removeRowButtonSlot()
{
    if (tree) {
        // A mouse click on a QToolButton does not take the keyboard focus by default, so the focus
        // is still in the row the user was editing.
        QWidget *focus = QApplication::focusWidget();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            if (!qobject_cast<AdvancedLineEdit *>(tree->itemWidget(item, 0)))
                continue;
            if (tree->itemWidget(item, 0) == focus || tree->itemWidget(item, 1) == focus) {
                // Deleting the item takes it out of the tree and shifts the later indexes, so the
                // loop stops right after it.
                delete item;
                break;
            }
        }
    }
    markDialogChanged();
}

// Writes the rows into the line and returns true, or returns false with the line and dialogChanged
// untouched when the user declines to save repeated names.
bool FieldJsonEdit::saveButtonSlot()
{
    if (!tree || !lineEdit)
        return false;
    QVariantMap values;
    QStringList duplicates;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        auto *nameEdit = qobject_cast<AdvancedLineEdit *>(tree->itemWidget(item, 0));
        auto *valueEdit = qobject_cast<AdvancedLineEdit *>(tree->itemWidget(item, 1));
        const QString name = nameEdit ? nameEdit->text() : QString();
        // A row without a name is left out of the result, whatever its value, so a row added and
        // never filled in leaves no trace.
        if (name.isEmpty())
            continue;
        if (values.contains(name) && !duplicates.contains(name))
            duplicates.append(name);
        // A later row replaces an earlier one of the same name. Rows a=1, b=2, a=3 ask about a
        // once and, on agreement, give {"a":"3","b":"2"}. Without systemUtils the same result is
        // written with no question.
        values.insert(name, valueEdit ? rowValue(valueEdit) : QVariant(QString()));
    }
    if (!duplicates.isEmpty() && systemUtils) {
        QStringList escaped;
        for (const QString &name : qAsConst(duplicates))
            escaped.append(name.toHtmlEscaped());
        const int answer = systemUtils->showQuestionMessage(
            QStringLiteral("У нескольких строк совпадают имена параметров:<br><b>%1</b><br>Продолжить сохранение?")
                .arg(escaped.join(QStringLiteral("</b><br><b>"))));
        if (answer != 1)
            return false;
    }
    setWholeText(lineEdit, compactJson(values));
    // Marks the field changed even if the new text equals the old one, in which case textChanged
    // stays silent.
    setChanged(true);
    // Must be cleared before the dialog closes, or eventFilter would ask about rows that were just
    // saved.
    dialogChanged = false;
    if (saveButton)
        saveButton->setEnabled(false);
    if (saveAndCloseButton)
        saveAndCloseButton->setEnabled(false);
    return true;
}

void FieldJsonEdit::saveAndCloseButtonSlot()
{
    // The result is not checked here. After a save the dialog closes without a question; after a
    // declined one dialogChanged is still set, so the close goes through the question in
    // eventFilter, where the user can still cancel.
    saveButtonSlot();
    if (dialog)
        dialog->close();
}

bool FieldJsonEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Without changes, or without systemUtils to ask with, the close event goes straight on to the
    // base and no question is shown.
    if (watched == dialog && event->type() == QEvent::Close && dialogChanged && systemUtils) {
        const int answer = systemUtils->showQuestionMessage(
            QStringLiteral("Сохранить внесённые изменения перед выходом?"), QString(), QString(),
            QStringLiteral("Сохранить"),
            {QStringLiteral("Да#default"), QStringLiteral("Нет"), QStringLiteral("Отмена#escape")});
        // The answers follow the button list: 0 is "Да", 1 is "Нет", and anything else counts as
        // cancelling. Saving can itself be declined over repeated names, and then the close is
        // ignored and the dialog stays open with its rows.
        if (answer == 0) {
            if (saveButtonSlot())
                event->accept();
            else
                event->ignore();
            return true;
        }
        if (answer == 1) {
            event->accept();
            return FieldEdit::eventFilter(watched, event);
        }
        // Returning true keeps the event from the dialog's own handler, and Qt then reads the
        // ignored state and leaves the window open.
        event->ignore();
        return true;
    }
    if (qobject_cast<AdvancedLineEdit *>(watched) && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // When the focus moves between two lines, Qt sends FocusOut to the old one before FocusIn
        // to the new one, so the button ends up enabled and the highlight moves along.
        const bool in = event->type() == QEvent::FocusIn;
        if (removeRowButton)
            removeRowButton->setEnabled(in);
        const bool shadow = styleConstant(QStringLiteral("FieldJsonEditShadowEnabled"), QStringLiteral("true")).toBool();
        QTreeWidgetItem *item = itemOfEdit(watched);
        if (shadow && item && tree) {
            QWidget *nameEdit = tree->itemWidget(item, 0);
            QWidget *valueEdit = tree->itemWidget(item, 1);
            if (in) {
                // Builds one highlight from style constants. The suffix picks the set: the name
                // line reads FieldJsonEditShadowBlurRadius, the value line
                // FieldJsonEditShadowBlurRadiusAlt, both 15 by default.
                auto makeEffect = [](const QString &suffix) {
                    auto *effect = new FocusEffect(true, nullptr);
                    effect->setColor(QColor(
                        styleConstant(QStringLiteral("FieldJsonEditShadowColor") + suffix, QStringLiteral("#28ACFF"))
                            .toString()));
                    const int offset = styleConstant(QStringLiteral("FieldJsonEditShadowOffset") + suffix, 0).toInt();
                    effect->setOffset(offset, offset);
                    effect->setBlurRadius(
                        styleConstant(QStringLiteral("FieldJsonEditShadowBlurRadius") + suffix, 15).toInt());
                    return effect;
                };
                // Both lines of the row are highlighted, whichever of them has the focus. One pair
                // of pointers is enough, as a single row is highlighted at a time.
                keyEffect = makeEffect(QString());
                valueEffect = makeEffect(QStringLiteral("Alt"));
                if (nameEdit)
                    nameEdit->setGraphicsEffect(keyEffect);
                if (valueEdit)
                    valueEdit->setGraphicsEffect(valueEffect);
            } else {
                // The widgets own their effects: taking them off deletes them.
                if (nameEdit && nameEdit->graphicsEffect() == keyEffect)
                    nameEdit->setGraphicsEffect(nullptr);
                if (valueEdit && valueEdit->graphicsEffect() == valueEffect)
                    valueEdit->setGraphicsEffect(nullptr);
                // The parent is repainted rather than the line alone, because an effect may draw
                // outside its widget's own rectangle.
                for (QWidget *edit : {nameEdit, valueEdit})
                    if (edit)
                        (edit->parentWidget() ? edit->parentWidget() : edit)->update();
            }
        }
    }
    // Focus events are only observed here and go on to the base.
    return FieldEdit::eventFilter(watched, event);
}
