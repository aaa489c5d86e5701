// The first widths of list columns judged from the metadata: the extent of
// a field's values by its kind and declared size, and the width with its
// caption within the bounds.
#include "table/columnwidths.h"

#include <QApplication>
#include <QtTest>

using zvtable::ValueExtent;

class TestColumnWidths : public QObject
{
    Q_OBJECT

private slots:
    void extentsByKindAndSize_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("dbType");
        QTest::addColumn<int>("characters");
        QTest::addColumn<bool>("digits");
        QTest::addColumn<bool>("mark");
        QTest::newRow("date") << "date" << "date" << 10 << true << false;
        QTest::newRow("time stamp") << "timestamp" << "timestamp with time zone" << 19 << true << false;
        QTest::newRow("time") << "time" << "time without time zone" << 8 << true << false;
        QTest::newRow("flag") << "bool" << "boolean" << 0 << false << true;
        // 13 whole digits with 4 separators, the point and 2 decimals.
        QTest::newRow("money 15,2") << "rub" << "numeric(15,2)" << 20 << true << false;
        QTest::newRow("numeric 5") << "float" << "numeric(5)" << 6 << true << false;
        QTest::newRow("integer") << "integer" << "integer" << 11 << true << false;
        QTest::newRow("integer, no type") << "integer" << "" << 11 << true << false;
        QTest::newRow("string 20") << "string" << "character varying(20)" << 20 << false << false;
        QTest::newRow("string 150") << "string" << "character varying(150)" << 150 << false << false;
        QTest::newRow("text") << "text" << "text" << 28 << false << false;
        // A link shows the linked record's view, not its bigint id.
        QTest::newRow("link") << "link" << "bigint" << 28 << false << false;
        QTest::newRow("password") << "password" << "text" << 6 << false << false;
    }

    void extentsByKindAndSize()
    {
        QFETCH(QString, editType);
        QFETCH(QString, dbType);
        QFETCH(int, characters);
        QFETCH(bool, digits);
        QFETCH(bool, mark);
        const ValueExtent extent = zvtable::valueExtent(editType, dbType);
        QCOMPARE(extent.characters, characters);
        QCOMPARE(extent.digits, digits);
        QCOMPARE(extent.mark, mark);
    }

    // A column fits its caption and its values, a short one is not cut to
    // nothing and a long text stops at the maximum.
    void widthsFitCaptionAndValues()
    {
        const QFontMetrics metrics(QApplication::font());
        const auto width = [&](const char *editType, const char *dbType, const char *caption) {
            return zvtable::columnWidth(QString::fromUtf8(editType), QString::fromUtf8(dbType),
                                        QString::fromUtf8(caption), metrics, metrics);
        };
        const int maximum = zvtable::maximumColumnWidth(metrics);
        const int name = width("string", "character varying(150)", "Наименование");
        QCOMPARE(name, maximum);
        const int date = width("date", "date", "Дата");
        QVERIFY(date >= metrics.horizontalAdvance(QStringLiteral("00.00.0000")));
        QVERIFY(date < name);
        // The caption wins over narrow values.
        const QString longCaption = QStringLiteral("Дата регистрации");
        const int registered = width("date", "date", "Дата регистрации");
        QVERIFY(registered > metrics.horizontalAdvance(longCaption));
        QVERIFY(registered > date);
        // A caption of two lines is as wide as its longer line.
        QCOMPARE(width("date", "date", "Дата\nрегистрации"), width("date", "date", "регистрации"));
        const int flag = width("bool", "boolean", "");
        QCOMPARE(flag, zvtable::minimumColumnWidth());
        QVERIFY(width("string", "character varying(20)", "Код") < name);
        QCOMPARE(width("string", "text", "Очень длинный заголовок колонки, длиннее любого разумного предела"),
                 maximum);
    }
};

QTEST_MAIN(TestColumnWidths)
#include "tst_columnwidths.moc"
