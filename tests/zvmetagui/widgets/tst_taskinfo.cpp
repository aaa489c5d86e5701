// Task description records: their map form and the XML form of the
// visibility settings, plain and compressed.
#include "widgets/taskinfo.h"

#include "platformtestenv.h"
#include "systemutils.h"

#include <QDate>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

using Info = ObjectHelper::ObjectInfo;

// The second argument becomes the key that flags() prints and that the XML tests give as "ma", so
// a test finds a field again by the alias passed here.
TaskInfo::TaskFieldInfo fieldOf(const QString &alias, bool visible = true)
{
    TaskInfo::TaskFieldInfo field(QStringLiteral("Поле ") + alias, alias, QStringLiteral("Группа"));
    field.visible = visible;
    return field;
}

// Orders > lines (two fields) and orders > stock (a 64-bit id, no fields).
TaskInfo tree()
{
    TaskInfo root;
    root.objectAlias = QStringLiteral("Заказы");
    root.objectInfo = Info(QStringLiteral("dict_table"), 1006, 2, {{QStringLiteral("uuid"), QStringLiteral("u")}});
    root.parentObjectInfo = Info(QStringLiteral("dict_tables"));
    root.visibleFields = {fieldOf(QStringLiteral("Номер")), fieldOf(QStringLiteral("Дата"))};
    // A real QDate, not text, lets mapRoundTrip check that the type of a value survives the map.
    root.visibleFields[1].currentValue = QDate(2026, 1, 15);
    root.visibleFields[1].currentView = QStringLiteral("15.01.2026");
    root.visibleFieldGroups = {TaskInfo::TaskFieldGroupInfo(QStringLiteral("Основное"), QStringLiteral("main"))};
    root.taskUUID = QStringLiteral("task-1");
    root.linkType = 3;
    root.isTreeObject = true;
    TaskInfo lines;
    lines.parentObjectInfo = Info(QStringLiteral("dict_table"), 1006);
    lines.visibleFields = {fieldOf(QStringLiteral("Количество")), fieldOf(QStringLiteral("Цена"))};
    TaskInfo stock;
    // 1ULL << 40 is 1099511627776, whose low 32 bits are all zero, so an id cut to 32 bits
    // anywhere on the way would come back as 0.
    stock.parentObjectInfo = Info(QStringLiteral("part_table"), 1ULL << 40);
    stock.visibleFields = {fieldOf(QStringLiteral("Склад"))};
    // The order matters: the tests address lines as child 0 and stock as child 1.
    root.childTaskInfos = {lines, stock};
    root.additionalChildTaskInfos = {lines};
    return root;
}

// Flattens the visibility flags into "path=flag" strings, so that one comparison covers the whole
// tree and a failure names the place. For tree() it gives "=1", "/Номер=1", "/Дата=1", "/0=1",
// "/0/Количество=1", "/0/Цена=1", "/1=1", "/1/Склад=1". Additional children are not walked.
QStringList flags(const TaskInfo &info, const QString &path = QString())
{
    QStringList result{path + QLatin1Char('=') + (info.visible ? '1' : '0')};
    for (const TaskInfo::TaskFieldInfo &field : info.visibleFields)
        result << path + QLatin1Char('/') + field.fieldMetaAlias + QLatin1Char('=') + (field.visible ? '1' : '0');
    for (int i = 0; i < info.childTaskInfos.size(); ++i)
        result << flags(info.childTaskInfos.at(i), path + QLatin1Char('/') + QString::number(i));
    return result;
}

} // namespace

class TestTaskInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        zvtest::installLogCapture();
        zvtest::initCoreGlobals(0x00FFFFFF);
    }

    void defaultsAndEmptyMaps()
    {
        const TaskInfo defaults;
        // Braces are needed here: with parentheses the line would declare a function. A key
        // missing from the map reads as false, 0 or empty and does not fall back to the defaults
        // of the plain constructor.
        const TaskInfo fromEmpty{QVariantMap()};
        QVERIFY(defaults.visible);
        QCOMPARE(defaults.linkType, 1);
        QCOMPARE(defaults.parentTableObjectInfo.objectPurpose, QStringLiteral("dict_tables"));
        QVERIFY(!fromEmpty.visible);
        QCOMPARE(fromEmpty.linkType, 0);
        QVERIFY(fromEmpty.parentTableObjectInfo.objectPurpose.isEmpty());
        QVERIFY(TaskInfo::TaskFieldInfo().visible);
        QVERIFY(!TaskInfo::TaskFieldInfo(QVariantMap()).visible);

        const QVariantMap map = defaults.toMap();
        // Pins the number of exported keys, so a key added to toMap() has to be counted here too.
        QCOMPARE(map.size(), 25);
        QCOMPARE(map.value(QStringLiteral("visibleFields")).toList().size(), 0);
        // The purpose is exported twice, under "op" and under "objectPurpose", and both must hold
        // the same value.
        QCOMPARE(map.value(QStringLiteral("parentTableObjectInfo")).toMap().value(QStringLiteral("op")).toString(),
                 QStringLiteral("dict_tables"));
        QCOMPARE(map.value(QStringLiteral("parentTableObjectInfo")).toMap().value(QStringLiteral("objectPurpose")).toString(),
                 QStringLiteral("dict_tables"));

        // An element that is not a map reads as an empty record.
        const TaskInfo odd{QVariantMap{{QStringLiteral("visibleFields"), QVariantList{QStringLiteral("text")}}}};
        // The element is kept as a record rather than dropped, so list positions do not shift.
        QCOMPARE(odd.visibleFields.size(), 1);
        QVERIFY(odd.visibleFields.first().fieldMetaAlias.isEmpty());
        QVERIFY(!odd.visibleFields.first().currentValue.isValid());
        QVERIFY(!odd.visibleFields.first().visible);
    }

    void mapRoundTrip()
    {
        const TaskInfo original = tree();
        const TaskInfo back(original.toMap());
        // Comparing maps covers what toMap() exports. A value that toMap() left out would be
        // absent on both sides and pass, hence the direct checks below.
        QCOMPARE(back.toMap(), original.toMap());
        QCOMPARE(back.objectInfo.moduleId, DBSerial(2));
        QCOMPARE(back.objectInfo.properties.value(QStringLiteral("uuid")).toString(), QStringLiteral("u"));
        QCOMPARE(back.visibleFields.at(1).currentValue.userType(), int(QMetaType::QDate));
        QCOMPARE(back.childTaskInfos.at(1).parentObjectInfo.objectId, DBSerial(1ULL << 40));
        QCOMPARE(back.additionalChildTaskInfos.size(), 1);
        QCOMPARE(back.visibleFieldGroups.first().groupMetaAlias, QStringLiteral("main"));
    }

    void xmlRoundTrip_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("plain") << false;
        QTest::newRow("compressed") << true;
    }

    void xmlRoundTrip()
    {
        QFETCH(bool, compressed);
        TaskInfo written = tree();
        // One flag is cleared at each level: a field of the root, a child itself, and a field of a
        // child.
        written.visibleFields[0].visible = false;
        written.childTaskInfos[0].visible = false;
        written.childTaskInfos[1].visibleFields[0].visible = false;
        const QString text = taskInfoToXml(written, compressed);
        // qCompress puts a four-byte length before its data, so more than four decoded bytes means
        // there is a payload. The plain text must show the 64-bit id in full decimal form.
        if (compressed)
            QVERIFY(QByteArray::fromBase64(text.toLatin1()).size() > 4);
        else
            QVERIFY(text.contains(QStringLiteral("id=\"1099511627776\"")));
        // Writing also leaves a copy in the temporary path. The copy is plain XML in both runs,
        // even when the returned text is compressed.
        QFile copy(systemUtils->generateTmpPath(QStringLiteral("taskInfoOut.xml"), true));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll().contains("<os>"));

        // The target starts with its flags set, so it equals the written tree only if the three
        // cleared ones are carried over. The "kept" values differ from the written record and
        // would show any overwriting beyond visibility.
        TaskInfo target = tree();
        target.taskUUID = QStringLiteral("kept");
        target.childTaskInfos[0].visibleFields[1].currentView = QStringLiteral("kept");
        taskInfoFromXml(text, target, compressed);
        QCOMPARE(flags(target), flags(written));
        QCOMPARE(target.taskUUID, QStringLiteral("kept"));
        QCOMPARE(target.childTaskInfos[0].visibleFields[1].currentView, QStringLiteral("kept"));
        QCOMPARE(target.additionalChildTaskInfos.size(), 1);
        QVERIFY(QFile::exists(systemUtils->generateTmpPath(QStringLiteral("taskInfoIn.xml"), true)));
    }

    void readingMatchesByAliasAndParent()
    {
        // Only "Номер" and the second child are in the text; the first field
        // of two sharing an alias takes the flag; "v" must be a number.
        const QString text = QStringLiteral(
            "<?xml version=\"1.0\"?><xml><o p=\"other\" id=\"9\" v=\"1\"><fs>"
            "<f c=\"\" ma=\"Номер\" mga=\"\" v=\"0\"/><f ma=\"Нет\" v=\"0\"/></fs><os>"
            "<o p=\"nobody\" id=\"1\" v=\"0\"><fs><f ma=\"Дата\" v=\"0\"/></fs><os/></o>"
            "<o p=\"part_table\" id=\"1099511627776\" v=\"true\"><fs><f ma=\"Склад\" v=\"7\"/></fs><os/></o>"
            "</os></o></xml>");
        TaskInfo target = tree();
        target.visibleFields << fieldOf(QStringLiteral("Номер"));
        // Cleared beforehand, so that v="7" has to turn it on for the last check to pass.
        target.childTaskInfos[1].visibleFields[0].visible = false;
        taskInfoFromXml(text, target, false);
        QVERIFY(target.visible);
        // The root element applies although its p and id, "other" and 9, are not those of the
        // target. Matching by parent concerns the children.
        QVERIFY(!target.visibleFields.at(0).visible);
        QVERIFY(target.visibleFields.at(1).visible); // not in the text, and the unknown child's field stays away
        QVERIFY(target.visibleFields.at(2).visible);
        QVERIFY(target.childTaskInfos.at(0).visible);
        // "true" does not parse as a number and reads as 0, that is hidden, while the 7 of the
        // field below counts as visible.
        QVERIFY(!target.childTaskInfos.at(1).visible);
        QVERIFY(target.childTaskInfos.at(1).visibleFields.at(0).visible);
    }

    // An o element carries p, id and v but no properties, so a target child whose parent info
    // holds a property stays unmatched even when purpose and id agree.
    void childWithPropertiesNeverMatches()
    {
        TaskInfo written = tree();
        written.childTaskInfos[0].visible = false;
        TaskInfo target = tree();
        target.childTaskInfos[0].parentObjectInfo.properties.insert(QStringLiteral("uuid"), QStringLiteral("x"));
        taskInfoFromXml(taskInfoToXml(written, false), target, false);
        QVERIFY(target.childTaskInfos.at(0).visible);
    }

    void brokenInputChangesLittle()
    {
        TaskInfo target = tree();
        // Qt's base64 decoding skips invalid characters by default, so such text can still yield
        // bytes; unpacking them must then fail without touching a flag.
        taskInfoFromXml(QStringLiteral("not base64 at all"), target, true);
        QCOMPARE(flags(target), flags(tree()));
        // Flags read before an XML error stay.
        taskInfoFromXml(QStringLiteral("<xml><o v=\"0\"><fs><f ma=\"Номер\" v=\"0\"/><broken"), target, false);
        // Flags are applied while the text is being read, not after it has proved well formed. A
        // caller that needs all or nothing has to read into a copy.
        QVERIFY(!target.visible);
        QVERIFY(!target.visibleFields.at(0).visible);
    }

    // The chart is a record's field: a text that declares an entity is not
    // read at all, plain or compressed (the flags it would clear stay).
    void declaredEntitiesAreNotRead()
    {
        QString text = QStringLiteral("<!DOCTYPE xml [<!ENTITY e \"") + QString(1000, QLatin1Char('x'))
                       + QStringLiteral("\">]><xml><o v=\"0\"><fs><f ma=\"Номер\" v=\"0\">");
        // A thousand references to a thousand characters would grow about 4 KB of text into a
        // million characters.
        for (int i = 0; i < 1000; ++i)
            text += QStringLiteral("&e;");
        text += QStringLiteral("</f></fs></o></xml>");
        for (const bool compressed : {false, true}) {
            TaskInfo target = tree();
            taskInfoFromXml(compressed ? QString::fromLatin1(qCompress(text.toUtf8()).toBase64()) : text, target,
                            compressed);
            // Both v="0" flags stand before the references and still do not apply, unlike the
            // flags read ahead of an ordinary XML error.
            QCOMPARE(flags(target), flags(tree()));
        }
    }

    void embeddedInAnotherDocument()
    {
        QByteArray bytes;
        QXmlStreamWriter writer(&bytes);
        writer.writeStartElement(QStringLiteral("graph"));
        TaskInfo empty;
        taskInfoToXmlWriter(empty, writer);
        writer.writeEndElement();
        // The writer form adds neither an XML declaration nor an outer xml element, and it writes
        // fs and os even when they are empty.
        QCOMPARE(bytes, QByteArray("<graph><o p=\"\" id=\"0\" v=\"1\"><fs/><os/></o></graph>"));
        QXmlStreamReader reader(bytes);
        // The first call enters graph, the second stops at o: the reader must already stand on the
        // record's start element when it is handed over.
        reader.readNextStartElement();
        reader.readNextStartElement();
        TaskInfo back;
        back.visible = false;
        taskInfoFromXmlReader(back, reader);
        QVERIFY(back.visible);
        QVERIFY(reader.isEndElement());
    }
};

// The class with Q_OBJECT lives in a source file, so its moc output has to be included after it,
// or its meta-object is missing at link time.
QTEST_MAIN(TestTaskInfo)
#include "tst_taskinfo.moc"
