// The properties editor in fields mode (no database): rows and group rows,
// view fields without a row, editors reused across objects of one kind, the
// host's own editors and properties, and the question before leaving
// pending changes.
#include "widgetsenv.h"

#include "widgets/propertieswidget.h"
#include "widgets/propertylabel.h"

#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "fieldedits/fieldtextedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "hierarchicaltable.h"
#include "systemutils.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QtTest>

namespace {

FieldInfo field(const QString &alias, const QVariant &value, const QString &group = QString(),
                const QString &kind = QStringLiteral("field"))
{
    FieldInfo info(alias, value, value.toString(), QStringLiteral("string"));
    info.fieldMetaAlias = alias;
    info.comment = alias;
    info.group = group;
    info.fieldType.editType = QStringLiteral("string");
    info.fieldType.fieldKind = kind;
    return info;
}

// Answers the next questions with the given button positions, recording
// their texts.
class Answers : public QObject
{
public:
    QList<int> answers;
    QStringList asked;

    Answers()
    {
        connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this,
                [this](QString text, int *result) {
                    asked.append(text);
                    if (!answers.isEmpty())
                        *result = answers.takeFirst();
                });
    }
};

QTreeWidgetItem *topLevel(HierarchicalTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}

int visibleRows(HierarchicalTreeWidget *tree)
{
    int count = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        if (top->isHidden())
            continue;
        count += top->childCount() ? 0 : 1;
        for (int j = 0; j < top->childCount(); ++j)
            count += top->child(j)->isHidden() ? 0 : 1;
    }
    return count;
}

void retype(FieldEdit *edit, const QString &text)
{
    auto *lineEdit = qobject_cast<FieldTextEdit *>(edit)->getLineEdit();
    lineEdit->selectAll();
    lineEdit->insert(text);
    FieldEdit::prepareEdits(QList<FieldEdit *>{edit});
}

} // namespace

class PropertiesWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        zvwidgetstest::initGlobals();
    }

    void rowsGroupsAndReuse()
    {
        PropertiesWidget widget;
        QSignalSpy created(&widget, SIGNAL(createPropertiesEdit(ObjectHelper::ObjectUnit,FieldInfo,QList<FieldEditPointer>,ChangesChecker*,HierarchicalTreeWidget*,FieldEdit**)));
        widget.objectSelected(QStringLiteral("host"), 1, QStringLiteral("Первый"), QStringLiteral("Узел"),
                              {field("Имя", "один"), field("Адрес", "127.0.0.1", "Сеть"), field("Порт", "80", "Сеть"),
                               field("Скрытое", "x", QString(), QStringLiteral("viewfield"))});
        HierarchicalTreeWidget *tree = widget.getTree();
        QCOMPARE(created.count(), 4);
        QCOMPARE(widget.getFieldEdits().size(), 4);
        QVERIFY(topLevel(tree, QStringLiteral("Сеть")));
        QCOMPARE(topLevel(tree, QStringLiteral("Сеть"))->childCount(), 2);
        QCOMPARE(tree->topLevelItemCount(), 2); // "Имя" and the group; the view field has no row
        QVERIFY2(widget.getFieldEdit(QStringLiteral("Скрытое"))->widget()->isHidden(),
                 "the view field's editor is out of sight");
        QCOMPARE(widget.getTypeLabel()->text(), QStringLiteral("Узел"));
        QVERIFY(widget.haveChanges() == false);
        widget.resize(420, 240);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        zvwidgetstest::savePng(&widget, QStringLiteral("widgets-properties-fields"));

        // A second object of the same kind reuses the editors; what it lacks
        // stays hidden.
        FieldEdit *name = widget.getFieldEdit(QStringLiteral("Имя"));
        created.clear();
        widget.objectSelected(QStringLiteral("host"), 2, QStringLiteral("Второй"), QStringLiteral("Узел"),
                              {field("Имя", "два"), field("Порт", "8080", "Сеть")});
        QCOMPARE(created.count(), 0);
        QCOMPARE(widget.getFieldEdit(QStringLiteral("Имя")), name);
        QCOMPARE(name->getValue().toString(), QStringLiteral("два"));
        QCOMPARE(visibleRows(tree), 2);
        QCOMPARE(tree->topLevelItemCount(), 2);
    }

    void hostEditorsAndProperties()
    {
        PropertiesWidget widget;
        FieldEdit *own = nullptr;
        connect(&widget, &PropertiesWidget::createPropertiesEdit, this,
                [&own](ObjectHelper::ObjectUnit, FieldInfo info, QList<FieldEditPointer>, ChangesChecker *checker,
                       HierarchicalTreeWidget *tree, FieldEdit **edit) {
                    if (info.fieldMetaAlias == QStringLiteral("Своё")) {
                        own = FieldEditCreator::createFieldEdit(info, checker, tree, false);
                        *edit = own;
                    }
                },
                Qt::DirectConnection);
        connect(&widget, &PropertiesWidget::getPropertiesEditProperties, this,
                [](ObjectHelper::ObjectUnit, FieldInfo info, DBSerial, DBSerial, QVariantMap &properties) {
                    if (info.fieldMetaAlias == QStringLiteral("Своё"))
                        properties.insert(QStringLiteral("propertiesWidgetPropertyLabelIcon"),
                                          QStringLiteral("menu/help_for_label"));
                },
                Qt::DirectConnection);
        widget.objectSelected(QStringLiteral("host"), 3, QString(), QString(), {field("Своё", "значение")});
        QVERIFY(own);
        QCOMPARE(widget.getFieldEdits().value(0), own);
        auto *label = qobject_cast<PropertyLabel *>(widget.getTree()->itemWidget(widget.getTree()->topLevelItem(0), 0));
        QVERIFY(label);
        QVERIFY2(label->getIcon(), "the host's icon property reaches the label");
        QVERIFY2(widget.getTypeLabel()->parentWidget()->isHidden(), "no name and type: no info frame");
    }

    void leavingPendingChangesAsks()
    {
        PropertiesWidget widget;
        widget.show();
        widget.objectSelected(QStringLiteral("host"), 1, QStringLiteral("Первый"), QStringLiteral("Узел"),
                              {field("Имя", "один")});
        Answers answers;
        // Nothing pending: nothing asked.
        QVERIFY(widget.checkAndSave(true, true));
        QVERIFY(answers.asked.isEmpty());

        retype(widget.getFieldEdit(QStringLiteral("Имя")), QStringLiteral("изменено"));
        QVERIFY(widget.haveChanges());
        QSignalSpy handed(&widget, SIGNAL(propertiesChanged(QString,DBSerial,QList<FieldInfo>)));
        // "Отмена": false, the changes stay.
        answers.answers = {2};
        QCOMPARE(widget.checkAndSave(true, true), false);
        QCOMPARE(answers.asked.value(0),
                 QStringLiteral("Сохранить изменения свойств объекта <b>Узел</b>: <b>Первый</b>?"));
        QVERIFY(widget.haveChanges());
        QCOMPARE(handed.count(), 0);
        // "Да": saved (handed over).
        answers.answers = {0};
        QVERIFY(widget.checkAndSave(true, true));
        QCOMPARE(handed.count(), 1);
        QVERIFY(!widget.haveChanges());
        // "Нет" when switching: dropped, the next object shown.
        retype(widget.getFieldEdit(QStringLiteral("Имя")), QStringLiteral("ещё"));
        answers.answers = {0};
        widget.objectSelected(QStringLiteral("host"), 2, QStringLiteral("Второй"), QStringLiteral("Узел"),
                              {field("Имя", "два")});
        QCOMPARE(handed.count(), 1);
        QCOMPARE(widget.getNameLabel()->text(), QStringLiteral("Второй"));
        // The refresh button reloads without asking.
        retype(widget.getFieldEdit(QStringLiteral("Имя")), QStringLiteral("третье"));
        const int asked = answers.asked.size();
        QTest::mouseClick(widget.getRefreshButton(), Qt::LeftButton);
        QCOMPARE(answers.asked.size(), asked);
        QVERIFY(!widget.haveChanges());
        QCOMPARE(widget.getFieldEdit(QStringLiteral("Имя"))->getValue().toString(), QStringLiteral("два"));
        // Deleting the object drops pending changes.
        retype(widget.getFieldEdit(QStringLiteral("Имя")), QStringLiteral("удалено"));
        widget.objectDeleted();
        QVERIFY(!widget.haveChanges());
        widget.objectUnselected();
        QCOMPARE(widget.getNameLabel()->text(), QStringLiteral("Объект не выбран"));
        QVERIFY(!widget.getRefreshButton()->parentWidget()->isEnabled());
    }

    // The help button of an option property shows its page in 14-point type;
    // a key without a page and a format key without a linked editor show
    // nothing.
    void helpButtonShowsThePage()
    {
        HierarchicalTreeWidget tree;
        QTreeWidgetItem row(&tree);
        PropertyLabel label(&tree, &row, QStringLiteral("Константа:"));
        label.resize(200, 20);
        QSignalSpy shown(systemUtils, &SystemUtils::showHtmlMessageInGui);
        for (const QString &key : {QStringLiteral("edit_format"), QStringLiteral("nothing"),
                                   QStringLiteral("option_const")}) {
            label.createHelpButton(key, nullptr, QString());
            QTest::mouseClick(label.getHelpButton(), Qt::LeftButton);
        }
        QCOMPARE(shown.count(), 1);
        QVERIFY(shown.first().at(0).toString().contains(QStringLiteral("<b>Константа</b>")));
        QCOMPARE(shown.first().at(3).toInt(), 14);
        // Sizing: the row follows the label's text height, the button sits at
        // the right edge.
        label.resizeToContents();
        QCOMPARE(label.getHelpButton()->geometry().right(), label.width() - 1);
        QCOMPARE(row.sizeHint(0).height(), label.minimumHeight() + 2 * label.lineWidth());
        label.createIcon(QString());
        QVERIFY(!label.getIcon());
    }
};

QTEST_MAIN(PropertiesWidgetTest)
#include "tst_propertieswidget.moc"
