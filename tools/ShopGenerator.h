#pragma once

#include <QDate>
#include <QString>
#include <functional>

// Writes a synthetic shop into a new database file: master data, years of repair orders with
// their lines, collections, repayments and write-offs, and the parts stock that follows them
// (suppliers, purchases and returns, their payments, yearly stocktakes, the stock ledger). The same options give the same file.
namespace ShopGen
{

struct Options {
    quint64 seed = 1;
    int orders = 1'000'000;
    // Codes are five digits: no master table can hold more than 99999 rows.
    int customers = 99'000;
    int vehicles = 99'000;
    int items = 5'000;
    int employees = 24;
    int minPerDay = 20; // orders a day
    int maxPerDay = 400;
    QDate endDate; // day of the newest orders; invalid: today
};

struct Stats {
    qint64 customers = 0;
    qint64 vehicles = 0;
    qint64 items = 0;
    qint64 employees = 0;
    qint64 orders = 0;
    qint64 lines = 0;
    qint64 receipts = 0;
    qint64 suppliers = 0;
    qint64 purchases = 0; // purchase and return documents
    qint64 movements = 0; // stock ledger rows
    qint64 payments = 0; // payments to suppliers
    qint64 users = 0;
    qint64 signIns = 0;
    qint64 cards = 0;
    qint64 cardMovements = 0; // card ledger rows
    qint64 shares = 0; // order lines shared by two technicians
    qint64 contacts = 0; // reminder calls
    QDate firstDay;
    QDate lastDay;
};

// Every user of a generated shop (老板, 前台小王, 前台小李, 技师老张, 技师小刘) signs in with it.
extern const char* const DemoPassword;

using Progress = std::function<void(const QString&)>;

// Refuses an existing file. The file is created through the program's own schema, filled in one
// transaction and left closed, in WAL mode, with every index in place.
bool generate(const QString& path, const Options& options, Stats* stats, QString* error, const Progress& progress = {});

} // namespace ShopGen
