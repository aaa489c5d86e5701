// The field delegate editing one table row in place: one persistent editor
// per cell made through the registry, Tab and Backtab across the row
// skipping the big editor, commit and cancel, the big editor's pop-up, the
// change signals and the necessary-field shadow.
#include "fieldshelperenv.h"

#include "fieldshelper/fielddelegate.h"
#include "fieldshelper/fieldshelper.h"
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldnumberedit.h"
#include "fieldedits/fieldtextedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "datahelper.h"
#include "hierarchicaltable.h"
#include "notificationwidget.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace FieldCellRoles;

namespace {

FieldInfo cachedField(const QString &alias, const QString &editType)
{
    FieldInfo field(alias, QVariant(), QString(), QString());
    field.fieldMetaAlias = alias;
    field.fieldName = alias;
    field.tableMetaAlias = QStringLiteral("Строки");
    field.tableName = QStringLiteral("rows");
    field.fieldType.editType = editType;
    return field;
}

QLineEdit *lineEditOf(FieldEdit *edit)
{
    return qobject_cast<QLineEdit *>(edit->focusWidget());
}

void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
}

// An editor whose after-save step does work of its own (as the file
// editor's, which deletes the stored file the user removed from the field):
// it counts the calls of that step.
int cleanCalls = 0;

class AfterSaveEdit : public FieldTextEdit
{
public:
    using FieldTextEdit::FieldTextEdit;
    void clean() override
    {
        ++cleanCalls;
        FieldTextEdit::clean();
    }
};

class AfterSaveEditCreator : public FieldEditCreator
{
public:
    QString getEditType() const override { return QStringLiteral("afterSaveTest"); }
    FieldEdit *construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) override
    {
        return new AfterSaveEdit(fieldInfo, changesChecker, parent);
    }
};

} // namespace

class FieldDelegateTest : public QObject
{
    Q_OBJECT

private:
    QStringList keys;
    QTableView *view = nullptr;
    HierarchicalTableModel *model = nullptr;
    FieldDelegate *delegate = nullptr;

    void openRow()
    {
        for (int c = 0; c < keys.size(); ++c)
            view->openPersistentEditor(model->index(0, c));
        delegate->installEventFilters();
        FieldEdit::linkFieldEdits(delegate->getFieldEdits());
    }

    void closeRow()
    {
        for (int c = 0; c < keys.size(); ++c)
            view->closePersistentEditor(model->index(0, c));
    }

private slots:
    void initTestCase()
    {
        zvfieldshelpertest::initGlobals();
        if (!dataHelper)
            dataHelper = new DataHelper();
        // Name, quantity, note, a long comment (a big editor), a field the
        // cache does not know.
        for (const auto &entry : {qMakePair(QStringLiteral("Наименование"), QStringLiteral("string")),
                                  qMakePair(QStringLiteral("Количество"), QStringLiteral("integer")),
                                  qMakePair(QStringLiteral("Примечание"), QStringLiteral("string")),
                                  qMakePair(QStringLiteral("Комментарий"), QStringLiteral("text"))})
            keys.append(dataHelper->addFieldToCache(cachedField(entry.first, entry.second)));
        keys.append(QStringLiteral("unknown.key"));
    }

    void init()
    {
        model = new HierarchicalTableModel();
        model->setRowCount(2);
        model->setColumnCount(keys.size());
        const QVariantList values{QStringLiteral("Гайка"), 12, QStringLiteral("М8"), QStringLiteral("длинный текст"),
                                  QStringLiteral("только для чтения")};
        for (int c = 0; c < keys.size(); ++c) {
            const QModelIndex cell = model->index(0, c);
            model->setData(cell, keys.at(c), FieldKeyRole);
            model->setData(cell, values.at(c), ValueRole);
            model->setData(cell, values.at(c).toString(), Qt::EditRole);
            model->setData(cell, true, ValidRole);
        }
        view = new QTableView();
        view->setModel(model);
        delegate = new FieldDelegate(view);
        view->setItemDelegate(delegate);
        view->resize(720, 160);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }

    void cleanup()
    {
        delete view;
        delete model;
        view = nullptr;
        model = nullptr;
    }

    void rowOpensOneEditorPerCell()
    {
        openRow();
        QCOMPARE(delegate->getFieldEdits().size(), 4);
        QCOMPARE(delegate->getDirectFieldEdits().size(), 3);
        QVERIFY(qobject_cast<FieldTextEdit *>(delegate->getFieldEdit(model->index(0, 0))));
        QVERIFY(qobject_cast<FieldIntegerEdit *>(delegate->getFieldEdit(model->index(0, 1))));
        QVERIFY(!delegate->getFieldEdit(model->index(0, 4)));
        QCOMPARE(lineEditOf(delegate->getFieldEdit(model->index(0, 0)))->text(), QStringLiteral("Гайка"));
        QCOMPARE(delegate->getFieldEdit(model->index(0, 1))->getValue().toInt(), 12);

        // The unknown field gets a read-only placeholder with the cell's text.
        QWidget *placeholderFrame = view->indexWidget(model->index(0, 4));
        QVERIFY(placeholderFrame);
        auto *placeholder = placeholderFrame->findChild<AdvancedLineEdit *>();
        QVERIFY(placeholder && placeholder->isReadOnly());
        QCOMPARE(placeholder->text(), QStringLiteral("только для чтения"));

        // The big editor's cell shows a mask with the text and an edit button.
        QWidget *bigFrame = view->indexWidget(model->index(0, 3));
        auto *mask = bigFrame->findChild<QLabel *>(QStringLiteral("containerFrameLabelMask"));
        QVERIFY(mask);
        QCOMPARE(mask->text(), QStringLiteral("длинный текст"));

        // Each editor overlaps its cell by 3 pixels on either side.
        const QRect cell = view->visualRect(model->index(0, 1));
        const QRect editor = view->indexWidget(model->index(0, 1))->geometry();
        QCOMPARE(editor.left(), cell.left() - 3);
        QCOMPARE(editor.width(), cell.width() + 6);
        zvfieldshelpertest::savePng(view, QStringLiteral("fielddelegate-row"));
        delegate->commitChanges(false);
        closeRow();
    }

    // A cell of the row edited in place shows its editor alone: the cell's
    // own text is not drawn under the editor's frame (it showed between
    // the buttons of a narrow link editor); a cell of another row, and the
    // row once closed, keep their text.
    void openRowDrawsNoTextUnderItsEditors()
    {
        const QString text = QStringLiteral("ШШШШШШШШШШ");
        for (int row = 0; row < 2; ++row)
            model->setData(model->index(row, 2), text, Qt::DisplayRole);
        const auto inked = [this](int row) {
            QImage image(200, 24, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.widget = view;
            option.rect = image.rect();
            option.state &= ~QStyle::State_Selected;
            delegate->paint(&painter, option, model->index(row, 2));
            painter.end();
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            return dark;
        };
        QVERIFY(inked(0) > 20);
        openRow();
        QCOMPARE(inked(0), 0);
        QVERIFY(inked(1) > 20);
        delegate->commitChanges(false);
        closeRow();
        QVERIFY(inked(0) > 20);
    }

    void tabMovesAcrossTheRow()
    {
        openRow();
        QSignalSpy focus(delegate, SIGNAL(fieldEditNeedFocus(QModelIndex,bool)));
        delegate->setFocusOnFieldEdit(keys.at(0));
        // The move, then the focus arriving in the editor, each ask for it.
        QVERIFY(focus.count() >= 1);
        QCOMPARE(focus.takeFirst().at(0).toModelIndex().column(), 0);
        focus.clear();

        const QList<FieldEdit *> direct = delegate->getDirectFieldEdits();
        struct Step {
            int from;
            Qt::Key key;
            int toColumn;
            bool forward;
        };
        // Tab from the last direct editor wraps to the first and never
        // lands on the big editor of column 3; Backtab goes the other way.
        const QList<Step> steps{{0, Qt::Key_Tab, 1, true},
                                {1, Qt::Key_Tab, 2, true},
                                {2, Qt::Key_Tab, 0, true},
                                {0, Qt::Key_Backtab, 2, false},
                                {1, Qt::Key_Backtab, 0, false}};
        for (const Step &step : steps) {
            pressKey(direct.at(step.from)->focusWidget(), step.key);
            QVERIFY(focus.count() >= 1);
            const QList<QVariant> args = focus.takeFirst();
            QCOMPARE(args.at(0).toModelIndex().column(), step.toColumn);
            QCOMPARE(args.at(1).toBool(), step.forward);
            QCOMPARE(QApplication::focusWidget(), direct.at(step.toColumn)->focusWidget());
            focus.clear();
        }
        // Ctrl+Tab stays inside the editor.
        pressKey(direct.at(0)->focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(focus.count(), 0);
        delegate->commitChanges(false);
        closeRow();
    }

    void commitWritesTheRowAndCancelDoesNot()
    {
        openRow();
        lineEditOf(delegate->getFieldEdit(model->index(0, 0)))->setText(QStringLiteral("Болт"));
        delegate->getFieldEdit(model->index(0, 1))->setValue(40);
        delegate->commitChanges(false);
        QCOMPARE(model->index(0, 0).data(ValueRole).toString(), QStringLiteral("Гайка"));
        QCOMPARE(model->index(0, 1).data(ValueRole).toInt(), 12);
        QVERIFY(delegate->getFieldEdits().isEmpty());
        closeRow();

        openRow();
        lineEditOf(delegate->getFieldEdit(model->index(0, 0)))->setText(QStringLiteral("Болт"));
        delegate->getFieldEdit(model->index(0, 1))->setValue(40);
        delegate->prepare();
        QVERIFY(delegate->checkFieldValid(keys.at(0)));
        QVERIFY(delegate->checkFieldValid(QStringLiteral("no such key")));
        delegate->commitChanges(true);
        QCOMPARE(model->index(0, 0).data(ValueRole).toString(), QStringLiteral("Болт"));
        QCOMPARE(model->index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("Болт"));
        QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Болт"));
        QCOMPARE(model->index(0, 0).data(ValidRole).toBool(), true);
        QCOMPARE(model->index(0, 1).data(ValueRole).toInt(), 40);
        QCOMPARE(model->index(0, 4).data(Qt::EditRole).toString(), QStringLiteral("только для чтения"));
        QVERIFY(delegate->getFieldEdits().isEmpty());
        closeRow();
    }

    // A row whose edit is cancelled is not saved: the editors' after-save
    // step does not run (the file editor deleted the stored file the user
    // had removed in the cell, while the row, reverted, still named it).
    void cancelledRowRunsNoAfterSaveStep()
    {
        static AfterSaveEditCreator creator;
        FieldEditCreator::addFieldEditCreator(&creator);
        const QString key = dataHelper->addFieldToCache(cachedField(QStringLiteral("Файл"), creator.getEditType()));
        const QModelIndex cell = model->index(0, 2);
        model->setData(cell, key, FieldKeyRole);
        QCOMPARE(FieldEditCreator::findFieldEditCreator(dataHelper->fieldsCache.value(key)),
                 static_cast<FieldEditCreator *>(&creator));

        cleanCalls = 0;
        openRow();
        QVERIFY(dynamic_cast<AfterSaveEdit *>(delegate->getFieldEdit(cell)));
        delegate->commitChanges(false);
        QCOMPARE(cleanCalls, 0);
        closeRow();

        openRow();
        delegate->prepare();
        delegate->commitChanges(true);
        QCOMPARE(cleanCalls, 1);
        closeRow();
    }

    void bigEditorPopup()
    {
        openRow();
        QWidget *frame = view->indexWidget(model->index(0, 3));
        auto *button = frame->findChild<QToolButton *>(QStringLiteral("editIconButton"));
        auto *popup = frame->findChild<QFrame *>(QStringLiteral("frameBigEditor"));
        auto *main = frame->findChild<FieldEdit *>(QStringLiteral("fieldEdit"));
        auto *big = frame->findChild<FieldEdit *>(QStringLiteral("fieldEditEdit"));
        QVERIFY(button && popup && main && big);
        QVERIFY(!popup->isVisible());
        QCOMPARE(delegate->getFieldEditByDirectEditFrame(qobject_cast<QFrame *>(frame)), big);

        button->click();
        QVERIFY(popup->isVisible());
        QVERIFY(button->isChecked());
        QVERIFY(!delegate->getFieldEditByDirectEditFrame(qobject_cast<QFrame *>(frame)));
        QVERIFY2(popup->geometry().top() >= frame->mapToGlobal(QPoint(0, frame->height())).y()
                     || popup->geometry().bottom() <= frame->mapToGlobal(QPoint(0, 0)).y(),
                 "the pop-up opens under or above its cell");
        zvfieldshelpertest::savePng(popup, QStringLiteral("fielddelegate-popup"));

        // Escape cancels: the pop-up's editor gets the saved value back.
        big->setValue(QStringLiteral("отменённый"));
        pressKey(big->focusWidget() ? big->focusWidget() : big->widget(), Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QVERIFY(!button->isChecked());
        QCOMPARE(big->getValue().toString(), QStringLiteral("длинный текст"));
        QCOMPARE(main->getValue().toString(), QStringLiteral("длинный текст"));

        // Accept: the mask and the cell's editor take the new value; the
        // model gets it with the row.
        button->click();
        QCOMPARE(big->getValue().toString(), QStringLiteral("длинный текст"));
        big->setValue(QStringLiteral("новый текст"));
        popup->findChild<QToolButton *>(QStringLiteral("editOkBigEditButton"))->click();
        QVERIFY(!popup->isVisible());
        QCOMPARE(frame->findChild<QLabel *>(QStringLiteral("containerFrameLabelMask"))->text(),
                 QStringLiteral("новый текст"));
        QCOMPARE(main->getValue().toString(), QStringLiteral("новый текст"));
        // Near the bottom of the screen the pop-up opens above its cell.
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        view->move(screen.left(), screen.bottom() - view->height() + 40);
        QCoreApplication::processEvents();
        button->click();
        QVERIFY(popup->isVisible());
        QVERIFY2(popup->geometry().bottom() <= frame->mapToGlobal(QPoint(0, 0)).y(),
                 qPrintable(QStringLiteral("%1 %2").arg(popup->geometry().bottom()).arg(frame->mapToGlobal(QPoint(0, 0)).y())));
        popup->findChild<QToolButton *>(QStringLiteral("editNoBigEditButton"))->click();
        QVERIFY(!popup->isVisible());
        QCOMPARE(main->getValue().toString(), QStringLiteral("новый текст"));
        delegate->commitChanges(true);
        QCOMPARE(model->index(0, 3).data(ValueRole).toString(), QStringLiteral("новый текст"));
        closeRow();
    }

    // Opening a big editor's pop-up shows the cell's value in it, and a
    // cancel puts that value back: neither is an edit, though the pop-up's
    // text reached the changes checker on its timer and reported the row
    // changed. Typing in the pop-up is reported.
    void popupOpenedAndCancelledReportsNoChange()
    {
        openRow();
        QWidget *frame = view->indexWidget(model->index(0, 3));
        auto *button = frame->findChild<QToolButton *>(QStringLiteral("editIconButton"));
        auto *popup = frame->findChild<QFrame *>(QStringLiteral("frameBigEditor"));
        auto *big = frame->findChild<FieldEdit *>(QStringLiteral("fieldEditEdit"));
        QVERIFY(button && popup && big);
        for (int i = 0; i < 3; ++i)
            QTest::qWait(20);
        QSignalSpy changed(delegate, SIGNAL(fieldEditChanged(bool)));
        for (const char *closing : {"editNoBigEditButton", "escape"}) {
            button->click();
            QVERIFY(popup->isVisible());
            for (int i = 0; i < 5; ++i)
                QTest::qWait(20);
            if (qstrcmp(closing, "escape") == 0)
                pressKey(big->focusWidget() ? big->focusWidget() : big->widget(), Qt::Key_Escape);
            else
                popup->findChild<QToolButton *>(QLatin1String(closing))->click();
            QVERIFY(!popup->isVisible());
            for (int i = 0; i < 5; ++i)
                QTest::qWait(20);
            QVERIFY2(changed.isEmpty(), closing);
        }
        button->click();
        auto *text = qobject_cast<QPlainTextEdit *>(big->focusWidget());
        auto *rich = qobject_cast<QTextEdit *>(big->focusWidget());
        QVERIFY(text || rich);
        if (text)
            text->insertPlainText(QStringLiteral(" ещё"));
        else
            rich->insertPlainText(QStringLiteral(" ещё"));
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().first().toBool(), true);
        popup->findChild<QToolButton *>(QStringLiteral("editOkBigEditButton"))->click();
        delegate->commitChanges(false);
        closeRow();
    }

    // Opening a row gives each editor its cell's value; that is no edit. A
    // line edit's text reaches the changes checker on its timer, after the
    // row was opened: the row (and a record form over a buffered part
    // table) was reported changed, and a listened field's value changed,
    // before anyone typed. Typing afterwards is reported as before.
    void openedRowReportsNoChange()
    {
        QSignalSpy changed(delegate, SIGNAL(fieldEditChanged(bool)));
        QSignalSpy valueChanged(delegate, SIGNAL(fieldEditValueChanged(QString)));
        delegate->setFieldEditChangesListener(QStringLiteral("Наименование"), true);
        openRow();
        for (int i = 0; i < 5; ++i)
            QTest::qWait(20);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(valueChanged.count(), 0);
        QLineEdit *name = lineEditOf(delegate->getFieldEdit(model->index(0, 0)));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("Гайка"));
        name->setText(QStringLiteral("Болт"));
        QTRY_COMPARE(valueChanged.count(), 1);
        QCOMPARE(valueChanged.first().first().toString(), QStringLiteral("Наименование"));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().first().toBool(), true);
        delegate->commitChanges(false);
        closeRow();
    }

    void changeSignalsAndShadow()
    {
        openRow();
        QSignalSpy valueChanged(delegate, SIGNAL(fieldEditValueChanged(QString)));
        QSignalSpy changed(delegate, SIGNAL(fieldEditChanged(bool)));
        delegate->setFieldEditChangesListener(QStringLiteral("Наименование"), true);
        delegate->setFieldEditChangesListener(QStringLiteral("Наименование"), true);
        ChangesChecker *checker = delegate->getChangesChecker();
        checker->setChanged(true, QStringLiteral("Строки"), QStringLiteral("Наименование"));
        QCOMPARE(valueChanged.count(), 1);
        QCOMPARE(changed.count(), 1);
        checker->setChanged(true, QStringLiteral("Строки"), QStringLiteral("Чужое"));
        QCOMPARE(changed.count(), 1);
        checker->setChanged(false, QStringLiteral("Строки"), QStringLiteral("Наименование"));
        QCOMPARE(valueChanged.count(), 1);
        QCOMPARE(changed.count(), 2);
        delegate->setFieldEditChangesListener(QStringLiteral("Наименование"), false);
        checker->setChanged(true, QStringLiteral("Строки"), QStringLiteral("Наименование"));
        QCOMPARE(valueChanged.count(), 1);

        FieldEdit *name = delegate->getFieldEdit(model->index(0, 0));
        FieldEdit *note = delegate->getFieldEdit(model->index(0, 2));
        auto *other = new QGraphicsOpacityEffect();
        note->widget()->setGraphicsEffect(other);
        delegate->allotmentInvalidNecessaryFields({QStringLiteral("Наименование")});
        QVERIFY(qobject_cast<FocusEffect *>(name->widget()->graphicsEffect()));
        QCOMPARE(note->widget()->graphicsEffect(), other);
        delegate->allotmentInvalidNecessaryFields({});
        QVERIFY(!name->widget()->graphicsEffect());
        QCOMPARE(note->widget()->graphicsEffect(), other);
        delegate->commitChanges(false);
        closeRow();
    }
};

QTEST_MAIN(FieldDelegateTest)
#include "tst_fielddelegate.moc"
