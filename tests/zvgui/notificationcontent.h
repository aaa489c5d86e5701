#pragma once

// A notification filled as its owners fill it: a header label and a
// word-wrapped text label, named as the notification looks them up.

#include "notificationwidget.h"

#include <QLabel>
#include <QVBoxLayout>

inline NotificationWidget *makeNotification(NotificationWidget::NotificationStyle style, const QString &header,
                                            const QString &text, bool withContextMenu)
{
    auto *n = new NotificationWidget(style, withContextMenu, nullptr);
    auto *content = new QWidget();
    auto *layout = new QVBoxLayout(content);
    auto *headerLabel = new QLabel(header, content);
    headerLabel->setObjectName(QStringLiteral("headerLabel"));
    auto *textLabel = new QLabel(text, content);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setWordWrap(true);
    layout->addWidget(headerLabel);
    layout->addWidget(textLabel);
    n->addWidget(content);
    return n;
}
