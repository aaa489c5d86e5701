#pragma once

// What the tests of the classifier and XSD procedures share: the demo
// database with the object data helpers, the administrator as current user,
// the business plug-in loaded from the build's platform storage as the
// business-logic helper loads it, and the message boxes a run shows.

#include "basebusinesslogic.h"
#include "basebusinesslogiccreator.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "usersettings.h"

#include <QPluginLoader>
#include <QtTest>

namespace zvclassifiertest {

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The message boxes a run shows, and the answer given to its questions.
class Messages : public QObject
{
    Q_OBJECT

public:
    struct Box
    {
        int type; // 1 information, 3 error, 4 question
        QString text;
    };
    QList<Box> boxes;
    int answer = 1; // "Да"

    Messages()
    {
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, &Messages::error, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this, &Messages::question, Qt::DirectConnection);
    }

    QStringList texts(int type) const
    {
        QStringList found;
        for (const Box &box : boxes)
            if (box.type == type)
                found << box.text;
        return found;
    }

    QString all() const
    {
        QStringList lines;
        for (const Box &box : boxes)
            lines << QStringLiteral("%1: %2").arg(box.type).arg(box.text);
        return lines.join(QLatin1Char('\n'));
    }

public slots:
    void error(QString text, QString, QString, QString, int, int messageType) { boxes << Box{messageType, text}; }
    void question(QString text, int *result, QString, QString, QString, QStringList, int, int, bool)
    {
        boxes << Box{4, text};
        if (result)
            *result = answer;
    }
};

// The demo database with the object data helpers, signed in as the
// administrator (user 1).
inline bool openDemo(zvtest::TestDatabase &db, QString *error)
{
    zvtest::initObjectDataGlobals(0x00ff0000);
    if (!zvtest::openObjectDataDemo(db, error))
        return false;
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    objectDataHelper->loadOptions();
    UserInfo user = globalProjectSettings.getUser();
    user.id = 1;
    user.appName = QStringLiteral("admin");
    globalProjectSettings.setUser(user);
    globalUserSettings.clearCache();
    return true;
}

// The creator of a business plug-in of the platform storage.
inline BaseBusinessLogicCreator *loadCreator(QPluginLoader &loader, const QString &library)
{
    loader.setFileName(systemUtils->getDataDir(0) + QStringLiteral("/plugins/business/lib%1.so").arg(library));
    if (!loader.load()) {
        qWarning() << loader.errorString();
        return nullptr;
    }
    return qobject_cast<BaseBusinessLogicCreator *>(loader.instance());
}

inline ObjectPropertyPointer value(const QString &name, const QVariant &v)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, v));
}

} // namespace zvclassifiertest
