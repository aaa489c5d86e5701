// The property list plug-in offscreen: a list of field descriptions handed
// over (as a list and as JSON), edited in the property editor and saved
// there, read back edited with the id it came with; clearing drops pending
// edits without a question; "forMetaData"; a PNG of the editor is kept.
#include "widgetpluginsenv.h"

#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldtextedit.h"
#include "hierarchicaltable.h"
#include "systemutils.h"
#include "widgets/propertieswidget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace zvwidgettest;

namespace {

// One text field for the editor. The alias also goes into fieldMetaAlias, the key that valueOf
// searches by, so aliases within one list have to differ. The edit type is "string" because retype
// works on a FieldTextEdit only.
FieldInfo field(const QString &alias, const QString &value)
{
    FieldInfo info(alias, value, value, QStringLiteral("string"));
    info.fieldMetaAlias = alias;
    info.comment = alias;
    info.fieldType.editType = QStringLiteral("string");
    info.fieldType.fieldKind = QStringLiteral("field");
    return info;
}

// Replaces a field's text in the editor without saving it: selecting everything first makes insert
// overwrite the old text instead of adding to it. The edit has to be a FieldTextEdit, as the cast
// result is used directly. A failed QVERIFY leaves this helper only, and the calling test runs on.
void retype(FieldEdit *edit, const QString &text)
{
    QVERIFY(edit);
    auto *lineEdit = qobject_cast<FieldTextEdit *>(edit)->getLineEdit();
    lineEdit->selectAll();
    lineEdit->insert(text);
    FieldEdit::prepareEdits(QList<FieldEdit *>{edit});
}

QString valueOf(const QList<FieldInfo> &fields, const QString &alias)
{
    for (const FieldInfo &f : fields) {
        if (f.fieldMetaAlias == alias)
            return f.currentValue.toString();
    }
    return QStringLiteral("<none>");
}

// The list the frame keeps, which is not the same as what the editor shows while edits are
// pending. The method is called by name through the meta-object, so the type in Q_RETURN_ARG has
// to be spelled as the method declares it.
QList<FieldInfo> fieldsOf(ObjectWidget *frame)
{
    QList<FieldInfo> fields;
    QMetaObject::invokeMethod(frame, "getPropertiesFields", Q_RETURN_ARG(QList<FieldInfo>, fields));
    return fields;
}

QString jsonOf(ObjectWidget *frame)
{
    QString json;
    QMetaObject::invokeMethod(frame, "getPropertiesFieldsJson", Q_RETURN_ARG(QString, json));
    return json;
}

} // namespace

// Each test constructs a frame of its own from the shared creator, hands it fields through methods
// invoked by name, works the editor as a user would, and compares the frame's kept list with what
// the editor shows.
class TestPropertyGridFrame : public QObject
{
    Q_OBJECT

    ObjectWidgetCreator *creator = nullptr;

    // The editor is the frame's own widget, not a child of it, so this gives null once
    // destructWidget has run.
    static PropertiesWidget *editorOf(ObjectWidget *frame) { return qobject_cast<PropertiesWidget *>(frame->getWidget()); }
    // What the running test wants done on propertiesSaved. That signal is connected by name, which
    // needs a named slot at the other end, so a lambda gets there through runHandlerOnSave.
    std::function<void()> handlerOnSave;

public slots:
    // Kept out of the private slots because QtTest runs those as tests. Without a handler set it
    // does nothing.
    void runHandlerOnSave()
    {
        if (handlerOnSave)
            handlerOnSave();
    }

private slots:
    void initTestCase()
    {
        initGlobals();
        qRegisterMetaType<QList<FieldInfo>>("QList<FieldInfo>");
        creator = loadCreator(QStringLiteral("propertygridframe"));
        // A failure in initTestCase stops the whole run, so the tests use creator without checking
        // it again.
        QVERIFY(creator);
    }

    void creatorAndProperties()
    {
        QCOMPARE(creator->getObjectClass(), QStringLiteral("propertyGridFrame"));
        QCOMPARE(creator->getObjectDescription(), QStringLiteral("Фрейм списка свойств"));
        QCOMPARE(creator->getObjectGroup(), QStringLiteral("Плагины"));
        QScopedPointer<ObjectWidget> frame(qobject_cast<ObjectWidget *>(creator->construct({})));
        QCOMPARE(frame->getObjectClassAlias(), QStringLiteral("ВиджетСвойств"));
        QVERIFY(editorOf(frame.data()));
        // Looks the property up afresh on each call, so every check sees the frame's present list
        // and not a pointer taken before setProperties. Null means it is not declared, hence the
        // check before the first use of its value.
        const auto declared = [&]() {
            for (const ObjectPropertyPointer &p : frame->getProperties()) {
                if (p->name == QLatin1String("forMetaData"))
                    return qSharedPointerObjectCast<ObjectQVariantProperty>(p);
            }
            return QSharedPointer<ObjectQVariantProperty>();
        };
        QVERIFY(declared());
        QCOMPARE(declared()->value.toBool(), false);
        frame->setProperties({value(QStringLiteral("forMetaData"), true)});
        QCOMPARE(declared()->value.toBool(), true);
        // A list without the property leaves it as it was.
        frame->setProperties({value(QStringLiteral("other"), 1)});
        QCOMPARE(declared()->value.toBool(), true);
        // destructWidget, then the destruction: the editor goes once.
        QPointer<QWidget> editor = frame->getWidget();
        frame->destructWidget();
        // No events are processed in between: outside a button click the editor is gone as soon as
        // destructWidget returns.
        QVERIFY(editor.isNull());
        QVERIFY(!frame->getWidget());
    }

    // The main road: handed over, edited, saved in the editor, read back.
    void editedListRoundTrips()
    {
        QScopedPointer<ObjectWidget> frame(qobject_cast<ObjectWidget *>(creator->construct({})));
        PropertiesWidget *editor = editorOf(frame.data());
        editor->resize(520, 260);
        editor->show();
        QSignalSpy saved(frame.data(), SIGNAL(propertiesSaved(DBSerial)));
        const QList<FieldInfo> handed{field(QStringLiteral("Наименование"), QStringLiteral("Склад")),
                                      field(QStringLiteral("Адрес"), QStringLiteral("ул. Садовая, 1"))};
        QVERIFY(QMetaObject::invokeMethod(frame.data(), "setPropertiesFields", Q_ARG(QList<FieldInfo>, handed),
                                          Q_ARG(DBSerial, DBSerial(42)), Q_ARG(QString, QStringLiteral("Основной")),
                                          Q_ARG(QString, QStringLiteral("Склад"))));
        QCOMPARE(editor->getNameLabel()->text(), QStringLiteral("Основной"));
        QVariant id;
        QMetaObject::invokeMethod(frame.data(), "getObjectId", Q_RETURN_ARG(QVariant, id));
        QCOMPARE(id.toULongLong(), 42ULL);

        retype(editor->getFieldEdit(QStringLiteral("Адрес")), QStringLiteral("пр. Мира, 7"));
        savePng(editor, QStringLiteral("propertygridframe-edited"));
        // Not saved yet: the kept list is the one handed over.
        QCOMPARE(valueOf(fieldsOf(frame.data()), QStringLiteral("Адрес")), QStringLiteral("ул. Садовая, 1"));
        QTest::mouseClick(editor->getSaveButton(), Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
        // The signal carries the id given at the handover, so a receiver knows which object was
        // saved.
        QCOMPARE(saved.at(0).at(0).value<DBSerial>(), DBSerial(42));
        const QList<FieldInfo> back = fieldsOf(frame.data());
        QCOMPARE(back.size(), 2);
        QCOMPARE(valueOf(back, QStringLiteral("Адрес")), QStringLiteral("пр. Мира, 7"));
        // The field that was not edited comes through the save with its old value.
        QCOMPARE(valueOf(back, QStringLiteral("Наименование")), QStringLiteral("Склад"));

        // JSON: a compact array, one object per field in order, and the same
        // list handed over again through JSON (id 0, no names).
        const QString json = jsonOf(frame.data());
        QVERIFY2(!json.contains(QLatin1Char('\n')), qPrintable(json));
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
        QVERIFY(document.isArray());
        QCOMPARE(document.array().size(), 2);
        QVERIFY(QMetaObject::invokeMethod(frame.data(), "setPropertiesFieldsJson", Q_ARG(QString, json)));
        QCOMPARE(valueOf(fieldsOf(frame.data()), QStringLiteral("Адрес")), QStringLiteral("пр. Мира, 7"));
        QVERIFY(editor->getFieldEdit(QStringLiteral("Адрес")));
        QCOMPARE(editor->getFieldEdit(QStringLiteral("Адрес"))->getValue().toString(), QStringLiteral("пр. Мира, 7"));
        QMetaObject::invokeMethod(frame.data(), "getObjectId", Q_RETURN_ARG(QVariant, id));
        // The id was 42 until here, so 0 shows that the JSON handover replaced it and did not just
        // leave the fields' owner as it was.
        QCOMPARE(id.toULongLong(), 0ULL);

        // Text that is no JSON hands over an empty list.
        QVERIFY(QMetaObject::invokeMethod(frame.data(), "setPropertiesFieldsJson", Q_ARG(QString, QStringLiteral("{"))));
        QVERIFY(fieldsOf(frame.data()).isEmpty());
        // An empty list is still a valid JSON array, not an empty string.
        QCOMPARE(jsonOf(frame.data()), QStringLiteral("[]"));
    }

    // A handler of propertiesSaved that deletes the frame or its editor
    // (a script closing the editor once it saved): the save button
    // outlives its own click and goes once the click has ended. Deleted at
    // once, the button's mouse release ran on freed memory.
    void aHandlerDeletingTheFrameOnSave_data()
    {
        QTest::addColumn<bool>("wholeFrame");
        QTest::newRow("frame deleted") << true;
        QTest::newRow("editor destructed") << false;
    }
    void aHandlerDeletingTheFrameOnSave()
    {
        QFETCH(bool, wholeFrame);
        // A QPointer and not a QScopedPointer, because the handler may delete the frame itself and
        // a scoped pointer would then delete it a second time.
        QPointer<ObjectWidget> frame(qobject_cast<ObjectWidget *>(creator->construct({})));
        PropertiesWidget *editor = editorOf(frame.data());
        editor->show();
        const QList<FieldInfo> one{field(QStringLiteral("Имя"), QStringLiteral("один"))};
        QVERIFY(QMetaObject::invokeMethod(frame.data(), "setPropertiesFields", Q_ARG(QList<FieldInfo>, one),
                                          Q_ARG(DBSerial, DBSerial(7)), Q_ARG(QString, QString()), Q_ARG(QString, QString())));
        retype(editor->getFieldEdit(QStringLiteral("Имя")), QStringLiteral("два"));
        QPointer<QWidget> button = editor->getSaveButton();
        // Starts as false, so the test also fails when the handler never runs.
        bool buttonOutlivedHandler = false;
        // Runs inside the button's click, while the signal is still being emitted. It holds the
        // test's locals by reference, so it is reset right after the click.
        handlerOnSave = [&]() {
            if (wholeFrame)
                delete frame.data();
            else
                frame->destructWidget();
            buttonOutlivedHandler = !button.isNull();
        };
        connect(frame.data(), SIGNAL(propertiesSaved(DBSerial)), this, SLOT(runHandlerOnSave()));
        QTest::mouseClick(button.data(), Qt::LeftButton);
        handlerOnSave = nullptr;
        QVERIFY(buttonOutlivedHandler);
        // The frame goes at once when deleted, and stays when only its editor was destructed; just
        // the button's end is put off.
        QCOMPARE(frame.isNull(), wholeFrame);
        if (frame)
            QVERIFY(!frame->getWidget());
        // Deferred deletions wait for an event loop, which the test does not enter here, so they
        // are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(button.isNull());
        // Frees the frame in the "editor destructed" case; in the other the pointer is null and
        // delete does nothing.
        delete frame.data();
    }

    void clearingDropsPendingEditsSilently()
    {
        QScopedPointer<ObjectWidget> frame(qobject_cast<ObjectWidget *>(creator->construct({})));
        PropertiesWidget *editor = editorOf(frame.data());
        editor->show();
        int asked = 0;
        // Counts the questions and answers each, so that one asked by mistake shows up as a count.
        // systemUtils outlives this test while the lambda refers to a local, so the connection is
        // cut at the end.
        const QMetaObject::Connection question = connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this,
                                                         [&asked](QString, int *result) {
                                                             ++asked;
                                                             *result = 1;
                                                         });
        QSignalSpy saved(frame.data(), SIGNAL(propertiesSaved(DBSerial)));
        const QList<FieldInfo> one{field(QStringLiteral("Имя"), QStringLiteral("один"))};
        QVERIFY(QMetaObject::invokeMethod(frame.data(), "setPropertiesFields", Q_ARG(QList<FieldInfo>, one),
                                          Q_ARG(DBSerial, DBSerial(7)), Q_ARG(QString, QString()), Q_ARG(QString, QString())));
        retype(editor->getFieldEdit(QStringLiteral("Имя")), QStringLiteral("изменено"));
        QVERIFY(QMetaObject::invokeMethod(frame.data(), "clearPropertiesFields"));
        // Neither asked about nor saved: the pending "изменено" is dropped, and the kept list ends
        // up empty too.
        QCOMPARE(asked, 0);
        QCOMPARE(saved.count(), 0);
        QVERIFY(fieldsOf(frame.data()).isEmpty());
        QCOMPARE(editor->getNameLabel()->text(), QStringLiteral("Объект не выбран"));
        disconnect(question);
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPropertyGridFrame)
#include "tst_propertygridframe.moc"
