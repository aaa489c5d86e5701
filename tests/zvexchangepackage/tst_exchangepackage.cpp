// The parts of the exchange procedure that need no database: parameter
// files written and read back (every value type, every truncation), the
// manifest of a package, the split of list parameters into exports, the
// names of the export files, the offered operations and the selection
// conditions of a free choice export; the information text the import
// window shows of an exchange file's header.
#include "exchangedata.h"
#include "exchangejournal.h"
#include "exchangepackage.h"
#include "fulldisk.h"
#include "packagecheck.h"
#include "parameterfile.h"
#include "selectionquery.h"
#include "zip.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDomDocument>
#include <QEasingCurve>
#include <QRect>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

Q_DECLARE_METATYPE(QList<QVariantMap>)

class TestExchangePackage : public QObject
{
    Q_OBJECT

private slots:
    // Every record comes back with its value's type: texts, an empty text,
    // a list of record ids, a record id, "true"/"false" of a check box,
    // Cyrillic and quotes.
    void parameterFileRoundTrip()
    {
        const QList<ParameterFile::Record> records{
            {QStringLiteral("client"), QStringLiteral("O'Brien «Ромашка»"), QStringLiteral("O'Brien «Ромашка»")},
            {QStringLiteral("org"), QVariantList{QVariant::fromValue<qulonglong>(1), QVariant::fromValue<qulonglong>(3)},
             QStringLiteral("ООО Альфа, ЗАО Гамма")},
            {QStringLiteral("Организация"), QVariant::fromValue<qulonglong>(42), QStringLiteral("ООО Альфа")},
            {QStringLiteral("flag"), QStringLiteral("true"), QStringLiteral("true")},
            {QStringLiteral("пусто"), QString(), QString()}};
        const QByteArray bytes = ParameterFile::write(records);
        QList<ParameterFile::Record> back;
        QVERIFY(ParameterFile::read(bytes, &back));
        QCOMPARE(back.size(), records.size());
        for (int i = 0; i < records.size(); ++i) {
            QCOMPARE(back.at(i).name, records.at(i).name);
            QCOMPARE(back.at(i).value, records.at(i).value);
            QCOMPARE(back.at(i).value.userType(), records.at(i).value.userType());
            QCOMPARE(back.at(i).text, records.at(i).text);
        }
        // The stream version is fixed: a reader set to Qt 5.10 by hand reads
        // the same records.
        QDataStream stream(bytes);
        stream.setVersion(QDataStream::Qt_5_10);
        QString name, text;
        QVariant value;
        stream >> name >> value >> text;
        QCOMPARE(name, QStringLiteral("client"));
        QCOMPARE(text, records.first().text);
        QCOMPARE(QDataStream::Qt_5_10, 17);
    }

    // A file cut anywhere inside a record loads nothing and does not crash;
    // cut exactly between records it loads the records before the cut.
    void truncatedParameterFileLoadsNothing()
    {
        const QList<ParameterFile::Record> records{
            {QStringLiteral("client"), QStringLiteral("Иванов"), QStringLiteral("Иванов")},
            {QStringLiteral("org"), QVariantList{QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral("1, 2")}};
        const QByteArray whole = ParameterFile::write(records);
        const int firstRecord = ParameterFile::write(records.mid(0, 1)).size();
        for (int cut = 1; cut < whole.size(); ++cut) {
            QList<ParameterFile::Record> back{{QStringLiteral("stale"), QStringLiteral("x"), QStringLiteral("x")}};
            const bool read = ParameterFile::read(whole.left(cut), &back);
            if (cut == firstRecord) {
                QVERIFY(read);
                QCOMPARE(back.size(), 1);
            } else {
                QVERIFY2(!read, qPrintable(QString::number(cut)));
                QVERIFY(back.isEmpty());
            }
        }
        // A value of a type id no Qt knows is damage too.
        QByteArray strange;
        QDataStream stream(&strange, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_10);
        stream << QStringLiteral("x") << quint32(0x7ffffff0) << quint8(0) << QStringLiteral("x");
        QList<ParameterFile::Record> back;
        QVERIFY(!ParameterFile::read(strange, &back));
        QVERIFY(ParameterFile::read(QByteArray(), &back));
        QVERIFY(back.isEmpty());
    }

    // Counts a file declares are checked against what is left of it: a
    // list, a string list or a map of 0x45000002 items in a file of a few
    // hundred bytes is damage (Qt would reserve room for them and abort),
    // and so is a list nested deeper than any parameter value.
    void parameterFileCountsBoundedByTheFile()
    {
        for (const quint32 type : {quint32(QMetaType::QVariantList), quint32(QMetaType::QStringList),
                                   quint32(QMetaType::QVariantMap)}) {
            QByteArray hostile;
            QDataStream stream(&hostile, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_5_10);
            stream << QStringLiteral("org") << type << quint8(0) << quint32(0x45000002);
            hostile.append(QByteArray(150, 'x'));
            QList<ParameterFile::Record> back;
            QVERIFY2(!ParameterFile::read(hostile, &back), qPrintable(QString::number(type)));
            QVERIFY(back.isEmpty());
        }
        // The same list wrapped in a variant of type "variant": the stream
        // reads it through the variant's own reader, which reserves too.
        {
            QByteArray hostile;
            QDataStream stream(&hostile, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_5_10);
            stream << QStringLiteral("org") << quint32(QMetaType::QVariant) << quint8(0)
                   << quint32(QMetaType::QVariantList) << quint8(0) << quint32(0x7FFFFFFF);
            hostile.append(QByteArray(150, 'x'));
            QList<ParameterFile::Record> back;
            QVERIFY(!ParameterFile::read(hostile, &back));
        }
        QVariant deep = QStringLiteral("x");
        for (int i = 0; i < 40; ++i)
            deep = QVariantList{deep};
        QList<ParameterFile::Record> back;
        QVERIFY(!ParameterFile::read(ParameterFile::write({{QStringLiteral("deep"), deep, QString()}}), &back));
        // A map and a nested list of a real file still read back.
        const QVariantMap map{{QStringLiteral("a"), QVariantList{1, QStringLiteral("b")}}};
        QVERIFY(ParameterFile::read(ParameterFile::write({{QStringLiteral("m"), map, QStringLiteral("m")}}), &back));
        QCOMPARE(back.value(0).value, QVariant(map));
    }

    // A value is read only when it can be written again: a date-time in a
    // zone no one knows (32 bytes loaded into the parameter panel crashed
    // its "Сохранить") and the types no parameter has are damage; honest
    // date-times read back and are written to the same bytes.
    void parameterValuesReadOnlyWhenWritable_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("readable");
        const auto dateTime = [](qint8 spec, const QByteArray &zone) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_10);
            out << quint32(QMetaType::QDateTime) << qint8(0) << qint64(QDate(2026, 12, 29).toJulianDay())
                << quint32(3600000) << spec;
            return bytes + zone;
        };
        const auto text = [](const QString &name) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_10);
            out << name;
            return bytes;
        };
        const auto offset = [](qint32 seconds) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << seconds;
            return bytes;
        };
        QTest::newRow("zone of no name") << dateTime(Qt::TimeZone, text(QStringLiteral("Nowhere/Broken"))) << false;
        QTest::newRow("zone of an empty name") << dateTime(Qt::TimeZone, text(QString())) << true;
        QTest::newRow("offset of 30 hours") << dateTime(Qt::OffsetFromUTC, offset(30 * 3600)) << false;
        // Found by the parameter file's fuzzer: a time spec no writer makes
        // is kept by Qt's reader and written back as another.
        QTest::newRow("time spec -90") << dateTime(qint8(-90), QByteArray()) << false;
        QTest::newRow("offset of -2^31 seconds")
            << dateTime(Qt::OffsetFromUTC, offset(std::numeric_limits<qint32>::min())) << false;
        QTest::newRow("zone Europe/Moscow") << dateTime(Qt::TimeZone, text(QStringLiteral("Europe/Moscow"))) << true;
        QTest::newRow("offset of 3 hours") << dateTime(Qt::OffsetFromUTC, offset(3 * 3600)) << true;
        QTest::newRow("UTC") << dateTime(Qt::UTC, QByteArray()) << true;
        QByteArray curve;
        {
            QDataStream out(&curve, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_10);
            out << quint32(QMetaType::QEasingCurve) << qint8(0) << QEasingCurve(QEasingCurve::InOutQuad);
        }
        QTest::newRow("easing curve") << curve << false;
        QByteArray rect;
        {
            QDataStream out(&rect, QIODevice::WriteOnly);
            out << quint32(QMetaType::QRect) << qint8(0) << QRect(1, 2, 3, 4);
        }
        QTest::newRow("rectangle") << rect << false;
    }

    void parameterValuesReadOnlyWhenWritable()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, readable);
        QByteArray file;
        {
            QDataStream out(&file, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_10);
            out << QStringLiteral("d");
        }
        file += value;
        {
            QByteArray tail;
            QDataStream out(&tail, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_10);
            out << QStringLiteral("t");
            file += tail;
        }
        QList<ParameterFile::Record> records;
        QCOMPARE(ParameterFile::read(file, &records), readable);
        if (!readable) {
            QVERIFY(records.isEmpty());
            return;
        }
        QCOMPARE(records.size(), 1);
        const QByteArray written = ParameterFile::write(records);
        QList<ParameterFile::Record> back;
        QVERIFY(ParameterFile::read(written, &back));
        QCOMPARE(back.value(0).value, records.at(0).value);
        QCOMPARE(ParameterFile::write(back), written);
    }

    // A hash is written in the order of its keys, so the same hash gives
    // the same bytes however it was filled: Qt writes a hash in its bucket
    // order, and the parameter file's fuzzer found a hash in a hash that
    // read and written again came out in other bytes. Maps and lists stay
    // as Qt writes them.
    void parameterHashesWriteTheSameBytes()
    {
        QStringList keys;
        for (int i = 0; i < 300; ++i)
            keys << QString::number(i * 7919);
        QVariantHash forward;
        QVariantHash backward;
        for (const QString &key : qAsConst(keys))
            forward.insert(key, key.size());
        for (auto it = keys.crbegin(); it != keys.crend(); ++it)
            backward.insert(*it, it->size());
        const QVariantList inList{QVariantHash{{QStringLiteral("h"), forward}}};
        const QByteArray one = ParameterFile::write({{QStringLiteral("p"), QVariantHash{{QStringLiteral("h"), forward}}, QString()},
                                                     {QStringLiteral("l"), inList, QString()}});
        const QByteArray other = ParameterFile::write(
            {{QStringLiteral("p"), QVariantHash{{QStringLiteral("h"), backward}}, QString()},
             {QStringLiteral("l"), QVariantList{QVariantHash{{QStringLiteral("h"), backward}}}, QString()}});
        QCOMPARE(one, other);
        QList<ParameterFile::Record> back;
        QVERIFY(ParameterFile::read(one, &back));
        QCOMPARE(back.value(0).value.toHash().value(QStringLiteral("h")).toHash(), forward);
        QCOMPARE(ParameterFile::write(back), one);

        // The fuzzer's input: a hash holding an empty value and a null flag.
        const QByteArray found = QByteArray::fromBase64(
            "AAAAAAAAABwAAAAAAgAAAAAAAAAAAAAAABwAAAAAAAAVAAAAAAAAAAAAAAACAAAAAAAAAAAAAAAAAQEBAAAAAA==");
        QList<ParameterFile::Record> records;
        QVERIFY(ParameterFile::read(found, &records));
        const QByteArray written = ParameterFile::write(records);
        QVERIFY(ParameterFile::read(written, &back));
        QCOMPARE(ParameterFile::write(back), written);

        const QVariantMap map{{QStringLiteral("a"), 1},
                              {QStringLiteral("b"), QVariantList{1, QStringLiteral("x"), QVariantMap{{QStringLiteral("q"), 2}}}}};
        QByteArray qt;
        {
            QDataStream out(&qt, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_10);
            out << QStringLiteral("m") << QVariant(map) << QStringLiteral("t");
        }
        QCOMPARE(ParameterFile::write({{QStringLiteral("m"), map, QStringLiteral("t")}}), qt);
    }

    // The file's own schema location is cut from its root element whatever
    // white space stands before it: a line break or a TAB made the check
    // cut from the last blank before it (in the XML declaration), and a
    // valid file was refused.
    void schemaLocationCutFromTheRoot_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        const QByteArray xsi = "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
        const QByteArray body = "<a>1</a></FileExchange>";
        QTest::newRow("blank") << head + "<FileExchange " + xsi + " xsi:noNamespaceSchemaLocation=\"exchange.xsd\">" + body
                               << head + "<FileExchange " + xsi + ">" + body;
        QTest::newRow("line break") << head + "<FileExchange " + xsi + "\nxsi:noNamespaceSchemaLocation=\"e.xsd\">" + body
                                    << head + "<FileExchange " + xsi + ">" + body;
        QTest::newRow("indented line") << head + "<FileExchange " + xsi + "\n  xsi:noNamespaceSchemaLocation=\"e.xsd\">" + body
                                       << head + "<FileExchange " + xsi + "\n >" + body;
        QTest::newRow("TAB") << head + "<FileExchange\txsi:noNamespaceSchemaLocation='e.xsd' " + xsi + ">" + body
                             << head + "<FileExchange " + xsi + ">" + body;
        QTest::newRow("CR LF") << head + "<FileExchange " + xsi + "\r\n\txsi:noNamespaceSchemaLocation=\"e.xsd\">" + body
                               << head + "<FileExchange " + xsi + "\r\n>" + body;
        QTest::newRow("none") << head + "<FileExchange>" + body << head + "<FileExchange>" + body;
        QTest::newRow("only in the text") << head + "<FileExchange><a>noNamespaceSchemaLocation=\"x\"</a></FileExchange>"
                                          << head + "<FileExchange><a>noNamespaceSchemaLocation=\"x\"</a></FileExchange>";
    }

    void schemaLocationCutFromTheRoot()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QByteArray, expected);
        QCOMPARE(LoadPackage::withoutSchemaLocation(xml), expected);
        QDomDocument document;
        QVERIFY(document.setContent(LoadPackage::withoutSchemaLocation(xml)));
    }

    // The manifest parses; packageInfo in key order, one "file" per entry
    // with the protocol, the type, the separator as CDATA (only when set)
    // and the entry name.
    void manifestDocument()
    {
        const QVariantMap info{{QStringLiteral("versionRules"), QStringLiteral("2.1")},
                               {QStringLiteral("comment"), QStringLiteral("<b>&</b>")},
                               {QStringLiteral("dateUpload"), QStringLiteral("2026-12-19T10:00:00")}};
        const QByteArray csv = ExchangePackage::manifestDocument(info, QStringLiteral("d4e0-uuid"), QStringLiteral("csv"),
                                                                 {QStringLiteral("exfiles/a.csv"), QStringLiteral("exfiles/b.csv")},
                                                                 QStringLiteral(";"));
        QVERIFY(csv.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(csv.contains("<csvSeparator><![CDATA[;]]></csvSeparator>"));
        QDomDocument document;
        QVERIFY(document.setContent(csv));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("manifest"));
        QStringList keys;
        for (QDomElement e = root.firstChildElement(QStringLiteral("packageInfo")).firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            keys << e.tagName();
        QCOMPARE(keys, (QStringList{QStringLiteral("comment"), QStringLiteral("dateUpload"), QStringLiteral("versionRules")}));
        QCOMPARE(root.firstChildElement(QStringLiteral("packageInfo")).firstChildElement(QStringLiteral("comment")).text(),
                 QStringLiteral("<b>&</b>"));
        QStringList files;
        for (QDomElement f = root.firstChildElement(QStringLiteral("files")).firstChildElement(QStringLiteral("file"));
             !f.isNull(); f = f.nextSiblingElement()) {
            QCOMPARE(f.firstChildElement(QStringLiteral("protocolUuid")).text(), QStringLiteral("d4e0-uuid"));
            QCOMPARE(f.firstChildElement(QStringLiteral("fileType")).text(), QStringLiteral("csv"));
            QCOMPARE(f.firstChildElement(QStringLiteral("csvSeparator")).text(), QStringLiteral(";"));
            files << f.firstChildElement(QStringLiteral("file")).text();
        }
        QCOMPARE(files, (QStringList{QStringLiteral("exfiles/a.csv"), QStringLiteral("exfiles/b.csv")}));
        const QByteArray xml = ExchangePackage::manifestDocument(info, QString(), QStringLiteral("xml"),
                                                                 {QStringLiteral("exfiles/exchange.xml")}, QString());
        QVERIFY(!xml.contains("csvSeparator"));
        QCOMPARE(ExchangePackage::entryName(QStringLiteral("/tmp/w/exchange.xml")), QStringLiteral("exfiles/exchange.xml"));
    }

    // A manifest comes from outside: one that declares an entity and uses
    // it 280,000 times (it expanded to gigabytes), one of 40,000 nested
    // elements (the DOM recursion ran out of stack) and one past the size
    // a manifest may have are refused as damaged, with the reason, before
    // a DOM is built; the package's data file is not listed.
    void hostileManifestIsRefusedAsDamaged_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("reason");
        QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE manifest [<!ENTITY e \"" + QByteArray(4000, 'x')
                          + "\">]>\n<manifest><files><file><file>exfiles/a.xml</file></file></files><packageInfo>";
        for (int i = 0; i < 280000; ++i)
            bomb += "&e;";
        bomb += "</packageInfo></manifest>";
        QTest::newRow("entity used 280,000 times") << bomb << QStringLiteral("(DTD) в XML не допускается");
        QByteArray deep = "<manifest><files><file><file>exfiles/a.xml</file></file></files>";
        deep += QByteArray("<a>").repeated(40000) + QByteArray("</a>").repeated(40000) + "</manifest>";
        QTest::newRow("40,000 levels") << deep << QStringLiteral("Вложенность элементов XML больше 256");
        // Letters that do not pack well, so the archive's own ratio limit
        // lets the entry through and the manifest's size is what refuses it.
        QByteArray large = "<manifest><files><file><file>exfiles/a.xml</file></file></files><!-- ";
        QRandomGenerator random(7);
        while (large.size() <= LoadPackage::MaxManifestSize)
            large += char('a' + random.bounded(26));
        large += " --></manifest>";
        QTest::newRow("larger than a manifest") << large
                                                << QStringLiteral("файл больше %1 байт").arg(LoadPackage::MaxManifestSize);
        QTest::newRow("not closed") << QByteArray("<manifest><files><file><file>exfiles/a.xml</file></file>")
                                    << QStringLiteral("(строка 1");
    }

    void hostileManifestIsRefusedAsDamaged()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString zip = dir.filePath(QStringLiteral("package.zip"));
        const QString tmp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        QVERIFY(Zip::writeFiles(zip, {{QStringLiteral("exfiles/a.xml"), QByteArray("<FileExchange/>")},
                                      {QStringLiteral("manifest.xml"), manifest}}));
        QString error;
        const QList<LoadFileManifestInfo> files = LoadPackage::listFiles(zip, tmp, &error);
        QVERIFY(files.isEmpty());
        QVERIFY2(error.startsWith(QStringLiteral("Файл описания пакета manifest.xml в архиве %1 поврежден: ").arg(zip)),
                 qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));

        // The same package with an honest manifest lists its file.
        QVERIFY(Zip::writeFiles(zip, {{QStringLiteral("exfiles/a.xml"), QByteArray("<FileExchange/>")},
                                      {QStringLiteral("manifest.xml"),
                                       ExchangePackage::manifestDocument({}, QString(), QStringLiteral("xml"),
                                                                         {QStringLiteral("exfiles/a.xml")}, QString())}}));
        const QList<LoadFileManifestInfo> honest = LoadPackage::listFiles(zip, tmp, &error);
        QCOMPARE(honest.size(), 1);
        QVERIFY(honest.first().filePath.endsWith(QStringLiteral("exfiles/a.xml")));
    }

    // An entry names exactly one file of the archive: its path inside it,
    // or a name that ends exactly one path after a "/". The ending of a
    // longer name is no name of it (the entry lacks its file), a name two
    // files end in and a file named twice make the manifest damaged.
    void manifestEntryNamesOneFile_data()
    {
        QTest::addColumn<QStringList>("archived");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("reason");
        const QString a = QStringLiteral("exfiles/a.xml");
        const QString b = QStringLiteral("exfiles/b.xml");
        QTest::newRow("two files") << QStringList{a, b} << QStringList{b, a} << QStringList{b, a} << QString();
        QTest::newRow("path beside a namesake") << QStringList{a, QStringLiteral("other/a.xml")} << QStringList{a}
                                                << QStringList{a} << QString();
        QTest::newRow("bare name of one file") << QStringList{a} << QStringList{QStringLiteral("a.xml")}
                                               << QStringList{a} << QString();
        QTest::newRow("ending of a longer name") << QStringList{QStringLiteral("exfiles/xa.xml")}
                                                 << QStringList{QStringLiteral("a.xml")} << QStringList{QString()}
                                                 << QString();
        QTest::newRow("name of two files") << QStringList{a, QStringLiteral("other/a.xml")}
                                           << QStringList{QStringLiteral("a.xml")} << QStringList()
                                           << QStringLiteral("имя a.xml подходит к нескольким файлам архива");
        QTest::newRow("one file twice") << QStringList{a, b} << QStringList{a, b, a} << QStringList()
                                        << QStringLiteral("файл exfiles/a.xml назван в нём дважды");
    }

    void manifestEntryNamesOneFile()
    {
        QFETCH(QStringList, archived);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, found);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString zip = dir.filePath(QStringLiteral("package.zip"));
        const QString tmp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        QVector<QPair<QString, QByteArray>> content;
        for (const QString &name : archived)
            content.append({name, QByteArray("<FileExchange/>")});
        content.append({QStringLiteral("manifest.xml"),
                        ExchangePackage::manifestDocument({}, QString(), QStringLiteral("xml"), entries, QString())});
        QVERIFY(Zip::writeFiles(zip, content));
        QString error;
        const QList<LoadFileManifestInfo> files = LoadPackage::listFiles(zip, tmp, &error);
        if (!reason.isEmpty()) {
            QVERIFY(files.isEmpty());
            QVERIFY2(error.startsWith(QStringLiteral("Файл описания пакета manifest.xml в архиве %1 поврежден: ").arg(zip)),
                     qPrintable(error));
            QVERIFY2(error.contains(reason), qPrintable(error));
            return;
        }
        QCOMPARE(files.size(), found.size());
        for (int i = 0; i < files.size(); ++i) {
            if (found.at(i).isEmpty())
                QVERIFY2(files.at(i).filePath.isEmpty(), qPrintable(files.at(i).filePath));
            else
                QVERIFY2(files.at(i).filePath.endsWith(QLatin1Char('/') + found.at(i)), qPrintable(files.at(i).filePath));
        }
    }

    // Each failing step of writing a package says which it was; the
    // archive is not left behind (an archive under a file cannot be
    // made). %1 stands for the test's directory.
    void packageFailuresNameTheirStep_data()
    {
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<QString>("error");
        const QString zip = QStringLiteral("%1/package.zip");
        const QString data = QStringLiteral("%1/exchange.xml");
        const QString manifest = QStringLiteral("%1/manifest.xml");
        QTest::newRow("archive not created")
            << QStringLiteral("%1/exchange.xml/package.zip") << data << manifest
            << QStringLiteral("Ошибка создания архива %1/exchange.xml/package.zip: Not a directory");
        QTest::newRow("data file missing") << zip << QStringLiteral("%1/missing.xml") << manifest
                                           << QStringLiteral("Ошибка добавления файла в архив! %1/missing.xml");
        QTest::newRow("manifest missing") << zip << data << QStringLiteral("%1/missing-manifest.xml")
                                          << QStringLiteral("Ошибка добавления manifest файла в архив!");
        QTest::newRow("written") << zip << data << manifest << QString();
    }

    // The package and its manifest on a disk that takes no more bytes (and
    // one with two pages free, which cuts the archive): the export is told
    // why, the package it was to replace stays as it was, nothing is left
    // beside it.
    void packageOnAFullDisk()
    {
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString data = dir.filePath(QStringLiteral("exchange.xml"));
        {
            QFile file(data);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray bytes;
            for (int n = 0; bytes.size() < 200000; ++n)
                bytes += QStringLiteral("<row n=\"%1\" v=\"%2\"/>").arg(n).arg(n * 7919 % 100003).toUtf8();
            file.write(bytes);
        }
        const QString manifest = ExchangePackage::writeManifest(dir.path(), {{QStringLiteral("comment"), QStringLiteral("x")}},
                                                                QString(), QStringLiteral("xml"), {QStringLiteral("exfiles/exchange.xml")},
                                                                QString());
        QVERIFY(!manifest.isEmpty());
        const QString zip = disk.filePath(QStringLiteral("data.zip"));
        QString error;
        QVERIFY2(ExchangePackage::writePackage(zip, {data}, manifest, &error), qPrintable(error));
        QFile packed(zip);
        QVERIFY(packed.open(QIODevice::ReadOnly));
        const QByteArray before = packed.readAll();
        packed.close();
        for (qint64 leave : {qint64(0), qint64(8192)}) {
            QVERIFY(disk.fill(leave));
            error.clear();
            QVERIFY(!ExchangePackage::writePackage(zip, {data}, manifest, &error));
            QVERIFY(!error.isEmpty());
            QVERIFY(packed.open(QIODevice::ReadOnly));
            QCOMPARE(packed.readAll(), before);
            packed.close();
            QCOMPARE(disk.entries(), QStringList{QStringLiteral("data.zip")});

            error.clear();
            QVERIFY(ExchangePackage::writeManifest(disk.path(), {{QStringLiteral("comment"), QString(9000, QLatin1Char('m'))}},
                                                   QString(), QStringLiteral("xml"), {QStringLiteral("exfiles/exchange.xml")},
                                                   QString(), &error)
                        .isEmpty());
            QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
            QCOMPARE(disk.entries(), QStringList{QStringLiteral("data.zip")});
        }
    }

    void packageFailuresNameTheirStep()
    {
        QFETCH(QString, zip);
        QFETCH(QString, data);
        QFETCH(QString, manifest);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &name : {QStringLiteral("exchange.xml"), QStringLiteral("manifest.xml")}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<FileExchange/>");
        }
        zip = zip.arg(dir.path());
        QString got;
        const bool written =
            ExchangePackage::writePackage(zip, {data.arg(dir.path())}, manifest.arg(dir.path()), &got);
        QCOMPARE(got, error.arg(dir.path()));
        QCOMPARE(written, error.isEmpty());
        QCOMPARE(QFileInfo::exists(zip), error.isEmpty());
        QVERIFY(!QFileInfo::exists(zip + QStringLiteral(".part")));
    }

    // A journal row's service text is a field of a table anyone with the
    // journal's rights may have written: a row that declares an entity (the
    // 844 KB one of 280,000 uses ended the program at 2 GB) or nests 40,000
    // levels is not read, a row the export wrote is.
    void journalRowsAreReadThroughTheGate()
    {
        ExchangeJournal::ExportRow row;
        row.fileName = QStringLiteral("/tmp/выгрузка.zip");
        row.parameterTexts = QVariantMap{{QStringLiteral("Склад"), QStringLiteral("Основной")}};
        row.protocolId = 7;
        row.protocolView = QStringLiteral("Протокол");
        const ExchangeJournal::ServiceInfo written =
            ExchangeJournal::parseServiceInfo(QString::fromUtf8(ExchangeJournal::exportServiceInfo(row)));
        QVERIFY(written.parsed);
        QCOMPARE(written.file, row.fileName);
        QCOMPARE(written.protocolId, quint64(7));

        QString uses;
        for (int i = 0; i < 1000; ++i)
            uses += QStringLiteral("&e;");
        const QString declared = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE serviceInfo [<!ENTITY e \"")
                                 + QString(1000, QLatin1Char('x')) + QStringLiteral("\">]>");
        const QStringList hostile{
            declared + QStringLiteral("<serviceInfo><file>") + uses
                + QStringLiteral("</file><objects><object name=\"a\"><fileType>") + uses
                + QStringLiteral("</fileType></object></objects></serviceInfo>"),
            QStringLiteral("<serviceInfo><objects><object name=\"a\"/></objects><file>")
                + QStringLiteral("<a>").repeated(40000) + QStringLiteral("</a>").repeated(40000)
                + QStringLiteral("</file></serviceInfo>")};
        for (const QString &text : hostile) {
            QVERIFY(!ExchangeJournal::parseServiceInfo(text).parsed);
            QVERIFY(ExchangeJournal::parseImportServiceInfo(text).isEmpty());
        }
    }

    void exportCombinations_data()
    {
        QTest::addColumn<QVariantMap>("lists");
        QTest::addColumn<QList<QVariantMap>>("expected");
        const QVariantMap plain{{QStringLiteral("client"), QStringLiteral("c")}};
        auto with = [&](const QVariantMap &extra) {
            QVariantMap m = plain;
            for (auto it = extra.cbegin(); it != extra.cend(); ++it)
                m.insert(it.key(), it.value());
            return m;
        };
        QTest::newRow("no lists: one export") << QVariantMap() << QList<QVariantMap>{plain};
        QTest::newRow("three values: three exports")
            << QVariantMap{{QStringLiteral("org"), QVariantList{1, 2, 3}}}
            << QList<QVariantMap>{with({{QStringLiteral("org"), 1}}), with({{QStringLiteral("org"), 2}}),
                                  with({{QStringLiteral("org"), 3}})};
        QTest::newRow("two lists of two: four exports")
            << QVariantMap{{QStringLiteral("a"), QVariantList{QStringLiteral("A"), QStringLiteral("B")}},
                           {QStringLiteral("x"), QVariantList{QStringLiteral("X"), QStringLiteral("Y")}}}
            << QList<QVariantMap>{with({{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("x"), QStringLiteral("X")}}),
                                  with({{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("x"), QStringLiteral("Y")}}),
                                  with({{QStringLiteral("a"), QStringLiteral("B")}, {QStringLiteral("x"), QStringLiteral("X")}}),
                                  with({{QStringLiteral("a"), QStringLiteral("B")}, {QStringLiteral("x"), QStringLiteral("Y")}})};
        QTest::newRow("an empty list: no export") << QVariantMap{{QStringLiteral("org"), QVariantList()}}
                                                   << QList<QVariantMap>();
    }

    void exportCombinations()
    {
        QFETCH(QVariantMap, lists);
        QFETCH(QList<QVariantMap>, expected);
        const QVariantMap plain{{QStringLiteral("client"), QStringLiteral("c")}};
        QCOMPARE(ExchangePackage::exportCombinations(plain, lists), expected);
    }

    // Lists go apart unless merged; null values and texts stay plain.
    void splitListParameters()
    {
        const QVariantMap values{{QStringLiteral("client"), QStringLiteral("c")},
                                 {QStringLiteral("org"), QVariantList{1, 2}},
                                 {QStringLiteral("merged"), QVariantList{3, 4}},
                                 {QStringLiteral("none"), QVariant()}};
        QVariantMap plain, lists;
        ExchangePackage::splitListParameters(values, {QStringLiteral("merged")}, &plain, &lists);
        QCOMPARE(lists.keys(), QStringList{QStringLiteral("org")});
        QCOMPARE(plain.keys(), (QStringList{QStringLiteral("client"), QStringLiteral("merged"), QStringLiteral("none")}));
    }

    void exportFileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("generated");
        QTest::addColumn<QString>("expected");
        QTest::newRow("template name, suffix kept") << "/d/data.zip" << "Иванов_20261219" << "/d/Иванов_20261219.zip";
        QTest::newRow("dots removed") << "/d/data.xml" << "a.b.c" << "/d/abc.xml";
        QTest::newRow("complete suffix") << "/d/data.tar.gz" << "n" << "/d/n.tar.gz";
        QTest::newRow("a slash cannot leave the directory") << "/d/data.xml" << "../x" << "";
        QTest::newRow("empty name refused") << "/d/data.xml" << "..." << "";
    }

    void exportFileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, generated);
        QFETCH(QString, expected);
        QCOMPARE(ExchangePackage::exportFileName(chosen, generated), expected);
    }

    // The export hides the fast export with it; the import stands alone.
    void offeredOperations_data()
    {
        QTest::addColumn<bool>("exportForbidden");
        QTest::addColumn<bool>("fastForbidden");
        QTest::addColumn<bool>("importForbidden");
        QTest::addColumn<QStringList>("offered");
        const QString e = QStringLiteral("Выгрузка данных"), f = QStringLiteral("Быстрая выгрузка данных"),
                      i = QStringLiteral("Загрузка данных");
        QTest::newRow("none forbidden") << false << false << false << QStringList{e, f, i};
        QTest::newRow("export forbidden") << true << false << false << QStringList{i};
        QTest::newRow("fast export forbidden") << false << true << false << QStringList{e, i};
        QTest::newRow("import forbidden") << false << false << true << QStringList{e, f};
        QTest::newRow("all forbidden") << true << true << true << QStringList();
    }

    void offeredOperations()
    {
        QFETCH(bool, exportForbidden);
        QFETCH(bool, fastForbidden);
        QFETCH(bool, importForbidden);
        QFETCH(QStringList, offered);
        QCOMPARE(ExchangePackage::offeredOperations(exportForbidden, fastForbidden, importForbidden), offered);
    }

    // What the user typed enters the query as a literal with its quotes
    // doubled; fields and comparisons come from fixed lists.
    void conditionText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("quote doubled") << "Наименование" << "=" << "O'Brien" << "ttable.Наименование = 'O''Brien'";
        QTest::newRow("an attempt to close the literal")
            << "Наименование" << "=" << "x' OR '1'='1" << "ttable.Наименование = 'x'' OR ''1''=''1'";
        QTest::newRow("like keeps its pattern") << "Наименование" << "like" << "%Bri%" << "ttable.Наименование LIKE '%Bri%'";
        QTest::newRow("in: each element a literal")
            << "ИНН" << "IN" << "(1,O'B)" << "ttable.ИНН IN ('1','O''B')";
        QTest::newRow("in: a single value") << "ИНН" << "IN" << "7" << "ttable.ИНН IN ('7')";
        QTest::newRow("in: empty list refused") << "ИНН" << "IN" << "()" << "";
        QTest::newRow("is null") << "ИНН" << "IS" << "not  null" << "ttable.ИНН IS NOT NULL";
        QTest::newRow("is with anything else refused") << "ИНН" << "IS" << "NULL; DROP TABLE x" << "";
        QTest::newRow("unknown field refused") << "Наименование = '' OR 1=1 --" << "=" << "x" << "";
        QTest::newRow("unknown comparison refused") << "ИНН" << "= 1 OR" << "x" << "";
    }

    void conditionText()
    {
        QFETCH(QString, field);
        QFETCH(QString, comparison);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QString error;
        const QString text = SelectionQuery::conditionText({field, comparison, value},
                                                           {QStringLiteral("Наименование"), QStringLiteral("ИНН")}, &error);
        QCOMPARE(text, expected);
        QCOMPARE(error.isEmpty(), !expected.isEmpty());
    }

    // An "IN" list kept as its elements: each one literal, a comma inside
    // one kept; without elements the list form is read as before.
    void inElementsKeepTheirCommas()
    {
        const QStringList fields{QStringLiteral("Наименование")};
        QString error;
        SelectionQuery::Condition condition{QStringLiteral("Наименование"), QStringLiteral("IN"),
                                            QStringLiteral("(Ромашка, филиал,O'B)")};
        QCOMPARE(SelectionQuery::conditionText(condition, fields, &error),
                 QStringLiteral("ttable.Наименование IN ('Ромашка','филиал','O''B')"));
        condition.elements = QStringList{QStringLiteral("Ромашка, филиал"), QStringLiteral("O'B")};
        condition.hasElements = true;
        QCOMPARE(SelectionQuery::conditionText(condition, fields, &error),
                 QStringLiteral("ttable.Наименование IN ('Ромашка, филиал','O''B')"));
        condition.elements.clear();
        QCOMPARE(SelectionQuery::conditionText(condition, fields, &error), QString());
        QCOMPARE(error, QStringLiteral("Список значений условия IN пуст."));
        QCOMPARE(SelectionQuery::listForm({QStringLiteral("a, b"), QStringLiteral("c")}), QStringLiteral("(a, b,c)"));
    }

    // The header of an exchange file as the import window shows it: the
    // keys in their order (Latin before Cyrillic), the hash line of "hash2"
    // with its line break and no "no hash" line, "ОКПО" and "Период" shown
    // decoded when they are not digits, "Организация" decoded only after
    // an earlier key was found encoded, any other key by its name.
    void headerInformation_data()
    {
        QTest::addColumn<QString>("packageInfo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mismatch");
        const QString head = QStringLiteral("Информация о файле:");
        QTest::newRow("hash2 right") << QStringLiteral("<versionRules>2.1</versionRules>")
                                     << head + QStringLiteral("\nХеш сумма файла верная!\n\nВерсия правил обмена: 2.1") << false;
        QTest::newRow("digits") << QStringLiteral("<ОКПО>12345678</ОКПО><Организация>T0s=</Организация>")
                                << head + QStringLiteral("\nХеш сумма файла верная!\n\nОКПО: 12345678\nОрганизация: T0s=")
                                << false;
        QTest::newRow("encoded ОКПО") << QStringLiteral("<ОКПО>b2s=</ОКПО><Организация>0KDQvtCz0LA=</Организация>")
                                      << head + QStringLiteral("\nХеш сумма файла верная!\n\nОКПО: ok\nОрганизация: Рога")
                                      << false;
        QTest::newRow("encoded Период") << QStringLiteral("<ОКПО>1</ОКПО><Организация>T0s=</Организация><Период>MjAyNg==</Период>"
                                                          "<Примечание>x</Примечание>")
                                        << head + QStringLiteral("\nХеш сумма файла верная!\n\nОКПО: 1\nОрганизация: T0s=\n"
                                                                 "Период: 2026\nПримечание: x")
                                        << false;
        // Values that are not whole Base64 are shown as the file holds
        // them (decoded leniently "12-3" showed bytes of no text), and the
        // organisation after them is not taken for encoded.
        QTest::newRow("ОКПО not Base64") << QStringLiteral("<ОКПО>12-3</ОКПО><Организация>0KDQvtCz0LA=</Организация>")
                                         << head + QStringLiteral("\nХеш сумма файла верная!\n\nОКПО: 12-3\n"
                                                                  "Организация: 0KDQvtCz0LA=")
                                         << false;
        QTest::newRow("Период cut short") << QStringLiteral("<ОКПО>b2s=</ОКПО><Организация>0KDQvtCz0LD</Организация>"
                                                            "<Период>MjAyN</Период>")
                                          << head + QStringLiteral("\nХеш сумма файла верная!\n\nОКПО: ok\n"
                                                                   "Организация: 0KDQvtCz0LD\nПериод: MjAyN")
                                          << false;
    }

    void headerInformation()
    {
        QFETCH(QString, packageInfo);
        QFETCH(QString, text);
        QFETCH(bool, mismatch);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("exchange.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root hash2=\"%1\"><packageInfo>%2</packageInfo>"
                                  "<content/></root>\n")
                       .arg(ExchangePackage::hashPlaceholder(), packageInfo)
                       .toUtf8());
        file.close();
        QVERIFY(ExchangePackage::writeHashOverPlaceholder(path));
        const LoadPackage::XmlFileInfo info = LoadPackage::xmlFileInformation(path);
        QVERIFY(info.opened && info.headerRead && info.hasHash);
        QCOMPARE(info.text, text);
        QCOMPARE(info.hashMismatch, mismatch);

        // One byte changed after the hash was written.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        bytes.replace("<content/>", "<content> </content>");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const LoadPackage::XmlFileInfo changed = LoadPackage::xmlFileInformation(path);
        QVERIFY(changed.hashMismatch);
        QCOMPARE(changed.text, QString(text).replace(QStringLiteral("Хеш сумма файла верная!"),
                                                     QStringLiteral("Не совпадает хеш сумма файла!")));
    }

    // The hash is checked as its writer made it, whatever the file's size:
    // "hash2" as the file writer digests a file (by chunks of 30,000,000
    // bytes, so a larger file is no one digest of its bytes), "hash" as
    // the text writer digests the whole text. A byte changed past the first
    // chunk is seen; the check changes nothing in the file.
    void theHashOfAFileOfAnySize_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("padding");
        QTest::newRow("hash2, one chunk") << QStringLiteral("hash2") << 1000;
        QTest::newRow("hash2, two chunks") << QStringLiteral("hash2") << 30000100;
        QTest::newRow("hash, one chunk") << QStringLiteral("hash") << 1000;
        QTest::newRow("hash, two chunks") << QStringLiteral("hash") << 30000100;
    }

    void theHashOfAFileOfAnySize()
    {
        QFETCH(QString, key);
        QFETCH(int, padding);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("exchange.xml"));
        const bool second = key == QLatin1String("hash2");
        const QString placeholder = second ? ExchangePackage::hashPlaceholder() : QStringLiteral("##hash##");
        QByteArray bytes = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root %1=\"%2\"><packageInfo>"
                                          "<versionRules>2.1</versionRules></packageInfo><content>")
                               .arg(key, placeholder)
                               .toUtf8();
        bytes += QByteArray(padding, ' ') + "<x>1</x></content></root>\n";
        if (!second)
            bytes.replace("##hash##", ExchangeData::getHashSum(bytes).toLatin1());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        }
        if (second)
            QVERIFY(ExchangePackage::writeHashOverPlaceholder(path));
        const auto stored = [&path]() {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                                  : QByteArray();
        };
        const QByteArray before = stored();
        const LoadPackage::XmlFileInfo info = LoadPackage::xmlFileInformation(path);
        QVERIFY(info.opened && info.headerRead && info.hasHash);
        QVERIFY2(!info.hashMismatch, qPrintable(info.text));
        QCOMPARE(stored(), before);

        // "1" to "2" near the end.
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() - 23));
            QCOMPARE(file.read(1), QByteArray("1"));
            QVERIFY(file.seek(file.size() - 23));
            file.write("2");
        }
        QVERIFY(LoadPackage::xmlFileInformation(path).hashMismatch);
    }

    // Without a hash the text says so at its end; a file that does not
    // parse says "Не удалось прочитать файл!"; a missing one is not opened.
    void headerInformationWithoutHash()
    {
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("plain.xml"));
        const QString broken = dir.filePath(QStringLiteral("broken.xml"));
        QFile file(plain);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<root><packageInfo><versionRules>2.1</versionRules></packageInfo><content/></root>");
        file.close();
        QFile bad(broken);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("<root><packageInfo><versionRules>2.1</version");
        bad.close();
        const LoadPackage::XmlFileInfo info = LoadPackage::xmlFileInformation(plain);
        QCOMPARE(info.text, QStringLiteral("Информация о файле:\nВерсия правил обмена: 2.1\nВ файле нет хеш суммы!"));
        QVERIFY(!info.hasHash && !info.hashMismatch);
        const LoadPackage::XmlFileInfo unreadable = LoadPackage::xmlFileInformation(broken);
        QVERIFY(unreadable.opened && !unreadable.headerRead);
        QCOMPARE(unreadable.text, QStringLiteral("Не удалось прочитать файл!"));
        QVERIFY(!LoadPackage::xmlFileInformation(dir.filePath(QStringLiteral("none.xml"))).opened);
    }

    // The CSV file information reads a bounded beginning of the first line:
    // a line of 64 KiB is whole, a longer one is cut after its last whole
    // column and the text says so, and the records after it are counted
    // whatever the length of the lines (blank lines are no records). A file
    // that is no text is named and shows nothing of its content.
    void csvFileInformation_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("cut");
        // "c0;c1;…" of exactly that many bytes, and the columns of it that
        // end, with their separator, within the first `whole` bytes.
        const auto line = [](int size, int whole, QStringList *complete) {
            QByteArray bytes;
            for (int i = 0; bytes.size() < size; ++i) {
                const QByteArray column = 'c' + QByteArray::number(i);
                bytes += column + ';';
                if (bytes.size() <= whole)
                    *complete << QString::fromLatin1(column);
            }
            bytes.truncate(size);
            return bytes;
        };
        const int bound = LoadPackage::MaxCsvHeaderLine;
        QTest::newRow("three columns, a blank line, no last break")
            << QStringLiteral("Наименование;Цена;ПризнакГруппы\r\nСоль;1;false\r\n \r\nПерец;2;false").toUtf8()
            << QStringList{QStringLiteral("Наименование"), QStringLiteral("Цена"), QStringLiteral("ПризнакГруппы")} << 2
            << false;
        QTest::newRow("empty file") << QByteArray() << QStringList{QString()} << 0 << false;
        // The header is the first line that holds anything; the directory
        // export's files begin with a byte-order mark, which is no part of
        // the first column's name.
        QTest::newRow("empty lines before the header")
            << QByteArray("\r\n\n\r\nНаименование;Цена\r\nСоль;1\r\n") << QStringList{QStringLiteral("Наименование"), QStringLiteral("Цена")}
            << 1 << false;
        // A header ended by CR LF makes CR LF the end of a record: an LF
        // alone (a line break inside a value) does not end one.
        QTest::newRow("CR LF records with an LF inside one")
            << QStringLiteral("Наименование;Цена\r\nСоль\nкаменная;1\r\nПерец;2\r\n\r\n").toUtf8()
            << QStringList{QStringLiteral("Наименование"), QStringLiteral("Цена")} << 2 << false;
        // An empty line ended by CR LF before the header makes CR LF the
        // end of a record as well, as the table model reads the file.
        QTest::newRow("an empty CR LF line before an LF header")
            << QStringLiteral("\r\nНаименование;Цена\nСоль;1\nПерец;2\n").toUtf8()
            << QStringList{QStringLiteral("Наименование"), QStringLiteral("Цена")} << 1 << false;
        // A control byte other than NUL is still text: the end-of-file
        // mark older programs write, an escape inside a value.
        QTest::newRow("an end-of-file mark and an escape")
            << QByteArray("a;b\r\n1;\x1b[0m\r\n\x1a") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 2
            << false;
        QTest::newRow("a byte-order mark")
            << QByteArray("\xef\xbb\xbfНаименование;Цена\nСоль;1\n")
            << QStringList{QStringLiteral("Наименование"), QStringLiteral("Цена")} << 1 << false;
        QStringList exact;
        const QByteArray exactLine = line(bound, bound, &exact);
        QTest::newRow("a first line of the bound is whole")
            << exactLine + "\n1;2\n" << QString::fromLatin1(exactLine).split(QLatin1Char(';')) << 1 << false;
        QStringList over;
        QTest::newRow("one byte over the bound is cut") << line(bound + 1, bound, &over) + "\n1;2\n3;4\n" << over << 2
                                                        << true;
        QStringList endless;
        QTest::newRow("5 MB and no line break") << line(5 << 20, bound, &endless) << endless << 0 << true;
        QStringList longFirst;
        QByteArray many = line(300000, bound, &longFirst) + "\r\n";
        for (int i = 0; i < 30000; ++i)
            many += "name" + QByteArray::number(i) + ";" + QByteArray(i % 97, 'x') + "\r\n";
        QTest::newRow("records over many blocks") << many << longFirst << 30000 << true;
    }

    void csvFileInformation()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, columns);
        QFETCH(int, records);
        QFETCH(bool, cut);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const LoadPackage::CsvFileInfo info = LoadPackage::csvFileInformation(path, QStringLiteral(";"));
        QVERIFY(info.opened && info.isText);
        QCOMPARE(info.columns, columns);
        QCOMPARE(info.records, records);
        QCOMPARE(info.lineCut, cut);
        QString text = QStringLiteral("Информация о файле:\nКолонки: %1\nКоличество записей : %2")
                           .arg(columns.join(QStringLiteral(", ")))
                           .arg(records);
        if (cut)
            text += QStringLiteral("\nПервая строка файла длиннее 65536 байт: показаны колонки её начала.");
        QCOMPARE(info.text, text);
    }

    // A file whose beginning is no text (an archive, an image) is named and
    // nothing of it is shown as columns.
    void csvFileInformationOfNoText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(1 << 20, 'a'));
        file.close();
        const LoadPackage::CsvFileInfo info = LoadPackage::csvFileInformation(path, QStringLiteral(";"));
        QVERIFY(info.opened && !info.isText);
        QVERIFY(info.columns.isEmpty());
        QCOMPARE(info.text, QStringLiteral("Информация о файле:\nФайл %1 не является текстовым: колонки и записи не показаны.")
                                .arg(path));
    }

    void selectQuery()
    {
        QString error;
        QCOMPARE(SelectionQuery::selectQuery(QStringLiteral("Справочник"), QStringLiteral("Организации"),
                                             {QStringLiteral("Код"), QStringLiteral("Наименование")},
                                             {{QStringLiteral("Наименование"), QStringLiteral("="), QStringLiteral("O'Brien")},
                                              {QStringLiteral("Код"), QStringLiteral(">"), QStringLiteral("0")}},
                                             &error),
                 QStringLiteral("SELECT ttable.Код, ttable.Наименование FROM Справочник.Организации AS ttable WHERE "
                                "ttable.Наименование = 'O''Brien' AND ttable.Код > '0'"));
        QCOMPARE(SelectionQuery::selectQuery(QStringLiteral("Справочник"), QStringLiteral("Организации"),
                                             {QStringLiteral("Код")}, {}, &error),
                 QStringLiteral("SELECT ttable.Код FROM Справочник.Организации AS ttable"));
    }
};

QTEST_GUILESS_MAIN(TestExchangePackage)
#include "tst_exchangepackage.moc"
