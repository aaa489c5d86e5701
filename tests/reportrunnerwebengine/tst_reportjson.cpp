// The report page's JSON text written from the cells: every value and every
// row object, encoded as UTF-8, byte for byte as Qt's JSON writer writes them (the text the
// page parsed before the rows were written directly), but for a NULL cell, which is null
// whatever its column's type.
#include "reportjson.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <QTimeZone>
#include <QUuid>
#include <QtTest>

#include <limits>

namespace {

QByteArray byQt(const QVariant &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

QString units(std::initializer_list<ushort> codes)
{
    QString text;
    for (const ushort code : codes)
        text.append(QChar(code));
    return text;
}

} // namespace

class TestReportJson : public QObject
{
    Q_OBJECT

private slots:
    void valuesAsQtWritesThem_data()
    {
        QTest::addColumn<QVariant>("value");
        // Texts: escapes, letters of two to four bytes, surrogates without pairs.
        QTest::newRow("invalid") << QVariant();
        QTest::newRow("empty string") << QVariant(QString(""));
        QTest::newRow("escapes") << QVariant(QString("a\"b\\c/\b\f\n\r\t") + QChar(1) + QChar(0x1f) + QChar(0x7f));
        QTest::newRow("cyrillic and euro") << QVariant(QString::fromUtf8("Склад ё €"));
        QTest::newRow("line separator") << QVariant(units({0x2028, 0x2029}));
        QTest::newRow("pair") << QVariant(QString::fromUtf8("a😀b"));
        QTest::newRow("lone high") << QVariant(units({'x', 0xd83d, 'y'}));
        QTest::newRow("high at end") << QVariant(units({'x', 0xd83d}));
        QTest::newRow("lone low") << QVariant(units({0xde00, 'x'}));
        QTest::newRow("two highs") << QVariant(units({0xd83d, 0xd83d, 0xde00}));
        QTest::newRow("last units") << QVariant(units({0xe000, 0xfffd, 0xffff, 0x7ff, 0x800}));
        // Numbers: Qt keeps them as doubles, integers past 2^53 are rounded.
        QTest::newRow("int 0") << QVariant(0);
        QTest::newRow("int min") << QVariant(std::numeric_limits<int>::min());
        QTest::newRow("int max") << QVariant(std::numeric_limits<int>::max());
        QTest::newRow("uint max") << QVariant(std::numeric_limits<uint>::max());
        QTest::newRow("long 2^53") << QVariant(qlonglong(1) << 53);
        QTest::newRow("long -2^53") << QVariant(-(qlonglong(1) << 53));
        QTest::newRow("long 2^53+1") << QVariant((qlonglong(1) << 53) + 1);
        QTest::newRow("long -2^53-1") << QVariant(-(qlonglong(1) << 53) - 1);
        QTest::newRow("long min") << QVariant(std::numeric_limits<qlonglong>::min());
        QTest::newRow("long max") << QVariant(std::numeric_limits<qlonglong>::max());
        QTest::newRow("ulong 2^53+1") << QVariant((qulonglong(1) << 53) + 1);
        QTest::newRow("ulong max") << QVariant(std::numeric_limits<qulonglong>::max());
        QTest::newRow("double 0") << QVariant(0.0);
        QTest::newRow("double -0") << QVariant(-0.0);
        QTest::newRow("double -2.5") << QVariant(-2.5);
        QTest::newRow("double 0.1") << QVariant(0.1);
        QTest::newRow("double 0.1+0.2") << QVariant(0.1 + 0.2);
        QTest::newRow("double 1e-4") << QVariant(1e-4);
        QTest::newRow("double 1e-5") << QVariant(1e-5);
        QTest::newRow("double 5e-324") << QVariant(5e-324);
        QTest::newRow("double 123456789012.5") << QVariant(123456789012.5);
        QTest::newRow("double 2^52-0.5") << QVariant(4503599627370495.5);
        QTest::newRow("double 2^53") << QVariant(9007199254740992.0);
        QTest::newRow("double 1e17") << QVariant(1e17);
        QTest::newRow("double 1e20") << QVariant(1e20);
        QTest::newRow("double 1e21") << QVariant(1e21);
        QTest::newRow("double -1e300") << QVariant(-1e300);
        QTest::newRow("double nan") << QVariant(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("double inf") << QVariant(std::numeric_limits<double>::infinity());
        QTest::newRow("double -inf") << QVariant(-std::numeric_limits<double>::infinity());
        QTest::newRow("float") << QVariant(2.5f);
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        // Dates as their ISO text.
        QTest::newRow("date") << QVariant(QDate(2026, 1, 15));
        QTest::newRow("date invalid") << QVariant(QDate(2026, 13, 40));
        QTest::newRow("date time local") << QVariant(QDateTime(QDate(2026, 1, 15), QTime(10, 5, 3, 120)));
        QTest::newRow("date time utc") << QVariant(QDateTime(QDate(2026, 1, 15), QTime(10, 5, 3), Qt::UTC));
        QTest::newRow("date time offset") << QVariant(QDateTime(QDate(2026, 1, 15), QTime(10, 5), Qt::OffsetFromUTC, 3 * 3600));
        QTest::newRow("date time zone")
            << QVariant(QDateTime(QDate(2026, 7, 1), QTime(0, 0), QTimeZone(QByteArrayLiteral("Europe/Moscow"))));
        QTest::newRow("time") << QVariant(QTime(1, 2, 3, 4));
        QTest::newRow("time invalid") << QVariant(QTime(25, 0));
        // Other types go through Qt's writer.
        QTest::newRow("bytes") << QVariant(QByteArray("by\"te"));
        QTest::newRow("uuid") << QVariant(QUuid(QStringLiteral("{12345678-1234-1234-1234-123456789abc}")));
        QTest::newRow("short") << QVariant::fromValue(short(5));
        QTest::newRow("char") << QVariant(QChar(0x44f));
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("\"")});
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QString("x")}});
    }
    void valuesAsQtWritesThem()
    {
        QFETCH(QVariant, value);
        QString written(QStringLiteral("["));
        reportjson::appendValue(written, value);
        QCOMPARE(written.mid(1).toUtf8(), byQt(value));
    }

    // A NULL cell of the database keeps its column's type, and Qt's writer
    // makes a value of that type of it: 0 of a NULL price, false of a NULL
    // flag, "" of a NULL text. Written here it is null whatever its type, as
    // a NULL link is, so the page shows an empty cell; a value that is there
    // keeps its JSON type (a flag a boolean, 0 a number, an empty text a
    // text).
    void nullIsNullWhateverTheType_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("json");
        QTest::newRow("null double") << QVariant(QVariant::Double) << "null";
        QTest::newRow("null int") << QVariant(QVariant::Int) << "null";
        QTest::newRow("null long") << QVariant(QVariant::LongLong) << "null";
        QTest::newRow("null unsigned long") << QVariant(QVariant::ULongLong) << "null";
        QTest::newRow("null string") << QVariant(QVariant::String) << "null";
        QTest::newRow("null bool") << QVariant(QVariant::Bool) << "null";
        QTest::newRow("null date") << QVariant(QVariant::Date) << "null";
        QTest::newRow("null date time") << QVariant(QVariant::DateTime) << "null";
        QTest::newRow("null time") << QVariant(QVariant::Time) << "null";
        QTest::newRow("null bytes") << QVariant(QVariant::ByteArray) << "null";
        QTest::newRow("false") << QVariant(false) << "false";
        QTest::newRow("true") << QVariant(true) << "true";
        QTest::newRow("double 0") << QVariant(0.0) << "0";
        QTest::newRow("int 0") << QVariant(0) << "0";
        QTest::newRow("price") << QVariant(120.5) << "120.5";
        QTest::newRow("long") << QVariant(qlonglong(450)) << "450";
        QTest::newRow("empty string") << QVariant(QString(QLatin1String(""))) << "\"\"";
    }
    void nullIsNullWhateverTheType()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, json);
        QString written;
        reportjson::appendValue(written, value);
        QCOMPARE(written, json);
    }

    // A row object as the map of the row by alias was written: the keys in
    // Qt's order, an alias named twice keeping its last field, the fields
    // taken at the stride of the compact row.
    void rowsAsTheirMaps_data()
    {
        QTest::addColumn<QStringList>("aliases");
        QTest::newRow("none") << QStringList();
        QTest::newRow("one") << QStringList{QStringLiteral("Код")};
        QTest::newRow("sorted by units") << QStringList{QStringLiteral("b"), QStringLiteral("Я"), QStringLiteral("a"),
                                                       QStringLiteral("А"), QStringLiteral("Z"), QStringLiteral("aa"),
                                                       QString::fromUtf8("😀"), QString(QChar(0xff01)),
                                                       QString::fromUtf8("é")};
        QTest::newRow("prefixes") << QStringList{QStringLiteral("Код2"), QStringLiteral("Код"), QStringLiteral("Ко")};
        QTest::newRow("repeated") << QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x"),
                                                 QStringLiteral("x")};
        QTest::newRow("escaped and empty") << QStringList{QStringLiteral("a\"b"), QString(), QStringLiteral("\\")};
    }
    void rowsAsTheirMaps()
    {
        QFETCH(QStringList, aliases);
        const QVariantList kinds{QVariant(), QString::fromUtf8("текст \"в кавычках\""), qlonglong(42), 2.5, true,
                                 QDate(2026, 2, 3), QVariant(QVariant::Int)};
        for (const int stride : {1, 3}) {
            QVector<QVariant> cells(aliases.size() * stride);
            QVariantMap map;
            for (int i = 0; i < aliases.size(); ++i) {
                cells[i * stride] = kinds.at(i % kinds.size());
                if (stride > 1)
                    cells[i * stride + 1] = QStringLiteral("a view, not a value");
                // A NULL cell is null in the row (nullIsNullWhateverTheType).
                const QVariant &cell = cells.at(i * stride);
                map.insert(aliases.at(i), cell.isNull() ? QVariant() : cell);
            }
            QString written;
            reportjson::RowWriter(aliases).append(written, cells.constData(), stride);
            QCOMPARE(written.toUtf8(), QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact));
        }
    }
};

QTEST_APPLESS_MAIN(TestReportJson)
#include "tst_reportjson.moc"
