#pragma once

#include <QDialog>

#include "core/Rights.h"

class QPushButton;
class QTableWidget;

// One user's own rights (owner only): for each right what the user's role gives and the user's own
// choice, 按角色 (follow the role), 允许 or 不允许, with what follows for the user.
class TfrmGRQX : public QDialog
{
    Q_OBJECT
public:
    TfrmGRQX(const QString& yhbh, const QString& name, Rights::Role role, QWidget* parent = nullptr);

    QTableWidget* grdGRQX;
    QPushButton* btnMR; // 全部按角色
    QPushButton* btnSave;
    QPushButton* btnTC;

    void btnMRClick();
    bool btnSaveClick();
    void reject() override;

    // The rights as ticked: granted and denied beyond the role.
    Rights::UserRights chosen() const;

private:
    void fill(const Rights::UserRights& rights);
    void showChoice(int row);

    QString m_yhbh;
    QString m_name;
    Rights::Role m_role;
};
