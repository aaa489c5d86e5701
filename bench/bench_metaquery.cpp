// Translations per second of typical meta queries (tokenize, parse, resolve
// names and generate SQL), with and without companion columns and access
// conditions.
#include "metaqueryfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

const char *const typicalQueries[] = {
    "SELECT g.Наименование, g.Цена FROM Товары g WHERE g.Цена > 5 ORDER BY g.Наименование",
    "ВЫБРАТЬ г.Наименование, г.Поставщик ИЗ Товары г ГДЕ г.Поставщик.ИНН = :inn УПОРЯДОЧИТЬ ПО г.Наименование",
    "SELECT l.Товар.Поставщик.Наименование AS n, l.Количество FROM СтрокиЗаказа l "
    "LEFT JOIN Заказы o ON l.Ссылка = o.Код WHERE o.Номер = :num",
    "SELECT s.Владелец, s.Количество FROM Остатки s WHERE s.Период > :d",
    "SELECT COUNT(g.Код) AS n, g.Поставщик FROM Товары g GROUP BY g.Поставщик ORDER BY 1",
    "SELECT x.n FROM (SELECT g.Наименование AS n FROM Товары g) x WHERE x.n IN "
    "(SELECT c.Наименование FROM Контрагенты c)",
    "SELECT g.Наименование FROM Товары g WHERE g.Код ВИЕРАРХИИ(1) AND M_OPTIONAL(g.Цена > :p)",
    "INSERT INTO Заказы (Номер, Дата) VALUES (:n, :d) ON CONFLICT (Номер) DO UPDATE SET Дата = :d RETURNING Код",
    "UPDATE Заказы SET Номер = :n WHERE Номер = :old",
    "DELETE FROM СтрокиЗаказа WHERE Количество > 10",
};

double run(TranslatorCore &core, bool simple, int &failures)
{
    const int rounds = 2000;
    QElapsedTimer timer;
    timer.start();
    int translations = 0;
    for (int r = 0; r < rounds; ++r) {
        for (const char *query : typicalQueries) {
            QueryInfoPtr root;
            ErrorCode e = core.parseText(QString::fromUtf8(query), root);
            if (!e.failed())
                e = core.generateSql(root, simple, false);
            // The stock register is closed to the fixture's user (error 31).
            if (e.failed() && e.code != 31)
                ++failures;
            if (root)
                root->releaseLinks();
            ++translations;
        }
    }
    return translations * 1000.0 / qMax<qint64>(1, timer.elapsed());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    TranslatorCore core;
    mqfixture::fill(core);
    int failures = 0;
    out << "simple SQL, full access:      " << qRound(run(core, true, failures)) << " translations/s\n";
    out << "companion columns:            " << qRound(run(core, false, failures)) << " translations/s\n";
    mqfixture::applyAccess(core);
    out << "companion columns and rights: " << qRound(run(core, false, failures)) << " translations/s\n";
    out << "failed translations: " << failures << "\n";
    return failures == 0 ? 0 : 1;
}
