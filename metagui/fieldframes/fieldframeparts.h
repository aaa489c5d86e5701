#pragma once

// What the classes of the field edit frame and the field frame both carry:
// the signals they pass on from their editor and form, and the format
// texts.

#include "zvmetagui_global.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

class FieldEdit;

// The signals each frame declares last, in this order, as it always has:
// scripts read a frame's signals by index (ObjectBase::readSignal), so the
// list keeps their places. moc expands it like any declaration.
#define ZV_FIELD_FRAME_PASSED_SIGNALS                                                                                 \
    void clicked();                                                                                                    \
    void pasteText();                                                                                                  \
    void textChanged(QString text);                                                                                    \
    void returnPressed();                                                                                              \
    void stateChanged(int state);                                                                                      \
    void focusIn();                                                                                                    \
    void focusOut();                                                                                                   \
    void fieldEditAction(QVariant);                                                                                    \
    void fieldCaptionLabelClicked();                                                                                   \
    void valueSelected();                                                                                              \
    void valueSelected(QVariantMap selectedParams);

namespace zvfieldframe {

// The format texts of a frame, under their value names "editFormat",
// "viewFormat", "execFormat" and "logicParams"; in the editor's field
// description they are "ve", "vf", "ef" and "lp".
struct ZVMETAGUI_EXPORT Formats
{
    QString editFormat;
    QString viewFormat;
    QString execFormat;
    QString logicParams;

    // The value names, their keys in the field description and the members.
    struct Entry
    {
        const char *name;
        const char *key;
        QString Formats::*member;
    };
    static const Entry entries[4];

    // Takes the texts of the frame's own properties of the value names
    // that it has; ownValue(name) answers a value property or null.
    template<class OwnValue>
    void read(OwnValue ownValue)
    {
        for (const Entry &entry : entries) {
            if (const auto p = ownValue(entry.name))
                this->*entry.member = p->value.toString();
        }
    }
    // The texts that are not empty into a field description's properties.
    void writeInto(QVariantMap &properties) const;
    // Takes the text of a format value name and gives it to the editor's
    // description too; false for any other name.
    bool set(const QString &name, const QVariant &value, FieldEdit *editor);
    // The text of a format value name: the editor's description's, else
    // the frame's own; false for any other name.
    bool get(const QString &name, const FieldEdit *editor, QVariant *value) const;
};

} // namespace zvfieldframe
