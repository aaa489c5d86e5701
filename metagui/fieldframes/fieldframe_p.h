#pragma once

// What the field edit frame and the field frame share: the caption icon,
// the keys, the widgets of the editor, the names of their values.

#include <QList>
#include <QString>
#include <QVariantMap>

class FieldEdit;
class QEvent;
class QHBoxLayout;
class QLabel;
class QObject;
class QWidget;

namespace zvfieldframe {

// The editors whose height may follow their content.
bool isBigEditType(const QString &editType);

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

// The Russian and English names scripts use for the values of a frame.
void addAvailableValues(QVariantMap &map, bool withNecessary);

} // namespace zvfieldframe
