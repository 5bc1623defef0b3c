/*
 * Computes the initials of Chinese text in two independent ways. PinyinInitials() asks ICU,
 * through one shared object that remembers each answer behind a mutex. GbkPinyinInitials()
 * converts each character to GBK with iconv and looks its code up in a fixed table, sharing no
 * state between calls. The two can differ for the same text, so their results are not
 * interchangeable.
 */
#include "core/Pinyin.h"

#include <QHash>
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

bool isHan(char32_t c)
{
    UErrorCode status = U_ZERO_ERROR;
    // Chinese punctuation such as 。 does not have the Han script, so it is left unchanged.
    return uscript_getScript(UChar32(c), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

// One transliterator for the program (creating it takes milliseconds), and the letter of every
// character already asked for. ICU's transliterator is not safe to share between threads unguarded.
class HanInitials
{
public:
    QChar initial(char32_t c)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_cache.constFind(c);
        if (it != m_cache.constEnd())
            return *it;
        QChar letter;
        if (translit()) {
            icu::UnicodeString s { UChar32(c) };
            m_translit->transliterate(s);
            for (int i = 0; i < s.length(); ++i) {
                const char16_t u = s.charAt(i);
                // The first Latin letter of the reading is the initial; the rest is not needed.
                if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) {
                    letter = QChar(u).toUpper();
                    break;
                }
            }
        }
        // A null letter is stored as well, so a character without a reading is not transliterated
        // again.
        m_cache.insert(c, letter);
        return letter;
    }

private:
    icu::Transliterator* translit()
    {
        if (!m_tried) {
            // Set before the attempt, so a failed creation is not repeated. Every Han character
            // then stays as it is.
            m_tried = true;
            UErrorCode status = U_ZERO_ERROR;
            // Latin-ASCII drops the tone marks: 绿 "lǜ" gives L.
            m_translit.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
            if (U_FAILURE(status))
                m_translit.reset();
        }
        return m_translit.get();
    }

    // Guards the transliterator, the flag and the cache. translit() takes no lock itself and
    // relies on initial() holding it.
    QMutex m_mutex;
    std::unique_ptr<icu::Transliterator> m_translit;
    bool m_tried = false;
    QHash<char32_t, QChar> m_cache;
};

HanInitials& hanInitials()
{
    // Created on first use; C++ guarantees that this happens once even when several threads arrive
    // together.
    static HanInitials instance;
    return instance;
}

} // namespace

QString PinyinInitials(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        int width = 1;
        // A surrogate pair is one character and is looked up and skipped as a whole. A lone half
        // is no Han character and is copied unchanged.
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
    // Without the converter the text comes back as it was, not as question marks.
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
        // Resets the conversion state, so a character that failed cannot affect the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const int n = int(sizeof buf - outLeft);
        if (r == size_t(-1) || n == 0 || n > 2) {
            out += QLatin1Char('?');
            continue;
        }
        // A single byte is a character such as an ASCII letter or digit, kept in its own case.
        if (n == 1) {
            out += ch;
            continue;
        }
        // Both bytes form one number, high byte first, as the table expects: B0 A1 gives 176 x 256
        // + 161 = 45217, the first code under A.
        const int b = (uchar(buf[0]) << 8) | uchar(buf[1]);
        QChar letter;
        for (const Range& rg : ranges)
            if (b >= rg.from && b <= rg.to) {
                letter = QLatin1Char(rg.letter);
                break;
            }
        // A two-byte character outside all ranges, such as a full-width sign, stays as it is.
        out += letter.isNull() ? ch : QString(letter);
    }
    iconv_close(cd);
    return out;
}
