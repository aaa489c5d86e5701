/*
 * Loads the help register into records and shows their pages in a window with four lists
 * (contents, index, keywords, full text) beside a web view. The constructor ranks the records by
 * their group chain, fills contents and index, and opens the article of the module asked for. List
 * entries carry the position of their record in the shared record list, so that list must not be
 * reordered or shortened once the window is built. New pages go through showPage, which keeps the
 * back and forward history, and a finished load marks the searched text. Full-text search reads
 * the page files from disk and compares plain text taken out of their HTML.
 */
#include "helpviewer.h"
#include "webview/basewebview.h"

#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "querybindvalue.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QHash>
#include <QSet>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCodec>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>

namespace zvhelp {

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const char *const registerAlias = "СоответствиеАдресовИФайловСправки";

// A character reference of a page: the named ones a help page uses, and
// numbers; 0 when it is none of them.
QChar referenced(const QStringRef &name)
{
    // The name comes without "&" and ";". "#171" is read as decimal and "#xAB" as hexadecimal, and
    // both give the same left quotation mark.
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                  : name.mid(1).toUInt(&ok, 10);
        // The result is a single UTF-16 unit, so zero, surrogates and codes from 0xFFFF up give
        // the null character. For "#128512" the caller then keeps the reference as it is written
        // in the page.
        return ok && code > 0 && code < 0xFFFF && !QChar(ushort(code)).isSurrogate() ? QChar(ushort(code)) : QChar();
    }
    // Names are matched with their case. A non-breaking space becomes an ordinary blank, so that a
    // search text typed with a normal blank still finds it.
    static const QHash<QString, QChar> names{
        {QStringLiteral("amp"), QLatin1Char('&')},   {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},    {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("nbsp"), QLatin1Char(' ')},
        {QStringLiteral("laquo"), QChar(0x00AB)},    {QStringLiteral("raquo"), QChar(0x00BB)},
        {QStringLiteral("ndash"), QChar(0x2013)},    {QStringLiteral("mdash"), QChar(0x2014)},
        {QStringLiteral("hellip"), QChar(0x2026)},   {QStringLiteral("copy"), QChar(0x00A9)},
        {QStringLiteral("reg"), QChar(0x00AE)},      {QStringLiteral("deg"), QChar(0x00B0)},
        {QStringLiteral("times"), QChar(0x00D7)},    {QStringLiteral("minus"), QChar(0x2212)},
        {QStringLiteral("bdquo"), QChar(0x201E)},    {QStringLiteral("ldquo"), QChar(0x201C)},
        {QStringLiteral("rdquo"), QChar(0x201D)},    {QStringLiteral("numero"), QChar(0x2116)}};
    return names.value(name.toString(), QChar());
}

// The text of a help page as its search reads it, in one pass over the
// page: tags left out (one that makes a block, as a paragraph or an item,
// parts the text as the page shows it), the insides of script, style and
// title too, references decoded, runs of white space one blank. Qt's HTML
// importer, which the search used, takes the square of the nesting (10,000
// nested items 4.8 s, 50,000 more than a minute), and a page may come with
// any module.
QString pageText(const QString &html)
{
    static const QSet<QString> blocks{
        QStringLiteral("p"),     QStringLiteral("div"),   QStringLiteral("br"),    QStringLiteral("li"),
        QStringLiteral("ul"),    QStringLiteral("ol"),    QStringLiteral("dl"),    QStringLiteral("dt"),
        QStringLiteral("dd"),    QStringLiteral("tr"),    QStringLiteral("td"),    QStringLiteral("th"),
        QStringLiteral("table"), QStringLiteral("h1"),    QStringLiteral("h2"),    QStringLiteral("h3"),
        QStringLiteral("h4"),    QStringLiteral("h5"),    QStringLiteral("h6"),    QStringLiteral("hr"),
        QStringLiteral("pre"),   QStringLiteral("body"),  QStringLiteral("center"), QStringLiteral("blockquote"),
        QStringLiteral("caption"), QStringLiteral("html")};
    static const QSet<QString> hidden{QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("title")};
    QString out;
    out.reserve(html.size());
    bool separated = true; // the text so far ends with a blank or a block's end
    // Adds a separator without doubling one. A blank is dropped after another separator, and a
    // block's end replaces a blank before it: "a <p> b" gives "a ", then "a\n", and the blank
    // after the tag is dropped, which leaves "a\nb". As separated starts out true and a line end
    // needs text before it, the result never begins with a separator made here.
    const auto part = [&](QChar c) {
        if (out.endsWith(QLatin1Char(' ')) && c == QLatin1Char('\n'))
            out.chop(1);
        if (!separated || (c == QLatin1Char('\n') && !out.isEmpty() && !out.endsWith(QLatin1Char('\n'))))
            out += c;
        separated = true;
    };
    const int size = html.size();
    int i = 0;
    while (i < size) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            if (html.midRef(i, 4) == QLatin1String("<!--")) {
                const int end = html.indexOf(QLatin1String("-->"), i + 4);
                // A comment that is never closed swallows the rest of the page.
                i = end < 0 ? size : end + 3;
                continue;
            }
            int at = i + 1;
            const bool closing = at < size && html.at(at) == QLatin1Char('/');
            if (closing)
                ++at;
            const int nameStart = at;
            while (at < size && (html.at(at).isLetterOrNumber()))
                ++at;
            // A name, a slash, "!" or "?" after "<" makes a tag. In "a < b" a blank follows, so
            // the sign stays in the text. Doctype lines and processing instructions are skipped
            // like tags with an empty name.
            if (at == nameStart && !closing
                && (at >= size || (html.at(at) != QLatin1Char('!') && html.at(at) != QLatin1Char('?')))) {
                // A "<" that opens no tag is text.
                separated = false;
                out += c;
                ++i;
                continue;
            }
            const QString name = html.mid(nameStart, at - nameStart).toLower();
            // The tag ends at the first ">" outside a quoted value.
            QChar quote;
            // In title="a>b" the sign inside the quotes does not end the tag. A quote left open
            // runs to the end of the page.
            while (at < size) {
                const QChar t = html.at(at);
                if (!quote.isNull()) {
                    if (t == quote)
                        quote = QChar();
                } else if (t == QLatin1Char('"') || t == QLatin1Char('\'')) {
                    quote = t;
                } else if (t == QLatin1Char('>')) {
                    break;
                }
                ++at;
            }
            // For a tag without its ">" this is one past the size, which ends the outer loop and
            // makes a search from here find nothing.
            i = at + 1;
            if (!closing && hidden.contains(name)) {
                const int end = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
                // Stops in front of the closing tag, which the next round reads as an ordinary
                // tag. Testing for an opening tag above keeps that round from skipping again.
                i = end < 0 ? size : end;
                continue;
            }
            // Opening and closing tags both separate: "<li>a</li><li>b</li>" gives "a\nb\n". An
            // inline tag adds nothing, so "wo<b>rd</b>" stays one word and can be found.
            if (blocks.contains(name))
                part(QLatin1Char('\n'));
            continue;
        }
        if (c == QLatin1Char('&')) {
            int end = i + 1;
            // A reference has at most ten characters between "&" and ";". For "&amp;" the loop
            // stops on the semicolon and "amp" is looked up. If there is no semicolon or the name
            // is unknown, the "&" is kept as text below.
            while (end < size && end - i <= 10 && (html.at(end).isLetterOrNumber() || html.at(end) == QLatin1Char('#')))
                ++end;
            const QChar decoded =
                end < size && html.at(end) == QLatin1Char(';') ? referenced(html.midRef(i + 1, end - i - 1)) : QChar();
            if (!decoded.isNull()) {
                // A decoded blank goes the way of white space, so that "a &nbsp; b" becomes "a b"
                // with one blank.
                if (decoded == QLatin1Char(' ')) {
                    part(QLatin1Char(' '));
                } else {
                    out += decoded;
                    separated = false;
                }
                i = end + 1;
                continue;
            }
        }
        if (c.isSpace()) {
            part(QLatin1Char(' '));
        } else {
            out += c;
            separated = false;
        }
        ++i;
    }
    return out;
}

QString redGradient()
{
    return QStringLiteral(
        "background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(255, 0, 0, 100), "
        "stop:0.35 rgba(255, 255, 255, 255), stop:0.65 rgba(255, 255, 255, 255), stop:0.99 rgba(255, 0, 0, 100), "
        "stop:1 rgba(0, 0, 0, 0));");
}

QString greenGradient()
{
    return QStringLiteral(
        "background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(100, 170, 100, 155), "
        "stop:0.35 rgba(255, 255, 255, 255), stop:0.65 rgba(255, 255, 255, 255), stop:0.99 rgba(100, 170, 100, 155), "
        "stop:1 rgba(0, 0, 0, 0));");
}

// Makes a one-column list with a hidden header. The parent owns it. Column 0 holds the title, the
// sort key and the record's position.
QTreeWidget *makeList(QWidget *parent, const char *name)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setHeaderLabel(QStringLiteral("1"));
    tree->header()->setVisible(false);
    tree->setAlternatingRowColors(true);
    tree->setRootIsDecorated(false);
    return tree;
}

// Position of the first record with that id, or -1. It is a linear scan, and the walks up the
// group chain call it once for each step.
int indexOfId(const QList<HelpRecord> &records, quint64 id)
{
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace

// Reads the register once into plain records. A missing helper, register or data unit gives an
// empty list, just as an empty register does, so the caller cannot tell them apart.
QList<HelpRecord> loadHelpRecords()
{
    QList<HelpRecord> records;
    if (!objectHelper || !objectDataHelper)
        return records;
    const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
        text(registerAlias), ObjectHelper::ObjectInfo(QStringLiteral("register_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("register_tables")));
    if (table.objectId == 0)
        return records;
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnit(table, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    if (!unit)
        return records;
    if (!unit->isRefreshed())
        unit->refresh(false);
    // The columns the register really has decide which conditions are set and which values are
    // read, so a register without one of the optional columns can still be read.
    QSet<QString> fields;
    for (const FieldInfo &field : unit->getObjectFields(false))
        fields.insert(field.fieldMetaAlias);
    // Rows of another product, another application or a web module are
    // not this program's help.
    QStringList conditions;
    QueryBindValueList binds;
    const QString prefix = text(registerAlias) + QLatin1Char('.');
    if (fields.contains(text("Продукт"))) {
        // A row with no product named belongs to all of them. Without system utilities the bound
        // value is empty, and just those general rows remain.
        conditions << QStringLiteral("(%1Продукт = :product OR %1Продукт IS NULL OR %1Продукт = '')").arg(prefix);
        binds << QueryBindValue(QStringLiteral("product"),
                                systemUtils ? systemUtils->getGlobalVariable(QStringLiteral("product")).toString()
                                            : QString());
    }
    if (fields.contains(text("Приложение"))) {
        conditions << QStringLiteral("(%1Приложение = :application OR %1Приложение IS NULL OR %1Приложение = '')")
                          .arg(prefix);
        binds << QueryBindValue(QStringLiteral("application"), QCoreApplication::applicationName());
    }
    if (fields.contains(text("АдресWebМодуля")))
        conditions << QStringLiteral("(%1АдресWebМодуля IS NULL OR %1АдресWebМодуля = '')").arg(prefix);
    unit->refresh(conditions, binds, QStringList(), QStringList(), QStringList(), true);
    const int count = unit->getDataItemsCount();
    for (int i = 0; i < count; ++i) {
        const ObjectDataUnit::DataItem item = unit->getObjectDataItem(i);
        HelpRecord record;
        record.id = item.getId();
        const auto field = [&](const char *alias) {
            // A missing column reads as an empty string. Without the group column no record has a
            // valid chain, so each gets level -1 and the contents stay empty.
            return fields.contains(text(alias)) ? item.getDataFieldValue(text(alias)).toString() : QString();
        };
        record.moduleAddress = field("АдресМодуля");
        record.fileName = field("ИмяФайла");
        record.title = field("НазваниеСтатьи");
        record.keywords = field("КлючевыеСлова");
        record.group = field("Группа");
        record.withoutFile = field("БезФайлаСправки");
        records << record;
    }
    // The records hold their own copies of the values, so the unit can go before they are
    // returned. The returns above this point leave with no unit to release.
    objectDataHelper->deleteObjectDataUnit(unit, false, true);
    return records;
}

// Sets the depth of each record in the contents, where group holds the id of the parent and "0"
// marks the top. If record 7 has group "3" and record 3 has group "0", record 3 gets level 0 and
// record 7 level 1. A group that is no number or names no record gives -1.
void computeLevels(QList<HelpRecord> &records)
{
    for (HelpRecord &record : records) {
        // A chain longer than the records loops: the record has no place.
        int steps = 0;
        const HelpRecord *current = &record;
        while (current && current->group != QLatin1String("0") && steps <= records.size()) {
            bool ok = false;
            const quint64 parent = current->group.toULongLong(&ok);
            const int index = ok ? indexOfId(records, parent) : -1;
            current = index < 0 ? nullptr : &records.at(index);
            ++steps;
        }
        // With two records naming each other as group the count reaches 3, more than the two
        // records there are, so both get -1 instead of an endless walk.
        record.level = current && steps <= records.size() ? steps : -1;
    }
}

// Finds the page file for a name given with or without ".htm". An empty result means a name that
// is not allowed or, unless anyway is set, a file that does not exist. Callers answer it with an
// error page.
QString helpPagePath(const QString &fileName, bool anyway)
{
    // A page name is a file of the help directory: no directory of its own
    // may take the path elsewhere.
    if (!systemUtils || fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))
        || fileName.startsWith(QLatin1Char('.')))
        return QString();
    const QString name = fileName.endsWith(QLatin1String(".htm")) ? fileName : fileName + QStringLiteral(".htm");
    // The first directory that has the file wins, so a page in storage 1 hides one of the same
    // name in storage 0.
    for (int storage : {1, 0}) {
        const QString path = QStringLiteral("%1/help/%2").arg(systemUtils->getDataDir(storage), name);
        if (QFile::exists(path))
            return path;
    }
    // With anyway set the caller gets a path even if the file is missing. The error pages are
    // asked for like this, because there is no further page to fall back to.
    return anyway ? QStringLiteral("%1/help/%2").arg(systemUtils->getDataDir(0), name) : QString();
}

// The order matters: the form creates the trees, the levels decide the shape of the contents, and
// choosing an article needs the finished contents items. Sorting moves tree items but not records,
// so the stored positions stay right.
HelpViewer::HelpViewer(const QString &moduleName, const QString &primaryModuleName,
                       const QList<HelpRecord> &helpRecords, QWidget *parent)
    : QMainWindow(parent), records(helpRecords)
{
    buildForm();
    ZV_LOG(Log::ObjectsData) << "HelpViewer::HelpViewer nameModule =" << moduleName;
    if (objectHelper) {
        const QVariant showName = objectHelper->getOptionValue(text("ВыводитьИмяСправки"), QVariant());
        if (!showName.isNull() && showName.toBool() && systemUtils)
            systemUtils->showInformationMessage(moduleName, QString(), moduleName, text("Имя cправки"), 0);
    }
    computeLevels(records);
    // The index lists articles that have a page, including those whose broken group chain keeps
    // them out of the contents. Headings without a page are left out.
    for (int step = 0; step < records.size(); ++step) {
        if (!records.at(step).fileName.isEmpty())
            entryOf(treeUkaz, step);
    }
    buildContents();
    treeSoder->sortItems(0, Qt::AscendingOrder);
    treeUkaz->sortItems(0, Qt::AscendingOrder);
    chooseArticle(moduleName, primaryModuleName);
    connect(treeSoder, &QTreeWidget::itemClicked, this, [this] { spravkaSoder(); });
    connect(treeUkaz, &QTreeWidget::itemClicked, this, [this] { spravkaUkaz(); });
    connect(lineUkaz, &QLineEdit::textEdited, this, &HelpViewer::findUkaz);
    connect(treeKey, &QTreeWidget::itemClicked, this, [this] { spravkaKey(); });
    connect(buttonKey, &QPushButton::clicked, this, &HelpViewer::clickKey);
    connect(lineKey, &QLineEdit::returnPressed, this, &HelpViewer::clickKey);
    connect(buttonSearch, &QPushButton::clicked, this, &HelpViewer::clickSearch);
    connect(lineSearch, &QLineEdit::returnPressed, this, &HelpViewer::clickSearch);
    connect(treeSearch, &QTreeWidget::itemDoubleClicked, this, [this] { spravkaSearch(); });
    connect(treeSearch, &QTreeWidget::itemClicked, this, [this] { spravkaSearch(); });
}

// Creates the widgets and connects the navigation. It must run before anything fills a tree or
// shows a page, since the member pointers are set here.
void HelpViewer::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("HelpViewer"));
    resize(1039, 656);
    setWindowTitle(text("Справка"));
    // The window deletes itself when closed, so a pointer kept elsewhere has to notice that, as a
    // QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *outer = new QHBoxLayout(central);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("splitter"));
    outer->addWidget(splitter);

    tabs = new QTabWidget(splitter);
    tabs->setObjectName(QStringLiteral("tabWidget"));
    tabs->setMinimumSize(308, 0);
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    auto *tabLayout = new QVBoxLayout(tab);
    treeSoder = makeList(tab, "treeWidget_Soder");
    // The contents are the one tree with levels, so this list gets its expand marks back.
    treeSoder->setRootIsDecorated(true);
    tabLayout->addWidget(treeSoder);
    tabs->addTab(tab, text("Содержание"));

    auto *tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("tab_2"));
    auto *tab2Layout = new QVBoxLayout(tab2);
    lineUkaz = new QLineEdit(tab2);
    lineUkaz->setObjectName(QStringLiteral("lineEdit_Ukaz"));
    // A field is named by its tab's caption for a screen reader.
    lineUkaz->setAccessibleName(text("Указатель"));
    treeUkaz = makeList(tab2, "treeWidget_Ukaz");
    tab2Layout->addWidget(lineUkaz);
    tab2Layout->addWidget(treeUkaz);
    tabs->addTab(tab2, text("Указатель"));

    // Builds the keyword tab and the full-text tab, which differ in names and caption alone. The
    // widgets come back through the reference parameters, straight into the members that the
    // constructor connects later.
    const auto searchTab = [this](const char *tabName, const char *editName, const char *buttonName,
                                  const char *listName, QLineEdit *&edit, QPushButton *&button, QTreeWidget *&list,
                                  const char *caption) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(tabName));
        auto *grid = new QGridLayout(page);
        edit = new QLineEdit(page);
        edit->setObjectName(QLatin1String(editName));
        edit->setAccessibleName(text(caption));
        button = new QPushButton(text("Поиск"), page);
        button->setObjectName(QLatin1String(buttonName));
        list = makeList(page, listName);
        grid->addWidget(edit, 0, 0);
        grid->addWidget(button, 0, 1);
        grid->addWidget(list, 1, 0, 1, 2);
        tabs->addTab(page, text(caption));
    };
    searchTab("tab_4", "lineEdit_Key", "pushButtonKey", "treeWidget_Key", lineKey, buttonKey, treeKey, "Ключ. слова");
    searchTab("tab_3", "lineEdit_Search", "pushButtonSearch", "treeWidget_Search", lineSearch, buttonSearch,
              treeSearch, "Поиск");
    tabs->setCurrentIndex(0);

    auto *right = new QFrame(splitter);
    right->setObjectName(QStringLiteral("rightFrame"));
    right->setFrameShape(QFrame::StyledPanel);
    right->setFrameShadow(QFrame::Raised);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setObjectName(QStringLiteral("rightFrameLayout"));
    rightLayout->setSpacing(6);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QFrame(right);
    buttons->setObjectName(QStringLiteral("buttonsFrame"));
    buttons->setMaximumSize(16777215, 32);
    auto *buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 9, 0, 0);
    leftButton = new QToolButton(buttons);
    leftButton->setObjectName(QStringLiteral("leftButton"));
    leftButton->setText(QStringLiteral("<"));
    rightButton = new QToolButton(buttons);
    rightButton->setObjectName(QStringLiteral("rightButton"));
    rightButton->setText(QStringLiteral(">"));
    buttonsLayout->addWidget(leftButton);
    buttonsLayout->addWidget(rightButton);
    buttonsLayout->addStretch(1);
    auto *viewFrame = new QFrame(right);
    viewFrame->setObjectName(QStringLiteral("webViewFrame"));
    auto *viewLayout = new QGridLayout(viewFrame);
    viewLayout->setObjectName(QStringLiteral("webViewLayout"));
    viewLayout->setContentsMargins(0, 0, 0, 0);
    BaseWebPage::prepareEngine();
    webView = new QWebEngineView(viewFrame);
    webView->setObjectName(QStringLiteral("webView"));
    // Text can be marked only in a loaded page, so the marking waits for this signal. It also runs
    // after steps back and forward.
    connect(webView, &QWebEngineView::loadFinished, this, &HelpViewer::searchPaint);
    // Help pages are documents: no script runs in them.
    webView->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    viewLayout->addWidget(webView, 0, 0);
    rightLayout->addWidget(buttons);
    rightLayout->addWidget(viewFrame, 1);
    splitter->setStretchFactor(1, 1);
    // The four tabs side by side, the page on the rest.
    splitter->setSizes({380, 659});
    setCentralWidget(central);
    menuBar()->setObjectName(QStringLiteral("menubar"));
    statusBar()->setObjectName(QStringLiteral("statusbar"));
    // There is no history yet. showPage and the two button handlers keep these states in step with
    // the position.
    leftButton->setEnabled(false);
    rightButton->setEnabled(false);
    connect(leftButton, &QToolButton::clicked, this, &HelpViewer::on_leftButton_clicked);
    // Escape closes the window also while the page has the focus.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(rightButton, &QToolButton::clicked, this, &HelpViewer::on_rightButton_clicked);
}

// Builds the tree one level at a time, because a child needs the item of its parent and the
// register may list the child first. Records with level -1 match no pass and get no item.
void HelpViewer::buildContents()
{
    int maxLevel = 0;
    for (HelpRecord &record : records) {
        maxLevel = std::max(maxLevel, record.level);
    }
    for (int step = 0; step < records.size(); ++step) {
        if (records.at(step).level == 0)
            addRoot(records.at(step).title, step);
    }
    for (int level = 1; level <= maxLevel; ++level) {
        for (int step = 0; step < records.size(); ++step) {
            const HelpRecord &record = records.at(step);
            if (record.level != level)
                continue;
            // The conversion needs no check here: a level of 1 or more means that computeLevels
            // has already read this group as a number and found its record.
            const int parent = indexOfId(records, record.group.toULongLong());
            if (parent >= 0 && records.at(parent).contentsItem)
                addChild(records.at(parent).contentsItem, record.title, step);
        }
    }
}

// Links both ways: the record points to its item and the item holds the record's position. The
// tree owns the item, so the record's pointer is good only until the tree is cleared.
void HelpViewer::addRoot(QString name, int step)
{
    if (step < 0 || step >= records.size())
        return;
    records[step].contentsItem = new QTreeWidgetItem(treeSoder, QStringList{name});
    records[step].contentsItem->setData(0, recordRole, step);
}

// Does the same as addRoot below an existing item, which then owns the new one.
void HelpViewer::addChild(QTreeWidgetItem *parents, QString name, int step)
{
    if (!parents || step < 0 || step >= records.size())
        return;
    records[step].contentsItem = new QTreeWidgetItem(parents, QStringList{name});
    records[step].contentsItem->setData(0, recordRole, step);
}

// Selects the item and opens the groups above it, so that the article can be seen in the contents.
// A top-level item has nothing above it to open.
void HelpViewer::findhelp(QTreeWidgetItem *item, int step)
{
    if (!item)
        return;
    item->setSelected(true);
    if (!item->parent())
        return;
    // Up the chain of groups from the record at step to the top-level
    // record; a broken or looping chain stops the walk.
    int current = step;
    // The guard bounds the walk by the number of records. An unknown group makes current -1, which
    // ends it as well.
    for (int guard = 0; current >= 0 && current < records.size() && guard <= records.size(); ++guard) {
        const QString group = records.at(current).group;
        if (group == QLatin1String("0"))
            break;
        current = indexOfId(records, group.toULongLong());
        if (current >= 0 && records.at(current).contentsItem)
            records.at(current).contentsItem->setExpanded(true);
    }
}

// Opens the page of the record at that position. A position out of range or a record without a
// page changes nothing, while a page whose file is missing shows the error page.
void HelpViewer::spravkaUrl(int stepCycle)
{
    if (stepCycle < 0 || stepCycle >= records.size() || records.at(stepCycle).fileName.isEmpty())
        return;
    const QString path = helpPagePath(records.at(stepCycle).fileName);
    showPage(QUrl::fromLocalFile(path.isEmpty() ? helpPagePath(QStringLiteral("helperror_existfalse"), true) : path)
                 .toString());
}

void HelpViewer::searchPaint()
{
    // The text searched for in the pages is marked in the page shown.
    const QString wanted = lineSearch ? lineSearch->text().trimmed() : QString();
    // The same minimum as in the searches, but counted after trimming: "ab " leaves two characters
    // and marks nothing.
    if (webView && wanted.size() >= 3)
        webView->findText(wanted);
}

// First record with exactly this address, or -1 for none and for an empty address. Records at
// level -1 are passed over because they have no contents item, and chooseArticle uses that item
// without a check.
int HelpViewer::findRecord(const QString &moduleAddress) const
{
    if (moduleAddress.isEmpty())
        return -1;
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).level != -1 && records.at(i).moduleAddress == moduleAddress)
            return i;
    }
    return -1;
}

// Tries the module's own address, then the primary module's, then the part before the first dot,
// so "A.B.C" ends with a try for "A". An empty module name goes straight to the page for no help,
// even if a primary name is given.
void HelpViewer::chooseArticle(const QString &moduleName, const QString &primaryModuleName)
{
    if (moduleName.isEmpty()) {
        showPage(QUrl::fromLocalFile(helpPagePath(QStringLiteral("helperror_nohelp"), true)).toString());
        return;
    }
    article = findRecord(moduleName);
    if (article < 0)
        article = findRecord(primaryModuleName);
    if (article < 0 && moduleName.contains(QLatin1Char('.')))
        article = findRecord(moduleName.section(QLatin1Char('.'), 0, 0));
    if (article < 0) {
        showPage(QUrl::fromLocalFile(helpPagePath(QStringLiteral("helperror_existfalse"), true)).toString());
        return;
    }
    QTreeWidgetItem *item = records.at(article).contentsItem;
    treeSoder->setCurrentItem(item);
    findhelp(item, article);
    item->setExpanded(true);
    // A heading without a page gives an empty path, so opening the window on it shows the error
    // page. A click on the same heading later leaves the shown page alone.
    const QString path = helpPagePath(records.at(article).fileName);
    showPage(path.isEmpty() ? QUrl::fromLocalFile(helpPagePath(QStringLiteral("helperror_existfalse"), true)).toString()
                            : QUrl::fromLocalFile(path).toString());
}

// Adds a page to the history and loads it. Pages ahead of the current one are dropped first: with
// a, b, c and the position on a, showing d leaves a, d with the position on d. That is why the
// forward button is always off afterwards.
void HelpViewer::showPage(const QString &url)
{
    while (pages.size() > position + 1)
        pages.removeLast();
    pages << url;
    position = pages.size() - 1;
    leftButton->setEnabled(position > 0);
    rightButton->setEnabled(false);
    loadCurrent();
}

// Loads without touching the history, so that the back and forward buttons can use it. Going
// through showPage would cut off the pages ahead.
void HelpViewer::loadCurrent()
{
    if (position >= 0 && position < pages.size())
        webView->load(QUrl(pages.at(position)));
}

// Narrows the index while the user types. Entries are hidden, not removed, so a shorter filter
// brings them back without a rebuild.
void HelpViewer::findUkaz(const QString &filter)
{
    const int count = treeUkaz->topLevelItemCount();
    if (filter.isEmpty()) {
        for (int i = 0; i < count; ++i)
            treeUkaz->topLevelItem(i)->setHidden(false);
        return;
    }
    // Without the case-sensitive flag the match ignores case and finds the filter anywhere in the
    // title.
    const QList<QTreeWidgetItem *> found = treeUkaz->findItems(filter, Qt::MatchContains, 0);
    for (int i = 0; i < count; ++i)
        treeUkaz->topLevelItem(i)->setHidden(true);
    for (QTreeWidgetItem *item : found)
        item->setHidden(false);
}

// Green means that the search ran, not that it found something: an empty list under a green button
// is a search without hits.
void HelpViewer::setButtonState(QPushButton *button, bool ok)
{
    // A search text too short is said on the button itself, in red.
    button->setText(ok ? text("поиск") : QStringLiteral("not enough characters"));
    button->setStyleSheet(ok ? greenGradient() : redGradient());
}

void HelpViewer::clickKey()
{
    // Cleared before the length check, so a text that is too short leaves an empty list and not
    // the hits of the search before.
    treeKey->clear();
    const QString wanted = lineKey->text();
    if (wanted.size() < 3) {
        setButtonState(buttonKey, false);
        return;
    }
    for (int step = 0; step < records.size(); ++step) {
        const HelpRecord &record = records.at(step);
        // The text is looked for as one piece, so two words match only if the keywords hold them
        // in that order with the same characters between them.
        if (!record.fileName.isEmpty() && record.keywords.contains(wanted, Qt::CaseInsensitive))
            entryOf(treeKey, step);
    }
    treeKey->sortItems(0, Qt::AscendingOrder);
    setButtonState(buttonKey, true);
}

// Searches the pages themselves. Each search reads and decodes the files anew on the calling
// thread, so its time grows with the help's size, but a changed page is found at once.
void HelpViewer::clickSearch()
{
    treeSearch->clear();
    const QString wanted = lineSearch->text();
    if (wanted.size() < 3) {
        setButtonState(buttonSearch, false);
        return;
    }
    for (int step = 0; step < records.size(); ++step) {
        const HelpRecord &record = records.at(step);
        if (record.fileName.isEmpty())
            continue;
        const QString path = helpPagePath(record.fileName);
        if (path.isEmpty())
            continue;
        QFile file(path);
        // A file that cannot be opened counts as empty and so gives no hit, and the search goes on
        // with the next record.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // The page's own byte order mark or declared charset decides the decoding, and UTF-8
        // applies when it has neither.
        const QString html = QTextCodec::codecForHtml(bytes, QTextCodec::codecForName("UTF-8"))->toUnicode(bytes);
        // Blocks are parted by a line end, so a phrase that runs from one paragraph into the next
        // is not found. Runs of white space are one blank in the page text, so two blanks in the
        // search text do not match them.
        if (pageText(html).contains(wanted, Qt::CaseInsensitive))
            entryOf(treeSearch, step);
    }
    treeSearch->sortItems(0, Qt::AscendingOrder);
    setButtonState(buttonSearch, true);
}

// An entry of a list names its record: two articles of one title (the
// "Общие сведения" of two sections) are two entries of one text, and the
// first record of that title showed its page for both.
QTreeWidgetItem *HelpViewer::entryOf(QTreeWidget *list, int step)
{
    auto *item = new QTreeWidgetItem(list, QStringList{records.at(step).title});
    item->setData(0, recordRole, step);
    return item;
}

// Shared by the four lists. It opens the page of the current entry by the position stored in it,
// which sorting and filtering do not change.
void HelpViewer::showRecordOfEntry(QTreeWidget *list)
{
    const QTreeWidgetItem *item = list->currentItem();
    if (!item)
        return;
    bool named = false;
    // An entry without stored data gives an invalid variant, which sets named to false. The flag
    // is needed because the value would be 0 then, a valid position.
    int step = item->data(0, recordRole).toInt(&named);
    if (!named || step < 0 || step >= records.size()) {
        // An entry made elsewhere: the first record of its title.
        step = -1;
        for (int i = 0; i < records.size() && step < 0; ++i) {
            if (records.at(i).title == item->text(0))
                step = i;
        }
    }
    // A click on a heading without a page keeps the page shown and adds nothing to the history.
    if (step < 0 || records.at(step).fileName.isEmpty())
        return;
    const QString path = helpPagePath(records.at(step).fileName);
    showPage(QUrl::fromLocalFile(path.isEmpty() ? helpPagePath(QStringLiteral("helperror_existfalse"), true) : path)
                 .toString());
}

void HelpViewer::spravkaSoder()
{
    showRecordOfEntry(treeSoder);
}

void HelpViewer::spravkaUkaz()
{
    showRecordOfEntry(treeUkaz);
}

void HelpViewer::spravkaKey()
{
    showRecordOfEntry(treeKey);
}

void HelpViewer::spravkaSearch()
{
    showRecordOfEntry(treeSearch);
}

void HelpViewer::on_leftButton_clicked()
{
    if (position <= 0)
        return;
    --position;
    leftButton->setEnabled(position > 0);
    // After a step back there is at least one page ahead, so this needs no test.
    rightButton->setEnabled(true);
    loadCurrent();
}

void HelpViewer::on_rightButton_clicked()
{
    // The last page has nothing ahead. An empty history also ends here, as long as the position is
    // not below -1.
    if (position + 1 >= pages.size())
        return;
    ++position;
    rightButton->setEnabled(position + 1 < pages.size());
    leftButton->setEnabled(true);
    loadCurrent();
}

void HelpViewer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back)
        close();
    // The window still exists here: with WA_DeleteOnClose, close() leaves the deletion to the
    // event loop, so the base class may still handle the event.
    QMainWindow::keyPressEvent(event);
}

} // namespace zvhelp
