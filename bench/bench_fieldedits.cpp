// Making text editors through the field-editor registry against making the
// same number of bare line edits. Prints each time and the ratio to the
// bare baseline; exits 1 unless every editor made holds the field's value.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_fieldedits
#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "objectguihelper/objectguihelper.h"

#include "changeschecker.h"
#include "guihelper.h"
#include "log.h"
#include "systemutils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace {

const int editors = 1000;
const int rounds = 10;

qint64 timeRounds(const std::function<void(QWidget *)> &work)
{
    QElapsedTimer timer;
    qint64 best = -1;
    for (int round = 0; round < rounds; ++round) {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        Q_UNUSED(layout)
        timer.start();
        work(&host);
        const qint64 elapsed = timer.nsecsElapsed();
        if (best < 0 || elapsed < best)
            best = elapsed;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    logLevel = 0;
    new SystemUtils();
    guiHelper = new GuiHelper();
    createObjectGuiHelper();
    objectGuiHelper->preInit();

    FieldInfo field(QStringLiteral("name"), QVariant(QStringLiteral("value")), QString(), QString());
    field.fieldMetaAlias = QStringLiteral("Наименование");
    field.tableMetaAlias = QStringLiteral("Организации");
    field.fieldType.editType = QStringLiteral("string");

    // Each editor with the form's changes checker and its value, as a form
    // makes them; the bare line edits are made, registered with a checker
    // and filled the same way.
    const qint64 bare = timeRounds([&](QWidget *host) {
        ChangesChecker checker;
        for (int i = 0; i < editors; ++i) {
            auto *edit = new QLineEdit(host);
            edit->setObjectName(QStringLiteral("fieldTextEdit"));
            edit->setMinimumHeight(24);
            edit->setMaximumHeight(24);
            checker.addLineEdit(edit, field.tableMetaAlias, field.fieldMetaAlias);
            host->layout()->addWidget(edit);
            edit->setText(field.currentValue.toString());
        }
    });
    const qint64 registry = timeRounds([&](QWidget *host) {
        ChangesChecker checker;
        for (int i = 0; i < editors; ++i) {
            FieldEdit *edit = FieldEditCreator::createFieldEdit(field, &checker, host);
            host->layout()->addWidget(edit->widget());
            edit->setField(field);
        }
    });
    // One more round, not timed: every editor made holds the field's value.
    int holding = 0;
    {
        QWidget host;
        new QVBoxLayout(&host);
        ChangesChecker checker;
        for (int i = 0; i < editors; ++i) {
            FieldEdit *edit = FieldEditCreator::createFieldEdit(field, &checker, &host);
            if (!edit)
                continue;
            host.layout()->addWidget(edit->widget());
            edit->setField(field);
            holding += edit->getValue() == field.currentValue ? 1 : 0;
        }
    }
    std::printf("%d text editors through the registry: %.2f ms; %d bare QLineEdit: %.2f ms; ratio %.2f; editors "
                "holding the value: %d\n",
                editors, registry / 1e6, editors, bare / 1e6, double(registry) / double(bare), holding);
    return holding == editors ? 0 : 1;
}
