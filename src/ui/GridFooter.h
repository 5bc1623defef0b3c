#pragma once

#include <QHash>
#include <QWidget>

class QLabel;
class QTableView;

// A summary row under a grid: each text stands under its column and follows the column's position.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(QTableView* view, QWidget* parent = nullptr);

    void setText(int column, const QString& text);
    QString text(int column) const;
    void clear();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QTableView* m_view;
    QHash<int, QLabel*> m_cells;
};
