#pragma once

#include "zvgui_global.h"

#include <QTextEdit>

// The rich-text editor of the field widgets. So far it carries the
// read-only switch and the spell-checking flag; the checking itself (words
// marked on a timer, suggestions in the context menu) is still to come.
class ZVGUI_EXPORT AdvancedTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit AdvancedTextEdit(QWidget *parent = nullptr);

    void setReadOnly(bool readOnly);
    void setSpellChecking(bool on) { spellChecking = on; }
    bool isSpellChecking() const { return spellChecking; }

private:
    bool spellChecking = false;
};
