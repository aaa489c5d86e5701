// The executor's placeholder replacement, which writes option literals,
// list placeholders and replace values into query texts.
#include "queryexecutor.h"

#include <QtTest>

using Replacements = QHash<QString, QString>;
// The alias keeps the comma of the hash type out of the macro's argument list. The declaration
// lets the test table store the replacements as a column.
Q_DECLARE_METATYPE(Replacements)

class TestQueryExecutor : public QObject
{
    Q_OBJECT

private slots:
    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("marker");
        QTest::addColumn<Replacements>("replacements");
        QTest::addColumn<QString>("expected");
        const QChar colon = QLatin1Char(':');
        QTest::newRow("whole names only") << ":id AND :idx AND :id" << colon << Replacements{{"id", "1"}}
                                          << "1 AND :idx AND 1";
        // A double colon is a cast, so ::int stays although a replacement named int exists.
        QTest::newRow("casts stay") << "x::int = :int" << colon << Replacements{{"int", "5"}} << "x::int = 5";
        // The doubled quote in it''s does not end the literal, so the :id after it is still quoted
        // text.
        QTest::newRow("literals stay") << "'a:id' = :id AND 'it''s :id'" << colon << Replacements{{"id", "2"}}
                                       << "'a:id' = 2 AND 'it''s :id'";
        // In an E string a backslash keeps the quote inside; read as a plain literal, it would end
        // there and the first :id would be replaced.
        QTest::newRow("escape strings stay") << "E'\\':id' || :id" << colon << Replacements{{"id", "3"}}
                                             << "E'\\':id' || 3";
        // Replacing name by name would turn the inserted ':b' into 'X'.
        QTest::newRow("inserted text is not rescanned") << ":a :b" << colon << Replacements{{"a", "':b'"}, {"b", "X"}}
                                                        << "':b' X";
        QTest::newRow("cyrillic names") << ":код, :кодовый" << colon << Replacements{{"код", "7"}} << "7, :кодовый";
        QTest::newRow("markers of replace values") << "LIMIT #n OFFSET #nn #" << QChar(QLatin1Char('#'))
                                                   << Replacements{{"n", "1"}, {"nn", "2"}} << "LIMIT 1 OFFSET 2 #";
        // An unclosed literal reaches to the end of the text.
        QTest::newRow("unclosed literal") << "'abc :id" << colon << Replacements{{"id", "1"}} << "'abc :id";
        QTest::newRow("nothing to replace") << ": x :" << colon << Replacements{{"x", "1"}} << ": x :";
    }

    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QChar, marker);
        QFETCH(Replacements, replacements);
        QFETCH(QString, expected);
        // The call is static, so no executor object is made.
        QCOMPARE(QueryExecutor::QueryExecutor::replacePlaceholders(text, marker, replacements), expected);
    }
};

QTEST_GUILESS_MAIN(TestQueryExecutor)
#include "tst_queryexecutor.moc"
