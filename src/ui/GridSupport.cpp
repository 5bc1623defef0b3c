/*
 * Prepares table views for list screens: a read-only look, a hint over an empty grid, column
 * widths taken from a sample of rows, and sorting by header click. The hint and the sizing work on
 * the model the view already has, so setUpReadOnlyGrid, which sets it, has to run first. A header
 * click goes to a HeaderSort object owned by the view, which sets a new order on the DataSet,
 * reopens it with its own statement and parameters, and then looks for the record that was
 * current.
 */
#include "ui/GridSupport.h"

#include "core/DataSet.h"
#include "ui/GridExport.h"

#include "core/uSys.h"

#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

void setUpReadOnlyGrid(QTableView* view, DataSetModel* model)
{
    model->setDefaultAlignment(Qt::AlignCenter);
    // The cast selects the general overload; without it the call would resolve to this function
    // again and recurse without end.
    setUpReadOnlyGrid(view, static_cast<QAbstractItemModel*>(model));
}

void setUpReadOnlyGrid(QTableView* view, QAbstractItemModel* model)
{
    // Setting a model gives the view a new selection model, so connections to the selection must
    // be made after this call.
    view->setModel(model);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->horizontalHeader()->setHighlightSections(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSortingEnabled(false);
    view->setAlternatingRowColors(true);
    // The row height follows the font: a font 16 pixels high gives rows of 24.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->verticalHeader()->setFixedWidth(22); // the row indicator
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridExport::install(view);
}

QLabel* setEmptyHint(QTableView* view, const QString& text)
{
    // The label is found again by its name, so a second call changes the text and adds no second
    // label, layout or connection.
    auto* hint = view->viewport()->findChild<QLabel*>(QStringLiteral("lblEmptyHint"), Qt::FindDirectChildrenOnly);
    if (!hint) {
        hint = new QLabel(view->viewport());
        hint->setObjectName(QStringLiteral("lblEmptyHint"));
        // Clicks pass through the label to the grid beneath it.
        hint->setAttribute(Qt::WA_TransparentForMouseEvents);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("QLabel { color: #555555; font-size: 11pt; background: transparent; }"));
        auto* layout = new QVBoxLayout(view->viewport());
        layout->addWidget(hint, 0, Qt::AlignCenter);
        QAbstractItemModel* model = view->model();
        // The model is read anew at each call, but the signals below come from the model present
        // at the first setEmptyHint call, so that model must be set beforehand. The label is the
        // context of the connections, which end with it.
        const auto follow = [view, hint] { hint->setVisible(view->model() && view->model()->rowCount() == 0); };
        QObject::connect(model, &QAbstractItemModel::modelReset, hint, follow);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, hint, follow);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, hint, follow);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, hint, follow);
        // The signals tell of later changes; this call settles whether the label shows now.
        follow();
    }
    hint->setText(text);
    return hint;
}

namespace
{

// What a column of this field must show before any row does.
QString widthSample(const QString& field, Store::Kind kind)
{
    switch (kind) {
    case Store::Kind::Money:
        return QStringLiteral("9,999,999.00");
    case Store::Kind::Date:
        return QStringLiteral("2026-12-31");
    case Store::Kind::DateTime:
        return QStringLiteral("2026-12-31 23:59:59");
    case Store::Kind::Quantity:
    case Store::Kind::Rate:
    case Store::Kind::Real:
        return QStringLiteral("99999.99");
    case Store::Kind::Integer:
    case Store::Kind::Id:
        return QStringLiteral("999999");
    case Store::Kind::DocNo:
        return QStringLiteral("WX_202612310001");
    case Store::Kind::Code:
        return QStringLiteral("00000");
    default:
        break;
    }
    // Names, remarks and addresses are the long texts of a shop.
    if (field.endsWith(QLatin1String("MC")) || field == QLatin1String("DZ") || field == QLatin1String("BZ"))
        return QStringLiteral("普利司通机油滤清器总成");
    // Other texts get six full-width characters, about half of the eleven given to the long ones.
    return QStringLiteral("汉字汉字汉字");
}

} // namespace

void sizeColumnsToContent(QTableView* view)
{
    // A view with no model, or with one that is not a DataSetModel, keeps its widths.
    auto* model = qobject_cast<DataSetModel*>(view->model());
    if (!model)
        return;
    const DataSet* set = model->dataSet();
    sizeColumnsToContent(
        view, [set](int c) { return set->fieldNames().value(c); }, [set](int c) { return set->fieldKind(c); });
}

void sizeColumnsToContent(QTableView* view, const std::function<QString(int)>& field,
    const std::function<Store::Kind(int)>& kind)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    QHeaderView* header = view->horizontalHeader();
    // Measured in the fonts the style sheet gives, which a window not shown yet does not have.
    view->ensurePolished();
    header->ensurePolished();
    const QFontMetrics text = view->fontMetrics();
    const QFontMetrics caption = header->fontMetrics();
    constexpr int SampleRows = 40; // a screenful: more rows cost time and change nothing seen
    constexpr int Padding = 20;
    constexpr int MaxWidth = 360;
    const int rows = std::min(SampleRows, model->rowCount());
    for (int c = 0; c < model->columnCount(); ++c) {
        // Hidden columns are skipped, so columns should be hidden before they are sized.
        if (view->isColumnHidden(c))
            continue;
        // The widest need wins, then the cap applies. A caption of 60 pixels asks for 60 + 20 + 12
        // = 92 and a sample of 70 for 90, so the column gets 92; a cell text of 400 would ask for
        // 420 and get 360.
        int width = caption.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + Padding + 12;
        width = std::max(width, text.horizontalAdvance(widthSample(field(c), kind(c))) + Padding);
        for (int r = 0; r < rows; ++r)
            width = std::max(width, text.horizontalAdvance(model->index(r, c).data().toString()) + Padding);
        header->resizeSection(c, std::min(width, MaxWidth));
    }
}

namespace
{

class HeaderSort : public QObject
{
public:
    HeaderSort(QTableView* view, DataSet* set, const QHash<QString, QString>& columns)
        : QObject(view)
        , m_view(view)
        , m_set(set)
        , m_columns(columns)
    {
    }

    void clicked(int logical)
    {
        QHeaderView* h = m_view->horizontalHeader();
        const QString field = m_set->fieldNames().value(logical);
        QString expression = m_columns.value(field);
        // A short list sorts by any of its own columns (the database sorts a few thousand rows at once); a
        // long one only by a column that leads an index of its table, or as the screen says.
        const bool own = logical < m_set->fieldCount() - m_set->lookupCount();
        const bool shortList = m_set->rowCount() <= DataSet::LazyThreshold;
        // An expression given by the screen wins over these rules. Lookup fields are counted off
        // the end: with 12 fields and 2 lookups, columns 0 to 9 are the list's own.
        if (expression.isEmpty() && own
            && (shortList || (!m_set->table().isEmpty() && Store::leadsIndex(m_set->table(), field))))
            expression = field;
        if (expression.isEmpty() || !m_set->isActive() || m_set->isEditing()) {
            // Qt has already moved the arrow when the click arrives, so a refused click puts it
            // back to the order in force.
            h->setSortIndicator(m_column, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            return;
        }
        // Compared before m_column changes: a first click on a column sorts ascending, a second
        // descending, a third ascending again, and another column starts ascending.
        m_descending = m_column == logical && !m_descending;
        m_column = logical;
        h->setSortIndicator(logical, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        // Reopening loses the place in the list, so the current ID is kept to find the record
        // again; without an ID column it stays null and the search is skipped.
        const int idColumn = m_set->fieldIndex(QStringLiteral("ID"));
        const QVariant id = idColumn >= 0 ? m_set->value(QStringLiteral("ID")) : QVariant();
        // "%1" stands for the direction in an order of several terms.
        const QString direction = m_descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
        // Each "%1" takes the same direction: "A %1, B %1" becomes "A DESC, B DESC", while a plain
        // "A" becomes "A DESC".
        m_set->setOrderBy(expression.contains(QLatin1String("%1")) ? expression.arg(direction)
                                                                   : expression + QLatin1Char(' ') + direction);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const bool opened = OpenQuery(*m_set, m_set->sql(), m_set->params());
        QGuiApplication::restoreOverrideCursor();
        if (!opened || id.isNull())
            return;
        const int row = m_set->locate(QStringLiteral("ID"), id);
        if (row >= 0)
            m_set->moveTo(row);
    }

private:
    QTableView* m_view;
    DataSet* m_set;
    QHash<QString, QString> m_columns;
    // No column sorted yet, matching the -1 that enableHeaderSort gives the header.
    int m_column = -1;
    bool m_descending = false;
};

} // namespace

void enableHeaderSort(QTableView* view, DataSet* set, const QHash<QString, QString>& columns)
{
    QHeaderView* header = view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    auto* sort = new HeaderSort(view, set, columns);
    QObject::connect(header, &QHeaderView::sectionClicked, sort, [sort](int logical) { sort->clicked(logical); });
}
