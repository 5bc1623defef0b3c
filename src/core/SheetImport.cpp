/*
 * Reads .xlsx and .csv/.txt files into rows of cells while holding them to the bounds in Limits.
 * readFileTo() picks the reader by file suffix: readXlsxTo() walks the parts of the zip with an
 * XML stream reader, readCsvFrom() settles the encoding and feeds decoded blocks to CsvParser.
 * Both append to a Rows list and pass each row through keepRow(), which, when a TextRows is
 * wanted, moves the content there and leaves an empty row behind for counting. Blank rows at the
 * end are trimmed, and failures are told through the error text and a false result.
 */
#include "core/SheetImport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <minizip/unzip.h>

namespace Sheet
{

namespace
{

// "BC12" -> 54 (zero-based column), or -1.
int columnOf(QStringView ref)
{
    // Letters are digits of base 26 counted from 1, so "AA1" runs 1, 27 and gives 26 after the
    // final subtraction. More than three letters give -1, which also keeps the sum small; a
    // reference without letters does the same, and the caller then goes by position.
    int col = 0;
    int letters = 0;
    for (const QChar c : ref) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            col = col * 26 + (c.unicode() - 'A' + 1);
            if (++letters > 3)
                return -1;
        } else {
            break;
        }
    }
    return letters ? col - 1 : -1;
}

// Built-in date formats and any format code naming days, months, years or hours outside quotes.
bool isDateFormat(int id, const QString& code)
{
    // These ids carry their meaning without a format code in the file, so they are tested before
    // the code.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    // Text in quotes and parts in brackets are skipped, since their letters are no date fields:
    // the "d" of "[Red]0.00" does not make a date, while the first "y" of "yyyy-mm" does.
    bool quoted = false;
    bool bracket = false;
    for (const QChar c : code) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            bracket = true;
        else if (!quoted && c == QLatin1Char(']'))
            bracket = false;
        else if (!quoted && !bracket && QStringLiteral("ymdhYMDH").contains(c))
            return true;
    }
    return false;
}

// Whole days count from the base date and the fraction is the time of day: 44225 is 2021-01-29,
// and 44225.5 adds 43200 seconds, which is 12:00. A serial without a time gives a QDate, not a
// QDateTime, so cellText() shows no time for it.
QVariant fromSerial(double serial)
{
    // Day 0 of the 1900 system as Excel counts it (its leap day of 1900 included).
    const QDate base(1899, 12, 30);
    const qint64 days = qint64(std::floor(serial));
    const double fraction = serial - double(days);
    const QDate d = base.addDays(days);
    // Rounded to whole seconds, because a time stored as a binary fraction seldom comes out exact.
    const int seconds = int(std::lround(fraction * 86400.0));
    if (seconds == 0)
        return d;
    // A fraction just below 1 can round up to a full day; addSecs() would wrap that to 00:00 of
    // the same day, so the date moves on instead.
    if (seconds >= 86400)
        return d.addDays(1);
    return QDateTime(d, QTime(0, 0).addSecs(seconds));
}

// One part of a zip, unpacked a block at a time as the XML reader asks for it, so a large part is never
// whole in memory; never more than `limit` bytes, whatever its header says.
class ZipPart : public QIODevice
{
public:
    explicit ZipPart(qint64 limit)
        : m_limit(limit)
    {
    }
    // Closes the part but not the archive, so a ZipPart must go out of scope before the Zip it
    // reads from.
    ~ZipPart() override
    {
        if (m_zip)
            unzCloseCurrentFile(m_zip);
    }
    qint64 limit() const { return m_limit; }
    // Expects the part to be located already, as Zip::open() does. m_zip is set only after the
    // part has opened, so the destructor does not close one that never did.
    bool start(unzFile zip)
    {
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            return false;
        m_zip = zip;
        return QIODevice::open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // The end is known only after a read has returned nothing, and bytes still in QIODevice's
    // buffer have yet to be handed out.
    bool atEnd() const override { return m_end && QIODevice::bytesAvailable() == 0; }
    // It unpacked past its limit or is damaged: what the reader saw is not the whole part.
    bool failed() const { return m_failed; }

protected:
    // Unpacks at most 1 MiB per call. The running total may reach the limit exactly; one byte more
    // sets m_failed, and from then on each read returns -1.
    qint64 readData(char* data, qint64 max) override
    {
        if (m_failed || m_end || max <= 0)
            return m_failed ? -1 : 0;
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(max, 1 << 20)));
        if (n < 0 || (m_read += n) > m_limit) {
            m_failed = true;
            return -1;
        }
        m_end = n == 0;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile m_zip = nullptr;
    qint64 m_limit;
    qint64 m_read = 0;
    bool m_end = false;
    bool m_failed = false;
};

// Owns one open archive. The handle has a single current part, so a part being read must be closed
// before another is located or opened. Callers check isOpen() before anything else.
class Zip
{
public:
    explicit Zip(const QString& path) { m_zip = unzOpen64(QFile::encodeName(path).constData()); }
    ~Zip()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    bool isOpen() const { return m_zip != nullptr; }

    // 0 read, 1 missing, -1 broken or too large.
    int read(const QString& name, QByteArray* out, qint64 limit)
    {
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 0) != UNZ_OK)
            return 1;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return -1;
        // A part that already declares too much is refused before any of it is unpacked.
        if (qint64(info.uncompressed_size) > limit)
            return -1;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return -1;
        out->clear();
        char buf[65536];
        int n = 0;
        // The stated size is not trusted: reading stops at the limit whatever the header claims.
        while ((n = unzReadCurrentFile(m_zip, buf, sizeof buf)) > 0) {
            // Tested before appending, so `out` does not grow past the limit.
            if (out->size() + n > limit) {
                unzCloseCurrentFile(m_zip);
                return -1;
            }
            out->append(buf, n);
        }
        // minizip reports a checksum mismatch on closing, so the result of the close counts as
        // much as that of the last read.
        const int closed = unzCloseCurrentFile(m_zip);
        return n < 0 || closed != UNZ_OK ? -1 : 0;
    }

    // The part opened for reading as it unpacks: 0 open, 1 missing, -1 broken or declared too large.
    int open(const QString& name, ZipPart* part)
    {
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 0) != UNZ_OK)
            return 1;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || qint64(info.uncompressed_size) > part->limit())
            return -1;
        // The part stays the archive's current one until `part` is destroyed.
        return part->start(m_zip) ? 0 : -1;
    }

private:
    unzFile m_zip = nullptr;
};

QString tooLarge()
{
    return QStringLiteral("文件过大或已损坏");
}

// Text of an <si> or <is> element: every <t> inside, phonetic runs left out.
QString richText(QXmlStreamReader& x)
{
    QString text;
    // Copied to a QString, as the reader's own view of the name changes with the next token.
    const QString end = x.name().toString();
    int skip = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++skip;
            else if (x.name() == QLatin1String("t") && !skip)
                text += x.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --skip;
            else if (x.name() == end)
                break;
        }
    }
    return text;
}

// Takes off rows at the end that hold nothing but nulls and blank text. Empty rows between filled
// ones stay, so row positions still match the file. When keepRow() has moved the content to a
// TextRows, every row here is empty and all of them go; the readers therefore trim only after
// their last count.
void trimTrailing(Rows* rows)
{
    auto empty = [](const QVector<QVariant>& r) {
        for (const QVariant& v : r)
            if (!v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
                return false;
        return true;
    };
    while (!rows->isEmpty() && empty(rows->last()))
        rows->removeLast();
}

// A row just read, handed to `texts` when the rows are kept as text: the row is then left empty, so
// that what is held is the text alone while the readers keep counting rows as before.
void keepRow(Rows* rows, TextRows* texts)
{
    if (!texts)
        return;
    texts->append(rows->last());
    rows->last() = QVector<QVariant>();
}

} // namespace

bool zipEntry(const QString& path, const QString& name, QByteArray* out, QString* error, qint64 limit)
{
    if (QFileInfo(path).size() == 0) {
        *error = QStringLiteral("文件是空的（0 字节）");
        return false;
    }
    Zip zip(path);
    if (!zip.isOpen()) {
        *error = QStringLiteral("这不是电子表格文件：.xlsx 文件里面是压缩包，这个文件不是（可能是改了扩展名的其他文件）");
        return false;
    }
    // The name is that of a part inside the package; a positive result means it is missing, a
    // negative one that it is broken or over the limit.
    const int rc = zip.read(name, out, limit);
    if (rc != 0)
        *error = rc > 0 ? QStringLiteral("文件中缺少 %1").arg(name) : tooLarge();
    return rc == 0;
}

// The one text form of a cell, also used by TextRows::append(). Null becomes an empty string.
QString cellText(const QVariant& cell)
{
    if (cell.isNull())
        return {};
    switch (cell.typeId()) {
    case QMetaType::Double: {
        const double d = cell.toDouble();
        // A whole number is written without point or exponent, so 20210129.0 becomes "20210129";
        // the bound keeps the cast within qint64.
        if (std::fabs(d) < 1e15 && d == std::floor(d))
            return QString::number(qint64(d));
        // Fifteen digits hide binary noise: 0.1 + 0.2 is written as 0.3.
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate:
        return cell.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return cell.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return cell.toString();
    }
}

namespace
{

// Reads the first sheet in four steps: find its part, load the shared texts, learn which styles
// mean dates, then stream the cells. The order matters, since a cell refers to texts and styles by
// index. With `texts` given, the content ends up there and `rows` serves as the row counter.
bool readXlsxTo(const QString& path, Rows* rows, TextRows* texts, QString* error, const Limits& limits)
{
    rows->clear();
    if (QFileInfo(path).size() > limits.fileBytes) {
        *error = tooLarge();
        return false;
    }
    if (QFileInfo(path).size() == 0) {
        *error = QStringLiteral("文件是空的（0 字节）");
        return false;
    }
    Zip zip(path);
    if (!zip.isOpen()) {
        *error = QStringLiteral("这不是电子表格文件：.xlsx 文件里面是压缩包，这个文件不是（可能是改了扩展名的其他文件）");
        return false;
    }
    QByteArray data;
    // The first sheet: its relation id in the workbook, its part in the workbook's relations.
    QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    // If the workbook or its relations cannot be read, the usual name set above stays in use.
    if (zip.read(QStringLiteral("xl/workbook.xml"), &data, limits.partBytes) == 0) {
        QXmlStreamReader x(data);
        QString rid;
        // Stops at the first <sheet> with an id. The name is compared without its prefix, so r:id
        // matches while sheetId does not.
        while (!x.atEnd() && rid.isEmpty())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute& a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
        if (!rid.isEmpty() && zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), &data, limits.partBytes) == 0) {
            QXmlStreamReader r(data);
            while (!r.atEnd())
                if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Relationship")
                    && r.attributes().value(QLatin1String("Id")) == rid) {
                    // A target is relative to xl/ or absolute within the package:
                    // "worksheets/sheet3.xml" and "/xl/worksheets/sheet3.xml" both lead to
                    // xl/worksheets/sheet3.xml.
                    QString target = r.attributes().value(QLatin1String("Target")).toString();
                    // Only a part inside the package: no way up and out of xl/.
                    target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                    if (!target.contains(QLatin1String("..")))
                        sheetPart = target;
                    break;
                }
        }
    }

    // Cells refer to these by position, so empty texts are kept in the list too.
    QStringList shared;
    // Characters of all texts kept: a text shared by many cells counts once, as it is kept once.
    qint64 chars = 0;
    {
        // The enclosing block closes this part before the styles are read, as the archive can have
        // one part open at a time.
        ZipPart part(limits.partBytes);
        const int rc = zip.open(QStringLiteral("xl/sharedStrings.xml"), &part);
        // A missing part is no error: a workbook may have no shared texts, and the loop below is
        // then skipped by its rc == 0 test.
        if (rc < 0) {
            *error = tooLarge();
            return false;
        }
        QXmlStreamReader x(&part);
        while (rc == 0 && !x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sst")) {
                // The count it declares, within the cells' limit, saves growing the list step by step.
                const qint64 count = x.attributes().value(QLatin1String("uniqueCount")).toLongLong();
                // A missing or unreadable count parses as 0, and a negative one is raised to 0, so
                // nothing is reserved for them.
                shared.reserve(qsizetype(std::clamp<qint64>(count, 0, limits.sharedTexts)));
            } else if (x.isStartElement() && x.name() == QLatin1String("si")) {
                shared << richText(x);
                chars += shared.last().size();
                // Texts as many as the cells may hold, and no longer than a cell may be.
                if (shared.size() > limits.sharedTexts || shared.last().size() > limits.cellChars
                    || chars > limits.textChars) {
                    *error = QStringLiteral("表格中的文字超过上限（最多 %1 段不同的文字，每格最多 %2 个字符，共 %3 个字符）")
                                 .arg(limits.sharedTexts)
                                 .arg(limits.cellChars)
                                 .arg(limits.textChars);
                    return false;
                }
            }
        // The reader merely stops when its device fails, so without this test a list cut short
        // would pass for a whole one.
        if (part.failed()) {
            *error = tooLarge();
            return false;
        }
    }

    // Which cell styles show a date.
    QVector<bool> dateStyle;
    if (zip.read(QStringLiteral("xl/styles.xml"), &data, limits.partBytes) == 0) {
        QXmlStreamReader x(data);
        QHash<int, QString> codes;
        // Only <xf> entries inside cellXfs count: their position is the number a cell's "s"
        // attribute gives. The same element also occurs in cellStyleXfs, and taking those in would
        // shift the indexes.
        bool inXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt"))
                    codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                        x.attributes().value(QLatin1String("formatCode")).toString());
                else if (x.name() == QLatin1String("cellXfs"))
                    inXfs = true;
                else if (inXfs && x.name() == QLatin1String("xf")) {
                    const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    // Built-in ids have no code in the file; the empty string leaves the decision
                    // to the id alone.
                    dateStyle << isDateFormat(id, codes.value(id));
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inXfs = false;
            }
        }
    }

    // The buffer of the last small part is released before the sheet is streamed.
    data.clear();
    ZipPart sheet(limits.partBytes);
    if (const int rc = zip.open(sheetPart, &sheet); rc != 0) {
        *error = rc > 0 ? QStringLiteral("文件中没有工作表") : tooLarge();
        return false;
    }
    QXmlStreamReader x(&sheet);
    int nextRow = 0;
    qint64 filled = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement() || x.name() != QLatin1String("row"))
            continue;
        // Rows left out of the file are empty rows.
        const int r = x.attributes().value(QLatin1String("r")).toInt();
        // Row numbers in the file start at 1; a row without one follows the row before it.
        const int rowIndex = r > 0 ? r - 1 : nextRow;
        // One row more than limits.rows is accepted: with a limit of 100, r="101" has index 100
        // and passes, r="102" is refused. The test precedes the filling loop, where a single huge
        // row number would otherwise append empty rows up to it.
        if (rowIndex >= limits.rows + 1) {
            *error = QStringLiteral("行数超过 %1 行的上限").arg(limits.rows);
            return false;
        }
        // Gap rows go through keepRow() as well, so a TextRows has the same row numbers.
        while (rows->size() < rowIndex) {
            rows->append(QVector<QVariant>());
            keepRow(rows, texts);
        }
        nextRow = rowIndex + 1;
        QVector<QVariant> cells;
        int nextCol = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == QLatin1String("row"))
                break;
            if (!x.isStartElement() || x.name() != QLatin1String("c"))
                continue;
            const QXmlStreamAttributes a = x.attributes();
            int col = columnOf(a.value(QLatin1String("r")));
            if (col < 0)
                col = nextCol;
            nextCol = col + 1;
            // Checked before the row is widened to this column, so a far-off reference costs no
            // memory.
            if (col >= limits.columns) {
                *error = QStringLiteral("列数超过 %1 列的上限").arg(limits.columns);
                return false;
            }
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString v;
            QString inlineText;
            bool hasInline = false;
            // Reads to the end of the cell. A formula is passed over; what is taken is the stored
            // result in <v> or the inline text in <is>.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
                if (x.isStartElement() && x.name() == QLatin1String("v"))
                    v = x.readElementText();
                else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                    inlineText = richText(x);
                    hasInline = true;
                }
            }
            QVariant cell;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = v.toInt(&ok);
                // An index that is no number or lies outside the list gives an empty text instead
                // of reaching past the list.
                cell = ok && i >= 0 && i < shared.size() ? QVariant(shared.at(i)) : QVariant(QString());
            } else if (type == QLatin1String("inlineStr") || hasInline) {
                cell = inlineText;
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                cell = v;
            } else if (type == QLatin1String("b")) {
                // The strings are those a spreadsheet shows for a boolean.
                cell = v == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (!v.isEmpty()) {
                bool ok = false;
                const double d = v.toDouble(&ok);
                // A number that does not parse is kept as the text it is; one in a date style
                // becomes a date, any other a double.
                if (!ok)
                    cell = v;
                else if (style >= 0 && style < dateStyle.size() && dateStyle.at(style))
                    cell = fromSerial(d);
                else
                    cell = d;
            }
            // A cell with a style but no value is not stored or counted. nextCol has already moved
            // past it, so the cells after it keep their columns.
            if (cell.isNull())
                continue;
            if (cell.typeId() == QMetaType::QString && cell.toString().size() > limits.cellChars) {
                *error = QStringLiteral("第 %1 行有一格超过 %2 个字符的上限").arg(rowIndex + 1).arg(limits.cellChars);
                return false;
            }
            // Shared texts were counted when the list was loaded, so the sum grows here only for
            // texts written in the cell itself.
            if (cell.typeId() == QMetaType::QString && type != QLatin1String("s")
                && (chars += cell.toString().size()) > limits.textChars) {
                *error = QStringLiteral("表格中的文字超过 %1 个字符的上限").arg(limits.textChars);
                return false;
            }
            if (++filled > limits.cells) {
                *error = QStringLiteral("单元格超过 %1 个的上限").arg(limits.cells);
                return false;
            }
            // Columns skipped in the file are filled with null values.
            if (cells.size() <= col)
                cells.resize(col + 1);
            cells[col] = cell;
        }
        // Gives back spare capacity, which would add up over many rows.
        cells.squeeze();
        rows->append(cells);
        keepRow(rows, texts);
    }
    // Asked before the reader's own error, so a part stopped at its limit is reported as too
    // large, not as the broken XML the cut leaves behind.
    if (sheet.failed()) {
        *error = tooLarge();
        return false;
    }
    if (x.hasError()) {
        *error = QStringLiteral("工作表无法读取：%1").arg(x.errorString());
        return false;
    }
    trimTrailing(rows);
    if (texts)
        texts->trimTrailing();
    return true;
}

} // namespace

// Cells keep their types here: text, double, QDate or QDateTime.
bool readXlsx(const QString& path, Rows* rows, QString* error, const Limits& limits)
{
    return readXlsxTo(path, rows, nullptr, error, limits);
}

namespace
{

// CSV text handed over a piece at a time; each bound is kept as the text goes by, so no row, cell or
// file is ever held larger than the limits allow.
class CsvParser
{
public:
    // Keeps pointers and a reference to what it is given, so rows, texts, limits and error must
    // outlive the parser.
    CsvParser(Rows* rows, TextRows* texts, const Limits& limits, QString* error)
        : m_rows(rows)
        , m_texts(texts)
        , m_limits(limits)
        , m_error(error)
    {
    }
    // To be set before the first feed(); a comma is used otherwise.
    void setSeparator(QChar sep) { m_sep = sep; }

    // Takes the text one character at a time, with all state in members, so a piece may end
    // anywhere, even between the two quotes of a doubled one. False means a limit was passed and
    // the error text is set.
    bool feed(QStringView text)
    {
        for (const QChar c : text) {
            if (m_quoteSeen) {
                // A quote inside quotes: doubled, it is one quote; else it closed the field.
                m_quoteSeen = false;
                // The field "a""b" is read as a"b.
                if (c == QLatin1Char('"')) {
                    if (!add(c))
                        return false;
                    continue;
                }
                // The quote did close the field, and the current character is now handled below
                // like any other outside quotes.
                m_quoted = false;
            }
            // Inside quotes separators and line breaks are part of the cell.
            if (m_quoted) {
                if (c == QLatin1Char('"'))
                    m_quoteSeen = true;
                else if (!add(c))
                    return false;
            } else if (c == QLatin1Char('"') && m_field.isEmpty()) {
                m_quoted = true;
                m_wasQuoted = true;
            } else if (c == m_sep) {
                if (!endField())
                    return false;
            } else if (c == QLatin1Char('\r')) {
                continue;
            } else if (c == QLatin1Char('\n')) {
                if (!endRow())
                    return false;
            } else if (!add(c)) {
                return false;
            }
        }
        return true;
    }

    // To be called once after the last feed(). It closes a last row that has no line break behind
    // it; after a final line break nothing is pending and no extra row appears.
    bool finish()
    {
        m_quoteSeen = false;
        // m_wasQuoted covers a last line that is just "", where field and row are both still
        // empty.
        if (!m_field.isEmpty() || !m_row.isEmpty() || m_wasQuoted)
            if (!endRow())
                return false;
        trimTrailing(m_rows);
        if (m_texts)
            m_texts->trimTrailing();
        return true;
    }

private:
    // Limits are tested per character, so a field exceeds its bound by one at the most. The row in
    // the message is counted from 1.
    bool add(QChar c)
    {
        m_field += c;
        if (m_field.size() > m_limits.cellChars)
            return fail(QStringLiteral("第 %1 行有一格超过 %2 个字符的上限").arg(m_rows->size() + 1).arg(m_limits.cellChars));
        if (++m_chars > m_limits.textChars)
            return fail(QStringLiteral("表格中的文字超过 %1 个字符的上限").arg(m_limits.textChars));
        return true;
    }
    bool endField()
    {
        // An empty field is null, but a quoted empty one is an empty text and counts as filled:
        // a,,"" gives "a", null and "".
        const bool empty = m_field.isEmpty() && !m_wasQuoted;
        m_row.append(empty ? QVariant() : QVariant(m_field));
        m_field.clear();
        m_wasQuoted = false;
        if (m_row.size() > m_limits.columns)
            return fail(QStringLiteral("列数超过 %1 列的上限").arg(m_limits.columns));
        if (!empty && ++m_filled > m_limits.cells)
            return fail(QStringLiteral("单元格超过 %1 个的上限").arg(m_limits.cells));
        return true;
    }
    // An empty line still makes a row, with one null cell, so row numbers follow the file.
    bool endRow()
    {
        if (!endField())
            return false;
        m_row.squeeze();
        m_rows->append(m_row);
        keepRow(m_rows, m_texts);
        m_row.clear();
        // Like the .xlsx reader, this takes limits.rows + 1 rows before it refuses.
        if (m_rows->size() > m_limits.rows + 1)
            return fail(QStringLiteral("行数超过 %1 行的上限").arg(m_limits.rows));
        return true;
    }
    bool fail(const QString& why)
    {
        *m_error = why;
        return false;
    }

    Rows* m_rows;
    TextRows* m_texts;
    const Limits& m_limits;
    QString* m_error;
    QChar m_sep = QLatin1Char(',');
    QVector<QVariant> m_row;
    QString m_field;
    bool m_quoted = false;
    // A quote was met inside quotes; the next character decides whether it was doubled or closing.
    bool m_quoteSeen = false;
    // The current field began with a quote; endField() needs this to tell "" from nothing, and
    // clears it.
    bool m_wasQuoted = false;
    qint64 m_filled = 0;
    qint64 m_chars = 0;
};

constexpr qint64 kChunk = 1 << 20;

// True when the whole of `in` decodes without error in `encoding`; read a block at a time.
bool decodes(QIODevice& in, QStringConverter::Encoding encoding)
{
    // Reads from the start and leaves the device at its end, so it must be seekable and the caller
    // has to rewind.
    in.seek(0);
    // One decoder serves all blocks because it carries over a character split between two of them.
    QStringDecoder decoder(encoding);
    while (!in.atEnd()) {
        const QByteArray block = in.read(kChunk);
        if (block.isEmpty())
            break;
        (void)QString(decoder(block));
        if (decoder.hasError())
            return false;
    }
    return !decoder.hasError();
}
// Takes the encoding by name, for those QStringConverter::Encoding does not list, such as GB18030.
// Whether the name is supported is asked beforehand with isValid().
bool decodes(QIODevice& in, const char* name)
{
    in.seek(0);
    QStringDecoder decoder(name);
    while (!in.atEnd()) {
        const QByteArray block = in.read(kChunk);
        if (block.isEmpty())
            break;
        (void)QString(decoder(block));
        if (decoder.hasError())
            return false;
    }
    return !decoder.hasError();
}

// The list in `in` (a file or bytes in memory), read a block at a time: what is held is the rows, never
// the file or its text whole.
bool readCsvFrom(QIODevice& in, Rows* rows, TextRows* texts, QString* error, QString* encoding, const Limits& limits)
{
    rows->clear();
    if (in.size() > limits.fileBytes) {
        *error = tooLarge();
        return false;
    }
    // Each kind of file that is no list of text says what it is.
    if (in.size() == 0) {
        *error = QStringLiteral("文件是空的（0 字节）");
        return false;
    }
    // peek() leaves the position where it is.
    const QByteArray head = in.peek(4096);
    // Tested ahead of the zero-byte check below, since UTF-16 text usually contains zero bytes and
    // would be called binary there.
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        *error = QStringLiteral("这是 UTF-16 编码的文本：请在 Excel 或 WPS 中另存为“CSV（逗号分隔）”或 UTF-8 编码后再导入");
        return false;
    }
    if (head.startsWith("PK\x03\x04")) {
        *error = QStringLiteral("这是压缩包或 .xlsx 文件，不是 .csv 文本：请把扩展名改回 .xlsx 再导入");
        return false;
    }
    if (head.contains('\0')) {
        *error = QStringLiteral("这不是文本文件（含有二进制内容），不是可以导入的表格");
        return false;
    }
    // UTF-8 when it carries its mark or is valid UTF-8; else GBK, what Excel and WPS write for a Chinese
    // Windows.
    bool gbk = false;
    // UTF-8 is tried first because its rules are the stricter ones: many UTF-8 texts would also
    // decode as GB18030, only into the wrong characters.
    if (!head.startsWith("\xEF\xBB\xBF") && !decodes(in, QStringConverter::Utf8)) {
        if (!QStringDecoder("GB18030").isValid()) {
            *error = QStringLiteral("无法识别文件编码");
            return false;
        }
        if (!decodes(in, "GB18030")) {
            *error = QStringLiteral("这不是 UTF-8 或 GBK 编码的文本（可能是 Big5、Latin-1 或已损坏的文件）："
                                    "请在 Excel 或 WPS 中另存为 UTF-8 的 CSV 后再导入");
            return false;
        }
        gbk = true;
    }
    if (encoding)
        *encoding = gbk ? QStringLiteral("GBK") : QStringLiteral("UTF-8");

    // The trial decoding has moved the device, so the real pass starts over with a fresh decoder.
    // It drops a leading UTF-8 mark, which would otherwise stick to the first cell.
    in.seek(0);
    QStringDecoder decoder = gbk ? QStringDecoder("GB18030") : QStringDecoder(QStringConverter::Utf8);
    CsvParser parser(rows, texts, limits, error);
    bool first = true;
    while (!in.atEnd()) {
        const QByteArray block = in.read(kChunk);
        if (block.isEmpty())
            break;
        QString text = decoder(block);
        if (first) {
            // A tab-separated file saved as .csv is taken as such; else comma.
            const qsizetype firstEnd = text.indexOf(QLatin1Char('\n'));
            const QStringView firstLine = QStringView(text).left(firstEnd < 0 ? text.size() : firstEnd);
            // Decided once, from the first line within the first block: two tabs against one comma
            // means tab, and a tie means comma.
            parser.setSeparator(firstLine.count(QLatin1Char('\t')) > firstLine.count(QLatin1Char(','))
                    ? QLatin1Char('\t')
                    : QLatin1Char(','));
            first = false;
        }
        // The parser has set the error; the rows read so far are cleared so that no part of a list
        // passes for the whole.
        if (!parser.feed(text)) {
            rows->clear();
            if (texts)
                texts->clear();
            return false;
        }
    }
    if (!parser.finish()) {
        rows->clear();
        if (texts)
            texts->clear();
        return false;
    }
    return true;
}

} // namespace

bool readCsv(const QByteArray& raw, Rows* rows, QString* error, QString* encoding, const Limits& limits)
{
    QByteArray bytes = raw; // shared, not copied
    // QBuffer wants a non-const array, hence the local variable; it gives the bytes the same
    // device interface as a file.
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return readCsvFrom(in, rows, nullptr, error, encoding, limits);
}

namespace
{

// Common entry for both kinds of result: `texts` is null when the caller wants typed cells. The
// size is checked here before either reader opens the file.
bool readFileTo(const QString& path, Rows* rows, TextRows* texts, QString* error, const Limits& limits)
{
    if (texts)
        texts->clear();
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = QStringLiteral("找不到文件：%1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (info.size() > limits.fileBytes) {
        *error = tooLarge();
        return false;
    }
    // The suffix alone picks the reader, in any letter case; content that does not match is
    // reported by the reader itself.
    const QString suffix = info.suffix().toLower();
    bool ok = false;
    if (suffix == QLatin1String("xlsx")) {
        ok = readXlsxTo(path, rows, texts, error, limits);
    } else if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("无法打开文件：%1").arg(QDir::toNativeSeparators(path));
            return false;
        }
        ok = readCsvFrom(f, rows, texts, error, nullptr, limits);
    } else {
        *error = QStringLiteral("只能导入 .xlsx 或 .csv 文件");
    }
    // Clears the texts of a sheet that failed partway, so a failed read yields none.
    if (!ok && texts)
        texts->clear();
    return ok;
}

} // namespace

bool readFile(const QString& path, Rows* rows, QString* error, const Limits& limits)
{
    return readFileTo(path, rows, nullptr, error, limits);
}

bool readFile(const QString& path, TextRows* rows, QString* error, const Limits& limits)
{
    Rows counted; // rows left empty as they are read: the readers count with them
    return readFileTo(path, &counted, rows, error, limits);
}

// Turns typed rows into text without trimming, so row numbers stay the same.
TextRows TextRows::from(const Rows& rows)
{
    TextRows out;
    for (const QVector<QVariant>& r : rows)
        out.append(r);
    return out;
}

// A row's cells run from its entry in m_rowStart to that of the next row, or to the end of
// m_cellEnd for the last one. A row outside the list has 0 columns.
int TextRows::columns(int row) const
{
    if (row < 0 || row >= size())
        return 0;
    const qint32 end = row + 1 < size() ? m_rowStart.at(row + 1) : qint32(m_cellEnd.size());
    return end - m_rowStart.at(row);
}

QString TextRows::cell(int row, int column) const
{
    // columns() gives 0 for a bad row, so this one test covers both arguments.
    if (column < 0 || column >= columns(row))
        return {};
    // A cell's text runs from the end of the cell before it to its own end. Rows [ab, c], [] and
    // [d] are held as text "abcd", cell ends 2, 3, 4 and row starts 0, 2, 2; cell(2, 0) is cell 2,
    // from 3 to 4, which is "d".
    const qint32 at = m_rowStart.at(row) + column;
    const qint32 begin = at == 0 ? 0 : m_cellEnd.at(at - 1);
    return m_text.mid(begin, m_cellEnd.at(at) - begin);
}

void TextRows::append(const QVector<QVariant>& cells)
{
    // Recorded before the cells are added, as it is the index of the row's first cell. A null cell
    // adds no text but still gets its end, so it takes up its column and reads back as an empty
    // string.
    m_rowStart.append(qint32(m_cellEnd.size()));
    for (const QVariant& c : cells) {
        m_text += cellText(c);
        m_cellEnd.append(qint32(m_text.size()));
    }
}

// Drops rows at the end whose cells are all blank or that have none, keeping empty rows in
// between.
void TextRows::trimTrailing()
{
    auto blank = [this](int row) {
        for (int c = 0; c < columns(row); ++c)
            if (!cell(row, c).trimmed().isEmpty())
                return false;
        return true;
    };
    while (!isEmpty() && blank(size() - 1)) {
        // The three lists shrink together: the row's start tells which cells go, and the end of
        // the last cell left tells where the text is cut. With ends 2, 3, 4 and a last row
        // starting at cell 2, the ends become 2, 3 and the text keeps 3 characters.
        const qint32 first = m_rowStart.takeLast();
        m_cellEnd.resize(first);
        m_text.truncate(first == 0 ? 0 : m_cellEnd.at(first - 1));
    }
}

void TextRows::clear()
{
    // The offsets refer to each other and to the text, so all three are emptied together.
    m_text.clear();
    m_cellEnd.clear();
    m_rowStart.clear();
}

} // namespace Sheet
