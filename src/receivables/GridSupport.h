#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <QWidget>

class QTableView;

// Draws every cell of a list centred.
class CenteredDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The summary row under a list: each text sits under its column and follows resizing and scrolling.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(QTableView* view, QWidget* parent = nullptr);

    void setText(int column, const QString& text);
    QString text(int column) const { return m_texts.value(column); }
    void clear();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView* m_view;
    QHash<int, QString> m_texts;
};

// Read-only list look shared by the receivables screens: centred cells and headers, whole-row selection.
void setUpReadOnlyGrid(QTableView* view);
