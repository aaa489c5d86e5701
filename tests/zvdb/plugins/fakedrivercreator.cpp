// A driver creator for the plug-in loading tests: its driver name is
// "QFAKE" and its Qt SQL factory makes no driver.

#include "dbutilsdrivercreator.h"

#include <QSqlDatabase>
#include <QSqlDriver>

namespace {
class NoDriverCreator : public QSqlDriverCreatorBase
{
public:
    QSqlDriver *createObject() const override { return nullptr; }
};
}

class FakeDriverCreator : public DBUtilsDriverCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DBUtilsDriverCreator_iid)
    Q_INTERFACES(DBUtilsDriverCreator)
public:
    QString getDriverName() override { return QStringLiteral("QFAKE"); }
    QSqlDriverCreatorBase *createSqlDriverCreator() override { return new NoDriverCreator(); }
    quint32 addFileToDB(const QString &) override { return 0; }
    bool deleteFileFromDB(quint32) override { return false; }
    bool getFileFromDB(quint32, const QString &, QString *) override { return false; }
};

#include "fakedrivercreator.moc"
