#ifndef ZV_COMPARESIDE_H
#define ZV_COMPARESIDE_H

#include "zvtablescompare_global.h"

class ModelTableCompare;
class QCheckBox;
class QLabel;
class QLineEdit;
class QString;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace zvcompare {

// The widgets of each state's count with its filter box, as the compare
// window, the frame and the export dialog show them.
struct CountsForm
{
    QLineEdit *leNone = nullptr;
    QLineEdit *leModified = nullptr;
    QLineEdit *leAdded = nullptr;
    QLineEdit *leDelited = nullptr;
    QCheckBox *chbNone = nullptr;
    QCheckBox *chbModified = nullptr;
    QCheckBox *chbAdded = nullptr;
    QCheckBox *chbDelited = nullptr;
};

// The widgets the compare window and the frame both show: the counts and
// each side's record count, caption field and view.
struct SidesForm : CountsForm
{
    QLabel *lLeftCountRecords = nullptr;
    QLabel *lRightCountRecords = nullptr;
    QLineEdit *leLeftCaption = nullptr;
    QLineEdit *leRightCaption = nullptr;
    QTableView *tableViewLeft = nullptr;
    QTableView *tableViewRight = nullptr;
};

// The head of one side's column: the caption label with the record count
// beside it, then the read-only field of the table's caption. The caller
// adds the side's view below.
ZVTABLESCOMPARE_EXPORT QVBoxLayout *sideHead(QWidget *parent, const char *layoutName, const char *rowName,
                                             const char *labelName, const QString &caption, const char *countName,
                                             const QString &countText, QLabel **count, const char *captionName,
                                             QLineEdit **captionEdit);

// Raises the flag while it lives, so that the other side's slots do not
// answer the change made to it.
class Syncing
{
public:
    explicit Syncing(bool &flag)
        : flag(flag)
    {
        flag = true;
    }
    ~Syncing() { flag = false; }

private:
    bool &flag;
};

// What is done to one side done to the other, unless syncing is already
// raised (the change came from the other side): a column resized,
ZVTABLESCOMPARE_EXPORT void followSection(bool &syncing, QTableView *other, int section, int size);
// the horizontal scroll bar moved,
ZVTABLESCOMPARE_EXPORT void followHorizontal(bool &syncing, QTableView *other, int value);
// the vertical scroll bar moved to start: the first row shown from start on
// that has a pair on the other side puts its pair at the same height there.
ZVTABLESCOMPARE_EXPORT void followVertical(bool &syncing, QTableView *ownView, const ModelTableCompare *own,
                                           QTableView *otherView, const ModelTableCompare *other, int start);

} // namespace zvcompare

#endif
