// Adding words one at a time to a personal word list: the time and the
// memory per word of HunspellUtils::addWordToDic against a bare baseline
// doing the same work (append the line to the file, teach the engine the
// word), for 1,000 and 10,000 words. Linear growth shows as ratios that stay
// flat as the list grows. Exits 1 unless every word added is in the list
// file and known to the checker.
#include "hunspellutils.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <hunspell/hunspell.hxx>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

QString word(int i)
{
    return QStringLiteral("слово%1x").arg(i);
}

// The resident set of the process in kilobytes.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Microseconds per word through the library.
double library(const QString &path, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        HunspellUtils::instance()->addWordToDic(path, word(i));
    return timer.nsecsElapsed() / 1000.0 / count;
}

// Microseconds per word of the bare work: open, append, close, add.
double bare(const QString &path, Hunspell &engine, int count)
{
    writeFile(path, "0");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const QByteArray w = word(i).toUtf8();
        QFile f(path);
        f.open(QIODevice::Append);
        f.write("\n" + w);
        f.close();
        engine.add(w.toStdString());
    }
    return timer.nsecsElapsed() / 1000.0 / count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir storage;
    new SystemUtils();
    globalProjectSettings.setDataDir(0, storage.path());
    QDir(storage.path()).mkpath(QStringLiteral("dicts"));
    const QString dicts = storage.path() + QStringLiteral("/dicts/");
    writeFile(dicts + QStringLiteral("ru_RU.aff"), "SET UTF-8\n");
    writeFile(dicts + QStringLiteral("ru_RU.dic"), u8"1\nдом\n");
    HunspellUtils::instance();
    Hunspell engine((dicts + QStringLiteral("ru_RU.aff")).toUtf8().constData(),
                    (dicts + QStringLiteral("ru_RU.dic")).toUtf8().constData());

    double small = 0;
    bool right = true;
    for (const int count : {1000, 10000}) {
        const qint64 before = residentKb();
        const double ours = library(storage.path() + QStringLiteral("/words%1.dic").arg(count), count);
        const qint64 between = residentKb();
        const double base = bare(storage.path() + QStringLiteral("/bare%1.dic").arg(count), engine, count);
        const qint64 after = residentKb();
        out << count << " words: " << QString::number(ours, 'f', 1) << " us/word, bare "
            << QString::number(base, 'f', 1) << " us/word, ratio " << QString::number(ours / base, 'f', 2)
            << "; memory " << QString::number((between - before) * 1024.0 / count, 'f', 0) << " bytes/word, bare "
            << QString::number((after - between) * 1024.0 / count, 'f', 0) << " bytes/word\n";
        if (count == 1000)
            small = ours;
        else
            out << "time per word at 10,000 against 1,000: " << QString::number(ours / small, 'f', 2) << "\n";
        // Every word is in the list file and known to the checker.
        QFile list(storage.path() + QStringLiteral("/words%1.dic").arg(count));
        int listed = 0;
        if (list.open(QIODevice::ReadOnly))
            for (const QByteArray &line : list.readAll().split('\n'))
                listed += line.trimmed().startsWith(word(0).left(5).toUtf8()) ? 1 : 0;
        int known = 0;
        for (int i = 0; i < count; ++i)
            known += HunspellUtils::instance()->spell(word(i)) ? 1 : 0;
        out << "  words in the list file " << listed << ", known to the checker " << known << "\n";
        right = right && listed == count && known == count;
    }
    return right ? 0 : 1;
}
