#pragma once

#include "zvtablescompare_global.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

class ModelTableCompare;

// Compares two models: the rows of both are grouped by the key built from
// the key fields; rows with equal compared values pair as identical, a key
// that occurs once on each side with different values pairs as changed,
// the rest stay one-sided. With empty rows every row gets a counterpart
// line on the other side; both models are then ordered so that partners
// stand at the same position.
class ZVTABLESCOMPARE_EXPORT Compare : public QObject
{
    Q_OBJECT

public:
    Compare();
    ~Compare() override;

    // Registers the script module "tablesCompare" (once per process).
    static void init();

    void run(ModelTableCompare *left, ModelTableCompare *right, bool addEmptyRows);

    bool addEmptyRows = false;
    ModelTableCompare *leftModel = nullptr;
    ModelTableCompare *rightModel = nullptr;
    int countNone = 0;
    int countAdded = 0;
    int countDelited = 0;
    int countModified = 0;

    // The key and compared-values strings of a data row.
    static QPair<QString, QString> getKeyString(const ModelTableCompare *model, int row);

private:
    static void recalcColumnJustified(ModelTableCompare *left, ModelTableCompare *right);
};
