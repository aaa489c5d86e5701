/*
 * Keeps the cookie list on disk between runs and reads it lazily: the first lookup or store goes
 * through load, which replaces the list in memory and sets loaded. A store of at least one cookie
 * adjusts expiry dates, hands the cookies to the base jar and saves; destruction saves again. The
 * list travels as a single QVariant that QSettings serializes through the two stream operators
 * here. Since load registers those operators and save does nothing until loaded is set, load must
 * come first.
 */
#include "cookiejar.h"

#include "log.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QSettings>
#include <QStandardPaths>

Q_DECLARE_METATYPE(QList<QNetworkCookie>)

namespace {

// Leads the serialized list; the reader takes a list under another number as empty, so a change of
// layout needs a new number.
const quint32 cookieStreamVersion = 23;
const char cookiesKey[] = "cookies";

} // namespace

QDataStream &operator<<(QDataStream &stream, const QList<QNetworkCookie> &list)
{
    stream << cookieStreamVersion;
    stream << quint32(list.size());
    for (const QNetworkCookie &cookie : list)
        stream << cookie.toRawForm(QNetworkCookie::Full);
    return stream;
}

// Leaves the list empty on a version mismatch. The atEnd test ends the loop when the stored count
// exceeds the data: a count of 5 with two entries present gives two reads.
QDataStream &operator>>(QDataStream &stream, QList<QNetworkCookie> &list)
{
    list.clear();
    quint32 version = 0;
    stream >> version;
    if (version != cookieStreamVersion)
        return stream;
    quint32 count = 0;
    stream >> count;
    for (quint32 i = 0; i < count && !stream.atEnd(); ++i) {
        QByteArray raw;
        stream >> raw;
        const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(raw);
        if (parsed.isEmpty() && !raw.isEmpty())
            ZV_LOG(Log::NetError) << "CookieJar::Unable to parse saved cookie:" << raw;
        list.append(parsed);
    }
    return stream;
}

CookieJar::CookieJar(QObject *parent) : QNetworkCookieJar(parent)
{
}

CookieJar::~CookieJar()
{
    save();
}

QString CookieJar::cookieFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QStringLiteral("/cookies.ini");
}

void CookieJar::load()
{
    if (loaded)
        return;
    // QSettings can rebuild the list from its stored bytes only once the stream operators are
    // registered, so this precedes the value call.
    qRegisterMetaType<QList<QNetworkCookie>>("QList<QNetworkCookie>");
    qRegisterMetaTypeStreamOperators<QList<QNetworkCookie>>("QList<QNetworkCookie>");
    QSettings settings(cookieFilePath(), QSettings::IniFormat);
    ZV_LOG(Log::Net) << "CookieJar::Load cookies from" << settings.fileName();
    setAllCookies(settings.value(QLatin1String(cookiesKey)).value<QList<QNetworkCookie>>());
    loaded = true;
}

void CookieJar::save()
{
    // A jar that never read its file never overwrites it.
    if (!loaded)
        return;
    // Purging first keeps expired cookies out of the file as well as out of memory.
    purgeOldCookies();
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.") + QCoreApplication::applicationName();
    if (!QDir(dir).exists())
        QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/cookies.ini");
    // Session cookies are secrets: the file is the user's alone, made so
    // before a cookie is written (the settings' writer keeps the mode of the
    // file it replaces) and again after.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    {
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
        file.setPermissions(ownerOnly);
    }
    QSettings settings(path, QSettings::IniFormat);
    ZV_LOG(Log::Net) << "CookieJar::Save cookies to" << settings.fileName();
    settings.setValue(QLatin1String(cookiesKey), QVariant::fromValue(allCookies()));
    // Forces the write now, so that the permissions and the status below concern the finished
    // file.
    settings.sync();
    QFile::setPermissions(path, ownerOnly);
    if (settings.status() != QSettings::NoError)
        ZV_LOG(Log::NetError) << "CookieJar::Cookies not saved to" << path;
}

void CookieJar::clear()
{
    setAllCookies(QList<QNetworkCookie>());
    save();
}

void CookieJar::purgeOldCookies()
{
    QList<QNetworkCookie> cookies = allCookies();
    if (cookies.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // Runs from the end because removeAt shifts later elements down: removing index 2 leaves 0 and
    // 1 still to be visited in place. A cookie without an expiry date is dropped too.
    for (int i = cookies.size() - 1; i >= 0; --i) {
        const QDateTime expires = cookies.at(i).expirationDate();
        if (!expires.isValid() || expires < now)
            cookies.removeAt(i);
    }
    setAllCookies(cookies);
}

QList<QNetworkCookie> CookieJar::cookiesForUrl(const QUrl &url) const
{
    // The base signature is const, yet the first lookup may have to fill the jar.
    const_cast<CookieJar *>(this)->load();
    return QNetworkCookieJar::cookiesForUrl(url);
}

bool CookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    // Must precede the inserts below, as a later load would replace the whole list and lose them.
    load();
    const QDateTime limit = QDateTime::currentDateTime().addDays(90);
    const QDateTime floor(QDate(1980, 1, 1), QTime(0, 0));
    for (QNetworkCookie cookie : cookieList) {
        const QDateTime expires = cookie.expirationDate();
        // A session cookie has no expiry date and would be purged by the save below, so it gets
        // the 90-day limit. A date 10 days ahead stays as it is, one a year ahead is cut to 90
        // days.
        if (!expires.isValid() || expires < floor)
            cookie.setExpirationDate(limit);
        else if (limit < expires)
            cookie.setExpirationDate(limit);
        QNetworkCookieJar::setCookiesFromUrl({cookie}, url);
    }
    if (cookieList.isEmpty())
        return false;
    save();
    return true;
}
