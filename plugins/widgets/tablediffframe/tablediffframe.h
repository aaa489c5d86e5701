#pragma once

#include "compareside.h"
#include "objects/objectwidget.h"

#include <QItemSelection>
#include <QMap>
#include <QPointer>
#include <QScriptValue>
#include <QVariantMap>

class CompareDataObject;
class ModelTableCompare;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

// The form object "tableDiffFrame": shows a comparison that the script
// module "tablesCompare" made (showModel with the object its getModel hands
// out), the source table on the left, the target on the right, in step;
// the legend's check boxes filter the rows; the central button only
// signals the form's scripts; getSelectedRows reads the user's choice. The
// frame owns neither the comparison object nor the models: it holds them
// through guarded pointers and falls back to the empty state when the
// module deletes them while they are shown.
class TableDiffFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit TableDiffFrame(const ObjectPropertyList &properties);
    ~TableDiffFrame() override;

    struct Form : zvcompare::SidesForm
    {
        QToolButton *tbRun = nullptr;
    };
    const Form &form() const { return ui; }
    uchar currentFilter() const { return filterMask; }

signals:
    void centralButtonPush();

public slots:
    void clear();
    void showModel(QScriptValue _dataObject, QVariantMap _params);
    void refresh();
    QVariantMap getSelectedRows(bool _realRows = true);
    void setProperties(const ObjectPropertyList &_properties) override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;

private slots:
    void on_changeFilter(int val);
    void on_leftSectionResized(int idx, int, int size);
    void on_rightSectionResized(int idx, int, int size);
    void on_leftHSliderMoved(int val);
    void on_rightHSliderMoved(int val);
    void on_leftVSliderMoved(int val);
    void on_rightVSliderMoved(int val);
    void on_centralButtonPush(bool);
    void on_leftSelectionChangedItem(const QItemSelection &item1, const QItemSelection &item2);
    void on_rightSelectionChangedItem(const QItemSelection &item1, const QItemSelection &item2);
    void onModelDestroyed();

private:
    void buildForm();
    void showCounts();
    void verticalMoved(bool fromLeft, int start);
    void mirrorSelection(bool fromLeft, const QItemSelection &selected, const QItemSelection &deselected);

    QPointer<QFrame> frameWidget;
    Form ui;
    // The comparison shown last and the two models it held then: the
    // module's one data object is refilled by every getModel, so the frame
    // keeps the models it shows.
    QPointer<CompareDataObject> dataObject;
    QPointer<ModelTableCompare> leftModel;
    QPointer<ModelTableCompare> rightModel;
    uchar filterMask = 15;
    QMap<QString, QString> showParams;
    bool isShowCentralButton = true;
    bool isCheckedRows = true;
    bool isSelectedMulti = true;
    QString imagePath;
    bool syncing = false;
    // Depth of the central button's clicks being reported.
    int pushesReported = 0;
};
