#include "sqlidentifier.h"

#include <QtTest>

// Names from the metadata or a document reach a statement's text only when
// the check calls them plain; anything that could end the quoted name or add
// to the statement is not plain.
class TestSqlIdentifier : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("letters, digits, underscores") << QStringLiteral("t_dict_2") << true;
        QTest::newRow("an underscore first") << QStringLiteral("_id") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("a digit first") << QStringLiteral("2t") << false;
        QTest::newRow("a quote") << QStringLiteral("t\"; DROP TABLE t; --") << false;
        QTest::newRow("a dot") << QStringLiteral("s.t") << false;
        QTest::newRow("a blank") << QStringLiteral("t x") << false;
        QTest::newRow("a Cyrillic letter") << QStringLiteral("таблица") << false;
        QTest::newRow("a line feed at the end") << QStringLiteral("t\n") << false;
        QTest::newRow("a line feed inside") << QStringLiteral("t\nx") << false;
        QTest::newRow("a carriage return at the end") << QStringLiteral("t\r") << false;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(zvdb::isPlainIdentifier(name), plain);
        QCOMPARE(zvdb::arePlainIdentifiers({QStringLiteral("s"), name}), plain);
    }
};

QTEST_GUILESS_MAIN(TestSqlIdentifier)
#include "tst_sqlidentifier.moc"
