/*
 * Exercises the text helpers of SystemUtils through one shared instance, comparing each result
 * with a literal or with a value computed beside it. Slots whose names end in _data fill a table
 * of named rows; Qt Test then runs the slot of the matching name once per row, and QFETCH reads
 * the columns by name and type. The remaining slots run once with their inputs inline. A failed
 * check leaves its slot at once, so later checks in that slot do not run.
 */
#include <QtTest>

#include "systemutils.h"

#include <QCryptographicHash>
#include <QThread>

class TstTextUtils : public QObject
{
    Q_OBJECT

private:
    SystemUtils m_utils;

private slots:
    void transliterate_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("result");
        // A capital that maps to several Latin letters gives them all in upper case: Щ becomes SCH
        // and Ё becomes JO, while the small ж stays zh.
        QTest::newRow("capitals of several letters") << "Щука Ёж" << "SCHuka JOzh";
        QTest::newRow("hard and soft signs vanish") << "объявление" << "obyavlenie";
        QTest::newRow("others pass through") << "Abc-1, ё!" << "Abc-1, jo!";
        QTest::newRow("capital hard sign gives nothing") << "ЪЫ" << "Y";
    }
    void transliterate()
    {
        QFETCH(QString, source);
        QFETCH(QString, result);
        QCOMPARE(m_utils.transliterate(source), result);
    }

    void transliterationTableIsSafeOnFirstUseFromThreads()
    {
        QList<QThread *> threads;
        // The vector gets its eight elements before any thread starts, and each thread writes just
        // the one at its index, so the writes never meet and nothing resizes.
        QVector<QString> results(8);
        for (int i = 0; i < 8; ++i)
            threads << QThread::create([this, i, &results] { results[i] = m_utils.transliterate("Жёлтый"); });
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            // The wait must come before the delete and before results is read, because the lambdas
            // write into this local vector by reference.
            QVERIFY(t->wait());
            delete t;
        }
        for (const QString &r : qAsConst(results))
            QCOMPARE(r, QStringLiteral("ZHjoltyj"));
    }

    void invertCharacterCase_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("result");
        // The first three rows form a cycle: hello, Hello, HELLO and back to hello.
        QTest::newRow("lower to capitalised") << "hello" << "Hello";
        QTest::newRow("capitalised to upper") << "Hello" << "HELLO";
        QTest::newRow("upper to lower") << "HELLO" << "hello";
        // Mixed case is settled by the first letter: HeLLo becomes Hello, but heLLo becomes hello.
        QTest::newRow("mixed to capitalised") << "HeLLo" << "Hello";
        QTest::newRow("lower with later upper") << "heLLo" << "hello";
        // A single letter stays outside the cycle and comes back as it was, as does text that
        // starts with a digit.
        QTest::newRow("one letter") << "h" << "h";
        QTest::newRow("digit first") << "1abc" << "1abc";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("cyrillic") << "привет" << "Привет";
    }
    void invertCharacterCase()
    {
        QFETCH(QString, source);
        QFETCH(QString, result);
        QCOMPARE(m_utils.invertCharacterCase(source), result);
    }

    void symbolFilters()
    {
        QCOMPARE(m_utils.removeAllSpaces("  a b_1 ", true), QStringLiteral("ab_1"));
        // The last flag drops digits only at the start: 12 goes, the 3 after the letters stays.
        QCOMPARE(m_utils.removeAllSpaces(" 12ab3", false, false, false, true), QStringLiteral("ab3"));
        // The minus falls to the letters-and-digits filter, and the 12 behind it still counts as
        // leading, so only ab is left.
        QCOMPARE(m_utils.removeAllSpaces("-12ab", true, false, false, true), QStringLiteral("ab"));
        // The second flag drops Cyrillic letters yet keeps é, so it is wider than plain ASCII.
        QCOMPARE(m_utils.removeAllSpaces("éж x", false, true), QStringLiteral("éx"));
        QCOMPARE(m_utils.removeAllSpaces("a1 b2", false, false, true), QStringLiteral("12"));
        // By default an underline already in the text is removed while the space turns into one;
        // passing false keeps both.
        QCOMPARE(m_utils.replaceAllSpacesWithUnderlines("a b_c"), QStringLiteral("a_bc"));
        QCOMPARE(m_utils.replaceAllSpacesWithUnderlines("a b_c", false), QStringLiteral("a_b_c"));
        QCOMPARE(m_utils.removeInvalidSymbols("Имя_1 A-b"), QStringLiteral("_1Ab"));
        QCOMPARE(m_utils.toCamel("имя поля_2"), QStringLiteral("ИмяПоля2"));
        QCOMPARE(m_utils.toCamel("hello WORLD"), QStringLiteral("HelloWorld"));
        // The leading digit is cut before the capitals are set, so n becomes the first letter and
        // is raised; without the flag, 2 stays first and nd keeps its case.
        QCOMPARE(m_utils.toCamel("2nd value", true), QStringLiteral("NdValue"));
        QCOMPARE(m_utils.toCamel("2nd value"), QStringLiteral("2ndValue"));
        QCOMPARE(m_utils.lTrimmed("  a b \n"), QStringLiteral("a b \n"));
        QCOMPARE(m_utils.rTrimmed("  a b \n"), QStringLiteral("  a b"));
    }

    void numbersThatAreNoDigitsAreDropped()
    {
        // "²", "½" and "Ⅻ" are numbers but no decimal digits: a name of
        // letters and digits made from a caption holds none of them.
        const QString caption = QString::fromUtf8("Площадь, м² ½ Ⅻ");
        QCOMPARE(m_utils.toCamel(caption), QString::fromUtf8("ПлощадьМ"));
        // The dropped sign still ends a word, which is why y comes out as a capital.
        QCOMPARE(m_utils.toCamel(QString::fromUtf8("x²y")), QStringLiteral("XY"));
        QCOMPARE(m_utils.removeAllSpaces(caption, true), QString::fromUtf8("Площадьм"));
        // Each of the three spaces becomes an underline even when the sign next to it is dropped,
        // hence the two at the end.
        QCOMPARE(m_utils.replaceAllSpacesWithUnderlines(caption), QString::fromUtf8("Площадь_м__"));
        // Without the letters-and-digits filter such signs stay.
        QCOMPARE(m_utils.removeAllSpaces(caption), QString::fromUtf8("Площадь,м²½Ⅻ"));
    }

    void shortText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("emptyText");
        QTest::addColumn<int>("maxLen");
        QTest::addColumn<QString>("result");
        QTest::newRow("empty uses the replacement") << "" << "none" << 10 << "none";
        // The dots mark the lost second line, although abc is well within the limit of 10.
        QTest::newRow("first line only") << "abc\ndef" << "" << 10 << "abc...";
        // The dots come on top of the limit: a maximum of 3 gives six characters here.
        QTest::newRow("cut to length") << "abcdef" << "" << 3 << "abc...";
        QTest::newRow("exact length stays") << "abc" << "" << 3 << "abc";
        QTest::newRow("negative length keeps all") << "abcdef" << "" << -1 << "abcdef";
    }
    void shortText()
    {
        QFETCH(QString, text);
        QFETCH(QString, emptyText);
        QFETCH(int, maxLen);
        QFETCH(QString, result);
        QCOMPARE(m_utils.getShortText(text, emptyText, maxLen), result);
    }

    void compareIds_data()
    {
        QTest::addColumn<QList<DBSerial>>("a");
        QTest::addColumn<QList<DBSerial>>("b");
        QTest::addColumn<bool>("same");
        // Lists compare as multisets: order is ignored, but each id must occur equally often on
        // both sides.
        QTest::newRow("any order, repeats counted") << QList<DBSerial>{1, 2, 2} << QList<DBSerial>{2, 1, 2} << true;
        QTest::newRow("extra repeat") << QList<DBSerial>{1, 2} << QList<DBSerial>{1, 2, 2} << false;
        QTest::newRow("missing repeat") << QList<DBSerial>{1, 1} << QList<DBSerial>{1} << false;
        // The low 32 bits of 0x100000001 equal 1, so a comparison that narrowed the ids to 32 bits
        // would call these lists the same.
        QTest::newRow("beyond 32 bits")
            << QList<DBSerial>{Q_UINT64_C(0x100000001)} << QList<DBSerial>{Q_UINT64_C(1)} << false;
        QTest::newRow("both empty") << QList<DBSerial>{} << QList<DBSerial>{} << true;
    }
    void compareIds()
    {
        QFETCH(QList<DBSerial>, a);
        QFETCH(QList<DBSerial>, b);
        QFETCH(bool, same);
        QCOMPARE(m_utils.compareIds(a, b), same);
    }

    void json()
    {
        const QVariantMap map{{"a", 1}, {"b", QVariantList{"x", true}}, {"т", "юникод"}};
        const QString compact = m_utils.variantMapToJson(map);
        // No key or value in the map holds a space or a line break, so one found here could only
        // come from the formatting.
        QVERIFY(!compact.contains(' ') && !compact.contains('\n'));
        QVERIFY(m_utils.variantMapToJson(map, false).contains('\n'));
        QCOMPARE(m_utils.variantMapFromJson(compact), map);
        QCOMPARE(m_utils.variantFromJson(compact).toMap(), map);
        // Valid JSON with the wrong kind of root gives an empty container, not a converted one.
        QVERIFY(m_utils.variantMapFromJson("[1,2]").isEmpty());
        QVERIFY(m_utils.variantListFromJson("{\"a\":1}").isEmpty());
        QVERIFY(!m_utils.variantFromJson("not json").isValid());
        QCOMPARE(m_utils.variantListFromJson("[1,\"x\"]"), (QVariantList{1, "x"}));

        const QStringList list{"a", "b,c", "д"};
        QCOMPARE(m_utils.stringListToStr(list), QStringLiteral("[\"a\",\"b,c\",\"д\"]"));
        // The element "b,c" survives the round trip because the list is written as a JSON array;
        // the plain form below would split it at the comma.
        QCOMPARE(m_utils.stringListFromStr(m_utils.stringListToStr(list)), list);
        // Text that is no JSON array is split at commas: empty parts are dropped, and spaces
        // around a part are kept.
        QCOMPARE(m_utils.stringListFromStr("a,,b"), (QStringList{"a", "b"}));
        QCOMPARE(m_utils.stringListFromStr(" a, b"), (QStringList{" a", " b"}));
        QCOMPARE(m_utils.stringListFromJson("[1,\"x\"]"), (QStringList{"1", "x"}));
    }

    void versions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("patched");
        QTest::addColumn<QString>("built");
        QTest::newRow("major only") << "1" << QList<int>{1, 0, 0, 0} << "1.0.1.0" << "1.0.0.1";
        QTest::newRow("two parts") << "1.2" << QList<int>{1, 2, 0, 0} << "1.2.1.0" << "1.2.0.1";
        QTest::newRow("extra parts ignored") << "1.2.3.4.5" << QList<int>{1, 2, 3, 4} << "1.2.4.4" << "1.2.3.5";
        // The text is split at dots only, and a part that is not wholly a number counts as 0, so
        // 3-beta gives 0 and not 3.
        QTest::newRow("non-number part") << "2.3-beta.1" << QList<int>{2, 0, 1, 0} << "2.0.2.0" << "2.0.1.1";
        QTest::newRow("empty") << "" << QList<int>{0, 0, 0, 0} << "0.0.1.0" << "0.0.0.1";
    }
    void versions()
    {
        QFETCH(QString, version);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, patched);
        QFETCH(QString, built);
        QCOMPARE(m_utils.versionNumbersFromStr(version), numbers);
        QCOMPARE(m_utils.versionPatchIncrease(version), patched);
        QCOMPARE(m_utils.versionBuildIncrease(version), built);
    }

    void versionIds()
    {
        QCOMPARE(m_utils.versionId("1.2.3.4"), ((1 * 100 + 2) * 1000 + 3) * 1000 + 4);
        // With the flag the build number counts as 0, giving 102003000.
        QCOMPARE(m_utils.versionId("1.2.3.4", true), m_utils.versionId("1.2.3.4") - 4);
        // These are neighbours, 200000000 and 199999999: ids order like versions as long as the
        // minor stays below 100 and patch and build below 1000.
        QVERIFY(m_utils.versionId("2.0.0.0") > m_utils.versionId("1.99.999.999"));
        // Numbers past the fourth are cut off, and a shorter list is filled up with zeros.
        QCOMPARE(m_utils.versionStringFromNumbers({1, 2, 3, 4, 5}), QStringLiteral("1.2.3.4"));
        QCOMPARE(m_utils.versionStringFromNumbers({7}), QStringLiteral("7.0.0.0"));
    }

    void pathsIdsAndHashes()
    {
        // An empty part is kept as an empty step, hence the double slash.
        QCOMPARE(m_utils.getDirPath({"a", "", "b"}), QStringLiteral("a//b"));
        QCOMPARE(m_utils.getFilePath({"a", "b"}), QStringLiteral("a/b"));
        QCOMPARE(m_utils.getFilePath({"a", "b"}, "json"), QStringLiteral("a/b.json"));
        QCOMPARE(m_utils.fixPath("C:\\data\\x"), QStringLiteral("C:/data/x"));
        // A path that starts with two backslashes, a network share, keeps its backslashes; the
        // drive path above has them turned round.
        QCOMPARE(m_utils.fixPath("\\\\srv\\share"), QStringLiteral("\\\\srv\\share"));
        QVERIFY(m_utils.findFile(QCoreApplication::applicationFilePath()));
        QVERIFY(!m_utils.findFile("/no/such/file"));

        const QString id = m_utils.generateUuid();
        QVERIFY2(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(id).hasMatch(),
                 qPrintable(id));
        QVERIFY(id != m_utils.generateUuid());

        QCOMPARE(m_utils.getCryptographicHash("пароль"),
                 QString::fromLatin1(QCryptographicHash::hash(QString("пароль").toUtf8(), QCryptographicHash::Sha1).toHex()));
        // The salt goes in front of the value, so the hashed text is saltabc; swapping the order
        // would change every salted hash.
        QCOMPARE(m_utils.getCryptographicHash("abc", "salt"),
                 QString::fromLatin1(QCryptographicHash::hash("saltabc", QCryptographicHash::Sha1).toHex()));
        // A salt holding "%1" is taken literally.
        QCOMPARE(m_utils.getCryptographicHash("v", "%1"),
                 QString::fromLatin1(QCryptographicHash::hash("%1v", QCryptographicHash::Sha1).toHex()));

        QStringList names{"b", "A", "c"};
        std::sort(names.begin(), names.end(), SystemUtils::caseInsensitiveLessThan);
        QCOMPARE(names, (QStringList{"A", "b", "c"}));
    }
};

QTEST_GUILESS_MAIN(TstTextUtils)
#include "tst_textutils.moc"
