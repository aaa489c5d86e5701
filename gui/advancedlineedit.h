#pragma once

#include "zvgui_global.h"

#include <QLineEdit>

// The line edit of the field widgets. It keeps its own read-only switch so
// that field editors and the GUI helper change the state in one place, and
// it can select its whole text when it gains focus, also by a mouse click
// (a drag that selects part of the text during that click is kept).
class ZVGUI_EXPORT AdvancedLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit AdvancedLineEdit(QWidget *parent = nullptr, bool selectAllOnFocus = false);

    void setReadOnly(bool readOnly);
    bool isSelectAllOnFocus() const { return selectAllOnFocus; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool selectAllOnFocus = false;
    bool justFocused = false;
};
