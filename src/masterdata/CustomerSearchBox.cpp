/*
 * Ties a customer box and a vehicle box, both searched by typing, to code fields in the current
 * record of a data set. Typing runs a finder that fills m_hits and returns display rows in the
 * same order, so the row number sent with picked leads back to its hit. The binding then writes
 * the hit's code to the record and shows the name or plate. On refresh it looks the text up again
 * only when the codes differ from those it cached. The vehicle also depends on the customer field,
 * so the customer must be in the record before the vehicle is taken.
 */
#include "masterdata/CustomerSearchBox.h"

#include "core/DataSet.h"
#include "core/uSys.h"
#include "core/Rights.h"
#include "ui/DbBind.h"

using namespace MasterData;

// Shows the name of the record's customer; the required-field check reads that name, not what is
// being typed, so a search text never passes for a customer.
class CustomerBinding final : public FieldBinding
{
public:
    CustomerBinding(CustomerSearchBox* box, DataSet* set, const QString& field)
        : FieldBinding(box, set, field)
        , m_box(box)
    {
        refresh();
    }

    QString shownText() const override { return m_name; }
    void setReadOnly(bool readOnly) override
    {
        // Going read-only drops a half-typed search text and puts the record's own name back.
        m_box->setReadOnly(readOnly);
        if (readOnly)
            m_box->setShownText(m_name);
    }
    bool isReadOnly() const override { return m_box->isReadOnly(); }
    void refresh() override
    {
        // Without a current row the code counts as empty, which blanks the name.
        const QVariant v = dataSet()->isActive() && dataSet()->currentRow() >= 0 ? read() : QVariant();
        const QString code = v.isNull() ? QString() : v.toString();
        if (code != m_code) {
            // One keyed read for the customer now shown.
            CustomerHit hit;
            m_name = CustomerByCode(code, &hit) ? hit.khmc : QString();
            m_code = code;
        }
        // A refresh during typing must not overwrite the search text; a read-only box shows the
        // record regardless.
        if (!m_box->isTyping() || m_box->isReadOnly())
            m_box->setShownText(m_name);
    }
    void take(const QString& code, const QString& name)
    {
        // The cache is set before the write, so a refresh that finds this code in the record needs
        // no further read.
        m_code = code;
        m_name = name;
        // Clearing writes a null of string type, not an empty text.
        write(code.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(code));
        m_box->setShownText(name);
    }

private:
    CustomerSearchBox* m_box;
    QString m_code;
    QString m_name;
};

// Caches the plate for a pair of vehicle code and owner code; a change of either one looks it up
// again. A code not found among the owner's vehicles stays in the record but shows no plate.
class VehicleBinding final : public FieldBinding
{
public:
    VehicleBinding(VehicleSearchBox* box, DataSet* set, const QString& field, const QString& ownerField)
        : FieldBinding(box, set, field)
        , m_box(box)
        , m_ownerField(ownerField)
    {
        refresh();
    }

    QString shownText() const override { return m_plate; }
    void setReadOnly(bool readOnly) override
    {
        m_box->setReadOnly(readOnly);
        if (readOnly)
            m_box->setShownText(m_plate);
    }
    bool isReadOnly() const override { return m_box->isReadOnly(); }
    void refresh() override
    {
        const bool has = dataSet()->isActive() && dataSet()->currentRow() >= 0;
        const QString code = has ? dataSet()->text(field()) : QString();
        const QString owner = has ? dataSet()->text(m_ownerField) : QString();
        if (code != m_code || owner != m_owner) {
            // A vehicle shows only while it belongs to the record's customer.
            m_plate.clear();
            CustomerHit hit;
            if (!code.isEmpty() && CustomerByCode(owner, &hit))
                for (const Vehicle& v : hit.vehicles)
                    if (v.clbh == code)
                        m_plate = v.cphm;
            m_code = code;
            m_owner = owner;
        }
        if (!m_box->isTyping() || m_box->isReadOnly())
            m_box->setShownText(m_plate);
    }
    void take(const QString& code)
    {
        write(code.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(code));
        m_code.clear(); // read again with the owner as it is now
        // A line feed differs from the owner text in the record, so refresh() looks again even
        // when the new code is empty and the owner is unchanged.
        m_owner = QStringLiteral("\n");
        refresh();
    }

private:
    VehicleSearchBox* m_box;
    QString m_ownerField;
    QString m_code;
    QString m_owner;
    QString m_plate;
};

CustomerSearchBox::CustomerSearchBox(QWidget* parent)
    : SearchBox(QStringLiteral("lstKHMatch"),
        { QStringLiteral("客户名称"), QStringLiteral("电话"), QStringLiteral("车牌号码"), QStringLiteral("联系人") },
        parent)
{
    setPlaceholderText(QStringLiteral("名称、拼音、电话或车牌"));
    setCaption(QStringLiteral("客户名称"));
    setFinder([this](const QString& typed) {
        Rows rows;
        // Emptied before each search, so a failed or empty one leaves no earlier hits for a row
        // number to reach.
        m_hits.clear();
        const bool contacts = Rights::can(Rights::Action::SeeContacts);
        if (FindCustomers(typed, &m_hits))
            for (const CustomerHit& h : m_hits)
                rows << QStringList { h.khmc, contacts ? h.dh : QString(), h.plates(), h.lxr };
        return rows;
    });
    connect(this, &SearchBox::picked, this, [this](int row) {
        if (row < 0 || row >= m_hits.size())
            return;
        // A copy, so the hit sent with the signal outlives a search that refills m_hits meanwhile.
        const CustomerHit hit = m_hits.at(row);
        // Set by picking and clearing alone: in a bound box it does not follow the data set to
        // another record.
        m_code = hit.khbh;
        if (m_binding)
            m_binding->take(hit.khbh, hit.khmc);
        else
            setShownText(hit.khmc);
        emit customerPicked(hit);
    });
    connect(this, &SearchBox::cleared, this, [this] {
        m_code.clear();
        if (m_binding)
            m_binding->take(QString(), QString());
        else
            setShownText(QString());
        emit customerCleared();
    });
}

void CustomerSearchBox::bind(DataSet* set, const QString& field)
{
    m_binding = new CustomerBinding(this, set, field);
}

VehicleSearchBox::VehicleSearchBox(QWidget* parent)
    : SearchBox(QStringLiteral("lstCLMatch"), { QStringLiteral("车牌号码"), QStringLiteral("客户名称") }, parent)
{
    setCaption(QStringLiteral("车牌号码"));
    setFinder([this](const QString& typed) {
        Rows rows;
        m_hits.clear();
        if (FindVehicles(typed, owner(), &m_hits))
            for (const VehicleHit& h : m_hits)
                rows << QStringList { h.cphm, h.khmc };
        return rows;
    });
    setDropDownFinder([this] {
        Rows rows;
        m_hits.clear();
        CustomerHit hit;
        if (CustomerByCode(owner(), &hit))
            for (const Vehicle& v : hit.vehicles) {
                // Same order as the fields of VehicleHit: customer code, vehicle code, plate,
                // customer name.
                m_hits.append({ hit.khbh, v.clbh, v.cphm, hit.khmc });
                rows << QStringList { v.cphm, hit.khmc };
            }
        return rows;
    });
    connect(this, &SearchBox::picked, this, [this](int row) {
        // Unlike the customer box, an unbound vehicle box ignores a pick and sends no signal.
        if (!m_binding || row < 0 || row >= m_hits.size())
            return;
        const VehicleHit hit = m_hits.at(row);
        // The owner first, so that the vehicle is shown as the customer's.
        emit vehiclePicked(hit);
        m_binding->take(hit.clbh);
    });
    connect(this, &SearchBox::cleared, this, [this] {
        if (m_binding)
            m_binding->take(QString());
    });
}

void VehicleSearchBox::bind(DataSet* set, const QString& field, const QString& ownerField)
{
    m_set = set;
    m_ownerField = ownerField;
    m_binding = new VehicleBinding(this, set, field, ownerField);
}

// Empty before bind(), without a current row or when the record has no customer; the typed search
// then covers the vehicles of all customers.
QString VehicleSearchBox::owner() const
{
    return m_set && m_set->isActive() && m_set->currentRow() >= 0 ? m_set->text(m_ownerField) : QString();
}
