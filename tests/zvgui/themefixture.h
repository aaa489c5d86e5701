#pragma once

// A pair of throwaway data storages (platform and application) with theme
// directories, for the style helper and the widgets that read themes.

#include "projectsettings.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

struct ThemeFixture
{
    QTemporaryDir platform;
    QTemporaryDir app;

    ThemeFixture()
    {
        globalProjectSettings.setDataDir(0, platform.path());
        globalProjectSettings.setDataDir(1, app.path());
    }

    // storage 0 = platform, 1 = application; kind "qss", "const" or "images".
    QString path(int storage, const QString &theme, const QString &kind, const QString &file) const
    {
        return (storage == 1 ? app.path() : platform.path()) + QStringLiteral("/themes/") + theme
               + QLatin1Char('/') + kind + QLatin1Char('/') + file;
    }

    // Writes in place (same file, truncated), so that file watchers see a change.
    static void write(const QString &filePath, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        QFile file(filePath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }

    QString sheet(int storage, const QString &theme, const QString &name, const QByteArray &text) const
    {
        const QString p = path(storage, theme, QStringLiteral("qss"), name + QStringLiteral(".qss"));
        write(p, text);
        return p;
    }

    QString constants(int storage, const QString &theme, const QString &name, const QByteArray &json) const
    {
        const QString p = path(storage, theme, QStringLiteral("const"), name + QStringLiteral(".json"));
        write(p, json);
        return p;
    }

    QString image(int storage, const QString &theme, const QString &name, const QColor &colour) const
    {
        const QString p = path(storage, theme, QStringLiteral("images"), name + QStringLiteral(".png"));
        QDir().mkpath(QFileInfo(p).absolutePath());
        QImage img(16, 16, QImage::Format_ARGB32);
        img.fill(colour);
        img.save(p, "PNG");
        return p;
    }
};
