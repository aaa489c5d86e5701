// The HTML editor ("bightml") on the real rich-text page, on an X screen of
// its own: Cyrillic text with a table goes in and comes back in design and
// in read-only mode (PNGs of both), a new value keeps the read-only mode, a
// typed edit comes back, the link script's list reaches the page's link
// dialog, and a name that could leave the scripts directory is refused.
#include "fieldeditpluginsenv.h"
#include "webtestutil.h"

#include "richhtmlfieldedit.h"
#include "webpagescript.h"

#include "basewebview.h"
#include "dbutils.h"
#include "formtestutil.h"

#include <QApplication>
#include <QRegularExpression>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

using zvwebfieldedit::WaitEnd;
using zvwebtest::pageValue;
using zvwebtest::waitForPageValue;

namespace {

FieldInfo htmlField(const QString &settings = QString(), bool editable = true)
{
    QVariantMap properties;
    if (!settings.isEmpty())
        properties.insert(QStringLiteral("ve"), settings);
    FieldInfo info = zvfieldeditstest::field(QStringLiteral("bightml"), QStringLiteral("Описание"), properties);
    info.editable = editable;
    return info;
}

const char sampleHtml[] =
    "<h2>Поставка №5</h2>"
    "<p>Получено <strong>ёмкостей</strong>: «десять».</p>"
    "<table><tbody><tr><td>Товар</td><td>Количество</td></tr>"
    "<tr><td>Щётка</td><td>12</td></tr></tbody></table>";

// The page's editor content stripped of the markup TinyMCE adds by itself
// (attributes, whitespace between tags), to compare structure and text.
QString normalized(QString html)
{
    html.remove(QRegularExpression(QStringLiteral("\\s+(style|border|class|width)=\"[^\"]*\"")));
    html.replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
    return html.trimmed();
}

// Waits until the page's editor holds the text.
bool waitShown(RichHtmlFieldEdit &edit, const char *utf8)
{
    const QString expression = QStringLiteral("!!(window.fieldEditShown && tinymce.activeEditor"
                                              " && tinymce.activeEditor.getContent().indexOf('%1') >= 0)")
                                   .arg(QString::fromUtf8(utf8));
    return waitForPageValue(edit.page(), expression, true).toBool();
}

} // namespace

class DbRichHtmlFieldEditTest : public QObject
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
        QVERIFY2(zvwebtest::openDemoWithHost(m_db, new RichHtmlFieldEditCreator(), QSize(900, 560), true, true,
                                             &host, &error),
                 qPrintable(error));
    }

    void cleanupTestCase() { zvwebtest::closeDemo(host); }

    void pluginFile()
    {
        QCOMPARE(zvfieldeditplugintest::checkPluginFile(QStringLiteral(ZV_PLUGIN_FILE),
                                                        QStringLiteral("RichHtmlFieldEditCreator"),
                                                        QStringLiteral("bightml"), htmlField(),
                                                        QStringLiteral("RichHtmlFieldEdit")),
                 QString());
    }

    // Cyrillic text with a table: in and out in design mode, then in
    // read-only mode, where a new value keeps the mode.
    void roundTripInDesignAndReadOnlyModes()
    {
        RichHtmlFieldEdit edit(htmlField(), nullptr, host);
        host->layout()->addWidget(edit.widget());
        QVERIFY(edit.isBigEditor());
        QVERIFY(qobject_cast<BaseWebPage *>(edit.view()->page()));
        const QString html = QString::fromUtf8(sampleHtml);
        edit.setValue(html);
        QVERIFY(waitShown(edit, "Щётка"));
        QCOMPARE(pageValue(edit.page(), QStringLiteral("tinymce.activeEditor.mode.get()")).toString(),
                 QStringLiteral("design"));
        QCOMPARE(normalized(edit.getValue().toString()), normalized(html));
        QCOMPARE(pageValue(edit.page(), QStringLiteral("tinymce.activeEditor.getBody().querySelectorAll('td').length"))
                     .toInt(),
                 4);
        zvwebtest::settle(800);
        // The editor's own start-up commands are no edits.
        QVERIFY(!edit.hasChanges());
        zvfieldeditstest::savePng(edit.widget(), QStringLiteral("htmleditor_design"));

        edit.setReadOnly(true);
        QCOMPARE(pageValue(edit.page(), QStringLiteral("tinymce.activeEditor.mode.get()")).toString(),
                 QStringLiteral("readonly"));
        const QString second = QString::fromUtf8("<p>Только чтение: <em>проверка</em></p>") + html;
        edit.setValue(second);
        QCOMPARE(waitForPageValue(edit.page(), QStringLiteral("tinymce.activeEditor.getContent().indexOf('проверка') >= 0"),
                                  true)
                     .toBool(),
                 true);
        QCOMPARE(pageValue(edit.page(), QStringLiteral("tinymce.activeEditor.mode.get()")).toString(),
                 QStringLiteral("readonly"));
        QCOMPARE(normalized(edit.getValue().toString()), normalized(second));
        zvwebtest::settle(800);
        zvfieldeditstest::savePng(edit.widget(), QStringLiteral("htmleditor_readonly"));
    }

    // A handler that runs while the editor waits for its page (the form
    // closed by the user, a script deleting the form) may delete the
    // editor with its owner: the call returns without touching the
    // deleted editor, a read gives the value the field held.
    void deletedWhileItWaits_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("value read") << QStringLiteral("getValue");
        QTest::newRow("new value") << QStringLiteral("setValue");
        QTest::newRow("read-only set") << QStringLiteral("setReadOnly");
    }

    void deletedWhileItWaits()
    {
        QFETCH(QString, call);
        auto *owner = new QWidget(host);
        QPointer<RichHtmlFieldEdit> edit = new RichHtmlFieldEdit(htmlField(), nullptr, owner);
        edit->setValue(QStringLiteral("<p>kept</p>"));
        QVERIFY(waitShown(*edit, "kept"));
        // The page is busy for a while, so the call below waits; the owner
        // goes from that wait's event loop.
        zvwebfieldedit::runPageScript(edit->page(),
                                      QStringLiteral("var t0 = Date.now(); while (Date.now() - t0 < 1500) {}"), false);
        QTimer::singleShot(300, owner, [owner]() { delete owner; });
        QString value;
        if (call == QLatin1String("getValue"))
            value = edit->getValue().toString();
        else if (call == QLatin1String("setValue"))
            edit->setValue(QStringLiteral("<p>new</p>"));
        else
            edit->setReadOnly(true);
        QVERIFY(edit.isNull());
        if (call == QLatin1String("getValue"))
            QCOMPARE(value, QStringLiteral("<p>kept</p>"));
    }

    // A field that is not editable opens in read-only mode.
    void notEditableOpensReadOnly()
    {
        RichHtmlFieldEdit edit(htmlField(QString(), false), nullptr, host);
        QCOMPARE(waitForPageValue(edit.page(), QStringLiteral("tinymce.activeEditor && tinymce.activeEditor.initialized"
                                                              " && tinymce.activeEditor.mode.get()"),
                                  QStringLiteral("readonly"))
                     .toString(),
                 QStringLiteral("readonly"));
    }

    // Typing in design mode reports a change and the text comes back.
    void typedEditComesBack()
    {
        ChangesChecker checker;
        RichHtmlFieldEdit edit(htmlField(), &checker, host);
        host->layout()->addWidget(edit.widget());
        edit.setValue(QString::fromUtf8("<p>Начало</p>"));
        QVERIFY(waitShown(edit, "Начало"));
        QVERIFY(!edit.hasChanges());
        pageValue(edit.page(), QStringLiteral("tinymce.activeEditor.focus(), tinymce.activeEditor.selection.select("
                                              "tinymce.activeEditor.getBody(), true), tinymce.activeEditor.selection"
                                              ".collapse(false), true"));
        QWidget *keys = edit.view()->focusProxy();
        QVERIFY(keys);
        QTest::keyClicks(keys, QStringLiteral(" added"));
        QTRY_VERIFY_WITH_TIMEOUT(edit.hasChanges(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(edit.getValue().toString().contains(QStringLiteral("added")), 60000);
        QVERIFY(edit.getValue().toString().contains(QString::fromUtf8("Начало")));
    }

    // The link list: none without settings, the script's two entries with
    // them (delivered afresh on every refresh), none for a name that leaves
    // the scripts directory.
    void linkLists()
    {
        {
            RichHtmlFieldEdit edit(htmlField(), nullptr, host);
            QVERIFY(edit.getLinkList().isEmpty());
            QCOMPARE(waitForPageValue(edit.page(), QStringLiteral("tinymce.activeEditor.options.get('link_list').length"),
                                      0)
                         .toInt(),
                     0);
        }
        {
            RichHtmlFieldEdit edit(htmlField(QString::fromUtf8("{\"СкриптПолученияСсылок\":\"htmlEditorLinks\"}")),
                                   nullptr, host);
            QCOMPARE(edit.linkScriptName(), QStringLiteral("htmlEditorLinks"));
            const QVariantList links = edit.getLinkList();
            QCOMPARE(links.size(), 2);
            QCOMPARE(links.at(0).toMap().value(QStringLiteral("title")).toString(), QString::fromUtf8("Справка платформы"));
            QCOMPARE(waitForPageValue(edit.page(), QStringLiteral("tinymce.activeEditor.options.get('link_list').length"),
                                      2)
                         .toInt(),
                     2);
            QSignalSpy refreshed(&edit, &RichHtmlFieldEdit::linkListChanged);
            edit.refreshLinkList();
            edit.refreshLinkList();
            QCOMPARE(refreshed.count(), 2);
            QCOMPARE(refreshed.at(1).at(0).toList().size(), 2);
        }
        {
            RichHtmlFieldEdit edit(htmlField(QString::fromUtf8("{\"СкриптПолученияСсылок\":\"../business/x\"}")),
                                   nullptr, host);
            QVERIFY(edit.getLinkList().isEmpty());
        }
    }

    // Change reports of the page: one per change of the flag; prepare turns a
    // pending one into a report.
    void changeReports()
    {
        ChangesChecker checker;
        RichHtmlFieldEdit edit(htmlField(), &checker, host);
        QSignalSpy changed(&checker, SIGNAL(changed(bool,QString,QString)));
        edit.setChanges(true);
        edit.setChanges(true);
        QCOMPARE(changed.count(), 1);
        edit.setChanges(false);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).toBool(), false);
        edit.setChanges(true);
        edit.prepare();
        QVERIFY(!edit.hasChanges());
        QCOMPARE(changed.last().at(0).toBool(), true);
    }
};

int main(int argc, char **argv)
{
    zvwebtest::prepareWebEngineProcess(argc, argv, "ZV_WEBFIELDEDITS_UNDER_XVFB");
    QApplication app(argc, argv);
    DbRichHtmlFieldEditTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_richhtmlfieldedit.moc"
