/*
 * Turns Chinese text into the first letters of its pinyin. PinyinInitials and PinyinReadings go
 * through initialsOf, which settles a surname first, then cuts each run of Chinese characters into
 * dictionary phrases and asks ICU about characters the dictionary lacks. PinyinReadings then
 * varies that likely code with the characters' other readings. CharPinyinInitials uses ICU alone
 * and GbkPinyinInitials only the order of GBK codes, so neither looks at context. Two objects are
 * shared by all callers and built on first use: the dictionary, unchanged after loading, and the
 * ICU transliterator with its cache, guarded by a mutex.
 */
#include "core/Pinyin.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QVector>
#include <algorithm>
#include <climits>
#include <functional>
#include <QMutex>
#include <QMutexLocker>
#include <iconv.h>
#include <memory>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

namespace
{

// Goes by the Unicode script property rather than a block range, so characters of the extension
// planes count too, while Chinese punctuation does not.
bool isHan(char32_t c)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(UChar32(c), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

// One transliterator for the program (creating it takes milliseconds), and the letter of every
// character already asked for. ICU's transliterator is not safe to share between threads unguarded.
class HanInitials
{
public:
    QChar initial(char32_t c)
    {
        // Held for the whole call, because the lookup, the transliterator and the insertion all
        // touch shared state.
        QMutexLocker lock(&m_mutex);
        const auto it = m_cache.constFind(c);
        if (it != m_cache.constEnd())
            return *it;
        QChar letter;
        if (translit()) {
            icu::UnicodeString s { UChar32(c) };
            m_translit->transliterate(s);
            // The first ASCII letter of the result is the initial. When there is none the letter
            // stays null, and callers then keep the character itself.
            for (int i = 0; i < s.length(); ++i) {
                const char16_t u = s.charAt(i);
                if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) {
                    letter = QChar(u).toUpper();
                    break;
                }
            }
        }
        // A null letter is cached as well, so a character without a reading is transliterated only
        // once.
        m_cache.insert(c, letter);
        return letter;
    }

private:
    // Call only with m_mutex held, as initial does: it changes m_tried and m_translit.
    icu::Transliterator* translit()
    {
        if (!m_tried) {
            // Set before the attempt, so a failed creation is not repeated for every character.
            m_tried = true;
            UErrorCode status = U_ZERO_ERROR;
            // Latin-ASCII drops the tone marks: 绿 "lǜ" gives L.
            m_translit.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
            if (U_FAILURE(status))
                m_translit.reset();
        }
        return m_translit.get();
    }

    QMutex m_mutex;
    std::unique_ptr<icu::Transliterator> m_translit;
    bool m_tried = false;
    QHash<char32_t, QChar> m_cache;
};

// A local static is constructed once even when several threads arrive together, and not before
// somebody needs it.
HanInitials& hanInitials()
{
    static HanInitials instance;
    return instance;
}

// Surnames whose reading differs from the character's common one, as initials; compound surnames
// first. Written by hand from the readings every Chinese dictionary gives for the surname.
const struct {
    const char* surname;
    const char* initials;
} kSurnameReadings[] = {
    { "单于", "CY" }, { "尉迟", "YC" }, { "万俟", "MQ" }, { "长孙", "ZS" }, { "澹台", "TT" }, { "令狐", "LH" },
    { "曾", "Z" }, { "单", "S" }, { "解", "X" }, { "仇", "Q" }, { "区", "O" }, { "查", "Z" }, { "覃", "Q" },
    { "翟", "Z" }, { "召", "S" }, { "折", "S" }, { "乐", "Y" }, { "种", "C" }, { "秘", "B" }, { "繁", "P" },
    { "盖", "G" }, { "谌", "C" }, { "隗", "W" }, { "重", "C" }, { "藏", "Z" }, { "朝", "C" }, { "句", "G" },
    { "莘", "S" }, { "蕃", "P" }, { "员", "Y" }, { "缪", "M" }, { "沈", "S" }, { "柏", "B" }, { "朴", "P" },
    { "郇", "H" }, { "宿", "S" }, { "贾", "J" }, { "纪", "J" }, { "华", "H" }, { "任", "R" }, { "石", "S" },
    { "曲", "Q" }, { "都", "D" }, { "行", "X" }, { "车", "C" }, { "黑", "H" }, { "过", "G" }, { "能", "N" },
    { "阚", "K" }, { "颉", "X" }, { "牟", "M" }, { "尉", "W" }, { "参", "C" }, { "叶", "Y" }, { "薄", "B" },
};

// Common surnames (more than nine in ten people carry one of them), compound ones apart.
const char* const kSurnames
    = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔"
      "钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤常温康施文牛樊葛"
      "邢安齐易乔伍庞颜倪庄聂章鲁岳翟殷詹申欧耿关兰焦俞左柳甘祝包宁尚符舒阮柯纪梅童凌毕单季裴霍涂成苗谷盛曲翁冉骆蓝"
      "路游辛靳管柴蒙鲍华喻祁蒲房滕屈饶解牟艾尤阳时穆农司卓古吉缪简车项连芦麦褚娄窦戚岑景党宫费卜冷晏席卫米柏宗瞿"
      "桂全佟应臧闵苟邬边卞姬师和仇栾隋商刁沙荣巫寇桑郎甄丛仲虞敖巩明佘池查麻苑迟邝官封谈匡鞠惠荆乐冀郁胥南班储原栗"
      "燕楚鄢劳谌奚皮粟冼蔺楼盘满闻位厉伊仝区郜海阚花权强帅屠豆朴盖练廉禹井祖漆巴丰支卿国狄平计索宣晋相初门云容敬来"
      "扈晁芮都普阙浦戈伏鹿薄邸雍辜羊阿乌母裘亓修邰赫杭况那宿鲜印逯隆茹诸战慕危玉银亢嵇公哈湛宾戎勾茅利於呼居揭干但"
      "尉冶斯元束檀衣信展阴昝智幸奉植衡富尧闭由召仝汝折隗员种秘繁莘蕃郇颉";
// LooksLikePersonName tests these before the single surnames, because they allow a name of four
// characters.
const char* const kCompoundSurnames[] = { "欧阳", "司马", "上官", "诸葛", "东方", "皇甫", "尉迟", "公孙", "慕容",
    "长孙", "宇文", "司徒", "夏侯", "令狐", "澹台", "单于", "万俟", "轩辕", "南宫", "西门" };

// Words that make a customer's name a shop's or a company's, whatever its first character.
const char* const kOrganisation = "公司厂店行部站社所局院校队馆场城村镇县市省园汽车修配件中心集团科技贸易物流运输"
                                  "工程建筑装饰餐饮酒宾超商门业政府银政协会";

// Shop words the dictionary lacks or reads otherwise, checked against a well-kept pinyin library.
const struct {
    const char* phrase;
    const char* initials;
} kShopWords[] = { { "壳牌", "KP" }, { "汽修", "QX" }, { "刹车", "SC" } };

// One initial a character can have, with the highest frequency among the readings that start with
// it.
struct Reading {
    QChar initial;
    qint64 weight = 0;
};

// The phrase dictionary, read once on first use. Readings of one character are kept by initial letter
// (the search needs no more), each with its highest frequency, most frequent first.
class Dictionary
{
public:
    static Dictionary& instance()
    {
        static Dictionary d;
        return d;
    }
    bool loaded() const { return m_loaded; }
    const QString& path() const { return m_path; }
    // Length in code points of the longest phrase, which bounds the search in runInitials. It is 1
    // when no phrase was loaded, and every character is then a piece of its own.
    int longest() const { return m_longest; }
    // The initials and frequency of a phrase of two or more characters; nullptr when unknown.
    const QPair<QString, qint64>* phrase(const QString& text) const
    {
        // The pointer leads into m_phrases and stays valid because nothing is inserted after the
        // constructor.
        const auto it = m_phrases.constFind(text);
        return it == m_phrases.constEnd() ? nullptr : &it.value();
    }
    // The initials of a character's readings, most frequent first; empty when the dictionary lacks it.
    QVector<Reading> readings(char32_t c) const { return m_chars.value(c); }

private:
    Dictionary()
    {
        // The environment variable, when set and not empty, replaces the default path.
        const QByteArray override = qgetenv("VARNEL_PINYIN_DICT");
        m_path = override.isEmpty() ? QStringLiteral("/usr/share/rime-data/pinyin_simp.dict.yaml")
                                    : QString::fromLocal8Bit(override);
        QFile file(m_path);
        // Without the file the tables stay empty, the shop words included, and the initials come
        // from the surname table and ICU.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        bool body = false;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (!body) {
                // The entries begin after the YAML header, which ends at the line "...".
                body = line.startsWith("...");
                continue;
            }
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            // An entry is word, syllables and an optional weight, parted by tabs, the syllables by
            // spaces. "银行", "yin hang" and "100" give the initials YH with weight 100.
            const QList<QByteArray> parts = line.trimmed().split('\t');
            if (parts.size() < 2)
                continue;
            const QString word = QString::fromUtf8(parts.at(0));
            const QList<QByteArray> syllables = parts.at(1).split(' ');
            const QList<uint> points = word.toUcs4();
            // One syllable for each code point is required: runInitials relies on a phrase's code
            // having exactly one letter for each character.
            if (points.isEmpty() || qsizetype(points.size()) != syllables.size())
                continue;
            const qint64 weight = parts.size() > 2 ? parts.at(2).toLongLong() : 0;
            QString initials;
            // An empty syllable, left by a doubled space, is marked with ? so that the whole entry
            // is skipped below.
            for (const QByteArray& syl : syllables)
                initials += syl.isEmpty() ? QChar(u'?') : QChar(QLatin1Char(syl.at(0))).toUpper();
            if (initials.contains(QLatin1Char('?')))
                continue;
            if (points.size() == 1) {
                // Readings that share an initial are merged under the greater weight. If 行 came as
                // xing 80, hang 50 and heng 10, it would keep X 80 and H 50.
                QVector<Reading>& rs = m_chars[char32_t(points.at(0))];
                bool merged = false;
                for (Reading& r : rs)
                    if (r.initial == initials.at(0)) {
                        r.weight = qMax(r.weight, weight);
                        merged = true;
                    }
                if (!merged)
                    rs.append({ initials.at(0), weight });
                continue;
            }
            // Of several entries for the same phrase the one with the greater weight stays; at
            // equal weight, the first.
            auto it = m_phrases.find(word);
            if (it == m_phrases.end())
                m_phrases.insert(word, { initials, weight });
            else if (weight > it->second)
                *it = { initials, weight };
            m_longest = qMax(m_longest, int(points.size()));
        }
        // Added after the file so that they replace what it says about the same words.
        for (const auto& w : kShopWords) {
            m_phrases.insert(QString::fromUtf8(w.phrase), { QString::fromLatin1(w.initials), 1000000 });
            m_longest = qMax(m_longest, int(QString::fromUtf8(w.phrase).toUcs4().size()));
        }
        // Callers take the first reading as the likely one. The stable sort leaves readings of
        // equal weight in file order.
        for (QVector<Reading>& rs : m_chars)
            std::stable_sort(rs.begin(), rs.end(), [](const Reading& a, const Reading& b) { return a.weight > b.weight; });
        // Judged by single characters alone: a file that held only phrases would not count as
        // loaded.
        m_loaded = !m_chars.isEmpty();
    }

    QString m_path;
    bool m_loaded = false;
    int m_longest = 1;
    QHash<QString, QPair<QString, qint64>> m_phrases;
    QHash<char32_t, QVector<Reading>> m_chars;
};

Dictionary& dictionary()
{
    // Read once, by whichever thread asks first.
    static QMutex mutex;
    // The lock covers only the loading. The returned object is read without it, which holds only
    // while no method of Dictionary changes anything after the constructor.
    QMutexLocker lock(&mutex);
    return Dictionary::instance();
}

// The text as code points, so that a character beyond the BMP (𠮷) counts as one.
QList<uint> points(const QString& text)
{
    return text.toUcs4();
}

// `from` and `n` count code points and must lie within `p`. The cast works because uint and
// char32_t have the same width.
QString fromPoints(const QList<uint>& p, qsizetype from, qsizetype n)
{
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(p.constData() + from), n);
}

// The initials of one character: its most frequent reading, ICU's where the dictionary lacks it.
QString charInitial(const Dictionary& d, char32_t c)
{
    const QVector<Reading> rs = d.readings(c);
    if (!rs.isEmpty())
        return rs.first().initial;
    const QChar letter = hanInitials().initial(c);
    // A character without any letter stands for itself, so each character yields exactly one
    // entry.
    return letter.isNull() ? QString::fromUcs4(&c, 1) : QString(letter);
}

// Initials of a run of Chinese characters cut into phrases (the fewest pieces, then the most frequent),
// one entry a character.
QStringList runInitials(const Dictionary& d, const QList<uint>& p, qsizetype from, qsizetype to)
{
    const qsizetype n = to - from;
    struct Best {
        int pieces = INT_MAX;
        qint64 weight = 0;
        qsizetype len = 1;
        QString code;
    };
    // best[i] describes the best cut from character i to the end of the run. It is filled from the
    // end backwards, so best[i + len] is ready when a piece starting at i is tried.
    QVector<Best> best(n + 1);
    best[n].pieces = 0;
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype len = 1; len <= qMin<qsizetype>(d.longest(), n - i); ++len) {
            if (best[i + len].pieces == INT_MAX)
                continue;
            QString code;
            qint64 weight = 0;
            if (len == 1) {
                code = charInitial(d, char32_t(p.at(from + i)));
            } else {
                const auto* ph = d.phrase(fromPoints(p, from + i, len));
                if (!ph)
                    continue;
                code = ph->first;
                weight = ph->second;
            }
            const int pieces = best[i + len].pieces + 1;
            const qint64 total = best[i + len].weight + weight;
            // Say AB (weight 5) and BC (weight 9) are phrases in ABC. AB|C and A|BC both have two
            // pieces, with totals 5 and 9, so A|BC wins. Single characters add no weight. In a
            // full tie the shorter first piece stays, as lengths are tried in ascending order.
            if (pieces < best[i].pieces || (pieces == best[i].pieces && total > best[i].weight)) {
                best[i].pieces = pieces;
                best[i].weight = total;
                best[i].len = len;
                best[i].code = code;
            }
        }
    }
    QStringList out;
    for (qsizetype i = 0; i < n; i += best[i].len) {
        // A single character's entry is added whole, since it may be the character itself in two
        // UTF-16 units. A phrase's code is split into its letters.
        if (best[i].len == 1)
            out << best[i].code;
        else
            for (const QChar c : best[i].code)
                out << QString(c);
    }
    return out;
}

bool isHanPoint(uint c)
{
    return isHan(char32_t(c));
}

// How many leading characters are a surname that has a reading of its own, and its initials.
qsizetype surnameReading(const QList<uint>& p, QString* initials)
{
    // The first match wins, so 尉迟 has to stand before 尉 in the table, or its first character would
    // be taken alone.
    for (const auto& s : kSurnameReadings) {
        const QList<uint> sp = QString::fromUtf8(s.surname).toUcs4();
        if (p.size() > sp.size() && std::equal(sp.begin(), sp.end(), p.begin())) {
            *initials = QString::fromLatin1(s.initials);
            return sp.size();
        }
    }
    return 0;
}

// The initials, one entry for each character of the text.
QStringList initialsOf(const QList<uint>& p, bool person)
{
    Dictionary& d = dictionary();
    QStringList out;
    qsizetype i = 0;
    QString surname;
    // A shop named for its family (曾记车行, 单氏汽配) reads the family's name as a surname too.
    static const QString family = QStringLiteral("记氏家");
    // For 曾记车行 the second character is 记 and 曾 is a surname of one character, so the code starts
    // with Z and only 记车行 goes on to the phrases.
    if (person || (p.size() >= 3 && family.contains(QChar(char16_t(p.at(1)))) && surnameReading(p, &surname) == 1)) {
        i = surnameReading(p, &surname);
        for (const QChar c : surname)
            out << QString(c);
    }
    while (i < p.size()) {
        // Anything that is not Chinese passes unchanged and ends the run, so a phrase is not
        // matched across a digit or a Latin letter.
        if (!isHanPoint(p.at(i))) {
            out << fromPoints(p, i, 1);
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < p.size() && isHanPoint(p.at(j)))
            ++j;
        out += runInitials(d, p, i, j);
        i = j;
    }
    return out;
}

bool personName(const QString& text, PinyinName kind)
{
    // Guess lets the text decide; Person skips the test.
    return kind == PinyinName::Person || (kind == PinyinName::Guess && LooksLikePersonName(text));
}

} // namespace

QString PinyinInitials(const QString& text, PinyinName kind)
{
    return initialsOf(points(text), personName(text, kind)).join(QString());
}

// The first element is the likely code, equal to what PinyinInitials gives, and it is returned
// even when `limit` is 0 or less.
QStringList PinyinReadings(const QString& text, PinyinName kind, int limit)
{
    const bool person = personName(text, kind);
    const QList<uint> p = points(text);
    const QStringList likely = initialsOf(p, person);
    QStringList out { likely.join(QString()) };
    if (limit <= 1)
        return out;
    // Every character's readings, the one the likely code gave first: codes that change fewer and
    // less common readings come first.
    Dictionary& d = dictionary();
    QVector<QStringList> choices;
    QString surname;
    // Characters of a surname found in the table get no alternatives, as their reading is settled.
    // That holds only for persons: the 曾 of 曾记车行 is varied like the others.
    const qsizetype surnameLength = person ? surnameReading(p, &surname) : 0;
    for (qsizetype i = 0; i < p.size() && i < likely.size(); ++i) {
        QStringList options { likely.at(i) };
        if (isHanPoint(p.at(i)) && i >= surnameLength)
            for (const Reading& r : d.readings(char32_t(p.at(i))))
                if (!options.contains(QString(r.initial)))
                    options << QString(r.initial);
        choices << options;
    }
    // Best-first over the number of changed characters: one change, then two.
    struct Candidate {
        int cost;
        QString code;
    };
    QVector<Candidate> found;
    const std::function<void(int, int, QString)> walk = [&](int pos, int cost, QString code) {
        // Bounds the work: codes costing more than 2 are cut off, and the search stops soon after
        // 256 finds. Later characters vary first, so on reaching the cap it is changes to the
        // earlier ones that are missed.
        if (found.size() > 256 || cost > 2)
            return;
        if (pos == choices.size()) {
            if (cost > 0)
                found.append({ cost, code });
            return;
        }
        // The likely letter costs 0, the second choice 1, a rarer one 2. With the choices X,H and
        // Z,C the likely code is XZ, followed by XC and HZ at cost 1 and HC at cost 2.
        for (int k = 0; k < choices.at(pos).size(); ++k)
            walk(pos + 1, cost + (k > 0 ? 1 : 0) + (k > 1 ? 1 : 0), code + choices.at(pos).at(k));
    };
    walk(0, 0, QString());
    // The walk finds codes in order of position, not of cost, so they are sorted before `limit`
    // cuts the list.
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
    for (const Candidate& c : found) {
        if (out.size() >= limit)
            break;
        if (!out.contains(c.code))
            out << c.code;
    }
    return out;
}

QString PinyinOtherReadings(const QString& name, PinyinName kind, const QString& contact)
{
    // mid(1) drops the likely code and leaves only the alternatives.
    QStringList codes = PinyinReadings(name.trimmed(), kind).mid(1);
    const QString person = contact.trimmed();
    if (!person.isEmpty())
        for (const QString& code : PinyinReadings(person, PinyinName::Person, 4))
            if (code != person)
                codes << code;
    codes.removeDuplicates();
    QString out;
    for (const QString& code : std::as_const(codes)) {
        // The result has at most 255 characters, codes parted by line breaks, so a code holding a
        // line break would read as two. One that is too long is passed over and a shorter one
        // after it may still fit. The name's codes come first and so get the room first.
        if (code.contains(QLatin1Char('\n')) || out.size() + code.size() + 1 > 255)
            continue;
        out += (out.isEmpty() ? QString() : QStringLiteral("\n")) + code;
    }
    return out;
}

bool LooksLikePersonName(const QString& text)
{
    const QString t = text.trimmed();
    const QList<uint> p = points(t);
    if (p.size() < 2 || p.size() > 4)
        return false;
    for (uint c : p)
        if (!isHanPoint(c))
            return false;
    static const QString organisation = QString::fromUtf8(kOrganisation);
    // The list is tested character by character, so a single 店 or 厂 anywhere rules a name out.
    for (const QChar c : t)
        if (organisation.contains(c))
            return false;
    // A word whose first character reads otherwise than as that surname is a word: 单车, 曾经.
    QString surname;
    // If the dictionary reads 曾经 as CJ while the surname 曾 gives Z, the text is taken for a word.
    // This needs the phrase in the dictionary; without it the surname lists below decide.
    if (const auto* word = dictionary().phrase(t); word && surnameReading(p, &surname) > 0
        && !word->first.startsWith(surname))
        return false;
    for (const char* compound : kCompoundSurnames)
        if (t.startsWith(QString::fromUtf8(compound)))
            return p.size() >= 3;
    static const QString surnames = QString::fromUtf8(kSurnames);
    // Four characters are accepted only with a compound surname, which was dealt with above.
    return p.size() <= 3 && surnames.contains(t.at(0));
}

QString PinyinDictionaryPath()
{
    return dictionary().path();
}

bool PinyinDictionaryLoaded()
{
    return dictionary().loaded();
}

// Takes each character by itself, without phrases or surnames, so a character gives the same
// letter in any text. What has no letter is copied as it stands.
QString CharPinyinInitials(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        int width = 1;
        // A surrogate pair is one character in two units; `width` makes the loop step over both
        // and copies both when there is no letter.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        const QChar letter = isHan(c) ? hanInitials().initial(c) : QChar();
        if (letter.isNull())
            out += text.mid(i, width);
        else
            out += letter;
        i += width - 1;
    }
    return out;
}

// Characters outside the ranges stay as they are, and those GBK cannot express become a question
// mark. If the converter cannot be opened, the text comes back unchanged.
QString GbkPinyinInitials(const QString& text)
{
    struct Range {
        int from;
        int to;
        char letter;
    };
    static const Range ranges[] = {
        { 45217, 45252, 'A' },
        { 45253, 45760, 'B' },
        { 45761, 46317, 'C' },
        { 46318, 46825, 'D' },
        { 46826, 47009, 'E' },
        { 47010, 47296, 'F' },
        { 47297, 47613, 'G' },
        { 47614, 48118, 'H' },
        { 48119, 49061, 'J' },
        { 49062, 49323, 'K' },
        { 49324, 49895, 'L' },
        { 49896, 50370, 'M' },
        { 50371, 50613, 'N' },
        { 50614, 50621, 'O' },
        { 50622, 50905, 'P' },
        { 50906, 51386, 'Q' },
        { 51387, 51445, 'R' },
        { 51446, 52217, 'S' },
        { 52218, 52697, 'T' },
        { 52698, 52979, 'W' },
        { 52980, 53688, 'X' },
        { 53689, 54480, 'Y' },
        { 54481, 55289, 'Z' },
    };
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == iconv_t(-1))
        return text;
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        QString ch = text.mid(i, 1);
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            ch = text.mid(i, 2);
            ++i;
        }
        QByteArray in = ch.toUtf8();
        char buf[8];
        char* inPtr = in.data();
        size_t inLeft = size_t(in.size());
        char* outPtr = buf;
        size_t outLeft = sizeof buf;
        // Puts the converter back into its initial state, so a character that failed does not
        // affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const int n = int(sizeof buf - outLeft);
        // On success GBK gives one byte for ASCII and two for a Chinese character; anything else
        // counts as not convertible.
        if (r == size_t(-1) || n == 0 || n > 2) {
            out += QLatin1Char('?');
            continue;
        }
        if (n == 1) {
            out += ch;
            continue;
        }
        // The casts matter where char is signed: bytes above 0x7F would turn negative. The bytes
        // 0xB0 0xA1 give 176 x 256 + 161 = 45217, the start of the range for A.
        const int b = (uchar(buf[0]) << 8) | uchar(buf[1]);
        QChar letter;
        for (const Range& rg : ranges)
            if (b >= rg.from && b <= rg.to) {
                letter = QLatin1Char(rg.letter);
                break;
            }
        out += letter.isNull() ? ch : QString(letter);
    }
    // Nothing returns from inside the loop, so the converter is released on every path that opened
    // it.
    iconv_close(cd);
    return out;
}
