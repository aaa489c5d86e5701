#include "updateserverbase.h"

#include "log.h"
#include "updateclientbase.h"

UpdateServerSynchronizer::UpdateServerSynchronizer(const QList<UpdateServer> &servers,
                                                   const UpdateServerProducts &products, QObject *parent)
    : QThread(parent), updateServers(servers)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const Product &product : products.products) {
        for (const ProductComponent &component : product.components) {
            const ProductComponentUpdateServer &u = component.updates;
            // A component without a positive interval would never let its
            // next run move past now; it takes no part.
            if (!u.enabled || u.serverName.isEmpty() || u.interval <= 0)
                continue;
            for (int s = 0; s < updateServers.size(); ++s) {
                if (updateServers.at(s).name != u.serverName)
                    continue;
                for (const ComponentVersion &v : component.versions) {
                    SyncItem item;
                    item.productName = product.name;
                    item.componentName = component.name;
                    item.platformName = v.platform;
                    item.architectureName = v.architecture;
                    item.version = v.current.toString();
                    item.server = s;
                    item.time = u.time.isValid() ? u.time : QTime(0, 0);
                    item.interval = u.interval;
                    item.nextRun = firstRun(QDateTime(now.date(), item.time), item.interval, now);
                    items.append(item);
                }
            }
        }
    }
}

UpdateServerSynchronizer::~UpdateServerSynchronizer()
{
    quit();
    wait();
}

QDateTime UpdateServerSynchronizer::firstRun(const QDateTime &start, int interval, const QDateTime &now)
{
    QDateTime run = start;
    // A start whose wall-clock time the clock skips on its day (the
    // midnight of some days, the default time): read on past the gap. As
    // an invalid time it never moved on, and the check ran at every pass.
    if (!run.isValid() && run.date().isValid() && run.time().isValid())
        run = run.date().startOfDay().addMSecs(run.time().msecsSinceStartOfDay());
    if (!run.isValid())
        run = now;
    if (interval <= 0)
        return run;
    if (run < now) {
        // Whole steps at once rather than one loop pass per interval.
        const qint64 behind = run.secsTo(now);
        const qint64 step = qint64(interval) * 60;
        const qint64 steps = (behind + step - 1) / step;
        run = run.addSecs(steps * step);
    }
    return run;
}

void UpdateServerSynchronizer::makeAllDue()
{
    const QDateTime now = QDateTime::currentDateTime();
    for (SyncItem &item : items)
        item.nextRun = now;
}

void UpdateServerSynchronizer::run()
{
    position = 0;
    timer = new QTimer;
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &UpdateServerSynchronizer::on_timer, Qt::DirectConnection);
    timer->start(passInterval);
    exec();
    delete timer;
    timer = nullptr;
    if (client) {
        client->disconnect(this);
        delete client;
        client = nullptr;
    }
}

void UpdateServerSynchronizer::on_timer()
{
    timer->stop();
    const QDateTime now = QDateTime::currentDateTime();
    while (position < items.size() && items.at(position).nextRun > now)
        ++position;
    if (position >= items.size()) {
        position = 0;
        timer->start(passInterval);
        return;
    }
    SyncItem &item = items[position];
    item.nextRun = firstRun(item.nextRun, item.interval, now.addSecs(1));
    const UpdateServer &server = updateServers.at(item.server);
    client = new UpdateClientSync(server.name, server.host, server.port, server.mode == QLatin1String("secure"));
    connect(client, &UpdateClientSync::updateFinished, this, &UpdateServerSynchronizer::on_updateFinished,
            Qt::DirectConnection);
    ZV_LOG(Log::Messages) << "UpdateServerSynchronizer::Check" << item.productName << item.componentName
                          << item.platformName << item.architectureName << item.version << "at" << server.name;
    client->checkForUpdates(item.productName, item.componentName, item.platformName, item.architectureName,
                            item.version);
}

void UpdateServerSynchronizer::on_updateFinished(UpdateInfo *_updateInfo)
{
    if (_updateInfo && position < items.size()) {
        items[position].version = _updateInfo->version;
        emit updateLoaded(_updateInfo);
    } else {
        delete _updateInfo;
    }
    ++position;
    if (client) {
        client->disconnect(this);
        client->deleteLater();
        client = nullptr;
    }
    QMetaObject::invokeMethod(timer, [this]() { on_timer(); }, Qt::QueuedConnection);
}
