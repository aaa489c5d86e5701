// Qt's own texts in Russian: with the program's translations installed the
// buttons of a standard dialog and the context menu of a line editor read
// in Russian, as every other text of the program.
#include "baseguicontroller.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void qtTextsInRussian();
};

void TestTranslations::qtTextsInRussian()
{
    QVERIFY(BaseGuiController::installQtTranslations());
    // A second call installs nothing more.
    QVERIFY(BaseGuiController::installQtTranslations());
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
    QLineEdit edit;
    edit.setText(QStringLiteral("текст"));
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(texts.contains(QStringLiteral("Копировать")), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY2(texts.contains(QStringLiteral("Вставить")), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY2(!texts.contains(QStringLiteral("Copy")), qPrintable(texts.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestTranslations)
#include "tst_guicontrol_translations.moc"
