/*
 * Supplies the GUI code with decoded texts, style colours and icons, ready-made buttons and top
 * frames, and a gate for clicked links. Icons come from the global styleHelper, and texts and
 * warnings go through systemUtils; either may be absent, and the functions then fall back to plain
 * behaviour. A clicked link passes isOpenableUrl before openClickedLink hands it to the desktop.
 */
#include "guistyle_p.h"

#include "stylehelper.h"
#include "systemutils.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QTextCodec>
#include <QToolButton>
#include <QUrl>

namespace zvgui {

QString text(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

QColor constantColour(const char *name, const char *defaultValue)
{
    QColor colour;
    // A string that Qt cannot read as a colour leaves the result invalid, which callers can test
    // with isValid.
    colour.setNamedColor(styleConstant(QLatin1String(name), QLatin1String(defaultValue)).toString());
    return colour;
}

QIcon styleIcon(const char *name)
{
    return styleHelper ? styleHelper->getIcon(QLatin1String(name)) : QIcon();
}

void setStyleIcon(QObject *object, const char *name)
{
    if (styleHelper)
        styleHelper->setObjectIcon(object, QLatin1String(name));
}

QToolButton *makeToolButton(QWidget *parent, const char *name, const char *label, const char *tooltip,
                            const char *icon, int toolButtonStyle)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text(label));
    // A null tooltip sets none, whereas the label is decoded unconditionally.
    if (tooltip)
        button->setToolTip(text(tooltip));
    button->setToolButtonStyle(Qt::ToolButtonStyle(toolButtonStyle));
    setStyleIcon(button, icon);
    return button;
}

QFrame *makeTopFrame(QWidget *parent, QHBoxLayout *&layout)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("topFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    // Building the layout on the frame installs it and gives the frame ownership; the caller's
    // pointer is just for filling it.
    layout = new QHBoxLayout(frame);
    layout->setObjectName(QStringLiteral("topFrameLayout"));
    return frame;
}

bool isOpenableUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")
        || scheme == QLatin1String("ftp"))
        return true;
    if (scheme == QLatin1String("file")) {
        // A file link must name an existing regular file without execute permission: a readable
        // report.pdf passes, while a folder or a script marked executable is refused. The desktop
        // suffix is excluded by name because such entries can start programs.
        const QFileInfo info(url.toLocalFile());
        const QString suffix = info.suffix().toLower();
        return info.exists() && info.isFile() && !info.isExecutable() && suffix != QLatin1String("desktop");
    }
    return false;
}

bool openClickedLink(const QUrl &url, const QString &shownAddress)
{
    if (isOpenableUrl(url)) {
        QDesktopServices::openUrl(url);
        return true;
    }
    // The log gets the real URL, while the user is shown the address as the caller displayed it.
    qWarning("zvgui: link address not opened: %s", qPrintable(url.toString()));
    if (systemUtils)
        systemUtils->showWarningMessage(
            QStringLiteral("Ссылка не открыта: «%1» — не адрес сайта или почты.").arg(shownAddress));
    return false;
}

} // namespace zvgui
