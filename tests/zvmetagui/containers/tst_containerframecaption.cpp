/*
 * Checks that a frame's caption fills its placeholders from the form's field editors and follows
 * them as they change. A small host widget, registered as a form class, hands out editors from a
 * static list, so a test fills that list first, then builds the form, and empties the list after
 * the form is deleted. The editors carry their texts as plain members, and the tests emit the
 * refresh and change signals by hand. The resulting label text is compared as exact markup.
 */
#include "containersenv.h"

#include "containers/baseframe.h"
#include "objectguihelper/objectguihelper.h"

#include "fieldinfo.h"

#include <QtTest>

using namespace zvcontainerstest;

// A stand-in for a field editor: the frame reaches editors by these names.
class StandInFieldEdit : public QObject
{
    Q_OBJECT

public:
    StandInFieldEdit(const QString &alias, const QString &editType, QObject *checker)
        : changesChecker(checker)
    {
        field.fieldMetaAlias = alias;
        field.fieldType.editType = editType;
    }

    // Assigning value or view emits nothing. A test that changes them has to emit fieldRefreshed,
    // or the checker's changed, before it expects a new caption.
    QVariant value;
    QString view;
    // QObject::receivers is protected, so the count can only be offered from inside the class.
    int listeners() const { return receivers(SIGNAL(fieldRefreshed())); }

signals:
    void fieldRefreshed();

public slots:
    // The getters are slots so that they can be invoked by name through the meta-object, without
    // the caller knowing this class.
    FieldInfo getField() const { return field; }
    QVariant getValue() const { return value; }
    QString getView() const { return view; }
    QObject *getChangesChecker() const { return changesChecker; }

private:
    FieldInfo field;
    QObject *changesChecker = nullptr;
};

// The changes checker's signal as the frame connects to it.
class StandInChecker : public QObject
{
    Q_OBJECT

public:
    int listeners() const { return receivers(SIGNAL(changed(bool, QString, QString))); }

signals:
    void changed(bool haveChanges, QString tableMetaAlias, QString fieldMetaAlias);
};

// A form root that answers its field editors.
class FieldHost : public ObjectWidget
{
    Q_OBJECT

public:
    // The frame exists before the properties are set, so getWidget has a widget to return from
    // that point on.
    explicit FieldHost(const ObjectPropertyList &properties)
    {
        frame = new QFrame();
        setProperties(properties);
    }
    ~FieldHost() override
    {
        FieldHost::destructWidget();
    }

    // Hosts are created from properties alone, so the editors reach them through this static list.
    // It holds plain pointers to locals of the running test and owns nothing.
    static QList<QObject *> editors;

public slots:
    QWidget *getWidget() const override { return frame.data(); }
    bool isCanAddChild() const override { return true; }
    QList<FieldEditPointer> getFieldEdits() const override { return editors; }
    // May run more than once, by a direct call and again from the destructor: the frame pointer is
    // cleared, so the second run skips the deletion. deleteLater leaves the frame alive until the
    // event loop gets to it.
    void destructWidget() override
    {
        ObjectWidget::destructWidget();
        if (frame)
            frame->deleteLater();
        frame = nullptr;
    }

private:
    QPointer<QFrame> frame;
};

QList<QObject *> FieldHost::editors;

namespace {

class FieldHostCreator : public ObjectWidgetCreator
{
public:
    // This name is what the class attribute of the test forms refers to.
    FieldHostCreator() { objectClass = QStringLiteral("fieldHost"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new FieldHost(properties); }
};

// Builds the markup expected around a filled-in value. The text goes in unescaped, so a caller
// expecting a bracket passes it as &lt; already.
QString grey(const QString &text)
{
    return QStringLiteral("<font color=\"#787878\">%1</font>").arg(text);
}

} // namespace

class TestContainerFrameCaption : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void captionShowsAndFollowsTheFields();
    void fieldTextsShowAsTheyAre_data();
    void fieldTextsShowAsTheyAre();
};

void TestContainerFrameCaption::initTestCase()
{
    initGlobals();
    // Has to come before the first buildForm, since each form here has a fieldHost as its root.
    ObjectWidgetCreator::addObjectWidgetCreator(new FieldHostCreator());
}

void TestContainerFrameCaption::captionShowsAndFollowsTheFields()
{
    StandInChecker checker;
    StandInFieldEdit number(QStringLiteral("Номер"), QStringLiteral("string"), &checker);
    StandInFieldEdit paid(QStringLiteral("Оплачен"), QStringLiteral("bool"), &checker);
    number.view = QStringLiteral("17");
    paid.value = true;
    paid.view = QStringLiteral("Да");
    // The list is filled before the form is built, because the first caption is expected to show
    // the fields already.
    FieldHost::editors = {&number, &paid};

    // A placeholder is a field alias between @ signs, with its default after #. For a bool field
    // the first section is the false text and the second the true text: paid.value is true, so
    // "оплачен" shows and the view "Да" is not used.
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"fieldHost\" name=\"form\">"
                                                  "<widget class=\"baseFrame\" name=\"frame\">")
                                   + prop("frameCaption", "Заказ @Номер#б/н@, @Оплачен#не оплачен#оплачен@, @Склад#—@")
                                   + QStringLiteral("</widget></widget>"));
    QVERIFY(form);
    auto *frame = child<BaseFrame>(form, "frame");
    QLabel *label = frame->getMainLabel();
    // The view text of a field, the true section of a bool field whatever
    // its view, and the default text of a field no editor has.
    QCOMPARE(label->text(), QStringLiteral("Заказ ") + grey("17") + ", " + grey("оплачен") + ", " + grey("—"));
    showAndSave(frame->getWidget(), QSize(420, 60), QStringLiteral("containers-frame-caption"));

    // A refreshed field updates the caption; an empty view shows the default.
    number.view.clear();
    // The view is empty now, so the section after # is shown: "17" gives way to "б/н".
    emit number.fieldRefreshed();
    QCOMPARE(label->text(), QStringLiteral("Заказ ") + grey("б/н") + ", " + grey("оплачен") + ", " + grey("—"));
    // A change reported by the changes checker updates it too.
    paid.value = false;
    emit checker.changed(true, QString(), QStringLiteral("Оплачен"));
    QCOMPARE(label->text(), QStringLiteral("Заказ ") + grey("б/н") + ", " + grey("не оплачен") + ", " + grey("—"));
    // Refreshing the caption often keeps one connection per editor.
    for (int i = 0; i < 3; ++i)
        frame->showFrameCaption();
    // Both editors answer the same checker, yet one connection to it is expected, not two. The
    // count also covers the updates made by the signals above, not just the loop.
    QCOMPARE(number.listeners(), 1);
    QCOMPARE(checker.listeners(), 1);
    // The form goes first, while the editors it is connected to still exist; they are locals and
    // end with this function.
    objectGuiHelper->deleteObject(form);
    FieldHost::editors.clear();
}

// Each row gives the views of two fields and the full caption expected from them. The values hold
// characters that mean something in a caption or in markup.
void TestContainerFrameCaption::fieldTextsShowAsTheyAre_data()
{
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // A mail address holds "@": the name after it still shows.
    QTest::newRow("mail address") << "ivan@mail.ru" << "Иван"
                                  << "Контакт " + grey("ivan@mail.ru") + " (" + grey("Иван") + ")";
    // A value that looks like a placeholder is a value, not a placeholder.
    QTest::newRow("placeholder-like value") << "@Имя#x@" << "Иван"
                                            << "Контакт " + grey("@Имя#x@") + " (" + grey("Иван") + ")";
    // The caption is markup; a value's brackets and ampersands are text.
    QTest::newRow("markup in a value") << "" << "Иван <Грозный> & Co"
                                       << "Контакт " + grey("нет") + " (" + grey("Иван &lt;Грозный&gt; &amp; Co") + ")";
    // Filling the caption in several passes would break this row: the @ that ends the first value
    // and the @ that starts the second would enclose what looks like a placeholder.
    QTest::newRow("lone @ in a value") << "a@" << "@b"
                                       << "Контакт " + grey("a@") + " (" + grey("@b") + ")";
}

// Both fields are of type string, so their views are shown. In the markup row the mail view is
// empty and its default "нет" takes the place.
void TestContainerFrameCaption::fieldTextsShowAsTheyAre()
{
    QFETCH(QString, mail);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    StandInChecker checker;
    StandInFieldEdit mailEdit(QStringLiteral("Почта"), QStringLiteral("string"), &checker);
    StandInFieldEdit nameEdit(QStringLiteral("Имя"), QStringLiteral("string"), &checker);
    mailEdit.view = mail;
    nameEdit.view = name;
    FieldHost::editors = {&mailEdit, &nameEdit};
    ObjectWidget *form = buildForm(QStringLiteral("<widget class=\"fieldHost\" name=\"form\">"
                                                  "<widget class=\"baseFrame\" name=\"frame\">")
                                   + prop("frameCaption", "Контакт @Почта#нет@ (@Имя#—@)")
                                   + QStringLiteral("</widget></widget>"));
    QVERIFY(form);
    auto *frame = child<BaseFrame>(form, "frame");
    QCOMPARE(frame->getMainLabel()->text(), shown);
    objectGuiHelper->deleteObject(form);
    FieldHost::editors.clear();
}

QTEST_MAIN(TestContainerFrameCaption)
#include "tst_containerframecaption.moc"
