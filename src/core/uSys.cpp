#include "core/uSys.h"

#include "store/Schema.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Pinyin.h"
#include "store/Database.h"
#include "store/Statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

// Nothing in these helpers resets the variables, so a value stays until a screen or dialog assigns
// a new one.
QString gZDBH, gFKBH, gSKZT, gKHBH, gHYKH;
QString gKHMC, gJC, gPYJM, gDH, gLXR, gDZ, gBZ;
QString gCPHM, gCJH, gQCXH, gDPH, gFDJH;
double gXSLC = 0;
QDate gXCBY, gNJSJ, gCXDQ;
Money gHJJE, gYSJE, gYHJE, gSSJE, gQKJE, gHKJE, gHZJE, gQKYE;
bool gPrint = false;
bool gOK = false;

QString GetAppPath()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir.trimmed();
}

QString GetConnStr(const QString& path)
{
    return path;
}

QString ReplaceStr(const QString& text, const QString& pattern, const QString& replacement)
{
    // An empty pattern would match at every position without moving i forward, and the loop would
    // never end.
    if (pattern.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        if (text.mid(i, pattern.size()) == pattern) {
            out += replacement;
            i += pattern.size();
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

namespace
{

QString failureText(const QString& sql, const QString& error, Store::ErrorCause cause = Store::ErrorCause::Other)
{
    // A lost connection is told alone: the statement is not what anyone must mend.
    if (cause == Store::ErrorCause::Disconnected)
        return Store::disconnectedText();
    // The statement and the driver's text for whoever mends it, then the cause in the front desk's words.
    const QString why = Store::causeText(cause);
    // Another PC's lock (or the server's deadlock) asks only for a moment's wait: nothing to mend; a
    // right the login lacks is the set-up's to mend.
    if (cause == Store::ErrorCause::Locked || cause == Store::ErrorCause::NoRight)
        return why;
    const QString text = error.isEmpty() ? sql : sql + QLatin1Char('\n') + error;
    return why.isEmpty() ? text : text + QStringLiteral("\n\n") + why;
}

QString failureText(const QString& sql, const QSqlError& error)
{
    // A right the server's login lacks is told with what to grant, not as the statement.
    if (Store::errorCause(error) == Store::ErrorCause::NoRight)
        return Store::errorText(error);
    return failureText(sql, error.text(), Store::errorCause(error));
}

// Table and column names cannot be bound as "?" values, so the numbering functions check them here
// before placing them in the statement text.
bool isIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

} // namespace

bool OpenQuery(DataSet& query, const QString& sql, const QVariantList& params)
{
    if (query.open(sql, params))
        return true;
    Messages::error(failureText(sql, query.lastError(), query.lastErrorCause()));
    return false;
}

bool RunSql(const QString& sql, const QVariantList& params, QString* error)
{
    Store::CachedStatement st(Store::dialect(sql));
    if (st.exec(params))
        return true;
    if (error)
        *error = failureText(sql, st.query().lastError());
    return false;
}

bool ExecSql(const QString& sql, const QVariantList& params)
{
    QString error;
    if (RunSql(sql, params, &error))
        return true;
    const bool waitOnly = error == Store::causeText(Store::ErrorCause::Locked)
        || error.startsWith(Store::causeText(Store::ErrorCause::NoRight));
    Messages::error(waitOnly ? error : QStringLiteral("出错") + error);
    return false;
}

// The statement becomes a subquery, so it must be a SELECT that can stand inside parentheses. The
// alias is there because some databases refuse a derived table without one.
int QueryCount(const QString& sql, const QVariantList& params)
{
    // Counting inside the database keeps a large result out of memory.
    Store::CachedStatement st(Store::dialect(QStringLiteral("SELECT COUNT(*) FROM (%1) AS COUNTED").arg(sql)));
    if (!st.exec(params)) {
        Messages::error(failureText(sql, st.query().lastError()));
        return -1;
    }
    return st.query().next() ? st.query().value(0).toInt() : -1;
}

// A statement that runs but finds no row gives an invalid value with *ok true; a NULL column gives
// a null value. isNull() is true for both, so only *ok separates them from a failure.
QVariant QueryValue(const QString& sql, const QVariantList& params, bool* ok)
{
    Store::CachedStatement st(Store::dialect(sql));
    if (!st.exec(params)) {
        Messages::error(failureText(sql, st.query().lastError()));
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    return st.query().next() ? st.query().value(0) : QVariant();
}

QString LikeContains(const QString& typed)
{
    QString escaped;
    escaped.reserve(typed.size() + 2);
    for (const QChar c : typed) {
        // The backslash is the escape character itself and must be escaped too. Typed "5%_"
        // becomes "%5\%\_%". Callers in CustomerSearch cut off the leading "%", so it has to stay
        // a single character.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// ---------------------------------------------------------------------------------------------

namespace
{

// The rules of Chinese financial writing: the yuan in sections of four digits (个, 万, 亿, 万亿), each read
// with 仟佰拾; one 零 stands for a run of zeros before a digit, within a section or across an empty
// one, while zeros that close a section are read in its unit; an empty section writes nothing; 角 and 分 follow, "整" when there is no 分.
QString moneyToCnFromFen(quint64 fen, bool negative)
{
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString inSection = QStringLiteral("仟佰拾");
    static const char* const sections[] = { "", "万", "亿", "万亿", "亿亿" };
    const quint64 yuan = fen / 100;
    const int jiao = int(fen / 10 % 10);
    const int cents = int(fen % 10);
    if (fen == 0)
        return QStringLiteral("零元整");
    QString s;
    if (yuan > 0) {
        int groups[5] = {};
        int count = 0;
        for (quint64 y = yuan; y > 0; y /= 10000)
            groups[count++] = int(y % 10000);
        bool zero = false; // zeros passed since the last written digit
        for (int g = count - 1; g >= 0; --g) {
            const int group = groups[g];
            if (group == 0) {
                zero = true;
                continue;
            }
            for (int i = 0, div = 1000; i < 4; ++i, div /= 10) {
                const int d = group / div % 10;
                if (d == 0) {
                    zero = true;
                    continue;
                }
                if (zero && !s.isEmpty())
                    s += numerals[0];
                zero = false;
                s += numerals[d];
                if (i < 3)
                    s += inSection[i];
            }
            s += QString::fromUtf8(sections[g]);
            zero = false; // zeros closing a section are read in its unit (壹拾万伍仟)
        }
        s += QStringLiteral("元");
    }
    if (jiao > 0)
        s += numerals[jiao] + QStringLiteral("角");
    else if (cents > 0 && yuan > 0)
        s += numerals[0];
    if (cents > 0)
        s += numerals[cents] + QStringLiteral("分");
    else
        s += QStringLiteral("整");
    return negative ? QStringLiteral("负") + s : s;
}

} // namespace

QString MoneyToCn(double amount)
{
    const double fen = std::round(std::fabs(amount) * 100.0); // halves away from zero
    // No number (NaN, infinity) or none a text can be written of: nothing is printed.
    if (!std::isfinite(fen) || fen >= 18446744073709551616.0)
        return {};
    const quint64 f = quint64(fen);
    return moneyToCnFromFen(f, amount < 0 && f > 0);
}

QString MoneyToCn(Money amount)
{
    const bool negative = amount.raw() < 0;
    const quint64 a = negative ? quint64(-(amount.raw() + 1)) + 1 : quint64(amount.raw());
    const quint64 fen = (a + 50) / 100;
    return moneyToCnFromFen(fen, negative && fen > 0);
}

QString GetPYJM(const QString& text, PinyinName kind)
{
    return PinyinInitials(text, kind);
}

QString HalfWidth(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // The full-width forms lie 0xFEE0 above their ASCII counterparts: "１" is 0xFF11 and
        // becomes 0x31. The full-width space is outside that range and has its own case.
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return out;
}

QString NormalPlate(const QString& plate)
{
    return Store::normalPlate(plate);
}

QString SearchText(const QString& typed)
{
    QString out;
    out.reserve(typed.size());
    for (const QChar c : HalfWidth(typed))
        if (c.category() != QChar::Other_Control)
            out += c;
    return out.trimmed();
}

bool LookupFilterMatches(const QStringList& values, const QString& typed)
{
    const QString t = SearchText(typed);
    if (t.isEmpty())
        return true;
    for (const QString& v : values)
        if (v.contains(t, Qt::CaseInsensitive))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------

namespace
{

// The highest number of a kind ever stored ("KH.KHBH", "WX.ZDBH:WX_20210129"), null when none was.
QVariant rememberedNumber(const QString& kind, bool* ok)
{
    return QueryValue(QStringLiteral("SELECT ZDZ FROM BHJL WHERE BM=?"), { kind }, ok);
}

} // namespace

QString CreateCode(const QString& table, const QString& column, const QStringList& alsoReferencedBy)
{
    QStringList sources { table + QLatin1Char('.') + column };
    sources << alsoReferencedBy;
    qint64 largest = 0;
    for (const QString& src : sources) {
        const QString t = src.section(QLatin1Char('.'), 0, 0);
        const QString c = src.section(QLatin1Char('.'), 1, 1);
        if (!isIdentifier(t) || !isIdentifier(c)) {
            Messages::show(QStringLiteral("无效的编号列：%1").arg(src));
            return {};
        }
        bool ok = false;
        // The unique index on the code column makes MAX a single lookup; the memory holds the codes of
        // records deleted since, which are never given again.
        const QVariant stored = QueryValue(QStringLiteral("SELECT MAX(%1) FROM %2").arg(c, t), {}, &ok);
        if (!ok)
            return {};
        const QVariant remembered = rememberedNumber(src, &ok);
        if (!ok)
            return {};
        const QVariant v = remembered.isNull() || (!stored.isNull() && stored.toString() > remembered.toString())
            ? stored
            : remembered;
        if (v.isNull())
            continue;
        const QString head = v.toString().left(5);
        bool isNumber = false;
        const qint64 n = head.toLongLong(&isNumber);
        if (!isNumber) {
            Messages::show(QStringLiteral("%1 中的编号“%2”不是数字，无法生成新编号").arg(src, v.toString()));
            return {};
        }
        largest = qMax(largest, n);
    }
    const qint64 next = largest + 1;
    if (next > 99999) {
        Messages::show(QStringLiteral("编号已用完（最大 99999），无法生成新编号"));
        return {};
    }
    return QStringLiteral("%1").arg(next, 5, 10, QLatin1Char('0'));
}

QString CreateOrderNum(const QString& column, const QString& table, const QString& dateColumn, const QString& prefix)
{
    if (!isIdentifier(column) || !isIdentifier(table) || !isIdentifier(dateColumn)) {
        Messages::show(QStringLiteral("无效的单号列"));
        return {};
    }
    const QDate today = Clock::today();
    const QString d = today.toString(QStringLiteral("yyyyMMdd"));
    const QString head = prefix + QLatin1Char('_') + d;
    bool ok = false;
    // Inside a transaction on the server, numbers of one kind and day are issued one at a time: the next
    // writer waits here until this one commits, then sees its number. The unique index stays the guard.
    QString lockError;
    if (!Store::lockKey(QStringLiteral("%1.%2.%3").arg(table, column, head), &lockError)) {
        Messages::show(QStringLiteral("无法生成新单号：%1").arg(lockError));
        return {};
    }
    // The most recently inserted number of today with this prefix.
    const QVariant stored = QueryValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3=? AND substr(%1,1,11)=? AND "
                                                    "length(%1)=15 ORDER BY ID DESC LIMIT 1")
                                         .arg(column, table, dateColumn),
        { DateText(today), head }, &ok);
    if (!ok)
        return {};
    // A number of a deleted record (an order removed, or 系统初始化) is never given again.
    const QVariant remembered = rememberedNumber(QStringLiteral("%1.%2:%3").arg(table, column, head), &ok);
    if (!ok)
        return {};
    const QVariant last = remembered.isNull() || (!stored.isNull() && stored.toString().right(4) > remembered.toString().right(4))
        ? stored
        : remembered;
    if (last.isNull())
        return head + QStringLiteral("0001");
    const QString tail = last.toString().right(12);
    bool isNumber = false;
    const qint64 n = tail.toLongLong(&isNumber);
    if (!isNumber) {
        Messages::show(QStringLiteral("单号“%1”无法识别，无法生成新单号").arg(last.toString()));
        return {};
    }
    if (tail.right(4) == QStringLiteral("9999")) {
        Messages::show(QStringLiteral("今天的“%1”单据已达 9999 张，无法生成新单号").arg(prefix));
        return {};
    }
    return QStringLiteral("%1_%2").arg(prefix, QString::number(n + 1));
}

// An invalid date gives empty text. The year-first form sorts as text in date order.
QString DateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString DateTimeText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
