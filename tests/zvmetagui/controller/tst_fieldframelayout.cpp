// The field frames laid out in a column as a form or a value dialog lays
// them out: a caption of two lines beside a check box gets the height of
// its two lines (it was cut to one: the row was drawn at its own width and
// given the height asked for the whole width), beside a text field too,
// and the frame holds its caption and its editor. The quick search frame
// in a panel row (the message log's): its field never covers its buttons,
// before a search and once the buttons that go on from a match show. The
// script editor window of the platform storage: its text shown at once
// and taking the window's height below the buttons, its tool buttons whole.
#include "controllerenv.h"

#include "fieldedits/fieldedit.h"
#include "fieldframes/basefieldeditframe.h"
#include "fieldframes/basefieldframe.h"

#include "advancedlineedit.h"
#include "objectproperty.h"
#include "stylehelper.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace zvcontrollertest;

namespace {

const QString longCaption = QStringLiteral("Запрет быстрой выгрузки данных в обмене данными:");

ObjectPropertyPointer value(const char *name, const QVariant &v)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(QLatin1String(name), v, false));
}

FieldInfo fieldOf(const QString &editType, const QVariant &current)
{
    FieldInfo field;
    field.tableMetaAlias = QStringLiteral("Параметры");
    field.fieldMetaAlias = QStringLiteral("ЗапретВыгрузки");
    field.fieldName = QStringLiteral("value");
    field.comment = longCaption;
    field.fieldType = FieldType(editType);
    field.forSelect = true;
    field.chosen = true;
    field.currentValue = current;
    field.currentView = current.toString();
    return field;
}

// A column of frames in a scroll area, as the value dialog builds it.
struct Column
{
    QScrollArea area;
    QWidget *content = new QWidget();
    QVBoxLayout *layout = new QVBoxLayout(content);

    Column()
    {
        area.setWidgetResizable(true);
        area.setWidget(content);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void add(QWidget *frame)
    {
        frame->setSizePolicy(frame->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        layout->addWidget(frame);
    }
    void show(int width)
    {
        layout->addStretch(1);
        area.resize(width, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCoreApplication::processEvents();
    }
};

// The caption shows all its lines at the width it got, inside its frame,
// and the editor lies inside the frame as well.
void checkRow(QWidget *frame, QLabel *caption, QWidget *editor, const char *what)
{
    QVERIFY2(caption->isVisible() && editor && editor->isVisible(), what);
    const int needed = caption->heightForWidth(caption->width());
    QVERIFY2(caption->height() >= needed,
             qPrintable(QStringLiteral("%1: the caption is %2 px high at %3 px, its lines need %4")
                            .arg(QLatin1String(what)).arg(caption->height()).arg(caption->width()).arg(needed)));
    QVERIFY2(needed > caption->fontMetrics().lineSpacing(), qPrintable(QStringLiteral("%1: the caption is on one line")
                                                                      .arg(QLatin1String(what))));
    const QRect inFrame(QPoint(0, 0), frame->size());
    const QRect captionRect(caption->mapTo(frame, QPoint(0, 0)), caption->size());
    const QRect editorRect(editor->mapTo(frame, QPoint(0, 0)), editor->size());
    QVERIFY2(inFrame.contains(captionRect), what);
    QVERIFY2(inFrame.contains(editorRect), what);
    QVERIFY2(!captionRect.intersects(editorRect), what);
}

} // namespace

class TestFieldFrameLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initGlobals(); }

    void twoLineCaptionsKeepTheirLines_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QVariant>("current");
        QTest::newRow("check box") << "bool" << QVariant(false);
        QTest::newRow("text") << "string" << QVariant(QStringLiteral("127.0.0.1"));
    }

    // The frame of the forms and of the value dialogs (a caption size of
    // 200 px, the editor taking the rest or its own width).
    void twoLineCaptionsKeepTheirLines()
    {
        QFETCH(QString, editType);
        QFETCH(QVariant, current);
        Column column;
        BaseFieldFrame frame({ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("fieldFrameFieldInfo"),
                                                                                fieldOf(editType, current), false)),
                              value("fieldFrameCaption", longCaption), value("fieldFrameLabelSize", 200),
                              value("fieldFrameEditSize", QStringLiteral("allSpace"))});
        frame.refreshWidget();
        QVERIFY(frame.getEditor());
        column.add(frame.getWidget());
        column.show(700);
        checkRow(frame.getWidget(), frame.form().fieldCaptionLabel, frame.getEditor()->widget(), "field frame");
        // The check box stands where the other editors begin: after the
        // caption's 200 px.
        if (editType == QLatin1String("bool"))
            QCOMPARE(frame.form().fieldCaptionLabel->width(), 200);
    }

    // The frame of the dialogs' own fields ("fieldEditType").
    void editFrameCaptionKeepsItsLines()
    {
        Column column;
        BaseFieldEditFrame frame({value("fieldEditType", QStringLiteral("bool")),
                                  value("fieldFrameCaption", QStringLiteral("Произвольная классификация по "
                                                                            "справочникам контрагентов:")),
                                  value("fieldFrameLabelSize", 200)});
        frame.refreshWidget();
        QVERIFY(frame.getEditor());
        column.add(frame.getWidget());
        column.show(700);
        QLabel *caption = frame.getWidget()->findChild<QLabel *>(QStringLiteral("fieldCaptionLabel"));
        QVERIFY(caption);
        checkRow(frame.getWidget(), caption, frame.getEditor()->widget(), "field edit frame");
    }

    void searchFieldLeavesItsButtonsClear()
    {
        BaseSearchFrame frame({value("searchMinWidth", 220), value("searchMaxWidth", 300)});
        frame.refreshWidget();
        // The log's panel: the search, a spacer, five worded buttons.
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        layout->addWidget(frame.getWidget());
        layout->addStretch(1);
        for (const char *text : {"Крупнее", "Мельче", "Обычный размер", "Сохранить в файл", "Очистить"}) {
            auto *button = new QToolButton(&row);
            button->setText(QString::fromUtf8(text));
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            layout->addWidget(button);
        }
        connect(&frame, QOverload<QString, int, int, bool *>::of(&BaseSearchFrame::search), this,
                [](QString, int, int, bool *found) { *found = true; });
        row.resize(720, 40);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const SearchFrameParts &parts = frame.getParts();
        const auto check = [&](const char *when) {
            QCoreApplication::processEvents();
            const QRect field(parts.searchTextLineEdit->mapTo(&row, QPoint(0, 0)), parts.searchTextLineEdit->size());
            QVERIFY2(field.width() >= 220, when);
            for (QToolButton *button : {parts.searchButton, parts.searchLeftTopButton, parts.searchRightBottomButton}) {
                if (!button->isVisible())
                    continue;
                const QRect place(button->mapTo(&row, QPoint(0, 0)), button->size());
                QVERIFY2(!place.intersects(field), qPrintable(QStringLiteral("%1: %2 under the field")
                                                                  .arg(QLatin1String(when), button->text())));
                QVERIFY2(QRect(QPoint(0, 0), row.size()).contains(place), when);
                // A button without an icon shows its word whole.
                if (button->icon().isNull())
                    QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()),
                             qPrintable(button->text()));
            }
        };
        check("before a search");
        {
            // Without the theme's icons the search button keeps its word
            // "Поиск" (it widens to it), the two that go on from a match
            // show their arrows, and every one of them keeps its name.
            StyleHelper *theme = styleHelper;
            styleHelper = nullptr;
            BaseSearchFrame bare{ObjectPropertyList()};
            styleHelper = theme;
            const SearchFrameParts &bareParts = bare.getParts();
            QVERIFY(bareParts.searchButton->icon().isNull());
            QCOMPARE(bareParts.searchButton->text(), QStringLiteral("Поиск"));
            QVERIFY(bareParts.searchButton->width()
                    >= bareParts.searchButton->fontMetrics().horizontalAdvance(QStringLiteral("Поиск")));
            QCOMPARE(bareParts.searchLeftTopButton->text(), QString(QChar(0x25B2)));
            QCOMPARE(bareParts.searchRightBottomButton->text(), QString(QChar(0x25BC)));
            QCOMPARE(bareParts.searchButton->accessibleName(), QStringLiteral("Поиск"));
            QCOMPARE(bareParts.searchLeftTopButton->accessibleName(), QStringLiteral("Поиск вверх"));
            QCOMPARE(bareParts.searchRightBottomButton->accessibleName(), QStringLiteral("Поиск вниз"));
        }
        parts.searchTextLineEdit->setText(QStringLiteral("sql"));
        frame.searchButtonClicked();
        QVERIFY(parts.searchLeftTopButton->isVisible() && parts.searchRightBottomButton->isVisible());
        check("after a match");
        parts.searchTextLineEdit->setText(QStringLiteral("sq"));
        QVERIFY(!parts.searchLeftTopButton->isVisible());
        check("typing again");
    }

    void scriptEditorWindowShowsItsText()
    {
        QFile file(qEnvironmentVariable("ZV_SOURCE_DIR")
                   + QStringLiteral("/storage/halcyon/templates/Процедура.ScriptEditor.gui"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QString body = QString::fromUtf8(file.readAll());
        body = body.mid(body.indexOf(QLatin1String("<gui version=\"0.1\">")) + 19);
        body.truncate(body.lastIndexOf(QLatin1String("</gui>")));
        // The layout only: the window's scripts want their procedure.
        body.remove(QRegularExpression(QStringLiteral("<connect [^>]*/>")));
        std::unique_ptr<ObjectWidget> window(openForm(body));
        QVERIFY(window);
        QWidget *widget = window->getWidget();
        QVERIFY(widget);
        widget->resize(800, 560);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        QCoreApplication::processEvents();
        auto *text = widget->findChild<QTextEdit *>(QStringLiteral("scriptTextEdit"));
        QVERIFY(text);
        QVERIFY2(text->isVisible(), "the script's text is hidden");
        QVERIFY2(text->height() > widget->height() / 2,
                 qPrintable(QStringLiteral("the text is %1 px of the window's %2").arg(text->height()).arg(widget->height())));
        ObjectWidget *saveObject = objectOf<ObjectWidget>(window.get(), QStringLiteral("КнопкаСохранитьСкрипт"));
        QWidget *save = saveObject ? saveObject->getWidget() : nullptr;
        QVERIFY(save && save->isVisible());
        // The window's buttons above the text, the text below them.
        QVERIFY(save->mapTo(widget, QPoint(0, save->height())).y() <= text->mapTo(widget, QPoint(0, 0)).y());
        auto *open = widget->findChild<QToolButton *>(QStringLiteral("openButton"));
        QVERIFY(open && open->isVisible());
        QVERIFY2(open->width() >= open->sizeHint().width(),
                 qPrintable(QStringLiteral("Открыть в редакторе: %1 px of %2").arg(open->width()).arg(open->sizeHint().width())));
        auto *view = widget->findChild<QToolButton *>(QStringLiteral("viewButton"));
        QVERIFY(view && !view->isVisible());
    }
};

QTEST_MAIN(TestFieldFrameLayout)
#include "tst_fieldframelayout.moc"
