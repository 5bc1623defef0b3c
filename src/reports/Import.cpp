/*
 * Turns the rows of a sheet into records of customers and vehicles, or of charge items and units,
 * in two passes. The column lists at the top give each field its index, and the mapping, the row
 * values and the checks go by that index. plan() only reads the store and settles an action for
 * every row that is not blank. apply() then reads the cells again through the plan and writes the
 * rows to add or update, so it needs the same rows and kind the plan was made from. Customer,
 * vehicle and unit codes are looked up afresh while writing, since an earlier row may have just
 * added them.
 */
#include "reports/Import.h"

#include "store/Schema.h"

#include "core/Audit.h"
#include "core/TypedNumber.h"

#include "core/uSys.h"
#include "masterdata/ItemSave.h"
#include "store/Database.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <iterator>

namespace Import
{

namespace
{

// Compared with QString::size(), so a text of 255 UTF-16 units passes and one of 256 is rejected.
constexpr int MaxText = 255;

// One importable field. Its place in the list below is its index in fields(), in the mapping and
// in a row's values, so moving an entry moves all three together.
struct ColumnDef {
    const char* name;
    const char* caption;
    bool required;
    const char* others; // other headers people use for it, separated by '|'
};

// One list for two tables: a row carries a customer and, when it has a plate, one vehicle.
// tableOf() tells which table a field belongs to.
const ColumnDef kCustomer[] = {
    { "KHMC", "客户名称", true, "客户|姓名|名称|客户姓名|车主|车主姓名" },
    { "DH", "电话", false, "客户电话|手机|手机号|联系电话|电话号码" },
    { "LXR", "联系人", false, "" },
    { "DZ", "地址", false, "客户地址|住址" },
    { "BZ", "备注", false, "说明" },
    { "CPHM", "车牌号码", false, "车牌|车牌号" },
    { "QCXH", "汽车型号", false, "车型|型号|品牌型号" },
    { "CJH", "车架号", false, "VIN|车辆识别代号" },
    { "DPH", "底盘号", false, "" },
    { "FDJH", "发动机号", false, "" },
    { "XSLC", "行驶里程", false, "里程|公里数" },
    { "XCBY", "下次保养", false, "保养日期|下次保养日期" },
    { "NJSJ", "年检时间", false, "年检|年检日期|年审" },
    { "CXDQ", "车险到期", false, "保险到期|车险到期日" },
};

// DWMC is not marked required because only a new item needs a unit; plan() checks that once it
// knows whether the code is in the store.
const ColumnDef kItem[] = {
    { "XMBH", "项目编号", true, "编号|编码|项目编码|代码" },
    { "XMMC", "项目名称", true, "名称|项目|品名" },
    { "JC", "简称", false, "" },
    { "GG", "规格", false, "规格型号|型号" },
    { "DWMC", "单位", false, "计量单位" },
    { "SJ", "售价", false, "价格|单价|零售价|销售价" },
    { "XMLX", "项目类型", false, "类型|类别" },
    { "BZ", "备注", false, "说明" },
};

// Keeps the order of the list, so an index into the result is also an index into the definitions
// that fieldIndex() searches.
template <size_t N> QVector<Field> toFields(const ColumnDef (&defs)[N])
{
    QVector<Field> out;
    for (const ColumnDef& s : defs)
        out.push_back({ QString::fromLatin1(s.name), QString::fromUtf8(s.caption), s.required });
    return out;
}

// The name must belong to the list of this kind: callers use the result directly as an index, and
// -1 is no valid one.
int fieldIndex(Kind kind, const char* name)
{
    const ColumnDef* defs = kind == Kind::Customers ? kCustomer : kItem;
    const int n = kind == Kind::Customers ? int(std::size(kCustomer)) : int(std::size(kItem));
    for (int i = 0; i < n; ++i)
        if (qstrcmp(defs[i].name, name) == 0)
            return i;
    return -1;
}

// The table a field of the file is stored in.
QString tableOf(Kind kind, const QString& field)
{
    // Only the unit's name lives outside XM. For customers the schema decides: a column that KH
    // has is taken as KH's, the others as CL's.
    if (kind == Kind::Items)
        return field == QLatin1String("DWMC") ? QStringLiteral("DW") : QStringLiteral("XM");
    return Store::hasColumn(QStringLiteral("KH"), field) ? QStringLiteral("KH") : QStringLiteral("CL");
}

// Dates as people type them: 2021-01-29, 2021/1/29, 2021.1.29, 20210129.
QDate parseDate(const QString& text)
{
    // The pattern has no end anchor, so a time after the day is ignored: "2021-01-29 10:30" gives
    // 2021-01-29. 2021年1月29日 matches too.
    static const QRegularExpression sep(QStringLiteral("^(\\d{4})[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?"));
    const auto m = sep.match(text);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Reached only when the pattern failed, so "2021/1/2", also eight characters long, has been
    // read already. Other text gives an invalid date, which plan() rejects.
    if (text.size() == 8)
        return QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    return {};
}

// Values are bound by position, so `params` must follow the order of the question marks. On
// failure `error` holds the statement and the driver's message.
bool exec(QSqlQuery& q, const QString& sql, const QVariantList& params, QString* error)
{
    if (!q.prepare(Store::dialect(sql))) {
        *error = sql + QLatin1Char('\n') + q.lastError().text();
        return false;
    }
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec()) {
        *error = sql + QLatin1Char('\n') + q.lastError().text();
        return false;
    }
    return true;
}

// The first column of the first row, or an empty text.
bool lookup(const QString& sql, const QVariantList& params, QString* out, QString* error)
{
    // Has its own query object, so it does not disturb the one apply() keeps for its writes. No
    // row and an empty value look the same to the caller; false means the statement itself failed.
    QSqlQuery q(Store::connection());
    if (!exec(q, sql, params, error))
        return false;
    *out = q.next() ? q.value(0).toString() : QString();
    return true;
}

// A null variant is stored as NULL in an insert. In the update lists of apply() it marks a column
// to leave alone.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

QVector<Field> fields(Kind kind)
{
    return kind == Kind::Customers ? toFields(kCustomer) : toFields(kItem);
}

QVector<int> guessMapping(Kind kind, const QStringList& header)
{
    const ColumnDef* defs = kind == Kind::Customers ? kCustomer : kItem;
    const int n = kind == Kind::Customers ? int(std::size(kCustomer)) : int(std::size(kItem));
    // Stays -1 for a field that no header fits; plan() refuses such a mapping if the field is
    // required.
    QVector<int> out(n, -1);
    QStringList heads;
    for (const QString& h : header)
        heads << h.trimmed().remove(QLatin1Char('*')).toUpper();
    // Fields choose in list order and names in order of preference: caption, column name, then the
    // others. With the headers 项目 and 名称, XMMC takes 名称, since it stands before 项目 among its other
    // names.
    for (int f = 0; f < n; ++f) {
        QStringList names { QString::fromUtf8(defs[f].caption), QString::fromLatin1(defs[f].name) };
        names += QString::fromUtf8(defs[f].others).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (const QString& name : names) {
            const int at = int(heads.indexOf(name.toUpper()));
            // A column serves one field only; if it is taken, the next name is tried.
            if (at >= 0 && !out.contains(at)) {
                out[f] = at;
                break;
            }
        }
    }
    return out;
}

int Plan::count(Action action) const
{
    int n = 0;
    for (const RowPlan& r : rows)
        n += r.action == action ? 1 : 0;
    return n;
}

QString Plan::value(const Sheet::TextRows& sheet, const RowPlan& row, int field) const
{
    const int c = mapping.value(field, -1);
    if (c < 0 || row.line < 2 || row.line > sheet.size())
        return {};
    QString v = sheet.cell(row.line - 1, c).trimmed();
    // A line break inside a cell becomes one space: "a\r\nb" gives "a b". This also keeps line
    // breaks out of the values, which the customer key in plan() relies on.
    v.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    return v;
}

QStringList Plan::values(const Sheet::TextRows& sheet, const RowPlan& row) const
{
    // Gives one entry per mapped field, empty ones included, so that positions agree with
    // fieldIndex().
    QStringList out;
    out.reserve(mapping.size());
    for (int i = 0; i < mapping.size(); ++i)
        out << value(sheet, row, i);
    return out;
}

QString actionText(Action action)
{
    switch (action) {
    case Action::Add:
        return QStringLiteral("新增");
    case Action::Update:
        return QStringLiteral("更新");
    case Action::Skip:
        return QStringLiteral("跳过");
    case Action::Reject:
        return QStringLiteral("拒绝");
    }
    return {};
}

// Returns false only for an unusable mapping or a failed lookup, and `out` may then hold part of
// the rows. A bad row does not stop the check: it is entered as Reject with its reason.
bool plan(Kind kind, const Sheet::TextRows& rows, const QVector<int>& mapping, bool update, Plan* out, QString* error)
{
    out->rows.clear();
    out->mapping = mapping;
    const QVector<Field> f = fields(kind);
    if (mapping.size() != f.size()) {
        *error = QStringLiteral("列的对应关系不完整");
        return false;
    }
    for (int i = 0; i < f.size(); ++i)
        if (f.at(i).required && mapping.at(i) < 0) {
            *error = QStringLiteral("请为“%1”选择文件中的列").arg(f.at(i).caption);
            return false;
        }
    auto at = [&](const char* name) { return fieldIndex(kind, name); };
    // Customers are keyed by name and phone, items by their code. The stored line is the first one
    // with that key, for use in the messages.
    QHash<QString, int> seenKey; // key -> line, within the file
    QHash<QString, int> seenPlate;
    for (int r = 1; r < rows.size(); ++r) {
        RowPlan p;
        p.line = r + 1;
        const QStringList values = out->values(rows, p);
        // Only mapped columns count, so a row with text solely in other columns is dropped as
        // blank. Dropped rows do not appear in the plan, but line numbers still follow the file.
        if (std::all_of(values.begin(), values.end(), [](const QString& v) { return v.isEmpty(); }))
            continue;
        auto reject = [&](const QString& why) {
            p.action = Action::Reject;
            p.reason = why;
            out->rows.push_back(p);
        };
        QString why;
        // Stops at the first problem, so the reason names the leftmost bad field in list order.
        for (int i = 0; i < f.size() && why.isEmpty(); ++i) {
            if (f.at(i).required && values.at(i).isEmpty())
                why = QStringLiteral("%1为空").arg(f.at(i).caption);
            else if (values.at(i).size() > MaxText)
                why = QStringLiteral("%1超过%2个字").arg(f.at(i).caption).arg(MaxText);
            else if (f.at(i).name != QLatin1String("SJ") && f.at(i).name != QLatin1String("XSLC")) // numbers below
                // What the screens refuse (control characters) is refused here too.
                why = Store::checkValue(tableOf(kind, f.at(i).name), f.at(i).name, values.at(i));
        }
        if (!why.isEmpty()) {
            reject(why);
            continue;
        }
        auto v = [&](const char* name) { return values.at(at(name)); };

        if (kind == Kind::Customers) {
            bool isNumber = true;
            if (!v("XSLC").isEmpty())
                (void)v("XSLC").toDouble(&isNumber);
            if (!isNumber) {
                reject(QStringLiteral("行驶里程不是数字：%1").arg(v("XSLC")));
                continue;
            }
            // An empty mileage converts to 0 here, which is why the result counts only when the
            // cell has text.
            if (const QString bad = Store::checkValue(QStringLiteral("CL"), QStringLiteral("XSLC"), v("XSLC").toDouble());
                !v("XSLC").isEmpty() && !bad.isEmpty()) {
                reject(bad + QStringLiteral("：") + v("XSLC"));
                continue;
            }
            // The loop runs through all three dates, so with several bad ones the last is the one
            // reported.
            for (const char* d : { "XCBY", "NJSJ", "CXDQ" })
                if (!v(d).isEmpty() && !parseDate(v(d)).isValid())
                    why = QStringLiteral("%1不是日期：%2").arg(f.at(at(d)).caption, v(d));
            if (!why.isEmpty()) {
                reject(why);
                continue;
            }
            // The line break cannot occur in either part, so two different pairs never form the
            // same key. The same name with another phone is another customer.
            const QString key = v("KHMC") + QLatin1Char('\n') + v("DH");
            const QString plate = NormalPlate(v("CPHM"));
            // Compared in upper case within the file. Plates are remembered only further down,
            // after the checks, so a row rejected for a bad date does not block a later row with
            // the same plate.
            if (!plate.isEmpty() && seenPlate.contains(plate.toUpper())) {
                reject(QStringLiteral("车牌号码与第%1行重复").arg(seenPlate.value(plate.toUpper())));
                continue;
            }
            QString khbh, owner;
            // A missing phone matches a stored NULL or empty one. Of several matches the lowest ID
            // wins; apply() runs the same query and so picks the same customer.
            if (!lookup(QStringLiteral("SELECT KHBH FROM KH WHERE KHMC=? AND COALESCE(DH,'')=? ORDER BY ID"),
                    { v("KHMC"), v("DH") }, &khbh, error))
                return false;
            if (!plate.isEmpty()
                && !lookup(QStringLiteral("SELECT KHBH FROM CL WHERE CPHM=? ORDER BY ID"), { plate }, &owner, error))
                return false;
            // Also catches a new customer, whose khbh is empty, bringing a plate that is already
            // registered. Without this the plate would be entered a second time under another
            // owner.
            if (!owner.isEmpty() && owner != khbh) {
                reject(QStringLiteral("车牌号码已登记在其他客户名下（客户编号%1）").arg(owner));
                continue;
            }
            if (!plate.isEmpty())
                seenPlate.insert(plate.toUpper(), p.line);
            const bool again = seenKey.contains(key);
            if (!again)
                seenKey.insert(key, p.line);
            const bool vehicleNew = !plate.isEmpty() && owner.isEmpty();
            if (vehicleNew) {
                // A new vehicle makes the row an Add even when its customer is stored. apply()
                // then leaves that customer's own fields alone, whatever `update` says.
                p.action = Action::Add;
                if (!khbh.isEmpty() || again)
                    p.reason = QStringLiteral("为已有客户添加车辆");
            } else if (khbh.isEmpty() && !again) {
                p.action = Action::Add;
            } else if (khbh.isEmpty()) {
                p.action = Action::Skip;
                p.reason = QStringLiteral("与第%1行是同一客户").arg(seenKey.value(key));
            } else {
                // The customer is stored, and the row has either no plate or one this customer
                // already owns.
                p.action = update ? Action::Update : Action::Skip;
                p.reason = update ? QString() : QStringLiteral("客户已存在");
            }
        } else {
            const QString code = v("XMBH");
            if (!v("SJ").isEmpty()) {
                // Yuan and fen, as the items screen takes them.
                const QVariant price = TypedNumber::parse(Store::Kind::Money, v("SJ"), 2);
                // Three refusals: text that is no number, a value the parser kept as typed, and a
                // negative amount. Zero is allowed.
                if (price.isNull() || TypedNumber::isKeptAsTyped(price) || price.toLongLong() < 0) {
                    reject(QStringLiteral("售价必须是不小于0的数字，最多两位小数：%1").arg(v("SJ")));
                    continue;
                }
                if (const QString tooMuch = Store::checkValue(QStringLiteral("XM"), QStringLiteral("SJ"), price);
                    !tooMuch.isEmpty()) {
                    reject(tooMuch);
                    continue;
                }
            }
            // An empty type passes; apply() enters a new item as 配件 and leaves an existing item's
            // type as it is.
            if (!v("XMLX").isEmpty() && v("XMLX") != QStringLiteral("配件") && v("XMLX") != QStringLiteral("服务")) {
                reject(QStringLiteral("项目类型只能是“配件”或“服务”：%1").arg(v("XMLX")));
                continue;
            }
            if (seenKey.contains(code)) {
                reject(QStringLiteral("项目编号与第%1行重复").arg(seenKey.value(code)));
                continue;
            }
            seenKey.insert(code, p.line);
            QString id;
            if (!lookup(QStringLiteral("SELECT ID FROM XM WHERE XMBH=?"), { code }, &id, error))
                return false;
            // An existing item keeps its stored unit when the cell is empty; a new one has none to
            // keep.
            if (id.isEmpty() && v("DWMC").isEmpty()) {
                reject(QStringLiteral("单位为空"));
                continue;
            }
            if (id.isEmpty())
                p.action = Action::Add;
            else {
                p.action = update ? Action::Update : Action::Skip;
                p.reason = update ? QString() : QStringLiteral("项目编号已存在");
            }
        }
        out->rows.push_back(p);
    }
    return true;
}

// Every failing path returns before the commit at the end. Most put the file's line number in
// front of the message.
bool apply(Kind kind, const Sheet::TextRows& rows, const Plan& plan, QString* error)
{
    Store::Transaction tx;
    if (!tx.isActive()) {
        *error = tx.lastError();
        return false;
    }
    QSqlQuery q(Store::connection());
    // Only writes share `q`; lookups open their own query.
    auto run = [&](const QString& sql, const QVariantList& params) { return exec(q, sql, params, error); };
    auto at = [&](const char* name) { return fieldIndex(kind, name); };
    // A code is issued above the largest one; a failed issue has shown why already.
    auto code = [&](const char* table, const char* column, QString* out) {
        *out = CreateCode(QString::fromLatin1(table), QString::fromLatin1(column));
        // An empty code is the only sign of failure here, and it must not reach an insert.
        if (out->isEmpty())
            *error = QStringLiteral("无法生成编号");
        return !out->isEmpty();
    };
    // Each unit name is looked up or added once per import: ten new items in 个 cause one lookup
    // and at most one insert.
    QHash<QString, QString> units; // name -> code
    for (const RowPlan& p : plan.rows) {
        if (p.action != Action::Add && p.action != Action::Update)
            continue;
        const QStringList cells = plan.values(rows, p);
        auto v = [&](const char* name) { return cells.at(at(name)); };
        const QString failedAt = QStringLiteral("第%1行：").arg(p.line);
        if (kind == Kind::Customers) {
            QString khbh;
            // Looked up again instead of kept in the plan: an earlier row of this import may have
            // added the customer, and a second vehicle must go to that same code.
            if (!lookup(QStringLiteral("SELECT KHBH FROM KH WHERE KHMC=? AND COALESCE(DH,'')=? ORDER BY ID"),
                    { v("KHMC"), v("DH") }, &khbh, error))
                return false;
            // Rows of one new customer are all planned as Add if they bring vehicles; the first
            // inserts the customer and later ones find it here.
            if (khbh.isEmpty()) {
                // The || chain issues the code first and inserts only if that worked; either
                // failure has already filled `error`. The short name is the first eight characters
                // of the name.
                if (!code("KH", "KHBH", &khbh)
                    || !run(QStringLiteral("INSERT INTO KH (KHBH, KHMC, JC, PYJM, DH, LXR, DZ, BZ, PYQT) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        { khbh, v("KHMC"), v("KHMC").left(8), GetPYJM(v("KHMC"), PinyinName::Guess), v("DH"), v("LXR"), v("DZ"),
                            v("BZ"), textOrNull(PinyinOtherReadings(v("KHMC"), PinyinName::Guess, v("LXR"))) })) {
                    error->prepend(failedAt);
                    return false;
                }
            } else if (p.action == Action::Update) {
                // Only what the file gives: an empty cell keeps what is stored.
                for (const char* c : { "LXR", "DZ", "BZ" })
                    if (!v(c).isEmpty()
                        && !run(QStringLiteral("UPDATE KH SET %1=? WHERE KHBH=?").arg(QLatin1String(c)),
                            { v(c), khbh })) {
                        error->prepend(failedAt);
                        return false;
                    }
            }
            // A vehicle is known by its plate, so a row without one ends here with just the
            // customer written.
            const QString plate = NormalPlate(v("CPHM"));
            if (plate.isEmpty())
                continue;
            // plan() has already rejected text that is no date, so only valid dates are formatted
            // here; an empty cell gives NULL.
            auto date = [&](const char* f) {
                const QString t = v(f);
                return t.isEmpty() ? QVariant() : QVariant(DateText(parseDate(t)));
            };
            const QVariant km = v("XSLC").isEmpty() ? QVariant() : QVariant(v("XSLC").toDouble());
            QString clbh;
            // Looks for the plate under this customer only; plan() rejected plates that belong to
            // someone else.
            if (!lookup(QStringLiteral("SELECT CLBH FROM CL WHERE CPHM=? AND KHBH=?"), { plate, khbh }, &clbh, error))
                return false;
            if (clbh.isEmpty()) {
                if (!code("CL", "CLBH", &clbh)
                    || !run(QStringLiteral("INSERT INTO CL (KHBH, CLBH, CPHM, CJH, QCXH, DPH, FDJH, XSLC, XCBY, NJSJ, "
                                           "CXDQ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        { khbh, clbh, plate, v("CJH"), v("QCXH"), v("DPH"), v("FDJH"), km, date("XCBY"),
                            date("NJSJ"), date("CXDQ") })) {
                    error->prepend(failedAt);
                    return false;
                }
            } else if (p.action == Action::Update) {
                // Must stay in step with `columns` below, as the two are paired by index. A null
                // entry is skipped, so an empty cell keeps the stored value.
                const QVariantList values { textOrNull(v("CJH")), textOrNull(v("QCXH")), textOrNull(v("DPH")),
                    textOrNull(v("FDJH")), km, date("XCBY"), date("NJSJ"), date("CXDQ") };
                const char* columns[] = { "CJH", "QCXH", "DPH", "FDJH", "XSLC", "XCBY", "NJSJ", "CXDQ" };
                for (int i = 0; i < values.size(); ++i)
                    if (!values.at(i).isNull()
                        && !run(QStringLiteral("UPDATE CL SET %1=? WHERE CLBH=?").arg(QLatin1String(columns[i])),
                            { values.at(i), clbh })) {
                        error->prepend(failedAt);
                        return false;
                    }
            }
        } else {
            QString unit;
            if (!v("DWMC").isEmpty()) {
                // Searched in three steps: the units met in this import, the stored units, then a
                // new one. With an empty cell `unit` stays empty, and an update then leaves DWBH
                // alone.
                unit = units.value(v("DWMC"));
                if (unit.isEmpty()
                    && !lookup(QStringLiteral("SELECT DWBH FROM DW WHERE DWMC=? ORDER BY ID"), { v("DWMC") }, &unit,
                        error))
                    return false;
                // A unit the shop has not entered yet is added with the items that use it.
                if (unit.isEmpty()
                    && (!code("DW", "DWBH", &unit)
                        || !run(QStringLiteral("INSERT INTO DW (DWBH, DWMC) VALUES (?, ?)"), { unit, v("DWMC") }))) {
                    error->prepend(failedAt);
                    return false;
                }
                units.insert(v("DWMC"), unit);
            }
            // The same parse that plan() accepted. An empty price is NULL for a new item and means
            // no change for an existing one.
            const QVariant price = v("SJ").isEmpty() ? QVariant() : TypedNumber::parse(Store::Kind::Money, v("SJ"), 2);
            // This default and the short name below are for inserts. The update uses the raw
            // cells, since a default would overwrite what is stored.
            const QString type = v("XMLX").isEmpty() ? QStringLiteral("配件") : v("XMLX");
            const QString jc = v("JC").isEmpty() ? v("XMMC").left(8) : v("JC");
            bool ok;
            if (p.action == Action::Add) {
                ok = run(QStringLiteral("INSERT INTO XM (XMBH, XMMC, JC, PYJM, GG, DWBH, SJ, BZ, XMLX, PYQT) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    { v("XMBH"), v("XMMC"), jc, GetPYJM(v("XMMC")), v("GG"), unit, price, v("BZ"), type,
                        textOrNull(PinyinOtherReadings(v("XMMC"), PinyinName::Thing)) });
            } else {
                // A new price is a price change like one typed on the items screen: logged with it.
                QString before;
                // Has to be read before the updates below, or the log would show the new price as
                // the old one.
                if (!price.isNull()
                    && !lookup(QStringLiteral("SELECT SJ FROM XM WHERE XMBH=?"), { v("XMBH") }, &before, error)) {
                    error->prepend(failedAt);
                    return false;
                }
                // The name is required, so it is always rewritten, and its pinyin columns are
                // derived again with it to stay searchable under the new name.
                ok = run(QStringLiteral("UPDATE XM SET XMMC=?, PYJM=?, PYQT=? WHERE XMBH=?"),
                    { v("XMMC"), GetPYJM(v("XMMC")), textOrNull(PinyinOtherReadings(v("XMMC"), PinyinName::Thing)),
                        v("XMBH") });
                // Paired by index with `columns`; null entries are left out. Each column has its
                // own statement, and the first failure ends the loop.
                const QVariantList values { textOrNull(v("JC")), textOrNull(v("GG")), textOrNull(unit), price,
                    textOrNull(v("BZ")), textOrNull(v("XMLX")) };
                const char* columns[] = { "JC", "GG", "DWBH", "SJ", "BZ", "XMLX" };
                for (int i = 0; ok && i < values.size(); ++i)
                    if (!values.at(i).isNull())
                        ok = run(QStringLiteral("UPDATE XM SET %1=? WHERE XMBH=?").arg(QLatin1String(columns[i])),
                            { values.at(i), v("XMBH") });
                // Shown as amounts, as the items screen logs them.
                const auto amount = [](const QString& raw) {
                    // SJ is read as the raw integer behind Money; an item without a price is
                    // logged with an empty old amount.
                    return raw.isEmpty() ? QString() : Money::fromRaw(raw.toLongLong()).toString();
                };
                // A price change that cannot be logged fails the row, and with it the whole
                // import.
                if (ok && !price.isNull()
                    && !MasterData::recordPriceChange(v("XMBH"), v("XMMC"), amount(before), amount(price.toString()))) {
                    *error = QStringLiteral("无法记录改价");
                    ok = false;
                }
            }
            if (!ok) {
                error->prepend(failedAt);
                return false;
            }
        }
    }
    // The import as a whole, with its counts; each price it changed has its own row above.
    if (!Audit::record(QString::fromUtf8(Audit::Import),
            kind == Kind::Customers ? QStringLiteral("客户和车辆") : QStringLiteral("收费项目"),
            QStringLiteral("新增 %1 行，更新 %2 行，跳过 %3 行，拒绝 %4 行")
                .arg(plan.count(Action::Add))
                .arg(plan.count(Action::Update))
                .arg(plan.count(Action::Skip))
                .arg(plan.count(Action::Reject)))) {
        *error = QStringLiteral("无法记录操作日志");
        return false;
    }
    // Comes last, after the log entry: if that could not be recorded, the import has already
    // returned uncommitted.
    if (!tx.commit()) {
        *error = tx.lastError();
        return false;
    }
    return true;
}

} // namespace Import
