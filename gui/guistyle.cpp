#include "guistyle_p.h"

#include "stylehelper.h"
#include "systemutils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QTextCodec>
#include <QToolButton>

namespace zvgui {

QString text(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

QColor constantColour(const char *name, const char *defaultValue)
{
    QColor colour;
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
    layout = new QHBoxLayout(frame);
    layout->setObjectName(QStringLiteral("topFrameLayout"));
    return frame;
}

} // namespace zvgui
