#include "hunspellutils.h"

#include "systemutils.h"
#include "zvconstants.h"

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

bool HunspellUtils::addWordToDic(const QString &dicPath, const QString &word) const
{
    if (word.isEmpty())
        return false;
    SystemUtils *su = utils();
    if (!su->findFile(dicPath)) {
        su->writeTextToFile(dicPath, QStringLiteral("0"), true);
        if (!su->findFile(dicPath))
            return false;
    }
    // The first line is the word count; a file in our own format has one
    // line per word after it, so the line count after the addition is it.
    QStringList lines = su->readTextFromFile(dicPath).split(QLatin1Char('\n'));
    lines[0] = QString::number(lines.size());
    const QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + word;
    if (!su->writeTextToFile(dicPath, text, true))
        return false;
    if (engine)
        engine->add_dic(dicPath.toUtf8().constData());
    return true;
}

bool HunspellUtils::addWordToLocalUserDic(const QString &word) const
{
    return addWordToDic(localUserDicPath(), word);
}
