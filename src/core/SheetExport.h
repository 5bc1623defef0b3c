#pragma once

#include "store/Schema.h"

#include <QString>
#include <Qt>
#include <QVariant>
#include <QVector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// Lists written to .xlsx row by row in the library's constant-memory mode: memory stays flat however
// long the list. Money is a number shown with two decimals, dates are dates, codes stay text.
namespace Sheet
{

struct Column {
    QString caption;
    Store::Kind kind = Store::Kind::Text;
};

// A model that is no DataSet's names the kind of each column by headerData(column, Horizontal, KindRole)
// and gives stored values (money as raw ten-thousandths) by Qt::EditRole.
constexpr int KindRole = Qt::UserRole + 75;

// Data rows one worksheet holds; a longer list goes on in a second sheet with the header again.
constexpr qint64 RowsPerSheet = 1048575;

class XlsxWriter
{
public:
    XlsxWriter() = default;
    ~XlsxWriter(); // a file not finished is dropped
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Starts the file; nothing appears at `path` until finish() succeeds.
    bool open(const QString& path, const QVector<Column>& columns, QString* error,
        const QString& sheetName = QStringLiteral("Sheet1"));
    // One row, its values in column order.
    void addRow(const QVector<QVariant>& values);
    qint64 rowCount() const { return m_rows; }
    // Fits the widths, writes the file and puts it in place of any file at `path`.
    bool finish(QString* error);
    // Drops what was written; a file already at `path` stays as it was.
    void abandon();

private:
    bool startSheet();
    void writeHeader();
    void note(int column, int width);

    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    lxw_format* m_money = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_dateTime = nullptr;
    QVector<Column> m_columns;
    QVector<int> m_widths; // characters, a Chinese character counting two
    QVector<lxw_worksheet*> m_sheets;
    QString m_path;
    QString m_temp;
    QString m_sheetName;
    qint64 m_rows = 0;
    qint64 m_sheetRow = 0;
};

// The text width of a value in characters as a spreadsheet counts them (a Chinese character is two).
int textWidth(const QString& text);

} // namespace Sheet
