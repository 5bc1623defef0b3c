#pragma once

#include "orders/ReportEngine.h"

class DataSet;

// The data a printed repair order is filled from: four data sets with Chinese aliases.
namespace Report
{

extern const QString kCompany; // 公司资料
extern const QString kHeader; // 维修单主表
extern const QString kLines; // 维修单从表项目
extern const QString kCustomer; // 客户资料
extern const QString kReceipts; // 收款记录: the order's receipts still in force
extern const QString kReceipt; // 收款单: the payment a receipt slip prints, its methods taken together
extern const QString kReceiptParts; // 收款明细: each method of it with its amount

struct OrderQueries {
    DataSet* gs = nullptr;
    DataSet* wx = nullptr;
    DataSet* wxxm = nullptr;
    DataSet* kh = nullptr;
    DataSet* sk = nullptr; // the receipts; optional
};

// Opens company, header, lines, customer and receipts of order `zdbh`, in that order. The first
// statement that fails is shown (OpenQuery) and the rest are not run. An uncollected order's 应收金额
// is its total; the header's 付款方式 names the payment methods of its receipts.
bool openOrderData(const QString& zdbh, const OrderQueries& queries);

// The opened sets as the report's data sources; the engine's functions stay.
void setOrderData(Engine& engine, const OrderQueries& queries);

// A receipt slip: the receipt `skbh` (收款单) with its order's company, header, lines and customer data.
// False after a shown failure, or with a message when the receipt does not exist.
bool openReceiptData(const QString& skbh, DataSet* receipt, const OrderQueries& order);
void setReceiptData(Engine& engine, const DataSet& receipt, const OrderQueries& order);

// An engine with MoneyToCn registered.
Engine orderEngine();

} // namespace Report
