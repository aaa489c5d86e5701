#ifndef ZV_COMPARECOUNTROW_H
#define ZV_COMPARECOUNTROW_H

#include "zvtablescompare_global.h"

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QString;
class QWidget;

namespace zvcompare {

// One row of the comparison's counts: a read-only count field of editWidth
// pixels at most, the check box of that state (checked) and a spacer taking
// the rest of the width. layoutName may be null.
ZVTABLESCOMPARE_EXPORT QHBoxLayout *countRow(QWidget *parent, const char *layoutName, const char *field,
                                             QLineEdit **edit, const char *box, QCheckBox **check,
                                             const QString &caption, int editWidth);

} // namespace zvcompare

#endif
