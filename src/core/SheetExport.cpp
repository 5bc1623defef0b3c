/*
 * Writes typed rows into an .xlsx file through libxlsxwriter and swaps the result into place once
 * it is complete. Control runs open(), then addRow() per row, then finish(); abandon() ends the
 * work at any point and is also what the destructor calls. The workbook is built for a hidden
 * temporary file beside the target, so m_book and m_temp together tell whether something is
 * pending. addRow() picks the cell format from the column's kind, feeds the widest text of each
 * column into m_widths, and moves to a further sheet when the current one is full; finish()
 * applies those widths to every sheet.
 */
#include "core/SheetExport.h"

#include "core/Money.h"
#include "core/TypedNumber.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <sys/stat.h>
#include <xlsxwriter.h>

namespace Sheet
{

namespace
{

// The process's file-creation mask, read without changing it (umask() can only be read by setting it,
// which another thread creating a file at that moment would feel).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    // Fallback when /proc gives no readable value: the mask has to be set to be read, so the
    // second call puts the old one back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

namespace
{

constexpr int MinWidth = 6;
constexpr int MaxWidth = 60;

bool isNumberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Digits of a stored date text, read by hand: a million rows through QDateTime's parser would cost
// more than writing them.
bool digits(QStringView s, int from, int count, int* out)
{
    // Builds the number from the left: "2021" goes 2, 20, 202, 2021. The caller must have checked
    // that from + count lies within the text; *out is written only when each character was an
    // ASCII digit.
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    *out = v;
    return true;
}

// "2021-01-29" or "2021-01-29 10:11:12" as stored, or a date value.
bool toDateTime(const QVariant& v, bool withTime, lxw_datetime* out)
{
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        if (!dt.isValid())
            return false;
        *out = { dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(), dt.time().minute(),
            double(dt.time().second()) };
        return true;
    }
    const QString text = v.toString();
    const QStringView s = QStringView(text).trimmed();
    int y, m, d, hh = 0, mm = 0, ss = 0;
    // The length test comes first because the indexing after it needs ten characters, and
    // QDate::isValid() comes last because it needs y, m and d already read.
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-' || !digits(s, 0, 4, &y) || !digits(s, 5, 2, &m)
        || !digits(s, 8, 2, &d) || !QDate::isValid(y, m, d))
        return false;
    // A time that cannot be read leaves the date, as the grid would still show it.
    int h, mi, se;
    // Nineteen characters reach the end of the seconds; anything behind them, such as a fraction,
    // is ignored. The parts go into h, mi and se first, so that a time failing halfway leaves hh,
    // mm and ss at zero.
    if (withTime && s.size() >= 19 && (s[10] == u' ' || s[10] == u'T') && s[13] == u':' && s[16] == u':'
        && digits(s, 11, 2, &h) && digits(s, 14, 2, &mi) && digits(s, 17, 2, &se) && QTime::isValid(h, mi, se)) {
        hh = h;
        mm = mi;
        ss = se;
    }
    *out = { y, m, d, hh, mm, double(ss) };
    return true;
}

// Characters of an amount as "#,##0.00" shows it, counted without formatting it.
int moneyWidth(qint64 raw)
{
    quint64 units = quint64(raw < 0 ? -raw : raw) / quint64(Money::Scale);
    int n = 1;
    while (units >= 10) {
        units /= 10;
        ++n;
    }
    // Digits, a comma per full group of three before the first digit, ".00", and a minus sign. For
    // 1,234,567.89 the whole part has 7 digits: 7 + 2 + 3 = 12 characters.
    return n + (n - 1) / 3 + 3 + (raw < 0 ? 1 : 0);
}

} // namespace

int textWidth(const QString& text)
{
    int w = 0;
    for (const QChar c : text)
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

// After a successful finish() both m_book and m_temp are empty, so this leaves the exported file
// alone.
XlsxWriter::~XlsxWriter()
{
    abandon();
}

bool XlsxWriter::open(const QString& path, const QVector<Column>& columns, QString* error, const QString& sheetName)
{
    // A writer may be opened again: an unfinished earlier export is dropped before its members are
    // overwritten.
    abandon();
    m_path = path;
    m_columns = columns;
    // A sheet name may not hold []:*?/\ nor be longer than 31 characters.
    m_sheetName = sheetName.trimmed();
    for (QChar& c : m_sheetName)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    // Cut to 24 rather than 31, so that the suffix startSheet() adds still fits: " (" and ")" take
    // three characters, which leaves four for the sheet number.
    m_sheetName = m_sheetName.left(24);
    if (m_sheetName.isEmpty())
        m_sheetName = QStringLiteral("Sheet1");
    m_widths = QVector<int>(columns.size(), MinWidth);
    m_rows = 0;
    // Written beside the target and moved over it at the end, so a cancelled or failed export
    // leaves an earlier file with that name untouched.
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName()
        + QStringLiteral("_XXXXXX.xlsx"));
    // The QTemporaryFile object ends with this method while the file must last until finish() or
    // abandon(), which delete it by the name in m_temp.
    temp.setAutoRemove(false);
    if (!temp.open()) {
        *error = QStringLiteral("无法写入文件夹：%1").arg(QDir::toNativeSeparators(target.absolutePath()));
        return false;
    }
    m_temp = temp.fileName();
    temp.close();

    lxw_workbook_options options {};
    // In this mode a row is flushed once a later one begins, so cells must be written in rising
    // row order; the header goes first for that reason.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    // Kept in a named variable because the options hold a bare pointer into it during the call
    // below.
    const QByteArray tmpdir = QDir::tempPath().toLocal8Bit();
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    m_book = workbook_new_opt(QFile::encodeName(m_temp).constData(), &options);
    if (!m_book) {
        QFile::remove(m_temp);
        m_temp.clear();
        *error = QStringLiteral("无法创建文件：%1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    m_bold = workbook_add_format(m_book);
    format_set_bold(m_bold);
    m_money = workbook_add_format(m_book);
    format_set_num_format(m_money, "#,##0.00");
    m_date = workbook_add_format(m_book);
    format_set_num_format(m_date, "yyyy-mm-dd");
    m_dateTime = workbook_add_format(m_book);
    format_set_num_format(m_dateTime, "yyyy-mm-dd hh:mm:ss");
    // The captions set the starting widths, with two characters to spare for the bold type.
    for (int c = 0; c < columns.size(); ++c)
        note(c, textWidth(columns.at(c).caption) + 2);
    if (!startSheet()) {
        abandon();
        *error = QStringLiteral("无法创建工作表");
        return false;
    }
    return true;
}

// Adds a worksheet and makes it current. The first has the plain name, the next ones are numbered
// from 2, as in "Sheet1 (2)"; m_sheets keeps them all so that finish() can set their widths.
bool XlsxWriter::startSheet()
{
    const QString name = m_sheets.isEmpty() ? m_sheetName
                                            : QStringLiteral("%1 (%2)").arg(m_sheetName).arg(m_sheets.size() + 1);
    m_sheet = workbook_add_worksheet(m_book, name.toUtf8().constData());
    if (!m_sheet)
        return false;
    m_sheets << m_sheet;
    m_sheetRow = 0;
    writeHeader();
    worksheet_freeze_panes(m_sheet, 1, 0);
    return true;
}

// Row 0 holds the captions, so the first data row of each sheet is row 1.
void XlsxWriter::writeHeader()
{
    for (int c = 0; c < m_columns.size(); ++c)
        worksheet_write_string(m_sheet, 0, lxw_col_t(c), m_columns.at(c).caption.toUtf8().constData(), m_bold);
    m_sheetRow = 1;
}

// Keeps the widest value seen per column, held between MinWidth and MaxWidth: a text of 80 counts
// as 60. Widths are shared by all sheets of the file.
void XlsxWriter::note(int column, int width)
{
    if (width > m_widths[column])
        m_widths[column] = std::min(width, MaxWidth);
}

void XlsxWriter::addRow(const QVector<QVariant>& values)
{
    if (!m_book || !m_sheet)
        return;
    // Data occupies rows 1 to 1048575; with the header that is the 1048576 rows a worksheet can
    // have. When m_sheetRow reaches 1048576 the row goes to a new sheet instead.
    if (m_sheetRow > RowsPerSheet && !startSheet())
        return;
    const auto row = lxw_row_t(m_sheetRow);
    // A short row leaves its last cells blank, and values beyond the declared columns are ignored.
    for (int c = 0; c < m_columns.size() && c < values.size(); ++c) {
        const QVariant& v = values.at(c);
        if (v.isNull() || !v.isValid())
            continue;
        const auto col = lxw_col_t(c);
        const Store::Kind kind = m_columns.at(c).kind;
        auto text = [&](const QString& s) {
            if (s.isEmpty())
                return;
            worksheet_write_string(m_sheet, row, col, s.toUtf8().constData(), nullptr);
            note(c, textWidth(s) + 1);
        };
        // Such a value goes out as its own text instead of through the numeric conversions below.
        // Date kinds are left to their own case, which falls back to text by itself, and Text
        // columns to theirs.
        if (TypedNumber::isKeptAsTyped(v) && kind != Store::Kind::Date && kind != Store::Kind::DateTime
            && kind != Store::Kind::Text) {
            text(v.toString());
            continue;
        }
        switch (kind) {
        case Store::Kind::Money: {
            const Money m = Money::fromVariant(v);
            worksheet_write_number(m_sheet, row, col, m.toDouble(), m_money);
            note(c, moneyWidth(m.raw()) + 1);
            break;
        }
        case Store::Kind::Rate: {
            const Rate r = Rate::fromVariant(v);
            worksheet_write_number(m_sheet, row, col, r.toDouble(), nullptr);
            note(c, r.toPlain().size() + 1);
            break;
        }
        case Store::Kind::Quantity: {
            const Quantity q = Quantity::fromVariant(v);
            // The raw value is an integer scaled by Quantity::Scale; dividing as double gives the
            // number the cell shows.
            worksheet_write_number(m_sheet, row, col, double(q.raw()) / Quantity::Scale, nullptr);
            note(c, q.toPlain().size() + 1);
            break;
        }
        case Store::Kind::Id:
        case Store::Kind::Integer:
        case Store::Kind::Real: {
            bool ok = false;
            const double d = v.toDouble(&ok);
            // What does not convert to a number is kept as text, so the value is not lost from the
            // export.
            if (!ok) {
                text(v.toString());
                break;
            }
            worksheet_write_number(m_sheet, row, col, d, nullptr);
            // Once the column is at its widest, formatting the number just to measure it would
            // change nothing.
            if (m_widths[c] < MaxWidth)
                note(c, QString::number(d, 'g', 15).size() + 1);
            break;
        }
        case Store::Kind::Date:
        case Store::Kind::DateTime: {
            lxw_datetime dt;
            const bool withTime = kind == Store::Kind::DateTime;
            if (!toDateTime(v, withTime, &dt)) {
                text(v.toString());
                break;
            }
            worksheet_write_datetime(m_sheet, row, col, &dt, withTime ? m_dateTime : m_date);
            // "2021-01-29 10:11:12" has 19 characters and "2021-01-29" has 10, each with one to
            // spare.
            note(c, withTime ? 20 : 11);
            break;
        }
        case Store::Kind::Text:
            // Counts and sums of a report come as numbers without a declared kind.
            if (isNumberType(v)) {
                worksheet_write_number(m_sheet, row, col, v.toDouble(), nullptr);
                note(c, QString::number(v.toDouble(), 'g', 15).size() + 1);
                break;
            }
            text(v.toString());
            break;
        case Store::Kind::Code:
        case Store::Kind::DocNo:
            text(v.toString());
            break;
        }
    }
    // Counted even when all values were null, so a blank row keeps its place in the sheet.
    ++m_sheetRow;
    ++m_rows;
}

bool XlsxWriter::finish(QString* error)
{
    if (!m_book) {
        *error = QStringLiteral("没有打开的文件");
        return false;
    }
    // Set only now because the widest value is known after the last row; the library writes column
    // settings when the workbook closes.
    for (lxw_worksheet* sheet : std::as_const(m_sheets))
        for (int c = 0; c < m_columns.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), m_widths.at(c) + 1, nullptr);
    const lxw_error rc = workbook_close(m_book);
    // Closing frees the workbook with its sheets whether or not it succeeded, so the pointers are
    // dropped before the result is looked at; otherwise abandon() would close it twice.
    m_book = nullptr;
    m_sheet = nullptr;
    m_sheets.clear();
    if (rc != LXW_NO_ERROR) {
        *error = QStringLiteral("写入文件失败：%1 (%2)").arg(QDir::toNativeSeparators(m_path),
            QString::fromUtf8(lxw_strerror(rc)));
        QFile::remove(m_temp);
        m_temp.clear();
        return false;
    }
    // The temporary file was made for this user alone; the export gets what any new file here would get
    // (or keeps the permissions of the file it replaces), so others of the PC can open it in a shared folder.
    struct stat existing {};
    const QByteArray target = QFile::encodeName(m_path);
    // A replaced file keeps its mode bits; a new one gets, for a mask of 022, 0666 & ~022 = 0644.
    const mode_t mode = ::stat(target.constData(), &existing) == 0 ? existing.st_mode & 07777 : 0666 & ~currentUmask();
    ::chmod(QFile::encodeName(m_temp).constData(), mode);
    // rename() replaces the target in one step.
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        *error = QStringLiteral("无法保存文件：%1（文件可能正被其他程序打开）").arg(QDir::toNativeSeparators(m_path));
        QFile::remove(m_temp);
        m_temp.clear();
        return false;
    }
    // The name now belongs to no temporary file; with it cleared, abandon() has nothing to delete.
    m_temp.clear();
    return true;
}

// Can be called in any state and repeatedly: each step checks or resets its own member. The book
// is closed before the file is removed, since closing is what writes the file.
void XlsxWriter::abandon()
{
    if (m_book) {
        // The library has no way to drop a workbook unwritten: it is closed into the temporary file.
        workbook_close(m_book);
        m_book = nullptr;
    }
    m_sheet = nullptr;
    m_sheets.clear();
    if (!m_temp.isEmpty()) {
        QFile::remove(m_temp);
        m_temp.clear();
    }
}

} // namespace Sheet
