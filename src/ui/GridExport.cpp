/*
 * Exports a grid's visible columns and all rows of its list to an .xlsx file. install() marks a
 * grid, gives it a menu action and sets up one key filter for the application; both ways lead to
 * run(), which checks the right, obtains a path, calls exportTo() and reports the result.
 * exportTo() takes the layout from shownColumns() and pulls rows through the DataSet when the
 * model has one, otherwise cell by cell from the model. The key filter serves only grids that
 * carry the marker property.
 */
#include "ui/GridExport.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/SheetExport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTableView>

namespace GridExport
{

namespace
{

const char* const kProperty = "varnelGridExport";
constexpr int ProgressStep = 2000; // rows between two updates of the progress dialog
constexpr int ProgressFrom = 20000; // shorter lists are written without one

PathAsker g_asker;

// Ctrl+E in any window exports its grid: the one holding the focus, else the first one shown. One
// filter for the whole program, so that several grids in a window never make the key ambiguous and a
// grid that takes no focus (the editors' lists) still answers it.
class ExportKey final : public QObject
{
public:
    using QObject::QObject;

protected:
    // Sees the events of the whole application, so the type tests come first and also make the
    // casts below valid. The keypad flag is ignored; Ctrl+Shift+E does not match. Without a grid
    // the key passes on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_E || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
            return false;
        QTableView* view = gridFor(static_cast<QWidget*>(watched));
        if (!view)
            return false;
        run(view);
        return true;
    }

private:
    // The climb through the parents covers a focus on the grid itself, its viewport or a cell
    // editor inside it.
    static QTableView* gridFor(QWidget* w)
    {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* v = qobject_cast<QTableView*>(p); v && v->property(kProperty).toBool())
                return v;
        QWidget* window = w->window();
        if (!window || window->isHidden())
            return nullptr;
        const auto views = window->findChildren<QTableView*>();
        // findChildren() also descends into dialogs owned by this window; comparing window()
        // leaves their grids out.
        for (QTableView* v : views)
            if (v->property(kProperty).toBool() && v->isVisible() && v->window() == window)
                return v;
        return nullptr;
    }
};

struct Shown {
    int column; // the model's column
    Sheet::Column sheet;
};

// Walks the header by visual position, so the result has the order on screen: if model column 2
// was dragged to the front, the first entry has column 2. Hidden columns and those of zero width
// are left out. The position in the result is the column in the sheet.
QVector<Shown> shownColumns(QTableView* view)
{
    QVector<Shown> out;
    QAbstractItemModel* model = view->model();
    auto* dsModel = qobject_cast<DataSetModel*>(model);
    QHeaderView* h = view->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int c = h->logicalIndex(visual);
        if (c < 0 || view->isColumnHidden(c) || h->sectionSize(c) == 0)
            continue;
        Sheet::Column col;
        col.caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (dsModel) {
            col.kind = dsModel->dataSet()->fieldKind(c);
        } else {
            const QVariant kind = model->headerData(c, Qt::Horizontal, Sheet::KindRole);
            if (kind.isValid())
                col.kind = Store::Kind(kind.toInt());
        }
        out.push_back({ c, col });
    }
    return out;
}

} // namespace

void setPathAsker(PathAsker asker)
{
    g_asker = std::move(asker);
}

QString suggestedName(QTableView* view)
{
    QString title = view->window()->windowTitle().trimmed();
    // Nothing in a title may lead the file out of the chosen folder.
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : title)
        if (bad.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    // A name starting with a dot would be hidden on Unix-like systems.
    if (title.isEmpty() || title.startsWith(QLatin1Char('.')))
        title = QStringLiteral("导出");
    return QStringLiteral("%1_%2.xlsx").arg(title, Clock::today().toString(QStringLiteral("yyyyMMdd")));
}

void install(QTableView* view)
{
    if (view->property(kProperty).toBool())
        return;
    view->setProperty(kProperty, true);
    auto* action = new QAction(QStringLiteral("导出Excel\tCtrl+E"), view);
    action->setObjectName(QStringLiteral("actExport"));
    // Set once, at installation; run() checks the right again, which also covers Ctrl+E, as that
    // does not go through the action.
    action->setEnabled(Rights::can(Rights::Action::Export));
    QObject::connect(action, &QAction::triggered, view, [view] { run(view); });
    view->addAction(action);
    // A grid that already has another context menu policy keeps it.
    if (view->contextMenuPolicy() == Qt::DefaultContextMenu)
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The filter belongs to the application object and the QPointer turns null with it, so a later
    // application object gets a new one.
    static QPointer<ExportKey> filter;
    if (!filter && qApp) {
        filter = new ExportKey(qApp);
        qApp->installEventFilter(filter);
    }
}

// error must not be null, since a failed read writes to it directly. The columns are fixed before
// the first row, and each row is built in their order.
Result exportTo(QTableView* view, const QString& path, QString* error, QWidget* progressParent)
{
    const QVector<Shown> columns = shownColumns(view);
    QVector<Sheet::Column> sheetColumns;
    for (const Shown& s : columns)
        sheetColumns << s.sheet;
    Sheet::XlsxWriter writer;
    if (!writer.open(path, sheetColumns, error, view->window()->windowTitle()))
        return Result::Failed;

    QAbstractItemModel* model = view->model();
    auto* dsModel = qobject_cast<DataSetModel*>(model);
    const int total = dsModel ? dsModel->dataSet()->rowCount() : model->rowCount();
    std::unique_ptr<QProgressDialog> progress;
    if (total >= ProgressFrom) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导出 %1 行…").arg(total),
            QStringLiteral("取消"), 0, total, progressParent);
        progress->setObjectName(QStringLiteral("dlgExportProgress"));
        progress->setWindowTitle(QStringLiteral("导出Excel"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
        progress->setValue(0);
    }
    // A short list is done before anyone could cancel: the hourglass is enough.
    struct Busy {
        // The destructor restores the cursor on each way out, early returns included.
        bool on;
        explicit Busy(bool b) : on(b) { if (on) QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Busy() { if (on) QApplication::restoreOverrideCursor(); }
    } busy(!progress);
    bool cancelled = false;
    QVector<QVariant> out(columns.size());
    // Runs after each row and returns false to stop. With a progress dialog it acts only when the
    // writer's count is a multiple of 2000, so that updating the dialog and handling events do not
    // slow down each row.
    auto step = [&] {
        if (progress && writer.rowCount() % ProgressStep == 0) {
            progress->setValue(int(writer.rowCount()));
            // The dialog shows late; a click on 取消 counts from the first rows on.
            QCoreApplication::processEvents();
            if (progress->wasCanceled()) {
                cancelled = true;
                return false;
            }
        }
        return true;
    };
    bool read = true;
    if (dsModel) {
        read = dsModel->dataSet()->forEachRow([&](const QVector<QVariant>& values) {
            // out is reused for each row, so each of its cells is overwritten here; value() yields
            // a null for a column the row lacks.
            for (int i = 0; i < columns.size(); ++i)
                out[i] = values.value(columns.at(i).column);
            writer.addRow(out);
            return step();
        });
        if (!read)
            *error = dsModel->dataSet()->lastError();
    } else {
        for (int r = 0; r < total; ++r) {
            for (int i = 0; i < columns.size(); ++i)
                out[i] = model->index(r, columns.at(i).column).data(Qt::EditRole);
            writer.addRow(out);
            if (!step())
                break;
        }
    }
    if (cancelled || !read) {
        writer.abandon();
        // cancelled is tested first, so stopping the read early is reported as a cancel whatever
        // forEachRow() returned for it.
        return cancelled ? Result::Cancelled : Result::Failed;
    }
    if (progress)
        progress->setLabelText(QStringLiteral("正在保存文件…"));
    const bool ok = writer.finish(error);
    return ok ? Result::Done : Result::Failed;
}

void run(QTableView* view)
{
    if (!view || !view->model() || !Rights::check(Rights::Action::Export))
        return;
    QWidget* parent = view->window();
    const QString suggested = suggestedName(view);
    QString path;
    if (g_asker) {
        path = g_asker(parent, suggested);
    } else {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (dir.isEmpty())
            dir = QDir::homePath();
        path = QFileDialog::getSaveFileName(parent, QStringLiteral("导出Excel"), QDir(dir).filePath(suggested),
            QStringLiteral("Excel 文件 (*.xlsx)"));
    }
    if (path.isEmpty())
        return;
    // Any letter case of the ending is accepted: a.XLSX stays, while a.xls becomes a.xls.xlsx.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    QString error;
    const Result r = exportTo(view, path, &error, parent);
    switch (r) {
    case Result::Done:
        Messages::info(QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)));
        break;
    case Result::Cancelled:
        Messages::info(QStringLiteral("导出已取消，未写入文件。"));
        break;
    case Result::Failed:
        Messages::show(QStringLiteral("导出失败：%1").arg(error));
        break;
    }
}

} // namespace GridExport
