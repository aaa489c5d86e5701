#pragma once

#include "zvgui_global.h"

#include <QPlainTextEdit>

// The plain-text editor of the field widgets, with its own read-only switch.
class ZVGUI_EXPORT AdvancedPlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit AdvancedPlainTextEdit(QWidget *parent = nullptr);

    void setReadOnly(bool readOnly);
};
