#pragma once

#include "zvexchange_global.h"

#include <QHash>
#include <QString>
#include <QVariant>

class QAbstractItemModel;
class QAbstractItemView;
class QStandardItemModel;

// Table readers for the spreadsheet preview: a CSV or XLSX file loaded into
// an item model that a table view shows, merged cells becoming spans.
// Parameters (Russian keys): "ИмяФайла" the file, "Разделитель" and
// "РазделительТекста" the CSV separators (";" and the double quote when
// absent), "ЗагрузитьСтрок" the most rows to load (0 or less: all).
namespace zvxchange {

class ZVEXCHANGE_EXPORT IExchangeDataModel
{
public:
    virtual ~IExchangeDataModel() = default;
    virtual int setDataView(QAbstractItemView *view) = 0;
    virtual QAbstractItemModel *getModel() = 0;
    virtual const QAbstractItemModel *getModel() const = 0;
};

class ZVEXCHANGE_EXPORT IExchangeDataReader
{
public:
    virtual ~IExchangeDataReader() = default;
    virtual IExchangeDataModel *getModel(const QHash<QString, QVariant> &parameters) = 0;
};

// The loaded table. Copies share the item model; the last copy releases it.
class ZVEXCHANGE_EXPORT ExchangeTableDataModel : public IExchangeDataModel
{
public:
    ExchangeTableDataModel();
    ~ExchangeTableDataModel() override;
    ExchangeTableDataModel(const ExchangeTableDataModel &other);
    ExchangeTableDataModel &operator=(const ExchangeTableDataModel &other);

    int setDataView(QAbstractItemView *view) override;
    QAbstractItemModel *getModel() override;
    const QAbstractItemModel *getModel() const override;
    QStandardItemModel *itemModel() const { return model; }
    // The column title of a number counted from 1: 1 "A", 27 "AA".
    static QString convertToTitle(int column);

private:
    void release();

    QStandardItemModel *model = nullptr;
    int *shares = nullptr;
};

class ZVEXCHANGE_EXPORT CSVExchangeDataReader : public IExchangeDataReader
{
public:
    IExchangeDataModel *getModel(const QHash<QString, QVariant> &parameters) override;
};

class ZVEXCHANGE_EXPORT XLSXExchangeDataReader : public IExchangeDataReader
{
public:
    IExchangeDataModel *getModel(const QHash<QString, QVariant> &parameters) override;
};

class ZVEXCHANGE_EXPORT ExchangeDataReaderCreator
{
public:
    enum InputFormat { XLSX = 0, CSV = 1 };
    static IExchangeDataReader *createReader(int format);
};

} // namespace zvxchange
