#pragma once

#include "zvgui_global.h"

#include <QLineEdit>

// The line edit of the field widgets. It keeps its own read-only switch so
// that field editors and the GUI helper change the state in one place.
class ZVGUI_EXPORT AdvancedLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit AdvancedLineEdit(QWidget *parent = nullptr, bool spellChecking = false);

    void setReadOnly(bool readOnly);
    bool isSpellChecking() const { return spellChecking; }

private:
    bool spellChecking = false;
};
