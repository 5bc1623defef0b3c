#pragma once

#include "core/Money.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The lines of a document bought from a supplier (a purchase, a return, a purchase order): an entry row
// of part, quantity and unit cost that Enter in the price takes, the lines taken so far and their total.
class PurchaseLinesEntry : public QWidget
{
    Q_OBJECT
public:
    explicit PurchaseLinesEntry(QWidget* parent = nullptr);

    struct Line {
        QString xmbh;
        QString name;
        QString gg; // 规格
        qint64 quantity = 0;
        Money unitCost;
    };

    QLineEdit* edtXMBH;
    QLabel* lblXMMC;
    QLineEdit* edtSL;
    QLineEdit* edtDJ;
    QPushButton* btnAddLine;
    QPushButton* btnDelLine;
    QTableWidget* grdLines;
    QLabel* lblHJJE; // the window places it, beside its own buttons

    // Adds a line as typed into the entry row; false (told why, focus on the field) when refused.
    bool addLine(const QString& xmbh, const QString& quantity, const QString& unitCost);
    // A stored line, shown as it is (an order being changed).
    void appendLine(const Line& line);
    // What is still typed in the entry row is taken as a line, as 添加 would; false when it is refused.
    bool takeTyped();
    const QList<Line>& lines() const { return m_lines; }
    void clear();

    void btnAddLineClick();
    void btnDelLineClick();

signals:
    void linesChanged();

private:
    void itemEntered();
    void clearEntry();
    void updateTotal();

    QList<Line> m_lines;
};
