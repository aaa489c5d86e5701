#pragma once

#include "testdatabase.h"

#include "objecthelper.h"

#include <QObject>
#include <QStringList>

// The start-up of a program without a GUI, as a service host does it, for
// the tests of the business logic: the object data environment on the demo
// database, the template helper and the business-logic registry, the
// current user with rights loaded, the caches and the registry's init.
namespace zvbizlogictest {

// The demo's users: the administrator (super role) and the storekeeper.
constexpr quint64 adminId = 1;
constexpr quint64 storekeeperId = 2;

// Globals once per process; then the demo database (filled unless fill is
// false) with the given user. Scripts come from the storage files.
bool startUp(zvtest::TestDatabase &db, QString *error, quint64 userId = storekeeperId, bool fill = true);

// The same on a filled database named by the caller (a helper process of a
// test opens the database of its parent), as the user of this id and login.
bool startUpOn(const QString &databaseName, QString *error, quint64 userId, const QString &login);

// Selects another user and reloads his rights.
void setUser(quint64 userId);

// The object info of a dictionary of the demo by alias.
ObjectHelper::ObjectInfo dictionary(const QString &alias);

// After a test changed the metabase: the object and data-unit caches and
// the translator read it again.
void reloadMetadata();

// Records the error messages and questions that systemUtils raises;
// questions are answered with `answer`.
class MessageRecorder : public QObject
{
    Q_OBJECT

public:
    MessageRecorder();
    QStringList errors;
    // The details of the error boxes, the last one last.
    QStringList details;
    QStringList questions;
    int answer = 1;

public slots:
    void error(QString text, QString informativeText, QString detailedText, QString title, int autoCloseTime,
               int messageType);
    void question(QString text, int *result, QString informativeText, QString detailedText, QString title,
                  QStringList buttonTexts, int autoCloseTime, int messageType, bool oldButtonIndex);
};

} // namespace zvbizlogictest
