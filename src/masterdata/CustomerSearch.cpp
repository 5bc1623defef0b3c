#include "masterdata/CustomerSearch.h"

#include "core/Messages.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <string_view>
#include <vector>

namespace MasterData
{

namespace
{

const QChar kLineBreak = QLatin1Char('\n');

// Runs a statement with its values bound; on failure shows it with the database's text.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& params)
{
    // This has to be set before the statement runs. Rows can then only be read once, from first to
    // last, as the callers do with next().
    q.setForwardOnly(true);
    bool ok = q.prepare(Store::dialect(sql));
    if (ok) {
        for (const QVariant& p : params)
            q.addBindValue(p);
        ok = q.exec();
    }
    if (!ok)
        Messages::show(sql + QLatin1Char('\n') + q.lastError().text());
    return ok;
}

QString startsWith(const QString& typed)
{
    return LikeContains(typed).mid(1);
}

// Latin capitals folded to small letters and nothing else, as SQLite's LIKE and the server's ILIKE under
// the "C" collation fold them: the same text matches on either engine.
QString foldLatin(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

// Where `needle` (not empty) starts in `text` at or after `from`, or npos. Its first character is looked for
// eight at a time: a keystroke scans millions of characters, and the library looks at them one by one.
size_t findIn(std::u16string_view text, std::u16string_view needle, size_t from)
{
    const size_t n = needle.size();
    if (n == 0 || text.size() < n || from > text.size() - n)
        return std::u16string_view::npos;
    const size_t last = text.size() - n; // the last place a match can start
    const char16_t* base = text.data();
    const char16_t first = needle.front();
    auto matchesAt = [&](size_t at) {
        return std::char_traits<char16_t>::compare(base + at + 1, needle.data() + 1, n - 1) == 0;
    };
    size_t i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(first));
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        // Two bits for each character equal to the first.
        unsigned bits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, wanted)));
        while (bits) {
            const size_t at = i + size_t(__builtin_ctz(bits)) / 2;
            if (at > last)
                return std::u16string_view::npos;
            if (matchesAt(at))
                return at;
            bits &= bits - 1;
            bits &= bits - 1;
        }
    }
#endif
    for (; i <= last; ++i)
        if (base[i] == first && matchesAt(i))
            return i;
    return std::u16string_view::npos;
}

// The customers' search rows held in memory, so that a keystroke scans them there instead of every row
// in the store. Each look first reads the store's count of changes (one row): rows written since are read
// again, and everything when a customer was removed or the database is another. A customer another PC
// added is therefore found at the next keystroke.
class SearchIndex
{
public:
    // The codes of the customers matching `folded`: starting a value first, then containing it, then
    // only by another reading; by search text and code within each.
    bool find(const QString& folded, int limit, QStringList* codes)
    {
        if (!refresh())
            return false;
        pack();
        const std::u16string_view needle(reinterpret_cast<const char16_t*>(folded.utf16()), size_t(folded.size()));
        std::vector<int> ranked[3];
        // One pass over all the texts laid end to end: each hit is its entry's, found by walking the starts.
        {
            const std::u16string_view all(m_text);
            size_t entry = 0;
            int best = -1;
            auto close = [&] {
                if (best >= 0 && int(ranked[best].size()) < limit)
                    ranked[best].push_back(int(entry));
                best = -1;
            };
            for (size_t at = findIn(all, needle, 0); at != std::u16string_view::npos; at = findIn(all, needle, at + 1)) {
                if (entry + 1 < m_starts.size() && at >= m_starts[entry + 1]) {
                    close();
                    entry = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), at) - m_starts.begin()) - 1;
                }
                const size_t local = at - m_starts[entry];
                const int rank = local == 0 || all[at - 1] == u'\n' ? 0 : 1;
                if (best < 0 || rank < best)
                    best = rank;
                if (int(ranked[0].size()) >= limit)
                    break;
            }
            close();
        }
        // Then those found only by another reading of the name.
        if (int(ranked[0].size() + ranked[1].size()) < limit) {
            std::vector<int> byText = ranked[0];
            byText.insert(byText.end(), ranked[1].begin(), ranked[1].end());
            std::sort(byText.begin(), byText.end());
            const std::u16string_view all(m_other);
            int last = -1;
            for (size_t at = findIn(all, needle, 0); at != std::u16string_view::npos && int(ranked[2].size()) < limit;
                 at = findIn(all, needle, at + 1)) {
                const int entry = int(std::upper_bound(m_otherStarts.begin(), m_otherStarts.end(), at) - m_otherStarts.begin()) - 1;
                if (entry == last)
                    continue;
                last = entry;
                if (!std::binary_search(byText.begin(), byText.end(), entry) && !anyHit(entry, needle))
                    ranked[2].push_back(entry);
            }
        }
        for (const std::vector<int>& r : ranked)
            for (int entry : r)
                if (codes->size() < limit)
                    *codes << m_entries[size_t(entry)].khbh;
        return true;
    }

    // At most `limit` customers whose own texts hold `folded` and at most `limit` one of whose plates does,
    // in list order: each text is searched only until its entry is found.
    bool split(const QString& folded, int limit, QStringList* own, QStringList* plated)
    {
        if (!refresh())
            return false;
        pack();
        const std::u16string_view needle(reinterpret_cast<const char16_t*>(folded.utf16()), size_t(folded.size()));
        auto scan = [&](const std::u16string& text, const std::vector<size_t>& starts, bool ownTexts, QStringList* out) {
            const std::u16string_view all(text);
            for (size_t at = findIn(all, needle, 0); at != std::u16string_view::npos && out->size() < limit;) {
                const size_t entry = size_t(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
                const Entry& e = m_entries[entry];
                // In the search text the plates follow the customer's own texts.
                if (!ownTexts || at + needle.size() <= starts[entry] + size_t(e.khnr.size()))
                    *out << e.khbh;
                if (entry + 1 >= starts.size())
                    break;
                at = findIn(all, needle, starts[entry + 1]);
            }
        };
        scan(m_text, m_starts, true, own);
        scan(m_plates, m_plateStarts, false, plated);
        return true;
    }

private:
    struct Entry {
        QString khnr; // as stored: the order of the list
        QString khbh;
        QString text; // name, pinyin, phone, code, contact and plates, one value a line, folded
        QString other; // the other readings, folded
    };
    static bool before(const Entry& a, const Entry& b)
    {
        return a.khnr != b.khnr ? a.khnr < b.khnr : a.khbh < b.khbh;
    }

    bool refresh()
    {
        QSqlQuery q(Store::connection());
        if (!run(q, QStringLiteral("SELECT BB, SC, BS FROM SSBB"), {}))
            return false;
        if (!q.next())
            return true; // an empty counter: nothing was ever written
        const qint64 changes = q.value(0).toLongLong();
        const qint64 removed = q.value(1).toLongLong();
        const QString where = Store::databaseDescription() + QLatin1Char('\n') + q.value(2).toString();
        q.finish();
        const bool whole = where != m_where || removed != m_removed || changes < m_changes;
        if (!whole && changes == m_changes)
            return true;
        if (!run(q,
                whole ? QStringLiteral("SELECT KHBH, KHNR, CPNR, PYNR, BB FROM KHSS")
                      : QStringLiteral("SELECT KHBH, KHNR, CPNR, PYNR, BB FROM KHSS WHERE BB>?"),
                whole ? QVariantList {} : QVariantList { m_changes }))
            return false;
        std::vector<Entry> fresh;
        qint64 seen = changes;
        while (q.next()) {
            Entry e { q.value(1).toString(), q.value(0).toString(), {}, foldLatin(q.value(3).toString()) };
            e.text = foldLatin(q.value(2).isNull() ? e.khnr : e.khnr + kLineBreak + q.value(2).toString());
            seen = std::max(seen, q.value(4).toLongLong());
            fresh.push_back(std::move(e));
        }
        if (whole) {
            m_entries = std::move(fresh);
            std::sort(m_entries.begin(), m_entries.end(), before);
            m_keyOf.clear();
            for (const Entry& e : m_entries)
                m_keyOf.insert(e.khbh, e.khnr);
        } else {
            for (Entry& e : fresh) {
                if (auto old = m_keyOf.constFind(e.khbh); old != m_keyOf.constEnd()) {
                    const Entry probe { *old, e.khbh, {}, {} };
                    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), probe, before);
                    if (at != m_entries.end() && at->khbh == e.khbh)
                        m_entries.erase(at);
                }
                m_keyOf.insert(e.khbh, e.khnr);
                m_entries.insert(std::upper_bound(m_entries.begin(), m_entries.end(), e, before), std::move(e));
            }
        }
        m_where = where;
        m_removed = removed;
        m_changes = seen;
        m_dirty = true;
        return true;
    }

    // The entries' texts laid end to end (a NUL after each: no typed text holds one), and where each starts.
    void pack()
    {
        if (!m_dirty)
            return;
        m_text.clear();
        m_other.clear();
        m_starts.clear();
        m_otherStarts.clear();
        m_plates.clear();
        m_plateStarts.clear();
        for (const Entry& e : m_entries) {
            m_plateStarts.push_back(m_plates.size());
            if (e.text.size() > e.khnr.size())
                m_plates.append(reinterpret_cast<const char16_t*>(e.text.utf16()) + e.khnr.size() + 1,
                    size_t(e.text.size() - e.khnr.size() - 1));
            m_plates.push_back(u'\0');
            m_starts.push_back(m_text.size());
            m_text.append(reinterpret_cast<const char16_t*>(e.text.utf16()), size_t(e.text.size()));
            m_text.push_back(u'\0');
            m_otherStarts.push_back(m_other.size());
            m_other.append(reinterpret_cast<const char16_t*>(e.other.utf16()), size_t(e.other.size()));
            m_other.push_back(u'\0');
        }
        m_dirty = false;
    }
    // Whether the entry's own text (not its other readings) holds the needle: a first-pass hit cut by the
    // limit of a rank is still not another reading's.
    bool anyHit(int entry, std::u16string_view needle) const
    {
        const Entry& e = m_entries[size_t(entry)];
        return std::u16string_view(reinterpret_cast<const char16_t*>(e.text.utf16()), size_t(e.text.size())).find(needle)
            != std::u16string_view::npos;
    }

    std::vector<Entry> m_entries; // in list order
    QHash<QString, QString> m_keyOf; // code -> search text, to find an entry again
    std::u16string m_text, m_other, m_plates; // the plates again on their own, for the order finder
    std::vector<size_t> m_starts, m_otherStarts, m_plateStarts;
    bool m_dirty = true;
    QString m_where;
    qint64 m_removed = -1;
    qint64 m_changes = -1;
};

SearchIndex& searchIndex()
{
    static SearchIndex index;
    return index;
}

// The vehicles of the customers in `hits`, in the order they were added.
bool readVehicles(QList<CustomerHit>* hits)
{
    if (hits->isEmpty())
        return true;
    QVariantList codes;
    for (const CustomerHit& h : *hits)
        codes << h.khbh;
    QSqlQuery q(Store::connection());
    if (!run(q,
            QStringLiteral("SELECT KHBH, CLBH, CPHM FROM CL WHERE KHBH IN (%1) ORDER BY ID")
                .arg(Store::marks(codes.size())),
            codes))
        return false;
    while (q.next()) {
        const QString khbh = q.value(0).toString();
        for (CustomerHit& h : *hits)
            if (h.khbh == khbh)
                h.vehicles.append({ q.value(1).toString(), q.value(2).toString() });
    }
    return true;
}

} // namespace

QString CustomerHit::plates() const
{
    QStringList p;
    for (const Vehicle& v : vehicles)
        p << v.cphm;
    return p.join(QLatin1Char(' '));
}

QString CustomerHit::vehicleToPick() const
{
    // A customer with several vehicles and no single matching plate yields empty text, leaving the
    // choice open.
    if (!matchedClbh.isEmpty())
        return matchedClbh;
    return vehicles.size() == 1 ? vehicles.first().clbh : QString();
}

QString TooLongMessage(const QString& caption, const QString& text)
{
    // Exactly 255 characters still fit; the count is in UTF-16 units, as QString::size gives it.
    if (text.size() <= TextMax)
        return {};
    return QStringLiteral("%1不能超过%2个字符").arg(caption).arg(TextMax);
}

bool FindCustomers(const QString& typed, QList<CustomerHit>* hits, int limit)
{
    hits->clear();
    const QString t = SearchText(typed);
    if (t.isEmpty() || t.size() > TextMax)
        return true;
    // The search text holds the name first: in its order the customers come by name. Initials of a
    // name's less likely reading (长城 by zc) come after the rest.
    QStringList codes;
    if (!searchIndex().find(foldLatin(t), limit, &codes))
        return false;
    if (codes.isEmpty())
        return true;
    QVariantList params;
    for (const QString& code : codes)
        params << code;
    QSqlQuery q(Store::connection());
    if (!run(q, QStringLiteral("SELECT KHBH, KHMC, DH, LXR FROM KH WHERE KHBH IN (%1)").arg(Store::marks(codes.size())),
            params))
        return false;
    QHash<QString, CustomerHit> found;
    while (q.next()) {
        CustomerHit h;
        h.khbh = q.value(0).toString();
        h.khmc = q.value(1).toString();
        h.dh = q.value(2).toString();
        h.lxr = q.value(3).toString();
        found.insert(h.khbh, h);
    }
    for (const QString& code : codes)
        if (auto it = found.constFind(code); it != found.constEnd())
            hits->append(*it);
    if (!readVehicles(hits))
        return false;
    for (CustomerHit& h : *hits) {
        const bool byCustomer = h.khmc.contains(t, Qt::CaseInsensitive) || h.dh.contains(t, Qt::CaseInsensitive)
            || h.lxr.contains(t, Qt::CaseInsensitive) || h.khbh.contains(t, Qt::CaseInsensitive);
        if (byCustomer)
            continue;
        QString matched;
        int n = 0;
        for (const Vehicle& v : h.vehicles)
            if (v.cphm.contains(t, Qt::CaseInsensitive)) {
                matched = v.clbh;
                ++n;
            }
        if (n == 1)
            h.matchedClbh = matched;
    }
    return true;
}

bool CustomersLike(const QString& typed, int limit, QStringList* byOwnTexts, QStringList* byPlates)
{
    byOwnTexts->clear();
    byPlates->clear();
    const QString t = SearchText(typed);
    if (t.isEmpty() || t.size() > TextMax)
        return true;
    return searchIndex().split(foldLatin(t), limit, byOwnTexts, byPlates);
}

bool CustomerByCode(const QString& khbh, CustomerHit* hit)
{
    *hit = CustomerHit();
    if (khbh.isEmpty())
        return false;
    QSqlQuery q(Store::connection());
    // A failed statement has already shown its message inside run; a missing customer returns
    // false silently, with the hit left empty.
    if (!run(q, QStringLiteral("SELECT KHBH, KHMC, DH, LXR FROM KH WHERE KHBH=?"), { khbh }) || !q.next())
        return false;
    QList<CustomerHit> one { CustomerHit {
        q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), {}, {} } };
    if (!readVehicles(&one))
        return false;
    *hit = one.first();
    return true;
}

bool FindVehicles(const QString& typed, const QString& khbh, QList<VehicleHit>* hits, int limit)
{
    hits->clear();
    const QString t = SearchText(typed);
    if (t.isEmpty() || t.size() > TextMax)
        return true;
    QString where = QStringLiteral("C.CPHM LIKE ? ESCAPE '\\'");
    QVariantList params { LikeContains(t) };
    if (!khbh.isEmpty()) {
        where += QStringLiteral(" AND C.KHBH=?");
        params << khbh;
    }
    // These follow the filter values because their question marks come later in the statement, in
    // ORDER BY and LIMIT. Changing the statement means changing this order too.
    params << startsWith(t) << limit;
    QSqlQuery q(Store::connection());
    if (!run(q,
            QStringLiteral("SELECT C.KHBH, C.CLBH, C.CPHM, (SELECT KHMC FROM KH WHERE KH.KHBH=C.KHBH) FROM CL C "
                           "WHERE %1 ORDER BY CASE WHEN C.CPHM LIKE ? ESCAPE '\\' THEN 0 ELSE 1 END, C.CPHM, C.ID "
                           "LIMIT ?")
                .arg(where),
            params))
        return false;
    while (q.next())
        hits->append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString() });
    return true;
}

bool VehiclesWithPlate(const QString& plate, qint64 exceptId, QList<VehicleHit>* hits)
{
    hits->clear();
    const QString p = plate.trimmed();
    if (p.isEmpty())
        return true;
    // Plates are kept in capitals; one typed in small letters is the same plate. Both are looked up by
    // the plate index.
    QSqlQuery q(Store::connection());
    // Equality with three spellings, rather than a function on the column, is what lets the index
    // be used. A stored plate in mixed case is found only when typed in the same way. The ID
    // condition keeps a vehicle being edited from counting as its own duplicate.
    if (!run(q,
            QStringLiteral("SELECT C.KHBH, C.CLBH, C.CPHM, (SELECT KHMC FROM KH WHERE KH.KHBH=C.KHBH) FROM CL C "
                           "WHERE C.CPHM IN (?, ?, ?) AND C.ID<>? ORDER BY C.ID"),
            { p, p.toUpper(), p.toLower(), exceptId }))
        return false;
    while (q.next())
        hits->append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString() });
    return true;
}

bool CustomersNamed(const QString& name, const QString& phone, qint64 exceptId, QList<CustomerHit>* hits)
{
    hits->clear();
    const QString n = name.trimmed();
    const QString d = phone.trimmed();
    if (n.isEmpty())
        return true;
    QSqlQuery q(Store::connection());
    // COALESCE makes a phone stored as NULL compare as empty text; a plain comparison with NULL
    // would not match.
    if (!run(q,
            QStringLiteral(
                "SELECT KHBH, KHMC, DH, LXR FROM KH WHERE KHMC=? AND COALESCE(DH,'')=? AND ID<>? ORDER BY ID"),
            { n, d, exceptId }))
        return false;
    while (q.next())
        hits->append(CustomerHit {
            q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), {}, {} });
    // The vehicles are loaded too, so that SameCustomerQuestion can name the plates.
    return readVehicles(hits);
}

QString SameCustomerQuestion(const CustomerHit& existing)
{
    QString who = existing.khmc;
    if (!existing.dh.isEmpty())
        who += QStringLiteral("，电话 ") + existing.dh;
    if (!existing.vehicles.isEmpty())
        who += QStringLiteral("，车牌 ") + existing.plates();
    // Passing both values to one arg call replaces the markers together, so a "%1" inside a
    // customer's name is not taken for a marker.
    return QStringLiteral("已有同名同电话的客户（编号 %1）：%2。\n\n按“确定”改用这个客户，按“取消”仍然新建。")
        .arg(existing.khbh, who);
}

// The meaning of 确定 changes with offerIt: it takes the existing vehicle when true and enters the
// new one when false. A caller must read the answer according to the value it passed.
QString SamePlateQuestion(const VehicleHit& existing, bool offerIt)
{
    const QString owner = QStringLiteral("车牌号码 %1 已登记在客户 %2（编号 %3）名下。\n\n")
                              .arg(existing.cphm, existing.khmc, existing.khbh);
    return owner
        + (offerIt ? QStringLiteral("按“确定”改用这辆车，按“取消”仍然新建。")
                   : QStringLiteral("按“确定”仍然新建，按“取消”返回修改车牌号码。"));
}

} // namespace MasterData
