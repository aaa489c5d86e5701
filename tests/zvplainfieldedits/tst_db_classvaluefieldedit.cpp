// The classifier value editor ("link.СПК_*") on the demo database: the
// classifiers offered from the catalogue (groups never; with several
// aliases only those kept among the positions; with one alias that one
// whatever its table), a position's classifier chosen and checked when the
// value is loaded, the inner link editor giving the value, choosing another
// classifier clearing it, aliases passed as quoted literals, and the message
// when nothing is offered.
#include "actingusertestenv.h"
#include "fieldeditpluginsenv.h"

#include "classvaluefieldedit.h"

#include "businesslogichelper.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objecttemplatehelper.h"
#include "projectsettings.h"
#include "securityhelper.h"
#include "translator.h"
#include "usersettings.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

const char fixtureSql[] =
    "INSERT INTO s_content.dict_classifiers (id, name, metaview, data_table_alias, is_group) VALUES "
    "(901, 'ОКВЭД', 'ПозицииКлассификаторов', 'ПозицииКлассификаторов', false), "
    "(902, 'ОКОПФ', 'Склады', 'ПозицииКлассификаторов', false), "
    "(903, 'Группа классификаторов', 'ПозицииКлассификаторов', 'ПозицииКлассификаторов', true), "
    "(904, 'Собственный', 'Склады', 'Склады', false);"
    "INSERT INTO s_content.location_classifiers (id, id_classifier, position_code, name) VALUES "
    "(901, 901, '01', 'Растениеводство');";

QStringList texts(const QList<QAction *> &actions, bool checkedOnly = false)
{
    QStringList list;
    for (QAction *action : actions)
        if (!checkedOnly || action->isChecked())
            list << action->text();
    return list;
}

} // namespace

class DbClassValueFieldEditTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QWidget m_host;

    std::unique_ptr<ClassValueFieldEdit> makeEdit(const QString &view, bool editable = true)
    {
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("link"), QStringLiteral("СПК_Вид"));
        info.currentView = view;
        info.editable = editable;
        FieldEdit *edit = FieldEditCreator::createFieldEdit(info, nullptr, &m_host);
        return std::unique_ptr<ClassValueFieldEdit>(qobject_cast<ClassValueFieldEdit *>(edit));
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvfieldeditplugintest::openDemo(m_db, {new ClassValueFieldEditCreator()}, fixtureSql, &error),
                 qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        objectDataHelper->init();
        if (!objectTemplateHelper)
            createObjectTemplateHelper();
        if (!businessLogicHelper)
            createBusinessLogicHelper();
        zvtest::actAsTheAdministrator(false);
        globalUserSettings.prepareCache();
        objectDataHelper->prepareCache();
        businessLogicHelper->init();
    }

    void pluginFileServesTheField()
    {
        const QString failure = zvfieldeditplugintest::checkPluginFile(
            QStringLiteral(ZV_PLUGIN_FILE), QStringLiteral("ClassValueFieldEditCreator"), QStringLiteral("link.СПК_*"),
            zvfieldeditstest::field(QStringLiteral("link"), QStringLiteral("СПК_Вид")),
            QStringLiteral("ClassValueFieldEdit"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void offeredClassifiers_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<bool>("chooseShown");
        QTest::newRow("two aliases") << "Вид;ПозицииКлассификаторов,Склады;" << QStringList{"ОКВЭД", "ОКОПФ"} << true;
        QTest::newRow("one alias, any table") << "Вид;Склады" << QStringList{"ОКОПФ", "Собственный"} << true;
        QTest::newRow("one classifier") << "Вид;ПозицииКлассификаторов" << QStringList{"ОКВЭД"} << false;
        QTest::newRow("a quote in the alias") << "Вид;Склады'),('x" << QStringList() << false;
    }

    void offeredClassifiers()
    {
        QFETCH(QString, view);
        QFETCH(QStringList, offered);
        QFETCH(bool, chooseShown);
        auto edit = makeEdit(view);
        QVERIFY(edit);
        QCOMPARE(texts(edit->getActions()), offered);
        QCOMPARE(!edit->getChooseButton()->isHidden(), chooseShown);
        QCOMPARE(!edit->getMessageLabel()->isHidden(), offered.isEmpty());
    }

    // Without a list the whole catalogue is read: every classifier kept among
    // the positions (the demo's own among them), never a group, never one
    // kept in a table of its own.
    void noListOffersThePositionsClassifiers()
    {
        auto edit = makeEdit(QStringLiteral("Вид"));
        const QStringList offered = texts(edit->getActions());
        QVERIFY2(offered.contains(QStringLiteral("ОКВЭД")) && offered.contains(QStringLiteral("ОКОПФ")),
                 qPrintable(offered.join(QLatin1Char(','))));
        QVERIFY(!offered.contains(QStringLiteral("Группа классификаторов")));
        QVERIFY(!offered.contains(QStringLiteral("Собственный")));
        QVERIFY(!edit->getChooseButton()->isHidden());
    }

    void loadedPositionChoosesItsClassifier()
    {
        auto edit = makeEdit(QStringLiteral("Вид;ПозицииКлассификаторов,Склады"));
        zvfieldeditstest::showValue(edit.get(), QVariant::fromValue<quint64>(901));
        QCOMPARE(edit->getCurrentClassifier(), QStringLiteral("ПозицииКлассификаторов"));
        QCOMPARE(texts(edit->getActions(), true), QStringList{"ОКВЭД"});
        QCOMPARE(edit->getChooseButton()->toolTip(), QStringLiteral("ОКВЭД"));
        QVERIFY(edit->getInnerFieldEdit());
        QCOMPARE(edit->getValue().toULongLong(), quint64(901));
        QVERIFY(edit->widgets().size() > 4);

        // Another classifier: the value goes, the inner editor is made anew.
        FieldEdit *before = edit->getInnerFieldEdit();
        QAction *other = edit->getActions().at(1);
        other->trigger();
        QCOMPARE(edit->getCurrentClassifier(), QStringLiteral("Склады"));
        QCOMPARE(texts(edit->getActions(), true), QStringList{"ОКОПФ"});
        QVERIFY(edit->getInnerFieldEdit());
        QVERIFY(edit->getInnerFieldEdit() != before);
        QCOMPARE(edit->getValue().toULongLong(), quint64(0));
        // The checked entry again changes nothing.
        FieldEdit *now = edit->getInnerFieldEdit();
        other->trigger();
        QCOMPARE(edit->getInnerFieldEdit(), now);
    }

    // A list given later rebuilds the menu: with something to choose the
    // button comes back (it was hidden for the single classifier), with
    // nothing it goes again and the message shows.
    void laterListRebuildsTheChoice()
    {
        auto edit = makeEdit(QStringLiteral("Вид;ПозицииКлассификаторов"));
        QVERIFY(edit->getChooseButton()->isHidden());
        edit->setClassifiers({QStringLiteral("ПозицииКлассификаторов"), QStringLiteral("Склады")});
        QCOMPARE(texts(edit->getActions()), (QStringList{"ОКВЭД", "ОКОПФ"}));
        QVERIFY(!edit->getChooseButton()->isHidden());
        QVERIFY(edit->getMessageLabel()->isHidden());
        edit->setClassifiers({QStringLiteral("Нет такого")});
        QVERIFY(edit->getChooseButton()->isHidden());
        QVERIFY(!edit->getMessageLabel()->isHidden());
        // A field that is not editable never shows it.
        auto fixed = makeEdit(QStringLiteral("Вид;ПозицииКлассификаторов"), false);
        fixed->setClassifiers({QStringLiteral("ПозицииКлассификаторов"), QStringLiteral("Склады")});
        QVERIFY(fixed->getChooseButton()->isHidden());
    }

    void readOnly()
    {
        auto edit = makeEdit(QStringLiteral("Вид;ПозицииКлассификаторов,Склады"));
        zvfieldeditstest::showValue(edit.get(), QVariant::fromValue<quint64>(901));
        edit->setReadOnly(true);
        QVERIFY(!edit->getChooseButton()->isEnabled());
        QVERIFY(edit->getInnerFieldEdit()->getReadOnly());
        auto fixed = makeEdit(QStringLiteral("Вид;ПозицииКлассификаторов,Склады"), false);
        QVERIFY(fixed->getChooseButton()->isHidden());
        QVERIFY(!fixed->getChooseButton()->isEnabled());
    }
};

QTEST_MAIN(DbClassValueFieldEditTest)
#include "tst_db_classvaluefieldedit.moc"
