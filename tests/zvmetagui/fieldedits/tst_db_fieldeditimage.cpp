// The image viewer shows the full-size picture of the record, read through
// a data unit from PostgreSQL, in place of the preview the field holds.
#include "fieldeditsenv.h"

#include "../../zvgui/modaldriver.h"

#include "fieldedits/fieldimageedit.h"

#include "dbutils.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"
#include "projectsettings.h"

#include <QBuffer>
#include <QDialog>
#include <QtTest>

namespace {

// Draws a one-colour image, encodes it as PNG in memory and returns the bytes as Base64 text. The
// pictures are told apart by size, so the callers choose different ones: 300 by 120 for the full
// picture and 30 by 12 for the preview.
QString base64Png(const QSize &size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    // The buffer writes into this array through a pointer, so the array is declared first and
    // destroyed last.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

class DbFieldEditImageTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        zvfieldeditstest::initGlobals();
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        // The local user is a copy, so the new id takes effect through setUser(). It equals the
        // user_id of the row inserted below.
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        globalProjectSettings.setUser(user);
        // The demo has no picture column: a text column of the active users
        // holds the full picture's Base64 text for the test.
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_active_users (id, user_id, warning_text) VALUES (9, 1, '%1')")
                       .arg(base64Png(QSize(300, 120), Qt::darkGreen)));
        // Stops the run here if the insert did not work. Otherwise the viewer would just show the
        // preview and the cause would be hard to see.
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_active_users WHERE id = 9")),
                 QStringList{"1"});
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The expected size tells which picture was shown. The first row names record 9, inserted in
    // initTestCase(), and expects 300 by 120; the other two have no full picture to load and
    // expect the preview's 30 by 12.
    void viewerShowsTheFullPicture_data()
    {
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("the record's full picture")
            << QVariantMap{{QStringLiteral("tableMetaAlias"), QStringLiteral("АктивныеПользователи")},
                           {QStringLiteral("fullImageFieldMetaAlias"), QStringLiteral("ТекстПредупреждения")},
                           {QStringLiteral("recordId"), 9}}
            << QSize(300, 120);
        QTest::newRow("no such record") << QVariantMap{{QStringLiteral("tableMetaAlias"), QStringLiteral("АктивныеПользователи")},
                                                       {QStringLiteral("fullImageFieldMetaAlias"), QStringLiteral("ТекстПредупреждения")},
                                                       {QStringLiteral("recordId"), 999}}
                                        << QSize(30, 12);
        QTest::newRow("no properties") << QVariantMap() << QSize(30, 12);
    }

    void viewerShowsTheFullPicture()
    {
        QFETCH(QVariantMap, properties);
        QFETCH(QSize, shown);
        QWidget *host = zvfieldeditstest::makeHost(QSize(260, 220));
        FieldInfo info = zvfieldeditstest::field(QStringLiteral("image"), QStringLiteral("Фото"));
        // For the last data row the key is left out altogether, which differs from passing an
        // empty map.
        if (!properties.isEmpty())
            info.properties.insert(QStringLiteral("fieldEditProperties"), properties);
        auto *edit = qobject_cast<FieldImageEdit *>(zvfieldeditstest::makeEdit(host, info));
        QVERIFY(edit);
        zvfieldeditstest::showValue(edit, base64Png(QSize(30, 12), Qt::red));
        // A default QSize is -1 by -1, so the comparison fails if no dialog came up or it had no
        // viewer label.
        QSize seen;
        // The callback must be in place before viewButtonSlot(), which opens the modal viewer. It
        // reads the label while the dialog still exists, then closes the dialog so that the slot
        // can return.
        zvtest::whenModal([&](QWidget *w) {
            if (edit->getViewerLabel())
                seen = edit->getViewerLabel()->size();
            w->close();
        });
        edit->viewButtonSlot();
        QCOMPARE(seen, shown);
        delete host;
    }
};

QTEST_MAIN(DbFieldEditImageTest)
#include "tst_db_fieldeditimage.moc"
