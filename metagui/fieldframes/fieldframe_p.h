#pragma once

// What the field edit frame and the field frame share: the caption icon,
// the keys, the widgets of the editor, the names of their values and the
// parts of their slots that only pass something on to the editor.

#include "fieldframes/fieldframeparts.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class FieldEdit;
class QEvent;
class QHBoxLayout;
class QLabel;
class QObject;
class QWidget;
class ObjectWidget;

namespace zvfieldframe {

// The editors whose height may follow their content.
bool isBigEditType(const QString &editType);

// A caption beside an editor of its own width (a check box): the frame's
// row is laid out at its own width, while its height is asked for the
// whole width of the form, where the caption would fit on one line; a
// caption wrapped into two lines was cut to one. Such a caption keeps one
// width (the caption size of the frame, else its own), so that the height
// asked for and the lines drawn agree. Any other caption may grow again.
void fitCaptionWidth(QLabel *caption, const QWidget *editor, bool beside);

// A caption icon label made from its map ("name", "width", "height",
// "orientationRelativeToCaption"): after the caption ("Right", the default)
// or before the whole caption row; null when the image gives no pixmap.
QLabel *createCaptionIcon(QWidget *captionFrame, QHBoxLayout *captionLayout, const QVariantMap &properties);
// The map of an icon label, defaults left out; empty without an icon.
QVariantMap captionIconMap(const QLabel *icon);

// 1 when one of the widgets has the focus and no modifier is held: the
// frame never takes a key away from the form.
int keyAnswer(const QList<QWidget *> &widgets, int modifiers);

QWidget *focusWidgetOf(const FieldEdit *editor, QWidget *frame);
QWidget *effectWidgetOf(const FieldEdit *editor, QWidget *frame);

// Focus events of the editor's focus widget reach the editor.
void passFocusEvent(FieldEdit *editor, QObject *watched, QEvent *event);
// The editor's focus widget filtered by the frame again (its widgets
// changed: a new focus widget is filtered, the old one not twice).
void refilterFocusWidget(const FieldEdit *editor, QObject *frame);

// The frame's own widgets followed by the editor's.
QList<QWidget *> withEditorWidgets(QList<QWidget *> widgets, const FieldEdit *editor);
// The frame's read-only state reaches an editor that may be edited at all.
void passReadOnly(FieldEdit *editor, bool readOnly);
// The frame's root widget reaches the editor.
void passRootWidget(FieldEdit *editor, ObjectWidget *rootWidget);
// One entry of the editor's field description set to a text.
void setEditorProperty(FieldEdit *editor, const char *key, const QString &value);

// The Russian and English names scripts use for the values of a frame.
void addAvailableValues(QVariantMap &map, bool withNecessary);

} // namespace zvfieldframe
