// The dictionary-link editor without a database: its properties, the
// button letters of its edit format, a line edit handed in, an empty field,
// and the mark-up of matches in the pop-up list.
#include "fieldeditsenv.h"

#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldeditcreator.h"

#include "guihelper.h"

#include <QSignalSpy>
#include <QtTest>

// Checks the dictionary-link editor by creating it through FieldEditCreator, driving it with
// addProperty() and reading the outcome from its line edit, buttons and signals. initTestCase()
// sets up the globals before the other slots run, and Qt Test feeds each slot the rows of the
// function with the same name plus _data. Tests delete the editors they create, so m_host carries
// nothing from one to the next. The mark-up test calls a free function and needs no editor.
class FieldEditDictPropsTest : public QObject
{
    Q_OBJECT

private:
    QWidget m_host;

    FieldDictTextEdit *make(const QVariantMap &extra = QVariantMap())
    {
        QVariantMap properties{{QStringLiteral("ltp"), QStringLiteral("dataFor_test")},
                               {QStringLiteral("lfma"), QStringLiteral("Наименование")}};
        // Extras go in after the defaults, and insert() replaces an existing key, so a test can
        // override "ltp" or "lfma" as well as add keys.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            properties.insert(it.key(), it.value());
        return qobject_cast<FieldDictTextEdit *>(FieldEditCreator::createFieldEdit(
            zvfieldeditstest::field(QStringLiteral("link"), QStringLiteral("Ссылка"), properties), nullptr, &m_host));
    }

    // A null button counts as hidden. The class never shows m_host, and QWidget::isVisible() is
    // false under a hidden parent, so the helper is asked instead.
    static bool shown(QToolButton *button) { return button && guiHelper->isWidgetVisible(button); }

private slots:
    void initTestCase() { zvfieldeditstest::initGlobals(); }

    void additionalSelectionPlaceholders()
    {
        // With both keys given, "lasm" wins: "T.a = 1" never reaches the line edit, and the
        // placeholder stays as written until objectId is known.
        FieldDictTextEdit *edit = make({{QStringLiteral("las"), QStringLiteral("T.a = 1")},
                                        {QStringLiteral("lasm"), QStringLiteral("T.owner = @objectId@")}});
        AdvancedLineEdit *line = edit->getLineEdit();
        QCOMPARE(line->property("additionalSelection").toString(), QStringLiteral("T.owner = @objectId@"));
        edit->addProperty(QStringLiteral("objectId"), 42);
        QCOMPARE(line->property("additionalSelection").toString(), QStringLiteral("T.owner = 42"));
        // The reset brings the placeholder back after 42 replaced it, so the template has to
        // outlive the substitution.
        edit->addProperty(QStringLiteral("resetAdditionalSelection"), QVariant());
        QCOMPARE(line->property("additionalSelection").toString(), QStringLiteral("T.owner = @objectId@"));
        delete edit;

        // With neither key the condition is "TRUE", not an empty text.
        FieldDictTextEdit *plain = make();
        QCOMPARE(plain->getLineEdit()->property("additionalSelection").toString(), QStringLiteral("TRUE"));
        delete plain;
    }

    void currentObjectIdZeroStillReportsTheChoice()
    {
        FieldDictTextEdit *edit = make();
        // valueSelected is overloaded; the signature in SIGNAL() picks the overload. Both spies
        // must exist before addProperty(), which emits at once.
        QSignalSpy plain(edit, SIGNAL(valueSelected()));
        QSignalSpy detailed(edit, SIGNAL(valueSelected(QVariantMap)));
        edit->addProperty(QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(0));
        QCOMPARE(plain.count(), 1);
        QCOMPARE(detailed.count(), 1);
        QCOMPARE(detailed.first().first().toMap().value(QStringLiteral("newItemId")).toULongLong(), 0ULL);
        QCOMPARE(edit->getLineEdit()->text(), QString());
        // forMetaData only switches on: the later false leaves it set.
        edit->addProperty(QStringLiteral("forMetaData"), true);
        edit->addProperty(QStringLiteral("forMetaData"), false);
        QVERIFY(edit->isForMetaData());
        delete edit;
    }

    void buttonLettersOfTheEditFormat_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<bool>("typing");
        // show list, select, add, view, clear
        QTest::newRow("none") << "" << "11011" << true;
        // A format without button letters hides all five buttons and blocks typing, unlike a
        // missing format, which gives the default 11011.
        QTest::newRow("only a limit") << "#50" << "00000" << false;
        QTest::newRow("Cyrillic letters") << "срп" << "11010" << true;
        QTest::newRow("Latin word") << "CLEARVIEW" << "11111" << true;
    }

    void buttonLettersOfTheEditFormat()
    {
        QFETCH(QString, letters);
        QFETCH(QString, buttons);
        QFETCH(bool, typing);
        // For the empty row "ve" is left out altogether, so that row tests the defaults.
        FieldDictTextEdit *edit = make(letters.isEmpty() ? QVariantMap() : QVariantMap{{QStringLiteral("ve"), letters}});
        AdvancedLineEdit *line = edit->getLineEdit();
        QString actual;
        // The order must follow the digits of the "buttons" column; the edit button is the one
        // called select there.
        for (QToolButton *button : {guiHelper->getShowListButton(line), guiHelper->getEditButton(line),
                                    guiHelper->getAddButton(line), guiHelper->getViewButton(line),
                                    guiHelper->getClearButton(line)})
            actual += shown(button) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(actual, buttons);
        QCOMPARE(!line->isReadOnly(), typing);
        delete edit;
    }

    void handedInLineEditStaysWithItsOwner()
    {
        QWidget owner;
        auto *line = new AdvancedLineEdit(&owner);
        // QPointer turns null once the line edit is destroyed, so it can be tested after the
        // editor is gone.
        QPointer<AdvancedLineEdit> guard(line);
        auto *edit = qobject_cast<FieldDictTextEdit *>(FieldEditCreator::createFieldEdit(
            zvfieldeditstest::field(QStringLiteral("link"), QStringLiteral("Ссылка"),
                                    {{QStringLiteral("ltp"), QStringLiteral("dataFor_test")}}),
            nullptr, line));
        QVERIFY(edit);
        QVERIFY(edit->isAdoptedWidget());
        QCOMPARE(edit->getLineEdit(), line);
        delete edit;
        // Runs pending deleteLater() calls now; otherwise a line edit merely scheduled for
        // deletion would still pass the check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard);
        QCOMPARE(line->parentWidget(), &owner);
    }

    void emptyFieldShowsALabel()
    {
        // A default FieldInfo goes straight to construct(), and the resulting widget is a QLabel
        // in place of the line edit.
        FieldDictTextEdit *edit = qobject_cast<FieldDictTextEdit *>(
            FieldEditCreator::getFieldEditCreator(QStringLiteral("link"))->construct(FieldInfo(), nullptr, &m_host));
        auto *label = qobject_cast<QLabel *>(edit->widget());
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Пустое поле"));
        delete edit;
    }

    void matchesAreMarkedInEscapedText_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marked");
        // The double blank becomes one, and "ив" matches "Ив" regardless of case while the
        // original capital is kept.
        QTest::newRow("blanks simplified, every match") << "Иванов  Иван" << "ив" << "<b>Ив</b>анов <b>Ив</b>ан";
        QTest::newRow("markup shown as text") << "a<b>x</b>" << "x" << "a&lt;b&gt;<b>x</b>&lt;/b&gt;";
        // An empty search text marks nothing, yet the ampersand is still escaped.
        QTest::newRow("no search text") << "A & B" << "" << "A &amp; B";
    }

    void matchesAreMarkedInEscapedText()
    {
        QFETCH(QString, view);
        QFETCH(QString, text);
        QFETCH(QString, marked);
        QCOMPARE(markSearchText(view, text), marked);
    }
};

QTEST_MAIN(FieldEditDictPropsTest)
#include "tst_fieldeditdictprops.moc"
