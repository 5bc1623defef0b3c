#pragma once

#include "masterdata/CustomerSearchBox.h"
#include "orders/OrderLinesGrid.h"
#include "orders/uWXDPrint.h"
#include "ui/RecordEditor.h"

#include <QDate>
#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TfrmDataM;
namespace MasterData
{
struct Package;
}

// Repair orders: a header with a grid of lines held in a cache and written with the header.
class TfrmWX : public RecordEditor
{
    Q_OBJECT
public:
    explicit TfrmWX(TfrmDataM& dm, QWidget* parent = nullptr);
    ~TfrmWX() override;

    DataSet* qryWX; // the orders: all of them, or the one handed over in gZDBH
    DataSet* qryWXL; // the current order's lines, cached until saved
    DataSet* qryXM; // charge items of the drop-down
    ItemFilterModel* itemFilter = nullptr;

    QLineEdit* dbdtZDBH = nullptr;
    QDateEdit* dbdtZDSJ = nullptr;
    CustomerSearchBox* cbbKHBH = nullptr;
    VehicleSearchBox* cbbCLBH = nullptr;
    QPushButton* btnXZKH = nullptr;
    QPushButton* btnXZXM = nullptr; // a charge item the shop has not entered yet, added on the spot
    QLineEdit* dbedtBZ = nullptr;
    QLabel* lblSKZT = nullptr; // collection status of the order
    QLabel* lblGZZT = nullptr; // work status of the order: where the car is
    QLineEdit* dbedtGZMS = nullptr; // the customer's complaint
    QDateTimeEdit* dtYJJC = nullptr; // promised delivery
    QToolButton* btnCZ = nullptr; // 查找 (Ctrl+F): the order finder
    QLabel* dbtxtHJJE = nullptr;
    QLabel* lblHJJE = nullptr; // its caption
    QLabel* lblHint = nullptr; // what a new shop must add first (items, customers)
    QLineEdit* dbedtJCLC = nullptr; // mileage at intake
    QDateEdit* dbdtXCBY = nullptr; // next service, proposed by a service line
    QLineEdit* dbedtXCBYLC = nullptr;
    QLabel* lblTX = nullptr; // what the chosen vehicle is due for; never blocks
    QToolButton* btnLS = nullptr; // the vehicle's history
    LinesGrid* lines = nullptr; // the same widget as cxGrid1
    QAction* actDeleteLine = nullptr;
    QAction* actHYKDK = nullptr; // redeems the line with a count card, or takes the card off it
    QAction* actJS = nullptr; // the line's technicians and their shares
    QToolButton* BtnPrint = nullptr;
    QMenu* pmPrint = nullptr;
    QAction* dxbrPrint = nullptr;
    QAction* dxbrPreview = nullptr;
    QAction* dxbrDesign = nullptr;
    QPushButton* btnFWTC = nullptr; // 套餐: adds every line of a service package
    QPushButton* btnBJ = nullptr; // 报价: the order as an estimate, its revisions and the customer's signature
    QLabel* lblBJ = nullptr; // which revision the customer signed

    void btnFirstClick() override;
    void btnPriorClick() override;
    void btnNextClick() override;
    void btnLastClick() override;
    void btnEditClick() override;
    void btnDeleteClick() override;
    void btnCancelClick() override;
    void btnXZKHClick();
    void btnXZXMClick();
    void btnLSClick();
    void btnCZClick();
    // Makes the order with this ID current (all orders are read when the editor shows only one).
    void showOrder(qint64 id);
    // A new order begun with what is known of it already (an intake turned into an order): vehicle and
    // customer, mileage and complaint.
    void startOrder(const QString& khbh, const QString& clbh, const QVariant& km, const QString& complaint);
    // Reads the current order again (its work status was changed beside the editor).
    void refreshOrder();
    qint64 currentOrderId() const { return currentId(); }

    // Features above orders add their part to every editor made from then on (the workshop's status
    // and dispatch commands, ...): called at the end of the constructor.
    using Extension = std::function<void(TfrmWX&)>;
    static void addExtension(const QString& name, const Extension& extension);
    // What the reminders feature tells the editor about a vehicle: registered by that feature, empty
    // functions (nothing due, nothing proposed, no history) when none is.
    struct NextService {
        QDate date; // null: none proposed
        double km = -1; // below 0: none proposed
    };
    struct Reminders {
        std::function<int()> dueDays; // read once per editor
        // The notice of what vehicle `clbh` is due for at intake `intakeKm` (<= 0: as recorded); empty: nothing.
        std::function<QString(const QString& clbh, int dueDays, double intakeKm)> notice;
        // The next service for an order of these items made on `orderDate` (as stored) at `intakeKm`;
        // nothing when none of the items is a service.
        std::function<NextService(const QStringList& itemNames, const QVariant& orderDate, double intakeKm)> nextService;
        // The clerk confirmed a new odometer: the next save of an order of it takes `km` as it is.
        std::function<void(const QString& clbh, double km)> odometerReplaced;
        // The vehicle's history; `readOnly` while an order is being entered.
        std::function<void(QWidget* parent, const QString& khbh, const QString& clbh, bool readOnly)> history;
    };
    static void setReminders(const Reminders& reminders);
    // A tool button before 打印 for an extension.
    QToolButton* addCommand(const QString& name, const QString& caption);
    void dxbrPrintClick();
    void dxbrPreviewClick();
    void dxbrDesignClick();
    // Deletes the grid's current line (in the cache).
    void deleteLine();
    // Takes line `row` off the order being edited (in the cache), without asking.
    void dropLine(int row);
    void redeemWithCard();
    void assignTechnicians();
    void btnFWTCClick();
    void btnBJClick();
    // Adds the package's lines as if each item were typed, then prices them as the package says. With
    // `onRow` the first item goes on that line (the package's code was typed there). False (told) adds
    // nothing.
    bool addPackage(const MasterData::Package& package, int onRow = -1);

    // The intake and next-service mileages against the vehicle's, asked or refused; run before a save.
    bool checkNextService();

protected:
    QWidget* firstEditor() const override;
    void afterAppend() override;
    bool saveRecord() override;
    // Orders are the front desk's work: deleting one is not the owner's alone.
    Rights::Action deleteAction() const override { return Rights::Action::DeleteOrder; }
    void dsDataChange() override;
    void dsStateChange() override;
    bool hasPrior() const override { return m_hasPrior; }
    bool hasNext() const override { return m_hasNext; }

private:
    enum class Move { First, Prior, Next, Last };
    // The editor holds the order shown (and one being added), never the list of every order: a move
    // reads the one order it lands on by key.
    void moveOrder(Move move);
    bool openOrderById(qint64 id);
    qint64 currentId() const;
    void findNeighbours();
    void openLists();
    // The drop-down's item list, read when an order is first edited or added: browsing needs none.
    void ensureItems();
    // The lines of an order with their items' columns; the columns themselves after an item is typed.
    static QString linesSql();
    static constexpr const char* ItemColumns[] = { "XMMC", "GG", "DWMC", "XMLX" };
    void showLineItem(const QString& code);
    void followOrder();
    void showEmptyListHints();
    void customerPicked(const MasterData::CustomerHit& hit);
    void vehiclePicked(const MasterData::VehicleHit& hit);
    void lineStateChanged();
    void lineFieldChanged(const QString& field);
    void fillPrice(const QString& code);
    void CalcLineAmount(const QString& changed);
    void CalcOrderTotal();
    void updateFooter();
    void setUpGrid();
    void printOrder(PrintMode mode);
    void showStatus();
    void later(const QString& message);
    // Reminders (uWXTX.cpp): the mileage and next-service editors, the vehicle's notice, its history.
    void setUpReminders();
    void remindersStateChange(bool editing);
    void showVehicleNotice();
    void proposeNextService();
    // Line actions (uWXLines.cpp): count cards and technicians.
    void setUpLineActions();
    // Packages (uWXTC.cpp): the 套餐 button, and a package's code or name typed as a line's item.
    void setUpPackages();
    // Estimates (uWXBJ.cpp): 报价 and the revision the customer signed.
    void setUpEstimates();
    void showEstimate();
    bool expandTypedPackage(const QString& code);

    static QList<QPair<QString, Extension>>& extensions();

    TfrmDataM* m_dm; // the program's data module, handed in
    QString m_zdbh; // gZDBH as it was at opening
    QList<qint64> m_setIds; // opened on one order: it and the orders added here, oldest first
    qint64 m_neighboursOf = -1; // the order whose neighbours were last looked up
    // One id for every try of the save being made, so a try after a lost connection is not saved twice.
    QString m_writeId;
    bool m_hasPrior = false;
    bool m_hasNext = false;
    const bool m_money; // prices and totals are shown to the signed-in role
    bool m_priceFromItem = true; // choosing an item fills 单价 from its 售价
    bool m_opening = true;
    bool m_loadingLines = false;
    bool m_gridArranged = false;
    bool m_lineWasEditing = false;
    bool m_calculating = false;
    bool m_cardsInUse = false; // the shop has issued member cards
    bool m_packagesInUse = false; // the shop has service packages
    int m_dueDays = 30;
    QVariant m_proposedKm; // the next-service mileage last proposed, replaced while nobody changed it
};
