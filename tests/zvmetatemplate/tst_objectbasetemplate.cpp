/*
 * Checks the node tree that describes a user interface by building small trees in code or from
 * text, running one operation and comparing the result exactly. Text goes through
 * parseObjectTemplate into nodes and back through buildObjectTemplate; toMap and the map
 * constructor form a second route. Nodes hold plain pointers to their children, and destroying a
 * node leaves the children alone, so a test frees a tree with deleteTree or deletes the nodes one
 * by one. Properties are held by shared pointers, which is why several tests check whether an
 * operation shares a property object or copies it. Checks on log text first call takeLogLines, so
 * that lines from earlier work cannot satisfy them.
 */
#include "outsidexml.h"
#include "objectbasetemplate.h"
#include "objecttemplateproperties.h"
#include "templatetestenv.h"

#include <QXmlStreamReader>
#include <QtTest>

// The template tree: the "gui" XML form read and written back, unreadable
// text, insertion into containers, visibility, renaming and the map form.
class TestObjectBaseTemplate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots through the meta-object, runs initTestCase before the tests, and
    // feeds each row of a slot ending in _data to the slot of the same name without the suffix.
    // Renaming one of such a pair means renaming the other.
    void initTestCase();
    void nestedFollowersCopyTheirSiblings();
    void deepTreesAreSettledInOneWalk();
    void guiTextSurvivesReadAndWrite_data();
    void guiTextSurvivesReadAndWrite();
    void unreadableTextGivesMessageBox_data();
    void unreadableTextGivesMessageBox();
    void nodeWithoutTagNameIsWrittenWellFormed();
    void propertiesAreReadByValueTag();
    void readerNormalisesWhatIsNotWritten();
    void connectionsDocument();
    void insertionPrefersExplicitChildName();
    void insertionHandsPatternToFirstNodeOnly();
    void emptyContainersAndFollowersAreHidden();
    void renamingUpdatesDescendantHandlers();
    void copiesShallowAndDeep();
    void childListEditing();
    void propertyListReplaceAndCompound();
    void mapFormRebuildsTreeAndPropertyClasses();

private:
    // Returns a heap node that belongs to the caller, even after it is added to a parent. Its
    // parent name stays unset until it is added.
    static ObjectBaseTemplate *node(const QString &type, const QString &name, const QString &cls = QString())
    {
        auto *result = new ObjectBaseTemplate();
        result->setObjectType(type);
        result->setObjectName(name);
        result->setObjectClass(cls);
        return result;
    }
};

void TestObjectBaseTemplate::initTestCase()
{
    zvtemplatetest::initGlobals();
}

// Wraps a body in the exact header, root element and ending the writer produces. There is no
// newline after the closing tag, because the round trip compares whole texts.
static QString guiDocument(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gui version=\"0.1\">\n") + body
           + QStringLiteral("\n</gui>");
}

// Rows must already be in the writer's own form: four-space indents, its attribute order,
// self-closing empty elements. Text that means the same but is laid out differently would fail the
// comparison.
void TestObjectBaseTemplate::guiTextSurvivesReadAndWrite_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("widget") << guiDocument(QStringLiteral("    <widget class=\"baseDataWindow\" name=\"form\"/>"));
    // The element inside a property carries the value's type, so -12 has to come back under int
    // and true under bool, not as strings. The title also covers non-Latin text and escaped markup
    // characters.
    QTest::newRow("values of three kinds") << guiDocument(QStringLiteral(
        "    <widget class=\"baseDataWindow\" name=\"form\">\n"
        "        <property name=\"windowTitle\">\n"
        "            <string>Заказы &amp; &lt;склад&gt;</string>\n"
        "        </property>\n"
        "        <property name=\"rows\">\n"
        "            <int>-12</int>\n"
        "        </property>\n"
        "        <property name=\"modal\">\n"
        "            <bool>true</bool>\n"
        "        </property>\n"
        "        <property name=\"title\" target=\"label1\">\n"
        "            <string>x</string>\n"
        "        </property>\n"
        "        <property name=\"caption\">\n"
        "            <template>windowTitle</template>\n"
        "        </property>\n"
        "    </widget>"));
    // childname and changedclass are carried on a container; readerNormalisesWhatIsNotWritten
    // shows them lost on a widget. Likewise presentObject="false" survives here beside
    // defaultObject="true", but is lost there on a node that was not made default. The tag itself
    // (container, dataSource, controller) must survive as the node's type.
    QTest::newRow("containers and default children") << guiDocument(QStringLiteral(
        "    <widget class=\"baseDataWindow\" name=\"form\">\n"
        "        <container class=\"baseTable,baseTree\" name=\"parts\" childname=\"*\" childtype=\"part_table\" changedclass=\"baseTable\"/>\n"
        "        <widget class=\"baseLabel\" name=\"partsLabel\" parent=\"parts\"/>\n"
        "        <widget class=\"baseToolButton\" name=\"add\" defaultObject=\"true\" presentObject=\"false\"/>\n"
        "        <dataSource class=\"baseDataSource\" name=\"source\"/>\n"
        "        <controller class=\"baseController\" name=\"controller\"/>\n"
        "    </widget>"));
    // These values are structured text inside a string element. Spacing and brackets must be
    // reproduced exactly, for instance "[(10, 20), 300x400]" with a blank after the comma and none
    // around the x.
    QTest::newRow("geometry and layouts") << guiDocument(QStringLiteral(
        "    <widget class=\"baseFrame\" name=\"frame\">\n"
        "        <property name=\"geometry\">\n"
        "            <string>[(10, 20), 300x400]</string>\n"
        "        </property>\n"
        "        <property name=\"layoutMargins\">\n"
        "            <string>[1, 2, 3, 4]</string>\n"
        "        </property>\n"
        "        <property name=\"layoutPosition\" target=\"edit\">\n"
        "            <string>[2, 0, 1, 3]</string>\n"
        "        </property>\n"
        "    </widget>"));
    // Fixes the order of the parts within a node: connect elements come before child nodes,
    // signals and scripts after them. It also covers JSON inside an attribute, where the quotes
    // are escaped, and script text with a less-than sign.
    QTest::newRow("signals, connections and scripts") << guiDocument(QStringLiteral(
        "    <widget class=\"baseDataWindow\" name=\"form\">\n"
        "        <connect call=\"clicked()\" caller=\"ok\" handler=\"accept()\" name=\"form\" properties=\"{&quot;mode&quot;:1}\" src=\"common/ok\" isFast=\"true\"/>\n"
        "        <connect call=\"closed()\" handler=\"onClose()\"/>\n"
        "        <widget class=\"baseButton\" name=\"ok\"/>\n"
        "        <signal name=\"saved()\" caption=\"Сохранено\" description=\"&lt;b&gt;after save&lt;/b&gt;\" isFast=\"true\"/>\n"
        "        <signal name=\"refreshed()\" caption=\"refreshed()\"/>\n"
        "        <script name=\"onShow\" caption=\"onShow\">if (a &lt; b) { show(); }</script>\n"
        "    </widget>"));
}

// Reads one row into a tree, writes the tree out and expects the very same text.
void TestObjectBaseTemplate::guiTextSurvivesReadAndWrite()
{
    QFETCH(QString, text);
    ObjectBaseTemplate *root = ObjectBaseTemplate::parseObjectTemplate(text.toUtf8());
    // A failed parse returns a message box node rather than null, so the class is what tells
    // success from failure. Without this check a bad row would show up as a confusing text
    // difference.
    QVERIFY(root->getObjectClass() != QLatin1String("baseMessageBox"));
    // Line by line, so that a difference names its line.
    const QString written = ObjectBaseTemplate::buildObjectTemplate(root);
    QCOMPARE(written.split(QLatin1Char('\n')), text.split(QLatin1Char('\n')));
    QCOMPARE(written, text);
    ObjectBaseTemplate::deleteTree(root);
}

// Each row pairs a bad text with the beginning of the message expected for it. A beginning that
// ends in a colon and a blank also makes the test look for the line and column of the error. In
// the entity row, 280,000 references of 3 bytes each are about 840 KB of input, but expanded at
// 4,000 characters each they would make 1.12 billion.
void TestObjectBaseTemplate::unreadableTextGivesMessageBox_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("detailStart");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("Ошибка разбора данных шаблона: ");
    QTest::newRow("unclosed element") << QByteArray("<gui version=\"0.1\"><widget name=\"a\"></gui>")
                                      << QStringLiteral("Ошибка разбора данных шаблона: ");
    // Well-formed XML with no node inside it. The failure is the missing main element, not a
    // syntax error, so the expected text names no position.
    QTest::newRow("root without node") << QByteArray("<gui version=\"0.1\"/>")
                                       << QStringLiteral("Ошибка разбора данных шаблона: не найден основной тэг");
    // A form template from outside: an entity that would expand past a
    // gigabyte, and 40,000 nested nodes (the reader and the tree recurse).
    QTest::newRow("entity bomb")
        << QByteArray("<!DOCTYPE gui [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><gui version=\"0.1\">"
                      "<widget name=\"a\"><property name=\"p\"><string>" + QByteArray("&e;").repeated(280000)
                      + "</string></property></widget></gui>")
        << QStringLiteral("Ошибка разбора данных шаблона: ") + OutsideXml::dtdRefusedMessage();
    // The expected message is the one built for a depth of 256, far below the 40,000 levels
    // supplied, so the text has to be refused before recursion gets deep.
    QTest::newRow("40,000 levels")
        << QByteArray("<gui version=\"0.1\">" + QByteArray("<widget name=\"w\">").repeated(40000)
                      + QByteArray("</widget>").repeated(40000) + "</gui>")
        << QStringLiteral("Ошибка разбора данных шаблона: ") + OutsideXml::depthMessage(256);
}

// A node made in code without a type (or with one that is no XML name) is
// written under the tag of its kind, so the text stays well-formed.
void TestObjectBaseTemplate::nodeWithoutTagNameIsWrittenWellFormed()
{
    // The root lives on the stack, so it must not be passed to deleteTree; its children are freed
    // separately at the end.
    ObjectBaseTemplate root;
    root.setObjectType(QStringLiteral("widget"));
    root.setObjectName(QStringLiteral("root"));
    ObjectBaseTemplate *nameless = node(QString(), QStringLiteral("nameless"));
    // A blank is not allowed in an XML name, so this type cannot be used as a tag.
    ObjectBaseTemplate *odd = node(QStringLiteral("two words"), QStringLiteral("odd"));
    root.addChildObjectTemplate(nameless);
    root.addChildObjectTemplate(odd);
    const QString text = ObjectBaseTemplate::buildObjectTemplate(&root);
    // A plain stream reader judges the text first, independently of the template parser, which
    // could hide a syntax error behind its message box node.
    QXmlStreamReader reader(text);
    // atEnd also becomes true once an error is raised, so the loop ends on malformed text too, and
    // hasError is meaningful only after it.
    while (!reader.atEnd())
        reader.readNext();
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString() + QLatin1Char('\n') + text));
    ObjectBaseTemplate *back = ObjectBaseTemplate::parseObjectTemplate(text.toUtf8());
    QCOMPARE(back->getChildObjectTemplates().size(), 2);
    QCOMPARE(back->getChildObjectTemplates().at(0)->getObjectName(), QStringLiteral("nameless"));
    // The reader takes the type from the tag, so the node made with an empty type comes back as a
    // widget. The round trip fills the type in; it does not preserve the emptiness.
    QCOMPARE(back->getChildObjectTemplates().at(0)->getObjectType(), QStringLiteral("widget"));
    ObjectBaseTemplate::deleteTree(back);
    for (ObjectBaseTemplate *child : root.getChildObjectTemplates())
        ObjectBaseTemplate::deleteTree(child);
}

// A text that cannot be read still yields a usable root: a childless message box node whose four
// properties hold the title, the general text, the detail and the flag to delete it after showing.
// The reason is also logged.
void TestObjectBaseTemplate::unreadableTextGivesMessageBox()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, detailStart);
    zvtemplatetest::takeLogLines();
    ObjectBaseTemplate *root = ObjectBaseTemplate::parseObjectTemplate(text);
    QCOMPARE(root->getObjectClass(), QStringLiteral("baseMessageBox"));
    QVERIFY(root->getChildObjectTemplates().isEmpty());
    const ObjectPropertyList properties = root->getObjectProperties();
    QCOMPARE(properties.size(), 4);
    // Looks a property up by name and gives an invalid QVariant when there is none, so a missing
    // property fails the comparison. The cast result is used unchecked: a property asked for here
    // must be an ObjectQVariantProperty.
    const auto value = [&](const QString &name) {
        for (const ObjectPropertyPointer &p : properties) {
            if (p->name == name)
                return qobject_cast<ObjectQVariantProperty *>(p.data())->value;
        }
        return QVariant();
    };
    QCOMPARE(value(QStringLiteral("messageBoxTitle")).toString(), QStringLiteral("Внимание"));
    QCOMPARE(value(QStringLiteral("messageBoxText")).toString(),
             QStringLiteral("Ошибка разбора шаблона графического интерфейса"));
    const QString detail = value(QStringLiteral("messageBoxDetailedText")).toString();
    QVERIFY2(detail.startsWith(detailStart), qPrintable(detail));
    // Applies to the rows for XML errors, where a position must follow. The row for the missing
    // main element has a beginning that ends in a word, so it skips this.
    if (detailStart.endsWith(QLatin1String(": ")))
        QVERIFY2(detail.contains(QStringLiteral(" в строке: ")) && detail.contains(QStringLiteral(" в колонке: ")),
                 qPrintable(detail));
    // The flag has to be a real boolean property.
    QCOMPARE(value(QStringLiteral("deleteAfterShow")), QVariant(true));
    const QStringList logLines = zvtemplatetest::takeLogLines();
    QVERIFY(!logLines.filter(QStringLiteral("ObjectBaseTemplate::Can't parse template data")).isEmpty());
    // Deleting the node alone is enough, since it was checked above to have no children.
    delete root;
}

// Covers how the value element decides what a property becomes, and which input is quietly dropped
// or converted instead of failing the parse.
void TestObjectBaseTemplate::propertiesAreReadByValueTag()
{
    // The outer element is neither named gui nor marked version 0.1, and is accepted all the same.
    // Of the two widgets inside it the first becomes the root. The unknown element does not make
    // the parse fail.
    const QByteArray text = "<form version=\"7\"><widget class=\"w\" name=\"root\">"
                            "<property name=\"flag\"><bool>True</bool></property>"
                            "<property name=\"count\"><int>12a</int></property>"
                            "<property name=\"list\"><stringList>a,b,c</stringList></property>"
                            "<property name=\"aimed\" targets=\"a,,b\" target=\"c\"><string>v</string></property>"
                            "<property name=\"empty\"/>"
                            "<property name=\"odd\"><double>1.5</double></property>"
                            "<unknown/>"
                            "</widget><widget name=\"second\"/></form>";
    ObjectBaseTemplate *root = ObjectBaseTemplate::parseObjectTemplate(text);
    QCOMPARE(root->getObjectName(), QStringLiteral("root"));
    const ObjectPropertyList properties = root->getObjectProperties();
    // Six property elements give four properties: the one without a value element and the one with
    // a double are left out.
    QCOMPARE(properties.size(), 4);
    const auto valueOf = [](const ObjectPropertyPointer &p) {
        return qobject_cast<ObjectQVariantProperty *>(p.data())->value;
    };
    // The comparison with true is case-sensitive, so "True" reads as false.
    QCOMPARE(valueOf(properties.at(0)), QVariant(false));
    // "12a" is not a number as a whole, and the result is 0 rather than the leading 12.
    QCOMPARE(valueOf(properties.at(1)), QVariant(0));
    // A stringList value stays one comma-separated string; it is not split into a list.
    QCOMPARE(valueOf(properties.at(2)), QVariant(QStringLiteral("a,b,c")));
    // The two attributes are merged into one list. Splitting "a,,b" drops the empty middle entry,
    // and "c" from the single-target attribute follows.
    QCOMPARE(properties.at(3)->targetNames, (QStringList{"a", "b", "c"}));
    // A property aimed at other objects is not private to its node, while one without targets is.
    QVERIFY(!properties.at(3)->privateProperty);
    QVERIFY(properties.at(0)->privateProperty);
    delete root;
}

// Writes a node with settings that have no place in the text for this kind of node, then checks
// what the reader gives back in their stead.
void TestObjectBaseTemplate::readerNormalisesWhatIsNotWritten()
{
    // Fields the format does not carry come back at their defaults, and a
    // value that has no value element disappears.
    ObjectBaseTemplate *root = node(QStringLiteral("widget"), QStringLiteral("w"), QStringLiteral("c"));
    root->setObjectChildName(QStringLiteral("n"));
    root->setObjectChangedClass(QStringLiteral("x"));
    root->setObjectIsTemplate(true);
    root->setPresent(false);
    // A double has no value element in the format, so of the three properties added here two come
    // back.
    root->addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("d"), 1.5)), false);
    root->addObjectProperty(ObjectPropertyPointer(new ObjectSignalProperty(QStringLiteral("s()"), QString(), true, false)), false);
    root->addObjectProperty(ObjectPropertyPointer(new ObjectTemplateScriptProperty(
                                QStringLiteral("sc"), QString(), QStringLiteral("a();\r\nb();"))),
                            false);
    const QString text = ObjectBaseTemplate::buildObjectTemplate(root);
    // Carriage returns must not be written as character references. A reference would survive
    // parsing and bring the character back, whereas a plain line end is read as a single newline,
    // so "a();\r\nb();" returns as "a();\nb();".
    QVERIFY(!text.contains(QStringLiteral("&#xd;")));
    ObjectBaseTemplate *back = ObjectBaseTemplate::parseObjectTemplate(text.toUtf8());
    QVERIFY(back->getObjectChildName().isEmpty());
    QVERIFY(back->getObjectChangedClass().isEmpty());
    QVERIFY(!back->getObjectIsTemplate());
    QVERIFY(back->isPresent());
    const ObjectPropertyList properties = back->getObjectProperties();
    QCOMPARE(properties.size(), 2);
    auto *signal = qobject_cast<ObjectSignalProperty *>(properties.at(0).data());
    QVERIFY(signal);
    // The signal was built with an empty second argument; on reading, its own name serves as the
    // description.
    QCOMPARE(signal->description, QStringLiteral("s()"));
    QVERIFY(!signal->isFast);
    auto *script = qobject_cast<ObjectTemplateScriptProperty *>(properties.at(1).data());
    QVERIFY(script);
    QCOMPARE(script->text, QStringLiteral("a();\nb();"));
    delete root;
    delete back;
}

// Connections can also travel as a document of their own, without a node tree. It carries less
// than the connect element of a template does.
void TestObjectBaseTemplate::connectionsDocument()
{
    ObjectPropertyList list;
    // The script file name is set here to show that it is left out of the written text, although
    // the template form keeps it in the src attribute.
    list.append(ObjectPropertyPointer(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("clicked()"), QStringLiteral("ok"), QStringLiteral("run(a)"),
        QStringLiteral("form"), QVariantMap{{"k", "v"}}, QStringLiteral("common/run"), true, true)));
    // The writer picks out call handlers from a mixed list; the signal leaves no trace in the
    // output.
    list.append(ObjectPropertyPointer(new ObjectSignalProperty(QStringLiteral("skipped()"))));
    const QString text = ObjectBaseTemplate::buildObjectConnections(list);
    QCOMPARE(text.trimmed(), QStringLiteral("<connections>\n    <connect call=\"clicked()\" caller=\"ok\" handler=\"run(a)\" "
                                  "name=\"form\" properties=\"{&quot;k&quot;:&quot;v&quot;}\" isFast=\"true\"/>\n"
                                  "</connections>"));
    const ObjectPropertyList back = ObjectBaseTemplate::parseObjectConnections(text.toUtf8());
    QCOMPARE(back.size(), 1);
    auto *handler = qobject_cast<ObjectCallHandlerProperty *>(back.first().data());
    QCOMPARE(handler->name, QStringLiteral("connect"));
    QCOMPARE(handler->handlerProperties, (QVariantMap{{"k", "v"}}));
    QVERIFY(handler->handlerScriptFileName.isEmpty());
    // The text does say isFast="true", but this reader does not take it over, so reading back
    // gives a slower setting than was written.
    QVERIFY(!handler->isFast);

    zvtemplatetest::takeLogLines();
    // Here an unreadable text gives an empty list and a log line, with no message box node. A
    // caller cannot tell it from a document without connections by the result alone.
    QVERIFY(ObjectBaseTemplate::parseObjectConnections("<connections>").isEmpty());
    QVERIFY(!zvtemplatetest::takeLogLines().filter(QStringLiteral("Can't parse connections data")).isEmpty());
}

// A container accepts a node by class, child name and child type. The test builds a wildcard
// container first in the tree, a specific one deeper down, and one that lies inside a container
// that refuses, and then checks which one wins.
void TestObjectBaseTemplate::insertionPrefersExplicitChildName()
{
    ObjectBaseTemplate root;
    ObjectBaseTemplate *any = node(QStringLiteral("container"), QStringLiteral("any"), QStringLiteral("*"));
    any->setObjectChildName(QStringLiteral("*"));
    any->setObjectChildType(QStringLiteral("form"));
    ObjectBaseTemplate *holder = node(QStringLiteral("widget"), QStringLiteral("holder"));
    // Class and child name are comma-separated lists, and the blank after a comma is not part of
    // the entry: "x, goods" must match the name "goods".
    ObjectBaseTemplate *named = node(QStringLiteral("container"), QStringLiteral("named"), QStringLiteral("baseTable, other"));
    named->setObjectChildName(QStringLiteral("x, goods"));
    named->setObjectChildType(QStringLiteral("form"));
    named->setObjectChangedClass(QStringLiteral("changed"));
    holder->addChildObjectTemplate(named);
    // With an empty class and no child name this container takes nothing in, and it also closes
    // off the one nested in it.
    ObjectBaseTemplate *refusing = node(QStringLiteral("container"), QStringLiteral("refusing"), QString());
    ObjectBaseTemplate *hidden = node(QStringLiteral("container"), QStringLiteral("hidden"), QStringLiteral("*"));
    hidden->setObjectChildName(QStringLiteral("other"));
    hidden->setObjectChildType(QStringLiteral("form"));
    refusing->addChildObjectTemplate(hidden);
    root.addChildObjectTemplate(any);
    root.addChildObjectTemplate(holder);
    root.addChildObjectTemplate(refusing);

    ObjectBaseTemplate *goods = node(QStringLiteral("widget"), QStringLiteral("g"), QStringLiteral("baseTable"));
    // The wildcard container comes earlier and would accept the node, but the one that lists
    // "goods" is preferred. The inserted node takes the container's changed class and its name as
    // parent name, and the call returns the same pointer.
    QCOMPARE(root.addChildObjectTemplateToContainer(goods, QStringLiteral("goods"), QStringLiteral("form"), false), goods);
    QCOMPARE(named->getChildObjectTemplates(), QList<ObjectBaseTemplate *>{goods});
    QCOMPARE(goods->getObjectClass(), QStringLiteral("changed"));
    QCOMPARE(goods->getParentObjectName(), QStringLiteral("named"));

    // A name no container names goes to the wildcard one; the container
    // inside one that refuses is never reached.
    ObjectBaseTemplate *other = node(QStringLiteral("widget"), QStringLiteral("o"), QStringLiteral("c"));
    QCOMPARE(root.addChildObjectTemplateToContainer(other, QStringLiteral("other"), QStringLiteral("form"), false), other);
    QCOMPARE(any->getChildObjectTemplates(), QList<ObjectBaseTemplate *>{other});
    // No container here takes the child type "report". The result is null and the node stays
    // unattached, so the test deletes it itself.
    ObjectBaseTemplate *stray = node(QStringLiteral("widget"), QStringLiteral("s"), QStringLiteral("c"));
    QCOMPARE(root.addChildObjectTemplateToContainer(stray, QStringLiteral("other"), QStringLiteral("report"), false),
             static_cast<ObjectBaseTemplate *>(nullptr));

    // Preset to a non-null value, to prove that findContainer resets it when it has no holder to
    // report.
    ObjectBaseTemplate *foundHolder = &root;
    // Called directly with a null fourth argument, findContainer returns the wildcard container
    // although another one lists "x": the preference for explicit names seen above does not show
    // here. Passing holder instead yields the container beneath it, and holder is reported back.
    QCOMPARE(root.findContainer(QStringLiteral("x"), QStringLiteral("baseTable"), QStringLiteral("form"), nullptr,
                                &foundHolder),
             any);
    QCOMPARE(foundHolder, static_cast<ObjectBaseTemplate *>(nullptr));
    QCOMPARE(root.findContainer(QStringLiteral("x"), QStringLiteral("baseTable"), QStringLiteral("form"), holder,
                                &foundHolder),
             named);
    QCOMPARE(foundHolder, holder);

    delete stray;
    // The inserted nodes now hang in these trees and are freed with them.
    ObjectBaseTemplate::deleteTree(any);
    ObjectBaseTemplate::deleteTree(holder);
    ObjectBaseTemplate::deleteTree(refusing);
}

// A container may hold a child marked as a template. The first node inserted receives it as its
// own child and the mark is cleared, so the second insertion finds no pattern left to hand over.
void TestObjectBaseTemplate::insertionHandsPatternToFirstNodeOnly()
{
    ObjectBaseTemplate root;
    ObjectBaseTemplate *box = node(QStringLiteral("container"), QStringLiteral("box"), QStringLiteral("*"));
    box->setObjectChildName(QStringLiteral("*"));
    box->setObjectChildType(QStringLiteral("*"));
    box->addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("p"), 1)), false);
    ObjectBaseTemplate *pattern = node(QStringLiteral("widget"), QStringLiteral("pattern"));
    pattern->setObjectIsTemplate(true);
    box->addChildObjectTemplate(pattern);
    root.addChildObjectTemplate(box);

    ObjectBaseTemplate *first = node(QStringLiteral("widget"), QStringLiteral("first"), QStringLiteral("c"));
    ObjectBaseTemplate *second = node(QStringLiteral("widget"), QStringLiteral("second"), QStringLiteral("c"));
    QVERIFY(root.addChildObjectTemplateToContainer(first, QStringLiteral("n"), QStringLiteral("t"), false));
    QVERIFY(root.addChildObjectTemplateToContainer(second, QStringLiteral("n"), QStringLiteral("t"), false));
    // The very same node is handed over, not a copy.
    QCOMPARE(first->getChildObjectTemplates(), QList<ObjectBaseTemplate *>{pattern});
    QVERIFY(second->getChildObjectTemplates().isEmpty());
    QVERIFY(!pattern->getObjectIsTemplate());
    QCOMPARE(pattern->getParentObjectName(), QStringLiteral("first"));
    // The pattern stays in the container's list as well, so it is now reachable by two paths.
    QCOMPARE(box->getChildObjectTemplates(), (QList<ObjectBaseTemplate *>{pattern, first, second}));
    QCOMPARE(first->getObjectProperties().size(), 1);
    // The container's property is passed on as a separate object, so a later change to one does
    // not reach the other.
    QVERIFY(first->getObjectProperties().first() != box->getObjectProperties().first());

    // The pattern hangs under both the container and the first node; freeing this tree relies on
    // deleteTree releasing a node it meets twice just once.
    ObjectBaseTemplate::deleteTree(box);
}

// An empty container is hidden, a node that names a sibling as its parent follows that sibling,
// and a parent left with no visible child is hidden too.
void TestObjectBaseTemplate::emptyContainersAndFollowersAreHidden()
{
    for (bool withWidget : {true, false}) {
        ObjectBaseTemplate root;
        root.setObjectType(QStringLiteral("widget"));
        ObjectBaseTemplate *empty = node(QStringLiteral("container"), QStringLiteral("E"));
        ObjectBaseTemplate *label = node(QStringLiteral("widget"), QStringLiteral("label"));
        // setObjectParentName names the sibling to follow and corresponds to the parent attribute
        // in the text. It is not setParentObjectName, which holds the name of the node that
        // contains this one.
        label->setObjectParentName(QStringLiteral("E"));
        ObjectBaseTemplate *widget = node(QStringLiteral("widget"), QStringLiteral("W"));
        root.addChildObjectTemplate(empty);
        root.addChildObjectTemplate(label);
        if (withWidget)
            root.addChildObjectTemplate(widget);
        root.hideEmptyObjectTemplates(nullptr);
        QVERIFY(!empty->isVisible());
        QVERIFY(!label->isVisible());
        QVERIFY(widget->isVisible());
        // With W added, one visible child keeps the root visible. Without it, E and its follower
        // are both hidden and the root goes with them.
        QCOMPARE(root.isVisible(), withWidget);
        delete empty;
        delete label;
        // Deleted in both rounds, because the node is created even when it is not added.
        delete widget;
    }
}

// Followers inside nested subtrees copy the sibling they name, before or
// after them; each level settles below before the level above counts it.
void TestObjectBaseTemplate::nestedFollowersCopyTheirSiblings()
{
    ObjectBaseTemplate root;
    root.setObjectType(QStringLiteral("widget"));
    ObjectBaseTemplate *panel = node(QStringLiteral("widget"), QStringLiteral("panel"));
    ObjectBaseTemplate *before = node(QStringLiteral("widget"), QStringLiteral("before"));
    // This follower stands ahead of the container it names, so its visibility cannot be decided in
    // a single pass from front to back.
    before->setObjectParentName(QStringLiteral("filled"));
    ObjectBaseTemplate *filled = node(QStringLiteral("container"), QStringLiteral("filled"));
    // A widget without children counts as content and keeps its container visible; being empty
    // hides a container, not a leaf widget.
    filled->addChildObjectTemplate(node(QStringLiteral("widget"), QStringLiteral("inside")));
    ObjectBaseTemplate *empty = node(QStringLiteral("container"), QStringLiteral("empty"));
    ObjectBaseTemplate *after = node(QStringLiteral("widget"), QStringLiteral("after"));
    after->setObjectParentName(QStringLiteral("empty"));
    for (ObjectBaseTemplate *child : {before, filled, empty, after})
        panel->addChildObjectTemplate(child);
    ObjectBaseTemplate *hiddenPanel = node(QStringLiteral("widget"), QStringLiteral("hiddenPanel"));
    ObjectBaseTemplate *onlyEmpty = node(QStringLiteral("container"), QStringLiteral("onlyEmpty"));
    // The panel is a widget, not a container, yet it is hidden as well, because its sole child is.
    hiddenPanel->addChildObjectTemplate(onlyEmpty);
    ObjectBaseTemplate *followsHidden = node(QStringLiteral("widget"), QStringLiteral("followsHidden"));
    followsHidden->setObjectParentName(QStringLiteral("hiddenPanel"));
    // The follower is added first, and the panel it names is hidden only through its own subtree.
    // That subtree has to be settled before the follower is decided.
    for (ObjectBaseTemplate *child : {followsHidden, panel, hiddenPanel})
        root.addChildObjectTemplate(child);

    root.hideEmptyObjectTemplates(nullptr);
    QVERIFY(before->isVisible());
    QVERIFY(filled->isVisible());
    QVERIFY(!empty->isVisible());
    QVERIFY(!after->isVisible());
    QVERIFY(panel->isVisible());
    QVERIFY(!onlyEmpty->isVisible());
    QVERIFY(!hiddenPanel->isVisible());
    QVERIFY(!followsHidden->isVisible());
    QVERIFY(root.isVisible());
    // A second run gives the same values.
    root.hideEmptyObjectTemplates(nullptr);
    QVERIFY(before->isVisible() && panel->isVisible() && !followsHidden->isVisible() && root.isVisible());
    for (ObjectBaseTemplate *child : root.getChildObjectTemplates())
        ObjectBaseTemplate::deleteTree(child);
}

// A chain of 64 levels, each with a follower of the level below: one walk
// settles it (a walk that visits every subtree twice per level would never
// end here).
void TestObjectBaseTemplate::deepTreesAreSettledInOneWalk()
{
    // The one node at the very bottom decides the visibility of the whole chain, so both outcomes
    // are run.
    for (bool filled : {false, true}) {
        ObjectBaseTemplate root;
        root.setObjectType(QStringLiteral("widget"));
        ObjectBaseTemplate *level = &root;
        QList<ObjectBaseTemplate *> followers;
        // Each round adds a follower and the next level to the current one, with the follower in
        // front. Going through the inner level twice at each step would mean 2 to the power of 64
        // visits at the bottom.
        for (int depth = 0; depth < 64; ++depth) {
            ObjectBaseTemplate *inner = node(QStringLiteral("widget"), QStringLiteral("level%1").arg(depth));
            ObjectBaseTemplate *follower = node(QStringLiteral("widget"), QStringLiteral("follower%1").arg(depth));
            follower->setObjectParentName(inner->getObjectName());
            level->addChildObjectTemplate(follower);
            level->addChildObjectTemplate(inner);
            followers.append(follower);
            level = inner;
        }
        ObjectBaseTemplate *bottom = node(QStringLiteral("container"), QStringLiteral("bottom"));
        if (filled)
            bottom->addChildObjectTemplate(node(QStringLiteral("widget"), QStringLiteral("content")));
        // The container sits below level63. When it is empty, hiding climbs from it through all 64
        // levels to the root, and each follower goes the way of its level.
        level->addChildObjectTemplate(bottom);

        root.hideEmptyObjectTemplates(nullptr);
        QCOMPARE(root.isVisible(), filled);
        for (ObjectBaseTemplate *follower : qAsConst(followers))
            QCOMPARE(follower->isVisible(), filled);
        for (ObjectBaseTemplate *child : root.getChildObjectTemplates())
            ObjectBaseTemplate::deleteTree(child);
    }
}

// Renaming through changeObjectName also rewrites handlers that refer to the old name, but in the
// descendants' properties, not in those of the renamed node itself.
void TestObjectBaseTemplate::renamingUpdatesDescendantHandlers()
{
    ObjectBaseTemplate root;
    root.setObjectName(QStringLiteral("old"));
    ObjectBaseTemplate *child = node(QStringLiteral("widget"), QStringLiteral("child"));
    root.addChildObjectTemplate(child);
    const ObjectPropertyPointer handler(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("a()"), QStringLiteral("old"), QStringLiteral("b()"), QStringLiteral("old")));
    child->addObjectProperty(handler, false);
    // The same handler is given to both nodes, yet they must differ after the renaming, so the two
    // nodes must not end up sharing one object.
    root.addObjectProperty(handler, false);
    root.changeObjectName(QStringLiteral("new"));
    QCOMPARE(root.getObjectName(), QStringLiteral("new"));
    auto *childHandler = qobject_cast<ObjectCallHandlerProperty *>(child->getObjectProperties().first().data());
    QCOMPARE(childHandler->callObjectName, QStringLiteral("new"));
    QCOMPARE(childHandler->handlerObjectName, QStringLiteral("new"));
    auto *ownHandler = qobject_cast<ObjectCallHandlerProperty *>(root.getObjectProperties().first().data());
    QCOMPARE(ownHandler->callObjectName, QStringLiteral("old"));
    // The parent name stored in the child is not touched by the renaming and still holds the old
    // name.
    QCOMPARE(child->getParentObjectName(), QStringLiteral("old"));
    delete child;
}

void TestObjectBaseTemplate::copiesShallowAndDeep()
{
    ObjectBaseTemplate source;
    source.setObjectName(QStringLiteral("src"));
    ObjectBaseTemplate *child = node(QStringLiteral("widget"), QStringLiteral("c"));
    source.addChildObjectTemplate(child);
    source.addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("p"), 1)), false);

    // The copy constructor is shallow: the new node has its own child list, but the list points to
    // the same child nodes and the same property objects.
    ObjectBaseTemplate shallow(source);
    // Adding to the copy leaves the source's list at one entry, while the class set on the shared
    // child below is seen through both.
    shallow.addChildObjectTemplate(node(QStringLiteral("widget"), QStringLiteral("extra")));
    QCOMPARE(source.getChildObjectTemplates().size(), 1);
    child->setObjectClass(QStringLiteral("seen"));
    QCOMPARE(shallow.getChildObjectTemplates().first()->getObjectClass(), QStringLiteral("seen"));
    QCOMPARE(shallow.getObjectProperties().first(), source.getObjectProperties().first());

    // Passing a pointer selects the deep copy, which clones children and properties. It differs
    // from the shallow one above by a single ampersand.
    ObjectBaseTemplate deep(&source);
    deep.setObjectName(QStringLiteral("copy"));
    QVERIFY(deep.getChildObjectTemplates().first() != child);
    QCOMPARE(deep.getChildObjectTemplates().first()->getObjectClass(), QStringLiteral("seen"));
    // The cloned child keeps the parent name it was copied with; setObjectName on the copy does
    // not pass the new name down.
    QCOMPARE(deep.getChildObjectTemplates().first()->getParentObjectName(), QStringLiteral("src"));
    QVERIFY(deep.getObjectProperties().first() != source.getObjectProperties().first());

    // The cast selects the pointer constructor. A null source gives a node with default settings
    // instead of a copy.
    const ObjectBaseTemplate fresh(static_cast<const ObjectBaseTemplate *>(nullptr));
    QVERIFY(fresh.isVisible() && fresh.isPresent() && !fresh.isDefault() && !fresh.getObjectIsTemplate());

    // Ownership differs by copy: the extra node hangs under the shallow copy alone, the deep
    // copy's children are its own clones, and the child shared by source and shallow copy must be
    // deleted once.
    delete shallow.getChildObjectTemplates().last();
    qDeleteAll(deep.getChildObjectTemplates());
    delete child;
}

void TestObjectBaseTemplate::childListEditing()
{
    ObjectBaseTemplate parent;
    parent.setObjectName(QStringLiteral("p"));
    // These nodes live on the stack, which works because a parent does not delete its children.
    ObjectBaseTemplate x, c, y, a, b, front, back;
    parent.addChildObjectTemplate(&x);
    parent.addChildObjectTemplate(&c);
    parent.addChildObjectTemplate(&y);
    // The replacements take the place of the old child in their given order, turning x, c, y into
    // x, a, b, y, and receive the parent's name.
    parent.replaceChildObjectTemplate(&c, {&a, &b});
    QCOMPARE(parent.getChildObjectTemplates(), (QList<ObjectBaseTemplate *>{&x, &a, &b, &y}));
    QCOMPARE(a.getParentObjectName(), QStringLiteral("p"));
    // The child to be replaced is no longer in the list, so nothing is inserted and the new node's
    // parent name stays empty.
    parent.replaceChildObjectTemplate(&c, {&front});
    QCOMPARE(parent.getChildObjectTemplates().size(), 4);
    QVERIFY(front.getParentObjectName().isEmpty());
    // Positions out of range are clamped: -5 inserts at the front, and in the next call 5 + 3 = 8
    // appends at the end.
    parent.insertChildObjectTemplateAt(-5, &front);
    parent.insertChildObjectTemplateAt(parent.getChildObjectTemplates().size() + 3, &back);
    QCOMPARE(parent.getChildObjectTemplates().first(), &front);
    QCOMPARE(parent.getChildObjectTemplates().last(), &back);
    // The list accepts the same node twice. It then reads front, x, a, b, y, back, x; removal
    // takes out the first match, returns its position 1 and leaves the last entry in place.
    parent.addChildObjectTemplate(&x);
    QCOMPARE(parent.removeChildObjectTemplate(&x), 1);
    QCOMPARE(parent.getChildObjectTemplates().last(), &x);
    QCOMPARE(parent.removeChildObjectTemplate(&c), -1);

    ObjectBaseTemplate root;
    ObjectBaseTemplate *p = node(QStringLiteral("widget"), QStringLiteral("p"), QStringLiteral("k"));
    ObjectBaseTemplate *q = node(QStringLiteral("widget"), QStringLiteral("q"), QStringLiteral("l"));
    ObjectBaseTemplate *r = node(QStringLiteral("widget"), QStringLiteral("r"), QStringLiteral("k"));
    p->addChildObjectTemplate(q);
    root.addChildObjectTemplate(p);
    root.addChildObjectTemplate(r);
    // Names are gathered depth first, so q, the child of p, comes before r. The starting node's
    // own name is not included, and an asterisk matches any class.
    QCOMPARE(ObjectBaseTemplate::getChildrenNames(&root, QStringLiteral("*")), (QStringList{"p", "q", "r"}));
    QCOMPARE(ObjectBaseTemplate::getChildrenNames(&root, QStringLiteral("k")), (QStringList{"p", "r"}));
    QVERIFY(ObjectBaseTemplate::getChildrenNames(nullptr, QStringLiteral("*")).isEmpty());
    delete p;
    delete q;
    delete r;
}

void TestObjectBaseTemplate::propertyListReplaceAndCompound()
{
    ObjectPropertyList list;
    const ObjectPropertyPointer first(new ObjectQVariantProperty(QStringLiteral("a"), 1));
    // With the last argument true the list stores a copy, so the change to 99 below does not reach
    // it.
    ObjectBaseTemplate::addObjectPropertyToList(list, first, true);
    first.staticCast<ObjectQVariantProperty>()->value = 99;
    QCOMPARE(list.first().staticCast<ObjectQVariantProperty>()->value, QVariant(1));

    const ObjectPropertyPointer replacement(new ObjectQVariantProperty(QStringLiteral("a"), 2));
    // The same name and the same (empty) targets mean the same property, so the entry is replaced.
    ObjectBaseTemplate::addObjectPropertyToList(list, replacement, true);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().staticCast<ObjectQVariantProperty>()->value, QVariant(2));
    const ObjectPropertyPointer aimed(new ObjectQVariantProperty(QStringLiteral("a"), 3));
    // Targets are part of a property's identity: equal names with different targets stand side by
    // side.
    aimed->targetNames = QStringList{QStringLiteral("t")};
    ObjectBaseTemplate::addObjectPropertyToList(list, aimed, true);
    QCOMPARE(list.size(), 2);
    // With false the property is appended without looking for an equal one.
    ObjectBaseTemplate::addObjectPropertyToList(list, replacement, false);
    QCOMPARE(list.size(), 3);

    // The caller's unique property hides the node's one of the same name;
    // properties that are not unique are all kept.
    ObjectBaseTemplate templ;
    templ.addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("u"), 1)), false);
    templ.addObjectProperty(ObjectPropertyPointer(new ObjectSignalProperty(QStringLiteral("s()"))), false);
    ObjectPropertyList caller;
    caller.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("u"), 2)));
    caller.append(ObjectPropertyPointer(new ObjectSignalProperty(QStringLiteral("s()"))));
    const ObjectPropertyList compound = templ.getCompoundObjectProperties(caller);
    // Two from the caller plus two from the node, less the node's "u", makes three. The caller's
    // come first, and the shared pointers themselves are passed on, not copies.
    QCOMPARE(compound.size(), 3);
    QCOMPARE(compound.at(0), caller.at(0));
    QCOMPARE(compound.at(2), templ.getObjectProperties().at(1));
}

// Sends a tree through toMap and the map constructor, and checks that each property gets its own
// class back where the map can carry it.
void TestObjectBaseTemplate::mapFormRebuildsTreeAndPropertyClasses()
{
    ObjectBaseTemplate root;
    root.setObjectName(QStringLiteral("root"));
    root.setObjectType(QStringLiteral("widget"));
    root.setDefault(true);
    root.addObjectProperty(ObjectPropertyPointer(new ObjectGeometryProperty(QStringLiteral("geometry"), 1, 2, 3, 4)), false);
    root.addObjectProperty(ObjectPropertyPointer(new ObjectLayoutMarginsProperty(QStringLiteral("layoutMargins"), 5, 6, 7, 8)), false);
    root.addObjectProperty(ObjectPropertyPointer(new ObjectLayoutPositionProperty(QStringLiteral("layoutPosition"), 1, 1, 2, 2)), false);
    // The caller is given as a live object here, not by name. A pointer has no lasting meaning in
    // a map, so the rebuilt handler has the signature and properties but a null object.
    root.addObjectProperty(ObjectPropertyPointer(new ObjectCallHandlerProperty(
                               QStringLiteral("connect"), QStringLiteral("sig()"), this, QStringLiteral("h()"),
                               QStringLiteral("n"), QVariantMap{{"x", 1}}, QString(), true)),
                           false);
    root.addObjectProperty(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("live"), this)), false);
    ObjectBaseTemplate *child = node(QStringLiteral("container"), QStringLiteral("c"));
    child->setParentObjectName(QStringLiteral("somebody"));
    root.addChildObjectTemplate(child);
    // Set again because adding the child overwrote the name with the parent's. The rebuilt child
    // must still report "root", the node it is attached to.
    child->setParentObjectName(QStringLiteral("somebody"));

    ObjectBaseTemplate back(root.toMap());
    // The number of keys is part of the check: a field added to or dropped from the map form needs
    // this count changed as well.
    QCOMPARE(back.toMap().keys().size(), 14);
    QCOMPARE(back.getObjectName(), QStringLiteral("root"));
    QVERIFY(back.isDefault() && back.isVisible() && back.isPresent());
    const ObjectPropertyList properties = back.getObjectProperties();
    QCOMPARE(properties.size(), 5);
    QCOMPARE(qobject_cast<ObjectGeometryProperty *>(properties.at(0).data())->getGeometry(),
             QStringLiteral("[(1, 2), 3x4]"));
    auto *margins = qobject_cast<ObjectLayoutMarginsProperty *>(properties.at(1).data());
    // The setter reports whether the text could be read; calling it also proves that the cast
    // found the margins class.
    QVERIFY(margins->setMargins(QStringLiteral("[9, 9, 9, 9]")));
    QCOMPARE(qobject_cast<ObjectLayoutPositionProperty *>(properties.at(2).data())->getPosition(),
             QStringLiteral("[1, 1, 2, 2]"));
    auto *handler = qobject_cast<ObjectCallHandlerProperty *>(properties.at(3).data());
    QVERIFY(handler && !handler->callObject);
    QCOMPARE(handler->callSignature, QStringLiteral("sig()"));
    QCOMPARE(handler->handlerProperties, (QVariantMap{{"x", 1}}));
    // A property holding a live object falls back to the base class and keeps its name, so the
    // list keeps its length and order.
    QCOMPARE(properties.at(4)->metaObject()->className(), "ObjectProperty");
    QCOMPARE(properties.at(4)->name, QStringLiteral("live"));
    QCOMPARE(back.getChildObjectTemplates().size(), 1);
    QCOMPARE(back.getChildObjectTemplates().first()->getParentObjectName(), QStringLiteral("root"));

    // Keys missing from the map read as false. A sparse map therefore gives an invisible node that
    // is not present, unlike a node made afresh.
    const ObjectBaseTemplate sparse(QVariantMap{{"objectName", "only"}});
    QVERIFY(!sparse.isVisible() && !sparse.isPresent());
    // An element that is not a map, the 5 here, becomes a nameless base property instead of being
    // skipped, so positions in the list still match the input.
    const ObjectPropertyList rebuilt = ObjectBaseTemplate::getObjectPropertiesFromVariantList(
        QVariantList{QVariantMap{{"objectPropertyClass", "ObjectQVariantProperty"}, {"name", "a"}}, 5,
                     QVariantMap{{"objectPropertyClass", "ObjectSignalProperty"}}});
    QCOMPARE(rebuilt.size(), 3);
    QVERIFY(rebuilt.at(1)->name.isEmpty());
    QCOMPARE(rebuilt.at(1)->metaObject()->className(), "ObjectProperty");

    qDeleteAll(back.getChildObjectTemplates());
    delete child;
}

// Runs the tests under a core application without a GUI, so no widget can be created here. The moc
// output is included afterwards because the class with Q_OBJECT is declared in a source file, not
// a header.
QTEST_GUILESS_MAIN(TestObjectBaseTemplate)
#include "tst_objectbasetemplate.moc"
