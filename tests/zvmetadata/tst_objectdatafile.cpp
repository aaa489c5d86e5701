// Without a database: data units read from the storage's definition file,
// field values prepared for writing and default-value keywords, and the
// properties of a local file.
#include "metadatatestenv.h"

#include "datahelper.h"
#include "objectdatahelper.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The element order is part of the fixture: the field "early" stands before "tableName", so it is
// read while the table name is still unset. The purpose "filetest" occurs twice, and the checks
// expect "t_test" rather than "second", so the first unit with a purpose is the one found.
const char *dataUnitsXml =
    "<DataUnits>\n"
    "  <DataUnit purpose=\"filetest\">\n"
    "    <Field><fieldName>early</fieldName><forSelect>TRUE</forSelect><fieldWidth>abc</fieldWidth></Field>\n"
    "    <tableName>t_test</tableName>\n"
    "    <tableId>id</tableId>\n"
    "    <insertQuery>INSERT INTO x(a) VALUES (:a) RETURNING id</insertQuery>\n"
    "    <deleteQuery>DELETE FROM x WHERE id = :id</deleteQuery>\n"
    "    <Field><fieldName>a</fieldName><fieldMetaAlias>Поле А</fieldMetaAlias><comment>А</comment>"
    "<editable>false</editable><fieldType>integer.readonlyfield</fieldType>"
    "<listValues><value>lt</value><value>lf</value><value>x</value><value>m</value></listValues>"
    "<fieldQuery><join>JOIN y</join></fieldQuery></Field>\n"
    "    <Field><fieldName>c</fieldName><calcField>true</calcField>"
    "<listValues><value>only</value></listValues></Field>\n"
    "    <FieldForQuery><fieldName>x</fieldName><fieldName>y</fieldName><other>z</other></FieldForQuery>\n"
    "    <Unknown>ignored</Unknown>\n"
    "  </DataUnit>\n"
    "  <DataUnit purpose=\"filetest\"><tableName>second</tableName></DataUnit>\n"
    "  <DataUnit purpose=\"filerepeat\"><titleForOne>  </titleForOne>\n"
    "    <Field><fieldName>q</fieldName><comment>   </comment>"
    "<fieldQuery><query>Q1</query><join>J1</join></fieldQuery>"
    "<fieldQuery><query>Q2</query><join>J2</join></fieldQuery>"
    "<listValues><value>a</value><value>b</value><value>c</value></listValues>"
    "<listValues><value>w</value><value>x</value><value>y</value><value>z</value></listValues></Field>\n"
    "    <Field><fieldName>r</fieldName><description> </description>"
    "<listValues><value>a</value><value>b</value><value>c</value></listValues>"
    "<listValues><value>only</value></listValues></Field>\n"
    "  </DataUnit>\n"
    "  <DataUnit purpose=\"fileprefixed\"><tableName>t_prefixed</tableName><ext:note a:b=\"1\">x</ext:note>\n"
    "    <Field><fieldName>p</fieldName><ext:hint>h</ext:hint><comment>П</comment></Field></DataUnit>\n"
    "</DataUnits>\n";

// Returns a copy of the first field with this name, or a default FieldInfo when there is none. A
// missing field therefore does not fail by itself; a caller has to compare something a default
// field would not have, as prefixedNamesArePassedOver does with the name.
FieldInfo fieldOf(const DataHelper::DataUnit &unit, const QString &name)
{
    for (const FieldInfo &field : unit.fields) {
        if (field.fieldName == name)
            return field;
    }
    return FieldInfo();
}

} // namespace

// Qt Test runs initTestCase first and then the other private slots in the order they are declared.
// The units it loads and the global helper are shared by the later slots, so a slot that replaces
// a global has to put it back if later ones depend on it.
class ObjectDataFileTest : public QObject
{
    Q_OBJECT

private:
    // Stands in for the application's data directory. Qt removes it with its content when the test
    // object is destroyed.
    QTemporaryDir m_app;

private slots:
    void initTestCase()
    {
        zvmetadatatest::initGlobals();
        createObjectDataHelper();
        // The temporary directory starts empty, so this call also has to bring about the "models"
        // subdirectory. The check comes before the data directory is switched: a failed QVERIFY
        // leaves the function at once, and the setting is then still untouched.
        QVERIFY(systemUtils->writeTextToFile(m_app.path() + QStringLiteral("/models/platform_dataunits.xml"),
                                             QString::fromUtf8(dataUnitsXml), true));
        // Data directory 1 points to the fixture only while the file is loaded. The old value is
        // kept here and set again afterwards, so later slots see the normal setting.
        const QString appDir = globalProjectSettings.getDataDir(1);
        globalProjectSettings.setDataDir(1, m_app.path());
        // The name is given without directory or extension; the loader finds it as
        // "models/platform_dataunits.xml" below the data directory set above.
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        globalProjectSettings.setDataDir(1, appDir);
    }

    void helperIsPublishedAsItsProxy()
    {
        QVERIFY(objectDataHelper);
        // The name comes from the object's own meta-object, so a plain ObjectDataHelper would fail
        // here, while the cast below shows that the proxy still derives from it.
        QCOMPARE(objectDataHelper->metaObject()->className(), "ObjectDataHelperProxy");
        QVERIFY(qobject_cast<ObjectDataHelper *>(objectDataHelper));
        // The GUI controller connects by these signatures; they are the
        // class's only methods, in this order.
        const QMetaObject &meta = ObjectDataHelper::staticMetaObject;
        // Subtracting methodOffset() turns the global method index into a position within this
        // class alone. A signature that is not found gives -1, and the difference is then
        // negative, so it can match neither 0 nor 1.
        QCOMPARE(meta.indexOfSignal(QMetaObject::normalizedSignature(
                     "showErrorMessageWithFindLinks(QString, QList<DBSerial>)")) - meta.methodOffset(),
                 0);
        QCOMPARE(meta.indexOfSignal(QMetaObject::normalizedSignature(
                     "showErrorMessageWithUniques(QList<FieldInfo>, QMap<QString, QString>, QVariantMap)")) -
                     meta.methodOffset(),
                 1);
        // methodCount() includes inherited methods, so the difference counts the class's own.
        // Adding a signal, slot or invokable method to ObjectDataHelper changes it.
        QCOMPARE(meta.methodCount() - meta.methodOffset(), 2);
        QCOMPARE(objectDataHelper->getMenuSubsystem(QStringLiteral("any")), quint64(0));
        QList<FieldInfo> fields{FieldInfo(QStringLiteral("a"))};
        // The list is changed in place; the next line reads the result from the same variable.
        objectDataHelper->checkAccessibleFields(fields);
        QVERIFY(fields.first().isAccessible());

        // A second helper brings a new query executor; the first stays alive.
        ObjectDataHelper *first = objectDataHelper;
        QueryExecutor::QueryExecutor *executor = queryExecutor;
        createObjectDataHelper();
        QVERIFY(objectDataHelper != first);
        QVERIFY(queryExecutor != executor);
        // Later slots work with the first helper again. Only this pointer is put back;
        // queryExecutor keeps pointing to the newer executor.
        objectDataHelper = first;
    }

    void definitionsBecomeDataUnits()
    {
        // The application storage's file hides the platform's: its units
        // ("log" and the others) are not read.
        QVERIFY(dataHelper->findDataUnit(QStringLiteral("log")).dataPurpose.isEmpty());
        const DataHelper::DataUnit unit = dataHelper->findDataUnit(QStringLiteral("filetest"));
        QCOMPARE(unit.tableName, QStringLiteral("t_test"));
        // The loader puts "NATIVE " in front of this insert text, which the file does not contain,
        // while the delete text below comes back as written.
        QCOMPARE(unit.insertQuery, QStringLiteral("NATIVE INSERT INTO x(a) VALUES (:a) RETURNING id"));
        QCOMPARE(unit.deleteQuery, QStringLiteral("DELETE FROM x WHERE id = :id"));
        QVERIFY(unit.insertQueryTemplate.isEmpty() && unit.deleteManyQuery.isEmpty());
        QCOMPARE(unit.properties.value(QStringLiteral("fmd")), QVariant(true));
        QCOMPARE(unit.tableTypeMetaAlias, QStringLiteral("Метаданные"));
        // The file defines three fields: "early", "a" and "c". The fourth is added by the loader
        // at the end of the list, and the next three checks describe it.
        QCOMPARE(unit.fields.size(), 4);
        QCOMPARE(unit.fields.last().fieldMetaAlias, QStringLiteral("Код"));
        QCOMPARE(unit.fields.last().viewOrder, 2147483645);
        QCOMPARE(unit.fields.last().fieldType.editType, QStringLiteral("label"));

        // A field before "tableName" has the table name of that moment.
        const FieldInfo early = fieldOf(unit, QStringLiteral("early"));
        QCOMPARE(early.tableName, QString());
        // The file gives this field neither a comment nor an alias, so both fall back to the same
        // default text.
        QCOMPARE(early.comment, QStringLiteral("Поле"));
        QCOMPARE(early.fieldMetaAlias, QStringLiteral("Поле"));
        // The boolean text is case-sensitive: "TRUE" does not switch the flag on. A width that is
        // not a number, here "abc", becomes 0.
        QVERIFY(!early.forSelect);
        QCOMPARE(early.fieldWidth, 0);
        QCOMPARE(early.viewOrder, 0);

        const FieldInfo a = fieldOf(unit, QStringLiteral("a"));
        QCOMPARE(a.tableName, QStringLiteral("t_test"));
        // The file has no description for this field; it is taken from the comment.
        QCOMPARE(a.description, QStringLiteral("А"));
        QVERIFY(!a.editable);
        // Only the part before the dot of "integer.readonlyfield" becomes the edit type.
        QCOMPARE(a.fieldType.editType, QStringLiteral("integer"));
        // The list is lt, lf, x, m: the first value goes to "ltp" and the fourth to "lasm". With
        // four values there is no "las", although a third value exists.
        QCOMPARE(a.properties.value(QStringLiteral("ltp")).toString(), QStringLiteral("lt"));
        QCOMPARE(a.properties.value(QStringLiteral("lasm")).toString(), QStringLiteral("m"));
        QVERIFY(!a.properties.contains(QStringLiteral("las")));
        // The field query has a join but no query text, and the join is then dropped. In
        // "filerepeat", where a query text is present, the join is kept.
        QVERIFY(a.fieldQuery.joins.isEmpty());
        const FieldInfo c = fieldOf(unit, QStringLiteral("c"));
        // A list with a single value is stored under "vs" but sets no "ltp".
        QCOMPARE(c.properties.value(QStringLiteral("vs")).toStringList(), QStringList{QStringLiteral("only")});
        QVERIFY(!c.properties.contains(QStringLiteral("ltp")));

        // Query fields: the written ones without the calculated field, then
        // those the file adds.
        QStringList queryFields;
        for (const FieldInfo &field : unit.queryFields)
            queryFields.append(field.fieldName);
        QVERIFY(!queryFields.contains(QStringLiteral("c")));
        // The last three entries come from the children of "FieldForQuery". The child "other"
        // still yields an entry, but one with an empty name, hence the null string at the end.
        QCOMPARE(queryFields.mid(queryFields.size() - 3), (QStringList{"x", "y", QString()}));
    }

    // A repeated "fieldQuery" or "listValues" stands for the whole value:
    // nothing of the earlier one is kept. A text of blanks is read as
    // written.
    void repeatedElementsReplaceTheEarlier()
    {
        const DataHelper::DataUnit unit = dataHelper->findDataUnit(QStringLiteral("filerepeat"));
        QCOMPARE(unit.titleForOne, QStringLiteral("  "));
        const FieldInfo q = fieldOf(unit, QStringLiteral("q"));
        QCOMPARE(q.fieldQuery.valueQuery, QStringLiteral("Q2"));
        QCOMPARE(q.fieldQuery.joins, QStringList{QStringLiteral("J2")});
        QCOMPARE(q.comment, QStringLiteral("   "));
        // The blank comment counts as a given one, so the description falls back to its three
        // blanks.
        QCOMPARE(q.description, QStringLiteral("   "));
        QCOMPARE(q.properties.value(QStringLiteral("vs")).toStringList(), (QStringList{"w", "x", "y", "z"}));
        QCOMPARE(q.properties.value(QStringLiteral("ltp")).toString(), QStringLiteral("w"));
        QCOMPARE(q.properties.value(QStringLiteral("lfma")).toString(), QStringLiteral("x"));
        QCOMPARE(q.properties.value(QStringLiteral("lasm")).toString(), QStringLiteral("z"));
        QVERIFY(!q.properties.contains(QStringLiteral("las")));

        const FieldInfo r = fieldOf(unit, QStringLiteral("r"));
        QCOMPARE(r.description, QStringLiteral(" "));
        // Here a list of three is followed by a list of one. The shorter list must also clear the
        // keys that the longer one could have set, which the loop below checks.
        QCOMPARE(r.properties.value(QStringLiteral("vs")).toStringList(), QStringList{QStringLiteral("only")});
        for (const char *key : {"ltp", "lfma", "las", "lasm"})
            QVERIFY2(!r.properties.contains(QLatin1String(key)), key);
        // The key has to be present with the value false; a missing key would give an invalid
        // QVariant and fail the comparison.
        QCOMPARE(r.properties.value(QStringLiteral("hilm")), QVariant(false));
    }

    // The file is read without namespaces: a name with a prefix no
    // declaration binds is one more element of another name, passed over,
    // and the rest of the file is read.
    void prefixedNamesArePassedOver()
    {
        const DataHelper::DataUnit unit = dataHelper->findDataUnit(QStringLiteral("fileprefixed"));
        QCOMPARE(unit.tableName, QStringLiteral("t_prefixed"));
        const FieldInfo p = fieldOf(unit, QStringLiteral("p"));
        QCOMPARE(p.fieldName, QStringLiteral("p"));
        // The comment follows the prefixed "ext:hint" inside the same field, so this value shows
        // that reading went on after the skipped element.
        QCOMPARE(p.comment, QStringLiteral("П"));
    }

    void fieldsForTheDatabase()
    {
        FieldInfo named(QStringLiteral("name"), QStringLiteral("x"));
        FieldInfo calculated(QStringLiteral("calc"), 1);
        calculated.calcField = true;
        // Of the three fields, the one without a name and the calculated one are dropped, leaving
        // only "name".
        const QList<FieldInfo> kept = objectDataHelper->makeFieldsForDB({named, FieldInfo(), calculated});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().fieldName, QStringLiteral("name"));
        QVERIFY(objectDataHelper->makeFieldsForDB({FieldInfo(), calculated}).isEmpty());

        named.currentType = QStringLiteral("НетТакогоТипа");
        // A type name that cannot be resolved gives type id 0, and the value is still passed on
        // unchanged.
        QCOMPARE(objectDataHelper->makeDataField(named).getTypeId(), quint64(0));
        QCOMPARE(objectDataHelper->makeDataField(named).getValue(), QVariant(QStringLiteral("x")));
    }

    void defaultKeywords_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("viewPattern");
        QTest::newRow("uuid") << "string" << "uuid" << "^[0-9a-f]{8}-[0-9a-f]{4}-";
        QTest::newRow("date") << "date" << "d" << "^\\d{4}\\.\\d{2}\\.\\d{2}$";
        QTest::newRow("timestamp") << "timestamp" << "D" << "^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$";
        QTest::newRow("time") << "time" << "D" << "^\\d{2}:\\d{2}:\\d{2}$";
        // The pattern "^$" also serves as a marker: it says that the text is no keyword for this
        // edit type, so the view stays empty and the test additionally expects the value to be
        // unchanged.
        QTest::newRow("string keeps D") << "string" << "D" << "^$";
        QTest::newRow("date keeps other text") << "date" << "today" << "^$";
    }

    void defaultKeywords()
    {
        QFETCH(QString, editType);
        QFETCH(QString, value);
        QFETCH(QString, viewPattern);
        FieldInfo field(QStringLiteral("f"), value);
        field.fieldType = FieldType(editType);
        const FieldInfo converted = objectDataHelper->convertFieldInfoDefaultValue(field);
        QVERIFY2(QRegularExpression(viewPattern).match(converted.currentView).hasMatch(),
                 qPrintable(converted.currentView));
        if (viewPattern == QLatin1String("^$"))
            QCOMPARE(converted.currentValue, QVariant(value));
        // The conversion returns a copy, and "field" still holds the keyword, so a second call
        // converts it afresh and must give a different identifier.
        if (editType == QLatin1String("string") && value == QLatin1String("uuid"))
            QVERIFY(objectDataHelper->convertFieldInfoDefaultValue(field).currentValue != converted.currentValue);
    }

    void fileProperties()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/a.b.txt");
        QVERIFY(systemUtils->writeTextToFile(path, QStringLiteral("abc"), true));
        QCOMPARE(objectDataHelper->getProperty(QStringLiteral("fileExists"), path), QVariant(true));
        // A directory exists on disk but does not count as a file.
        QCOMPARE(objectDataHelper->getProperty(QStringLiteral("fileExists"), dir.path()), QVariant(false));
        QCOMPARE(objectDataHelper->getProperty(QStringLiteral("fileName"), path), QVariant(QStringLiteral("a.b.txt")));
        // The type is the text after the last dot: "a.b.txt" gives "txt", not "b.txt".
        QCOMPARE(objectDataHelper->getProperty(QStringLiteral("fileType"), path), QVariant(QStringLiteral("txt")));
        QCOMPARE(objectDataHelper->getProperty(QStringLiteral("fileSize"), path).toLongLong(), 3LL);
        // The sum depends on the content "abc" written above, so the two have to change together.
        QCOMPARE(objectDataHelper->getProperty(QStringLiteral("fileSum"), path).toString(),
                 QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
        // Property names are case-sensitive; an unknown name gives an invalid QVariant.
        QVERIFY(!objectDataHelper->getProperty(QStringLiteral("FileName"), path).isValid());
        QCOMPARE(objectDataHelper->getProperty(QStringLiteral("fileSize"), path + QStringLiteral("x")).toLongLong(), 0LL);
    }
};

// Provides main() with an application object that needs no display. The moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ObjectDataFileTest)
#include "tst_objectdatafile.moc"
