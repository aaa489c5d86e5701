#include "fulldisk.h"
#include "hunspellutils.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The checker against a small UTF-8 dictionary written here: a platform
// storage whose "dicts" holds ru_RU.aff/.dic and a shipped user.dic, and a
// user data directory for the personal word list.
class TestHunspellUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checksWordsOfAllLoadedLists();
    void suggestsNearWords();
    void personalListGrowsInItsOwnFormat();
    void addedWordIsAcceptedAtOnce();
    void wordListFileCases_data();
    void wordListFileCases();
    void manyWordsKeepTheFileExact();
    void fileChangedByOthersIsCountedAgain();
    void wordOnAFullDisk_data();
    void wordOnAFullDisk();

private:
    static void writeFile(const QString &path, const QByteArray &data);
    static QByteArray readFile(const QString &path);

    QTemporaryDir storage;
    QTemporaryDir home;
    QString userDic;
};

void TestHunspellUtils::writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray TestHunspellUtils::readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void TestHunspellUtils::initTestCase()
{
    QVERIFY(storage.isValid() && home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(false);
    new SystemUtils();
    globalProjectSettings.setDataDir(0, storage.path());
    systemUtils->setUserAppLocalDataDirPath(QStringLiteral("zvtest"), QStringLiteral("spell"));
    userDic = systemUtils->getUserAppLocalDataDirPath(false) + QStringLiteral("/user.dic");
    QVERIFY(userDic.startsWith(home.path()));

    QVERIFY(QDir(storage.path()).mkpath(QStringLiteral("dicts")));
    const QString dicts = storage.path() + QStringLiteral("/dicts/");
    // The plural suffix makes "кошки" a word of the dictionary too.
    writeFile(dicts + QStringLiteral("ru_RU.aff"),
              "SET UTF-8\nTRY оеаинтсрвлкмдпуяыьгзбчйхжшюцщэфъё\n\nSFX A Y 1\nSFX A а и а\n");
    writeFile(dicts + QStringLiteral("ru_RU.dic"), u8"3\nкошка/A\nдом\nмолоко\n");
    writeFile(dicts + QStringLiteral("user.dic"), u8"1\nплатформа\n");

    QVERIFY(!hunspellUtils);
    HunspellUtils *checker = HunspellUtils::instance();
    QVERIFY(checker);
    QCOMPARE(hunspellUtils, checker);
    QCOMPARE(HunspellUtils::instance(), checker);
}

void TestHunspellUtils::checksWordsOfAllLoadedLists()
{
    HunspellUtils *checker = HunspellUtils::instance();
    QVERIFY(checker->spell(QStringLiteral("дом")));
    QVERIFY(checker->spell(QStringLiteral("кошки")));   // affix rule of the .aff
    QVERIFY(checker->spell(QStringLiteral("платформа"))); // shipped word list
    QVERIFY(!checker->spell(QStringLiteral("домм")));
    QVERIFY(!checker->spell(QStringLiteral("собака")));
}

void TestHunspellUtils::suggestsNearWords()
{
    const QStringList suggestions = HunspellUtils::instance()->suggest(QStringLiteral("малоко"));
    QVERIFY2(suggestions.contains(QStringLiteral("молоко")), qPrintable(suggestions.join(',')));
    QVERIFY(HunspellUtils::instance()->suggest(QStringLiteral("щщщщщщщщщщ")).isEmpty());
}

void TestHunspellUtils::personalListGrowsInItsOwnFormat()
{
    HunspellUtils *checker = HunspellUtils::instance();
    QVERIFY(!QFile::exists(userDic));
    QVERIFY(checker->addWordToLocalUserDic(QStringLiteral("первое")));
    QCOMPARE(readFile(userDic), QByteArray(u8"1\nпервое"));
    QVERIFY(checker->addWordToLocalUserDic(QStringLiteral("второе")));
    QCOMPARE(readFile(userDic), QByteArray(u8"2\nпервое\nвторое"));
    // Duplicates are written again and counted again.
    QVERIFY(checker->addWordToLocalUserDic(QStringLiteral("второе")));
    QCOMPARE(readFile(userDic), QByteArray(u8"3\nпервое\nвторое\nвторое"));
    QVERIFY(!checker->addWordToLocalUserDic(QString()));
    QCOMPARE(readFile(userDic), QByteArray(u8"3\nпервое\nвторое\nвторое"));
}

void TestHunspellUtils::addedWordIsAcceptedAtOnce()
{
    HunspellUtils *checker = HunspellUtils::instance();
    const QString word = QStringLiteral("синхрофазотрон");
    QVERIFY(!checker->spell(word));
    QVERIFY(checker->addWordToLocalUserDic(word));
    QVERIFY(checker->spell(word));
}

void TestHunspellUtils::wordListFileCases_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("missing file is created") << false << QByteArray() << QStringLiteral("слово") << true
                                             << QByteArray(u8"1\nслово");
    QTest::newRow("count line without words") << true << QByteArray("15") << QStringLiteral("слово") << true
                                              << QByteArray(u8"1\nслово");
    QTest::newRow("empty word leaves the file") << true << QByteArray(u8"1\nдом") << QString() << false
                                                << QByteArray(u8"1\nдом");
    QTest::newRow("empty word creates nothing") << false << QByteArray() << QString() << false << QByteArray();
    // A word the format can't hold as one word is refused.
    QTest::newRow("line feed in a word") << true << QByteArray(u8"1\nдом") << QStringLiteral("два\nслова") << false
                                         << QByteArray(u8"1\nдом");
    QTest::newRow("carriage return in a word") << true << QByteArray(u8"1\nдом") << QStringLiteral("слово\r")
                                               << false << QByteArray(u8"1\nдом");
    QTest::newRow("tab in a word") << true << QByteArray(u8"1\nдом") << QStringLiteral("сло\tво") << false
                                   << QByteArray(u8"1\nдом");
    QTest::newRow("affix flags") << true << QByteArray(u8"1\nдом") << QStringLiteral("слово/A") << false
                                 << QByteArray(u8"1\nдом");
    QTest::newRow("refused word creates nothing") << false << QByteArray() << QStringLiteral("a/b") << false
                                                  << QByteArray();
    // Only non-empty lines are words.
    QTest::newRow("trailing line feed") << true << QByteArray(u8"2\nдом\nкот\n") << QStringLiteral("лес") << true
                                        << QByteArray(u8"3\nдом\nкот\nлес");
    QTest::newRow("empty lines between") << true << QByteArray(u8"9\nдом\n\n\nкот") << QStringLiteral("лес")
                                         << true << QByteArray(u8"3\nдом\n\n\nкот\nлес");
    QTest::newRow("count grows a digit") << true << QByteArray("9\na\nb\nc\nd\ne\nf\ng\nh\ni")
                                         << QStringLiteral("j") << true
                                         << QByteArray("10\na\nb\nc\nd\ne\nf\ng\nh\ni\nj");
}

void TestHunspellUtils::wordListFileCases()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QString, word);
    QFETCH(bool, result);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sub/words.dic");
    if (exists) {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        writeFile(path, before);
    }
    QCOMPARE(HunspellUtils::instance()->addWordToDic(path, word), result);
    QCOMPARE(QFile::exists(path), exists || result);
    QCOMPARE(readFile(path), after);
}

// Ten thousand words, one at a time: the count and the order stay exact
// through every change of the count's width, and each word is known to the
// engine at once.
void TestHunspellUtils::manyWordsKeepTheFileExact()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/many.dic");
    HunspellUtils *checker = HunspellUtils::instance();
    const int total = 10000;
    QByteArray expected;
    for (int i = 0; i < total; ++i) {
        const QString word = QStringLiteral("слово%1x").arg(i);
        QVERIFY(checker->addWordToDic(path, word));
        expected += '\n' + word.toUtf8();
    }
    QCOMPARE(readFile(path), QByteArray::number(total) + expected);
    QVERIFY(checker->spell(QStringLiteral("слово0x")));
    QVERIFY(checker->spell(QStringLiteral("слово9999x")));
}

// Another program (a second instance on the same personal list) adds words
// while this one runs: the next addition here reads the list again, counts
// every word and loads them all, so this instance accepts them as well.
void TestHunspellUtils::fileChangedByOthersIsCountedAgain()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/shared.dic");
    HunspellUtils *checker = HunspellUtils::instance();
    QVERIFY(checker->addWordToDic(path, QStringLiteral("один")));
    QVERIFY(checker->addWordToDic(path, QStringLiteral("два")));
    // Another program rewrites the list in between.
    writeFile(path, u8"5\nтри\nчетыре\nпять\nшесть\nсемь\nвосемь\n");
    QVERIFY(checker->addWordToDic(path, QStringLiteral("девять")));
    QCOMPARE(readFile(path), QByteArray(u8"7\nтри\nчетыре\nпять\nшесть\nсемь\nвосемь\nдевять"));
    // The words the other program wrote are known from then on, not only
    // the one added here.
    QVERIFY(checker->spell(QStringLiteral("девять")));
    QVERIFY(checker->spell(QStringLiteral("четыре")));
}

// A word added to a list on a disk that takes no more is not added: false,
// and the list keeps its words and its count (the word is not counted
// without being there, the list is not cut to nothing).
void TestHunspellUtils::wordOnAFullDisk_data()
{
    QTest::addColumn<QByteArray>("before");
    // A list that fills its last block: the word needs room the disk has not.
    QByteArray whole("600");
    for (int i = 0; i < 599; ++i)
        whole += "\nw" + QByteArray::number(1000 + i);
    whole += "\nz";
    whole += QByteArray(4096 - whole.size(), 'z');
    QTest::newRow("count keeps its width") << whole;
    QTest::newRow("count grows a digit") << QByteArray(u8"9\nа\nб\nв\nг\nд\nе\nж\nз\nи");
}

void TestHunspellUtils::wordOnAFullDisk()
{
    QFETCH(QByteArray, before);
    FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    const QString path = disk.filePath(QStringLiteral("personal.dic"));
    writeFile(path, before);
    QVERIFY(disk.fill());
    QVERIFY(!HunspellUtils::instance()->addWordToDic(path, QStringLiteral("непоместившееся")));
    QCOMPARE(readFile(path), before);
    QCOMPARE(disk.entries(), QStringList{QStringLiteral("personal.dic")});
}

QTEST_GUILESS_MAIN(TestHunspellUtils)
#include "tst_hunspellutils.moc"
