// Translations per second of typical meta queries (tokenize, parse, resolve
// names and generate SQL), with and without companion columns and access
// conditions, against a bare lookup of the kept SQL of the same texts.
//   bench_metaquery [rounds]   (default 2000 rounds of the ten queries)
#include "metaqueryfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>

#include <time.h>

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

// Thread CPU time in nanoseconds: on a shared machine the wall clock also
// counts the time other processes held the core.
qint64 cpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Figure
{
    double perSecond = 0;    // by the wall clock
    double perCpuSecond = 0; // by the thread's CPU time: per core
};

template <typename Work>
Figure measure(int rounds, Work work)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuStart = cpuNanoseconds();
    int done = 0;
    for (int r = 0; r < rounds; ++r)
        for (const char *query : typicalQueries) {
            work(query);
            ++done;
        }
    const qint64 cpu = qMax<qint64>(1, cpuNanoseconds() - cpuStart);
    const qint64 wall = qMax<qint64>(1, timer.nsecsElapsed());
    return Figure{done * 1e9 / double(wall), done * 1e9 / double(cpu)};
}

Figure translate(TranslatorCore &core, int rounds, bool simple, int &failures)
{
    return measure(rounds, [&](const char *query) {
        QueryInfoPtr root;
        ErrorCode e = core.parseText(QString::fromUtf8(query), root);
        if (!e.failed())
            e = core.generateSql(root, simple, false);
        // The stock register is closed to the fixture's user (error 31).
        if (e.failed() && e.code != 31)
            ++failures;
        if (root)
            root->releaseLinks();
    });
}

// The bare baseline: what serving a kept translation costs, the text
// decoded as a translation's is and its SQL looked up by the text.
Figure bareLookup(TranslatorCore &core, int rounds)
{
    QHash<QString, QString> kept;
    for (const char *query : typicalQueries) {
        const QString text = QString::fromUtf8(query);
        QueryInfoPtr root;
        if (!core.parseText(text, root).failed() && !core.generateSql(root, false, false).failed())
            kept.insert(text, root->sqlText);
        else
            kept.insert(text, QString());
        if (root)
            root->releaseLinks();
    }
    qint64 length = 0;
    const Figure f = measure(rounds, [&](const char *query) {
        length += kept.value(QString::fromUtf8(query)).size();
    });
    if (length < 0)
        qFatal("unreachable");
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 2000;
    TranslatorCore core;
    mqfixture::fill(core);
    int failures = 0;
    const Figure bare = bareLookup(core, rounds);
    const Figure simple = translate(core, rounds, true, failures);
    const Figure companions = translate(core, rounds, false, failures);
    mqfixture::applyAccess(core);
    const Figure rights = translate(core, rounds, false, failures);
    const Figure rightsSimple = translate(core, rounds, true, failures);

    out << "translations per second (wall clock) and per CPU second of the thread (per core);\n"
        << "ratio: the time of one translation against the bare lookup of its kept SQL\n";
    auto line = [&](const char *name, const Figure &f) {
        out << QString::fromLatin1(name).leftJustified(32) << QString::number(qRound(f.perSecond)).rightJustified(9)
            << " /s " << QString::number(qRound(f.perCpuSecond)).rightJustified(9) << " /CPU s  "
            << QString::number(1e6 / f.perCpuSecond, 'f', 2).rightJustified(7) << " us  ratio "
            << QString::number(bare.perCpuSecond / f.perCpuSecond, 'f', 1) << "x\n";
    };
    line("bare lookup of kept SQL", bare);
    line("simple SQL, full access", simple);
    line("companion columns", companions);
    line("companion columns and rights", rights);
    line("simple SQL and rights", rightsSimple);
    const double slowest = qMin(qMin(simple.perCpuSecond, companions.perCpuSecond),
                                qMin(rights.perCpuSecond, rightsSimple.perCpuSecond));
    out << "slowest variant per core: " << qRound(slowest) << " /CPU s (goal 50000: "
        << (slowest >= 50000 ? "met" : "not met") << ")\n";
    out << "failed translations: " << failures << "\n";
    return failures == 0 ? 0 : 1;
}
