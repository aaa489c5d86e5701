// The pop-up of a big field editor in the exchange windows' value cells and
// value rows.
#include "bigeditorpopup.h"

#include "fieldedits/fieldedit.h"
#include "guihelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The key under which wrap() stores the pop-up object on the editor and of() finds it again.
const char *wrapProperty = "bigEditorPopup";

// Makes one of the two pop-up buttons. The object name also selects the fallback sign, so renaming
// the accept button means changing the comparison below as well.
QToolButton *popupButton(QWidget *parent, const QString &name, const QString &toolTip, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setMinimumSize(24, 24);
    button->setAutoRaise(true);
    button->setCursor(Qt::ArrowCursor);
    if (styleHelper)
        button->setIcon(styleHelper->getIcon(icon));
    // Reached without styleHelper or when the icon is not found: the button then shows a sign
    // instead of staying blank.
    if (button->icon().isNull())
        button->setText(name == QLatin1String("editOkBigEditButton") ? QStringLiteral("✓") : QStringLiteral("✕"));
    return button;
}

} // namespace

// The editor is the QObject parent, so this object is deleted with it. The label and the pop-up
// frame are children of the host instead and can have a different lifetime, which is why the
// methods test their pointers before use.
BigEditorPopup::BigEditorPopup(FieldEdit *edit, QWidget *host) : QObject(edit), fieldEdit(edit), hostWidget(host)
{
}

// Null for a null editor and for one that was never wrapped.
BigEditorPopup *BigEditorPopup::of(FieldEdit *edit)
{
    return edit ? edit->property(wrapProperty).value<BigEditorPopup *>() : nullptr;
}

// Puts a label in the editor's place in maskLayout and moves the editor's widget into a hidden
// pop-up. With a null editor, host or layout nothing is changed and null is returned. hostOpens
// lets presses on the host open the pop-up too, not just those on the label.
BigEditorPopup *BigEditorPopup::wrap(FieldEdit *edit, bool editable, QWidget *host, QBoxLayout *maskLayout,
                                     int position, bool hostOpens)
{
    if (!edit || !host || !maskLayout)
        return nullptr;
    auto *wrap = new BigEditorPopup(edit, host);
    wrap->editable = editable;
    edit->setObjectName(QStringLiteral("fieldEdit"));
    edit->setProperty(wrapProperty, QVariant::fromValue(wrap));

    // In the editor's place: the value's text and the edit icon.
    auto *mask = new QLabel(host);
    mask->setObjectName(QStringLiteral("containerFrameLabelMask"));
    mask->setAccessibleName(QStringLiteral("Редактировать значение"));
    mask->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mask->setMargin(3);
    mask->setAutoFillBackground(true);
    mask->setPalette(QPalette(mask->palette()));
    // This only affects the label; open() tests editable itself, since a press on the host can
    // lead there as well.
    mask->setEnabled(editable);
    mask->setCursor(Qt::PointingHandCursor);
    mask->setMinimumHeight(24);
    auto *maskRow = new QHBoxLayout(mask);
    maskRow->setContentsMargins(0, 0, 0, 0);
    maskRow->setSpacing(0);
    auto *icon = new QLabel(mask);
    icon->setObjectName(QStringLiteral("editIconLabel"));
    icon->setAutoFillBackground(true);
    const QPixmap pixmap(systemUtils ? systemUtils->getImage(QStringLiteral("menu/edit_edit")) : QString());
    if (!pixmap.isNull())
        icon->setPixmap(pixmap.scaledToWidth(24, Qt::SmoothTransformation));
    else
        icon->setText(QStringLiteral("✎"));
    maskRow->addWidget(icon, 0, Qt::AlignRight | Qt::AlignVCenter);
    maskLayout->insertWidget(position, mask);
    wrap->maskLabel = mask;

    // The pop-up: the two buttons above the editor.
    auto *popup = new QFrame(host, Qt::SplashScreen | Qt::FramelessWindowHint);
    popup->setObjectName(QStringLiteral("frameBigEditor"));
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setFrameShadow(QFrame::Raised);
    // While the pop-up is shown, the application's other windows take no input, so the edit ends
    // through one of the two buttons before work goes on elsewhere.
    popup->setWindowModality(Qt::ApplicationModal);
    popup->setAccessibleName(QStringLiteral("Редактирование значения"));
    popup->setWindowTitle(QStringLiteral("Редактирование значения"));
    auto *popupLayout = new QVBoxLayout(popup);
    popupLayout->setObjectName(QStringLiteral("layoutFrameBigEditor"));
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->setSpacing(0);
    auto *buttons = new QFrame(popup);
    buttons->setObjectName(QStringLiteral("buttonFrameBigEditor"));
    buttons->setMinimumSize(50, 25);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(5, 5, 5, 5);
    buttonLayout->setSpacing(5);
    QToolButton *accept = popupButton(buttons, QStringLiteral("editOkBigEditButton"),
                                      QStringLiteral("Подтверждение изменений"), QStringLiteral("menu/select_accept"));
    QToolButton *cancel = popupButton(buttons, QStringLiteral("editNoBigEditButton"), QStringLiteral("Отмена изменений"),
                                      QStringLiteral("menu/select_reject"));
    // The SIGNAL and SLOT strings are resolved at run time: a renamed slot still compiles here,
    // but the button would no longer do anything.
    connect(accept, SIGNAL(clicked()), wrap, SLOT(editOkBigEditButtonSlot()));
    connect(cancel, SIGNAL(clicked()), wrap, SLOT(editNoBigEditButtonSlot()));
    buttonLayout->addWidget(accept);
    buttonLayout->addWidget(cancel);
    buttonLayout->addStretch();
    popupLayout->addWidget(buttons);
    if (QWidget *w = edit->widget()) {
        // setParent() hides a widget, hence the show() below; it becomes visible on screen only
        // together with the pop-up.
        w->setParent(popup);
        popupLayout->addWidget(w);
        w->show();
    }
    popup->hide();
    wrap->popupFrame = popup;

    if (hostOpens)
        host->installEventFilter(wrap);
    mask->installEventFilter(wrap);
    // The icon lies over part of the label and is a widget of its own, so it gets the filter too.
    icon->installEventFilter(wrap);
    // An empty text makes showText() take the view of the editor's current value.
    wrap->showText(QString());
    return wrap;
}

bool BigEditorPopup::isOpen() const
{
    return popupFrame && popupFrame->isVisible();
}

void BigEditorPopup::showText(const QString &text)
{
    if (!maskLabel)
        return;
    QString shown = text;
    // Empty means "ask the editor", so a caller cannot blank the label this way while the editor
    // has a view to show.
    if (shown.isEmpty() && fieldEdit) {
        fieldEdit->prepare();
        shown = fieldEdit->getView();
    }
    // One line of the text: the label keeps the row's height.
    maskLabel->setText(shown.section(QLatin1Char('\n'), 0, 0));
    // The tooltip keeps what the label cuts off: for "a\nb" the label shows "a" and the tooltip
    // both lines.
    maskLabel->setToolTip(shown);
}

void BigEditorPopup::place()
{
    if (!popupFrame || !hostWidget)
        return;
    QWidget *anchor = maskLabel ? static_cast<QWidget *>(maskLabel) : hostWidget.data();
    // At least as wide as the label and never under 300: a label of 120 gives 300, one of 450
    // gives 450. It is set before adjustSize(), so the size used for the position below is the
    // final one.
    popupFrame->setMinimumWidth(qMax(anchor->width(), 300));
    popupFrame->adjustSize();
    // The lower left corner of the label in screen coordinates, as the pop-up is a window of its
    // own.
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
    popupFrame->move(guiHelper ? guiHelper->fixPopupPos(below, popupFrame->size(), anchor->height()) : below);
}

void BigEditorPopup::open()
{
    // The isOpen() test also protects savedValue: a second call during an edit would replace it
    // with the half-edited value.
    if (!fieldEdit || !popupFrame || !editable || isOpen())
        return;
    fieldEdit->prepare();
    // Taken before the user can type; the cancel button puts this value back.
    savedValue = fieldEdit->getValue();
    place();
    popupFrame->show();
    popupFrame->raise();
    popupFrame->activateWindow();
    // Some editors name an inner widget for the focus; otherwise the editor's whole widget gets
    // it.
    if (QWidget *w = fieldEdit->focusWidget() ? fieldEdit->focusWidget() : fieldEdit->widget())
        w->setFocus(Qt::PopupFocusReason);
}

// The new value simply stays in the editor. The signal comes last, so its receivers find the
// pop-up closed and the label up to date.
void BigEditorPopup::editOkBigEditButtonSlot()
{
    if (!fieldEdit || !popupFrame)
        return;
    fieldEdit->prepare();
    popupFrame->hide();
    showText(QString());
    emit accepted();
}

void BigEditorPopup::editNoBigEditButtonSlot()
{
    if (!fieldEdit || !popupFrame)
        return;
    popupFrame->hide();
    // Restored before showText(), which reads the label's text from the editor and would otherwise
    // show the rejected value.
    fieldEdit->setValue(savedValue);
    showText(QString());
    emit rejected();
}

bool BigEditorPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && !isOpen()) {
        // The cell's editor frame receives the presses outside the label
        // as well.
        open();
        // A press on the label or the icon stops here; one on the host goes on to the host, which
        // handles it as usual.
        return watched != hostWidget;
    }
    return QObject::eventFilter(watched, event);
}
