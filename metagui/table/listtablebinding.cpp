#include "table/listtablebinding.h"

#include "controller/controller_p.h"
#include "table/basetable.h"

#include <QHeaderView>
#include <QPointer>

namespace zvtable {

BaseTable *bindListTable(ObjectBase *owner, QObject *filter, const std::function<void()> &edit)
{
    auto *table = qobject_cast<BaseTable *>(zvcontroller::objectByName(owner, QStringLiteral("baseTable"),
                                                                       QStringLiteral("*")));
    if (!table)
        return nullptr;
    if (BaseTableView *view = table->view()) {
        // The room the columns leave goes to the name column: a stretched
        // last column would give it to whatever field comes last (a tax
        // number, a price) and leave the name too narrow to read.
        table->setFillsViewWidth(true);
        // Several records can be chosen (to delete them together).
        table->setShowMultiSelectionMode(true);
        view->installEventFilter(filter);
        QPointer<BaseTable> guarded(table);
        QObject::connect(view, &QAbstractItemView::doubleClicked, filter, [guarded, edit](const QModelIndex &index) {
            if (guarded && !guarded->isDirectEdit() && index.isValid())
                edit();
        });
    }
    return table;
}

} // namespace zvtable
