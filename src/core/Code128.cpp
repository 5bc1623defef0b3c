/*
 * Turns text into the row of bar and space modules of a Code 128 symbol, and converts between
 * employee codes and badge texts. modules() collects the symbol values, adds the check value, then
 * expands each value through the width table with append(), between two quiet zones.
 */
#include "core/Code128.h"

namespace Code128
{

namespace
{

// Bar and space widths of the symbol values 0-105 (start A, B, C are 103-105); the stop has seven.
const char* const kPatterns[] = { "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",
    "132212", "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211",
    "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113",
    "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113",
    "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112",
    "142211", "241211", "221114", "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112",
    "124211", "411212", "421112", "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113",
    "114311", "411113", "411311", "113141", "114131", "311141", "411131", "211412", "211214", "211232" };
const char* const kStop = "2331112";
constexpr int kStartB = 104;
constexpr int kQuiet = 10;

// Each digit is a run length and the runs alternate, starting with a bar: "212222" gives two bar
// modules, one space, two bars and so on, eleven modules in total.
void append(QVector<bool>* out, const char* widths)
{
    bool bar = true;
    for (const char* w = widths; *w; ++w, bar = !bar)
        for (int i = 0; i < *w - '0'; ++i)
            out->append(bar);
}

} // namespace

QVector<bool> modules(const QString& text)
{
    if (text.isEmpty())
        return {};
    QVector<int> values { kStartB };
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() > 126)
            return {};
        values.append(c.unicode() - 32);
    }
    int check = kStartB;
    // The start value counts once and each character by its position from 1: for "A" (value 33)
    // the sum is 104 + 33 = 137, and 137 % 103 gives 34.
    for (int i = 1; i < values.size(); ++i)
        check += i * values.at(i);
    values.append(check % 103);
    QVector<bool> out(kQuiet, false);
    for (int v : values)
        append(&out, kPatterns[v]);
    append(&out, kStop);
    out.append(QVector<bool>(kQuiet, false));
    return out;
}

QString badgeCode(const QString& ygbh)
{
    return QStringLiteral("YG") + ygbh;
}

QString employeeOfBadge(const QString& scanned)
{
    // The prefix alone is no badge: " yg007 " gives "007", while "YG" gives an empty string.
    const QString t = scanned.trimmed();
    return t.size() > 2 && t.startsWith(QLatin1String("YG"), Qt::CaseInsensitive) ? t.mid(2) : QString();
}

} // namespace Code128
