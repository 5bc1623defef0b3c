#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

// Reading a list from a spreadsheet file: .xlsx (the first sheet) or .csv in UTF-8 or GBK. A file from
// outside is read within bounds: its size, the size each part of an .xlsx unpacks to, rows and columns.
namespace Sheet
{

// What a file may hold, so that reading any file stays within about 100 MB of memory: an .xlsx part is
// refused by the size its header declares before it is unpacked, and again by what it really unpacks to.
struct Limits {
    qint64 fileBytes = 64LL * 1024 * 1024;
    qint64 partBytes = 32LL * 1024 * 1024; // what one part of an .xlsx may unpack to
    int rows = 200000;
    int columns = 256;
    qint64 cells = 1000000; // filled cells of the whole sheet (99,000 customers of 8 columns fit)
    int cellChars = 32767; // Excel's own limit for one cell
    qint64 textChars = 8LL * 1024 * 1024; // characters of all texts together (a shared text once)
    qint64 sharedTexts = 600000; // different texts of an .xlsx (99,000 customers of 6 text columns fit)
};

// Each row's cells: text, a number (double), or a date (QDate, QDateTime with a time); empty cells are
// null. Rows keep their place in the file, an empty row included; trailing empty rows are dropped.
using Rows = QVector<QVector<QVariant>>;

// A sheet as the texts of its cells (`cellText`), all in one buffer: about 2 bytes a character and 4 a
// cell, where `Rows` takes some 80 bytes a cell. What an import keeps of a file while it is checked.
class TextRows
{
public:
    static TextRows from(const Rows& rows);
    int size() const { return int(m_rowStart.size()); }
    bool isEmpty() const { return m_rowStart.isEmpty(); }
    int columns(int row) const;
    QString cell(int row, int column) const; // empty past the row's end
    void append(const QVector<QVariant>& cells);
    void trimTrailing(); // drops the trailing rows of blank cells
    void clear();

private:
    QString m_text;
    QVector<qint32> m_cellEnd; // where each cell's text ends in m_text
    QVector<qint32> m_rowStart; // each row's first cell in m_cellEnd
};

bool readFile(const QString& path, Rows* rows, QString* error, const Limits& limits = {});
// The same, each row kept as text as soon as it is read.
bool readFile(const QString& path, TextRows* rows, QString* error, const Limits& limits = {});
bool readXlsx(const QString& path, Rows* rows, QString* error, const Limits& limits = {});
// `encoding` receives "UTF-8" or "GBK": UTF-8 when the bytes carry its mark or are valid UTF-8.
bool readCsv(const QByteArray& data, Rows* rows, QString* error, QString* encoding = nullptr,
    const Limits& limits = {});

// One part of a zip file (an .xlsx is one), at most `limit` bytes unpacked.
bool zipEntry(const QString& path, const QString& name, QByteArray* out, QString* error, qint64 limit);

// A cell as plain text: a whole number without decimals, a date "yyyy-MM-dd".
QString cellText(const QVariant& cell);

} // namespace Sheet
