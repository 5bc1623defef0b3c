#include "ui/GridSupport.h"

#include "core/DataSet.h"
#include "ui/GridExport.h"

#include <QHeaderView>
#include <QTableView>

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
