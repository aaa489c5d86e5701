#include "hunspellutils.h"

#include "filewriter.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <hunspell/hunspell.hxx>

#include <string>
#include <vector>

HunspellUtils *hunspellUtils = nullptr;

namespace {

Hunspell *engine = nullptr;

SystemUtils *utils()
{
    if (!systemUtils)
        new SystemUtils();
    return systemUtils;
}

QString dictsDir()
{
    return QStringLiteral("%1/%2").arg(utils()->getDataDir(0), QLatin1String(zv::spellDictsDirName));
}

QString localUserDicPath()
{
    return QStringLiteral("%1/%2").arg(utils()->getUserAppLocalDataDirPath(false),
                                       QLatin1String(zv::spellUserDicFileName));
}

} // namespace

HunspellUtils::HunspellUtils() = default;

HunspellUtils::~HunspellUtils()
{
    delete engine;
    engine = nullptr;
    if (hunspellUtils == this)
        hunspellUtils = nullptr;
}

HunspellUtils *HunspellUtils::instance()
{
    if (hunspellUtils)
        return hunspellUtils;
    hunspellUtils = new HunspellUtils();

    const QString dir = dictsDir();
    const QByteArray aff = QStringLiteral("%1/%2.aff").arg(dir, QLatin1String(zv::spellMainDicName)).toUtf8();
    const QByteArray dic = QStringLiteral("%1/%2.dic").arg(dir, QLatin1String(zv::spellMainDicName)).toUtf8();
    engine = new Hunspell(aff.constData(), dic.constData());
    // Missing word lists only leave the engine with fewer words.
    engine->add_dic(QStringLiteral("%1/%2").arg(dir, QLatin1String(zv::spellUserDicFileName)).toUtf8().constData());
    engine->add_dic(localUserDicPath().toUtf8().constData());
    return hunspellUtils;
}

bool HunspellUtils::spell(const QString &word) const
{
    if (!engine)
        return false;
    return engine->spell(word.toUtf8().toStdString());
}

QStringList HunspellUtils::suggest(const QString &word) const
{
    QStringList result;
    if (!engine)
        return result;
    const std::vector<std::string> suggestions = engine->suggest(word.toUtf8().toStdString());
    for (const std::string &s : suggestions)
        result << QString::fromUtf8(s.data(), int(s.size()));
    return result;
}

namespace {

// What the last addition left in a word-list file, so that the next one
// neither reads nor rewrites the whole file: a file that nobody else has
// changed since (same size and time) is only appended to.
struct WordListState
{
    qint64 size = -1;
    QDateTime modified;
    int words = 0;
    int countLength = 0;
    bool endsWithLineFeed = false;
};

QMutex wordListMutex;
QHash<QString, WordListState> wordLists;

// A word the file format can hold as one word: no line break (it would
// make two words), no "/" (the engine reads what follows as affix flags) and
// no other control character (a tab starts the engine's extra fields).
bool isStorableWord(const QString &word)
{
    if (word.isEmpty())
        return false;
    for (const QChar c : word)
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QChar(0x7F))
            return false;
    return true;
}

bool scanWordList(const QString &path, WordListState &state)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    const int firstEnd = data.indexOf('\n');
    state.countLength = firstEnd < 0 ? data.size() : firstEnd;
    // The words are the non-empty lines after the count line.
    state.words = 0;
    if (firstEnd >= 0) {
        int at = firstEnd + 1;
        while (at < data.size()) {
            int end = data.indexOf('\n', at);
            if (end < 0)
                end = data.size();
            if (end > at && !(end == at + 1 && data.at(at) == '\r'))
                ++state.words;
            at = end + 1;
        }
    }
    state.endsWithLineFeed = data.endsWith('\n');
    return true;
}

void noteWritten(const QString &path, WordListState &state)
{
    const QFileInfo info(path);
    state.size = info.size();
    state.modified = info.lastModified();
}

} // namespace

bool HunspellUtils::addWordToDic(const QString &dicPath, const QString &word) const
{
    if (!isStorableWord(word))
        return false;
    SystemUtils *su = utils();
    QMutexLocker lock(&wordListMutex);
    if (!su->findFile(dicPath)) {
        su->writeTextToFile(dicPath, QStringLiteral("0"), true);
        if (!su->findFile(dicPath))
            return false;
        wordLists.remove(dicPath);
    }
    WordListState state = wordLists.value(dicPath);
    const QFileInfo info(dicPath);
    // A list first met here, or changed by someone else since (a second
    // program on the same personal list), may hold words the engine lacks.
    const bool readAgain = state.size != info.size() || state.modified != info.lastModified();
    if (readAgain) {
        if (!scanWordList(dicPath, state))
            return false;
    }
    // The count line holds the number of words after the addition.
    const QByteArray count = QByteArray::number(state.words + 1);
    const QByteArray tail = (state.endsWithLineFeed ? QByteArray() : QByteArray("\n")) + word.toUtf8();
    QFile file(dicPath);
    if (count.size() == state.countLength) {
        // Same width: the word is appended and then the count overwritten in
        // place, without touching the words in between. Unbuffered, so that
        // a disk that refuses the word says so here; the list is then cut
        // back to where it ended and keeps its count (overwriting the count
        // takes no new room).
        if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            return false;
        const qint64 end = file.size();
        if (!file.seek(end) || file.write(tail) != tail.size()) {
            file.resize(end);
            return false;
        }
        if (!file.seek(0) || file.write(count) != count.size()) {
            file.resize(end);
            return false;
        }
    } else {
        // The count grows by a digit (or the line held something else):
        // the file is written once more as a whole.
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray data = file.readAll();
        file.close();
        const int firstEnd = data.indexOf('\n');
        data = count + (firstEnd < 0 ? QByteArray() : data.mid(firstEnd)) + tail;
        // Beside the list and renamed once whole: a list the disk refuses
        // stays as it was.
        if (!FileWriter::writeFile(dicPath, data))
            return false;
        state.countLength = count.size();
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return false;
    ++state.words;
    state.endsWithLineFeed = false;
    noteWritten(dicPath, state);
    wordLists.insert(dicPath, state);
    // A list read again is loaded whole, so the engine knows every word in
    // it; otherwise it learns the one word and the file is not read again.
    if (engine) {
        if (!readAgain || engine->add_dic(dicPath.toUtf8().constData()) != 0)
            engine->add(word.toUtf8().toStdString());
    }
    return true;
}

bool HunspellUtils::addWordToLocalUserDic(const QString &word) const
{
    return addWordToDic(localUserDicPath(), word);
}
