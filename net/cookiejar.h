#pragma once

#include "zvnet_global.h"

#include <QNetworkCookieJar>

// A cookie store kept in "cookies.ini" of the application's data directory,
// with every cookie's lifetime capped at 90 days and expired cookies dropped
// on each save.
class ZVNET_EXPORT CookieJar : public QNetworkCookieJar
{
public:
    explicit CookieJar(QObject *parent = nullptr);
    ~CookieJar() override;

    void load();
    void save();
    void clear();
    void purgeOldCookies();

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;

    // The file that load reads.
    static QString cookieFilePath();

private:
    bool loaded = false;
};
