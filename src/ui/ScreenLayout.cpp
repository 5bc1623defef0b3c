/*
 * Remembers a window's geometry and the column widths of its grids in an ini file. track() puts a
 * Tracker on the window as an event filter: the first Show event restores, and a Hide event after
 * that saves. Both use the window's object name as the group, so a window without one is neither
 * restored nor saved. A grid whose model has no columns yet gets its widths at a later model
 * reset.
 */
#include "ui/ScreenLayout.h"

#include "core/DataSet.h"
#include "store/Settings.h"

#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QSettings>
#include <QTableView>
#include <QWidget>

namespace ScreenLayout
{

namespace
{

// The grids of the window that show a DataSet, with a name to keep their widths under.
QList<QTableView*> grids(QWidget* window)
{
    QList<QTableView*> found;
    for (QTableView* view : window->findChildren<QTableView*>())
        if (!view->objectName().isEmpty() && qobject_cast<DataSetModel*>(view->model()))
            found << view;
    return found;
}

QString widthKey(const QTableView* view, const QString& field)
{
    // Field XMMC of a grid named cxGrid1 is kept as cxGrid1.XMMC, so a width follows its field
    // even when the columns change places.
    return view->objectName() + QLatin1Char('.') + field;
}

void restoreWidths(const QString& group, QTableView* view)
{
    auto* model = qobject_cast<DataSetModel*>(view->model());
    if (!model)
        return;
    QSettings s(filePath(), QSettings::IniFormat);
    s.beginGroup(group);
    const QStringList fields = model->dataSet()->fieldNames();
    for (int c = 0; c < fields.size(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        // 0 stands for a width that was never stored or is not a number; the column then keeps the
        // width it has.
        const int width = s.value(widthKey(view, fields.at(c)), 0).toInt();
        if (width > 0)
            view->horizontalHeader()->resizeSection(c, width);
    }
}

class Tracker : public QObject
{
public:
    explicit Tracker(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        // Restored once only, so hiding and showing the window again does not undo what the user
        // has arranged meanwhile.
        if (event->type() == QEvent::Show && !m_restored) {
            m_restored = true;
            restore();
        } else if (event->type() == QEvent::Hide && m_restored) {
            save();
        }
        return false;
    }

private:
    QString group() const { return m_window->objectName(); }

    void restore()
    {
        if (group().isEmpty())
            return;
        QSettings s(filePath(), QSettings::IniFormat);
        const QByteArray geometry = s.value(group() + QStringLiteral("/geometry")).toByteArray();
        if (!geometry.isEmpty())
            m_window->restoreGeometry(geometry);
        for (QTableView* view : grids(m_window)) {
            if (view->model()->columnCount() > 0) {
                restoreWidths(group(), view);
                continue;
            }
            // Columns that come with the first search get their widths then; a header keeps them after.
            QPointer<QTableView> guarded(view);
            const QString g = group();
            // The connection lives as long as this object. A reset that brings no columns leaves
            // it waiting; the first one that does restores the widths and deletes it, so later
            // searches keep the user's widths.
            auto* once = new QObject(this);
            connect(view->model(), &QAbstractItemModel::modelReset, once, [g, guarded, once] {
                if (!guarded || guarded->model()->columnCount() == 0)
                    return;
                restoreWidths(g, guarded);
                once->deleteLater();
            });
        }
    }

    void save()
    {
        if (group().isEmpty())
            return;
        QSettings s(filePath(), QSettings::IniFormat);
        s.beginGroup(group());
        s.setValue(QStringLiteral("geometry"), m_window->saveGeometry());
        for (QTableView* view : grids(m_window)) {
            const auto* model = qobject_cast<DataSetModel*>(view->model());
            const QStringList fields = model->dataSet()->fieldNames();
            // A hidden column writes nothing, so a width stored while it was shown stays in the
            // file.
            for (int c = 0; c < fields.size(); ++c)
                if (!view->isColumnHidden(c) && view->columnWidth(c) > 0)
                    s.setValue(widthKey(view, fields.at(c)), view->columnWidth(c));
        }
    }

    QWidget* m_window;
    bool m_restored = false;
};

} // namespace

void track(QWidget* window)
{
    // The window is the tracker's parent and deletes it, so the pointer need not be kept.
    new Tracker(window);
}

QString filePath()
{
    return QFileInfo(Store::settingsPath()).absolutePath() + QStringLiteral("/Layout.ini");
}

} // namespace ScreenLayout
