#include "ui/GridSupport.h"

#include "core/DataSet.h"
#include "ui/GridExport.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

void setUpReadOnlyGrid(QTableView* view, DataSetModel* model)
{
    model->setDefaultAlignment(Qt::AlignCenter);
    setUpReadOnlyGrid(view, static_cast<QAbstractItemModel*>(model));
}

void setUpReadOnlyGrid(QTableView* view, QAbstractItemModel* model)
{
    view->setModel(model);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->horizontalHeader()->setHighlightSections(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSortingEnabled(false);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->verticalHeader()->setFixedWidth(22); // the row indicator
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridExport::install(view);
}

QLabel* setEmptyHint(QTableView* view, const QString& text)
{
    auto* hint = view->viewport()->findChild<QLabel*>(QStringLiteral("lblEmptyHint"), Qt::FindDirectChildrenOnly);
    if (!hint) {
        hint = new QLabel(view->viewport());
        hint->setObjectName(QStringLiteral("lblEmptyHint"));
        hint->setAttribute(Qt::WA_TransparentForMouseEvents);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("QLabel { color: #555555; font-size: 11pt; background: transparent; }"));
        auto* layout = new QVBoxLayout(view->viewport());
        layout->addWidget(hint, 0, Qt::AlignCenter);
        QAbstractItemModel* model = view->model();
        const auto follow = [view, hint] { hint->setVisible(view->model() && view->model()->rowCount() == 0); };
        QObject::connect(model, &QAbstractItemModel::modelReset, hint, follow);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, hint, follow);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, hint, follow);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, hint, follow);
        follow();
    }
    hint->setText(text);
    return hint;
}
