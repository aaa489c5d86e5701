#pragma once

// Helpers shared by the widgets of this library: Russian texts through the
// system utilities' codec, theme colours and icons, and the top frame with
// its tool buttons that the editor windows share. Not exported.

#include <QColor>
#include <QIcon>
#include <QString>

class QFrame;
class QHBoxLayout;
class QObject;
class QToolButton;
class QUrl;
class QWidget;

namespace zvgui {

// A UTF-8 literal as text, through SystemUtils::getCodec when it exists.
QString text(const char *utf8);
// A colour named by a constant of the constants file "default".
QColor constantColour(const char *name, const char *defaultValue);
// The theme icon of a name (empty without a style helper).
QIcon styleIcon(const char *name);
// Gives a button, action or menu the theme icon of a name, remembered for reloads.
void setStyleIcon(QObject *object, const char *name);
// A tool button with its object name, text (UTF-8), tooltip (UTF-8, may be
// null), theme icon and button style.
QToolButton *makeToolButton(QWidget *parent, const char *name, const char *label, const char *tooltip,
                            const char *icon, int toolButtonStyle);
// The "topFrame" of an editor window: a raised styled panel with the
// horizontal layout "topFrameLayout".
QFrame *makeTopFrame(QWidget *parent, QHBoxLayout *&layout);
// Whether a link may be handed to the desktop: web, mail and FTP addresses,
// and local files that exist, are regular files, are not executable and are
// no desktop launchers (nothing that starts a program).
bool isOpenableUrl(const QUrl &url);
// Opens a link the user clicked when it is openable; otherwise logs it and
// tells the user (shownAddress names it) that it was not opened. true when
// it was handed to the desktop.
bool openClickedLink(const QUrl &url, const QString &shownAddress);

} // namespace zvgui
