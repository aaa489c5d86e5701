// Costs of the GUI utilities against bare baselines doing the same work in
// the same run:
// - a theme switch (StyleHelper::reloadAppTheme) over 1,000 registered
//   widgets against a bare loop of QWidget::setStyleSheet with the same texts;
// - 1,000,000 wait-dialog refreshes (painting throttled to once per 50 ms)
//   against a bare progress dialog doing the same: the per cent worked out
//   per call, the clock read, and at most once per 50 ms the bar set, the
//   remaining time written and the dialog repainted; both must end at 100 %;
// - a spell check of a 10,000-word document by the text editor against a
//   bare loop asking the spell checker about the same words.
// Each part checks its result (the widgets' sheets, the last per cent, the
// words marked against the words rejected): exits 1 when one is wrong.
// Run by hand: bench_zvgui (offscreen unless QT_QPA_PLATFORM says otherwise).
#include "advancedtextedit.h"
#include "hunspellutils.h"
#include "projectsettings.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "waitdialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QTemporaryDir>
#include <QTextStream>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

QByteArray sheetText(const char *colour)
{
    QByteArray text;
    for (int i = 0; i < 30; ++i)
        text += QByteArray("QFrame[level=\"") + QByteArray::number(i) + "\"] { background-color: " + colour
                + "; border: 1px solid #c0c0c0; padding: 2px; }\n";
    return text;
}

void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

bool benchThemeSwitch(QTextStream &out)
{
    QTemporaryDir platform, app;
    globalProjectSettings.setDataDir(0, platform.path());
    globalProjectSettings.setDataDir(1, app.path());
    const QByteArray light = sheetText("#ffffff"), dark = sheetText("#202020");
    write(platform.path() + QStringLiteral("/themes/default/qss/frame.qss"), light);
    write(platform.path() + QStringLiteral("/themes/dark/qss/frame.qss"), dark);
    systemUtils->setTheme(QStringLiteral("default"), QStringLiteral("default"));

    StyleHelper helper;
    QWidget parent;
    QList<QFrame *> frames;
    auto *layout = new QVBoxLayout(&parent);
    for (int i = 0; i < 1000; ++i) {
        frames << new QFrame(&parent);
        frames.last()->setProperty("level", i % 30);
        layout->addWidget(frames.last());
        helper.setStyleSheet(frames.last(), QStringLiteral("frame"));
    }
    // Shown widgets: a new sheet polishes them again, as in the program.
    parent.show();
    QCoreApplication::processEvents();
    const int rounds = 10;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r)
        helper.reloadAppTheme(r % 2 == 0 ? QStringLiteral("dark") : QStringLiteral("default"));
    const qint64 themed = timer.nsecsElapsed();
    // The last switch was to the light theme: every frame has its sheet.
    int themedRight = 0;
    for (QFrame *frame : qAsConst(frames))
        themedRight += frame->styleSheet().contains(QLatin1String("#ffffff")) ? 1 : 0;

    const QString texts[] = {QString::fromUtf8(dark), QString::fromUtf8(light)};
    timer.restart();
    for (int r = 0; r < rounds; ++r)
        for (QFrame *frame : qAsConst(frames))
            frame->setStyleSheet(texts[r % 2]);
    const qint64 bare = timer.nsecsElapsed();
    int bareRight = 0;
    for (QFrame *frame : qAsConst(frames))
        bareRight += frame->styleSheet() == texts[(rounds - 1) % 2] ? 1 : 0;
    const bool right = themedRight == frames.size() && bareRight == frames.size();
    out << "theme switch, 1000 widgets:   " << themed / rounds / 1000 << " us per switch, bare loop "
        << bare / rounds / 1000 << " us, ratio " << QString::number(double(themed) / double(qMax<qint64>(1, bare)), 'f', 2)
        << "; frames with the theme's sheet " << themedRight << " / " << bareRight << (right ? "" : " WRONG") << "\n";
    return right;
}

bool benchWaitDialogRefresh(QTextStream &out)
{
    WaitDialog::createWaitDialog(nullptr, false, QString());
    WaitDialog::showWaitDialog(0, false);
    const int calls = 1000000;
    WaitDialog::setupWaitDialogProgress(QStringLiteral("bench"), calls);
    QElapsedTimer timer;
    timer.start();
    bool running = true;
    for (int i = 0; i < calls; ++i)
        running &= WaitDialog::refreshWaitDialog(i, false);
    const qint64 refreshed = timer.nsecsElapsed();
    const int percent = WaitDialog::current() ? WaitDialog::current()->getPercent() : -1;
    WaitDialog::hideWaitDialog(QStringLiteral("*"), true);

    // The same progress shown bare.
    QDialog plain;
    auto *layout = new QVBoxLayout(&plain);
    auto *label = new QLabel(QStringLiteral("bench"));
    auto *remaining = new QLabel();
    auto *bar = new QProgressBar();
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addWidget(remaining);
    plain.resize(331, 461);
    plain.show();
    QCoreApplication::processEvents();
    timer.restart();
    QElapsedTimer lastPaint;
    lastPaint.start();
    const QDateTime started = QDateTime::currentDateTimeUtc();
    int barePercent = 0;
    for (int i = 0; i < calls; ++i) {
        barePercent = int(std::floor(double(i + 1) * 100.0 / double(calls)));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (lastPaint.elapsed() > 50) {
            lastPaint.restart();
            bar->setValue(barePercent);
            const double left = double(started.msecsTo(now)) / double(i + 1) * double(calls - (i + 1));
            remaining->setText(QStringLiteral("Оставшееся время: %1").arg(WaitDialog::durationToText(int(left))));
            plain.repaint();
        }
    }
    bar->setValue(barePercent);
    const qint64 bare = timer.nsecsElapsed();
    const bool right = running && percent == 100 && barePercent == 100;
    out << "wait-dialog refresh x 1e6:    " << refreshed / calls << " ns per call, bare progress dialog "
        << QString::number(double(bare) / calls, 'f', 1) << " ns, ratio "
        << QString::number(double(refreshed) / double(qMax<qint64>(1, bare)), 'f', 2) << "; last per cent " << percent
        << " / " << barePercent << (right ? "" : " WRONG") << "\n";
    return right;
}

bool benchSpellCheck(QTextStream &out)
{
    QTemporaryDir storage;
    QString dicts = QStringLiteral("/usr/share/hunspell");
    QDir().mkpath(storage.path() + QStringLiteral("/dicts"));
    for (const char *name : {"ru_RU.aff", "ru_RU.dic"})
        QFile::copy(dicts + QLatin1Char('/') + QLatin1String(name),
                    storage.path() + QStringLiteral("/dicts/") + QLatin1String(name));
    if (!QFile::exists(storage.path() + QStringLiteral("/dicts/ru_RU.dic"))) {
        out << "spell check: no ru_RU dictionary (run scripts/setup.sh)\n";
        return false;
    }
    globalProjectSettings.setDataDir(0, storage.path());
    const QStringList vocabulary = QStringLiteral("программа платформа превет таблица запрос поле значение ошибко "
                                                  "документ справочник отчёт форма")
                                       .split(QLatin1Char(' '));
    QStringList words;
    for (int i = 0; i < 10000; ++i)
        words << vocabulary.at(i % vocabulary.size());
    AdvancedTextEdit edit;
    edit.setPlainText(words.join(QLatin1Char(' ')));
    edit.setSpellCheckEnable(true, 1);
    HunspellUtils *spell = HunspellUtils::instance();

    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(&edit, "spellCheckTimerTimeout");
    const qint64 checked = timer.nsecsElapsed();
    const int marked = edit.getSpellCheckSelections().size();

    timer.restart();
    int rejected = 0;
    for (const QString &word : qAsConst(words))
        rejected += spell->spell(word) ? 0 : 1;
    const qint64 bare = timer.nsecsElapsed();
    out << "spell check, 10000 words:     " << checked / 1000000 << " ms (" << marked << " marked), bare loop "
        << bare / 1000000 << " ms (" << rejected << " rejected), ratio "
        << QString::number(double(checked) / double(qMax<qint64>(1, bare)), 'f', 2)
        << (marked == rejected && rejected > 0 ? "" : " WRONG: the marks are not the rejected words") << "\n";
    return marked == rejected && rejected > 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    new SystemUtils();
    QTextStream out(stdout);
    const bool themes = benchThemeSwitch(out);
    const bool waits = benchWaitDialogRefresh(out);
    const bool spelling = benchSpellCheck(out);
    return themes && waits && spelling ? 0 : 1;
}
