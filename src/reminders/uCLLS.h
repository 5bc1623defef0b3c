#pragma once

#include <QDialog>
#include <functional>

class DataSet;
class GridFooter;
class QLabel;
class QModelIndex;
class QPushButton;
class QTabWidget;
class QTableView;

// A vehicle's history: every order of it, newest first, with the lines of the chosen one.
class TfrmCLLS : public QDialog
{
    Q_OBJECT
public:
    // The vehicle `clbh` of customer `khbh`. With `canOpenOrders` a double-click opens the order.
    TfrmCLLS(const QString& khbh, const QString& clbh, QWidget* parent = nullptr, bool canOpenOrders = true);

    QLabel* lblCL;
    QTableView* cxGridLS;
    GridFooter* cxGridLSFooter;
    QTabWidget* tabMX; // the lines of the order, and the calls about the vehicle
    QTableView* cxGridMX;
    QTableView* cxGridLX;
    QPushButton* btnTC;

    DataSet* qryLS; // the orders
    DataSet* qryMX; // the lines of the current order
    DataSet* qryLX; // the vehicle's contact log

    void FormCreate();

    // Features above add a tab of their own (the vehicle's intakes, ...) to every history opened from
    // then on: `make` builds it for the vehicle and names it; null adds none.
    using TabMaker = std::function<QWidget*(TfrmCLLS& history, const QString& khbh, const QString& clbh, QString* caption)>;
    static void addTab(const QString& name, const TabMaker& make);
    void cxGridLSDblClick(const QModelIndex& index);
    void dsLSDataChange();

private:
    void showVehicle();
    void showTotals();
    QString m_khbh;
    QString m_clbh;
    bool m_canOpenOrders;
    QString m_shownOrder;
};

// Opens an order in the order editor. The program sets it at start-up; tests set their own.
using OrderOpener = std::function<void(QWidget* parent, const QString& zdbh)>;
void SetHistoryOrderOpener(OrderOpener opener);
