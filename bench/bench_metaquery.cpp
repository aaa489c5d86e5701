// Translations per second of typical meta queries (tokenize, parse, resolve
// names and generate SQL), with and without companion columns and access
// conditions, against a bare pass doing the same kinds of work on the same
// texts: each text split into words, numbers and signs by a plain scanner,
// each word looked up in a hash of the names (the fixture's table and field
// names as the texts write them, to an SQL name), and an output text
// written from the pieces. A bare lookup of the kept SQL of the texts (what
// a cache hit would cost) is printed beside it. Every translation's SQL is
// compared with the first one made of the same text in the same variant:
// exits 1 when one differs or fails (a refusal for want of rights, code
// 31, counts as a failure: with the access conditions every text of the set
// is readable under a condition, so each variant translates all ten).
// Then the growth in the length of the text: queries of 100, 1,000 and
// 10,000 select columns (with aliases, grouped and ordered by them, and
// without aliases), OR terms and UNION ALL branches (or the sizes of
// ZV_BENCH_GROWTH_SIZES, "300,3000"), translated in five rounds
// (ZV_BENCH_ROUNDS more), the sizes in turn within each round, against the
// bare pass over the same text in the same rounds; the median of the
// thread's CPU time counts, split into the translation (the parse with
// the SQL, as the program's entry for a text translated once writes a
// UNION's parts as it parses) and the model's release. The SQL must be
// the same as that of the model parsed whole and then written. Printed:
// the time per unit, its ratio to the bare pass, the growth per decade
// (x10 is linear: the median of the rounds' own ratios, and of the
// medians) and, where the processor's counter can be read
// (perf_event_open), the instructions per unit and their growth, which the
// load of the machine does not change. Each SQL is checked for its count
// of columns, terms or branches.
//   bench_metaquery [rounds]   (default 2000 rounds of the ten queries)
// ZV_BENCH_GROWTH=0 leaves the growth out, =only runs nothing else;
// ZV_BENCH_GROWTH_SHAPE=columns (OR, UNION) runs the shapes whose name
// holds the word.
#include "benchtiming.h"
#include "metaqueryfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>

#include <cmath>

#include <linux/perf_event.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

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
    QHash<const char *, QString> first;
    return measure(rounds, [&](const char *query) {
        QueryInfoPtr root;
        const ErrorCode e = core.translateText(QString::fromUtf8(query), root, simple, false);
        if (e.failed())
            ++failures;
        const QString sql = e.failed() ? QString::number(e.code) : root->sqlText;
        const auto made = first.constFind(query);
        if (made == first.cend())
            first.insert(query, sql);
        else if (made.value() != sql)
            ++failures;
        if (root)
            root->release();
    });
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The names of the texts' words for the bare pass.
void addNames(const QString &text, QHash<QString, QString> &names)
{
    int next = names.size();
    for (int i = 0; i < text.size();) {
        if (!isWordChar(text.at(i))) {
            ++i;
            continue;
        }
        int j = i;
        while (j < text.size() && isWordChar(text.at(j)))
            ++j;
        const QString word = text.mid(i, j - i);
        if (!word.at(0).isDigit() && !names.contains(word))
            names.insert(word, QStringLiteral("t%1.f_%2").arg(next % 7).arg(next));
        ++next;
        i = j;
    }
}

// The bare pass over one text: words, numbers and signs, each word through
// the hash of names, the pieces written out; the length written (the text
// in *written when it is given).
qint64 bareText(const QString &text, const QHash<QString, QString> &names, QString *written = nullptr)
{
    QString out;
    out.reserve(text.size() * 2);
    for (int i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (!isWordChar(c)) {
            out += c;
            ++i;
            continue;
        }
        int j = i;
        while (j < text.size() && isWordChar(text.at(j)))
            ++j;
        const QString word = text.mid(i, j - i);
        out += names.value(word, word);
        out += QLatin1Char(' ');
        i = j;
    }
    const qint64 length = out.size();
    if (written)
        written->swap(out);
    return length;
}

// The bare pass: words, numbers and signs of the text, each word through
// the hash of names, the pieces written out.
Figure barePass(int rounds, qint64 *written)
{
    QHash<QString, QString> names;
    for (const char *query : typicalQueries)
        addNames(QString::fromUtf8(query), names);
    *written = 0;
    return measure(rounds, [&](const char *query) { *written += bareText(QString::fromUtf8(query), names); });
}

// The bare baseline: what serving a kept translation costs, the text
// decoded as a translation's is and its SQL looked up by the text.
Figure bareLookup(TranslatorCore &core, int rounds)
{
    QHash<QString, QString> kept;
    for (const char *query : typicalQueries) {
        const QString text = QString::fromUtf8(query);
        QueryInfoPtr root;
        if (!core.parseText(text, root).failed() && !core.generateSql(root, false, false, true).failed())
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

// One shape of a long text: n columns, n OR terms or n UNION ALL
// branches, the count of its pieces the SQL must hold, and the word of the
// text that counts them in the bare pass's output (with the pieces one
// more than the word's).
struct Shape
{
    const char *name;
    QString (*text)(int n);
    int (*pieces)(const QString &sql);
    const char *word;
    int more;
};

QString columnsText(int n)
{
    QString text = QStringLiteral("SELECT ");
    for (int i = 1; i <= n; ++i)
        text += QStringLiteral("%1g.Цена + %2 AS c%2").arg(i > 1 ? QStringLiteral(", ") : QString()).arg(i);
    return text + QStringLiteral(" FROM Товары g");
}

// Columns with aliases, ordered and grouped by every one of them.
QString orderedColumnsText(int n)
{
    QString text = columnsText(n);
    QString names;
    for (int i = 1; i <= n; ++i)
        names += QStringLiteral("%1c%2").arg(i > 1 ? QStringLiteral(", ") : QString()).arg(i);
    return text + QStringLiteral(" GROUP BY ") + names + QStringLiteral(" ORDER BY ") + names;
}

// Columns named by their field alone: each takes the field's name as its
// alias.
QString plainColumnsText(int n)
{
    QString text = QStringLiteral("SELECT ");
    for (int i = 1; i <= n; ++i)
        text += i > 1 ? QStringLiteral(", g.Цена") : QStringLiteral("g.Цена");
    return text + QStringLiteral(" FROM Товары g");
}

QString orText(int n)
{
    QString text = QStringLiteral("SELECT g.Наименование FROM Товары g WHERE ");
    for (int i = 1; i <= n; ++i)
        text += QStringLiteral("%1g.Цена = %2").arg(i > 1 ? QStringLiteral(" OR ") : QString()).arg(i);
    return text;
}

QString unionText(int n)
{
    QString text;
    for (int i = 1; i <= n; ++i)
        text += QStringLiteral("%1SELECT g.Наименование, g.Цена FROM Товары g WHERE g.Цена = %2")
                    .arg(i > 1 ? QStringLiteral(" UNION ALL ") : QString())
                    .arg(i);
    return text;
}

int countOf(const QString &sql, const QString &what)
{
    return sql.count(what, Qt::CaseInsensitive);
}

const Shape shapes[] = {
    {"select columns", columnsText, [](const QString &sql) { return countOf(sql, QStringLiteral(" AS field_")); }, "AS",
     0},
    {"columns, grouped and ordered", orderedColumnsText,
     [](const QString &sql) { return countOf(sql, QStringLiteral(" AS field_")); }, "AS", 0},
    // The source's alias once more in the FROM list.
    {"columns, no alias", plainColumnsText,
     [](const QString &sql) { return countOf(sql, QStringLiteral(" AS field_")); }, "g", -1},
    {"OR terms", orText, [](const QString &sql) { return countOf(sql, QStringLiteral(" OR ")) + 1; }, "OR", 1},
    {"UNION ALL branches", unionText, [](const QString &sql) { return countOf(sql, QStringLiteral("UNION ALL")) + 1; },
     "UNION", 1},
};

// The pieces of the bare pass's output: its shape's word as the hash of
// names writes it, a whole word each time.
int barePieces(const Shape &shape, const QString &written, const QHash<QString, QString> &names)
{
    const QString word = names.value(QString::fromLatin1(shape.word)) + QLatin1Char(' ');
    int count = 0;
    for (int at = written.indexOf(word); at >= 0; at = written.indexOf(word, at + word.size()))
        if (at == 0 || !isWordChar(written.at(at - 1)))
            ++count;
    return count + shape.more;
}

// Instructions of this thread in user space, by the processor's counter
// (perf_event_open): what the work costs whatever the load of the machine.
// Where the kernel or the machine gives no counter (a virtual machine
// without one), counting() is false and nothing is printed.
class InstructionCounter
{
public:
    InstructionCounter()
    {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof(attr);
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (fd >= 0 && read() < 0) {
            close(fd);
            fd = -1;
        }
    }
    ~InstructionCounter()
    {
        if (fd >= 0)
            close(fd);
    }
    InstructionCounter(const InstructionCounter &) = delete;
    InstructionCounter &operator=(const InstructionCounter &) = delete;
    bool counting() const { return fd >= 0; }
    // The count so far, -1 without a counter.
    qint64 read() const
    {
        quint64 value = 0;
        if (fd < 0 || ::read(fd, &value, sizeof(value)) != ssize_t(sizeof(value)))
            return -1;
        return qint64(value);
    }

private:
    int fd = -1;
};

// One translation of a long text, timed by phase on the thread's CPU clock.
struct Translation
{
    qint64 cpu = 0;
    qint64 wall = 0;
    qint64 translate = 0;
    qint64 release = 0;
    qint64 instructions = -1;
    bool failed = false;
    QString sql;
};

Translation translateOnce(TranslatorCore &core, const QString &text, const InstructionCounter &counter)
{
    Translation t;
    QElapsedTimer timer;
    timer.start();
    const qint64 instructionsStart = counter.read();
    const qint64 started = cpuNanoseconds();
    qint64 translated = 0;
    {
        // The program's entry for a text translated once: the parts of a
        // UNION are written as the parser finishes them, so the parse and
        // the SQL are timed as one.
        QueryInfoPtr root;
        const ErrorCode e = core.translateText(text, root, true, false);
        translated = cpuNanoseconds();
        if (e.failed()) {
            t.failed = true;
            t.sql = QStringLiteral("error %1: %2").arg(e.code).arg(e.text);
        } else {
            t.sql = root->sqlText;
        }
        if (root)
            root->release();
    }
    const qint64 ended = cpuNanoseconds();
    if (instructionsStart >= 0)
        t.instructions = counter.read() - instructionsStart;
    t.cpu = qMax<qint64>(1, ended - started);
    t.wall = qMax<qint64>(1, timer.nsecsElapsed());
    t.translate = translated - started;
    t.release = ended - translated;
    return t;
}

// The heap the model of a text holds (bytes in use by the allocator after
// the parse, and after the SQL with its resolution, against before), from
// one translation of its own outside the timed ones: the allocator's count
// walks its free lists.
struct ModelSize
{
    qint64 parsed = 0;
    qint64 generated = 0;
};

ModelSize modelSize(TranslatorCore &core, const QString &text)
{
    ModelSize size;
    const qint64 before = qint64(mallinfo2().uordblks);
    QueryInfoPtr root;
    if (core.parseText(text, root).failed())
        return size;
    size.parsed = qint64(mallinfo2().uordblks) - before;
    if (!core.generateSql(root, true, false, true).failed())
        size.generated = qint64(mallinfo2().uordblks) - before;
    root->releaseLinks();
    return size;
}

// The growth of the translation in the length of the text; false when a
// translation fails or its SQL lacks pieces. Every round translates the
// text of each size once, then runs the bare pass over the same text, all
// timed by the thread's CPU clock (what the translation itself costs, less
// shaken by the other processes of a loaded machine than the wall clock,
// which is printed beside it). The sizes take their turns within a round,
// so that a change of the machine's speed during the run touches them
// alike: the growth per decade is the median of the rounds' own ratios of
// one size to the one before (the medians of the times beside it), and the
// instructions' growth where the processor counts them.
bool growth(TranslatorCore &core, QTextStream &out)
{
    bool ok = true;
    QVector<int> sizes{100, 1000, 10000};
    const QByteArray given = qgetenv("ZV_BENCH_GROWTH_SIZES");
    if (!given.isEmpty()) {
        sizes.clear();
        for (const QByteArray &n : given.split(','))
            if (n.toInt() > 0)
                sizes.append(n.toInt());
    }
    const int rounds = qMax(5, qEnvironmentVariableIntValue("ZV_BENCH_ROUNDS"));
    const InstructionCounter counter;
    out << "growth in the text (medians of " << rounds
        << " rounds, the sizes in turn in each, thread CPU time; growth per decade of the time per unit, "
           "1 = linear; x: the time for 10 times the text; "
        << (counter.counting() ? "instructions counted" : "no instruction counter on this machine") << "):\n";
    const QString only = qEnvironmentVariable("ZV_BENCH_GROWTH_SHAPE");
    for (const Shape &shape : shapes) {
        if (!only.isEmpty() && !QString::fromLatin1(shape.name).contains(only))
            continue;
        struct Size
        {
            int n = 0;
            QString text;
            QHash<QString, QString> names;
            QString sql;
            QString reference;
            QString bareOutput;
            int failures = 0;
            qint64 written = 0;
            QVector<qint64> cpu, wall, translate, release, bareCpu, instructions;
            QVector<double> ratios;
            ModelSize model;
        };
        QVector<Size> runs(sizes.size());
        for (int i = 0; i < sizes.size(); ++i) {
            runs[i].n = sizes.at(i);
            runs[i].text = shape.text(sizes.at(i));
            addNames(runs[i].text, runs[i].names);
            // The second count: the first fills the engine's own caches.
            modelSize(core, runs[i].text);
            runs[i].model = modelSize(core, runs[i].text);
            QueryInfoPtr root;
            if (!core.parseText(runs[i].text, root).failed() && !core.generateSql(root, true, false, true).failed())
                runs[i].reference = root->sqlText;
            if (root)
                root->releaseLinks();
        }
        for (int r = 0; r < rounds; ++r) {
            for (Size &size : runs) {
                const Translation t = translateOnce(core, size.text, counter);
                if (t.failed)
                    ++size.failures;
                size.sql = t.sql;
                size.cpu.append(t.cpu);
                size.wall.append(t.wall);
                size.translate.append(t.translate);
                size.release.append(t.release);
                if (t.instructions >= 0)
                    size.instructions.append(t.instructions);
                const qint64 bareStarted = cpuNanoseconds();
                size.written += bareText(size.text, size.names, &size.bareOutput);
                size.bareCpu.append(qMax<qint64>(1, cpuNanoseconds() - bareStarted));
                size.ratios.append(double(t.cpu) / double(size.bareCpu.constLast()));
            }
        }
        for (int i = 0; i < runs.size(); ++i) {
            const Size &size = runs.at(i);
            const int n = size.n;
            const double ms = benchtiming::median(size.cpu) / 1e6;
            // The translation's pieces against the bare pass's: both the
            // text's.
            const int found = size.failures ? 0 : shape.pieces(size.sql);
            const int bareFound = barePieces(shape, size.bareOutput, size.names);
            const bool right = size.failures == 0 && found == n && bareFound == n && size.written > 0
                               && size.sql == size.reference;
            ok = ok && right;
            out << "  " << QString::fromLatin1(shape.name).leftJustified(20) << QString::number(n).rightJustified(6)
                << ": " << QString::number(ms, 'f', 2).rightJustified(9) << " ms CPU ("
                << QString::number(benchtiming::median(size.wall) / 1e6, 'f', 2) << " ms wall; parse and SQL "
                << QString::number(benchtiming::median(size.translate) / 1e6, 'f', 2) << ", release "
                << QString::number(benchtiming::median(size.release) / 1e6, 'f', 2) << "), "
                << QString::number(ms * 1000.0 / n, 'f', 2).rightJustified(6) << " us each, "
                << QString::number(benchtiming::median(size.ratios), 'f', 1).rightJustified(5) << "x the bare pass"
                << ", model " << QString::number(double(size.model.parsed) / n, 'f', 0) << " B each parsed, "
                << QString::number(double(size.model.generated) / n, 'f', 0) << " with its SQL";
            if (!size.instructions.isEmpty())
                out << ", " << QString::number(benchtiming::median(size.instructions) / n, 'f', 0)
                    << " instructions each";
            if (i > 0) {
                const Size &before = runs.at(i - 1);
                const double decades = std::log10(double(n) / before.n);
                QVector<double> perDecade;
                for (int r = 0; r < size.cpu.size() && r < before.cpu.size(); ++r)
                    perDecade.append(std::pow(double(size.cpu.at(r)) / double(before.cpu.at(r)), 1.0 / decades));
                const double x = benchtiming::median(perDecade);
                out << ", x" << QString::number(x, 'f', 1) << " a decade (exponent "
                    << QString::number(std::log10(x), 'f', 2) << "; of the medians x"
                    << QString::number(std::pow(ms * 1e6 / benchtiming::median(before.cpu), 1.0 / decades), 'f', 1)
                    << ")";
                if (!size.instructions.isEmpty() && !before.instructions.isEmpty())
                    out << ", instructions x"
                        << QString::number(std::pow(benchtiming::median(size.instructions)
                                                        / benchtiming::median(before.instructions),
                                                    1.0 / decades),
                                           'f', 1);
            }
            out << (right ? QStringLiteral(", %1 pieces in both").arg(n)
                          : QStringLiteral(", WRONG (%1 and the bare pass %2 of %3): %4")
                                .arg(found)
                                .arg(bareFound)
                                .arg(n)
                                .arg(size.sql.left(200)))
                << "\n";
            out.flush();
        }
    }
    return ok;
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
    const QByteArray growthMode = qgetenv("ZV_BENCH_GROWTH");
    if (growthMode == "only")
        return growth(core, out) ? 0 : 1;
    const Figure lookup = bareLookup(core, rounds);
    qint64 written = 0;
    const Figure bare = barePass(rounds, &written);
    if (written <= 0)
        ++failures;
    const Figure simple = translate(core, rounds, true, failures);
    const Figure companions = translate(core, rounds, false, failures);
    mqfixture::applyAccess(core);
    // The stock register readable under a condition: every text of the set
    // translates in the variants with rights too.
    core.setObjectAccess("stock", {AccessFilter("SELECT", QStringLiteral("SELECT s.УУИД FROM Остатки s WHERE s.Количество > 0"))});
    const Figure rights = translate(core, rounds, false, failures);
    const Figure rightsSimple = translate(core, rounds, true, failures);

    out << "translations per second (wall clock) and per CPU second of the thread (per core);\n"
        << "ratio: the time of one translation against the bare pass over its text (words, names, output)\n";
    auto line = [&](const char *name, const Figure &f) {
        out << QString::fromLatin1(name).leftJustified(32) << QString::number(qRound(f.perSecond)).rightJustified(9)
            << " /s " << QString::number(qRound(f.perCpuSecond)).rightJustified(9) << " /CPU s  "
            << QString::number(1e6 / f.perCpuSecond, 'f', 2).rightJustified(7) << " us  ratio "
            << QString::number(bare.perCpuSecond / f.perCpuSecond, 'f', 1) << "x\n";
    };
    line("bare pass (words, names, text)", bare);
    line("bare lookup of kept SQL", lookup);
    line("simple SQL, full access", simple);
    line("companion columns", companions);
    line("companion columns and rights", rights);
    line("simple SQL and rights", rightsSimple);
    const double slowest = qMin(qMin(simple.perCpuSecond, companions.perCpuSecond),
                                qMin(rights.perCpuSecond, rightsSimple.perCpuSecond));
    out << "slowest variant per core: " << qRound(slowest) << " /CPU s (goal 50000: "
        << (slowest >= 50000 ? "met" : "not met") << ")\n";
    out << "failed or changed translations: " << failures << "\n";
    out.flush();
    bool grew = true;
    if (growthMode != "0")
        grew = growth(core, out);
    return failures == 0 && grew ? 0 : 1;
}
