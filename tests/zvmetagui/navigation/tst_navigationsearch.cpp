// The menu search without a database: which records of a search tree are
// hits, and the result page with its path headings, escaped captions and
// links that give their hit back.
#include "navigationenv.h"

#include "navigation/baseobjectsource.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The defaults describe a record that counts as a hit: purpose "dict_table" and the group flag
// false. The tests change one of the two to get a record that must not be found.
QVariantMap leaf(const QString &caption, const QString &path, const QString &purpose = QStringLiteral("dict_table"))
{
    return QVariantMap{{QStringLiteral("menuElementCaption"), caption},
                       {QStringLiteral("menuElementPath"), path},
                       {QStringLiteral("childMenuElementObjectInfoList"), QVariantList()},
                       {QStringLiteral("isChildGroupDependingOnDictElement"), false},
                       {QStringLiteral("objectPurpose"), purpose},
                       {QStringLiteral("objectId"), QVariant::fromValue<quint64>(7)},
                       {QStringLiteral("menuElementProperties"), QVariantMap()}};
}

// A leaf turned into a branch: its purpose becomes "subsystem", its path stays empty and the child
// list is filled.
QVariantMap node(const QString &caption, const QVariantList &children)
{
    QVariantMap m = leaf(caption, QString(), QStringLiteral("subsystem"));
    m.insert(QStringLiteral("childMenuElementObjectInfoList"), children);
    return m;
}

// collectHits appends to the list passed by pointer. The captions are returned as stored, outer
// blanks included, and in the order found.
QStringList hitCaptions(const QVariantMap &tree, const QString &text)
{
    QVariantList hits;
    BaseObjectSource::collectHits(tree, text, &hits);
    QStringList result;
    for (const QVariant &hit : hits)
        result << hit.toMap().value(QStringLiteral("menuElementCaption")).toString();
    return result;
}

} // namespace

// The functions tested are static members of BaseObjectSource, so no object source is created and
// each test works only on the maps it builds.
class TestNavigationSearch : public QObject
{
    Q_OBJECT

private slots:
    void hits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Case is ignored, so "скл" matches both captions. "Склады" comes first because the
        // children of "Справочники" are visited before the sibling that follows that branch.
        QTest::newRow("lower case finds capitals") << QStringLiteral("скл")
                                                   << QStringList{QStringLiteral("Склады"), QStringLiteral(" Склад ")};
        // The blank typed in front is part of the search: " скл" occurs in " Склад " but not in
        // "Склады".
        QTest::newRow("leading blank") << QStringLiteral(" скл") << QStringList{QStringLiteral(" Склад ")};
        // Both "Пустая группа" and "Пустая подсистема" contain the text, so what keeps them out is
        // the flag of the one and the purpose of the other.
        QTest::newRow("subsystems and groups are no hits") << QStringLiteral("пуст") << QStringList();
        QTest::newRow("nothing") << QStringLiteral("xyz") << QStringList();
    }

    void hits()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // The purpose stays "dict_table", so the flag set next is the only thing that sets this
        // record apart from a hit.
        QVariantMap group = leaf(QStringLiteral("Пустая группа"), QStringLiteral("Меню"));
        group.insert(QStringLiteral("isChildGroupDependingOnDictElement"), true);
        const QVariantMap tree = node(
            QStringLiteral("Меню"),
            {node(QStringLiteral("Справочники"), {leaf(QStringLiteral("Склады"), QStringLiteral("Меню | Справочники"))}),
             leaf(QStringLiteral("Пустая подсистема"), QStringLiteral("Меню"), QStringLiteral("subsystem")), group,
             leaf(QStringLiteral(" Склад "), QStringLiteral("Меню"))});
        // Comparing lists checks the order of the hits as well as their captions.
        QCOMPARE(hitCaptions(tree, text), expected);
    }

    void resultPageEscapesAndGroupsByPath()
    {
        // This caption has outer blanks, quotes, angle brackets and an ampersand, so one hit
        // covers both trimming and escaping. The path has its own "<" for the heading.
        const QVariantList hits{leaf(QStringLiteral(" Склад \"<Главный>\" & Ко "), QStringLiteral("Меню | A<B")),
                                leaf(QStringLiteral("Склады"), QStringLiteral("Меню | A<B")),
                                leaf(QStringLiteral("Остатки"), QStringLiteral("Меню")),
                                leaf(QStringLiteral("Заказы"), QStringLiteral("Меню | A<B"))};
        const QString html = BaseObjectSource::buildSearchResultHtml(hits, QStringLiteral("/themes/menuSearchResult.qss"));
        QVERIFY(html.startsWith(QStringLiteral("<head>\n<meta charset=\"utf-8\">\n<link rel=\"stylesheet\" "
                                               "type=\"text/css\" href=\"file:///themes/menuSearchResult.qss\">")));
        // The visible caption is trimmed and then escaped; the ">" directly before "Склад" shows
        // that the leading blank is gone.
        QVERIFY(html.contains(QStringLiteral(">Склад &quot;&lt;Главный&gt;&quot; &amp; Ко</a>")));
        QVERIFY(!html.contains(QStringLiteral("<Главный>")));
        // A heading is written whenever the path differs from that of the hit before, not once per
        // distinct path. The paths A<B, A<B, Меню, A<B give three headings, two of them for A<B.
        QCOMPARE(html.count(QStringLiteral("<h1 class=\"menu-element-path\">Меню | A&lt;B</h1>")), 2);
        QCOMPARE(html.count(QStringLiteral("<h1 class=\"menu-element-path\">")), 3);
        QVERIFY(html.endsWith(QStringLiteral("</ul>\n</div>\n")));

        // Base64 contains no quotation mark, so the capture runs to the end of the attribute.
        // match() stops at the first link, which belongs to the first hit.
        const QRegularExpression link(QStringLiteral("href=\"resultLink:##([^\"]+)\""));
        const QVariantMap first =
            QJsonDocument::fromJson(QByteArray::fromBase64(link.match(html).captured(1).toLatin1())).toVariant().toMap();
        // The link carries the record itself, so the caption comes back with its blanks and
        // unescaped characters, unlike the text shown on the page.
        QCOMPARE(first.value(QStringLiteral("menuElementCaption")).toString(),
                 QStringLiteral(" Склад \"<Главный>\" & Ко "));
        // JSON does not keep the quint64 type, so the id is compared after conversion.
        QCOMPARE(first.value(QStringLiteral("objectId")).toULongLong(), quint64(7));
    }

    // The theme's sheet is linked and, since the web engine does not take a
    // ".qss" link, put into the head; a sheet that cannot be read only links.
    void resultPageCarriesTheThemesSheet()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("menuSearchResult.qss"));
        QFile sheet(path);
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        // The sheet holds a closing style tag inside a CSS comment. An HTML parser knows nothing
        // of CSS comments and would end the element there if the text were copied unchanged.
        sheet.write("ul.search-results { list-style: none; } /* </style><script>x</script> */\n");
        // Closing writes the buffered text to disk, so the page builder can read it by path.
        sheet.close();
        const QString html = BaseObjectSource::buildSearchResultHtml(QVariantList{leaf(QStringLiteral("Склады"),
                                                                                      QStringLiteral("Меню"))},
                                                                     path);
        const int head = html.indexOf(QStringLiteral("</head>"));
        QVERIFY(head > 0);
        const int style = html.indexOf(QStringLiteral("<style>"));
        // The style element has to come after the link and still inside the head.
        QVERIFY(style > html.indexOf(QStringLiteral("<link rel=\"stylesheet\"")) && style < head);
        QVERIFY(html.contains(QStringLiteral("ul.search-results { list-style: none; }")));
        // The sheet's text cannot end the style element.
        QCOMPARE(html.count(QStringLiteral("</style>")), 1);
        // The temporary directory is new and only the other sheet was written to it, so this name
        // has no file to read.
        const QString unread = BaseObjectSource::buildSearchResultHtml(QVariantList(), dir.filePath(QStringLiteral("none.qss")));
        QVERIFY(!unread.contains(QStringLiteral("<style>")));
        QVERIFY(unread.startsWith(QStringLiteral("<head>\n<meta charset=\"utf-8\">\n<link rel=\"stylesheet\"")));
    }

    void resultPageWithoutHits()
    {
        // With no hits the page ends in the message, so neither the list nor its closing tags are
        // written.
        const QString html = BaseObjectSource::buildSearchResultHtml(QVariantList(), QString());
        QVERIFY(html.endsWith(QStringLiteral("<span class=\"search-position-name\"> По вашему запросу не было "
                                             "найдено ни одного результата</span>")));
        QVERIFY(!html.contains(QStringLiteral("</ul>")));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestNavigationSearch)
#include "tst_navigationsearch.moc"
