/*
 * Builds a modal order lookup that searches again at each change of the text box and hands back
 * one chosen order. Typed text goes through search(), which has Orders::MakeFinderQuery turn it
 * into SQL and opens the result in qryCZ, whose model feeds the grid. The event filter lets the
 * box keep the focus while arrow keys move the grid's row. openCurrent() copies the row's ID and
 * number into members before accepting, so a caller reads them after exec() returns accepted.
 */
#include "orders/uWXCZ.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "orders/OrderSearch.h"
#include "ui/GridSupport.h"
#include "ui/RightsUi.h"
#include "ui/ScreenLayout.h"

#include <memory>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

TfrmWXCZ::TfrmWXCZ(QWidget* parent)
    : QDialog(parent)
    , edtCZ(new QLineEdit(this))
    , cxGridCZ(new QTableView(this))
    , lblCount(new QLabel(this))
    , qryCZ(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmWXCZ"));
    setWindowTitle(QStringLiteral("查找维修单"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(940, 520);

    edtCZ->setObjectName(QStringLiteral("edtCZ"));
    edtCZ->setPlaceholderText(QStringLiteral("维修编号、车牌号码、客户名称、拼音、电话或工作状态（如 待料）"));
    edtCZ->setClearButtonEnabled(true);
    auto* caption = new QLabel(QStringLiteral("查找："), this);
    caption->setBuddy(edtCZ);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    auto* top = new QHBoxLayout;
    top->addWidget(caption);
    top->addWidget(edtCZ, 1);
    top->addWidget(lblCount);

    qryCZ->setObjectName(QStringLiteral("qryCZ"));
    qryCZ->setFetchMode(DataSet::FetchMode::All);
    qryCZ->setFieldKind(QStringLiteral("ZDSJ"), Store::Kind::DateTime);
    qryCZ->setFieldKind(QStringLiteral("HJJE"), Store::Kind::Money);
    DataSetModel* m = qryCZ->model();
    const QList<QPair<const char*, const char*>> captions = {
        { "ZDBH", "维修编号" },
        { "ZDSJ", "维修时间" },
        { "KHMC", "客户名称" },
        { "CPHM", "车牌号码" },
        { "HJJE", "合计金额" },
        { "SKZT", "收款状态" },
        { "GZZT", "工作状态" },
    };
    for (const auto& [field, text] : captions)
        m->setCaption(QString::fromLatin1(field), QString::fromUtf8(text));
    cxGridCZ->setObjectName(QStringLiteral("cxGridCZ"));
    cxGridCZ->setModel(m);
    setUpReadOnlyGrid(cxGridCZ, m);
    m->setAlignment(QStringLiteral("KHMC"), Qt::AlignLeft | Qt::AlignVCenter);
    m->setAlignment(QStringLiteral("HJJE"), Qt::AlignRight | Qt::AlignVCenter);
    cxGridCZ->setTabKeyNavigation(false);
    // Held by shared_ptr because the lambda outlives the constructor and connect() copies it;
    // every copy must see the same flag.
    auto arranged = std::make_shared<bool>(false);
    auto arrange = [this, arranged] {
        // A reset can arrive while the data set has no ID column; it must not use up the single
        // pass that sets widths.
        const int id = qryCZ->fieldIndex(QStringLiteral("ID"));
        if (id >= 0)
            cxGridCZ->setColumnHidden(id, true);
        // Repeated at each reset, unlike the widths below.
        hideMoneyColumns(cxGridCZ, qryCZ);
        // Widths once: a width the user set stays through the searches.
        if (*arranged || id < 0)
            return;
        *arranged = true;
        const QList<QPair<const char*, int>> widths
            = { { "ZDBH", 150 }, { "ZDSJ", 150 }, { "KHMC", 220 }, { "CPHM", 100 }, { "HJJE", 100 } };
        for (const auto& [field, w] : widths) {
            const int c = qryCZ->fieldIndex(QString::fromLatin1(field));
            if (c >= 0)
                cxGridCZ->setColumnWidth(c, w);
        }
    };
    enableHeaderSort(cxGridCZ, qryCZ, {});
    ScreenLayout::track(this);
    connect(m, &QAbstractItemModel::modelReset, this, arrange);
    connect(cxGridCZ, &QTableView::doubleClicked, this, [this] { openCurrent(); });
    connect(edtCZ, &QLineEdit::textChanged, this, &TfrmWXCZ::search);
    edtCZ->installEventFilter(this);
    cxGridCZ->installEventFilter(this);

    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(cxGridCZ, 1);
    auto* hint = new QLabel(QStringLiteral("↑↓ 选择，回车或双击打开，F5 退出"), this);
    hint->setStyleSheet(QStringLiteral("color: gray"));
    root->addWidget(hint);
    edtCZ->setFocus();
    // Runs with the box still empty, after the connections are made, so list and label start as
    // they do for an empty text.
    search();
}

void TfrmWXCZ::search()
{
    if (SearchText(edtCZ->text()).size() > Orders::FinderTextMax) {
        // Refused, not cut: the box goes back to what was searched last.
        Messages::show(QStringLiteral("查找内容不能超过%1个字符").arg(Orders::FinderTextMax));
        // setText() emits textChanged, so search() runs again inside this call with the earlier
        // text. That text already passed the length check, which ends the recursion, and nothing
        // is left to do here but return.
        edtCZ->setText(m_searched);
        return;
    }
    m_searched = edtCZ->text();
    Orders::FinderQuery q;
    if (!Orders::MakeFinderQuery(edtCZ->text(), &q))
        return;
    // A true result with empty SQL means there is nothing to look for: list and count are cleared.
    // A false result above leaves both as they were.
    if (q.sql.isEmpty()) {
        qryCZ->close();
        lblCount->clear();
        return;
    }
    // Wrapped, so that a clicked header can order the few orders found.
    if (!OpenQuery(*qryCZ, QStringLiteral("SELECT * FROM (%1) AS F ORDER BY ID DESC").arg(q.sql), q.params))
        return;
    const int n = qryCZ->rowCount();
    // Once n reaches the limit, older matches may exist, so the label says 最近 (latest) n; one row
    // fewer shows the plain count.
    lblCount->setText(n >= Orders::FinderLimit ? QStringLiteral("最近 %1 张").arg(n) : QStringLiteral("%1 张").arg(n));
    // With the newest order current, Enter opens it straight away. The index uses ZDBH because the
    // ID column is hidden.
    if (n > 0)
        cxGridCZ->setCurrentIndex(qryCZ->model()->index(0, qryCZ->fieldIndex(QStringLiteral("ZDBH"))));
}

void TfrmWXCZ::openCurrent()
{
    // Without a current cell row 0 is taken; on an empty result the check below then stops it, as
    // 0 >= 0.
    const int row = cxGridCZ->currentIndex().isValid() ? cxGridCZ->currentIndex().row() : 0;
    if (!qryCZ->isActive() || row < 0 || row >= qryCZ->rowCount())
        return;
    m_id = qryCZ->value(row, QStringLiteral("ID")).toLongLong();
    m_zdbh = qryCZ->value(row, QStringLiteral("ZDBH")).toString();
    accept();
}

bool TfrmWXCZ::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* ke = static_cast<QKeyEvent*>(event);
    switch (ke->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openCurrent();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        // sendEvent() passes through this same filter again with the grid as watched; testing for
        // edtCZ lets that second pass fall through to the grid instead of resending forever.
        if (watched == edtCZ && qryCZ->isActive() && qryCZ->rowCount() > 0) {
            // The arrows move in the list while the typing stays in the box.
            QCoreApplication::sendEvent(cxGridCZ, event);
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Gets the keys that the focused child and the filter left over, so F5 and Esc close the dialog
// from the box as well as the list.
void TfrmWXCZ::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5 || event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openCurrent();
        return;
    }
    QDialog::keyPressEvent(event);
}
