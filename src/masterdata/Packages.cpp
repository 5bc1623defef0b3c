/*
 * Reads service packages, decides which cars they fit and spreads their price over the item lines.
 * A package is looked up by one column of TC, and its lines are then read from TCL. Pricing first
 * derives one rate from the package and the full amounts of the lines, then applies it line by
 * line and settles the rounding difference at the end. The read functions return true with exists
 * false when nothing matches; false means that a statement failed and *error is filled.
 */
#include "masterdata/Packages.h"

#include "core/DataSet.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QRegularExpression>

namespace MasterData
{

namespace
{

bool readLines(Package* p, QString* error)
{
    DataSet lines;
    // The left join keeps a line whose item is no longer in XM, with an empty name.
    if (!lines.open(QStringLiteral("SELECT L.XMBH AS XMBH, X.XMMC AS XMMC, L.SL AS SL FROM TCL AS L "
                                   "LEFT JOIN XM AS X ON X.XMBH=L.XMBH WHERE L.TCBH=? ORDER BY L.ID"),
            { p->tcbh })) {
        *error = lines.lastError();
        return false;
    }
    for (int r = 0; r < lines.rowCount(); ++r)
        p->lines.append({ lines.value(r, 0).toString(), lines.value(r, 1).toString(),
            Quantity::fromVariant(lines.value(r, 2)) });
    return true;
}

// The column name is put into the statement text, so callers must pass a fixed name; only the
// value is bound.
bool readWhere(const QString& column, const QString& value, Package* out, QString* error)
{
    DataSet head;
    if (!head.open(QStringLiteral("SELECT TCBH, TCMC, SYCX, JGFS, TCJ, ZKL FROM TC WHERE %1=? ORDER BY ID LIMIT 1")
                       .arg(column),
            { value })) {
        *error = head.lastError();
        return false;
    }
    *out = Package();
    if (head.rowCount() == 0)
        return true;
    out->exists = true;
    out->tcbh = head.value(0, 0).toString();
    out->tcmc = head.value(0, 1).toString();
    out->sycx = head.value(0, 2).toString();
    out->jgfs = head.value(0, 3).toString();
    out->tcj = Money::fromVariant(head.value(0, 4));
    // Kept as a variant so that a missing discount stays distinct from zero.
    out->zkl = head.value(0, 5);
    return readLines(out, error);
}

// a / b as a rate, rounded down so the lines never come to more than the package price.
Rate ratio(Money a, Money b)
{
    // A package price at or above the total gives a rate of one, so lines are never marked up.
    if (b.raw() <= 0 || a >= b)
        return Rate::fromRaw(Rate::Scale);
    if (a.raw() <= 0)
        return Rate::fromRaw(0);
    // The product can exceed 64 bits, hence the wider type; integer division cuts off the
    // remainder, which is the rounding down.
    return Rate::fromRaw(qint64((__int128)a.raw() * Rate::Scale / b.raw()));
}

} // namespace

bool readPackage(const QString& tcbh, Package* out, QString* error)
{
    return readWhere(QStringLiteral("TCBH"), tcbh, out, error);
}

bool findPackage(const QString& typed, Package* out, QString* error)
{
    const QString text = typed.trimmed();
    *out = Package();
    if (text.isEmpty())
        return true;
    if (!readWhere(QStringLiteral("TCBH"), text, out, error))
        return false;
    if (out->exists)
        return true;
    // The name is tried only when no code matches, so a text that is one package's code and
    // another's name finds the first.
    return readWhere(QStringLiteral("TCMC"), text, out, error);
}

QStringList packageModels(const QString& sycx)
{
    static const QRegularExpression separators(QStringLiteral("[;；,，、/\\s]+"));
    QStringList out = sycx.split(separators, Qt::SkipEmptyParts);
    // The \s above matches ASCII white space only; trimmed() also takes off full-width spaces.
    // Pieces left empty must go, because packageFits() would find an empty text in every model.
    for (QString& m : out)
        m = m.trimmed();
    out.removeAll(QString());
    return out;
}

bool packageFits(const Package& package, const QString& qcxh)
{
    const QStringList models = packageModels(package.sycx);
    if (models.isEmpty())
        return true;
    // One listed model contained in the car's model is enough: "A4" fits "a4l 2.0T". A package
    // without models fits every car.
    for (const QString& m : models)
        if (qcxh.contains(m, Qt::CaseInsensitive))
            return true;
    return false;
}

// The rate for all priced lines: the discount itself, or package price over full total, such as
// 200.00 over 300.00. A missing discount or a price not below the total gives one.
Rate packageRateFloor(const Package& package, const QVector<ListLine>& lines)
{
    const Rate one = Rate::fromRaw(Rate::Scale);
    Money total;
    for (const ListLine& l : lines)
        total += lineAmount(l.sl, l.dj);
    if (package.jgfs == PackageByDiscount && !package.zkl.isNull())
        return Rate::fromVariant(package.zkl);
    if (package.jgfs == PackageByPrice && total.raw() > 0 && package.tcj < total)
        return ratio(package.tcj, total);
    return one;
}

QVector<PricedLine> pricePackage(const Package& package, const QVector<ListLine>& lines)
{
    QVector<PricedLine> out;
    const Rate one = Rate::fromRaw(Rate::Scale);
    const Rate rate = packageRateFloor(package, lines);
    Money given;
    int last = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const ListLine& l = lines.at(i);
        // Lines that come to nothing keep a rate of one and are passed over for the rounding
        // difference.
        const bool priced = lineAmount(l.sl, l.dj).raw() > 0;
        out.append({ priced ? rate : one, applyRate(l.sl, l.dj, priced ? rate : one) });
        given += out.last().je;
        if (priced)
            last = i;
    }
    // By price the sum is the package price to the fen: rounding goes on the last priced line.
    if (rate != one && package.jgfs == PackageByPrice && last >= 0)
        out[last].je += package.tcj - given;
    return out;
}

// Returns the message to show, or an empty text when the input is valid. Only the value belonging
// to the chosen pricing method is checked; a package price of zero passes.
QString checkPackage(const QString& jgfs, const QVariant& tcj, const QVariant& zkl)
{
    if (jgfs != PackageByPrice && jgfs != PackageByDiscount)
        return QStringLiteral("请选择计价方式：套餐价或折扣");
    if (jgfs == PackageByPrice) {
        if (tcj.isNull() || !tcj.isValid())
            return QStringLiteral("按套餐价计价时，套餐价不能为空值");
        if (Money::fromVariant(tcj) < Money())
            return QStringLiteral("套餐价不能小于0");
    } else {
        if (zkl.isNull() || !zkl.isValid())
            return QStringLiteral("按折扣计价时，套餐折扣不能为空值");
        const qint64 raw = Rate::fromVariant(zkl).raw();
        // Scale stands for a rate of one, so 0.9 passes while 9 is refused.
        if (raw <= 0 || raw > Rate::Scale)
            return QStringLiteral("套餐折扣必须大于0且不超过1，如0.9表示九折");
    }
    return {};
}

bool setPackageItem(const QString& tcbh, const QString& xmbh, Quantity sl)
{
    // An item already in the package gets its quantity replaced, not a second line. A negative
    // count means the query failed, and nothing is written.
    const int n = QueryCount(QStringLiteral("SELECT ID FROM TCL WHERE TCBH=? AND XMBH=?"), { tcbh, xmbh });
    if (n < 0)
        return false;
    return n > 0 ? ExecSql(QStringLiteral("UPDATE TCL SET SL=? WHERE TCBH=? AND XMBH=?"), { sl.toVariant(), tcbh, xmbh })
                 : ExecSql(QStringLiteral("INSERT INTO TCL (TCBH, XMBH, SL) VALUES (?, ?, ?)"),
                       { tcbh, xmbh, sl.toVariant() });
}

bool removePackageItem(qint64 lineId)
{
    return ExecSql(QStringLiteral("DELETE FROM TCL WHERE ID=?"), { lineId });
}

} // namespace MasterData
