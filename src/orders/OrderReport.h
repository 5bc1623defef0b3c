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

struct OrderQueries {
    DataSet* gs = nullptr;
    DataSet* wx = nullptr;
    DataSet* wxxm = nullptr;
    DataSet* kh = nullptr;
};

// Opens company, header, lines and customer of order `zdbh`, in that order. The first statement
// that fails is shown (OpenQuery) and the rest are not run.
bool openOrderData(const QString& zdbh, const OrderQueries& queries);

// The four opened sets as the report's data sources; the engine's functions stay.
void setOrderData(Engine& engine, const OrderQueries& queries);

// An engine with MoneyToCn registered.
Engine orderEngine();

} // namespace Report
