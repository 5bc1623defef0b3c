#pragma once

#include "intake/Intake.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

class QPainter;

// The car outline of an intake: five views (front, rear, both sides, top) with the damage marked on
// them, numbered in their order. Drawn the same on screen and on paper.
namespace Intake
{

// The view's box inside the outline's `box`, by its index in views().
QRectF viewBox(const QRectF& box, int view);
// The view and place under `point`; false outside every view.
bool placeAt(const QRectF& box, const QPointF& point, Mark* mark);
// Where a mark lies inside `box`.
QPointF markPoint(const QRectF& box, const Mark& mark);
void drawOutline(QPainter* painter, const QRectF& box, const QVector<Mark>& marks);

} // namespace Intake

// The outline on screen. While editable, a click puts a mark of the chosen kind where it falls and a
// right click takes the nearest mark away; by keyboard the arrows move a cross, Enter or Space marks
// there and Delete takes the nearest mark away.
class CarOutlineView : public QWidget
{
    Q_OBJECT
public:
    explicit CarOutlineView(QWidget* parent = nullptr);

    QVector<Intake::Mark> marks() const { return m_marks; }
    void setMarks(const QVector<Intake::Mark>& marks);
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    void setKind(const QString& kind) { m_kind = kind; }
    QString kind() const { return m_kind; }
    // Where a mark lies on the widget (for tests and for the list beside it).
    QPointF pointOf(const Intake::Mark& mark) const;
    QRectF outlineBox() const;
    QSize sizeHint() const override { return { 480, 300 }; }

signals:
    void marksChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool addAt(const QPointF& point);
    bool removeNear(const QPointF& point);

    QVector<Intake::Mark> m_marks;
    bool m_editable = false;
    QString m_kind;
    QPointF m_cross { -1, -1 };
};
