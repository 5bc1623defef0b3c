/*
 * Fills a new database with a made-up repair shop: staff, items, customers and vehicles, then day
 * by day its orders, receipts, member cards and stock. generate() checks the options, opens the
 * file and hands the connection to Generator::run, which writes the master data, the setup, the
 * days' business and the closing state in one transaction. Chance comes from one seeded generator,
 * so adding or moving a draw changes what follows it. Events of later days wait in maps keyed by
 * day index, while stock and card figures are kept in memory and written as ledger rows when they
 * move.
 */
#include "tools/ShopGenerator.h"

#include "cards/CardLogic.h"
#include "core/Audit.h"
#include "core/Codes.h"
#include "core/Rights.h"
#include "core/Money.h"
#include "core/uSys.h"
#include "store/AuditChain.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "stock/StockLogic.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <sodium.h>
#include <sqlite3.h>
#include <vector>

namespace ShopGen
{

namespace
{

// xoshiro256**: small, fast, and the same sequence on every platform and library (unlike the
// std distributions), so a seed always gives the same shop.
class Rng
{
public:
    // Spreads the one seed over the four state words with the splitmix64 steps. From an all-zero
    // state the generator would return zero for ever; the four inputs differ and the mixing is
    // one-to-one, so at most one word can come out zero, even for seed 0.
    explicit Rng(quint64 seed)
    {
        quint64 z = seed;
        for (quint64& s : m_s) {
            z += 0x9e3779b97f4a7c15ULL;
            quint64 x = z;
            x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
            x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
            s = x ^ (x >> 31);
        }
    }
    quint64 next()
    {
        // The result is taken before the state moves on, and t keeps the old second word for the
        // same reason. The order of the exclusive-ors matters: the third and fourth use words that
        // the first two have just changed.
        const quint64 result = rotl(m_s[1] * 5, 7) * 9;
        const quint64 t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = rotl(m_s[3], 45);
        return result;
    }
    // [0, n)
    int below(int n) { return n <= 0 ? 0 : int((unsigned __int128)next() * unsigned(n) >> 64); }
    // Both ends are included: range(1, 6) is 1 plus below(6), so 1 to 6. When hi is under lo the
    // result is lo and no number is drawn.
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    // The top 53 bits as a fraction: 0 can come out, 1 cannot. So chance(0) is false and chance(1)
    // is true whatever is drawn.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }
    // Index into a table of weights.
    template <size_t N> int weighted(const std::array<double, N>& w)
    {
        // Takes one weight after another off the draw until the rest falls inside one. With
        // weights 0.30, 0.40, 0.20, 0.10 and a draw of 0.75: 0.75 - 0.30 = 0.45, then 0.45 - 0.40
        // = 0.05, which is under 0.20, so the answer is index 2. The weights need not add up to 1.
        double total = 0;
        for (double x : w)
            total += x;
        double r = unit() * total;
        for (size_t i = 0; i < N; ++i) {
            if (r < w[i])
                return int(i);
            r -= w[i];
        }
        // Reached when rounding in the subtractions leaves r at or above the last weight.
        return int(N - 1);
    }
    // Low indices more often: regular customers, popular items.
    int skewed(int n, double power) { return std::min(n - 1, int(n * std::pow(unit(), power))); }

private:
    // k must lie between 1 and 63, since shifting a 64-bit value by 64 is undefined; next() uses 7
    // and 45.
    static quint64 rotl(quint64 x, int k) { return (x << k) | (x >> (64 - k)); }
    std::array<quint64, 4> m_s {};
};

// The length comes from the array's type, so a table can grow without a change here, but a plain
// pointer will not compile. The result refers into the table, and an entry listed several times is
// drawn that much more often.
template <typename T, size_t N> const T& pick(Rng& r, const T (&list)[N])
{
    return list[r.below(int(N))];
}

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// ---- Vocabulary ----------------------------------------------------------------------------

const char* const kSurnames[] = {
    "王",
    "李",
    "张",
    "刘",
    "陈",
    "杨",
    "黄",
    "赵",
    "吴",
    "周",
    "徐",
    "孙",
    "马",
    "朱",
    "胡",
    "郭",
    "何",
    "高",
    "林",
    "罗",
    "郑",
    "梁",
    "谢",
    "宋",
    "唐",
    "许",
    "韩",
    "冯",
    "邓",
    "曹",
    "彭",
    "曾",
    "肖",
    "田",
    "董",
    "袁",
    "潘",
    "于",
    "蒋",
    "蔡",
    "余",
    "杜",
    "叶",
    "程",
    "苏",
    "魏",
    "吕",
    "丁",
    "任",
    "沈",
    "欧阳",
};
const char* const kGiven[] = {
    "伟",
    "芳",
    "娜",
    "敏",
    "静",
    "丽",
    "强",
    "磊",
    "军",
    "洋",
    "勇",
    "艳",
    "杰",
    "娟",
    "涛",
    "明",
    "超",
    "秀",
    "霞",
    "平",
    "刚",
    "桂",
    "英",
    "华",
    "玉",
    "萍",
    "红",
    "玲",
    "芬",
    "燕",
    "彬",
    "鹏",
    "辉",
    "建",
    "国",
    "文",
    "斌",
    "志",
    "宇",
    "浩",
    "凯",
    "晨",
    "鑫",
    "博",
    "婷",
    "雪",
    "琳",
    "欣",
    "阳",
    "峰",
    "亮",
    "林",
    "飞",
    "波",
    "龙",
    "海",
    "东",
    "成",
    "新",
    "春",
    "俊",
    "帅",
    "莉",
    "颖",
    "健",
    "兵",
    "慧",
    "丹",
    "宁",
    "梅",
    "荣",
    "晶",
    "倩",
    "嘉",
    "子",
    "梓",
    "涵",
    "睿",
    "泽",
    "思",
    "雨",
    "佳",
    "振",
    "德",
};
const char* const kCompanyWords[] = { "顺达", "安通", "宏远", "鑫源", "恒信", "华通", "众诚", "金鹏", "天成", "永盛",
    "博远", "联运", "盛世", "中港", "大华", "新城", "远航", "汇丰", "利民", "德胜", "南方", "凯达", "运通", "长城" };
const char* const kCompanyKinds[] = { "物流有限公司", "运输有限公司", "建筑工程有限公司", "汽车租赁有限公司",
    "出租车有限公司", "贸易有限公司", "科技有限公司", "快递服务部", "装饰工程有限公司", "餐饮管理有限公司" };
struct City {
    const char* province;
    const char* city;
    const char* plate; // plate prefix: province abbreviation and city letter
};
// The first entry is the shop's own city: masterData uses kCities[0] for the staff's and
// suppliers' addresses and for three customers in four before it draws from the whole table. Keep
// it first when adding cities.
const City kCities[] = {
    { "广东省", "深圳市", "粤B" },
    { "广东省", "广州市", "粤A" },
    { "广东省", "东莞市", "粤S" },
    { "广东省", "佛山市", "粤E" },
    { "湖南省", "长沙市", "湘A" },
    { "江西省", "赣州市", "赣B" },
    { "广西壮族自治区", "南宁市", "桂A" },
    { "湖北省", "武汉市", "鄂A" },
    { "四川省", "成都市", "川A" },
    { "福建省", "厦门市", "闽D" },
    { "浙江省", "杭州市", "浙A" },
    { "江苏省", "苏州市", "苏E" },
};
const char* const kDistricts[] = { "宝安区", "龙岗区", "南山区", "福田区", "罗湖区", "龙华区", "光明区", "坪山区",
    "天河区", "白云区", "番禺区", "岳麓区", "开福区", "江汉区" };
const char* const kRoads[] = { "建安一路", "新安六路", "创业二路", "宝民路", "公园路", "人民路", "解放路", "中山路",
    "建设路", "东风路", "文化路", "和平路", "迎宾大道", "工业大道", "前进路", "龙华大道", "布吉路", "沙河西路" };
const char* const kModels[] = { "大众朗逸", "大众速腾", "大众帕萨特", "丰田卡罗拉", "丰田凯美瑞", "本田雅阁",
    "本田思域", "日产轩逸", "别克英朗", "比亚迪秦", "比亚迪宋", "吉利帝豪", "长安CS75", "哈弗H6", "宝马3系", "奔驰C级",
    "奥迪A4L", "五菱宏光", "福特福克斯", "现代伊兰特", "起亚K3", "马自达6", "雪佛兰科鲁兹", "传祺GS4", "荣威RX5",
    "特斯拉Model 3", "理想L7", "蔚来ES6", "江铃全顺", "依维柯" };
// 维修技师 stands here three times, so three draws in ten give it. masterData compares with 前台接待 and
// 店长 by exact text to keep those two out of the repair work, so a changed wording has to be
// changed there too.
const char* const kPositions[]
    = { "维修技师", "维修技师", "维修技师", "机修工", "钣金工", "喷漆工", "电工", "美容技师", "前台接待", "店长" };
const char* const kOrderNotes[]
    = { "客户自带配件", "下次保养提醒", "加急", "保险理赔", "老客户", "已告知客户检查结果", "客户等候", "预约到店" };
const char* const kLineNotes[] = { "客户自带", "原厂件", "返修", "赠送", "保修期内" };

struct PartBase {
    const char* name;
    const char* unit; // a seeded unit name
    int low; // price range in whole yuan
    int high;
};
const PartBase kParts[] = {
    { "机油", "桶", 180, 680 },
    { "机油滤清器", "个", 25, 90 },
    { "空气滤清器", "个", 35, 150 },
    { "空调滤清器", "个", 30, 120 },
    { "汽油滤清器", "个", 40, 160 },
    { "火花塞", "只", 25, 120 },
    { "前刹车片", "套", 180, 680 },
    { "后刹车片", "套", 160, 580 },
    { "刹车盘", "个", 260, 900 },
    { "雨刮片", "条", 30, 120 },
    { "蓄电池", "个", 380, 1200 },
    { "轮胎", "条", 350, 1600 },
    { "正时皮带", "条", 180, 650 },
    { "发电机皮带", "条", 60, 220 },
    { "水泵", "个", 260, 880 },
    { "节温器", "个", 90, 320 },
    { "防冻液", "桶", 60, 180 },
    { "刹车油", "瓶", 40, 120 },
    { "变速箱油", "升", 60, 160 },
    { "大灯灯泡", "只", 40, 260 },
    { "减震器", "只", 300, 1100 },
    { "下摆臂球头", "个", 120, 420 },
    { "三元催化器", "个", 1500, 4800 },
    { "氧传感器", "个", 280, 880 },
    { "点火线圈", "个", 180, 560 },
    { "离合器片", "套", 600, 1800 },
    { "喇叭", "只", 60, 220 },
    { "后视镜总成", "个", 260, 1200 },
    { "前保险杠", "个", 600, 2600 },
    { "玻璃水", "瓶", 10, 35 },
    { "空调压缩机", "个", 1800, 5200 },
    { "冷凝器", "个", 600, 1600 },
    { "方向机拉杆", "根", 160, 480 },
    { "轮毂轴承", "个", 180, 620 },
    { "发动机支架", "个", 160, 520 },
    { "雾灯", "只", 80, 320 },
};
const char* const kBrands[] = { "博世", "曼牌", "马勒", "NGK", "电装", "米其林", "普利司通", "固特异", "美孚", "壳牌",
    "嘉实多", "瓦尔塔", "法雷奥", "德尔福", "原厂", "天合", "布雷博", "采埃孚", "舍弗勒", "康众" };
const char* const kFitments[] = { "朗逸", "速腾", "卡罗拉", "凯美瑞", "雅阁", "思域", "轩逸", "英朗", "帝豪", "哈弗H6",
    "宝马3系", "奔驰C级", "奥迪A4L", "通用", "福克斯", "伊兰特", "K3", "马自达6", "科鲁兹", "秦" };
struct ServiceBase {
    const char* name;
    int low;
    int high;
};
const ServiceBase kServices[] = {
    { "更换机油工时", 30, 80 },
    { "小保养", 80, 200 },
    { "大保养", 200, 600 },
    { "四轮定位", 80, 200 },
    { "动平衡", 20, 80 },
    { "洗车", 20, 60 },
    { "精洗", 60, 150 },
    { "打蜡", 80, 300 },
    { "空调清洗", 80, 260 },
    { "空调加氟", 120, 300 },
    { "节气门清洗", 80, 200 },
    { "喷油嘴清洗", 120, 300 },
    { "更换刹车片工时", 60, 150 },
    { "更换轮胎工时", 20, 60 },
    { "补胎", 20, 60 },
    { "钣金", 200, 1200 },
    { "喷漆", 300, 1500 },
    { "抛光", 150, 500 },
    { "电路检修", 100, 500 },
    { "发动机检测", 100, 300 },
    { "变速箱检修", 300, 1500 },
    { "底盘检查", 50, 150 },
    { "更换正时皮带工时", 200, 600 },
    { "拖车", 150, 600 },
    { "年检代办", 100, 300 },
    { "镀晶", 500, 1800 },
    { "内饰清洗", 150, 500 },
};
// A variant in brackets is cut off again when shopSetup names a count card after a service, so a
// new variant that is not part of the service itself should keep its brackets.
const char* const kServicePlaces[]
    = { "", "前", "后", "左前", "右前", "左后", "右后", "全车", "(小型车)", "(SUV)", "(商务车)", "(加急)" };
const char* const kServiceLevels[] = { "", "标准", "精品", "豪华" };

// ---- Rows ----------------------------------------------------------------------------------

QString code5(int n)
{
    // 42 becomes 00042. A number above 99999 would come out longer, which is why generate()
    // refuses more customers, vehicles or employees than that.
    return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
}

// Bulk inserts go straight to SQLite on the program's own connection: binding through Qt costs
// several times what the insert itself does.
class Inserter
{
public:
    Inserter(QSqlDatabase db, const QString& sql)
        : m_sql(sql)
    {
        // Qt hands the native handle out inside a variant. The type name is compared first, so
        // with another driver m_db stays null and run() reports it instead of using a foreign
        // pointer.
        const QVariant h = db.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3* const*>(h.constData());
        // A failed prepare leaves m_stmt null. The constructor cannot return an error, so it comes
        // to light at the first run(), which then reads SQLite's message from the connection.
        if (m_db)
            sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &m_stmt, nullptr);
    }
    // Finalizing a null statement does nothing. The connection has to outlive the object, so
    // inserters must be gone before the database is closed.
    ~Inserter() { sqlite3_finalize(m_stmt); }
    // A copy would hold the same statement and finalize it a second time.
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;

    // Writes one row, the values in the order of the placeholders. SQLite keeps bindings from one
    // run to the next, so a list shorter than the placeholders would repeat values of the row
    // before. The elements of a braced list are evaluated from left to right, which fixes the
    // order of random draws made inside a row.
    bool run(std::initializer_list<QVariant> values, QString* error)
    {
        if (!m_stmt) {
            *error = m_sql + QLatin1Char('\n')
                + (m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no SQLite handle"));
            return false;
        }
        int i = 0;
        for (const QVariant& v : values) {
            ++i;
            // An empty QVariant() becomes NULL. A variant that holds an empty QString is not null
            // itself and goes in as empty text, so callers choose between the two by what they
            // pass.
            if (v.isNull()) {
                sqlite3_bind_null(m_stmt, i);
                continue;
            }
            // Int, qint64 and double keep their type in the database. Anything else, bool and
            // unsigned types included, is written as text, so callers have to pass counts and raw
            // amounts as int or qint64.
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
                sqlite3_bind_int64(m_stmt, i, v.toLongLong());
                break;
            case QMetaType::Double:
                sqlite3_bind_double(m_stmt, i, v.toDouble());
                break;
            default: {
                const QString text = v.toString();
                // The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite
                // copy the text, which is needed because the string is gone before the statement
                // is stepped.
                sqlite3_bind_text16(m_stmt, i, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
            }
            }
        }
        // The result is kept before the reset, and the reset comes on failure as well as on
        // success, so the statement can be bound again for the next row.
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc == SQLITE_DONE)
            return true;
        *error = m_sql + QLatin1Char('\n') + QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }

private:
    QString m_sql;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

bool exec(QSqlDatabase db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = sql + QLatin1Char('\n') + q.lastError().text();
    return false;
}

// orders() keeps pointers to these while it builds an order, and stock code uses a part's position
// in m_parts as its index, so both lists must stay as masterData leaves them.
struct Item {
    QString code;
    qint64 price; // whole yuan
    bool litres; // sold by the litre or bucket: four at a time
    QString name;
};

// Something to be written on a later pass, planned when its order is made and kept in m_pending
// until flushReceipts reaches its day. It is a collection, a repayment or the use of a count card.
// For an order of 500 with 300 collected, sk is 300 and qk 200; a repayment of 50 that also writes
// off the other 150 has sk 50, hz 150 and qk 0.
struct Receipt {
    int second; // of the day
    int order; // tie-break: the order of scheduling
    bool repayment;
    QString zdbh;
    Money sk;
    Money qk;
    Money hz;
    int method; // index into the payment methods
    int card = -1; // paid from this member card (index); with `redeemed`, no receipt but a count used
    int redeemed = -1; // service index of a count-card line of order zdbh
    std::vector<std::pair<int, Money>> more {}; // the further methods of one payment, with their parts of sk
    Money tendered {}; // cash handed over for the first part, when it is cash
};

// Member cards: the types a shop sells and each card's state as its ledger leaves it.
struct CardType {
    QString code;
    QString name;
    bool value; // 储值卡; otherwise 次卡
    QString rules; // top-up bonuses
    std::vector<std::pair<qint64, qint64>> bonuses; // threshold, bonus (whole yuan), highest first
    qint64 fwzk = 0, pjzk = 0; // discount factors (Rate raw), 0: none
    qint64 price = 0; // count cards, whole yuan
    int days = 0; // validity of a count card
    std::vector<std::pair<int, qint64>> items; // service index, count
};
// Holds two sets of figures. balance and counts fall as soon as an order is planned, so a second
// order on the same day cannot spend the same money; ledger and countsLedger follow when cardRow
// writes the row, so its before and after figures run in writing order. Top-ups change both at
// once.
struct CardState {
    QString hykh;
    int customer;
    int type;
    int issueDay;
    qint64 balance = 0; // as promised to the day's writes (raw money)
    qint64 ledger = 0; // as the ledger rows written so far leave it
    std::map<int, qint64> counts, countsLedger; // by service index
    QDate yxq;
    QString zt = QStringLiteral("1");
};

QVariant money(Money m)
{
    return m.toVariant();
}

// Seconds since midnight as a time of day: 34200 gives 09:30:00. The value should stay under
// 86400, as nothing carries over into the next day.
QString clock(int second)
{
    return QStringLiteral("%1:%2:%3")
        .arg(second / 3600, 2, 10, QLatin1Char('0'))
        .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(second % 60, 2, 10, QLatin1Char('0'));
}

const char* const kSupplierNames[] = { "恒通汽配", "顺达汽车配件", "鑫源轮胎", "华胜润滑油", "广联汽配城",
    "永安刹车系统", "博远电装", "金利达配件", "宏运汽车用品", "诚信原厂件", "大众配件批发", "东风汽配" };
const char* const kShelfRows = "ABCDEFGH";

// A payment to a supplier that falls due on a later day.
struct Payment {
    int supplier;
    Money amount;
};

// Holds the state of one shop while it is written and is meant for a single run(). The steps
// depend on each other: masterData fills the lists that shopSetup and orders draw from, orders
// fixes the first day and the number of days, and finishShop writes out the card states and the
// log.
class Generator
{
public:
    Generator(const Options& o, Stats* s, const Progress& p)
        : m_o(o)
        , m_stats(s)
        , m_progress(p)
        , m_rng(o.seed)
    {
    }
    bool run(QSqlDatabase db, QString* error);

private:
    void say(const QString& text)
    {
        if (m_progress)
            m_progress(text);
    }
    // A surname and one given character, with a second one seven times in ten.
    QString personName()
    {
        QString n = u8(pick(m_rng, kSurnames)) + u8(pick(m_rng, kGiven));
        if (m_rng.chance(0.7))
            n += u8(pick(m_rng, kGiven));
        return n;
    }
    // Eleven digits: a 1, a second digit from the short list, then nine drawn freely.
    QString phone()
    {
        static const char kSecond[] = { '3', '5', '7', '8', '9' };
        QString s = QStringLiteral("1") + QLatin1Char(kSecond[m_rng.below(5)]);
        for (int i = 0; i < 9; ++i)
            s += QLatin1Char(char('0' + m_rng.below(10)));
        return s;
    }
    QString address(const City& c)
    {
        return u8(c.province) + u8(c.city) + u8(pick(m_rng, kDistricts)) + u8(pick(m_rng, kRoads))
            + QString::number(m_rng.range(1, 388)) + QStringLiteral("号");
    }
    // The alphabet has ten digits followed by 23 letters, 33 in all. With lettersFirst the first
    // character is taken from position 10 onwards and so is a letter; the others may be either.
    QString alnum(int n, bool lettersFirst = false)
    {
        static const char kChars[] = "0123456789ABCDEFGHJKLMNPRSTUVWXYZ"; // no I, O, Q as on plates
        QString s;
        for (int i = 0; i < n; ++i)
            s += QLatin1Char(kChars[lettersFirst && i == 0 ? 10 + m_rng.below(23) : m_rng.below(33)]);
        return s;
    }
    // Pinyin initials character by character: names repeat their characters, the conversion is slow.
    QString pyjm(const QString& name)
    {
        // The cache maps one character to its initials, so GetPYJM runs once per distinct
        // character. That suits item and customer names; the employees' names go to GetPYJM whole,
        // because there it is told that it has a person's name.
        QString out;
        for (const QChar ch : name) {
            auto it = m_pyjm.constFind(ch);
            if (it == m_pyjm.constEnd())
                it = m_pyjm.insert(ch, GetPYJM(QString(ch)));
            out += *it;
        }
        return out;
    }
    static QString shortName(const QString& name) { return name.left(8); }

    bool masterData(QSqlDatabase db, QString* error);
    // Card types, commission rules and users, beside the master data.
    bool shopSetup(QSqlDatabase db, QString* error);
    // Cards issued and topped up at the start of a day.
    bool cardDay(int day, QString* error);
    bool cardRow(CardState& c, Cards::Move lb, int item, qint64 delta, Money skje, const QVariant& fkbh,
        const QVariant& ydbh, const QVariant& bz, int day, const QString& when, QString* error);
    // What the shop has at the end: the cards as their ledgers leave them, the sign-ins of its users,
    // the reminder calls of the last weeks.
    bool finishShop(QSqlDatabase db, QString* error);
    Money cardDiscount(const CardType& t, Money services, Money parts) const;
    bool orders(QSqlDatabase db, QString* error);
    bool flushReceipts(int day, QString* error);
    // The shop stands as at 18:00 of its last day, the benchmark's "now": nothing that day happens later.
    static constexpr int kLastSecond = 18 * 3600;
    // The latest second at which something may be dated on a day: 64800 on the last day, 86399 on
    // the others. Times drawn for orders, receipts and cards are held to it.
    int closing(int day) const { return day == m_days - 1 ? kLastSecond : 86399; }

    // Parts stock, in the order things happen: every movement is a ledger row with before and after.
    bool stockTables(QSqlDatabase db, QString* error);
    bool book(int part, Stock::Move move, qint64 change, Money unitCost, const QString& docNo, qint64 docId,
        const QString& when, QString* error);
    bool purchase(int day, const QString& when, int supplier, const std::vector<std::pair<int, qint64>>& lines,
        QString* error, const QString& order = QString());
    // The day's order to a supplier (CGDD), received at once as its purchase unless it is still to come.
    bool purchaseOrder(int day, const QString& when, int supplier, const std::vector<std::pair<int, qint64>>& lines,
        bool received, QString* error);
    // Before an order takes `quantity`: an urgent purchase when the shelf has too little.
    bool issue(int part, qint64 quantity, const QString& zdbh, qint64 orderId, const QString& when, Money* cost,
        QString* error);
    bool endOfDay(int day, QString* error);
    bool finishStock(QSqlDatabase db, QString* error);
    QString docNumber(const char* prefix, int day);

    // A reference, not a copy: the options passed to the constructor must outlive the generator,
    // as they do in generate().
    const Options& m_o;
    Stats* m_stats;
    Progress m_progress;
    Rng m_rng;
    QHash<QChar, QString> m_pyjm;

    // The position in this list is what Receipt::method and the weighted draws refer to. Those
    // draws give 0 to 3, index 0 is treated as cash, and supplier payments use index 3.
    QStringList m_methods; // FKBH in ID order
    QStringList m_methodNames;
    QStringList m_technicians; // YGBH of the people who do the work
    std::vector<Item> m_parts;
    std::vector<Item> m_services;
    std::vector<int> m_vehicleOwner; // customer index of each vehicle
    QDate m_first;
    QDate m_last;
    std::map<int, std::vector<Receipt>> m_pending; // receipts by day index
    // Numbers the planned receipts as they are planned, so that two in the same second are sorted
    // in a fixed order.
    int m_scheduled = 0;
    // Inserter has no default constructor and needs an open database, so those shared between
    // methods are optional and are made when orders() starts. cardRow and flushReceipts use them
    // unchecked and must not run earlier.
    std::optional<Inserter> m_insSK;
    std::optional<Inserter> m_insHYKLS;
    std::vector<CardType> m_cardTypes;
    std::vector<CardState> m_cards;
    std::vector<int> m_cardOf; // card index of each customer, -1: none
    std::map<int, std::vector<int>> m_cardIssues, m_cardChecks; // by day: cards issued, cards looked at
    int m_cardMethod = -1; // index of the payment method that pays from a card
    // The day to which m_cardSeq belongs. Movement numbers start again at 0001 when cardRow sees
    // another day, so its calls have to come in day order or numbers would repeat.
    int m_cardSeqDay = -1;
    int m_cardSeq = 0;
    // finishShop picks users by position: 0 is the owner, 1 and 2 the front desk, 3 and 4 the
    // technicians. The sixth is disabled and gets no sign-ins. Reordering m_users in shopSetup
    // means changing those indexes.
    struct User {
        QString name;
        QString role;
        bool enabled;
    };
    std::vector<User> m_users;
    std::vector<QString> m_cashiers; // the enabled front-desk users' names
    int m_days = 0;

    int m_suppliers = 0;
    // This and the vectors down to m_low share the part index, the position in m_parts. They are
    // the working copy of the stock; the item rows get their figures from them once, in
    // finishStock.
    std::vector<qint64> m_onHand; // by part index; quantities in hundredths, as the stock tables keep them
    std::vector<Money> m_average;
    std::vector<qint64> m_safety;
    std::vector<int> m_supplierOf;
    std::vector<Money> m_baseCost;
    std::vector<char> m_low; // listed in m_restock
    std::vector<int> m_restock; // parts under their safety stock, bought at the end of the day
    std::map<int, std::vector<Payment>> m_payments; // by day index
    // The key is the head of the number, such as CG_ followed by the date, so each prefix counts
    // on its own from 1 every day.
    std::map<QString, int> m_sequence; // last document number of the day, by prefix and day
    // Follows the row IDs of CG, which begin at 1 in a new file. Purchases and returns share the
    // table, so both must raise it, once for each row inserted.
    qint64 m_cgId = 0;
    qint64 m_pdId = 0;
    std::optional<Inserter> m_insCG, m_insCGL, m_insKCLS, m_insGYFK, m_insPD, m_insCGDD, m_insCGDDL;
};

// Writes the company, units, staff, suppliers, items, customers and vehicles, and remembers what
// the later steps need: payment methods, technicians, items with their cost and supplier, and the
// owner of each vehicle. The closing date m_last must be set before, since the vehicles' due dates
// are drawn around it.
bool Generator::masterData(QSqlDatabase db, QString* error)
{
    // Company.
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE GS SET GSMC=?, DH=?, LXR=?, DZ=?, BZ=? WHERE GSBH='00001'"));
        for (const QVariant& v : { QVariant(u8("Varnel演示汽车维修厂")), QVariant(QStringLiteral("0755-27781234")),
                 QVariant(u8("陈国华")), QVariant(u8("广东省深圳市宝安区建安一路88号")), QVariant(u8("演示数据")) })
            q.addBindValue(v);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
    }
    // Payment methods and units come with the schema.
    QHash<QString, QString> unitCode;
    {
        // Read in ID order because later draws refer to the methods by position. The units are
        // read next, so that a unit of the same name keeps its code.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT FKBH, FKMC FROM FKFS ORDER BY ID"))) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            m_methods << q.value(0).toString();
            m_methodNames << q.value(1).toString();
        }
        if (!q.exec(QStringLiteral("SELECT DWBH, DWMC FROM DW ORDER BY ID"))) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next())
            unitCode.insert(q.value(1).toString(), q.value(0).toString());
    }
    if (m_methods.isEmpty()) {
        *error = QStringLiteral("no payment methods");
        return false;
    }
    int nextUnit = unitCode.size();
    Inserter insDW(db, QStringLiteral("INSERT INTO DW (DWBH, DWMC) VALUES (?, ?)"));
    // Returns the code of a unit by name and adds the unit when it is new. New codes go on from
    // the number of units found: after 12 of them the first new one is 00013.
    auto unit = [&](const QString& name) -> QString {
        auto it = unitCode.constFind(name);
        if (it != unitCode.constEnd())
            return *it;
        const QString code = code5(++nextUnit);
        insDW.run({ code, name }, error);
        unitCode.insert(name, code);
        return code;
    };

    // Employees.
    Inserter insYG(
        db, QStringLiteral("INSERT INTO YG (YGBH, YGXM, XB, ZW, DH, DZ, BZ, ZT, PYJM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 1; i <= m_o.employees; ++i) {
        const QString code = code5(i);
        const QString position = u8(pick(m_rng, kPositions));
        // The draw stands on the left so that it is made for the first employee too; the order of
        // draws then stays the same for everyone. The first employee is active whatever comes out.
        const bool active = m_rng.chance(0.9) || i == 1;
        if (active && position != u8("前台接待") && position != u8("店长"))
            m_technicians << code;
        const QString name = personName();
        if (!insYG.run({ code, name, m_rng.chance(0.85) ? u8("男") : u8("女"), position, phone(),
                           address(kCities[0]), QVariant(), active ? u8("启用") : u8("停用"),
                           GetPYJM(name, PinyinName::Person) },
                error))
            return false;
    }
    // With a small staff everyone may be at the front desk or inactive. Later code takes a
    // technician from this list with at(), which needs at least one entry.
    if (m_technicians.isEmpty())
        m_technicians << code5(1);
    m_stats->employees = m_o.employees;

    // Charge items: one in five a service.
    Inserter insXM(db,
        QStringLiteral("INSERT INTO XM (XMBH, XMMC, JC, PYJM, GG, DWBH, SJ, BZ, XMLX, PP, ZLLB, HW) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The weighted draw further down gives an index from 0 to 3, so this list must hold at least
    // four classes.
    const QStringList quality = Stock::qualityClasses();
    // Suppliers; each part is bought from one of them.
    m_suppliers = int(std::size(kSupplierNames));
    {
        Inserter insGYS(db, QStringLiteral("INSERT INTO GYS (GYSBH, GYSMC, LXR, DH, DZ, BZ) VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < m_suppliers; ++i)
            if (!insGYS.run({ code5(i + 1), u8(kSupplierNames[i]), personName(), phone(), address(kCities[0]), QVariant() },
                    error))
                return false;
        m_stats->suppliers = m_suppliers;
    }
    // Whole-number division: 12 items are 2 services and 10 parts. generate() asks for at least 5
    // items, which guarantees one service and four parts.
    const int services = m_o.items / 5;
    const int parts = m_o.items - services;
    const QString partType = u8("配件");
    const QString serviceType = u8("服务");
    for (int i = 1; i <= parts; ++i) {
        const PartBase& b = pick(m_rng, kParts);
        const QString brand = u8(pick(m_rng, kBrands));
        const QString name = brand + u8(b.name);
        const QString fitment = u8(pick(m_rng, kFitments)) + QLatin1Char(' ') + alnum(m_rng.range(4, 8), true);
        const int price = m_rng.range(b.low, b.high);
        const QString code = QStringLiteral("PJ%1").arg(i, 5, 10, QLatin1Char('0'));
        // Compares the bytes of the unit's name, as both are UTF-8 literals. The flag makes
        // orders() take four of the part at a time; parts sold by the bucket do not get it.
        const bool litres = QByteArray(b.unit) == "升";
        m_parts.push_back({ code, price, litres, name });
        // A shelf label such as C-07-02: one of the eight rows in kShelfRows, then two numbers
        // padded to two digits.
        const QString shelf = QStringLiteral("%1-%2-%3")
                                  .arg(QLatin1Char(kShelfRows[m_rng.below(8)]))
                                  .arg(m_rng.range(1, 20), 2, 10, QLatin1Char('0'))
                                  .arg(m_rng.range(1, 6), 2, 10, QLatin1Char('0'));
        const QString qualityClass
            = quality.at(m_rng.weighted(std::array<double, 4> { 0.30, 0.20, 0.45, 0.05 }));
        if (!insXM.run({ code, name, shortName(name), pyjm(name), fitment, unit(u8(b.unit)), money(Money::fromUnits(price)),
                           m_rng.chance(0.05) ? QVariant(u8("需预订")) : QVariant(), partType, brand, qualityClass,
                           shelf },
                error))
            return false;
        // Bought at 50 to 70 percent of the sale price, to a tenth of a yuan.
        m_baseCost.push_back(Money::fromRaw(qint64(price * (0.5 + 0.2 * m_rng.unit()) * 10) * Money::Scale / 10));
        // Pushed in step with m_parts and m_baseCost, so one index serves all three. Reorders are
        // grouped by this supplier.
        m_supplierOf.push_back(m_rng.below(m_suppliers));
    }
    for (int i = 1; i <= services; ++i) {
        const ServiceBase& b = pick(m_rng, kServices);
        const QString name = u8(b.name) + u8(pick(m_rng, kServicePlaces)) + u8(pick(m_rng, kServiceLevels));
        // Cut down to whole tens, so a draw of 87 gives a price of 80. The floor of 10 below keeps
        // a cheap service from becoming free.
        const int price = m_rng.range(b.low, b.high) / 10 * 10;
        const QString code = QStringLiteral("FW%1").arg(i, 5, 10, QLatin1Char('0'));
        m_services.push_back({ code, std::max(price, 10), false, name });
        if (!insXM.run({ code, name, shortName(name), pyjm(name), QString(), unit(u8("次")), money(Money::fromUnits(std::max(price, 10))),
                           QVariant(), serviceType, QVariant(), QVariant(), QVariant() },
                error))
            return false;
    }
    m_stats->items = m_o.items;
    say(QStringLiteral("%1 charge items").arg(m_o.items));

    // Customers, most of them near the shop; vehicles follow their owner.
    Inserter insKH(
        db, QStringLiteral("INSERT INTO KH (KHBH, KHMC, JC, DH, LXR, DZ, BZ, PYJM) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    Inserter insCL(db,
        QStringLiteral("INSERT INTO CL (KHBH, CLBH, CPHM, CJH, QCXH, DPH, FDJH, XSLC, XCBY, NJSJ, CXDQ) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Vehicles per customer: 0 to 3 with the requested mean, then corrected to the exact total.
    const double mean = m_o.customers > 0 ? double(m_o.vehicles) / m_o.customers : 0;
    // With weights p0, p1, p2 and p2/3 for 0 to 3 vehicles, the mean is 1 - p0 + p2 * 5/3, and p2
    // is solved from that. For a mean of 1.25, p0 is 0.08, p2 is 0.33 * 3/5 = 0.198, three
    // vehicles get 0.066 and one gets 0.656. Below a mean of 0.92, p2 is 0 and p0 alone sets the
    // mean: 0.5 gives half the customers no vehicle.
    const double p0 = mean < 0.92 ? std::max(0.0, 1 - mean) : 0.08;
    const double p2 = std::max(0.0, (mean - 1 + p0) * 3 / 5);
    std::vector<int> count(size_t(m_o.customers), 0);
    int total = 0;
    for (int& c : count) {
        // The middle weight is what the others leave, and it is held at zero because a high mean
        // would push it below. The sum of the draws only comes near the wanted total, so the loops
        // below make up the difference one vehicle at a time at random customers.
        c = m_rng.weighted(std::array<double, 4> { p0, std::max(0.0, 1 - p0 - p2 - p2 / 3), p2, p2 / 3 });
        total += c;
    }
    while (total < m_o.vehicles && m_o.customers > 0) {
        int& c = count[size_t(m_rng.below(m_o.customers))];
        if (c < 5) {
            ++c;
            ++total;
        }
    }
    while (total > m_o.vehicles) {
        int& c = count[size_t(m_rng.below(m_o.customers))];
        if (c > 0) {
            --c;
            --total;
        }
    }
    int vehicle = 0;
    for (int i = 0; i < m_o.customers; ++i) {
        // Three customers in four are from the shop's own city before the general draw, which can
        // pick that city again.
        const City& city = m_rng.chance(0.75) ? kCities[0] : pick(m_rng, kCities);
        const bool company = m_rng.chance(0.12);
        const QString contact = personName();
        // A company is named from the first two characters of its city, a word and a kind, for
        // example 深圳顺达物流有限公司. The person drawn before becomes its contact; a private customer
        // carries that name as the customer's own and has no separate contact.
        const QString name = company
            ? u8(city.city).left(2) + u8(pick(m_rng, kCompanyWords)) + u8(pick(m_rng, kCompanyKinds))
            : contact;
        const QString code = code5(i + 1);
        if (!insKH.run({ code, name, shortName(name), phone(), company ? QVariant(contact) : QVariant(), address(city),
                           m_rng.chance(0.03) ? QVariant(u8("老客户")) : QVariant(), pyjm(name) },
                error))
            return false;
        for (int k = 0; k < count[size_t(i)]; ++k) {
            ++vehicle;
            // One entry per vehicle, pushed in the order of the vehicle codes: the entry at index
            // v belongs to the vehicle with code v + 1. orders() relies on this to find the owner.
            m_vehicleOwner.push_back(i);
            // Most cars carry the plate prefix of their owner's city, and the others one drawn
            // from the whole table.
            const City& reg = m_rng.chance(0.85) ? city : pick(m_rng, kCities);
            // Three in ten are left empty. The rest fall between 60 days before and 365 days after
            // the closing date, so that some land in the window for which finishShop makes
            // reminder calls.
            auto someDate = [&]() -> QVariant {
                if (m_rng.chance(0.3))
                    return {};
                return DateText(m_last.addDays(m_rng.range(-60, 365)));
            };
            if (!insCL.run({ code, code5(vehicle), u8(reg.plate) + alnum(5), QStringLiteral("L") + alnum(16),
                               u8(pick(m_rng, kModels)), alnum(10), alnum(8), double(m_rng.range(1000, 300000)),
                               someDate(), someDate(), someDate() },
                    error))
                return false;
        }
    }
    m_stats->customers = m_o.customers;
    m_stats->vehicles = vehicle;
    say(QStringLiteral("%1 customers, %2 vehicles").arg(m_o.customers).arg(vehicle));
    return true;
}


// A password hash as Users::hashPassword writes it (Argon2id at the interactive cost), with a salt from
// the seed so that the same options still give the same file.
QString argon2idHash(const QString& password, Rng& rng)
{
    // Each salt byte is the top eight bits of one draw, so hashing a password moves the shared
    // random sequence on by the length of the salt.
    unsigned char salt[crypto_pwhash_SALTBYTES];
    for (unsigned char& b : salt)
        b = static_cast<unsigned char>(rng.next() >> 56);
    unsigned char hash[32];
    const QByteArray plain = password.toUtf8();
    // sodium_init returns a positive number when the library is ready already, so only a negative
    // result is a failure. An empty string tells the caller that hashing failed, for instance for
    // want of memory.
    if (sodium_init() < 0
        || crypto_pwhash(hash, sizeof hash, plain.constData(), quint64(plain.size()), salt,
               crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
            != 0)
        return {};
    // The encoded length includes the closing zero byte, which lets the buffer be read as a C
    // string.
    auto b64 = [](const unsigned char* data, size_t n) {
        std::vector<char> out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL_NO_PADDING));
        sodium_bin2base64(out.data(), out.size(), data, n, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
        return QString::fromLatin1(out.data());
    };
    // The text form names the memory in KiB while libsodium's constant is in bytes, hence the
    // division by 1024. The parameters written here must be those used for the hash, or checking
    // the password against it would compute something else.
    return QStringLiteral("$argon2id$v=19$m=%1,t=%2,p=1$")
               .arg(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024)
               .arg(crypto_pwhash_OPSLIMIT_INTERACTIVE)
        + b64(salt, sizeof salt) + QLatin1Char('$') + b64(hash, sizeof hash);
}

} // namespace

// The unnamed namespace is closed before this and opened again after it, so that the constant
// belongs to ShopGen itself. shopSetup hashes it for the users it makes.
const char* const DemoPassword = "8888";

namespace
{

// Adds commission rules, card types and users. It must follow masterData, since rules and count
// cards refer to the first services and the card's payment method is looked up by name. It also
// has to come before orders(), which issues cards and takes money in the users' names.
bool Generator::shopSetup(QSqlDatabase db, QString* error)
{
    // Commission: a share of services and parts, a fixed sum on a few items.
    Inserter insTC(db, QStringLiteral("INSERT INTO TCGZ (XMLX, XMBH, FS, BL, DE, BZ) VALUES (?, ?, ?, ?, ?, ?)"));
    // One percent in raw Rate units. For commission, 10 * percent is a share of a tenth; for the
    // card discounts below, 90 * percent is the factor left to pay, so ten percent off.
    const qint64 percent = Rate::Scale / 100;
    if (!insTC.run({ u8("服务"), QVariant(), u8("比例"), 10 * percent, QVariant(), QVariant() }, error)
        || !insTC.run({ u8("配件"), QVariant(), u8("比例"), 3 * percent, QVariant(), QVariant() }, error))
        return false;
    // Fixed commissions of 5, 10 and 15 yuan on the first three services, or on fewer if there are
    // fewer. These rules name an item and leave the type empty, the reverse of the two above.
    for (size_t i = 0; i < std::min<size_t>(3, m_services.size()); ++i)
        if (!insTC.run({ QVariant(), m_services[i].code, u8("定额"), QVariant(), money(Money::fromUnits(5 + 5 * qint64(i))),
                           u8("按次提成") },
                error))
            return false;

    // Card types: two of stored value (one with discounts), two count cards of popular services.
    m_cardTypes.push_back({ QStringLiteral("00001"), u8("储值卡"), true, u8("充500送30；充1000送100；充2000送300"),
        { { 2000, 300 }, { 1000, 100 }, { 500, 30 } }, 0, 0, 0, 0, {} });
    m_cardTypes.push_back({ QStringLiteral("00002"), u8("金卡"), true, u8("充3000送500；充5000送1000"),
        { { 5000, 1000 }, { 3000, 500 } }, 90 * percent, 95 * percent, 0, 0, {} });
    if (m_services.size() >= 3) {
        // The service's name without its variant in brackets: a card is named for the service as a whole.
        const QString service = m_services[0].name.section(QRegularExpression(QStringLiteral("[(（]")), 0, 0).left(6);
        // Ten uses for the price of eight, valid for a year. The service with index 0 is the
        // likeliest in orders(), which draws low indexes more often, so the card finds use.
        m_cardTypes.push_back({ QStringLiteral("00003"), service + u8("十次卡"), false, QString(), {}, 0,
            0, m_services[0].price * 8, 365, { { 0, 10 } } });
        // Two uses each of the services 1 and 2. Their list price is twice the sum of both and the
        // card costs one and a half times that sum, so three quarters of it.
        m_cardTypes.push_back({ QStringLiteral("00004"), u8("保养套餐卡"), false, QString(), {}, 0, 0,
            (m_services[1].price + m_services[2].price) * 3 / 2, 730, { { 1, 2 }, { 2, 2 } } });
    }
    Inserter insKLX(db,
        QStringLiteral("INSERT INTO KLX (KLXBH, KLXMC, KLB, CZGZ, FWZK, PJZK, JG, YXTS, BZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Inserter insKLXXM(db, QStringLiteral("INSERT INTO KLXXM (KLXBH, XMBH, CS) VALUES (?, ?, ?)"));
    // A stored-value card has bonus rules and no price, a count card the reverse. Discount factors
    // and days that are 0 go in as NULL, meaning that the type has none.
    for (const CardType& t : m_cardTypes) {
        if (!insKLX.run({ t.code, t.name, t.value ? Cards::KindValue : Cards::KindCount,
                            t.value ? QVariant(t.rules) : QVariant(), t.fwzk ? QVariant(t.fwzk) : QVariant(),
                            t.pjzk ? QVariant(t.pjzk) : QVariant(), t.value ? QVariant() : money(Money::fromUnits(t.price)),
                            t.days ? QVariant(t.days) : QVariant(), QVariant() },
                error))
            return false;
        for (const auto& [service, count] : t.items)
            if (!insKLXXM.run({ t.code, m_services[size_t(service)].code, count }, error))
                return false;
    }
    // Found by its name. Without such a method m_cardMethod stays -1 and orders() does not let a
    // card pay, though cards are still issued.
    for (int i = 0; i < m_methods.size(); ++i)
        if (m_methodNames.at(i) == u8("会员卡"))
            m_cardMethod = i;

    // Users of every role; each signs in with the demo password.
    m_users = { { u8("老板"), Rights::roleName(Rights::Role::Owner), true },
        { u8("前台小王"), Rights::roleName(Rights::Role::FrontDesk), true },
        { u8("前台小李"), Rights::roleName(Rights::Role::FrontDesk), true },
        { u8("技师老张"), Rights::roleName(Rights::Role::Technician), true },
        { u8("技师小刘"), Rights::roleName(Rights::Role::Technician), true },
        { u8("前台小陈"), Rights::roleName(Rights::Role::FrontDesk), false } };
    Inserter insYH(db, QStringLiteral("INSERT INTO YH (YHBH, YHMC, JS, ZT, MM, CWCS) VALUES (?, ?, ?, ?, ?, 0)"));
    for (size_t i = 0; i < m_users.size(); ++i) {
        // Hashed anew for each user: the password is the same, but each call draws its own salt,
        // so the stored texts differ.
        const QString hash = argon2idHash(QString::fromLatin1(DemoPassword), m_rng);
        if (hash.isEmpty()) {
            *error = QStringLiteral("password hashing failed");
            return false;
        }
        if (!insYH.run({ code5(int(i) + 1), m_users[i].name, m_users[i].role, m_users[i].enabled ? u8("启用") : u8("停用"),
                           hash },
                error))
            return false;
    }
    m_stats->users = qint64(m_users.size());
    return true;
}

// What a card type takes off an order, services and parts with their own factor and each rounded
// to the fen. With factors of 90 and 95 percent, 200 of services and 100 of parts give 20 + 5 =
// 25. A factor of 0 means no discount, so a plain card returns zero.
Money Generator::cardDiscount(const CardType& t, Money services, Money parts) const
{
    Money d;
    for (const auto& [sum, rate] : { std::pair { services, t.fwzk }, std::pair { parts, t.pjzk } })
        if (rate > 0 && sum > Money())
            d += sum - roundToFen(applyRate(Quantity::fromUnits(1), sum, Rate::fromRaw(rate)));
    return d;
}

// Writes one row of the card ledger with the figure before and after it. item below 0 moves money,
// otherwise item is a service index and one of its counts moves; the columns of the other kind
// stay NULL. It changes only the ledger figures, so the caller must have changed balance or counts
// itself.
bool Generator::cardRow(CardState& c, Cards::Move lb, int item, qint64 delta, Money skje, const QVariant& fkbh,
    const QVariant& ydbh, const QVariant& bz, int day, const QString& when, QString* error)
{
    if (m_cardSeqDay != day) {
        m_cardSeqDay = day;
        m_cardSeq = 0;
    }
    const QDate date = m_first.addDays(day);
    const QString number = QStringLiteral("HY_%1%2").arg(date.toString(QStringLiteral("yyyyMMdd"))).arg(++m_cardSeq, 4, 10, QLatin1Char('0'));
    const QVariant none;
    QVariantList amounts;
    if (item < 0) {
        // A payment of 200 from a card holding 530 is written as -200, 530, 330.
        const qint64 before = c.ledger;
        c.ledger += delta;
        amounts = { delta, before, c.ledger, none, none, none };
    } else {
        // Reading a service for the first time creates it with 0, which is the right starting
        // point for a card just issued.
        qint64& left = c.countsLedger[item];
        const qint64 before = left;
        left += delta;
        amounts = { none, none, none, delta, before, left };
    }
    ++m_stats->cardMovements;
    return m_insHYKLS->run({ number, c.hykh, Cards::moveCode(lb), DateText(date), when,
                               item < 0 ? QVariant() : QVariant(m_services[size_t(item)].code), amounts[0], amounts[1],
                               amounts[2], amounts[3], amounts[4], amounts[5], money(skje), fkbh, ydbh, bz },
        error);
}

// Handles the day's card sales and top-ups, before any of its orders is made, so that the orders
// can spend what was paid in. A card is looked at for the first time 20 to 60 days after its issue
// and again at like intervals.
bool Generator::cardDay(int day, QString* error)
{
    const std::array<double, 4> deskMethods { 0.30, 0.40, 0.20, 0.10 };
    const QString dateText = DateText(m_first.addDays(day));
    int second = 8 * 3600 + m_rng.below(1800);
    // Gives a new time at each call, 30 to 300 seconds after the last and held to the closing
    // time. A caller that wants several rows at one moment must keep the result.
    auto when = [&] {
        second += m_rng.range(30, 300);
        return dateText + QLatin1Char(' ') + clock(std::min(second, closing(day)));
    };
    // Money in: the bonus of the highest rule reached comes with it.
    auto valueIn = [&](CardState& c, Cards::Move move, qint64 yuan) {
        // The bonuses stand from the highest threshold down, so the first one reached is the best:
        // 2000 on the plain card brings 300, not the 100 of the lower step. In another order the
        // loop would stop too early.
        const CardType& t = m_cardTypes[size_t(c.type)];
        qint64 bonus = 0;
        for (const auto& [threshold, extra] : t.bonuses)
            if (yuan >= threshold) {
                bonus = extra;
                break;
            }
        // The receipt side shows what was paid, the balance what was credited: for 2000 with a
        // bonus of 300 the row carries 2300 as the movement and 2000 as the money.
        const Money paid = Money::fromUnits(yuan);
        const Money in = Money::fromUnits(yuan + bonus);
        c.balance += in.raw();
        return cardRow(c, move, -1, in.raw(), paid, m_methods.at(m_rng.weighted(deskMethods)), QVariant(),
            bonus ? QVariant(QStringLiteral("充%1送%2").arg(paid.toPlain(), Money::fromUnits(bonus).toPlain())) : QVariant(),
            day, when(), error);
    };
    // A count card's sale is several rows at the same time: one with the price and no movement,
    // then one for each service with its counts and no money. This way the price is recorded once,
    // however many services the card has.
    auto countsIn = [&](CardState& c, Cards::Move move) {
        const CardType& t = m_cardTypes[size_t(c.type)];
        const QString at = when();
        if (!cardRow(c, move, -1, 0, Money::fromUnits(t.price), m_methods.at(m_rng.weighted(deskMethods)), QVariant(),
                QVariant(), day, at, error))
            return false;
        for (const auto& [service, count] : t.items) {
            c.counts[service] += count;
            if (!cardRow(c, move, service, count, Money(), QVariant(), QVariant(), QVariant(), day, at, error))
                return false;
        }
        // Valid from today, or from the end of a validity not used up yet.
        const QDate today = m_first.addDays(day);
        // A card valid until 1 May that is renewed on 20 April for 365 days runs to 1 May of the
        // next year, so the days left are not lost. A new or expired card counts from today.
        c.yxq = (c.yxq.isValid() && c.yxq > today ? c.yxq : today).addDays(t.days);
        return true;
    };
    if (auto it = m_cardIssues.find(day); it != m_cardIssues.end()) {
        for (int index : it->second) {
            CardState& c = m_cards[size_t(index)];
            const CardType& t = m_cardTypes[size_t(c.type)];
            // The card type with index 1 starts at 3000, its lowest bonus step: the draw is then
            // from one value and 3 is added to its index. The other stored-value type takes any of
            // the four amounts.
            if (!(t.value ? valueIn(c, Cards::Move::Issue, std::array<qint64, 4> { 500, 1000, 2000, 3000 }[size_t(m_rng.below(c.type == 1 ? 1 : 4)) + (c.type == 1 ? 3 : 0)])
                          : countsIn(c, Cards::Move::Issue)))
                return false;
            m_cardChecks[day + m_rng.range(20, 60)].push_back(index);
        }
    }
    // Cards running low are topped up when their holder comes by.
    if (auto it = m_cardChecks.find(day); it != m_cardChecks.end()) {
        // The list is moved out before its entry is erased, because the loop adds entries to the
        // same map. They are at least 20 days ahead, so none can be for today.
        const std::vector<int> due = std::move(it->second);
        m_cardChecks.erase(it);
        for (int index : due) {
            CardState& c = m_cards[size_t(index)];
            const CardType& t = m_cardTypes[size_t(c.type)];
            bool ok = true;
            // Judged by balance, which already leaves out money planned to be spent. Under 300
            // yuan most holders top up; a count card is bought again only when all its counts are
            // used up.
            if (t.value && c.balance < 300 * Money::Scale && m_rng.chance(0.8))
                ok = valueIn(c, Cards::Move::TopUp, c.type == 1 ? 3000 : std::array<qint64, 2> { 1000, 2000 }[size_t(m_rng.below(2))]);
            else if (!t.value && std::all_of(c.counts.begin(), c.counts.end(), [](const auto& e) { return e.second == 0; })
                && m_rng.chance(0.6))
                ok = countsIn(c, Cards::Move::TopUp);
            if (!ok)
                return false;
            // Set again whether or not the holder paid in, so the card goes on being looked at.
            // Entries past the last day are simply not reached.
            m_cardChecks[day + m_rng.range(20, 60)].push_back(index);
        }
    }
    return true;
}

// Writes what depends on the whole history: the cards' final state, the sign-in log and the
// reminder calls. It must run after orders(), which fills the card ledgers and sets m_days and
// m_first.
bool Generator::finishShop(QSqlDatabase db, QString* error)
{
    // The cards as their ledgers leave them; now and then one was reported lost.
    Inserter insHYK(db,
        QStringLiteral("INSERT INTO HYK (HYKH, KHBH, KLXBH, YE, YXQ, ZT, FKRQ, YKH, BZ) VALUES (?, ?, ?, ?, ?, ?, ?, '', ?)"));
    Inserter insHYKCS(db, QStringLiteral("INSERT INTO HYKCS (HYKH, XMBH, SYCS) VALUES (?, ?, ?)"));
    for (CardState& c : m_cards) {
        if (c.issueDay >= m_days)
            continue; // not issued yet
        if (m_rng.chance(0.02))
            c.zt = Cards::StatusLost;
        // The stored balance is the ledger's last figure, so a card row agrees with the rows in
        // its ledger. The validity is set only for count cards.
        if (!insHYK.run({ c.hykh, code5(c.customer + 1), m_cardTypes[size_t(c.type)].code, c.ledger,
                            c.yxq.isValid() ? QVariant(DateText(c.yxq)) : QVariant(), c.zt,
                            DateText(m_first.addDays(c.issueDay)), QVariant() },
                error))
            return false;
        ++m_stats->cards;
        // Services whose counts are used up are written too, with 0 left.
        for (const auto& [service, left] : c.countsLedger)
            if (!insHYKCS.run({ c.hykh, m_services[size_t(service)].code, left }, error))
                return false;
    }

    // The users' sign-ins, day by day: the owner most days, one of the front desk every day, the
    // technicians now and then, now and then a mistyped password first.
    Inserter insRZ(db, QStringLiteral("INSERT INTO RZ (RZSJ, YHMC, CZ, DX, NR, JYM) VALUES (?, ?, ?, ?, ?, ?)"));
    // Each row carries the log's chain, as the program writes it.
    QString chain;
    // Each hash covers the one before it and this row's fields, so the rows have to be written in
    // their final order and none left out. Empty text is hashed as empty but stored as NULL.
    auto logRow = [&](const QString& at, const QString& who, const QString& op, const QString& what, const QString& text) {
        chain = Store::chainHash(chain, { at, who, op, what, text });
        return insRZ.run({ at, who, op, what, text.isEmpty() ? QVariant() : QVariant(text), chain }, error);
    };
    for (int day = 0; day < m_days; ++day) {
        const QString date = DateText(m_first.addDays(day));
        std::vector<std::pair<int, size_t>> in; // second, user
        // One of the two front-desk users signs in each day between 7:30 and 8:00, before the
        // first possible order at 8:00.
        in.push_back({ 7 * 3600 + 1800 + m_rng.below(1800), size_t(1 + m_rng.below(2)) });
        if (m_rng.chance(0.8))
            in.push_back({ 8 * 3600 + m_rng.below(7200), 0 });
        for (size_t u = 3; u <= 4; ++u)
            if (m_rng.chance(0.3))
                in.push_back({ 8 * 3600 + m_rng.below(3600), u });
        // The day's entries in the order they happened.
        struct Entry {
            int second;
            size_t user;
            int kind; // 0 a mistyped password, 1 signed in, 2 signed out
        };
        std::vector<Entry> entries;
        for (const auto& [second, u] : in) {
            // The failed try is dated 20 seconds before the sign-in, by the same user.
            if (m_rng.chance(0.01))
                entries.push_back({ second - 20, u, 0 });
            entries.push_back({ second, u, 1 });
            // The time of leaving, between 19:10 and 19:40, is drawn on the last day too although
            // it is not used there; leaving out the draw would shift the random sequence that
            // follows.
            const int out = 19 * 3600 + 600 + m_rng.below(1800);
            if (day < m_days - 1) // on the last day they are still signed in
                entries.push_back({ out, u, 2 });
        }
        // The users were added one after another, so their entries overlap in time. The chain
        // needs them sorted, and a stable sort keeps entries of the same second in the order they
        // were added.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.second < b.second; });
        for (const Entry& e : entries) {
            const User& user = m_users[e.user];
            const QString at = date + QLatin1Char(' ') + clock(e.second);
            const bool ok = e.kind == 0
                ? logRow(at, user.name, QString::fromUtf8(Audit::SignInFailed), user.name, u8("密码错误（连续第1次）"))
                : e.kind == 1 ? logRow(at, user.name, QString::fromUtf8(Audit::SignIn), user.name, user.role)
                              : logRow(at, user.name, QString::fromUtf8(Audit::SignOut), user.name, QString());
            if (!ok)
                return false;
            // The comparison adds 1 for a sign-in and 0 for a mistyped password or a sign-out.
            m_stats->signIns += e.kind == 1;
        }
    }

    // Reminder calls of the last weeks about the vehicles due around the last day.
    QSqlQuery due(db);
    if (!due.prepare(QStringLiteral("SELECT CLBH, KHBH, XCBY, NJSJ, CXDQ FROM CL ORDER BY ID"))) {
        *error = due.lastError().text();
        return false;
    }
    if (!due.exec()) {
        *error = due.lastError().text();
        return false;
    }
    struct Call {
        QString clbh, khbh, dqrq;
        int dayBack;
    };
    std::vector<Call> calls;
    // The dates are compared as text, which works because year, month and day stand in that order
    // with fixed widths.
    const QString from = DateText(m_last.addDays(-30));
    const QString to = DateText(m_last.addDays(30));
    while (due.next()) {
        QString latest;
        // Columns 2 to 4 are the three due dates. The call is about the latest one inside the
        // window of 30 days either side of the closing date; a vehicle with none in it gets no
        // call.
        for (int i = 2; i <= 4; ++i) {
            const QString d = due.value(i).toString();
            if (!d.isEmpty() && d >= from && d <= to && d > latest)
                latest = d;
        }
        if (!latest.isEmpty() && m_rng.chance(0.4))
            calls.push_back({ due.value(0).toString(), due.value(1).toString(), latest, m_rng.range(0, 14) });
    }
    // The calls are gathered in memory first and the query is closed, so nothing is being read
    // when the inserts begin.
    due.finish();
    // Most days back first, so the calls are written from the oldest to the newest. Calls of the
    // same day keep the order of the vehicles.
    std::stable_sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.dayBack > b.dayBack; });
    Inserter insTX(db, QStringLiteral("INSERT INTO TXJL (CLBH, KHBH, LXSJ, DQRQ, NR, JG, BZ) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    const QStringList results = { u8("已联系"), u8("已预约"), u8("未接通"), u8("不需要") };
    int second = 0;
    int lastBack = -1;
    for (const Call& call : calls) {
        // Each day's calls start from 9:00 and follow each other by one to ten minutes. Without
        // the restart the clock would run on from one day into the next.
        if (call.dayBack != lastBack) {
            lastBack = call.dayBack;
            second = 9 * 3600;
        }
        second += m_rng.range(60, 600);
        const QString when = DateText(m_last.addDays(-call.dayBack)) + QLatin1Char(' ') + clock(std::min(second, closing(m_days - 1 - call.dayBack)));
        if (!insTX.run({ call.clbh, call.khbh, when, call.dqrq, u8("电话提醒：保养、年检或车险到期"),
                           results.at(m_rng.weighted(std::array<double, 4> { 0.5, 0.25, 0.2, 0.05 })),
                           m_rng.chance(0.1) ? QVariant(u8("下周到店")) : QVariant() },
                error))
            return false;
        ++m_stats->contacts;
    }
    return true;
}

// Writes the receipts and card uses planned for one day. It runs after the day's orders, since
// numbers can be given in order of time only when all of the day's receipts are known. Repayments
// planned weeks before come out here as well.
bool Generator::flushReceipts(int day, QString* error)
{
    auto it = m_pending.find(day);
    if (it == m_pending.end())
        return true;
    std::vector<Receipt>& list = it->second;
    // By time, and by the order of planning within the same second, so document numbers rise with
    // the clock and the result does not depend on how the sort treats equals.
    std::sort(list.begin(), list.end(), [](const Receipt& a, const Receipt& b) {
        return a.second != b.second ? a.second < b.second : a.order < b.order;
    });
    const QDate date = m_first.addDays(day);
    const QString dateText = DateText(date);
    const QString ymd = date.toString(QStringLiteral("yyyyMMdd"));
    // Collections and repayments have separate numbers for the day, under the heads SK and HK.
    int seq[2] = { 0, 0 };
    for (const Receipt& r : list) {
        // Using a count card brings no money, so it makes a ledger row and takes no receipt
        // number.
        if (r.redeemed >= 0) {
            // A count-card line of an order, saved at the order's time.
            if (!cardRow(m_cards[size_t(r.card)], Cards::Move::Redemption, r.redeemed, -1, Money(), QVariant(), r.zdbh,
                    QVariant(), day, dateText + QLatin1Char(' ') + clock(r.second), error))
                return false;
            continue;
        }
        // One receipt per method of the payment, each naming the first as its group, the debt after each part.
        std::vector<std::pair<int, Money>> parts { { r.method, r.sk } };
        // sk is the whole payment, so what the further methods pay is taken off the first part:
        // 500 with 150 by a second method becomes 350 and 150.
        for (const auto& [method, part] : r.more) {
            parts.front().second -= part;
            parts.push_back({ method, part });
        }
        QString number, group;
        // The debt before this payment, lowered part by part. For 600 due and 500 paid as 350 and
        // 150 the receipts show 250 and then 100 still owed. A repayment keeps its planned figure
        // instead, since that also allows for a write-off.
        Money owed = r.sk + r.qk;
        // Taken by one of the front desk's signed-in users, as the program names whoever took the money.
        if (m_cashiers.empty())
            for (const User& u : m_users)
                if (u.enabled && u.role == Rights::roleName(Rights::Role::FrontDesk))
                    m_cashiers.push_back(u.name);
        // Chosen from the day and the time without a random draw, so changing the users does not
        // shift the sequence. If no front-desk user is enabled the name stays empty.
        const QString taker = m_cashiers.empty() ? QString() : m_cashiers[size_t(day + r.second) % m_cashiers.size()];
        for (size_t i = 0; i < parts.size(); ++i) {
            const auto& [method, part] = parts[i];
            number = QStringLiteral("%1_%2%3")
                         .arg(r.repayment ? QStringLiteral("HK") : QStringLiteral("SK"), ymd)
                         .arg(++seq[r.repayment ? 1 : 0], 4, 10, QLatin1Char('0'));
            // The first receipt's number marks all parts of one payment as belonging together; a
            // payment in one part names itself.
            if (i == 0)
                group = number;
            owed -= part;
            const Money qk = r.repayment ? r.qk : owed;
            const QString name = m_methodNames.at(method);
            const QString memo = r.repayment ? name + QLatin1Char(':') + part.toPlain() + u8(";坏账:") + r.hz.toPlain()
                                             : name + QLatin1Char(':') + part.toPlain() + u8(";欠款:") + qk.toPlain();
            // Cash handed over is noted on the first part only, and the change is measured against
            // that part, not the whole payment.
            const bool cash = i == 0 && r.tendered > Money();
            if (!m_insSK->run({ number, dateText, r.zdbh, money(part), money(qk), r.repayment ? money(r.hz) : QVariant(),
                                  m_methods.at(method), r.repayment ? ReceiptKind::Repayment : ReceiptKind::Collection,
                                  dateText + QLatin1Char(' ') + clock(r.second), taker, memo, group,
                                  cash ? money(r.tendered) : QVariant(), cash ? money(r.tendered - part) : QVariant() },
                    error))
                return false;
            // Counts all parts but the last, which is counted after the loop together with
            // payments in one part.
            if (i + 1 < parts.size())
                ++m_stats->receipts;
        }
        ++m_stats->receipts;
        // A card payment has no further methods, so number is its one receipt and the ledger row
        // can name it. The movement is negative, as the money leaves the card.
        if (r.card >= 0
            && !cardRow(m_cards[size_t(r.card)], Cards::Move::Payment, -1, -r.sk.raw(), Money(), QVariant(), number,
                QVariant(), day, dateText + QLatin1Char(' ') + clock(r.second), error))
            return false;
    }
    m_pending.erase(it);
    return true;
}

// Plans the calendar and the cards, then goes through the days from the first to the last. It
// needs the lists from masterData and the card types from shopSetup, and ends by writing the stock
// figures. On the way the running counts in m_stats also serve as row IDs, so they must match what
// was inserted.
bool Generator::orders(QSqlDatabase db, QString* error)
{
    // Orders per day, from the newest day backwards until the total is reached.
    std::vector<int> perDay;
    // The last number drawn is cut to what is left, and the list is then turned round, so the
    // short day is the first one. For 100 orders and draws of 40, 45 and 38 the shop has days of
    // 15, 45 and 40.
    for (int left = m_o.orders; left > 0;) {
        const int n = std::min(left, m_rng.range(m_o.minPerDay, m_o.maxPerDay));
        perDay.push_back(n);
        left -= n;
    }
    std::reverse(perDay.begin(), perDay.end());
    const int days = int(perDay.size());
    // The last day counts as well, so three days reach back two from the closing date. The guard
    // keeps a shop without orders from starting after it ends.
    m_first = m_last.addDays(-(std::max(days, 1) - 1));
    m_stats->firstDay = m_first;
    m_stats->lastDay = m_last;
    m_days = days;

    // Member cards: a regular customer in thirty holds one, issued on some day of the shop's years.
    m_cardOf.assign(size_t(m_o.customers), -1);
    if (!m_vehicleOwner.empty() && m_cardTypes.size() >= 4) {
        // 3000 customers give 100 cards. A smaller shop gets at least 20, but not more than half
        // its customers: 30 customers give 15.
        const int wanted = std::min(m_o.customers / 2, std::max(20, m_o.customers / 30));
        std::vector<std::pair<int, int>> plan; // issue day, customer
        // The skewed draw meets the same regular customers again and again, so the number of tries
        // is bounded; the shop may then end up with fewer cards than wanted.
        for (int tries = 0; int(plan.size()) < wanted && tries < wanted * 20; ++tries) {
            const int customer = m_vehicleOwner[size_t(m_rng.skewed(int(m_vehicleOwner.size()), 1.3))];
            if (m_cardOf[size_t(customer)] >= 0)
                continue;
            // For now this only marks the customer as taken. The real card index follows once the
            // plan is sorted.
            m_cardOf[size_t(customer)] = 0;
            plan.push_back({ m_rng.below(days), customer });
        }
        std::stable_sort(plan.begin(), plan.end());
        for (const auto& [issueDay, customer] : plan) {
            const int index = int(m_cards.size());
            CardState c;
            c.hykh = QString::number(10000001 + index); // numbered in the order they were issued
            c.customer = customer;
            c.type = m_rng.weighted(std::array<double, 4> { 0.55, 0.15, 0.20, 0.10 });
            c.issueDay = issueDay;
            m_cards.push_back(c);
            // The cards are numbered by issue date, so the index is known only here. From now on
            // m_cards does not grow, which lets the orders below hold a pointer into it.
            m_cardOf[size_t(customer)] = index;
            m_cardIssues[issueDay].push_back(index);
        }
    }
    m_insHYKLS.emplace(db,
        QStringLiteral("INSERT INTO HYKLS (LSBH, HYKH, LB, LSRQ, LSSJ, XMBH, JE, QYE, HYE, CS, QCS, HCS, SKJE, FKBH, "
                       "YDBH, BZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Inserter insWXLJS(db, QStringLiteral("INSERT INTO WXLJS (ZDBH, WXLID, YGBH, FE) VALUES (?, ?, ?, ?)"));

    Inserter insWX(db,
        QStringLiteral("INSERT INTO WX (ZDBH, ZDSJ, ZDRQ, KHBH, CLBH, BZ, HJJE, YSJE, YHJE, SSJE, QKJE, "
                       "HZJE, SKZT, GZZT, GZMS, YJJC, DLBZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The workshop: the newest cars are still in the shop, spread over the floor's statuses with their
    // moves and clocked time; every earlier car has been delivered.
    Inserter insGZZTLS(db, QStringLiteral("INSERT INTO GZZTLS (ZDBH, QZT, GZZT, BDSJ, YHMC, BZ) VALUES (?, ?, ?, ?, ?, ?)"));
    Inserter insBGJL(db, QStringLiteral("INSERT INTO BGJL (YGBH, ZDBH, WXLID, KSSJ, JSSJ, SC) VALUES (?, ?, ?, ?, ?, ?)"));
    // The newest 60 orders, or all of them in a smaller shop, are still being worked on.
    const int inShop = std::min(60, m_o.orders);
    const char* const floor[] = { "接车", "派工", "维修中", "待料", "质检", "完工" };
    const char* const complaints[] = { "保养", "刹车异响", "空调不制冷", "发动机故障灯亮", "方向跑偏", "更换轮胎",
        "漏机油", "打不着火" };
    const char* const awaited[] = { "刹车片", "空调压缩机", "原厂滤芯", "轮胎" };
    Inserter insWXL(db,
        QStringLiteral(
            "INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, ZKL, FWRY, BZ, CBJ, HYKH) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!stockTables(db, error))
        return false;
    m_insSK.emplace(db,
        QStringLiteral("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, HZ, FKBH, SKLB, SKSJ, SKRBH, BZ, SKPC, SYJE, ZLJE) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const qint64 yuan = Money::Scale;
    const std::array<double, 8> lineWeights { 0.20, 0.26, 0.22, 0.13, 0.08, 0.055, 0.035, 0.02 };
    const std::array<double, 4> methodWeights { 0.30, 0.40, 0.20, 0.10 };
    const std::array<double, 4> repaymentWeights { 0.35, 0.35, 0.20, 0.10 };
    // Raw Rate factors for a discounted line: 95, 90, 88, 85 and 80 percent of the price.
    const qint64 rates[] = { 950'000'000'000'000LL, 900'000'000'000'000LL, 880'000'000'000'000LL, 850'000'000'000'000LL,
        800'000'000'000'000LL };
    const int vehicles = int(m_vehicleOwner.size());
    // Indexed by skzt: 0 nothing collected, 1 something still owed, 2 settled.
    const QString status[] = { OrderStatus::Uncollected, OrderStatus::Owing, OrderStatus::Paid };

    for (int day = 0; day < days; ++day) {
        // A day runs in a fixed order: cards are sold and topped up, orders are made and take
        // parts, receipts are written, then the evening's purchases follow. Orders need the card
        // money, and the receipts need all orders of the day.
        if (!cardDay(day, error))
            return false;
        const QDate date = m_first.addDays(day);
        const QString dateText = DateText(date);
        const QString head = QStringLiteral("WX_") + date.toString(QStringLiteral("yyyyMMdd"));
        const int n = perDay[size_t(day)];
        std::vector<int> seconds(static_cast<size_t>(n));
        for (int& s : seconds)
            s = m_rng.range(8 * 3600, std::min(19 * 3600, closing(day)));
        // Sorted before the orders are numbered, so a higher number is a later order and stock
        // movements follow the clock.
        std::sort(seconds.begin(), seconds.end());

        for (int k = 0; k < n; ++k) {
            const QString zdbh = head + QStringLiteral("%1").arg(k + 1, 4, 10, QLatin1Char('0'));
            // Who: a vehicle and its owner; regulars come more often.
            QVariant khbh, clbh;
            int customer = 0;
            if (vehicles > 0 && m_rng.chance(0.97)) {
                // Low indexes come up more often, so the vehicles written first are the regulars.
                // Three orders in a hundred name a customer and no vehicle.
                const int v = m_rng.skewed(vehicles, 1.3);
                customer = m_vehicleOwner[size_t(v)];
                clbh = code5(v + 1);
            } else {
                customer = m_rng.below(std::max(m_o.customers, 1));
            }
            khbh = code5(customer + 1);
            const int cardIndex = customer < int(m_cardOf.size()) ? m_cardOf[size_t(customer)] : -1;
            // A card that is issued on a later day is not offered yet. The index is kept as well,
            // because planned receipts refer to the card by it.
            CardState* card = cardIndex >= 0 && m_cards[size_t(cardIndex)].issueDay <= day ? &m_cards[size_t(cardIndex)] : nullptr;

            // Lines.
            const int lineCount = 1 + m_rng.weighted(lineWeights);
            Money total;
            struct Line {
                const Item* item;
                Quantity sl;
                Money dj;
                Money je;
                QVariant zkl;
                QVariant hykh;
            };
            Money services, parts;
            std::array<Line, 8> lines;
            for (int l = 0; l < lineCount; ++l) {
                const bool service = m_services.empty() || (!m_parts.empty() && m_rng.chance(0.4));
                const std::vector<Item>& pool = service ? m_services : m_parts;
                // The power of 2 makes early items popular: a draw of 0.5 gives 0.25, so half the
                // lines come from the first quarter of the list. stockTables keeps larger stocks
                // of those parts.
                const Item& item = pool[size_t(m_rng.skewed(int(pool.size()), 2.0))];
                Quantity sl = Quantity::fromUnits(1);
                if (item.litres)
                    sl = Quantity::fromUnits(4); // 升
                else if (!service)
                    sl = Quantity::fromUnits(std::array<qint64, 3> { 1, 2,
                        4 }[size_t(m_rng.weighted(std::array<double, 3> { 0.8, 0.12, 0.08 }))]);
                Money dj = Money::fromUnits(item.price);
                if (m_rng.chance(0.15)) {
                    // A price agreed at the counter, to half a yuan.
                    const qint64 halves = std::max<qint64>(1, qint64(item.price * 2 * (0.85 + 0.25 * m_rng.unit())));
                    // Counted in half yuan: a price of 100 with the factor 0.975 is 195 halves, so
                    // 97.50. The factor runs from 0.85 up to 1.10 and at least one half is
                    // charged.
                    dj = Money::fromRaw(halves * yuan / 2);
                }
                Line& line = lines[size_t(l)];
                line.item = &item;
                line.sl = sl;
                line.dj = dj;
                if (m_rng.chance(0.1)) {
                    // The amount holds the discount already and the rate is stored beside it; the
                    // unit price stays as agreed.
                    const Rate rate = Rate::fromRaw(pick(m_rng, rates));
                    line.je = applyRate(sl, dj, rate);
                    line.zkl = rate.toVariant();
                } else {
                    line.je = lineAmount(sl, dj);
                    line.zkl = QVariant();
                }
                line.hykh = QVariant();
                total += line.je;
                (service ? services : parts) += line.je;
            }
            // A count card's service on the order, at no charge: one of its counts is used.
            int lines_ = lineCount;
            // The extra line needs room among the eight, a card still valid today and a count
            // left. It is not added to the total, since the service was paid for with the card.
            if (card && !m_cardTypes[size_t(card->type)].value && lines_ < 8 && card->yxq >= date && m_rng.chance(0.5)) {
                // Takes the first service with a count left, in order of its index, and then
                // stops. The count goes down now so that a later order cannot use it again; the
                // ledger follows in flushReceipts.
                for (auto& [service, left] : card->counts)
                    if (left > 0) {
                        --left;
                        Line& line = lines[size_t(lines_++)];
                        line = { &m_services[size_t(service)], Quantity::fromUnits(1), Money(), Money(), QVariant(),
                            QVariant(card->hykh) };
                        // Dated at the order's own second, so it comes before the collection,
                        // which is at least 20 minutes later unless closing time cuts it short.
                        Receipt use { seconds[size_t(k)], m_scheduled++, false, zdbh, Money(), Money(), Money(), 0 };
                        use.card = cardIndex;
                        use.redeemed = service;
                        m_pending[day].push_back(use);
                        break;
                    }
            }

            // Collection, then repayments and write-offs, as far as they happened by the last day.
            QVariant ysje, yhje, ssje, qkje, hzje;
            int skzt = 0;
            // One draw decides the fate of the bill: below 0.10 nothing is collected, from 0.10 to
            // 0.80 it is paid in full, and from 0.80 on only a part is paid.
            const double r = m_rng.unit();
            const int collectDay = day + (m_rng.chance(0.85) ? 0 : m_rng.range(1, 3));
            // A collection that would fall after the last day has not happened: the amounts stay
            // NULL and the order counts as uncollected.
            if (r >= 0.10 && collectDay < days) {
                Money discount;
                // For a total of 1234 the first case drops 4 and leaves 1230, the second takes
                // five percent, 61.70, cut to 61. An order of 10 or less falls through to the
                // second case, where five percent comes to less than a yuan and so to nothing.
                const double d = m_rng.unit();
                if (d < 0.30 && total.raw() > 10 * yuan)
                    discount = Money::fromRaw(total.raw() % (10 * yuan)); // the odd amount dropped
                else if (d < 0.45)
                    discount = Money::fromUnits(total.raw() * 5 / 100 / yuan); // five percent, whole yuan
                if (discount >= total)
                    discount = Money();
                Money receivable = total - discount;
                Money received = receivable;
                // A part payment is under nine tenths of the amount and cut to whole tens: 1234 *
                // 0.45 is 555.30, so 550 is paid and 684 owed. It can come out as 0, which leaves
                // the whole amount owed.
                if (r >= 0.80) {
                    const qint64 tens = qint64(receivable.raw() * (0.9 * m_rng.unit())) / (10 * yuan);
                    received = Money::fromRaw(tens * 10 * yuan);
                    if (received >= receivable)
                        received = Money();
                }
                int method = m_rng.weighted(methodWeights);
                // Paid in full from a stored-value card, whose discount then stands for the shop's.
                int paidBy = -1;
                if (card && m_cardTypes[size_t(card->type)].value && r < 0.80 && collectDay == day && m_cardMethod >= 0
                    && m_rng.chance(0.7)) {
                    // The card's own discount replaces the one drawn above. The card pays all or
                    // nothing: if its balance does not cover the amount, the order keeps the
                    // shop's discount and the method drawn.
                    const Money byCard = total - cardDiscount(m_cardTypes[size_t(card->type)], services, parts);
                    if (byCard > Money() && card->balance >= byCard.raw()) {
                        // Taken off at once, ahead of the ledger row, so the balance is right for
                        // the next order today.
                        card->balance -= byCard.raw();
                        discount = total - byCard;
                        receivable = byCard;
                        received = byCard;
                        method = m_cardMethod;
                        paidBy = cardIndex;
                    }
                }
                Money debt = receivable - received;
                Money written;
                bool anyRepayment = false;
                // On the same day the customer pays 20 minutes to three hours after the order, but
                // not past closing time; on a later day at any time in opening hours.
                int second = collectDay == day
                    ? std::min(seconds[size_t(k)] + m_rng.range(20 * 60, 180 * 60), closing(collectDay))
                    : m_rng.range(8 * 3600, std::min(19 * 3600, closing(collectDay)));
                Receipt collection { second, m_scheduled++, false, zdbh, received, debt, Money(), method };
                collection.card = paidBy;
                // One payment in a few by two or three methods, each part its own receipt; cash handed over
                // in whole hundreds when cash comes first.
                if (paidBy < 0 && received > Money::fromUnits(100) && m_rng.chance(0.06)) {
                    Money rest = received;
                    const int parts = m_rng.chance(0.25) ? 2 : 1;
                    for (int i = 0; i < parts; ++i) {
                        int other = m_rng.weighted(methodWeights);
                        // A method that repeats the first one or an earlier part is skipped, so
                        // there may be fewer parts than planned and two receipts of one payment do
                        // not share a method.
                        if (other == method || (!collection.more.empty() && other == collection.more.front().first))
                            continue;
                        // Between 20 and 59 percent of what is left for the first method, cut to
                        // whole yuan: 25 percent of 600 is 150, leaving 450.
                        const Money part = Money::fromUnits(rest.raw() * (20 + m_rng.below(40)) / 100 / yuan);
                        if (part.isZero() || part >= rest)
                            continue;
                        rest -= part;
                        collection.more.push_back({ other, part });
                    }
                }
                if (method == 0 && paidBy < 0 && m_rng.chance(0.5)) {
                    // Only the first part is cash here, so the other parts come off before
                    // rounding. 350 is handed over as 400 and exactly 400 stays 400.
                    Money cash = received;
                    for (const auto& [m, part] : collection.more)
                        cash -= part;
                    const qint64 hundred = 100 * yuan;
                    collection.tendered = Money::fromRaw((cash.raw() + hundred - 1) / hundred * hundred);
                }
                m_pending[collectDay].push_back(collection);

                const int repayments = debt.isZero() ? 0 : m_rng.weighted(repaymentWeights);
                int when = collectDay;
                for (int i = 0; i < repayments && !debt.isZero(); ++i) {
                    when += m_rng.range(7, 90);
                    // The last day cuts the story off: this repayment and those after it have not
                    // happened, and the debt stays open.
                    if (when >= days)
                        break;
                    Money paid, off;
                    const bool lastOne = i == repayments - 1;
                    const double o = m_rng.unit();
                    if (lastOne && o < 0.45) {
                        paid = debt;
                    } else {
                        // Between 20 and 60 percent of the debt in whole yuan. If that is nothing,
                        // or all of it, the debt is paid in full, so no repayment is zero.
                        paid = Money::fromUnits(qint64(debt.toDouble() * (0.2 + 0.4 * m_rng.unit())));
                        if (paid.isZero() || paid >= debt)
                            paid = debt;
                        else if (lastOne && o < 0.70)
                            off = debt - paid; // the rest will never come: written off
                    }
                    // Both parts leave the debt: 400 owed, 150 paid and 250 written off make 0,
                    // and the order then counts as settled. The receipt planned below carries the
                    // debt after this step.
                    debt -= paid + off;
                    received += paid;
                    written += off;
                    anyRepayment = true;
                    m_pending[when].push_back({ m_rng.range(8 * 3600, std::min(19 * 3600, closing(when))), m_scheduled++,
                        true, zdbh, paid, debt, off, m_rng.weighted(methodWeights) });
                }
                ysje = money(receivable);
                yhje = money(discount);
                ssje = money(received);
                qkje = money(debt);
                // NULL until there has been a repayment; with repayments but no write-off it is 0.
                hzje = anyRepayment ? money(written) : QVariant();
                skzt = debt.isZero() ? 2 : 1;
            }

            const QVariant note = m_rng.chance(0.04) ? QVariant(u8(pick(m_rng, kOrderNotes))) : QVariant();
            // m_stats->orders is raised after an order is written, so the newest order has 0 here,
            // the one before it 1. With 60 cars in the shop the remainder by 6 spreads them
            // evenly, ten to each status.
            const int fromNewest = m_o.orders - 1 - m_stats->orders;
            const bool stillIn = fromNewest < inShop;
            const QString gzzt = stillIn ? u8(floor[fromNewest % 6]) : QStringLiteral("交车");
            const QVariant gzms = stillIn || m_rng.chance(0.3) ? QVariant(u8(complaints[m_rng.below(8)])) : QVariant();
            // Promised for the evening; one car in five is promised for the noon that has passed.
            const QVariant yjjc = stillIn
                ? QVariant(dateText + (fromNewest % 5 == 4 ? QStringLiteral(" 12:00:00") : QStringLiteral(" 18:00:00")))
                : QVariant();
            const QVariant dlbz = gzzt == QStringLiteral("待料") ? QVariant(u8(awaited[m_rng.below(4)])) : QVariant();
            if (!insWX.run({ zdbh, dateText + QLatin1Char(' ') + clock(seconds[size_t(k)]), dateText, khbh, clbh, note,
                               money(total), ysje, yhje, ssje, qkje, hzje, status[skzt], gzzt, gzms, yjjc, dlbz },
                    error))
                return false;
            if (stillIn) {
                const QString in = dateText + QLatin1Char(' ') + clock(seconds[size_t(k)]);
                const QString front = QStringLiteral("前台");
                // The history starts with the car's arrival, which has no status before it. A car
                // further on gets one move straight to its present status half an hour later, so
                // the last row agrees with the order.
                if (!insGZZTLS.run({ zdbh, QVariant(), u8("接车"), in, front, QVariant() }, error))
                    return false;
                if (gzzt != u8("接车")
                    && !insGZZTLS.run({ zdbh, u8("接车"), gzzt, dateText + QLatin1Char(' ')
                                              + clock(std::min(seconds[size_t(k)] + 1800, closing(day))),
                                          front, dlbz },
                        error))
                    return false;
                // The cars past the work have an hour on the clock of their first line's technician.
                if (gzzt == u8("质检") || gzzt == u8("完工")) {
                    // Work starts 40 minutes after arrival, or earlier if an hour would not fit
                    // before closing, but not before the car came. For an order at 17:30 on the
                    // last day it starts at 17:30 and ends at 18:00, half an hour.
                    const int start
                        = std::min(seconds[size_t(k)] + 2400, std::max(seconds[size_t(k)], closing(day) - 3600));
                    const int end = std::min(start + 3600, closing(day));
                    // The lines of this order are written further down and numbered from 1 over
                    // the whole file, so the count so far plus one is the ID its first line will
                    // get.
                    if (!insBGJL.run({ m_technicians.at(fromNewest % m_technicians.size()), zdbh, m_stats->lines + 1,
                                         dateText + QLatin1Char(' ') + clock(start),
                                         dateText + QLatin1Char(' ') + clock(end), end - start },
                            error))
                        return false;
                }
            }
            const qint64 orderId = m_stats->orders + 1; // the rows of a new file are numbered from 1
            const QString when = dateText + QLatin1Char(' ') + clock(seconds[size_t(k)]);
            for (int l = 0; l < lines_; ++l) {
                const Line& line = lines[size_t(l)];
                const qint64 lineId = m_stats->lines + l + 1; // as the orders' IDs, from 1
                // A part leaves the shelf with the order and keeps its cost at that moment.
                QVariant cost;
                // Tells a part from a service by which list the pointer lies in, as a line keeps
                // nothing else to show it.
                const bool isPart = !m_parts.empty() && line.item >= m_parts.data()
                    && line.item < m_parts.data() + m_parts.size();
                if (isPart) {
                    Money at;
                    // The item's offset in m_parts is the index used by the stock vectors. The
                    // cost comes back as the average at that moment, so later purchases do not
                    // change the line.
                    if (!issue(int(line.item - m_parts.data()), line.sl.raw(), zdbh, orderId, when, &at, error))
                        return false;
                    cost = money(at);
                }
                const QString fwry = m_technicians.at(m_rng.below(int(m_technicians.size())));
                if (!insWXL.run({ zdbh, line.item->code, line.sl.toVariant(), money(line.dj), money(line.je), line.zkl,
                                    fwry, m_rng.chance(0.02) ? QVariant(u8(pick(m_rng, kLineNotes))) : QVariant(), cost,
                                    line.hykh },
                        error))
                    return false;
                // Now and then two technicians share a service.
                if (!isPart && m_technicians.size() >= 2 && m_rng.chance(0.08)) {
                    QString other = fwry;
                    // Draws until another technician comes up; the check for at least two of them
                    // above is what makes this end.
                    while (other == fwry)
                        other = m_technicians.at(m_rng.below(int(m_technicians.size())));
                    // An even split or 60 to 40. The second share is what the first leaves, so the
                    // two add up to exactly one whole.
                    const qint64 first = m_rng.chance(0.5) ? Rate::Scale / 2 : Rate::Scale / 10 * 6;
                    if (!insWXLJS.run({ zdbh, lineId, fwry, first }, error)
                        || !insWXLJS.run({ zdbh, lineId, other, Rate::Scale - first }, error))
                        return false;
                    ++m_stats->shares;
                }
            }
            // Raised only after all rows of the order are in, because the IDs above are worked out
            // from the old values.
            ++m_stats->orders;
            m_stats->lines += lines_;
        }
        if (!flushReceipts(day, error) || !endOfDay(day, error))
            return false;
        if (day % 365 == 364)
            say(QStringLiteral("%1 orders up to %2").arg(m_stats->orders).arg(dateText));
    }
    m_pending.clear(); // anything later than the last day has not happened yet
    m_payments.clear();
    say(QStringLiteral("%1 orders, %2 lines, %3 receipts, %4 purchases, %5 stock movements")
            .arg(m_stats->orders)
            .arg(m_stats->lines)
            .arg(m_stats->receipts)
            .arg(m_stats->purchases)
            .arg(m_stats->movements));
    return finishStock(db, error);
}

// Sets up the stock vectors and the statements for purchases, movements and payments, then buys
// the opening stock. It has to come after the parts are known and m_first and m_days are set, as
// the first documents are dated from them.
bool Generator::stockTables(QSqlDatabase db, QString* error)
{
    const size_t n = m_parts.size();
    m_onHand.assign(n, 0);
    m_average.assign(n, Money());
    m_safety.assign(n, 0);
    m_low.assign(n, 0);
    // The most used parts are kept in larger numbers; every part starts on the shelf.
    for (size_t i = 0; i < n; ++i) {
        // Of 400 parts the first 8 keep at least 20 pieces, those up to index 39 keep 6 and the
        // rest 2. All are put on the restock list at once, so the opening purchase covers every
        // part.
        m_safety[i] = (i < n / 50 ? 20 : i < n / 10 ? 6 : 2) * Quantity::Scale;
        m_restock.push_back(int(i));
        m_low[i] = 1;
    }
    m_insCG.emplace(db,
        QStringLiteral("INSERT INTO CG (CGBH, CGRQ, CGSJ, GYSBH, CGLX, HJJE, BZ, DDBH) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    m_insCGDD.emplace(db,
        QStringLiteral("INSERT INTO CGDD (DDBH, DDRQ, DDSJ, GYSBH, ZT, HJJE, BZ) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    m_insCGDDL.emplace(db, QStringLiteral("INSERT INTO CGDDL (DDBH, XMBH, SL, DJ, JE, BZ) VALUES (?, ?, ?, ?, ?, '')"));
    m_insCGL.emplace(db, QStringLiteral("INSERT INTO CGL (CGBH, XMBH, SL, DJ, JE, BZ) VALUES (?, ?, ?, ?, ?, ?)"));
    m_insKCLS.emplace(db,
        QStringLiteral("INSERT INTO KCLS (XMBH, LSRQ, LSSJ, LX, DJBH, DJID, SL, QCSL, QMSL, DJ) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    m_insGYFK.emplace(db,
        QStringLiteral("INSERT INTO GYFK (FKDH, FKRQ, FKSJ, GYSBH, FKJE, FKBH, BZ) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    m_insPD.emplace(db, QStringLiteral("INSERT INTO PD (PDBH, PDRQ, PDSJ, BZ) VALUES (?, ?, ?, ?)"));
    // The shop opens with its first purchase before the first order.
    return endOfDay(-1, error);
}

// The first purchase on 1 March 2021 is CG_202103010001. The count goes up when the number is
// made, so a number must be asked for once for each document.
QString Generator::docNumber(const char* prefix, int day)
{
    const QString head = QString::fromLatin1(prefix) + QLatin1Char('_')
        + m_first.addDays(day).toString(QStringLiteral("yyyyMMdd"));
    const int n = ++m_sequence[head];
    return head + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// The one place where stock changes: it updates the quantity in memory and writes the ledger row
// with the figure before and after. change is negative for what leaves the shelf. Going around it
// would break the chain from one row's end to the next row's start.
bool Generator::book(int part, Stock::Move move, qint64 change, Money unitCost, const QString& docNo, qint64 docId,
    const QString& when, QString* error)
{
    const size_t p = size_t(part);
    const qint64 before = m_onHand[p];
    // Only a purchase moves the average cost. It is worked out before the quantity changes, since
    // it weighs the old stock against the delivery.
    if (move == Stock::Move::Purchase)
        m_average[p] = Stock::movingAverage(before, m_average[p], change, unitCost);
    m_onHand[p] = before + change;
    ++m_stats->movements;
    // m_low keeps a part from being listed twice when several orders take it on one day, and keeps
    // a part on order from being listed again.
    if (m_onHand[p] < m_safety[p] && !m_low[p]) {
        m_low[p] = 1;
        m_restock.push_back(part);
    }
    return m_insKCLS->run({ m_parts[p].code, when.left(10), when, Stock::moveCode(move), docNo, docId, change, before,
                              m_onHand[p], money(unitCost) },
        error);
}

// Writes the order to the supplier at the base cost and, if it was received, the purchase that
// fulfils it. The purchase draws its own prices, so its total may differ a little from the
// order's.
bool Generator::purchaseOrder(int day, const QString& when, int supplier,
    const std::vector<std::pair<int, qint64>>& lines, bool received, QString* error)
{
    const QString no = docNumber("DD", day);
    Money total;
    for (const auto& [part, quantity] : lines)
        total += costOf(Quantity::fromRaw(quantity), m_baseCost[size_t(part)]);
    if (!m_insCGDD->run({ no, when.left(10), when, code5(supplier + 1), received ? QStringLiteral("3") : QStringLiteral("1"),
                            money(total), QVariant() },
            error))
        return false;
    for (const auto& [part, quantity] : lines) {
        const Money cost = m_baseCost[size_t(part)];
        if (!m_insCGDDL->run({ no, m_parts[size_t(part)].code, quantity, money(cost),
                                 money(costOf(Quantity::fromRaw(quantity), cost)) },
                error))
            return false;
        if (!received)
            m_low[size_t(part)] = 1; // on order: not ordered again before it comes
    }
    // An open order stops here and moves no stock; a received one passes its number on, so the
    // purchase names the order it came from.
    return !received || purchase(day, when, supplier, lines, error, no);
}

// Writes a delivery with its lines, books each part in, and plans the payment to the supplier.
// order is empty for an urgent purchase made without an order.
bool Generator::purchase(int day, const QString& when, int supplier, const std::vector<std::pair<int, qint64>>& lines,
    QString* error, const QString& order)
{
    const QString no = docNumber("CG", day);
    std::vector<Money> costs;
    Money total;
    for (const auto& [part, quantity] : lines) {
        // Prices move a little from one delivery to the next.
        const Money base = m_baseCost[size_t(part)];
        // Between 95 and 105 percent of the base cost, cut to a tenth of a yuan. The base itself
        // stays as it is, so prices do not drift over the years.
        const Money cost = Money::fromRaw(qint64(base.raw() * (0.95 + 0.1 * m_rng.unit())) / 1000 * 1000);
        costs.push_back(cost);
        total += costOf(Quantity::fromRaw(quantity), cost);
    }
    if (!m_insCG->run({ no, when.left(10), when, code5(supplier + 1), QStringLiteral("1"), money(total), QVariant(),
                          order.isEmpty() ? QVariant() : QVariant(order) },
            error))
        return false;
    // Raised right after the row is inserted, so that it equals the row's ID. The stock movements
    // store it to point back to this delivery.
    const qint64 id = ++m_cgId;
    ++m_stats->purchases;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& [part, quantity] = lines[i];
        if (!m_insCGL->run({ no, m_parts[size_t(part)].code, quantity, money(costs[i]), money(costOf(Quantity::fromRaw(quantity), costs[i])),
                               QVariant() },
                error)
            || !book(part, Stock::Move::Purchase, quantity, costs[i], no, id, when, error))
            return false;
    }
    // Now and then a part is sent back: one of the delivery, at its price.
    Money owed = total;
    if (m_rng.chance(0.01)) {
        // One piece of the first line goes back at the price just paid. The return is a document
        // of its own in the same table, so it raises m_cgId as well, and its amount comes off what
        // the supplier is owed.
        const int part = lines.front().first;
        const Money cost = costs.front();
        const QString back = docNumber("CT", day);
        if (!m_insCG->run({ back, when.left(10), when, code5(supplier + 1), QStringLiteral("2"), money(cost),
                              u8("质量问题退回"), QVariant() },
                error)
            || !m_insCGL->run({ back, m_parts[size_t(part)].code, Quantity::Scale, money(cost), money(cost), QVariant() },
                error)
            || !book(part, Stock::Move::PurchaseReturn, -Quantity::Scale, cost, back, ++m_cgId, when, error))
            return false;
        ++m_stats->purchases;
        owed -= cost;
    }
    // Paid some weeks later, if that day has come.
    m_payments[day + m_rng.range(10, 45)].push_back({ supplier, owed });
    return true;
}

// Takes a part off the shelf for an order line and returns its average cost. Buying first when the
// stock is short keeps the quantity from going below zero.
bool Generator::issue(
    int part, qint64 quantity, const QString& zdbh, qint64 orderId, const QString& when, Money* cost, QString* error)
{
    const size_t p = size_t(part);
    // With 1 on the shelf, a safety stock of 2 and 4 wanted, the safety stock rises to 4 and 4 * 2
    // + 4 - 1 = 11 are bought; after the order 8 remain, twice the new safety stock. The cap of
    // 400 stops the doubling for parts in steady demand.
    if (m_onHand[p] < quantity) {
        // Not enough on the shelf: bought on the spot, and more is kept from now on.
        m_safety[p] = std::min<qint64>(m_safety[p] * 2, 400 * Quantity::Scale);
        // The purchase needs the day as an index, while the caller has only the text, so it is
        // counted back from the date in its first ten characters.
        const int day = int(m_first.daysTo(QDate::fromString(when.left(10), Qt::ISODate)));
        if (!purchase(day, when, m_supplierOf[p], { { part, m_safety[p] * 2 + quantity - m_onHand[p] } }, error))
            return false;
    }
    *cost = m_average[p];
    // The average is read after an urgent purchase, so that purchase's price is already part of
    // the line's cost.
    return book(part, Stock::Move::OrderIssue, -quantity, m_average[p], zdbh, orderId, when, error);
}

// Closes a day: reorders what ran low, pays suppliers whose date has come and once a year counts
// the stock. Day -1 is the opening, dated 7:30 on the first day, and does only the purchase.
bool Generator::endOfDay(int day, QString* error)
{
    const int d = std::max(day, 0);
    const QString date = DateText(m_first.addDays(d));
    // What fell under its safety stock today, one delivery a supplier.
    std::map<int, std::vector<std::pair<int, qint64>>> orders;
    for (int part : m_restock) {
        const size_t p = size_t(part);
        m_low[p] = 0;
        // Checked again because an urgent purchase may have filled the shelf since the part was
        // listed. Orders go up to twice the safety stock: with 6 wanted and 5 left, 7 are bought.
        if (m_onHand[p] < m_safety[p])
            orders[m_supplierOf[p]].push_back({ part, m_safety[p] * 2 - m_onHand[p] });
    }
    m_restock.clear();
    const QString evening = date + (day < 0 ? QStringLiteral(" 07:30:00") : QStringLiteral(" 19:30:00"));
    // Ordered from the supplier and delivered the same evening, except the last days' orders: those have
    // not come yet, and the shop ends with parts under their safety stock.
    for (const auto& [supplier, lines] : orders)
        if (!purchaseOrder(d, evening, supplier, lines, day < m_days - 3, error))
            return false;
    if (day < 0)
        return true;
    // Payments due today.
    if (auto it = m_payments.find(day); it != m_payments.end()) {
        for (const Payment& pay : it->second) {
            // A return can use up all that a small delivery cost, and then there is nothing to
            // pay.
            if (pay.amount <= Money())
                continue;
            if (!m_insGYFK->run({ docNumber("FK", day), date, date + QStringLiteral(" 17:00:00"), code5(pay.supplier + 1),
                                    money(pay.amount), m_methods.value(3, m_methods.value(0)), QVariant() },
                    error))
                return false;
            ++m_stats->payments;
        }
        m_payments.erase(it);
    }
    // The yearly stocktake finds a few parts off by one.
    if (day % 365 == 364 && day < m_days - 1) { // the last day's evening has not come
        const QString no = docNumber("PD", day);
        const QString when = date + QStringLiteral(" 20:00:00");
        if (!m_insPD->run({ no, date, when, u8("年度盘点") }, error))
            return false;
        const qint64 id = ++m_pdId;
        for (size_t p = 0; p < m_parts.size(); ++p) {
            if (!m_rng.chance(0.01))
                continue;
            // A part on the shelf usually turns out one short, now and then one over. An empty
            // shelf can only gain, so the count does not make a quantity negative. The average
            // cost is left alone.
            const qint64 change = (m_onHand[p] > 0 && m_rng.chance(0.7) ? -1 : 1) * Quantity::Scale;
            if (!book(int(p), Stock::Move::Stocktake, change, m_average[p], no, id, when, error))
                return false;
        }
    }
    return true;
}

// Copies the figures kept in memory into the item rows, one update for each part instead of one
// for each movement. It runs after the last movement, so the items agree with the end of the
// ledger.
bool Generator::finishStock(QSqlDatabase db, QString* error)
{
    // Parts were written first, so a part's row is its index + 1.
    Inserter update(db, QStringLiteral("UPDATE XM SET KCSL=?, CBJ=?, AQKC=? WHERE ID=?"));
    for (size_t p = 0; p < m_parts.size(); ++p)
        if (!update.run({ m_onHand[p], money(m_average[p]), m_safety[p], qint64(p + 1) }, error))
            return false;
    return true;
}

// Builds the whole shop in an empty database that has its schema. The rows go in without indexes
// and triggers, which are put back at the end from their own definitions, all before the commit.
bool Generator::run(QSqlDatabase db, QString* error)
{
    // Set first, since masterData draws the due dates around it and orders counts back from it.
    // Without an end date it is today, so the result then depends on the day it is run.
    m_last = m_o.endDate.isValid() ? m_o.endDate : QDate::currentDate();
    // Indexes are built once after the rows are in, which is far quicker than keeping them up to date;
    // the totals the triggers keep are likewise computed once at the end.
    QStringList laterSql;
    {
        // Indexes that SQLite makes for UNIQUE and PRIMARY KEY have no SQL text and cannot be
        // dropped, so they are left out. Sorting by type puts the indexes back before the
        // triggers.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND "
                                   "sql IS NOT NULL ORDER BY type"))) {
            *error = q.lastError().text();
            return false;
        }
        QStringList drops;
        while (q.next()) {
            drops << QStringLiteral("DROP %1 %2").arg(q.value(0).toString().toUpper(), q.value(1).toString());
            laterSql << q.value(2).toString();
        }
        // The list is read to its end and closed before anything is dropped, because SQLite
        // refuses to drop an index or a trigger while a query is still reading.
        q.finish();
        for (const QString& d : drops)
            if (!exec(db, d, error))
                return false;
    }
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    // Stops at the first step that fails, with that step's error. The order is fixed: setup needs
    // the services, orders need the cards and users, and the closing state needs the finished
    // ledgers.
    bool ok = masterData(db, error) && shopSetup(db, error) && orders(db, error) && finishShop(db, error);
    if (ok) {
        say(QStringLiteral("building indexes"));
        // ok stands before the call, so after a failure the remaining statements are skipped and
        // the first error is kept.
        for (const QString& sql : laterSql)
            ok = ok && exec(db, sql, error);
        // What the triggers would have kept as the rows went in.
        ok = ok && Store::rebuildOrderTotals(db, error) && Store::rebuildReceiptTotals(db, error)
            && Store::rebuildCustomerSearch(db, error) && Store::rebuildReportTotals(db, error);
        // The same options give the same file: the database's own mark comes from the seed too.
        ok = ok && exec(db, QStringLiteral("UPDATE SSBB SET BS='%1'").arg(m_rng.next(), 16, 16, QLatin1Char('0')), error);
    }
    if (!ok) {
        // Undoes the rows but not the dropped indexes and triggers, as those went before the
        // transaction began. The file is of no use after that, and generate() deletes it.
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace

// Writes a shop to a new file at path and returns whether it is complete. stats may be null, while
// error must point to a string, since failures are written through it unchecked. progress may be
// left empty, as say() tests it first.
bool generate(const QString& path, const Options& options, Stats* stats, QString* error, const Progress& progress)
{
    // This test also protects the clean-up below, which deletes the file at path after a failure:
    // an existing database is turned away before that can happen.
    if (QFileInfo::exists(path)) {
        *error = QStringLiteral("%1 already exists; the generator only writes a new file").arg(path);
        return false;
    }
    if (options.customers > 99999 || options.vehicles > 99999 || options.employees > 99999) {
        *error = QStringLiteral("codes have five digits: at most 99999 customers, vehicles and employees");
        return false;
    }
    // Five items are the least that give a service, and one customer and one employee are needed
    // for the draws. An order number has four digits for the day, hence at most 9999 a day.
    if (options.orders < 0 || options.customers < 1 || options.items < 5 || options.employees < 1
        || options.minPerDay < 1 || options.maxPerDay < options.minPerDay || options.maxPerDay > 9999) {
        *error = QStringLiteral("invalid size");
        return false;
    }
    // Lets the rest count without asking whether the caller wants the figures. The counts have to
    // start from zero because the generator works out row IDs from them.
    Stats local;
    Stats* s = stats ? stats : &local;
    *s = Stats();
    if (!Store::openDatabase(path, error))
        return false;
    // The settings come before run() opens its transaction, since SQLite does not take a new
    // journal mode or sync level inside one. A negative cache size is in KiB, here 256 MiB.
    QSqlDatabase db = Store::connection();
    // A new file nobody else has open: no journal or syncing until it is complete.
    bool ok = exec(db, QStringLiteral("PRAGMA journal_mode=MEMORY"), error)
        && exec(db, QStringLiteral("PRAGMA synchronous=OFF"), error)
        && exec(db, QStringLiteral("PRAGMA cache_size=-262144"), error)
        && exec(db, QStringLiteral("PRAGMA temp_store=MEMORY"), error);
    if (ok) {
        // The inner scope matters: the generator's prepared statements are finalized when it ends,
        // before the journal mode is changed and the database closed.
        Generator g(options, s, progress);
        ok = g.run(db, error);
    }
    // Switched on only for a finished file; after a failure it is skipped and the file is deleted
    // anyway.
    ok = ok && exec(db, QStringLiteral("PRAGMA journal_mode=WAL"), error);
    // Closed before the deletion below, as some systems do not remove a file that is still open.
    Store::closeDatabase();
    if (!ok) {
        // Takes away the database and the files SQLite may keep beside it. A half-written file
        // left in place would make the next run with the same path stop at the check for an
        // existing file.
        for (const char* suffix : { "", "-wal", "-shm", "-journal" })
            QFile::remove(path + QLatin1String(suffix));
    }
    return ok;
}

} // namespace ShopGen
