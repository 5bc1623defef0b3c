#pragma once

#include "masterdata/CustomerSearch.h"
#include "ui/SearchBox.h"

class DataSet;

// The customer of a record (its customer code field), found by typing: the list `lstKHMatch` shows
// 客户名称, 电话, 车牌号码 (all of the customer's plates) and 联系人 of the customers whose name, pinyin
// code, phone, plate, code or contact holds the typed text. Picking one writes its code.
class CustomerSearchBox : public SearchBox
{
    Q_OBJECT
public:
    explicit CustomerSearchBox(QWidget* parent = nullptr);

    // Shows and writes the customer code `field` of `set`'s current record. Unbound, the box keeps
    // the code picked itself (code()).
    void bind(DataSet* set, const QString& field);
    QString code() const { return m_code; }
    QList<MasterData::CustomerHit> hits() const { return m_hits; }

signals:
    // After the code was written.
    void customerPicked(const MasterData::CustomerHit& hit);
    void customerCleared();

private:
    QList<MasterData::CustomerHit> m_hits;
    QString m_code;
    class CustomerBinding* m_binding = nullptr;
};

// The vehicle of a record: its plate shown, plates found by typing (`lstCLMatch`: 车牌号码, 客户名称) among
// the vehicles of the record's customer, or among all vehicles while the record has no customer; the
// drop-down lists the customer's vehicles. Picking one writes its code.
class VehicleSearchBox : public SearchBox
{
    Q_OBJECT
public:
    explicit VehicleSearchBox(QWidget* parent = nullptr);

    // Shows and writes the vehicle code `field` of `set`, the customer code being `ownerField`.
    void bind(DataSet* set, const QString& field, const QString& ownerField);
    QList<MasterData::VehicleHit> hits() const { return m_hits; }

signals:
    void vehiclePicked(const MasterData::VehicleHit& hit);

private:
    QString owner() const;

    QList<MasterData::VehicleHit> m_hits;
    class VehicleBinding* m_binding = nullptr;
    DataSet* m_set = nullptr;
    QString m_ownerField;
};
