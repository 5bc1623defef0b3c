/*
 * Fills HTML templates with rows from named data sources and gathers the faults it meets, with
 * their lines, instead of stopping at the first. Engine::render parses the text into a tree of
 * text, placeholders and blocks, walks that tree with a Context holding the rows being repeated,
 * and then checks the size of the result, the page set-up and the pictures. Sources and functions
 * have to be registered before rendering, since names are looked up during the walk. The remaining
 * functions find and read template and picture files and translate page set-ups to and from their
 * text form.
 */
#include "orders/ReportEngine.h"

#include "core/DataSet.h"
#include "core/Money.h"
#include "core/uSys.h"
#include "store/DataFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QRegularExpression>
#include <QSet>
#include <QSizeF>

namespace Report
{

// Text, Code and DocNo leave the switch and become Text, so a code such as "00123" is shown as
// stored and keeps its leading zeros.
Type typeOfKind(Store::Kind kind)
{
    switch (kind) {
    case Store::Kind::Id:
    case Store::Kind::Integer:
        return Type::Integer;
    case Store::Kind::Real:
        return Type::Real;
    case Store::Kind::Money:
        return Type::Money;
    case Store::Kind::Rate:
        return Type::Rate;
    case Store::Kind::Quantity:
        return Type::Quantity;
    case Store::Kind::Date:
        return Type::Date;
    case Store::Kind::DateTime:
        return Type::DateTime;
    case Store::Kind::Text:
    case Store::Kind::Code:
    case Store::Kind::DocNo:
        break;
    }
    return Type::Text;
}

// The aliases are searched completely before the field names, so an alias wins over another
// column's field of the same name. Case is ignored, the first of several equal names is taken, and
// -1 means neither list has it.
int DataSource::column(const QString& aliasOrField) const
{
    for (int i = 0; i < aliases.size(); ++i)
        if (aliases.at(i).compare(aliasOrField, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(aliasOrField, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A column out of range gives an untyped empty value. A row out of range, such as the -1 used for
// blocks without rows, still gives the column's type but no data.
Value DataSource::value(int row, int col) const
{
    Value v;
    if (col < 0 || col >= types.size())
        return v;
    v.type = types.at(col);
    if (row >= 0 && row < rows.size() && col < rows.at(row).size())
        v.data = rows.at(row).at(col);
    return v;
}

// Copies the whole set, so later changes to it do not reach the report until it is converted
// again. The aliases come as "FIELD=alias" pairs; a field without a pair is its own alias.
DataSource fromDataSet(const QString& name, const DataSet& set, const QStringList& aliases)
{
    QHash<QString, QString> aliasOf;
    for (const QString& pair : aliases) {
        // Splits at the first "=", so the alias may contain further ones. A pair without "=" or
        // with nothing before it is ignored, and a later pair for the same field replaces the
        // earlier one.
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq > 0)
            aliasOf.insert(pair.left(eq).trimmed().toUpper(), pair.mid(eq + 1).trimmed());
    }
    DataSource s;
    s.name = name;
    const QStringList fields = set.fieldNames();
    for (int c = 0; c < fields.size(); ++c) {
        s.fields << fields.at(c);
        s.aliases << aliasOf.value(fields.at(c).toUpper(), fields.at(c));
        s.types << typeOfKind(set.fieldKind(c));
    }
    s.rows.reserve(set.rowCount());
    for (int r = 0; r < set.rowCount(); ++r) {
        QVector<QVariant> row(fields.size());
        for (int c = 0; c < fields.size(); ++c)
            row[c] = set.value(r, c);
        s.rows << row;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Values and formats

namespace
{

// Brings a value to Money, the one number type that patterns and functions work with. Dates are
// refused, and text counts if Money::parse accepts it. Use the result only when this returns true.
bool toMoney(const Value& v, Money* out)
{
    switch (v.type) {
    case Type::Money:
        *out = Money::fromVariant(v.data);
        return true;
    case Type::Integer:
        *out = Money::fromUnits(v.data.toLongLong());
        return true;
    case Type::Rate:
        // Rates and quantities go through their plain decimal text, so Money::parse decides
        // whether they can be represented.
        return Money::parse(Rate::fromVariant(v.data).toPlain(), out);
    case Type::Quantity:
        return Money::parse(Quantity::fromVariant(v.data).toPlain(), out);
    case Type::Real:
        *out = Money::fromDouble(v.data.toDouble());
        return true;
    case Type::Text:
        return Money::parse(v.data.toString(), out);
    case Type::Date:
    case Type::DateTime:
        break;
    }
    return false;
}

// Tries the forms with a time first, then a bare date, which becomes midnight of that day. An
// invalid QDateTime means that the text is neither.
QDateTime toDateTime(const Value& v, bool* hasTime)
{
    const QString s = v.data.toString().trimmed();
    *hasTime = true;
    for (const char* f :
        { "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss.zzz" }) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    *hasTime = false;
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    // The length check refuses text that merely begins with a date: "2024-03-05" passes,
    // "2024-03-05 abc" does not.
    return d.isValid() && s.size() == 10 ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// A single "0" or "#" makes a pattern numeric; a date pattern such as "yyyy-MM-dd" has neither.
bool isNumberPattern(const QString& pattern)
{
    return pattern.contains(QLatin1Char('0')) || pattern.contains(QLatin1Char('#'));
}

bool isNumberPatternChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

// Splits the pattern into prefix, digit part and suffix, and derives decimals and grouping from
// the digit part. With "¥#,##0.00" the prefix is "¥", two decimals are required and the comma asks
// for grouping, so 1234.5 becomes "¥1,234.50".
QString formatMoney(Money m, const QString& pattern)
{
    int start = 0;
    while (start < pattern.size() && !isNumberPatternChar(pattern[start]))
        ++start;
    int end = int(pattern.size()) - 1;
    while (end > start && !isNumberPatternChar(pattern[end]))
        --end;
    const QString prefix = pattern.left(start);
    const QString core = pattern.mid(start, end - start + 1);
    const QString suffix = pattern.mid(end + 1);
    // A percent sign before or after the digits scales the number: 0.175 with "0.#%" becomes 17.5
    // and prints as "17.5%".
    if (prefix.contains(QLatin1Char('%')) || suffix.contains(QLatin1Char('%')))
        m = Money::fromRaw(m.raw() * 100);

    const int dot = int(core.indexOf(QLatin1Char('.')));
    const QString decimals = dot >= 0 ? core.mid(dot + 1) : QString();
    // After the point, "0" is a required decimal and "#" an optional one: "0.0##" shows at least
    // one and at most three.
    const int minDecimals = int(decimals.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + int(decimals.count(QLatin1Char('#')));
    const bool grouping = (dot >= 0 ? core.left(dot) : core).contains(QLatin1Char(','));

    // Money holds ten-thousandths, so four decimals are the most it can show; required ones beyond
    // that are added as zeros below.
    const int shown = std::min(maxDecimals, 4);
    QString s = grouping ? m.toGrouped(shown) : m.toString(shown);
    // Removes optional zeros from the end, down to the required decimals. With "0.##", 12.50
    // becomes "12.5" and 12.00 first becomes "12." and then loses its point.
    if (shown > minDecimals && s.contains(QLatin1Char('.'))) {
        int keep = shown;
        while (keep > minDecimals && s.endsWith(QLatin1Char('0'))) {
            s.chop(1);
            --keep;
        }
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // Pads a pattern with more than four required decimals: under "0.000000", 1.5 arrives as
    // "1.5000" and gets two more zeros.
    for (int i = shown; i < minDecimals; ++i)
        s += QLatin1Char('0');
    // The minus sign goes before the prefix, so -5 with "¥0.00" prints as "-¥5.00" and not
    // "¥-5.00".
    if (s.startsWith(QLatin1Char('-')))
        return QLatin1Char('-') + prefix + s.mid(1) + suffix;
    return prefix + s + suffix;
}

} // namespace

// The text of a value without a format, also used where a format does not fit and in messages. An
// empty value gives empty text whatever its type.
QString displayText(const Value& v)
{
    if (v.isEmpty())
        return {};
    switch (v.type) {
    case Type::Money:
        return moneyText(Money::fromVariant(v.data));
    case Type::Rate:
        return Rate::fromVariant(v.data).toPlain();
    case Type::Quantity:
        return Quantity::fromVariant(v.data).toPlain();
    case Type::Integer:
        return QString::number(v.data.toLongLong());
    case Type::Real:
        // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 prints as 0.3.
        return QString::number(v.data.toDouble(), 'g', 15);
    case Type::Text:
    case Type::Date:
    case Type::DateTime:
        break;
    }
    return v.data.toString();
}

// The pattern, not the value, decides between number and date formatting. If the two do not fit
// together, the plain text is returned and ok is set to false, so the caller can report it and
// still print something. An empty value or pattern is no mismatch. ok may be null.
QString formatValue(const Value& v, const QString& rawPattern, bool* ok)
{
    if (ok)
        *ok = true;
    const QString pattern = rawPattern.trimmed();
    if (v.isEmpty() || pattern.isEmpty())
        return displayText(v);
    if (isNumberPattern(pattern)) {
        Money m;
        if (v.type != Type::Date && v.type != Type::DateTime && toMoney(v, &m))
            return formatMoney(m, pattern);
    } else if (v.type == Type::Date || v.type == Type::DateTime || v.type == Type::Text) {
        bool hasTime = false;
        // Text is tried as a date too, so a text column holding "2024-03-05" prints as
        // "2024/03/05" with "yyyy/MM/dd".
        const QDateTime dt = toDateTime(v, &hasTime);
        if (dt.isValid())
            return dt.toString(pattern);
    }
    if (ok)
        *ok = false;
    return displayText(v);
}

// Escapes both kinds of quotes besides the angle brackets and the ampersand, because a placeholder
// may stand inside an attribute value. Line breaks in the data become HTML breaks, as HTML would
// otherwise fold them into spaces.
QString escapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        case '\r':
            // A carriage return and the line feed after it make one break; a carriage return alone
            // makes one as well.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("<br>");
            break;
        case '\n':
            out += QLatin1String("<br>");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Functions

FunctionInfo moneyToCnFunction()
{
    FunctionInfo f;
    f.name = QStringLiteral("MoneyToCn");
    f.declaration = QStringLiteral("function MoneyToCn(ANumberic: Real): String;");
    f.category = QStringLiteral("Myfunction");
    f.description = QStringLiteral("人民币大写金额转换函数");
    // evaluate checks this count before calling, which is why args.at(0) can be read without a
    // test.
    f.argCount = 1;
    f.call = [](const QVector<Value>& args, QString* error) -> Value {
        const Value& a = args.at(0);
        // Empty input gives an empty result without an error. Blocks that are not shown are still
        // walked with empty values, and those must not be reported.
        if (a.isEmpty())
            return {};
        Money m;
        if (!toMoney(a, &m)) {
            *error = QStringLiteral("MoneyToCn 的参数不是数字：%1").arg(displayText(a));
            return {};
        }
        return Value::text(MoneyToCn(m));
    };
    return f;
}

FunctionInfo qrCodeFunction()
{
    // The size is optional, so argCount is not set here and the function checks the number of
    // arguments itself.
    FunctionInfo f;
    f.name = QStringLiteral("QRCode");
    f.declaration = QStringLiteral("function QRCode(AText: String; ASize: Integer = 100): String;");
    f.category = QStringLiteral("Myfunction");
    f.description = QStringLiteral("二维码（扫码打开这张单）");
    f.call = [](const QVector<Value>& args, QString* error) -> Value {
        if (args.isEmpty() || args.size() > 2) {
            *error = QStringLiteral("QRCode 需要一个或两个参数：QRCode(内容) 或 QRCode(内容, 大小)");
            return {};
        }
        const QString text = displayText(args.at(0));
        if (text.isEmpty())
            return {};
        int size = 100;
        if (args.size() == 2) {
            Money m;
            // raw() counts ten-thousandths, so a whole number leaves no remainder: 120 is 1200000
            // and passes, 120.5 is 1205000 and is refused.
            const bool ok = toMoney(args.at(1), &m) && m.raw() % 10000 == 0;
            // Clamped before the cast to int, so that a huge number cannot wrap round into the
            // accepted range; a negative one becomes 0. The range check below refuses both.
            size = ok ? int(std::clamp<qint64>(m.raw() / 10000, 0, 100000)) : 0;
            if (!ok || size < 20 || size > 1000) {
                *error = QStringLiteral("QRCode 的大小应为 20 到 1000 之间的整数：%1").arg(displayText(args.at(1)));
                return {};
            }
        }
        // The text travels percent-encoded, so nothing in it can end the attribute or the tag.
        Value v;
        v.data = QStringLiteral("<img src=\"qrcode:%1\" width=\"%2\" height=\"%2\">")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(text)))
                     .arg(size);
        // Tells renderNodes to put the value out as it is; without it the tag would be escaped and
        // printed as text.
        v.markup = true;
        return v;
    };
    return f;
}

// Drops the data but keeps the registered functions, so the same engine can be filled again for
// the next document.
void Engine::clear()
{
    m_sources.clear();
}

void Engine::addDataSource(const DataSource& source)
{
    // A source with the same name is replaced in place, so setting the data again does not pile up
    // old copies.
    for (DataSource& s : m_sources)
        if (s.name == source.name) {
            s = source;
            return;
        }
    m_sources << source;
}

// The pointer leads into m_sources and holds until sources are added or cleared. During a render
// the list stays unchanged, and evaluate relies on that when it compares these pointers to find
// the block a source is repeated in.
const DataSource* Engine::dataSource(const QString& name) const
{
    for (const DataSource& s : m_sources)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

void Engine::registerFunction(const FunctionInfo& info)
{
    // Registering a name again, in whatever case, replaces the earlier function.
    for (FunctionInfo& f : m_functions)
        if (f.name.compare(info.name, Qt::CaseInsensitive) == 0) {
            f = info;
            return;
        }
    m_functions << info;
}

// Null for an unknown name. The pointer leads into m_functions and does not outlast a later
// registration.
const FunctionInfo* Engine::function(const QString& name) const
{
    for (const FunctionInfo& f : m_functions)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace
{

// A field name that works with each source and gives the current row's number. It is tested before
// the columns, so a real column of this name cannot be reached.
const QString kRowNumber = QStringLiteral("序号");

// One parsed expression. A Literal uses literal, a Field uses source and name, and a Call uses
// name and args, whose members are expressions again.
struct Expr {
    enum class Kind { Literal, Field, Call } kind = Kind::Literal;
    Value literal;
    QString source; // empty for a bare field name
    QString name; // field or function
    QVector<Expr> args;
};

// One piece of the template tree. For a Block, text is the name of the data source and children is
// what stands between its tags; line is where the piece begins and is used in messages.
struct Node {
    enum class Kind { Text, Placeholder, Block } kind = Kind::Text;
    QString text; // Text: template text; Placeholder: what stood between the braces
    int line = 0;
    // False for a placeholder that could not be read; renderNodes then prints nothing for it and
    // leaves expr alone, which may be half filled.
    bool parsed = false;
    Expr expr;
    QString format;
    // An inverted block, opened with "^", is shown when its source has no rows.
    bool inverted = false;
    QVector<Node> children;
};

// Recursive descent over the inside of one placeholder.
class ExprParser
{
public:
    explicit ExprParser(const QString& s)
        : m_s(s)
    {
    }

    // The whole text has to be used up: "a b" reads the field "a" and then fails on the rest.
    // After a failure *out may be partly filled.
    bool parse(Expr* out)
    {
        if (!expression(out))
            return false;
        skipSpace();
        return m_pos == m_s.size();
    }

private:
    void skipSpace()
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
    }
    // Skips spaces before looking, so after a match m_pos stands on the character itself and the
    // caller steps over it with one increment.
    bool peek(QChar c)
    {
        skipSpace();
        return m_pos < m_s.size() && m_s[m_pos] == c;
    }
    // Names are defined by what ends them, so Chinese characters, digits, "_" and "-" can be part
    // of one without being listed.
    static bool isNameChar(QChar c)
    {
        if (c.isSpace())
            return false;
        static const QString stops = QStringLiteral(".,()'\"|{}");
        return !stops.contains(c);
    }
    bool name(QString* out)
    {
        skipSpace();
        // Quotes allow spaces and dots in a field name. This works after the dot of
        // "source.field"; at the start of an expression term has already taken a quote as a text
        // literal.
        if (m_pos < m_s.size() && (m_s[m_pos] == QLatin1Char('"') || m_s[m_pos] == QLatin1Char('\'')))
            return quoted(out);
        const int start = int(m_pos);
        while (m_pos < m_s.size() && isNameChar(m_s[m_pos]))
            ++m_pos;
        *out = m_s.mid(start, m_pos - start);
        return !out->isEmpty();
    }
    // Expects m_pos on the opening quote. A doubled quote stands for one character, so 'it''s'
    // reads as it's; false means the closing quote is missing.
    bool quoted(QString* out)
    {
        const QChar q = m_s[m_pos++];
        out->clear();
        while (m_pos < m_s.size()) {
            if (m_s[m_pos] == q) {
                if (m_pos + 1 < m_s.size() && m_s[m_pos + 1] == q) {
                    *out += q;
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return true;
            }
            *out += m_s[m_pos++];
        }
        return false;
    }
    // Counts the depth around term, the step that recurses for arguments. A refusal ends the whole
    // parse, so the count is not restored on that path.
    bool expression(Expr* e)
    {
        // Calls nest by recursion: a runaway nesting is refused before it can exhaust the stack.
        if (++m_depth > MaxCallDepth)
            return false;
        const bool ok = term(e);
        --m_depth;
        return ok;
    }
    // Decides by the first character: a quote starts a text, a digit or signed digit a number, and
    // anything else a name. What follows the name tells a call "(" from a field of a named source
    // "." and from a bare field.
    bool term(Expr* e)
    {
        skipSpace();
        if (m_pos >= m_s.size())
            return false;
        const QChar c = m_s[m_pos];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString s;
            if (!quoted(&s))
                return false;
            e->kind = Expr::Kind::Literal;
            e->literal = Value::text(s);
            return true;
        }
        // A sign belongs to a number only directly before a digit; otherwise it is an ordinary
        // character of a name.
        const bool signedNumber
            = (c == QLatin1Char('-') || c == QLatin1Char('+')) && m_pos + 1 < m_s.size() && m_s[m_pos + 1].isDigit();
        if (c.isDigit() || signedNumber) {
            const int start = int(m_pos++);
            // Takes further dots along as well, so "1.2.3" reaches Money::parse as one piece.
            while (m_pos < m_s.size() && (m_s[m_pos].isDigit() || m_s[m_pos] == QLatin1Char('.')))
                ++m_pos;
            Money m;
            if (!Money::parse(m_s.mid(start, m_pos - start), &m))
                return false;
            e->kind = Expr::Kind::Literal;
            e->literal = { m.toVariant(), Type::Money };
            return true;
        }
        QString first;
        if (!name(&first))
            return false;
        if (peek(QLatin1Char('('))) {
            ++m_pos;
            e->kind = Expr::Kind::Call;
            e->name = first;
            // An empty argument list is accepted here, ahead of the loop. Inside the loop each
            // comma demands another expression, so "F(a,)" fails.
            if (peek(QLatin1Char(')'))) {
                ++m_pos;
                return true;
            }
            for (;;) {
                Expr arg;
                if (!expression(&arg))
                    return false;
                e->args << arg;
                if (peek(QLatin1Char(','))) {
                    ++m_pos;
                    continue;
                }
                if (peek(QLatin1Char(')'))) {
                    ++m_pos;
                    return true;
                }
                return false;
            }
        }
        e->kind = Expr::Kind::Field;
        if (peek(QLatin1Char('.'))) {
            ++m_pos;
            e->source = first;
            return name(&e->name);
        }
        e->name = first;
        return true;
    }

    const QString& m_s;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

// The first "|" outside quotes separates the expression from its format.
void splitFormat(const QString& inside, QString* expr, QString* format)
{
    // Null outside quotes, otherwise the quote that is open. A doubled quote closes and reopens at
    // once, so it needs no case of its own.
    QChar quote;
    for (int i = 0; i < inside.size(); ++i) {
        const QChar c = inside[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('|')) {
            *expr = inside.left(i);
            *format = inside.mid(i + 1).trimmed();
            // Later bars belong to the format.
            return;
        }
    }
    *expr = inside;
    format->clear();
}

// Keeps a quoted piece of template on one line of a message: runs of white space become one space,
// and more than 40 characters are cut.
QString shortened(const QString& s)
{
    const QString one = s.simplified();
    return one.size() > 40 ? one.left(40) + QStringLiteral("…") : one;
}

// Builds the tree with an explicit stack of open blocks; a closed block moves into the children of
// the one below it. Faults are added to problems and parsing goes on, so one run can report
// several and the rest of the template still prints.
QVector<Node> parseTemplate(const QString& t, QVector<Problem>* problems)
{
    std::vector<Node> stack(1); // stack[0] holds the top level
    int ignoredBlocks = 0; // opened past MaxBlockDepth: their tags are dropped, their content kept
    int line = 1;
    int pos = 0;
    // Keeps line in step with pos. Each stretch of text has to be passed exactly once, or the
    // lines in later messages shift.
    auto advanceLines = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (t[i] == QLatin1Char('\n'))
                ++line;
    };
    auto addText = [&](const QString& s) {
        if (s.isEmpty())
            return;
        Node n;
        n.kind = Node::Kind::Text;
        n.text = s;
        n.line = line;
        stack.back().children << n;
    };
    auto closeTop = [&]() {
        Node done = std::move(stack.back());
        stack.pop_back();
        stack.back().children << std::move(done);
    };

    while (pos < t.size()) {
        const int open = int(t.indexOf(QLatin1String("{{"), pos));
        if (open < 0) {
            addText(t.mid(pos));
            break;
        }
        // The text is added before the lines are advanced, so its node carries the line where it
        // starts.
        addText(t.mid(pos, open - pos));
        advanceLines(pos, open);
        const int close = int(t.indexOf(QLatin1String("}}"), open + 2));
        if (close < 0) {
            problems->append({ line, QStringLiteral("“{{”没有对应的“}}”：%1").arg(shortened(t.mid(open, 30))) });
            // Without closing braces the rest of the template is kept as plain text.
            addText(t.mid(open));
            break;
        }
        const QString inside = t.mid(open + 2, close - open - 2);
        const QString trimmed = inside.trimmed();
        // Saved before advancing, as a tag may span several lines and is reported where it opens.
        const int tagLine = line;
        advanceLines(open, close);
        pos = close + 2;

        if (trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char('^'))) {
            Node n;
            n.kind = Node::Kind::Block;
            n.inverted = trimmed.startsWith(QLatin1Char('^'));
            n.text = trimmed.mid(1).trimmed();
            n.line = tagLine;
            if (n.text.isEmpty())
                problems->append({ tagLine, QStringLiteral("块缺少数据集名称：{{%1}}").arg(trimmed) });
            // The size less one is the number of open blocks, since stack[0] is the top level and
            // not a block.
            if (int(stack.size()) - 1 >= MaxBlockDepth) {
                // Reported when a run of ignored blocks begins, not again for those nested in it.
                if (ignoredBlocks++ == 0)
                    problems->append({ tagLine,
                        QStringLiteral("块嵌套超过 %1 层，从这里起的块标记不起作用：{{%2}}").arg(MaxBlockDepth).arg(trimmed) });
                continue;
            }
            stack.push_back(std::move(n));
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('/'))) {
            // Ignored blocks are the innermost, so closing tags are counted against them first.
            // Otherwise they would close outer blocks that are still in effect.
            if (ignoredBlocks > 0) {
                --ignoredBlocks;
                continue;
            }
            const QString name = trimmed.mid(1).trimmed();
            int match = -1;
            // Searches from the innermost block outwards and stops before the top level, which
            // cannot be closed.
            for (int i = int(stack.size()) - 1; i > 0; --i)
                if (stack[i].text.compare(name, Qt::CaseInsensitive) == 0) {
                    match = i;
                    break;
                }
            if (match < 0) {
                problems->append({ tagLine, QStringLiteral("{{/%1}} 没有对应的块开始 {{#%1}}").arg(name) });
                continue;
            }
            // Blocks opened inside the matched one and never closed end with it. With A and then B
            // open, an end tag for A reports B and closes both.
            while (int(stack.size()) - 1 > match) {
                problems->append(
                    { stack.back().line, QStringLiteral("块 {{#%1}} 没有结束标记 {{/%1}}").arg(stack.back().text) });
                closeTop();
            }
            closeTop();
            continue;
        }

        Node n;
        n.kind = Node::Kind::Placeholder;
        n.text = inside;
        n.line = tagLine;
        QString exprText;
        splitFormat(inside, &exprText, &n.format);
        ExprParser parser(exprText);
        n.parsed = !exprText.trimmed().isEmpty() && parser.parse(&n.expr);
        if (!n.parsed)
            problems->append({ tagLine, QStringLiteral("无法识别的占位符：{{%1}}").arg(shortened(inside)) });
        stack.back().children << n;
    }
    // Blocks still open at the end are reported and closed, so their content remains in the tree
    // and is rendered.
    while (stack.size() > 1) {
        problems->append(
            { stack.back().line, QStringLiteral("块 {{#%1}} 没有结束标记 {{/%1}}").arg(stack.back().text) });
        closeTop();
    }
    return std::move(stack.front().children);
}

// ---------------------------------------------------------------------------------------------
// Rendering

struct Context {
    // The state of one render, passed down through the recursion. Rows are pushed and popped
    // around the children of a block, so the last entry is the block a bare field name refers to.
    const Engine* engine = nullptr;
    QVector<QPair<const DataSource*, int>> rows; // blocks being repeated, innermost last
    QVector<Problem>* problems = nullptr;
    // Line and text of the messages already given: a fault inside a block repeated for 50 rows is
    // listed once.
    QSet<QString> seen;
    bool full = false; // the output reached MaxOutputChars: nothing more is added

    // True (after naming the line once) when the document has grown past its limit.
    bool overflows(const QString& out, int line)
    {
        // Tested between nodes, so the output can pass the limit by the last piece added. Once
        // full is set it stays set, and the walk winds down through all levels.
        if (!full && out.size() > MaxOutputChars) {
            full = true;
            problem(line,
                QStringLiteral("打印内容超过 %1 MB，从这一行起没有输出（块是否嵌套太深或重复太多？）")
                    .arg(MaxOutputChars / (1024 * 1024)));
        }
        return full;
    }

    void problem(int line, const QString& text)
    {
        const QString key = QString::number(line) + QLatin1Char('\n') + text;
        if (seen.contains(key))
            return;
        seen.insert(key);
        problems->append({ line, text });
    }
};

// Works out an expression for the current rows. Unknown names and wrong argument counts are
// reported and give an empty value, so the rest of the document still renders.
Value evaluate(const Expr& e, int line, Context& ctx)
{
    switch (e.kind) {
    case Expr::Kind::Literal:
        return e.literal;
    case Expr::Kind::Field: {
        const DataSource* src = nullptr;
        int row = -1;
        // A bare field name belongs to the innermost block, even if an outer one has a column of
        // that name; outside blocks it has no source and is reported.
        if (e.source.isEmpty()) {
            if (ctx.rows.isEmpty()) {
                ctx.problem(line, QStringLiteral("未知字段“%1”（块外请写成 数据集.字段）").arg(e.name));
                return {};
            }
            src = ctx.rows.last().first;
            row = ctx.rows.last().second;
        } else {
            src = ctx.engine->dataSource(e.source);
            if (!src) {
                ctx.problem(line, QStringLiteral("未知数据集“%1”").arg(e.source));
                return {};
            }
            // A named source outside its own block reads its first row, which suits sets of one
            // row such as a header. Inside its block the loop below replaces this with the row
            // being repeated; -1 stands for no row.
            row = src->rows.isEmpty() ? -1 : 0;
            // Runs from the innermost block outwards, so if a source is nested in itself the inner
            // row counts.
            for (int i = int(ctx.rows.size()) - 1; i >= 0; --i)
                if (ctx.rows.at(i).first == src) {
                    row = ctx.rows.at(i).second;
                    break;
                }
        }
        // Rows count from 0 and are shown from 1. Without a row the number is empty rather than 0.
        if (e.name == kRowNumber)
            return row < 0 ? Value { QVariant(), Type::Integer } : Value { QVariant(row + 1), Type::Integer };
        const int col = src->column(e.name);
        // Checked before the row is read, so a misspelt field is reported even when its source is
        // empty.
        if (col < 0) {
            ctx.problem(line, QStringLiteral("未知字段“%1.%2”").arg(src->name, e.name));
            return {};
        }
        return src->value(row, col);
    }
    case Expr::Kind::Call: {
        const FunctionInfo* f = ctx.engine->function(e.name);
        if (!f) {
            ctx.problem(line, QStringLiteral("未知函数“%1”").arg(e.name));
            return {};
        }
        // A negative argCount leaves the check to the function itself.
        if (f->argCount >= 0 && f->argCount != e.args.size()) {
            ctx.problem(line, QStringLiteral("函数“%1”需要 %2 个参数").arg(f->name).arg(f->argCount));
            return {};
        }
        QVector<Value> args;
        // Arguments are evaluated first, innermost calls included, and their faults are reported
        // under the line of the placeholder.
        for (const Expr& a : e.args)
            args << evaluate(a, line, ctx);
        QString error;
        const Value v = f->call ? f->call(args, &error) : Value();
        if (!error.isEmpty())
            ctx.problem(line, error);
        return v;
    }
    }
    return {};
}

// Appends the nodes to out in order and calls itself for the children of blocks. Placeholder
// values are escaped here, while template text goes out unchanged.
void renderNodes(const QVector<Node>& nodes, Context& ctx, QString& out)
{
    for (const Node& n : nodes) {
        if (ctx.full || ctx.overflows(out, n.line))
            return;
        switch (n.kind) {
        case Node::Kind::Text:
            out += n.text;
            break;
        case Node::Kind::Placeholder: {
            // parseTemplate has already reported it.
            if (!n.parsed)
                break;
            const Value v = evaluate(n.expr, n.line, ctx);
            QString text;
            if (n.format.isEmpty()) {
                text = displayText(v);
            } else {
                bool ok = true;
                text = formatValue(v, n.format, &ok);
                if (!ok)
                    ctx.problem(n.line, QStringLiteral("格式“%1”不适用于“%2”").arg(n.format, displayText(v)));
            }
            // Markup from a function goes out unescaped only without a format; a formatted value
            // is plain text and is escaped like other data.
            out += v.markup && n.format.isEmpty() ? v.data.toString() : escapeHtml(text);
            break;
        }
        case Node::Kind::Block: {
            const DataSource* src = ctx.engine->dataSource(n.text);
            if (!src) {
                // A block without a name was reported while parsing. In both cases its content is
                // left out.
                if (!n.text.isEmpty())
                    ctx.problem(n.line, QStringLiteral("未知数据集“%1”").arg(n.text));
                break;
            }
            // A plain block runs when its source has rows, an inverted one when it has none.
            const bool runs = n.inverted ? src->rows.isEmpty() : !src->rows.isEmpty();
            if (n.inverted || !runs) {
                // Walked once even when not shown, so that its faults are still found.
                QString scratch;
                // Row -1 lets bare names find their columns while the values stay empty.
                ctx.rows.append({ src, -1 });
                // The content of a block that does not run is written to scratch and dropped; its
                // messages are kept.
                renderNodes(n.children, ctx, runs ? out : scratch);
                ctx.rows.removeLast();
                break;
            }
            // The size is tested before each row as well, so a long source stops repeating once
            // the limit is reached.
            for (int r = 0; r < src->rows.size() && !ctx.overflows(out, n.line); ++r) {
                ctx.rows.append({ src, r });
                renderNodes(n.children, ctx, out);
                ctx.rows.removeLast();
            }
            break;
        }
        }
    }
}

} // namespace

namespace
{

// The deepest element nesting of an HTML text and the number of elements, with the line (1-based)
// where the depth first passes `maxDepth`; 0 while it does not.
struct Nesting {
    int deepestLine = 0;
    QString tag;
    int elements = 0;
};
// Scans for tags with a stack of open names instead of parsing the HTML fully. Elements left
// unclosed count as open until an enclosing one ends, so they add to the depth.
Nesting measureNesting(const QString& html, int maxDepth)
{
    // These elements have no content and no closing tag; they are counted but never put on the
    // stack.
    static const QSet<QString> empty = { QStringLiteral("br"), QStringLiteral("hr"), QStringLiteral("img"),
        QStringLiteral("meta"), QStringLiteral("link"), QStringLiteral("input"), QStringLiteral("col"),
        QStringLiteral("area"), QStringLiteral("base"), QStringLiteral("wbr"), QStringLiteral("param"),
        QStringLiteral("source") };
    Nesting out;
    QVector<QString> open;
    int line = 1;
    // Moves on one character at a time even after a tag, so line breaks between attributes are
    // counted too.
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
            continue;
        }
        if (c != QLatin1Char('<') || i + 1 >= html.size())
            continue;
        const bool closing = html.at(i + 1) == QLatin1Char('/');
        qsizetype j = i + (closing ? 2 : 1);
        qsizetype k = j;
        while (k < html.size() && (html.at(k).isLetterOrNumber()))
            ++k;
        if (k == j)
            continue; // a comment, a doctype or a lone "<"
        const QString tag = html.mid(j, k - j).toLower();
        const qsizetype end = html.indexOf(QLatin1Char('>'), k);
        const bool selfClosing = end > 0 && html.at(end - 1) == QLatin1Char('/');
        if (closing) {
            // Closes up to the last element of its name; a stray closing tag closes nothing.
            for (qsizetype n = open.size() - 1; n >= 0; --n)
                if (open.at(n) == tag) {
                    // Cuts off the matching element with everything opened after it: with div, p
                    // and b open, a closing div leaves none of them.
                    open.resize(n);
                    break;
                }
            continue;
        }
        ++out.elements;
        if (empty.contains(tag) || selfClosing)
            continue;
        open.append(tag);
        // Records just the first place past the limit; the scan goes on because the number of
        // elements is still needed.
        if (open.size() > maxDepth && out.deepestLine == 0) {
            out.deepestLine = line;
            out.tag = tag;
        }
    }
    return out;
}

} // namespace

// Renders first and judges afterwards. A template over the limits returns empty html, but its
// problems and page set-up are still filled in, so the caller can show what is wrong.
Result Engine::render(const QString& templateText) const
{
    Result result;
    const QVector<Node> nodes = parseTemplate(templateText, &result.problems);
    Context ctx;
    ctx.engine = this;
    ctx.problems = &result.problems;
    // Parsing messages are entered as already seen, so rendering does not add the same one again.
    for (const Problem& p : result.problems)
        ctx.seen.insert(QString::number(p.line) + QLatin1Char('\n') + p.text);
    renderNodes(nodes, ctx, result.html);
    // Every element counts, not only blocks: a template nested or repeated past the bounds prints nothing.
    const Nesting nesting = measureNesting(templateText, MaxElementDepth);
    // The depth is measured on the template and the number of elements on the output, since it is
    // repeated rows that multiply the elements.
    if (nesting.deepestLine > 0) {
        result.problems.append({ nesting.deepestLine,
            QStringLiteral("元素嵌套超过 %1 层（从这一行的 <%2> 起），模板不能使用").arg(MaxElementDepth).arg(nesting.tag) });
        result.html.clear();
    } else if (const int n = measureNesting(result.html, MaxElementDepth * 4).elements; n > MaxElements) {
        result.problems.append({ 1, QStringLiteral("打印内容有 %1 个元素，超过 %2 个的上限，模板不能使用（块是否重复太多？）")
                                        .arg(n)
                                        .arg(MaxElements) });
        result.html.clear();
    }
    // Read from the template and not from the output, so filled-in data has no influence on the
    // paper.
    result.page = pageSetupOf(templateText, &result.problems);
    // Pictures the printout will not show, named at their line (the printing itself loads none of them).
    static const QRegularExpression img(QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*[\"']([^\"']*)[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = img.globalMatch(templateText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString src = m.captured(1);
        if (src.contains(QLatin1String("{{")))
            continue; // filled from the data: checked when it is printed
        QString why;
        if (imageFile(src, &why).isEmpty())
            result.problems.append({ int(templateText.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1,
                QStringLiteral("图片“%1”不能使用：%2").arg(shortened(src), why) });
    }
    // The problems come from several passes and are put in line order; the stable sort keeps those
    // of one line in the order they were found.
    std::stable_sort(result.problems.begin(), result.problems.end(),
        [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return result;
}

// ---------------------------------------------------------------------------------------------
// Files the template names

namespace
{
// Empty means that pictures come from the shop's template folder.
QString g_imageFolder;
}

void setImageFolder(const QString& folder)
{
    g_imageFolder = folder;
}

QString shopTemplateFile(const QString& name)
{
    return Store::currentDataFolder().templateFolder(GetAppPath()) + QLatin1Char('/') + name;
}

// The shop's own template takes precedence over the one of the same name in Rep under the
// application path. That second path is returned without a check, so the file may still be
// missing.
QString templateFile(const QString& name)
{
    const QString own = shopTemplateFile(name);
    return QFileInfo::exists(own) ? own : GetAppPath() + QStringLiteral("Rep/") + name;
}

QString imageFolder()
{
    return g_imageFolder.isEmpty() ? Store::currentDataFolder().templateFolder(GetAppPath()) : g_imageFolder;
}

// Gives the real path of a picture inside the image folder, or an empty string with the reason in
// why. Relative paths, absolute paths and file URLs are accepted as long as they end up in that
// folder; why is not touched on success.
QString imageFile(const QString& src, QString* why)
{
    // Made canonical like the picture's path below, since the two are compared as text. It is
    // empty if the folder does not exist, and then no picture is accepted.
    const QString folder = QFileInfo(imageFolder()).canonicalFilePath();
    QString path = src.trimmed();
    const QUrl url(path);
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (!url.scheme().isEmpty() && url.scheme().size() > 1) // "C:/..." is a path, not a scheme
        path.clear();
    if (path.isEmpty()) {
        *why = QStringLiteral("只能使用 Rep 文件夹中的图片文件");
        return {};
    }
    // A relative name is looked up in the image folder, not in the working directory of the
    // program.
    const QFileInfo info(QDir::isAbsolutePath(path) ? path : folder + QLatin1Char('/') + path);
    // Links and ".." are followed first: what counts is where the file really is.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty()) {
        *why = QStringLiteral("文件不存在");
        return {};
    }
    // The slash belongs to the comparison: without it, a file in "/data/Rep2" would count as lying
    // in "/data/Rep".
    if (folder.isEmpty() || !real.startsWith(folder + QLatin1Char('/'))) {
        *why = QStringLiteral("只能使用 Rep 文件夹中的图片文件");
        return {};
    }
    const QFileInfo target(real);
    // A device or a pipe would be read forever (or wait forever): only a regular file is read.
    if (!target.isFile() || target.isSymLink() || target.isDir()) {
        *why = QStringLiteral("不是普通文件");
        return {};
    }
    if (target.size() > MaxImageBytes) {
        *why = QStringLiteral("文件超过 %1 MB").arg(MaxImageBytes / (1024 * 1024));
        return {};
    }
    return real;
}

// Reads a template as UTF-8 within the size limit. On failure text is left unchanged and why says
// what went wrong.
bool readTemplateFile(const QString& path, QString* text, QString* why)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *why = QStringLiteral("不是普通文件");
        return false;
    }
    if (info.size() > MaxTemplateBytes) {
        *why = QStringLiteral("文件有 %1 MB，超过模板的上限 %2 MB")
                   .arg(QString::number(double(info.size()) / (1024 * 1024), 'f', 1))
                   .arg(MaxTemplateBytes / (1024 * 1024));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return false;
    }
    // Read no further than the limit, even if the file grew since it was measured.
    const QByteArray bytes = f.read(MaxTemplateBytes + 1);
    // One byte more than the limit was asked for, so a file of exactly the limit passes and a
    // longer one is noticed without reading it all.
    if (bytes.size() > MaxTemplateBytes) {
        *why = QStringLiteral("文件超过模板的上限 %1 MB").arg(MaxTemplateBytes / (1024 * 1024));
        return false;
    }
    *text = QString::fromUtf8(bytes);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Page set-up

PageSetup pageSetupOf(const QString& templateText, QVector<Problem>* problems)
{
    // Starts from the defaults, which remain for whatever the page line does not mention; a
    // template without that line gets them unchanged.
    PageSetup page;
    // Expects name before content in the tag; with the two the other way round the line is not
    // found.
    static const QRegularExpression meta(
        QStringLiteral("<meta\\s+name\\s*=\\s*[\"']page[\"']\\s+content\\s*=\\s*[\"']([^\"']*)[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = meta.match(templateText);
    if (!m.hasMatch())
        return page;
    const int line = int(templateText.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
    static const QStringList papers = { QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5"),
        QStringLiteral("B5"), QStringLiteral("Letter"), QStringLiteral("Legal") };
    // Margins need their "mm", while it is optional for a paper size, so a bare "10" is reported
    // as unknown.
    static const QRegularExpression mm(
        QStringLiteral("^(\\d+(?:\\.\\d+)?)mm$"), QRegularExpression::CaseInsensitiveOption);
    // A paper of any size: "241x140mm", "241×140", "80xauto" (a roll, as long as the content).
    static const QRegularExpression size(QStringLiteral("^(\\d+(?:\\.\\d+)?)[x×*](\\d+(?:\\.\\d+)?|auto|自动)(?:mm)?$"),
        QRegularExpression::CaseInsensitiveOption);
    QVector<double> margins;
    const QStringList tokens = m.captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& tok : tokens) {
        bool known = false;
        for (const QString& p : papers)
            if (p.compare(tok, Qt::CaseInsensitive) == 0) {
                page.paper = p;
                // Removes a size set by an earlier word, so the last paper named counts.
                page.widthMm = page.heightMm = 0;
                known = true;
            }
        if (tok.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0 || tok == QStringLiteral("纵向")) {
            page.landscape = false;
            known = true;
        } else if (tok.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0 || tok == QStringLiteral("横向")) {
            page.landscape = true;
            known = true;
        }
        const QRegularExpressionMatch sizeMatch = size.match(tok);
        if (sizeMatch.hasMatch()) {
            const double w = sizeMatch.captured(1).toDouble();
            // The second part is either a number or a word for a roll, so its first character is
            // enough to tell them apart. A roll gets height 0, as its length follows from the
            // content.
            const bool grows = !sizeMatch.captured(2).front().isDigit();
            const double h = grows ? 0 : sizeMatch.captured(2).toDouble();
            // Nothing narrower than a 40 mm roll or wider than A3 long side prints sensibly.
            if (w >= 40 && w <= 420 && (grows || (h >= 40 && h <= 1000))) {
                page.paper = QStringLiteral("Custom");
                page.widthMm = w;
                page.heightMm = h;
            } else if (problems) {
                problems->append({ line, QStringLiteral("纸张尺寸“%1”超出范围（宽40～420mm，高40～1000mm）").arg(tok) });
            }
            // Set even for a size out of range, which was reported above and would otherwise be
            // reported again as unknown.
            known = true;
        }
        const QRegularExpressionMatch mmMatch = mm.match(tok);
        // A fifth margin is not taken and therefore ends up as an unknown word.
        if (mmMatch.hasMatch() && margins.size() < 4) {
            margins << mmMatch.captured(1).toDouble();
            known = true;
        }
        if (!known && problems)
            problems->append({ line, QStringLiteral("无法识别的页面设置“%1”").arg(tok) });
    }
    // As in CSS: one value for all sides; top/bottom + sides; top, sides, bottom; or all four clockwise.
    switch (margins.size()) {
    case 1:
        page.topMm = page.rightMm = page.bottomMm = page.leftMm = margins[0];
        break;
    case 2:
        page.topMm = page.bottomMm = margins[0];
        page.rightMm = page.leftMm = margins[1];
        break;
    case 3:
        page.topMm = margins[0];
        page.rightMm = page.leftMm = margins[1];
        page.bottomMm = margins[2];
        break;
    case 4:
        page.topMm = margins[0];
        page.rightMm = margins[1];
        page.bottomMm = margins[2];
        page.leftMm = margins[3];
        break;
    default:
        break;
    }
    // Margins that leave no room on the paper would print nothing at all: keep the default ones.
    static const QHash<QString, QSizeF> paperMm
        = { { QStringLiteral("A3"), { 297, 420 } }, { QStringLiteral("A4"), { 210, 297 } },
              { QStringLiteral("A5"), { 148, 210 } }, { QStringLiteral("B5"), { 176, 250 } },
              { QStringLiteral("Letter"), { 215.9, 279.4 } }, { QStringLiteral("Legal"), { 215.9, 355.6 } } };
    // A roll has no fixed height, so 1000 mm is used for checking its top and bottom margins.
    QSizeF paper = page.isCustom() ? QSizeF(page.widthMm, page.growsWithContent() ? 1000 : page.heightMm)
                                   : paperMm.value(page.paper);
    // Turned before the check, because the margins refer to the page as printed. 110 mm at top and
    // bottom fit upright A4 (297 high) but not landscape (210 high).
    if (page.landscape)
        paper.transpose();
    // Margins that exactly fill the paper are refused as well, since no room is left. All four are
    // then replaced, even if just one pair was too large.
    if (page.leftMm + page.rightMm >= paper.width() || page.topMm + page.bottomMm >= paper.height()) {
        const PageSetup fallback;
        if (problems)
            problems->append({ line,
                QStringLiteral("页边距超出纸张，已按 %1mm 打印：%2")
                    .arg(fallback.topMm)
                    .arg(m.captured(1).simplified()) });
        page.topMm = fallback.topMm;
        page.rightMm = fallback.rightMm;
        page.bottomMm = fallback.bottomMm;
        page.leftMm = fallback.leftMm;
    }
    return page;
}

// Writes a set-up in the form pageSetupOf reads: paper, orientation, margins. A custom 241 by 140
// page with margins of 10 gives "241x140mm portrait 10mm".
QString pageSetupText(const PageSetup& page)
{
    auto n = [](double v) { return QString::number(v, 'g', 6) + QStringLiteral("mm"); };
    const QString paper = !page.isCustom() ? page.paper
        : page.growsWithContent()         ? QString::number(page.widthMm, 'g', 6) + QStringLiteral("xauto")
                                          : QString::number(page.widthMm, 'g', 6) + QLatin1Char('x') + n(page.heightMm);
    QString s = paper + (page.landscape ? QStringLiteral(" landscape ") : QStringLiteral(" portrait "));
    // Equal margins are written once; otherwise all four follow clockwise from the top, the order
    // in which pageSetupOf takes four values.
    if (page.topMm == page.rightMm && page.topMm == page.bottomMm && page.topMm == page.leftMm)
        return s + n(page.topMm);
    return s + n(page.topMm) + QLatin1Char(' ') + n(page.rightMm) + QLatin1Char(' ') + n(page.bottomMm)
        + QLatin1Char(' ') + n(page.leftMm);
}

// An empty page whose page line spells out the default set-up, so there is something to edit and
// pageSetupOf finds it.
QString newTemplate()
{
    return QStringLiteral("<html>\n"
                          "<head>\n"
                          "<meta name=\"page\" content=\"%1\">\n"
                          "<style>\n"
                          "body { font-size: 10pt; }\n"
                          "</style>\n"
                          "</head>\n"
                          "<body>\n"
                          "\n"
                          "</body>\n"
                          "</html>\n")
        .arg(pageSetupText(PageSetup()));
}

} // namespace Report
