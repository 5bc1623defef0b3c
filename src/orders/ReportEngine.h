#pragma once

#include "store/Schema.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class DataSet;

// The report engine: named data sets + a template (HTML with placeholders) -> an HTML document.
// Filling is a pure step; printing the document is done by the screens.
//
// Template syntax (see README "打印模板"):
//   {{数据集.别名}}                 a field of the data set's current row (the first row outside a block)
//   {{数据集.别名 | #,##0.00}}      the same, formatted (number pattern, or date pattern such as yyyy-MM-dd)
//   {{MoneyToCn(维修单主表.合计金额)}}  a registered function, name matched without regard to case
//   {{QRCode(维修单主表.维修编号)}}    the QR code of a value, as a picture (optional size in pixels: , 120)
//   {{#数据集}} ... {{/数据集}}      repeated once for each row; inside, {{别名}} and {{序号}} may be used bare
//   {{^数据集}} ... {{/数据集}}      shown only when the data set has no rows
//   <meta name="page" content="A4 portrait 10mm">   paper, orientation and margins; the paper may be a
//       size in mm, "241x140mm", or a roll whose page is as long as the content, "80xauto 3mm"
namespace Report
{

enum class Type { Text, Integer, Real, Money, Rate, Quantity, Date, DateTime };

Type typeOfKind(Store::Kind kind);

struct Value {
    QVariant data; // null or invalid: empty
    Type type = Type::Text;
    bool markup = false; // HTML the engine made itself (a function's picture), placed without escaping

    bool isEmpty() const { return data.isNull() || !data.isValid(); }
    static Value text(const QString& s) { return { QVariant(s), Type::Text }; }
};

// A named data set: its fields with aliases and its rows.
struct DataSource {
    QString name; // "维修单主表"
    QStringList fields; // "HJJE"
    QStringList aliases; // "合计金额"; parallel to fields
    QVector<Type> types; // parallel to fields
    QVector<QVector<QVariant>> rows;

    // Column of an alias or a field name (case-insensitive), -1 when unknown.
    int column(const QString& aliasOrField) const;
    Value value(int row, int column) const;
};

// Rows and field types of `set`; `aliases` as "FIELD=别名" pairs. Fields without an alias keep their name.
DataSource fromDataSet(const QString& name, const DataSet& set, const QStringList& aliases);

// A registered function. Returns an empty value when it has no result; `error` explains a misuse.
using Function = std::function<Value(const QVector<Value>& args, QString* error)>;

struct FunctionInfo {
    QString name; // "MoneyToCn"
    QString declaration; // "function MoneyToCn(ANumberic: Real): String;"
    QString category;
    QString description;
    int argCount = -1; // -1: any
    Function call;
};

// The amount in Chinese capital numerals, as printed on a repair order.
FunctionInfo moneyToCnFunction();
// QRCode(text[, size]): the QR code of the text as a picture `size` pixels square (default 100), which
// the printing draws: <img src="qrcode:...">.
FunctionInfo qrCodeFunction();

struct PageSetup {
    QString paper = QStringLiteral("A4"); // A3 A4 A5 B5 Letter Legal, or "Custom" for the size below
    bool landscape = false;
    double topMm = 10, rightMm = 10, bottomMm = 10, leftMm = 10;
    // A size of its own, "241x140mm" (continuous forms) or "80xauto" (a receipt roll: as long as the content).
    double widthMm = 0;
    double heightMm = 0; // 0 with a width: the page grows with the content
    bool isCustom() const { return widthMm > 0; }
    bool growsWithContent() const { return isCustom() && heightMm <= 0; }
};

// A fault found in a template, by line (1-based).
struct Problem {
    int line = 0;
    QString text;
};

struct Result {
    QString html;
    QVector<Problem> problems;
    PageSetup page;
};

class Engine
{
public:
    // Drops the data sets; registered functions stay.
    void clear();
    void addDataSource(const DataSource& source);
    const QVector<DataSource>& dataSources() const { return m_sources; }
    const DataSource* dataSource(const QString& name) const;

    void registerFunction(const FunctionInfo& info);
    const QVector<FunctionInfo>& functions() const { return m_functions; }
    const FunctionInfo* function(const QString& name) const;

    // Never fails: faults are listed in problems and their places stay empty.
    Result render(const QString& templateText) const;

private:
    QVector<DataSource> m_sources;
    QVector<FunctionInfo> m_functions;
};

// The value as shown without a pattern: money with two decimals, dates as stored.
QString displayText(const Value& value);
// The value shown through a pattern: "0.00", "#,##0.00", "0.##", "¥#,##0.00元", "0%" for numbers;
// "yyyy-MM-dd", "yyyy年M月d日 HH:mm" for dates. *ok is false when the pattern does not fit the value.
QString formatValue(const Value& value, const QString& pattern, bool* ok = nullptr);
// Text made safe inside HTML (text and attribute values); line breaks become <br>.
QString escapeHtml(const QString& text);

// Page set-up named by the template's <meta name="page" content="...">; defaults otherwise.
PageSetup pageSetupOf(const QString& templateText, QVector<Problem>* problems = nullptr);
QString pageSetupText(const PageSetup& page); // "A4 portrait 10mm"

// A new, empty template: A4 portrait with 10 mm margins.
QString newTemplate();

// ---- Limits: the shop edits the template, so a slip (or a hostile file) must not hang or exhaust the program.
constexpr int MaxBlockDepth = 8; // blocks inside blocks
constexpr int MaxCallDepth = 32; // function calls inside calls
constexpr qsizetype MaxOutputChars = 2 * 1024 * 1024; // the filled document
// Laying out a document costs with the depth of its elements and their number, whatever they are
// (tables in tables, divs, lists): past these the template is refused, so printing stays quick.
constexpr int MaxElementDepth = 32; // about ten tables inside tables
constexpr int MaxElements = 20000; // in the filled document
constexpr qint64 MaxTemplateBytes = 2 * 1024 * 1024; // the template file
constexpr qint64 MaxImageBytes = 5 * 1024 * 1024; // one picture

// Template `name` (e.g. "WX.fr3"): the shop's own in the data folder's Rep/ when there is one, else the
// one shipped in Rep/ beside the program (which may not exist either).
QString templateFile(const QString& name);
// Where the designer saves template `name`: the data folder's Rep/, which the program may write.
QString shopTemplateFile(const QString& name);

// Pictures are taken only from this folder (the template's Rep folder): empty returns to the shop's
// template folder.
void setImageFolder(const QString& folder);
QString imageFolder();
// Where a picture named in a template lies, when it may be loaded: a regular file of at most
// MaxImageBytes inside the picture folder (after links are followed). Empty with `why` otherwise.
QString imageFile(const QString& src, QString* why);
// Reads a template file: false with `why` for one too large or not a regular file (a device, a pipe).
bool readTemplateFile(const QString& path, QString* text, QString* why);

} // namespace Report
