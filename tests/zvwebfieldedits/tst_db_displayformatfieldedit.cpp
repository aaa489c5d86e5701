// The view format editor ("viewFormat"): loading a stored format chooses
// its preset and shows the format, reading gives "<caption>#<format>" (null
// for "Не выбран"), the entry is editable for the custom presets only, a
// caption that names no preset falls back to "Не выбран", and read-only.
#include "fieldeditpluginsenv.h"
#include "webtestutil.h"

#include "displayformatfieldedit.h"

#include "advancedlineedit.h"
#include "dbutils.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

FieldInfo formatField(bool editable = true)
{
    FieldInfo info = zvfieldeditstest::field(QStringLiteral("viewFormat"), text("ФорматОтображения"));
    info.editable = editable;
    return info;
}

} // namespace

class DbDisplayFormatFieldEditTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QWidget *host = nullptr;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvwebtest::openDemoWithHost(m_db, new DisplayFormatFieldEditCreator(), QSize(400, 60), false, false,
                                             &host, &error),
                 qPrintable(error));
    }

    void cleanupTestCase() { zvwebtest::closeDemo(host); }

    void pluginFile()
    {
        QCOMPARE(zvfieldeditplugintest::checkPluginFile(QStringLiteral(ZV_PLUGIN_FILE),
                                                        QStringLiteral("DisplayFormatFieldEditCreator"),
                                                        QStringLiteral("viewFormat"), formatField(),
                                                        QStringLiteral("DisplayFormatFieldEdit")),
                 QString());
        // The platform's base type of that name reaches the editor through
        // the registry.
        FieldEdit *made = FieldEditCreator::createFieldEdit(formatField(), nullptr, host);
        QVERIFY(qobject_cast<DisplayFormatFieldEdit *>(made));
        delete made;
    }

    // Stored text -> chosen preset, entry text and state, value read back.
    void loadAndRead_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("entryEditable");
        QTest::addColumn<QVariant>("read");
        QTest::newRow("money") << QVariant(text("Денежный#0,0[.]00 $")) << 2 << "0,0[.]00 $" << false
                               << QVariant(text("Денежный#0,0[.]00 $"));
        QTest::newRow("time") << QVariant(text("Время#00:00:00")) << 3 << "00:00:00" << false
                              << QVariant(text("Время#00:00:00"));
        // A preset's caption with another format reads back as stored while
        // the choice is left alone (read as the preset's, an untouched save
        // changed the stored format).
        QTest::newRow("preset with another format keeps the stored one") << QVariant(text("Числовой#0.0000")) << 1
                                                                         << "0.0000" << false
                                                                         << QVariant(text("Числовой#0.0000"));
        QTest::newRow("custom") << QVariant(text("Пользовательский#0,0.[000]")) << 4 << "0,0.[000]" << true
                                << QVariant(text("Пользовательский#0,0.[000]"));
        QTest::newRow("own formatting") << QVariant(text("Без Numeral.js#0")) << 5 << "0" << true
                                        << QVariant(text("Без Numeral.js#0"));
        QTest::newRow("format with #") << QVariant(text("Пользовательский#0#0")) << 4 << "0#0" << true
                                       << QVariant(text("Пользовательский#0#0"));
        QTest::newRow("caption alone") << QVariant(text("Время")) << 3 << "00:00:00" << false
                                       << QVariant(text("Время#00:00:00"));
        // A caption that names no preset shows "Не выбран" but reads back
        // as stored while the choice is left alone.
        QTest::newRow("unknown caption") << QVariant(text("Проценты#0%")) << 0 << "0%" << false
                                         << QVariant(text("Проценты#0%"));
        QTest::newRow("null") << QVariant() << 0 << "" << false << QVariant();
        QTest::newRow("case differs") << QVariant(text("денежный#0")) << 0 << "0" << false
                                      << QVariant(text("денежный#0"));
    }

    void loadAndRead()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, index);
        QFETCH(QString, entry);
        QFETCH(bool, entryEditable);
        QFETCH(QVariant, read);
        DisplayFormatFieldEdit edit(formatField(), nullptr, host);
        // Start from another preset so that every load changes the list.
        edit.presetList()->setCurrentIndex(1);
        FieldInfo value = formatField();
        value.currentValue = stored;
        edit.setField(value);
        QCOMPARE(edit.presetList()->currentIndex(), index);
        QCOMPARE(edit.formatEntry()->text(), entry);
        QCOMPARE(!edit.formatEntry()->isReadOnly(), entryEditable);
        const FieldInfo back = edit.getField();
        QCOMPARE(back.currentValue.isNull(), read.isNull());
        QCOMPARE(back.currentValue.toString(), read.toString());
        QCOMPARE(back.currentView, edit.presetList()->currentText());
    }

    // Choosing presets by hand: the entry follows; a typed custom format is
    // read; the list's change reaches a connected receiver.
    void choosingByHand()
    {
        DisplayFormatFieldEdit edit(formatField(), nullptr, host);
        QCOMPARE(edit.presetList()->count(), DisplayFormatFieldEdit::presets().size());
        QVERIFY(edit.getField().currentValue.isNull());
        QCOMPARE(edit.getField().currentView, text("Не выбран"));
        QSignalSpy spy(edit.presetList(), SIGNAL(currentIndexChanged(QString)));
        edit.presetList()->setCurrentIndex(4);
        QVERIFY(!edit.formatEntry()->isReadOnly());
        QCOMPARE(edit.formatEntry()->text(), QString());
        edit.formatEntry()->setText(QStringLiteral("0.0"));
        QCOMPARE(edit.getValue().toString(), text("Пользовательский#0.0"));
        edit.presetList()->setCurrentIndex(2);
        QVERIFY(edit.formatEntry()->isReadOnly());
        QCOMPARE(edit.getValue().toString(), text("Денежный#0,0[.]00 $"));
        QCOMPARE(spy.count(), 2);
    }

    // A stored format whose caption names no preset, or a preset's caption
    // with another format, is kept only until the choice changes: a preset
    // chosen gives that preset, "Не выбран" chosen again gives no format,
    // and a later load of a known format forgets it.
    void unknownCaptionKeptUntilTheChoiceChanges_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("unknown caption") << text("Проценты#0%");
        QTest::newRow("preset's caption, another format") << text("Числовой#0.0000");
    }

    void unknownCaptionKeptUntilTheChoiceChanges()
    {
        QFETCH(QString, stored);
        DisplayFormatFieldEdit edit(formatField(), nullptr, host);
        FieldInfo value = formatField();
        value.currentValue = stored;
        edit.setField(value);
        QCOMPARE(edit.getValue().toString(), stored);
        edit.presetList()->setCurrentIndex(3);
        QCOMPARE(edit.getValue().toString(), text("Время#00:00:00"));
        edit.presetList()->setCurrentIndex(1);
        QCOMPARE(edit.getValue().toString(), text("Числовой#0.00"));
        edit.presetList()->setCurrentIndex(0);
        QVERIFY(edit.getValue().isNull());

        edit.setField(value);
        QCOMPARE(edit.getValue().toString(), stored);
        value.currentValue = text("Время#00:00:00");
        edit.setField(value);
        QCOMPARE(edit.getValue().toString(), text("Время#00:00:00"));
        value.currentValue = QVariant();
        edit.setField(value);
        QVERIFY(edit.getValue().isNull());
    }

    // Not editable: list disabled, entry read-only; setReadOnly(false)
    // enables the list, and the entry only for a custom preset
    // (writableEntryOnlyForACustomPreset).
    void readOnly()
    {
        DisplayFormatFieldEdit edit(formatField(false), nullptr, host);
        QVERIFY(!edit.presetList()->isEnabled());
        QVERIFY(edit.formatEntry()->isReadOnly());
        edit.setReadOnly(false);
        QVERIFY(edit.presetList()->isEnabled());
        QVERIFY(edit.formatEntry()->isReadOnly());
        edit.presetList()->setCurrentIndex(4);
        QVERIFY(!edit.formatEntry()->isReadOnly());
        edit.setReadOnly(true);
        QVERIFY(!edit.presetList()->isEnabled());
        QVERIFY(edit.formatEntry()->isReadOnly());
    }

    // Made writable again by its form (a field frame passes its read-only
    // state on), the entry opens only for a custom preset: text typed into
    // it beside another preset is not what the field reads, so the format
    // the user typed was dropped without a word.
    void writableEntryOnlyForACustomPreset_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("writable");
        QTest::newRow("not chosen") << QString() << false;
        QTest::newRow("number") << text("Числовой#0.00") << false;
        QTest::newRow("money") << text("Денежный#0,0[.]00 $") << false;
        QTest::newRow("custom") << text("Пользовательский#0,0.[000]") << true;
        QTest::newRow("own formatting") << text("Без Numeral.js#0") << true;
    }
    void writableEntryOnlyForACustomPreset()
    {
        QFETCH(QString, stored);
        QFETCH(bool, writable);
        DisplayFormatFieldEdit edit(formatField(), nullptr, host);
        FieldInfo value = formatField();
        value.currentValue = stored.isEmpty() ? QVariant() : QVariant(stored);
        edit.setField(value);
        edit.setReadOnly(true);
        edit.setReadOnly(false);
        QCOMPARE(!edit.formatEntry()->isReadOnly(), writable);
        if (writable) {
            edit.formatEntry()->setText(QStringLiteral("0.0"));
            QCOMPARE(edit.getValue().toString(), edit.presetList()->currentText() + QStringLiteral("#0.0"));
        }
    }

    // A custom format loaded into a read-only editor (a field that is not
    // editable, or one made read-only by its form) shows its preset with the
    // entry still closed: typing there would change the value on a form
    // that offers no editing. Made writable, the custom entry opens again.
    void readOnlyKeepsACustomFormatClosed_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("stored");
        QTest::newRow("not editable, custom") << false << text("Пользовательский#0,0.[000]");
        QTest::newRow("not editable, own formatting") << false << text("Без Numeral.js#0");
        QTest::newRow("made read-only, custom") << true << text("Пользовательский#0,0.[000]");
        QTest::newRow("made read-only, own formatting") << true << text("Без Numeral.js#0");
    }
    void readOnlyKeepsACustomFormatClosed()
    {
        QFETCH(bool, editable);
        QFETCH(QString, stored);
        DisplayFormatFieldEdit edit(formatField(editable), nullptr, host);
        edit.setReadOnly(true);
        FieldInfo value = formatField(editable);
        value.currentValue = stored;
        edit.setField(value);
        QCOMPARE(edit.getValue().toString(), stored);
        QVERIFY(edit.formatEntry()->isReadOnly());
        edit.setReadOnly(false);
        edit.presetList()->setCurrentIndex(1);
        edit.presetList()->setCurrentIndex(4);
        QVERIFY(!edit.formatEntry()->isReadOnly());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    DbDisplayFormatFieldEditTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_displayformatfieldedit.moc"
