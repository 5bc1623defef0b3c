#include "orders/OrderLogic.h"

#include "masterdata/Packages.h"

#include "core/Audit.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/TypedNumber.h"
#include "core/uSys.h"
#include "orders/OrderHooks.h"
#include "stock/StockLogic.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QSettings>
#include <QSqlError>

#include <QHash>
#include <QSet>
#include <climits>

namespace Orders
{

namespace
{

// No line amount or order total beyond the largest amount: the day's totals and every sum stay exact.
constexpr __int128 kMaxRaw = Money::MaxRaw;

bool isEmpty(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// An acceptable number of the field (CheckLineValue passes and it is not empty).
bool acceptable(const QString& field, const QVariant& v)
{
    return !isEmpty(v) && CheckLineValue(field, v).isEmpty();
}

Amount product(Quantity quantity, Money price, std::optional<Rate> rate)
{
    // quantity (hundredths) x price (ten-thousandths), checked before the rate (at most 1) can only shrink it.
    const __int128 qp = (__int128)quantity.raw() * price.raw();
    const __int128 limit = (kMaxRaw + 100) * Quantity::Scale;
    if (qp > limit || qp < -limit)
        return { Amount::Overflow, {} };
    const Money amount = rate ? applyRate(quantity, price, *rate) : lineAmount(quantity, price);
    if (amount.raw() > kMaxRaw || amount.raw() < -kMaxRaw)
        return { Amount::Overflow, {} };
    return { Amount::Set, amount };
}

} // namespace

QString Amount::overflowMessage()
{
    return QStringLiteral("金额超出范围,请检查数量和单价");
}

Amount CalcLineAmount(const QVariant& sl, const QVariant& dj)
{
    if (!acceptable(QStringLiteral("SL"), sl) || !acceptable(QStringLiteral("DJ"), dj))
        return {};
    return product(Quantity::fromVariant(sl), Money::fromVariant(dj), std::nullopt);
}

Amount CalcRatedLineAmount(const QVariant& sl, const QVariant& dj, const QVariant& zkl)
{
    const bool slOk = isEmpty(sl) || acceptable(QStringLiteral("SL"), sl);
    const bool djOk = isEmpty(dj) || acceptable(QStringLiteral("DJ"), dj);
    const bool rateOk = isEmpty(zkl) || acceptable(QStringLiteral("ZKL"), zkl);
    if (!slOk || !djOk || !rateOk)
        return {};
    const Quantity quantity = Quantity::fromVariant(sl);
    const Money price = Money::fromVariant(dj);
    // An empty rate counts as 0, like an empty quantity or price: the amount shows 0 at once.
    const Rate rate = isEmpty(zkl) ? Rate() : Rate::fromVariant(zkl);
    return product(quantity, price, rate);
}

std::optional<Money> CalcOrderTotal(const DataSet& lines)
{
    const int je = lines.fieldIndex(QStringLiteral("JE"));
    __int128 sum = 0;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QVariant v = lines.value(r, je);
        if (isEmpty(v) || TypedNumber::isKeptAsTyped(v))
            continue;
        sum += Money::fromVariant(v).raw();
    }
    if (sum > kMaxRaw || sum < -kMaxRaw)
        return std::nullopt;
    return Money::fromRaw(qint64(sum));
}

bool IsLineNumberField(const QString& field)
{
    return field == QLatin1String("SL") || field == QLatin1String("DJ") || field == QLatin1String("JE")
        || field == QLatin1String("ZKL");
}

QVariant ParseLineValue(const QString& field, const QString& text)
{
    Store::Kind kind = Store::Kind::Text;
    if (field == QLatin1String("SL"))
        kind = Store::Kind::Quantity;
    else if (field == QLatin1String("DJ") || field == QLatin1String("JE"))
        kind = Store::Kind::Money;
    if (field == QLatin1String("JE")) // an amount is whole fen, as it is paid
        return TypedNumber::parse(kind, text, 2);
    else if (field == QLatin1String("ZKL"))
        kind = Store::Kind::Rate;
    else if (text.trimmed().isEmpty())
        return QVariant(); // a blank item code or remark is empty
    return TypedNumber::parse(kind, text);
}

QString CheckLineValue(const QString& field, const QVariant& v)
{
    if (isEmpty(v))
        return {};
    if (field == QLatin1String("SL")) {
        // The bound keeps every amount it can make within range of the exact arithmetic.
        if (TypedNumber::isKeptAsTyped(v) || v.toLongLong() < 0 || v.toLongLong() > qint64(INT_MAX) * Quantity::Scale)
            return QStringLiteral("数量必须是不小于0的数字，最多两位小数");
    } else if (field == QLatin1String("DJ")) {
        if (TypedNumber::isKeptAsTyped(v) || v.toLongLong() < 0)
            return QStringLiteral("单价必须是不小于0的数字");
        if (v.toLongLong() > kMaxRaw)
            return QStringLiteral("单价不能超过%1").arg(moneyText(Money::fromRaw(Money::MaxRaw)));
    } else if (field == QLatin1String("JE")) {
        if (TypedNumber::isKeptAsTyped(v) || v.toLongLong() < 0)
            return QStringLiteral("金额必须是不小于0的数字，最多两位小数");
        if (v.toLongLong() > kMaxRaw)
            return QStringLiteral("金额不能超过%1").arg(moneyText(Money::fromRaw(Money::MaxRaw)));
    } else if (field == QLatin1String("ZKL")) {
        // A factor above 1 is most likely "9" typed for a 10% discount; it would multiply the price.
        if (TypedNumber::isKeptAsTyped(v) || v.toLongLong() < 0 || v.toLongLong() > Rate::Scale)
            return QStringLiteral("折扣率必须是0到1之间的数字");
    }
    return {};
}

bool PriceFromItem()
{
    const QSettings s(Store::settingsPath(), QSettings::IniFormat);
    return s.value(QStringLiteral("KV/DJ")).toString().trimmed() != QLatin1String("0");
}

Money LabourRate(const QString& clbh)
{
    bool ok = false;
    const QVariant own = clbh.isEmpty()
        ? QVariant()
        : QueryValue(QStringLiteral("SELECT G.DJ FROM GSDJ G JOIN CL C ON C.CLLB=G.CLLB WHERE C.CLBH=? AND G.CLLB<>''"),
              { clbh }, &ok);
    if (own.isValid() && !own.isNull() && own.toLongLong() > 0)
        return Money::fromVariant(own);
    const QVariant shop = QueryValue(QStringLiteral("SELECT DJ FROM GSDJ WHERE CLLB=''"), {}, &ok);
    return shop.isValid() && !shop.isNull() ? Money::fromVariant(shop) : Money();
}

LabourPrice PriceByHours(const QVariant& itemHours, const Money& rate)
{
    LabourPrice p;
    if (itemHours.isNull() || !itemHours.isValid() || TypedNumber::isKeptAsTyped(itemHours) || itemHours.toLongLong() <= 0
        || rate.raw() <= 0)
        return p;
    p.byHours = true;
    p.hours = Quantity::fromVariant(itemHours);
    p.rate = rate;
    return p;
}

QVariant ItemPrice(const QString& code, const DataSet& items)
{
    const int key = items.fieldIndex(QStringLiteral("XMBH"));
    const int price = items.fieldIndex(QStringLiteral("SJ"));
    if (key < 0 || price < 0)
        return {};
    for (int r = 0; r < items.rowCount(); ++r)
        if (items.value(r, key).toString() == code) {
            const QVariant v = items.value(r, price);
            return v.isNull() || TypedNumber::isKeptAsTyped(v) ? QVariant() : v;
        }
    return {};
}

namespace
{

QString unknownItem(const QString& code)
{
    return QStringLiteral("项目编号“%1”不存在").arg(code);
}

} // namespace

QString CheckLineItem(const QString& code, const DataSet& items)
{
    const int key = items.fieldIndex(QStringLiteral("XMBH"));
    for (int r = 0; r < items.rowCount(); ++r)
        if (items.value(r, key).toString() == code)
            return {};
    return unknownItem(code);
}

std::optional<LineProblem> CheckLines(const DataSet& lines)
{
    const QString prefix = QStringLiteral("第%1行：");
    // The order's own codes, looked up at once: a save costs its lines, not the shop's item list.
    QVariantList codes;
    QSet<QString> seen;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QString item = lines.value(r, QStringLiteral("XMBH")).toString();
        if (!item.trimmed().isEmpty() && !seen.contains(item)) {
            seen.insert(item);
            codes << item;
        }
    }
    QSet<QString> known;
    QHash<QString, QString> whole; // parts sold whole, by code, with their names
    if (!codes.isEmpty()) {
        QStringList marks;
        for (int i = 0; i < codes.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql = QStringLiteral("SELECT XMBH, XMMC, XMLX, COALESCE(ZJ,0) FROM XM WHERE XMBH IN (%1)")
                                .arg(marks.join(QLatin1Char(',')));
        Store::CachedStatement st(sql);
        if (!st.exec(codes))
            return LineProblem { -1, QStringLiteral("XMBH"),
                Store::errorCause(st.query().lastError()) == Store::ErrorCause::Disconnected
                    ? Store::disconnectedText()
                    : sql + QLatin1Char('\n') + st.query().lastError().text() };
        while (st.query().next()) {
            const QString code = st.query().value(0).toString();
            known.insert(code);
            if (st.query().value(2).toString() == Stock::partType() && st.query().value(3).toLongLong() != 0)
                whole.insert(code, st.query().value(1).toString());
        }
    }
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QString item = lines.value(r, QStringLiteral("XMBH")).toString();
        if (item.trimmed().isEmpty())
            return LineProblem { r, QStringLiteral("XMBH"), prefix.arg(r + 1) + QStringLiteral("项目编号不能为空值") };
        if (!known.contains(item))
            return LineProblem { r, QStringLiteral("XMBH"), prefix.arg(r + 1) + unknownItem(item) };
        for (const char* f : { "XMBH", "BZ" }) {
            const QString tooLong = Store::checkValue(
                QStringLiteral("WXL"), QString::fromLatin1(f), lines.value(r, QString::fromLatin1(f)));
            if (!tooLong.isEmpty())
                return LineProblem { r, QString::fromLatin1(f), prefix.arg(r + 1) + tooLong };
        }
        for (const char* f : { "SL", "DJ", "JE", "ZKL" }) {
            const QString field = QString::fromLatin1(f);
            const QString why = CheckLineValue(field, lines.value(r, field));
            if (!why.isEmpty())
                return LineProblem { r, field, prefix.arg(r + 1) + why };
        }
        if (whole.contains(item)
            && !Stock::isWholeQuantity(Quantity::fromVariant(lines.value(r, QStringLiteral("SL"))).raw()))
            return LineProblem { r, QStringLiteral("SL"), prefix.arg(r + 1) + Stock::wholeUnitsText(item, whole.value(item)) };
        if (CalcLineAmount(lines.value(r, QStringLiteral("SL")), lines.value(r, QStringLiteral("DJ"))).status
            == Amount::Overflow)
            return LineProblem { r, QStringLiteral("SL"), prefix.arg(r + 1) + Amount::overflowMessage() };
    }
    if (!CalcOrderTotal(lines))
        return LineProblem { -1, QStringLiteral("JE"), QStringLiteral("合计金额超出范围,请检查各行金额") };
    return std::nullopt;
}

namespace
{

bool isBlank(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// Whether the row exists; it stays locked against deletion until the transaction ends. False after a
// failure, with its text in `error`.
bool exists(const QString& sql, const QVariantList& params, bool* found, QString* error)
{
    bool ok = false;
    const QVariant v = QueryValue(sql + Store::shareRowsClause(), params, &ok);
    if (!ok) {
        *error = QStringLiteral("读取基础资料失败");
        return false;
    }
    *found = v.isValid();
    return true;
}

// What the order refers to must still be there: a copy of the program may have deleted it since the
// lists were read. Empty when all is there; `failed` when that could not be told.
QString missingReference(const DataSet& header, const DataSet& lines, bool* failed)
{
    *failed = false;
    QString error;
    bool found = false;
    const QVariant khbh = header.value(QStringLiteral("KHBH"));
    if (!isBlank(khbh)) {
        if (!exists(QStringLiteral("SELECT ID FROM KH WHERE KHBH=?"), { khbh }, &found, &error))
            return *failed = true, error;
        if (!found)
            return QStringLiteral("客户“%1”已被删除，维修单未保存，请重新选择客户").arg(khbh.toString());
        const QVariant clbh = header.value(QStringLiteral("CLBH"));
        if (!isBlank(clbh)) {
            if (!exists(QStringLiteral("SELECT ID FROM CL WHERE KHBH=? AND CLBH=?"), { khbh, clbh }, &found, &error))
                return *failed = true, error;
            if (!found)
                return QStringLiteral("车辆“%1”已被删除，维修单未保存，请重新选择车辆").arg(clbh.toString());
        }
    }
    QSet<QString> items, staff;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QVariant item = lines.value(r, QStringLiteral("XMBH"));
        if (!isBlank(item))
            items.insert(item.toString());
        const QVariant who = lines.value(r, QStringLiteral("FWRY"));
        if (!isBlank(who))
            staff.insert(who.toString());
    }
    QStringList sortedItems(items.begin(), items.end());
    sortedItems.sort(); // one order of locking for every writer
    for (const QString& item : std::as_const(sortedItems)) {
        if (!exists(QStringLiteral("SELECT ID FROM XM WHERE XMBH=?"), { item }, &found, &error))
            return *failed = true, error;
        if (!found)
            return QStringLiteral("项目编号“%1”已被删除，维修单未保存").arg(item);
    }
    QStringList sortedStaff(staff.begin(), staff.end());
    sortedStaff.sort();
    for (const QString& who : std::as_const(sortedStaff)) {
        if (!exists(QStringLiteral("SELECT ID FROM YG WHERE YGBH=?"), { who }, &found, &error))
            return *failed = true, error;
        if (!found)
            return QStringLiteral("服务人员“%1”已被删除，维修单未保存").arg(who);
    }
    return {};
}

bool numberTaken(const QString& zdbh, bool* taken)
{
    bool ok = false;
    const QVariant v = QueryValue(QStringLiteral("SELECT ID FROM WX WHERE ZDBH=?"), { zdbh }, &ok);
    *taken = v.isValid();
    return ok;
}

SaveResult ended(SaveResult::Error error, const QString& message)
{
    SaveResult r;
    r.error = error;
    r.message = message;
    return r;
}

// The line discounts this save gives or changes, as the log words them: "第2行 机油：折扣率 1 → 0.85".
// Read before the lines are written, since they are compared with what is stored.
bool lineDiscountChanges(const QString& zdbh, const DataSet& lines, QStringList* out)
{
    DataSet stored;
    if (!OpenQuery(stored, QStringLiteral("SELECT ID, ZKL FROM WXL WHERE ZDBH=?"), { zdbh }))
        return false;
    // No rate is no discount.
    auto rateOf = [](const QVariant& v) { return isEmpty(v) ? Rate::fromRaw(Rate::Scale) : Rate::fromVariant(v); };
    for (int r = 0; r < lines.rowCount(); ++r) {
        const Rate now = rateOf(lines.value(r, QStringLiteral("ZKL")));
        const QVariant id = lines.value(r, QStringLiteral("ID"));
        const int was = isEmpty(id) ? -1 : stored.locate(QStringLiteral("ID"), id);
        const Rate before = was >= 0 ? rateOf(stored.value(was, QStringLiteral("ZKL"))) : Rate::fromRaw(Rate::Scale);
        if (now == before)
            continue;
        *out << QStringLiteral("第%1行 %2：折扣率 %3，金额 %4")
                    .arg(r + 1)
                    .arg(lines.value(r, QStringLiteral("XMMC")).toString().isEmpty()
                            ? lines.value(r, QStringLiteral("XMBH")).toString()
                            : lines.value(r, QStringLiteral("XMMC")).toString(),
                        Audit::change(before.toPlain(), now.toPlain()),
                        Money::fromVariant(lines.value(r, QStringLiteral("JE"))).toString());
    }
    return true;
}

SaveResult saveOnce(DataSet& header, DataSet& lines, QVariantHash& notes, const QString& writeId, bool* retry)
{
    *retry = false;
    auto fail = [](const QString& why, Store::ErrorCause cause = Store::ErrorCause::Other, const QString& field = {}) {
        SaveResult r = ended(SaveResult::Error::Failed, why);
        r.cause = cause;
        r.field = field;
        return r;
    };
    Store::Transaction tx;
    if (!tx.isActive())
        return ended(SaveResult::Error::Busy, tx.lastError());
    bool doneBefore = false;
    QString savedNumber;
    if (!tx.claimWrite(writeId, header.text(QStringLiteral("ZDBH")), &doneBefore, &savedNumber))
        return fail(tx.lastError(), tx.lastErrorCause());
    if (doneBefore) {
        SaveResult done;
        done.alreadySaved = true;
        done.savedNumber = savedNumber;
        done.message = QStringLiteral("维修单 %1 在连接断开前已经保存，没有重复保存").arg(savedNumber);
        return done;
    }
    const QString version = QStringLiteral("BBH");
    const QVariant readVersion = header.value(version);
    const bool editing = header.state() == DataSet::State::Edit;
    // The version goes back to what was read unless the save commits, so a retry compares it again.
    struct RestoreVersion {
        DataSet& header;
        QVariant value;
        bool keep = false;
        ~RestoreVersion()
        {
            if (!keep && header.state() == DataSet::State::Edit)
                header.setValue(QStringLiteral("BBH"), value);
        }
    } restore { header, readVersion };

    QString renumbered;
    if (editing) {
        // The header row is written whole, the lines by their own IDs: over a copy that saved the order
        // meanwhile this would mix both copies' lines under one copy's total. The version read with the
        // order must still be the stored one; every write of the order counts it up.
        DataSet stored;
        if (!stored.open(QStringLiteral("SELECT SKZT, COALESCE(BBH,0) AS BBH FROM WX WHERE ID=?")
                    + Store::lockRowsClause(),
                { header.value(QStringLiteral("ID")) }))
            return fail(QStringLiteral("读取维修单失败：") + stored.lastError());
        if (stored.isEmpty())
            return ended(SaveResult::Error::Changed, QStringLiteral("此维修单已被另一台电脑删除，本次修改未能保存"));
        // Collection begun meanwhile: the order would be set back to uncollected, its receipts left behind.
        if (stored.text(QStringLiteral("SKZT")) != header.text(QStringLiteral("SKZT")))
            return ended(SaveResult::Error::Collected, QStringLiteral("此维修单已做过账款处理，不能修改！"));
        const qint64 was = readVersion.isNull() ? 0 : readVersion.toLongLong();
        if (stored.value(QStringLiteral("BBH")).toLongLong() != was)
            return ended(SaveResult::Error::Changed,
                QStringLiteral("此维修单在您修改期间已被另一台电脑修改并保存，本次修改未能保存。\n"
                               "请取消修改，重新打开此单后再改。"));
        header.setValue(version, was + 1);
    } else if (header.state() == DataSet::State::Insert) {
        // The number shown at 新增 may have been given to another copy's order since: this one takes
        // the next free number now. On a server numbers of a day are given one at a time.
        const QString shown = header.text(QStringLiteral("ZDBH"));
        bool taken = false;
        if (!numberTaken(shown, &taken))
            return fail(QStringLiteral("读取单号失败"));
        if (taken) {
            // The next number of the same kind: a counter sale stays an XS_ number.
            const QString next = CreateOrderNum(QStringLiteral("ZDBH"), QStringLiteral("WX"), QStringLiteral("ZDRQ"),
                IsCounterSale(shown) ? QString::fromLatin1(CounterSalePrefix) : QStringLiteral("WX"));
            if (next.isEmpty())
                return fail(QStringLiteral("无法生成新单号"));
            header.setValue(QStringLiteral("ZDBH"), next);
            lines.setAll(QStringLiteral("ZDBH"), next);
            renumbered = next;
            if (!tx.setWriteResult(next))
                return fail(tx.lastError(), tx.lastErrorCause());
        }
    }
    bool failed = false;
    const QString missing = missingReference(header, lines, &failed);
    if (failed)
        return fail(missing);
    if (!missing.isEmpty())
        return ended(SaveResult::Error::Missing, missing);

    // The header first: the lines refer to it.
    const bool headerWritten = header.isEditing();
    const bool isNew = header.state() == DataSet::State::Insert;
    if (headerWritten && !header.writeRecord()) {
        const QString why = header.lastError();
        if (isNew) {
            // A number given to another copy between the check and the write (the unique index
            // refused it): once more, which takes the next number.
            tx.rollback();
            bool taken = false;
            *retry = numberTaken(header.text(QStringLiteral("ZDBH")), &taken) && taken;
        }
        return fail(why, header.lastErrorCause(), header.lastErrorField());
    }
    // The cost at issue is the stock logic's to keep; a stale copy in the cache must not overwrite it.
    QStringList discounts;
    if (!lineDiscountChanges(header.text(QStringLiteral("ZDBH")), lines, &discounts))
        return fail(QStringLiteral("读取维修单明细失败"));
    lines.setUnwrittenFields({ QStringLiteral("CBJ") });
    if (!lines.applyUpdates())
        return fail(lines.lastError(), lines.lastErrorCause());
    for (const QString& d : discounts)
        if (!Audit::record(QString::fromUtf8(Audit::Discount), QStringLiteral("维修单 ") + header.text(QStringLiteral("ZDBH")), d))
            return ended(SaveResult::Error::Told, QString());
    // What the features above orders do with the order, in the same transaction.
    OrderSave save { tx, header, lines, header.text(QStringLiteral("ZDBH")), headerWritten, isNew, notes };
    for (const Participant& p : participants()) {
        QString why;
        if (p.save && !p.save(save, &why))
            return why.isEmpty() ? ended(SaveResult::Error::Told, QString()) : fail(why);
    }
    if (!tx.commit())
        return fail(tx.lastError(), tx.lastErrorCause());
    restore.keep = true;
    header.finishPost();
    lines.commitUpdates();
    SaveResult done;
    done.renumbered = renumbered;
    return done;
}

} // namespace

bool IsCounterSale(const QString& zdbh)
{
    return zdbh.startsWith(QLatin1String(CounterSalePrefix) + QLatin1Char('_'), Qt::CaseInsensitive);
}

QString DiscountProblem(const QString& zdbh, const DataSet& lines)
{
    if (Rights::can(Rights::Action::BigDiscount))
        return {};
    const int limit = Rights::discountLimitPercent();
    const qint64 floor = Rate::Scale / 100 * (100 - limit);
    // A line kept as it was stored passes: the discount was given by someone who could.
    DataSet stored;
    if (!OpenQuery(stored, QStringLiteral("SELECT ID, ZKL FROM WXL WHERE ZDBH=?"), { zdbh }))
        return QStringLiteral("无法读取维修单明细");
    // A package's lines at the package's own rate pass: the package's price was set by the shop.
    QHash<QString, Rate> packageRates;
    const int tcbh = lines.fieldIndex(QStringLiteral("TCBH"));
    for (int r = 0; tcbh >= 0 && r < lines.rowCount(); ++r) {
        const QString code = lines.value(r, tcbh).toString();
        if (code.isEmpty() || packageRates.contains(code))
            continue;
        MasterData::Package package;
        QString error;
        if (!MasterData::readPackage(code, &package, &error))
            return QStringLiteral("无法读取套餐");
        QVector<MasterData::ListLine> of;
        for (int i = 0; i < lines.rowCount(); ++i)
            if (lines.value(i, tcbh).toString() == code)
                of.append({ Quantity::fromVariant(lines.value(i, QStringLiteral("SL"))),
                    Money::fromVariant(lines.value(i, QStringLiteral("DJ"))) });
        packageRates.insert(code, package.exists ? MasterData::packageRateFloor(package, of) : Rate::fromRaw(Rate::Scale));
    }
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QVariant zkl = lines.value(r, QStringLiteral("ZKL"));
        if (zkl.isNull() || !zkl.isValid() || Rate::fromVariant(zkl).raw() >= floor)
            continue;
        if (tcbh >= 0 && packageRates.contains(lines.value(r, tcbh).toString())
            && Rate::fromVariant(zkl) >= packageRates.value(lines.value(r, tcbh).toString()))
            continue;
        const int was = stored.locate(QStringLiteral("ID"), lines.value(r, QStringLiteral("ID")));
        if (was >= 0 && Rate::fromVariant(stored.value(was, QStringLiteral("ZKL"))).raw() == Rate::fromVariant(zkl).raw())
            continue;
        return QStringLiteral("第%1行的折扣率低于%2（优惠超过%3%），%4")
            .arg(r + 1)
            .arg(double(100 - limit) / 100.0)
            .arg(limit)
            .arg(Rights::refusalText(Rights::Action::BigDiscount));
    }
    return {};
}

SaveResult SaveOrder(DataSet& header, DataSet& lines, const QString& writeId)
{
    // The shown number is remembered for the message when it has to be replaced.
    const QString shown = header.text(QStringLiteral("ZDBH"));
    if (!Rights::can(Rights::Action::ChangeData))
        return ended(SaveResult::Error::Refused, Rights::refusalText(Rights::Action::ChangeData));
    if (const QString big = DiscountProblem(shown, lines); !big.isEmpty())
        return ended(SaveResult::Error::Refused, big);
    // An order another PC has begun to collect is refused before anything is asked about it (stock
    // below zero, ...); the write checks it again under its lock.
    if (header.state() == DataSet::State::Edit) {
        bool ok = false;
        const QVariant stored = QueryValue(QStringLiteral("SELECT SKZT FROM WX WHERE ID=?"), { header.value(QStringLiteral("ID")) }, &ok);
        if (ok && stored.isValid() && stored.toString() != header.text(QStringLiteral("SKZT")))
            return ended(SaveResult::Error::Collected, QStringLiteral("此维修单已做过账款处理，不能修改！"));
    }
    // What the participants must ask (parts going below zero, ...) is asked before anything is locked.
    QVariantHash notes;
    for (const Participant& p : participants())
        if (p.prepare && !p.prepare(header, lines, &notes))
            return ended(SaveResult::Error::Told, QString());
    for (int attempt = 0;; ++attempt) {
        bool retry = false;
        SaveResult result = saveOnce(header, lines, notes, writeId, &retry);
        if (!result.renumbered.isEmpty())
            result.message = QStringLiteral("单号 %1 已被另一台电脑使用，本单已按新单号 %2 保存").arg(shown, result.renumbered);
        if (!retry || attempt == 3)
            return result;
    }
}

int OrderReceiptCount(const QString& zdbh)
{
    return QueryCount(QStringLiteral("SELECT * FROM SK WHERE YDBH=?"), { zdbh });
}

QString CheckOrderDeletable(const QString& zdbh)
{
    const int receipts = OrderReceiptCount(zdbh);
    if (receipts < 0) // the count itself failed (shown): an order that may have receipts is not deleted
        return QStringLiteral("无法确认此维修单是否已做过账款处理，不能删除！");
    if (receipts > 0)
        return QStringLiteral("此维修单已做过账款处理，不能删除！");
    return {};
}

bool DeleteOrder(DataSet& header)
{
    if (!Rights::check(Rights::Action::DeleteOrder))
        return false;
    const QString zdbh = header.text(QStringLiteral("ZDBH"));
    Store::Transaction tx;
    if (!tx.isActive()) {
        Messages::show(QStringLiteral("删除失败：") + tx.lastError());
        return false;
    }
    // Asked again inside the transaction: another copy may have collected it while the user confirmed.
    const QString refused = CheckOrderDeletable(zdbh);
    if (!refused.isEmpty()) {
        Messages::show(refused);
        return false;
    }
    // What the features above orders keep of the order goes with it.
    OrderRemoval removal { tx, header, zdbh };
    for (const Participant& p : participants()) {
        QString why;
        if (p.remove && !p.remove(removal, &why)) {
            if (!why.isEmpty())
                Messages::show(why);
            return false;
        }
    }
    const int lines = QueryCount(QStringLiteral("SELECT ID FROM WXL WHERE ZDBH=?"), { zdbh });
    if (lines < 0)
        return false;
    if (!Audit::record(QString::fromUtf8(Audit::Deletion), Audit::recordObject(header),
            Audit::change(Audit::describeRecord(header) + QStringLiteral("，明细 %1 行").arg(lines),
                QStringLiteral("已删除"))))
        return false;
    if (!ExecSql(QStringLiteral("DELETE FROM WXL WHERE ZDBH=?"), { zdbh }))
        return false;
    if (!header.remove()) {
        Messages::show(QStringLiteral("删除失败：") + header.lastError());
        return false;
    }
    if (!tx.commit()) {
        Messages::show(QStringLiteral("删除失败：") + tx.lastError());
        return false;
    }
    return true;
}

QVector<QPair<QString, Rate>> lineTechnicians(qint64 wxlId, QString* error)
{
    QVector<QPair<QString, Rate>> out;
    DataSet set;
    const QString sql = QStringLiteral("SELECT YGBH, FE FROM WXLJS WHERE WXLID=? ORDER BY ID");
    if (!set.open(sql, { wxlId })) {
        *error = sql + QLatin1Char('\n') + set.lastError();
        return out;
    }
    for (int r = 0; r < set.rowCount(); ++r)
        out.append({ set.value(r, 0).toString(), Rate::fromVariant(set.value(r, 1)) });
    return out;
}

bool setLineTechnicians(qint64 wxlId, const QVector<QPair<QString, Rate>>& shares, QString* error)
{
    if (!Rights::can(Rights::Action::ChangeData)) {
        *error = Rights::deniedText(Rights::Action::ChangeData);
        return false;
    }
    qint64 sum = 0;
    QStringList seen;
    for (const auto& [ygbh, share] : shares) {
        if (ygbh.isEmpty() || share.raw() <= 0) {
            *error = QStringLiteral("每位技师的份额必须大于0");
            return false;
        }
        if (seen.contains(ygbh)) {
            *error = QStringLiteral("同一位技师只能出现一次");
            return false;
        }
        seen << ygbh;
        sum += share.raw();
    }
    if (!shares.isEmpty() && sum != Rate::Scale) {
        *error = QStringLiteral("各技师的份额合计必须是100%");
        return false;
    }
    Store::Transaction tx;
    if (!tx.isActive()) {
        *error = tx.lastError();
        return false;
    }
    bool ok = false;
    const QString zdbh = QueryValue(QStringLiteral("SELECT ZDBH FROM WXL WHERE ID=?"), { wxlId }, &ok).toString();
    if (!ok || zdbh.isEmpty()) {
        *error = QStringLiteral("这条维修明细已不存在");
        return false;
    }
    for (const auto& [ygbh, share] : shares) {
        const QVariant known = QueryValue(QStringLiteral("SELECT 1 FROM YG WHERE YGBH=?"), { ygbh }, &ok);
        if (!ok || !known.isValid()) {
            *error = ok ? QStringLiteral("员工 %1 不存在").arg(ygbh) : QStringLiteral("读取员工失败");
            return false;
        }
    }
    if (!RunSql(QStringLiteral("DELETE FROM WXLJS WHERE WXLID=?"), { wxlId }, error))
        return false;
    for (const auto& [ygbh, share] : shares)
        if (!RunSql(QStringLiteral("INSERT INTO WXLJS (ZDBH, WXLID, YGBH, FE) VALUES (?, ?, ?, ?)"),
                { zdbh, wxlId, ygbh, share.toVariant() }, error))
            return false;
    if (!tx.commit()) {
        *error = tx.lastError();
        return false;
    }
    return true;
}

namespace
{

// PYQT as a column takes it: null when there is nothing to add.
QVariant otherReadings(const QString& name, PinyinName kind, const QString& contact)
{
    const QString other = PinyinOtherReadings(name, kind, contact);
    return other.isEmpty() ? QVariant() : QVariant(other);
}

} // namespace

bool InsertQuickCustomer(QString* clbh)
{
    auto date
        = [](const QDate& d) { return d.isValid() ? QVariant(DateText(d)) : QVariant(QMetaType::fromType<QString>()); };
    Store::Transaction tx;
    if (!tx.isActive()) {
        Messages::show(QStringLiteral("出错") + tx.lastError());
        return false;
    }
    // The code the dialog showed may have been given to another copy's customer since: the next one then.
    QString error;
    if (!Store::lockKey(QStringLiteral("KH.KHBH"), &error)) {
        Messages::show(QStringLiteral("出错") + error);
        return false;
    }
    bool ok = false;
    const QVariant other = QueryValue(QStringLiteral("SELECT ID FROM KH WHERE KHBH=?"), { gKHBH }, &ok);
    if (!ok)
        return false;
    const QString shown = gKHBH;
    QString next;
    if (other.isValid()) {
        next = CreateCode(QStringLiteral("KH"), QStringLiteral("KHBH"), { QStringLiteral("CL.KHBH") });
        if (next.isEmpty())
            return false;
    }
    const QString khbh = next.isEmpty() ? shown : next;
    if (!ExecSql(
            QStringLiteral("INSERT INTO KH (KHBH, KHMC, JC, PYJM, DH, LXR, DZ, BZ, PYQT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { khbh, gKHMC, gJC, gPYJM, gDH, gLXR, gDZ, gBZ, otherReadings(gKHMC, PinyinName::Guess, gLXR) }))
        return false;
    // Issued inside the transaction, over every vehicle of every customer.
    const QString code = CreateCode(QStringLiteral("CL"), QStringLiteral("CLBH"));
    if (code.isEmpty())
        return false;
    if (!ExecSql(QStringLiteral("INSERT INTO CL (KHBH, CLBH, CPHM, CJH, QCXH, DPH, FDJH, XSLC, XCBY, NJSJ, CXDQ) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { khbh, code, gCPHM, gCJH, gQCXH, gDPH, gFDJH, gXSLC, date(gXCBY), date(gNJSJ), date(gCXDQ) }))
        return false;
    if (!tx.commit()) {
        Messages::show(QStringLiteral("出错") + tx.lastError());
        return false;
    }
    *clbh = code;
    gKHBH = khbh;
    if (!next.isEmpty())
        Messages::info(QStringLiteral("客户编号 %1 已被另一台电脑使用，已按新编号 %2 保存").arg(shown, next));
    return true;
}

} // namespace Orders
