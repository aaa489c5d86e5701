#pragma once

#include <QObject>
#include <QPointer>
#include <QFrame>
#include <QLabel>
#include <QVariant>

class FieldEdit;
class QBoxLayout;
class QWidget;

// A "big" field editor (multi-line text, HTML, script, image, colour) does
// not fit a table cell or a row of the value dialog: in its place stands
// the label "containerFrameLabelMask" with the value's text and an edit
// icon, and the editor itself lives in the pop-up "frameBigEditor" that a
// press on the label (or on the cell's editor frame) shows under it.
// "Подтверждение изменений" hides the pop-up and shows the editor's text on
// the label; "Отмена изменений" hides it and gives the editor back the
// value it had when the pop-up opened. The pop-up, its buttons and their
// slots are named as the platform's field delegate names its own.
class BigEditorPopup : public QObject
{
    Q_OBJECT

public:
    // Wraps the editor: the label goes into maskLayout at position (-1:
    // at the end), the pop-up is a child of host (built hidden), and a
    // press on the label (and on host with hostOpens) opens it. The wrap
    // belongs to the editor.
    static BigEditorPopup *wrap(FieldEdit *edit, bool editable, QWidget *host, QBoxLayout *maskLayout,
                                int position, bool hostOpens);

    // The wrap of an editor, when it has one.
    static BigEditorPopup *of(FieldEdit *edit);

    QFrame *popup() const { return popupFrame; }
    QLabel *mask() const { return maskLabel; }
    FieldEdit *editor() const { return fieldEdit; }
    bool isOpen() const;
    // Shows the value's text on the label (the editor's own text when
    // empty text is given).
    void showText(const QString &text);

public slots:
    void open();
    void editOkBigEditButtonSlot();
    void editNoBigEditButtonSlot();

signals:
    // The user confirmed the pop-up: the editor holds the new value.
    void accepted();
    void rejected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BigEditorPopup(FieldEdit *edit, QWidget *host);
    void place();

    QPointer<FieldEdit> fieldEdit;
    QPointer<QWidget> hostWidget;
    QPointer<QFrame> popupFrame;
    QPointer<QLabel> maskLabel;
    QVariant savedValue;
    bool editable = true;
};
