#include "fieldedits/fieldlistedits.h"

#include "changeschecker.h"
#include "guihelper.h"
#include "stylehelper.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

QStringList listEditEntries(const FieldInfo &field, bool editFormatHead)
{
    QString format = field.properties.value(QStringLiteral("ve")).toString();
    if (editFormatHead)
        format = format.section(QLatin1Char('|'), 0, 0);
    const QStringList fromFormat = format.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!fromFormat.isEmpty())
        return fromFormat;
    return field.properties.value(QStringLiteral("vs")).toStringList();
}

namespace {

bool hasEntries(const FieldInfo &field)
{
    return field.properties.contains(QStringLiteral("vs")) || field.properties.contains(QStringLiteral("ve"));
}

void setFrameProperties(QWidget *frame, bool isReadOnly, bool isNecessary)
{
    if (guiHelper)
        guiHelper->setWidgetProperties(frame, isReadOnly, isNecessary, true);
}

void selectData(QComboBox *box, const QVariant &value)
{
    box->setCurrentIndex(box->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

// ---- FieldOptionEdit / FieldFilterQueryEdit ---------------------------------------------------

FieldOptionEdit::FieldOptionEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldOptionEdit(_fieldInfo, _changesChecker, parent, "FieldOptionEdit", SLOT(deleteOptionSlot()))
{
}

FieldOptionEdit::FieldOptionEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent,
                                 const char *objectName, const char *deleteSlot)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QLatin1String(objectName));
    frame = new QFrame(parent);
    // One line high, as the other editors of a form's row.
    frame->setFixedHeight(24);
    frame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    caption = new QLabel(fieldInfo.currentView, frame);
    caption->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    button = new QPushButton(frame);
    button->resize(20, 20);
    button->setFixedSize(20, 20);
    button->setToolTip(QStringLiteral("Удалить"));
    if (styleHelper)
        styleHelper->setObjectIcon(button, QStringLiteral("menu/link_delete"));
    layout->addWidget(caption);
    layout->addWidget(button);
    if (deleteSlot)
        connect(button, SIGNAL(clicked()), this, deleteSlot);
    // The editor's own read-only state: the frame carries the read-only and
    // necessary marks from the start, not only after a later call.
    FieldOptionEdit::setReadOnly(!getEditable());
    if (styleHelper)
        styleHelper->setStyleSheet(frame, QStringLiteral("optionFieldEdit"));
}

FieldOptionEdit::~FieldOptionEdit()
{
    delete frame.data();
}

QWidget *FieldOptionEdit::widget() const
{
    return frame.data();
}

QList<QWidget *> FieldOptionEdit::widgets() const
{
    return {frame.data(), button.data()};
}

void FieldOptionEdit::connectDeleted(QObject *parent, const QMap<QString, QString> &parentSignals,
                                     const char *ownSignal)
{
    const QString key = QStringLiteral("fieldEditAction(QVariant)");
    if (parent && parentSignals.contains(key))
        connectByName(this, QLatin1String(ownSignal), parent, parentSignals.value(key));
}

void FieldOptionEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    connectDeleted(parent, parentSignals, "2optionDeleted(QVariant)");
}

void FieldOptionEdit::setField(FieldInfo _fieldInfo)
{
    caption->setText(_fieldInfo.currentView);
    FieldEdit::setField(_fieldInfo);
}

FieldInfo FieldOptionEdit::getField() const
{
    return fieldInfo;
}

void FieldOptionEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    setFrameProperties(frame, readOnly, getField().necessaryField);
}

void FieldOptionEdit::deleteOptionSlot()
{
    emit optionDeleted(QVariant(getField().currentType));
}

FieldFilterQueryEdit::FieldFilterQueryEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker,
                                           QWidget *parent)
    : FieldOptionEdit(_fieldInfo, _changesChecker, parent, "FieldFilterQueryEdit", nullptr)
{
    // Connected here: in the base constructor this class's slots are not
    // known yet.
    connect(button, &QPushButton::clicked, this, &FieldFilterQueryEdit::deleteFilterQuerySlot);
}

void FieldFilterQueryEdit::deleteFilterQuerySlot()
{
    emit filterQueryDeleted(QVariant(getField().currentType));
}

void FieldFilterQueryEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    connectDeleted(parent, parentSignals, "2filterQueryDeleted(QVariant)");
}

// ---- FieldListEdit ----------------------------------------------------------------------------

FieldListEdit::FieldListEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldListEdit"));
    frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("FieldListEditFrame"));
    frame->setMaximumHeight(25);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    combo = new QComboBox(frame);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(combo);
    const QStringList entries = listEditEntries(fieldInfo, false);
    if (guiHelper) {
        guiHelper->initComboBoxFromList(combo, fieldInfo.editable, entries);
    } else {
        combo->setEnabled(fieldInfo.editable);
    }
    if (changesChecker)
        changesChecker->addComboBox(combo, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    setReadOnly(!getEditable());
}

FieldListEdit::~FieldListEdit()
{
    if (combo) {
        if (changesChecker)
            changesChecker->removeObject(combo);
        if (guiHelper)
            guiHelper->freeComboBox(combo);
    }
    delete frame.data();
}

QWidget *FieldListEdit::widget() const
{
    return frame.data();
}

QWidget *FieldListEdit::focusWidget() const
{
    return combo.data();
}

QList<QWidget *> FieldListEdit::widgets() const
{
    return {frame.data(), combo.data()};
}

void FieldListEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    const QString key = QStringLiteral("textChanged(QString)");
    if (parent && combo && parentSignals.contains(key))
        connectByName(combo, QStringLiteral("2currentTextChanged(QString)"), parent, parentSignals.value(key));
}

void FieldListEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    if (!combo)
        return;
    if (hasEntries(_fieldInfo)) {
        const QStringList entries = listEditEntries(_fieldInfo, false);
        if (!entries.isEmpty() && guiHelper)
            guiHelper->fillComboBoxFromList(combo, entries);
    }
    selectData(combo, fieldInfo.currentValue.toString());
}

FieldInfo FieldListEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    if (combo) {
        field.currentValue = combo->currentIndex() < 0 ? QVariant() : combo->currentData(Qt::UserRole);
        field.currentView = combo->currentText();
    }
    field.checkAndSetValid(alwaysValid);
    return field;
}

void FieldListEdit::setValues(QStringList values)
{
    if (!combo || !guiHelper)
        return;
    const QString selected = combo->currentIndex() < 0 ? QString() : combo->currentData(Qt::UserRole).toString();
    guiHelper->fillComboBoxFromList(combo, values);
    selectData(combo, selected);
}

void FieldListEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    setFrameProperties(frame, readOnly, getField().necessaryField);
    if (combo)
        combo->setEnabled(!_isReadOnly);
}

// ---- FieldEditableListEdit --------------------------------------------------------------------

FieldEditableListEdit::FieldEditableListEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker,
                                             QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldEditableListEdit"));
    frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("fieldEditContainer"));
    auto *layout = new QHBoxLayout(frame);
    layout->setObjectName(QStringLiteral("fieldFrameLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    combo = new QComboBox(frame);
    combo->setObjectName(QStringLiteral("fieldComboBox"));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(combo);

    buttonFrame = new QFrame(frame);
    buttonFrame->setMaximumSize(25, 25);
    auto *buttonLayout = new QHBoxLayout(buttonFrame);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(0);
    clearButton = new QToolButton(buttonFrame);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    clearButton->setToolTip(QStringLiteral("Очистить"));
    if (styleHelper)
        styleHelper->setObjectIcon(clearButton, QStringLiteral("menu/link_delete"));
    clearButton->setMinimumSize(24, 24);
    clearButton->setAutoRaise(true);
    clearButton->setCursor(Qt::ArrowCursor);
    buttonLayout->addWidget(clearButton);
    layout->addWidget(buttonFrame);
    connect(clearButton, &QToolButton::clicked, this, &FieldEditableListEdit::clearButtonSlot);

    // The edit format: entries, "|", then hide clear # placeholder # list only.
    const QString tail = fieldInfo.properties.value(QStringLiteral("ve")).toString().section(QLatin1Char('|'), 1);
    const bool hideClear = tail.section(QLatin1Char('#'), 0, 0).toInt() != 0;
    const QString placeholder = tail.section(QLatin1Char('#'), 1, 1);
    listOnly = tail.section(QLatin1Char('#'), 2, 2).toInt() != 0;
    const bool clearVisible = !hideClear && !fieldInfo.necessaryField;
    if (guiHelper)
        guiHelper->setWidgetVisible(clearButton, clearVisible);
    else
        clearButton->setVisible(clearVisible);
    if (!placeholder.isEmpty())
        combo->lineEdit()->setPlaceholderText(placeholder);

    // The completion offers the entries that begin with the typed text, and
    // only them; nothing is taken from the list until the user picks it.
    auto *completer = new QCompleter(combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    combo->setCompleter(completer);
    setValues(listEditEntries(fieldInfo, true));
    connect(combo->lineEdit(), &QLineEdit::textChanged, this, &FieldEditableListEdit::lineEditTextChanged);
    if (changesChecker)
        changesChecker->addComboBox(combo, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    setReadOnly(!getEditable());
}

FieldEditableListEdit::~FieldEditableListEdit()
{
    if (combo && changesChecker)
        changesChecker->removeObject(combo);
    // The completion's list outlives the line edit inside the combo box
    // while the frame is deleted: its last events must not reach the
    // filter, which asks the line edit.
    if (combo && combo->completer())
        combo->completer()->popup()->removeEventFilter(this);
    delete frame.data();
}

QWidget *FieldEditableListEdit::widget() const
{
    return frame.data();
}

QWidget *FieldEditableListEdit::focusWidget() const
{
    return combo.data();
}

QList<QWidget *> FieldEditableListEdit::widgets() const
{
    return {frame.data(), combo.data(), clearButton.data()};
}

bool FieldEditableListEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A press outside the completion's list closes the list and goes where
    // it was aimed: the widget under the pointer takes the focus and the
    // press (the completer alone would swallow it and keep the focus here).
    if (event->type() != QEvent::MouseButtonPress)
        return FieldEdit::eventFilter(watched, event);
    QAbstractItemView *popup = combo && combo->completer() ? combo->completer()->popup() : nullptr;
    if (popup && watched == popup) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (!popup->rect().contains(press->pos())) {
            const QPoint global = press->globalPos();
            popup->hide();
            QWidget *window = combo->window();
            QWidget *target = window ? window->childAt(window->mapFromGlobal(global)) : nullptr;
            if (!target)
                target = QApplication::widgetAt(global);
            if (target && target != popup && !popup->isAncestorOf(target)) {
                QWidget *focus = target;
                while (focus && !(focus->focusPolicy() & Qt::ClickFocus))
                    focus = focus->parentWidget();
                if (focus)
                    focus->setFocus(Qt::MouseFocusReason);
                QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, target->mapFromGlobal(global),
                                                                    global, press->button(), press->buttons(),
                                                                    press->modifiers()));
            }
            return true;
        }
    }
    return FieldEdit::eventFilter(watched, event);
}

void FieldEditableListEdit::setValues(QStringList _values)
{
    values = _values;
    if (!combo)
        return;
    auto *model = new QStandardItemModel(combo);
    for (const QString &entry : qAsConst(values)) {
        if (entry == QLatin1String("evl"))
            continue;
        auto *item = new QStandardItem;
        if (entry.startsWith(QLatin1String("###"))) {
            item->setText(entry.mid(3));
            QFont font = item->font();
            font.setWeight(75);
            font.setUnderline(true);
            item->setFont(font);
            item->setEnabled(false);
            item->setSelectable(false);
            item->setData(true, HeadingRole);
        } else if (entry.contains(QLatin1Char('#'))) {
            item->setText(entry.section(QLatin1Char('#'), 1, 1));
            item->setData(entry.section(QLatin1Char('#'), 0, 0), Qt::UserRole);
            item->setData(false, HeadingRole);
        } else {
            item->setText(entry);
            item->setData(entry, Qt::UserRole);
            item->setData(false, HeadingRole);
        }
        model->appendRow(item);
    }
    const QString text = combo->lineEdit() ? combo->lineEdit()->text() : QString();
    const QSignalBlocker blocker(combo->lineEdit());
    // The combo box deletes the models it owned before.
    combo->setModel(model);
    if (combo->completer())
        combo->completer()->setModel(model);
    if (guiHelper) {
        guiHelper->sortComboBox(combo);
    } else {
        model->sort(0);
    }
    if (combo->completer())
        combo->completer()->setModel(combo->model());
    // A new model puts the completer's own filter of its list first again:
    // this one goes before it (installing again moves it to the front).
    if (QCompleter *completer = combo->completer())
        completer->popup()->installEventFilter(this);
    combo->setCurrentIndex(-1);
    combo->setCurrentText(text);
}

void FieldEditableListEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    if (!combo)
        return;
    if (hasEntries(_fieldInfo)) {
        const QStringList entries = listEditEntries(_fieldInfo, true);
        if (!entries.isEmpty())
            setValues(entries);
    }
    selectData(combo, fieldInfo.currentValue.toString());
    if (combo->currentIndex() < 0)
        combo->setCurrentText(fieldInfo.currentValue.toString());
    if (combo->currentIndex() < 0 && _fieldInfo.necessaryField) {
        for (int row = 0; row < combo->count(); ++row) {
            if (!combo->itemData(row, HeadingRole).toBool()) {
                combo->setCurrentIndex(row);
                break;
            }
        }
    }
}

FieldInfo FieldEditableListEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    const QString text = combo && combo->lineEdit() ? combo->lineEdit()->text() : QString();
    // A text that names an entry gives the entry's value, whether it was
    // chosen from the list or typed; other text is a value of its own
    // unless the field takes entries only. The entry shown is the one
    // taken when it bears the text: two entries may show one text (two
    // people of one name), and the first of them read 1 for a stored 2.
    int row = -1;
    if (combo && combo->currentIndex() >= 0 && combo->itemText(combo->currentIndex()) == text)
        row = combo->currentIndex();
    else if (combo)
        row = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0 && !combo->itemData(row, HeadingRole).toBool())
        field.currentValue = combo->itemData(row, Qt::UserRole);
    else if (listOnly)
        field.currentValue = QVariant();
    else
        field.currentValue = text;
    field.currentView = text;
    field.checkAndSetValid(alwaysValid);
    return field;
}

void FieldEditableListEdit::setValuesEditable(bool _editable)
{
    if (combo && combo->lineEdit())
        combo->lineEdit()->setReadOnly(!_editable);
}

void FieldEditableListEdit::clearButtonSlot()
{
    if (combo)
        combo->setCurrentText(QString());
}

void FieldEditableListEdit::lineEditTextChanged(QString)
{
    setChanged(true);
}

void FieldEditableListEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    setFrameProperties(frame, readOnly, getField().necessaryField);
    if (combo)
        combo->setEnabled(!_isReadOnly);
    if (buttonFrame) {
        const bool clearShown = guiHelper ? guiHelper->isWidgetVisible(clearButton) : !clearButton->isHidden();
        buttonFrame->setVisible(!_isReadOnly && clearShown);
    }
}
