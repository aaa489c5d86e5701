#include "advancedplaintextedit.h"
#include "documenttext.h"

#include "guihelper.h"
#include "guistyle_p.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCodec>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using zvgui::setStyleIcon;
using zvgui::text;

// Tab: four spaces; Ctrl+Tab goes on as a plain Tab to the parent (focus
// moves on); Shift+Tab (Backtab) goes to the parent. true when handled.
bool handleTab(QPlainTextEdit *edit, QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab) {
        if (event->modifiers() & Qt::ControlModifier) {
            event->setModifiers(Qt::NoModifier);
            event->ignore();
            return true;
        }
        if (event->modifiers() == Qt::NoModifier) {
            edit->insertPlainText(QStringLiteral("    "));
            event->accept();
            return true;
        }
        return false;
    }
    if (event->key() == Qt::Key_Backtab) {
        event->ignore();
        return true;
    }
    return false;
}

} // namespace

AdvancedPlainTextEdit::AdvancedPlainTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    // Lines wrap at blanks only, as the rich-text editor's: a long word
    // broken anywhere is laid out again for every line it takes.
    setWordWrapMode(QTextOption::WordWrap);
    editButton = new QToolButton(this);
    editButton->setObjectName(QStringLiteral("editButton"));
    setStyleIcon(editButton, "menu/edit_edit");
    editButton->setToolTip(text("Редактировать"));
    editButton->setAutoRaise(true);
    editButton->setFixedSize(24, 24);
    editButton->move(0, 0);
    editButton->hide();
    connect(editButton, &QToolButton::clicked, this, &AdvancedPlainTextEdit::editText);
}

void AdvancedPlainTextEdit::setReadOnly(bool on)
{
    QPlainTextEdit::setReadOnly(on);
    setProperty("isReadOnly", on);
    readOnly = on;
}

void AdvancedPlainTextEdit::enterEvent(QEvent *event)
{
    QPlainTextEdit::enterEvent(event);
    if (!readOnly)
        editButton->show();
}

void AdvancedPlainTextEdit::leaveEvent(QEvent *event)
{
    QPlainTextEdit::leaveEvent(event);
    editButton->hide();
}

void AdvancedPlainTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const int scrollBar = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0;
    editButton->move(width() - scrollBar - editButton->width() - 5, 5);
}

void AdvancedPlainTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (!handleTab(this, event))
        QPlainTextEdit::keyPressEvent(event);
}

void AdvancedPlainTextEdit::editText()
{
    auto *dialog = new TextEditDialog(guiHelper ? guiHelper->getApplicationMainWidget() : nullptr);
    dialog->setText(DocumentText::of(document()), 0);
    connect(dialog, &TextEditDialog::save, this, [this, dialog]() { setPlainText(dialog->getText()); });
    dialog->exec();
    delete dialog;
}

// ---- TextEditDialog -----------------------------------------------------------------

namespace {

// The dialog's editor handles Tab as the field does.
class DialogTextEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!handleTab(this, event))
            QPlainTextEdit::keyPressEvent(event);
    }
};

QToolButton *makeSaveButton(QWidget *parent, const char *name, const char *label, int width)
{
    QToolButton *button = zvgui::makeToolButton(parent, name, label, nullptr, "menu/save", Qt::ToolButtonTextBesideIcon);
    button->setMinimumSize(width, 32);
    return button;
}

} // namespace

TextEditDialog::TextEditDialog(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("layout"));
    layout->setContentsMargins(0, 0, 0, 0);
    textEdit = new DialogTextEdit(this);
    topFrame = zvgui::makeTopFrame(this, topFrameLayout);
    saveAndCloseButton = makeSaveButton(topFrame, "saveAndCloseButton", "Сохранить и закрыть", 170);
    saveButton = makeSaveButton(topFrame, "saveButton", "Сохранить", 110);
    topFrameLayout->setContentsMargins(2, 2, 2, 2);
    topFrameLayout->setSpacing(8);
    topFrameLayout->addWidget(saveAndCloseButton);
    topFrameLayout->addWidget(saveButton);
    topFrameLayout->addStretch();
    layout->addWidget(topFrame);
    layout->addWidget(textEdit);
    if (guiHelper)
        guiHelper->initTopFrame(topFrame, topFrameLayout);
    resize(800, 600);
    connect(saveAndCloseButton, &QToolButton::clicked, this, &TextEditDialog::onSaveAndCloseButtonClicked);
    connect(saveButton, &QToolButton::clicked, this, &TextEditDialog::onSaveButtonClicked);
}

void TextEditDialog::setText(const QString &newText, int fontSize)
{
    textEdit->setPlainText(newText);
    if (fontSize > 0) {
        QFont font = textEdit->font();
        font.setPointSize(fontSize);
        textEdit->setFont(font);
    }
}

QString TextEditDialog::getText() const
{
    return DocumentText::of(textEdit->document());
}

void TextEditDialog::onSaveButtonClicked()
{
    emit save();
}

void TextEditDialog::onSaveAndCloseButtonClicked()
{
    emit save();
    close();
}
