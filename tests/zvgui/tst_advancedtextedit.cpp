#include "advancedtextedit.h"
#include "changeschecker.h"
#include "hunspellutils.h"
#include "modalanswer.h"
#include "pngfixture.h"
#include "projectsettings.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "windowtest.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

namespace {

// Types text key by key (QTest's own typing knows only ASCII characters).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Reaches the paste and drop entry points as the editor's base class does.
class DropTarget : public AdvancedTextEdit
{
public:
    using AdvancedTextEdit::canInsertFromMimeData;
    using AdvancedTextEdit::insertFromMimeData;
};

} // namespace

// The rich-text editor: spell checking with the Russian dictionary of the
// platform storage, its context menu, highlights and search, keys, the
// one-line mode, and pasted or dropped images, HTML and files.
class TestAdvancedTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void spellCheckDelay_data();
    void spellCheckDelay();
    void misspeltWordIsUnderlined();
    void contextMenuOffersAtMostFifteen();
    void skipAndAddToDictionary();
    void searchAndSpellHighlightsReplaceEachOther();
    void keys();
    void oneLineMode();
    void htmlImageBecomesEmbedded();
    void droppedFiles_data();
    void droppedFiles();
    void droppedPicturePastTheBoundIsNotDecoded_data();
    void droppedPicturePastTheBoundIsNotDecoded();

private:
    static QStringList underlinedWords(const AdvancedTextEdit &edit);
    // Runs the context menu at the position of the text's first occurrence
    // of word; returns the texts of its actions and triggers the one named.
    QStringList runContextMenu(AdvancedTextEdit &edit, const QString &word, const QString &trigger);

    QTemporaryDir storage;
    QTemporaryDir home;
    QTemporaryDir files;
};

void TestAdvancedTextEdit::initTestCase()
{
    QVERIFY(storage.isValid() && home.isValid() && files.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    new SystemUtils();
    // A platform storage holding the real dictionary that setup copies into
    // storage/halcyon/dicts (the build copy of it), and the default theme.
    QString dicts = zvtest::platformStorageDir() + QStringLiteral("/dicts");
    if (!QFileInfo::exists(dicts + QStringLiteral("/ru_RU.dic")))
        dicts = QStringLiteral("/usr/share/hunspell");
    QVERIFY2(QFileInfo::exists(dicts + QStringLiteral("/ru_RU.dic")), "run scripts/setup.sh: no ru_RU dictionary");
    QDir().mkpath(storage.path() + QStringLiteral("/dicts"));
    QFile::copy(zvtest::platformStorageDir() + QStringLiteral("/dicts/user.dic"),
                storage.path() + QStringLiteral("/dicts/user.dic"));
    for (const char *name : {"ru_RU.aff", "ru_RU.dic"})
        QVERIFY(QFile::copy(dicts + QLatin1Char('/') + QLatin1String(name),
                            storage.path() + QStringLiteral("/dicts/") + QLatin1String(name)));
    globalProjectSettings.setDataDir(0, storage.path());
    systemUtils->setUserAppLocalDataDirPath(QStringLiteral("zvtest"), QStringLiteral("textedit"));
    QVERIFY(systemUtils->getUserAppLocalDataDirPath(false).startsWith(home.path()));
    new StyleHelper();
    QVERIFY(HunspellUtils::instance()->spell(QStringLiteral("мир")));
    QVERIFY(!HunspellUtils::instance()->spell(QStringLiteral("превет")));
}

QStringList TestAdvancedTextEdit::underlinedWords(const AdvancedTextEdit &edit)
{
    QStringList words;
    for (const QTextEdit::ExtraSelection &s : edit.extraSelections())
        if (s.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            words << s.cursor.selectedText();
    return words;
}

QStringList TestAdvancedTextEdit::runContextMenu(AdvancedTextEdit &edit, const QString &word, const QString &trigger)
{
    QTextCursor cursor = edit.document()->find(word);
    cursor.setPosition(cursor.selectionStart() + 1);
    const QPoint pos = edit.cursorRect(cursor).center();
    QStringList texts;
    QObject guard;  // a menu that never opens leaves no poll behind
    zvtest::whenPopup(&guard, [&](QMenu *menu) {
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            texts << action->text();
            if (!trigger.isEmpty() && action->text() == trigger)
                chosen = action;
        }
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    QMetaObject::invokeMethod(&edit, "customContextMenuRequested", Q_ARG(QPoint, pos));
    return texts;
}

void TestAdvancedTextEdit::spellCheckDelay_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("expected");
    QTest::newRow("zero: two seconds") << 0 << 2;
    QTest::newRow("negative: two seconds") << -5 << 2;
    QTest::newRow("given") << 3 << 3;
}

void TestAdvancedTextEdit::spellCheckDelay()
{
    QFETCH(int, seconds);
    QFETCH(int, expected);
    AdvancedTextEdit edit;
    edit.setSpellCheckEnable(true, seconds);
    QCOMPARE(edit.getSpellCheckOptionTimeout(), expected);
    // Through the meta-object with the default delay.
    AdvancedTextEdit byName;
    QVERIFY(QMetaObject::invokeMethod(&byName, "setSpellCheckEnable", Q_ARG(bool, true)));
    QCOMPARE(byName.getSpellCheckOptionTimeout(), 2);
    edit.setSpellCheckEnable(false);
    QVERIFY(!edit.isSpellCheckEnabled());
}

void TestAdvancedTextEdit::misspeltWordIsUnderlined()
{
    AdvancedTextEdit edit;
    edit.show();
    edit.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    edit.setSpellCheckEnable(true, 1);
    QElapsedTimer sinceLastKey;
    typeText(&edit, QStringLiteral("превет мир"));
    sinceLastKey.start();
    QTest::qWait(600);
    // No mark before the delay is over; on a loaded machine the wait itself
    // may outlast the delay, and then a mark is already right.
    if (sinceLastKey.elapsed() < 900)
        QVERIFY(underlinedWords(edit).isEmpty());
    QTRY_COMPARE(underlinedWords(edit), QStringList{QStringLiteral("превет")});
    // A coarse timer may fire a little early (up to 5 per cent).
    QVERIFY(sinceLastKey.elapsed() >= 900);
    const QTextEdit::ExtraSelection mark = edit.getSpellCheckSelections().first();
    QCOMPARE(mark.format.underlineColor(),
             QColor(styleConstant(QStringLiteral("spellCheckUnderlineColor"), QStringLiteral("#9BFF9B")).toString()));
    // Marks are extra selections: the document is not modified by them.
    QCOMPARE(edit.document()->toPlainText(), QStringLiteral("превет мир"));
    QVERIFY(zvwindowtest::saveScreenshot(edit.grab().toImage(), QStringLiteral("spellcheck")));
}

void TestAdvancedTextEdit::contextMenuOffersAtMostFifteen()
{
    AdvancedTextEdit edit;
    edit.setPlainText(QStringLiteral("превет мир"));
    edit.setSpellCheckEnable(true, 1);
    edit.show();
    const QStringList suggestions = HunspellUtils::instance()->suggest(QStringLiteral("превет"));
    QVERIFY(!suggestions.isEmpty());
    const QStringList texts = runContextMenu(edit, QStringLiteral("превет"), QString());
    QVERIFY(texts.contains(QStringLiteral("Пропустить")));
    QVERIFY(texts.contains(QStringLiteral("Добавить в словарь")));
    QCOMPARE(texts.first(), QStringLiteral("Варианты замены"));
    const QStringList offered = texts.mid(1, qMin(15, suggestions.size()));
    QCOMPARE(offered, suggestions.mid(0, qMin(15, suggestions.size())));
    // The word under the click is selected.
    QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("превет"));

    // A short garbled word has many suggestions (Hunspell itself gives at most
    // fifteen): the menu shows them all, up to its own limit of fifteen.
    edit.setPlainText(QStringLiteral("кот ота"));
    const QStringList many = HunspellUtils::instance()->suggest(QStringLiteral("ота"));
    const QStringList manyTexts = runContextMenu(edit, QStringLiteral("ота"), QString());
    QCOMPARE(manyTexts.size() - 5, qMin(15, many.size()));  // section, two separators, two entries

    // A correct word shows no menu.
    QCOMPARE(runContextMenu(edit, QStringLiteral("кот"), QString()), QStringList());
    QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("кот"));

    // Choosing a suggestion replaces the word and checks again.
    edit.setPlainText(QStringLiteral("превет мир"));
    runContextMenu(edit, QStringLiteral("превет"), suggestions.first());
    QVERIFY2(edit.toPlainText().startsWith(suggestions.first()), qPrintable(edit.toPlainText() + QLatin1Char('|') + suggestions.first()));
}

void TestAdvancedTextEdit::skipAndAddToDictionary()
{
    ChangesChecker checker;
    AdvancedTextEdit edit(nullptr, &checker);
    edit.setPlainText(QStringLiteral("зверушко Зверушко"));
    edit.setSpellCheckEnable(true, 1);
    edit.show();
    QMetaObject::invokeMethod(&edit, "spellCheckTimerTimeout");
    QCOMPARE(underlinedWords(edit), (QStringList{"зверушко", "Зверушко"}));
    // With a checker, a check ends with a stopped timer and checking restored.
    QVERIFY(checker.isCheckingEnabled());
    QVERIFY(edit.isSpellCheckEnabled());

    runContextMenu(edit, QStringLiteral("зверушко"), QStringLiteral("Пропустить"));
    QCOMPARE(underlinedWords(edit), QStringList{QStringLiteral("Зверушко")});
    QCOMPARE(edit.getSkippedWords(), QStringList{QStringLiteral("зверушко")});

    edit.setPlainText(QStringLiteral("кваказябра"));
    QMetaObject::invokeMethod(&edit, "spellCheckTimerTimeout");
    QCOMPARE(underlinedWords(edit), QStringList{QStringLiteral("кваказябра")});
    runContextMenu(edit, QStringLiteral("кваказябра"), QStringLiteral("Добавить в словарь"));
    QVERIFY(underlinedWords(edit).isEmpty());
    QVERIFY(HunspellUtils::instance()->spell(QStringLiteral("кваказябра")));
    QFile userDic(systemUtils->getUserAppLocalDataDirPath(false) + QStringLiteral("/user.dic"));
    QVERIFY(userDic.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(userDic.readAll()).contains(QStringLiteral("кваказябра")));
}

void TestAdvancedTextEdit::searchAndSpellHighlightsReplaceEachOther()
{
    AdvancedTextEdit edit;
    edit.setPlainText(QStringLiteral("Поиск превет и ПОИСК; поисковик"));
    edit.setSpellCheckEnable(true, 1);
    edit.show();
    edit.setFocus();
    QMetaObject::invokeMethod(&edit, "spellCheckTimerTimeout");
    QCOMPARE(edit.getSpellCheckSelections().size(), 1);

    edit.setSearchExtraSelections(QStringLiteral("поиск"));
    QCOMPARE(edit.getSearchSelections().size(), 3);  // case-insensitive, inside words too
    QVERIFY(underlinedWords(edit).isEmpty());          // hidden until the next cursor move
    QCOMPARE(edit.getSpellCheckSelections().size(), 1);

    QMetaObject::invokeMethod(&edit, "spellCheckTimerTimeout");
    QVERIFY(edit.getSearchSelections().isEmpty());
    edit.setSearchExtraSelections(QString());
    QVERIFY(edit.getSearchSelections().isEmpty());

    // The search cursor wraps to the start; absent text leaves the cursor.
    QTextCursor end = edit.textCursor();
    end.movePosition(QTextCursor::End);
    edit.setTextCursor(end);
    edit.setSearchCursor(QStringLiteral("превет"));
    QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("превет"));
    const int at = edit.textCursor().position();
    edit.setSearchCursor(QStringLiteral("отсутствует"));
    QCOMPARE(edit.textCursor().position(), at);
}

void TestAdvancedTextEdit::keys()
{
    QWidget form;
    auto *edit = new AdvancedTextEdit(&form);
    auto *next = new QLineEdit(&form);
    Q_UNUSED(next)
    form.show();
    edit->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(edit->toPlainText(), QStringLiteral("    "));

    QSignalSpy search(edit, &AdvancedTextEdit::selectSearchText);
    edit->setPlainText(QStringLiteral("найти слово"));
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(search.count(), 1);
    QCOMPARE(search.first().first().toString(), QString());
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(search.last().first().toString(), QStringLiteral("найти"));
    cursor.movePosition(QTextCursor::End);
    edit->setTextCursor(cursor);
    QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(search.count(), 2);

    // Ctrl+Tab moves the focus on instead of inserting.
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(edit->toPlainText(), QStringLiteral("найти слово"));
}

void TestAdvancedTextEdit::oneLineMode()
{
    QWidget form;
    auto *edit = new AdvancedTextEdit(&form);
    edit->setSingleLineEditingMode();
    QVERIFY(edit->getSingleLineEditingMode());
    QCOMPARE(edit->height(), edit->sizeHint().height());
    QCOMPARE(edit->lineWrapMode(), QTextEdit::NoWrap);
    QVERIFY(edit->tabChangesFocus());
    form.show();
    edit->setFocus();
    typeText(edit, QStringLiteral("строка"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QCOMPARE(edit->toPlainText(), QStringLiteral("строка"));
    QCOMPARE(edit->document()->blockCount(), 1);
}

void TestAdvancedTextEdit::htmlImageBecomesEmbedded()
{
    QImage picture(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            picture.setPixelColor(x, y, QColor(x * 30, y * 50, 200));
    const QString png = files.path() + QStringLiteral("/picture one.png");
    QVERIFY(picture.save(png, "PNG"));

    DropTarget edit;
    QMimeData data;
    data.setHtml(QStringLiteral("<p>до</p><img src=\"%1\" width=\"7\"><p>после</p><img src=\"file:///nothing/here.png\">")
                     .arg(QUrl::fromLocalFile(png).toString()));
    QVERIFY(edit.canInsertFromMimeData(&data));
    edit.insertFromMimeData(&data);
    const QString html = edit.toHtml();
    const QRegularExpression embedded(QStringLiteral("src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\""));
    const QRegularExpressionMatch match = embedded.match(html);
    QVERIFY2(match.hasMatch(), qPrintable(html));
    QImage decoded;
    QVERIFY(decoded.loadFromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG"));
    QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32), picture);
    // The tag naming a missing file is left as it was.
    QVERIFY(html.contains(QStringLiteral("/nothing/here.png")));
    QVERIFY(edit.toPlainText().contains(QStringLiteral("после")));

    // An image on the clipboard goes in the same way.
    DropTarget pasted;
    QMimeData imageData;
    imageData.setImageData(picture);
    pasted.insertFromMimeData(&imageData);
    QVERIFY(embedded.match(pasted.toHtml()).hasMatch());
}

void TestAdvancedTextEdit::droppedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("inserted");
    QTest::newRow("utf-8 text") << QByteArray(u8"строка текста\nвторая") << qint64(-1) << true;
    QTest::newRow("binary") << QByteArray("\x89PNG\0\0\xff\xfe", 8) << qint64(-1) << false;
    QTest::newRow("latin-1 bytes") << QByteArray("caf\xe9") << qint64(-1) << false;
    QTest::newRow("at the limit") << QByteArray() << AdvancedTextEdit::maxDroppedTextFileSize << true;
    QTest::newRow("one byte over the limit") << QByteArray() << AdvancedTextEdit::maxDroppedTextFileSize + 1 << false;
}

void TestAdvancedTextEdit::droppedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, size);
    QFETCH(bool, inserted);
    const QString path = files.path() + QStringLiteral("/dropped.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (size >= 0)
        file.write(QByteArray(int(size), 'a'));
    else
        file.write(content);
    file.close();

    DropTarget edit;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path), QUrl(QStringLiteral("https://example.invalid/x.txt"))});
    QVERIFY(edit.canInsertFromMimeData(&data));
    edit.insertFromMimeData(&data);
    if (!inserted) {
        QVERIFY(edit.toPlainText().isEmpty());
    } else if (size >= 0) {
        QCOMPARE(edit.toPlainText().size(), int(size));
    } else {
        QCOMPARE(edit.toPlainText(), QString::fromUtf8(content));
    }
}

// A picture file dropped or named by pasted HTML is read within the
// pictures' bound: one that says it is larger is never decoded (a
// 7,000 x 7,000 picture in colour costs 196 MB decoded, and its PNG text
// would go into the field), while a small one still goes in embedded.
void TestAdvancedTextEdit::droppedPicturePastTheBoundIsNotDecoded_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("asHtml");
    QTest::addColumn<bool>("embedded");

    QTest::newRow("dropped file, small") << 20 << false << true;
    QTest::newRow("dropped file, past the bound") << 7000 << false << false;
    QTest::newRow("pasted html, small") << 20 << true << true;
    QTest::newRow("pasted html, past the bound") << 7000 << true << false;
}

void TestAdvancedTextEdit::droppedPicturePastTheBoundIsNotDecoded()
{
    QFETCH(int, side);
    QFETCH(bool, asHtml);
    QFETCH(bool, embedded);

    const QString path = files.path() + QStringLiteral("/square %1.png").arg(side);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(pngfixture::blackPng(side, side));
    file.close();

    DropTarget edit;
    QMimeData data;
    if (asHtml)
        data.setHtml(QStringLiteral("<p>до</p><img src=\"%1\"><p>после</p>").arg(QUrl::fromLocalFile(path).toString()));
    else
        data.setUrls({QUrl::fromLocalFile(path)});
    edit.insertFromMimeData(&data);
    const QString html = edit.toHtml();
    QCOMPARE(html.contains(QStringLiteral("data:image/png;base64,")), embedded);
    if (asHtml)
        QVERIFY(edit.toPlainText().contains(QStringLiteral("после")));
}

QTEST_MAIN(TestAdvancedTextEdit)
#include "tst_advancedtextedit.moc"
