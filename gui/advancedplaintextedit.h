#pragma once

#include "zvgui_global.h"

#include <QDialog>
#include <QPlainTextEdit>

class QFrame;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

// The plain-text editor of long text fields. While the mouse is over an
// editable one, an edit button in its top right corner opens TextEditDialog;
// each save there writes the text back at once. Tab inserts four spaces;
// Ctrl+Tab and Shift+Tab move the focus.
class ZVGUI_EXPORT AdvancedPlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit AdvancedPlainTextEdit(QWidget *parent = nullptr);

    void setReadOnly(bool readOnly);

private slots:
    void editText();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool readOnly = false;
    QToolButton *editButton = nullptr;
};

// A large window in which a text is edited; "Сохранить" emits save and keeps
// the window, "Сохранить и закрыть" emits save and closes it. Closing it any
// other way saves nothing.
class ZVGUI_EXPORT TextEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TextEditDialog(QWidget *parent = nullptr);

    void setText(const QString &text, int fontSize);
    QString getText() const;
    QPlainTextEdit *getTextEdit() const { return textEdit; }

signals:
    void save();

private slots:
    void onSaveAndCloseButtonClicked();
    void onSaveButtonClicked();

private:
    QVBoxLayout *layout = nullptr;
    QPlainTextEdit *textEdit = nullptr;
    QFrame *topFrame = nullptr;
    QHBoxLayout *topFrameLayout = nullptr;
    QToolButton *saveAndCloseButton = nullptr;
    QToolButton *saveButton = nullptr;
};
