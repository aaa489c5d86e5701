// Creation scripts of a whole content database, the statements around a
// rebuild, the roll-back pair and the content initialisation script.
#include "objecthelper.h"

#include "systemutils.h"

#include <QFile>
#include <QTextStream>

void ObjectHelper::prepareRemakeMetaBaseScripts(const ObjectHelper::MetaBaseSchema &metaBaseSchema,
                                                QString ftsConfiguration,
                                                QList<ObjectHelper::MetaBaseChange> &deleteChanges,
                                                QList<ObjectHelper::MetaBaseChange> &addChanges,
                                                QList<ObjectHelper::MetaBaseChange> &commentChanges)
{
    // Drops go to the front, so the finished list removes objects in the
    // reverse order of their creation: tables before the domains they use,
    // later tables before the tables they link to.
    for (const MetaBaseType &type : metaBaseSchema.types) {
        deleteChanges.prepend(MetaBaseChange(MetaBaseStatements::dropDomain(type)));
        addChanges.append(MetaBaseChange(MetaBaseStatements::createDomain(type)));
        const QString owner = MetaBaseStatements::domainOwner(type);
        if (!owner.isEmpty())
            addChanges.append(MetaBaseChange(owner));
        commentChanges.append(MetaBaseChange(MetaBaseStatements::commentDomain(type)));
    }

    for (const MetaBaseTable &table : metaBaseSchema.tables) {
        if (table.untouchable)
            continue;
        deleteChanges.prepend(MetaBaseChange(QStringLiteral("DROP SEQUENCE %1.%2_id_seq;").arg(table.schema, table.name)));
        deleteChanges.prepend(MetaBaseChange(QStringLiteral("DROP TABLE %1.%2;").arg(table.schema, table.name)));
        MetaBaseStatements::appendTableCreation(*this, table, ftsConfiguration, 0, addChanges, commentChanges);
    }

    for (const MetaBaseTrigger &trigger : metaBaseSchema.triggers) {
        addChanges.append(MetaBaseChange(MetaBaseStatements::triggerFunction(trigger)));
        const QString owner = MetaBaseStatements::triggerFunctionOwner(trigger);
        if (!owner.isEmpty())
            addChanges.append(MetaBaseChange(owner));
        commentChanges.append(MetaBaseChange(MetaBaseStatements::commentTriggerFunction(trigger)));
        // The function is attached to its tables as the update scripts
        // attach it, so that a rebuilt database runs its subscriptions too.
        for (DBSerial tableId : trigger.tableIds) {
            for (const MetaBaseTable &table : metaBaseSchema.tables) {
                if (table.objectInfo.objectId == tableId && !table.untouchable) {
                    addChanges.append(MetaBaseChange(MetaBaseStatements::triggerCall(trigger, table)));
                    break;
                }
            }
        }
    }

    for (const MetaBaseStoredProcedure &procedure : metaBaseSchema.storedProcedures) {
        addChanges.append(MetaBaseChange(MetaBaseStatements::createStoredProcedure(procedure)));
        const QString owner = MetaBaseStatements::storedProcedureOwner(procedure);
        if (!owner.isEmpty())
            addChanges.append(MetaBaseChange(owner));
        commentChanges.append(MetaBaseChange(MetaBaseStatements::commentStoredProcedure(procedure)));
    }
}

// The GIN index of the change history's changed data (the history of a
// record's part-table lines is found through it), made where a database
// from before it lacks it: the platform script makes it with the table, and
// every metabase update brings an older database up to it. The history
// table is the one the history trigger writes to, found by its alias.
namespace {

QString historyIndexStatement()
{
    return QStringLiteral(
        "DO $$ DECLARE h record; BEGIN "
        "SELECT t.name_schema, t.name_short INTO h FROM s_content_meta.t_table t "
        "WHERE t.alias = 'ИсторияИзменений' LIMIT 1; "
        "IF FOUND THEN EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON %I.%I USING gin (changed_data jsonb_path_ops) WITH (fastupdate = off)', "
        "h.name_short || '_changes_idx', h.name_schema, h.name_short); END IF; END $$;");
}

} // namespace

void ObjectHelper::prepareMetaBaseScripts(QString metaDataVersion, QList<ObjectHelper::MetaBaseChange> &deleteChanges,
                                          QList<ObjectHelper::MetaBaseChange> &addChanges)
{
    addChanges.append(MetaBaseChange(QStringLiteral("UPDATE s_meta.t_project_settings SET metadata_version = '%1';")
                                         .arg(MetaBaseStatements::literal(metaDataVersion))));
    deleteChanges.append(MetaBaseChange(QStringLiteral("SELECT s_content_meta.f_clear_metadata();")));
    addChanges.append(MetaBaseChange(QStringLiteral("SELECT s_content_meta.f_copy_metadata();")));
    addChanges.append(MetaBaseChange(historyIndexStatement()));
    deleteChanges.append(MetaBaseChange(QStringLiteral("SELECT s_content_meta.f_clear_contentdata();")));
    deleteChanges.append(MetaBaseChange(QStringLiteral("SELECT s_content_meta.f_clear_options_values();")));
    deleteChanges.append(MetaBaseChange(QStringLiteral("SELECT s_content_meta.f_clear_functional_features_values();")));
    addChanges.append(MetaBaseChange(QStringLiteral("SELECT pg_notify('MetaBaseCreated','{\"operation\": \"make\"}');")));
}

void ObjectHelper::prepareRollBackMetaBaseScripts(QStringList &deleteScript, QStringList &addScript)
{
    deleteScript.append(QStringLiteral("SELECT s_meta.f_clear_metadata();"));
    addScript.append(QStringLiteral("SELECT s_meta.f_copy_metadata();"));
    addScript.append(QStringLiteral("SELECT pg_notify('MetaBaseCreated','{\"operation\": \"make\"}');"));
}

void ObjectHelper::prepareContentScripts(QStringList &initContentScript)
{
    QFile file(systemUtils->getDataDir(0) + QStringLiteral("/scripts/init_content.sql"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream.setCodec(systemUtils->getCodec());
    while (!stream.atEnd())
        initContentScript.append(stream.readLine());
    file.close();
}
