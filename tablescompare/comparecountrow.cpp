/*
 * Builds one line of the comparison counts as widgets plus a layout. The edit and the check box
 * belong to parent and are handed back through the out pointers, while the returned layout has no
 * parent yet, so the caller has to insert it into one.
 */
#include "comparecountrow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpacerItem>

namespace zvcompare {

QHBoxLayout *countRow(QWidget *parent, const char *layoutName, const char *field, QLineEdit **edit,
                      const char *box, QCheckBox **check, const QString &caption, int editWidth)
{
    auto *row = new QHBoxLayout();
    if (layoutName)
        row->setObjectName(QLatin1String(layoutName));
    *edit = new QLineEdit(parent);
    (*edit)->setObjectName(QLatin1String(field));
    (*edit)->setReadOnly(true);
    (*edit)->setFrame(true);
    (*edit)->setMaximumSize(editWidth, 50);
    (*edit)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    *check = new QCheckBox(caption, parent);
    (*check)->setObjectName(QLatin1String(box));
    (*check)->setChecked(true);
    row->addWidget(*edit);
    row->addWidget(*check);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Index 2 is the spacer, so this has to follow the three additions above.
    row->setStretch(2, 1);
    return row;
}

} // namespace zvcompare
