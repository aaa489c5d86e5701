// Reading an information structure of 200 entities with 30 fields each
// (InformationStructureV2::get with a fresh load: the structure, its
// entities, the field-type cache and the fields with their references as
// uuids) against one bare SELECT of the same field rows with the same
// joins, read row by row over a plain Qt SQL connection and its rows held.
// Prints both times and their ratio; the structure's fields are checked
// against the bare rows (uuid, parent, class, linked field, group, alias,
// comment, entity, format, base type): exits 1 on a difference. Needs the
// test server (ZV_TEST_DB_HOST, ZV_TEST_DB_PORT, ZV_TEST_DB_USER,
// ZV_TEST_DB_PASSWORD, as scripts/pg-throwaway.sh exports them) and
// ZV_SOURCE_DIR / ZV_STORAGE_DIR pointing at the tree and the build's
// storage copy.
#include "informationstructurev2.h"

#include "benchdemodb.h"
#include "objectdatatestenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

namespace {

const QString benchUuid = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000001");
const int rounds = 7;

qint64 median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    zvtest::TestDatabase db(QStringLiteral("zvbenchinfo"));
    if (!benchdemodb::openDemo(db, out))
        return 1;
    QString error;
    if (!db.runSql(QStringLiteral(
                       "INSERT INTO s_content.dict_information_structures (id, uuid, name) VALUES (100, '%1', 'bench');"
                       "INSERT INTO s_content.dict_is_entities (id, structure_id, name, alias) "
                       "SELECT 1000 + n, 100, 'Сущность ' || n, 'Сущность' || n FROM generate_series(1, 200) n;"
                       "INSERT INTO s_content.dict_is_entity_fields (entity_id, structure_id, is_group, field_class_id, name, "
                       "alias, comment, format) SELECT 1000 + e, 100, false, 1, 'Поле ' || f, 'Поле' || f, "
                       "'комментарий', '' "
                       "FROM generate_series(1, 200) e, generate_series(1, 30) f;"
                       "INSERT INTO s_content.part_is_field_types (link, base_type_id) "
                       "SELECT id, 1 FROM s_content.dict_is_entity_fields WHERE structure_id = 100;")
                       .arg(benchUuid),
                   &error)) {
        out << "fill: " << error << "\n";
        return 1;
    }

    if (!zvtest::openPlainConnection(db, QStringLiteral("bare"), &error)) {
        out << "bare connection failed: " << error << "\n";
        return 1;
    }
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"), false);
    const QString bareText = QStringLiteral(
        "SELECT f.id, p.uuid, f.uuid, c.uuid, l.uuid, f.is_group, f.alias, f.comment, e.uuid, f.format, "
        "t.base_type_id, b.name, t.entity_id FROM s_content.dict_is_entity_fields f "
        "LEFT JOIN s_content.part_is_field_types t ON t.link = f.id "
        "LEFT JOIN s_content.dict_field_base_types b ON b.id = t.base_type_id "
        "LEFT JOIN s_content.dict_is_entity_fields p ON p.id = f.parent_id "
        "LEFT JOIN s_content.dict_field_classes c ON c.id = f.field_class_id "
        "LEFT JOIN s_content.dict_is_entity_fields l ON l.id = f.linked_field_id "
        "LEFT JOIN s_content.dict_is_entities e ON e.id = f.entity_id WHERE f.structure_id = 100");

    QVector<qint64> loads;
    QVector<qint64> selects;
    int fields = 0;
    int rows = 0;
    QStringList loaded; // the last round's fields, as the bare rows below
    QStringList read;
    const auto row = [](const QStringList &cells) { return cells.join(QChar(0x1f)); };
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QSharedPointer<InformationStructureV2> structure = InformationStructureV2::get(benchUuid, true);
        loads.append(timer.nsecsElapsed());
        fields = structure ? structure->getFieldList().size() : 0;
        if (round == rounds - 1 && structure) {
            for (const auto &field : structure->getFieldList())
                loaded << row({field->uuid, field->parentUuid, field->fieldClassUuid, field->linkedFieldUuid,
                               QString::number(field->isGroup), field->alias, field->comment, field->entityUuid,
                               field->format, QString::number(field->baseType)});
        }

        timer.restart();
        QSqlQuery query(bare);
        query.setForwardOnly(true);
        query.exec(bareText);
        rows = 0;
        QVector<QVariant> values(13);
        QList<QVector<QVariant>> kept;
        while (query.next()) {
            for (int column = 0; column < 13; ++column)
                values[column] = query.value(column);
            kept << values; // held, as the structure holds its fields
            ++rows;
        }
        selects.append(timer.nsecsElapsed());
        for (const QVector<QVariant> &v : qAsConst(kept))
            if (round == rounds - 1)
                read << row({v.at(2).toString(), v.at(1).toString(), v.at(3).toString(), v.at(4).toString(),
                         QString::number(v.at(5).toBool()), v.at(6).toString(), v.at(7).toString(), v.at(8).toString(),
                         v.at(9).toString(), QString::number(v.at(10).toULongLong())});
    }
    const double load = median(loads) / 1e6;
    const double select = median(selects) / 1e6;
    out << "structure load: " << fields << " fields, median " << load << " ms\n";
    out << "bare SELECT:    " << rows << " rows, median " << select << " ms\n";
    out << "ratio load/bare: " << (select > 0 ? load / select : 0) << "\n";
    // The structure's fields against the bare rows: uuid, parent, class,
    // linked field, group, alias, comment, entity, format and base type.
    std::sort(loaded.begin(), loaded.end());
    std::sort(read.begin(), read.end());
    int differing = 0;
    for (int i = 0; i < qMax(loaded.size(), read.size()); ++i)
        if (loaded.value(i) != read.value(i)) {
            if (differing++ < 3)
                out << "  differs: loaded \"" << loaded.value(i) << "\", read \"" << read.value(i) << "\"\n";
        }
    out << "fields against the bare rows: " << (differing ? "DIFFERENT" : "the same") << "\n";
    return fields == 6000 && rows == 6000 && differing == 0 ? 0 : 1;
}
