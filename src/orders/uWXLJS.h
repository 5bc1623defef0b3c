#pragma once

#include "core/Money.h"

#include <QDialog>
#include <QPair>
#include <functional>
#include <QVector>

class DataSet;
class QLabel;
class QPushButton;
class QTableWidget;

// The technicians who did one order line and their shares of it, for commission. Shares are typed as
// percentages with two decimals and must add up to 100; no technician leaves the line to its 服务人员.
class TfrmWXLJS : public QDialog
{
    Q_OBJECT
public:
    using Shares = QVector<QPair<QString, Rate>>;
    // `apply` writes the shares on 确定; when it refuses (false, with a message) the dialog stays open.
    TfrmWXLJS(DataSet* employees, const QString& lineText, std::function<bool(const Shares&, QString*)> apply,
        QWidget* parent = nullptr);

    void setShares(const QVector<QPair<QString, Rate>>& shares);
    // False with a message when a row is incomplete.
    bool shares(QVector<QPair<QString, Rate>>* out, QString* error) const;

    QLabel* lblXM;
    QTableWidget* grdJS;
    QPushButton* btnTJ; // 添加
    QPushButton* btnSC; // 删除
    QPushButton* btnJF; // 均分
    QPushButton* btnQD;
    QPushButton* btnQX;

    void addRow(const QString& ygbh = QString(), double percent = 0);
    void splitEvenly();

private:
    void confirm();

    DataSet* m_employees;
    std::function<bool(const Shares&, QString*)> m_apply;
};
