/*
 * Draws a car as five outline views with numbered damage marks, and lets the user place and remove
 * those marks in a widget. A mark holds its view and a position as fractions of that view's box,
 * so it fits the drawing at whatever size. Drawing, placeAt and markPoint all start from viewBox,
 * which keeps clicks and painted marks in step. The widget turns mouse and keyboard input into
 * addAt or removeNear, and both report a change through marksChanged.
 */
#include "intake/CarOutline.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Intake
{

namespace
{

// Views by cell: the two sides and the top above, front and rear below.
const QPoint kCells[] = { { 0, 1 }, { 1, 1 }, { 0, 0 }, { 2, 0 }, { 1, 0 } }; // 前 后 左 右 顶 as (column, row)
// Indexed like kCells and views(); the three must keep the same order, or a view gets another's
// caption or place.
const char* const kCaptions[] = { "前", "后", "左侧", "右侧", "车顶" };

QColor markColour(const QString& kind)
{
    if (kind == QStringLiteral("凹陷"))
        return QColor(0xd0, 0x70, 0x00);
    if (kind == QStringLiteral("破损"))
        return QColor(0x90, 0x00, 0x90);
    return QColor(0xd0, 0x10, 0x20);
}

// Points are fractions of `r`; for the right-facing car x() measures from the right edge, so one
// set of numbers serves both sides. In a box 100 wide starting at 0, 0.02 lands at 2 or at 98.
void drawSide(QPainter* p, const QRectF& r, bool facingLeft)
{
    // A saloon's profile: body, glasshouse and two wheels, nose to the left or the right.
    auto x = [&](double f) { return facingLeft ? r.left() + f * r.width() : r.right() - f * r.width(); };
    auto y = [&](double f) { return r.top() + f * r.height(); };
    QPainterPath body;
    body.moveTo(x(0.02), y(0.72));
    body.lineTo(x(0.03), y(0.52));
    body.lineTo(x(0.22), y(0.44));
    body.lineTo(x(0.34), y(0.18));
    body.lineTo(x(0.70), y(0.18));
    body.lineTo(x(0.84), y(0.44));
    body.lineTo(x(0.98), y(0.50));
    body.lineTo(x(0.98), y(0.72));
    body.closeSubpath();
    p->drawPath(body);
    p->drawLine(QPointF(x(0.52), y(0.20)), QPointF(x(0.52), y(0.72)));
    p->drawLine(QPointF(x(0.25), y(0.44)), QPointF(x(0.82), y(0.44)));
    const double wheel = r.height() * 0.24;
    for (double f : { 0.22, 0.78 })
        p->drawEllipse(QPointF(x(f), y(0.74)), wheel / 2, wheel / 2);
}

void drawTop(QPainter* p, const QRectF& r)
{
    const QRectF body = r.adjusted(r.width() * 0.03, r.height() * 0.12, -r.width() * 0.03, -r.height() * 0.12);
    p->drawRoundedRect(body, body.height() * 0.3, body.height() * 0.3);
    const QRectF cabin = body.adjusted(body.width() * 0.30, body.height() * 0.12, -body.width() * 0.25, -body.height() * 0.12);
    p->drawRoundedRect(cabin, 6, 6);
    p->drawLine(QPointF(cabin.left(), body.top()), QPointF(cabin.left(), body.bottom()));
}

void drawEnd(QPainter* p, const QRectF& r, bool front)
{
    const QRectF body = r.adjusted(r.width() * 0.08, r.height() * 0.35, -r.width() * 0.08, -r.height() * 0.18);
    QPainterPath roof;
    roof.moveTo(body.left() + body.width() * 0.12, body.top());
    roof.lineTo(body.left() + body.width() * 0.24, r.top() + r.height() * 0.08);
    roof.lineTo(body.right() - body.width() * 0.24, r.top() + r.height() * 0.08);
    roof.lineTo(body.right() - body.width() * 0.12, body.top());
    p->drawPath(roof);
    p->drawRoundedRect(body, 6, 6);
    const double lamp = body.width() * 0.16;
    p->drawEllipse(QRectF(body.left() + lamp * 0.4, body.top() + body.height() * 0.2, lamp, body.height() * 0.28));
    p->drawEllipse(QRectF(body.right() - lamp * 1.4, body.top() + body.height() * 0.2, lamp, body.height() * 0.28));
    if (front)
        p->drawRect(QRectF(body.center().x() - lamp, body.top() + body.height() * 0.25, lamp * 2, body.height() * 0.3));
    else
        p->drawRect(QRectF(body.center().x() - lamp * 0.8, body.top() + body.height() * 0.5, lamp * 1.6, body.height() * 0.25));
    for (double f : { 0.16, 0.84 })
        p->drawRect(QRectF(body.left() + body.width() * f - lamp * 0.35, body.bottom(), lamp * 0.7, r.height() * 0.1));
}

// An unknown kind is drawn as a red cross, like 划痕. `number` 0 leaves the label out, as the legend
// needs. Pen, brush and font change between save and restore, so the caller's caption font
// survives.
void drawMark(QPainter* p, const QPointF& at, const QString& kind, int number, double size)
{
    const QColor colour = markColour(kind);
    p->save();
    p->setPen(QPen(colour, std::max(1.5, size / 5)));
    p->setBrush(Qt::NoBrush);
    const double h = size / 2;
    if (kind == QStringLiteral("凹陷")) {
        p->drawEllipse(at, h, h);
    } else if (kind == QStringLiteral("破损")) {
        QPolygonF tri;
        tri << QPointF(at.x(), at.y() - h) << QPointF(at.x() + h, at.y() + h) << QPointF(at.x() - h, at.y() + h);
        p->drawPolygon(tri);
    } else {
        p->drawLine(at + QPointF(-h, -h), at + QPointF(h, h));
        p->drawLine(at + QPointF(-h, h), at + QPointF(h, -h));
    }
    QFont f = p->font();
    f.setPixelSize(std::max(8, int(size * 0.9)));
    f.setBold(true);
    p->setFont(f);
    if (number > 0)
        p->drawText(at + QPointF(h + 1, -h + 1), QString::number(number));
    p->restore();
}

} // namespace

// Cuts `box` into three columns and two rows and insets the view in its cell. For a 300 x 200 box
// at the origin, view 4 has the cell from (100, 0) to (200, 100) and the result runs from (104,
// 18) to (196, 96). An index outside the table, such as the -1 of a failed lookup, gives an empty
// rectangle.
QRectF viewBox(const QRectF& box, int view)
{
    if (view < 0 || view >= int(std::size(kCells)))
        return {};
    const double w = box.width() / 3;
    const double h = box.height() / 2;
    const QRectF cell(box.left() + kCells[view].x() * w, box.top() + kCells[view].y() * h, w, h);
    // The caption takes the cell's top line.
    return cell.adjusted(w * 0.04, h * 0.18, -w * 0.04, -h * 0.04);
}

// The inset boxes don't overlap, so the first hit is the only one. With a 300 x 200 box at the
// origin, the point (150, 57) lies in 顶 at x = 46 / 92 = 0.5 and y = 39 / 78 = 0.5. Only view, x
// and y are written, and nothing on a miss.
bool placeAt(const QRectF& box, const QPointF& point, Mark* mark)
{
    const QStringList all = views();
    for (int v = 0; v < all.size(); ++v) {
        const QRectF r = viewBox(box, v);
        if (r.contains(point)) {
            mark->view = all.at(v);
            mark->x = qBound(0.0, (point.x() - r.left()) / r.width(), 1.0);
            mark->y = qBound(0.0, (point.y() - r.top()) / r.height(), 1.0);
            return true;
        }
    }
    return false;
}

// Reverses placeAt. A view missing from views() has an empty box, so its mark would come out at
// (0, 0); drawOutline tests the view before calling this.
QPointF markPoint(const QRectF& box, const Mark& mark)
{
    const QRectF r = viewBox(box, int(views().indexOf(mark.view)));
    return { r.left() + mark.x * r.width(), r.top() + mark.y * r.height() };
}

void drawOutline(QPainter* p, const QRectF& box, const QVector<Mark>& marks)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const double unit = std::min(box.width() / 3, box.height() / 2);
    QFont caption = p->font();
    caption.setPixelSize(std::max(8, int(unit * 0.09)));
    p->setFont(caption);
    const QStringList all = views();
    for (int v = 0; v < all.size(); ++v) {
        const QRectF r = viewBox(box, v);
        p->setPen(QPen(QColor(0x66, 0x66, 0x66), 1));
        // The caption fits in the strip viewBox leaves free: with cells 100 high and unit 100, it
        // spans 2 to 16 below the cell's top and the view starts at 18.
        p->drawText(QRectF(r.left(), r.top() - unit * 0.16, r.width(), unit * 0.14), Qt::AlignCenter,
            QString::fromUtf8(kCaptions[v]));
        p->setPen(QPen(QColor(0x30, 0x30, 0x30), std::max(1.0, unit / 120)));
        p->setBrush(Qt::NoBrush);
        if (v == 2 || v == 3)
            drawSide(p, r, v == 2);
        else if (v == 4)
            drawTop(p, r);
        else
            drawEnd(p, r, v == 0);
    }
    // The legend in the cell the views leave free.
    const QRectF legend(box.left() + 2 * box.width() / 3, box.top() + box.height() / 2, box.width() / 3, box.height() / 2);
    const QStringList kinds = damageKinds();
    for (int k = 0; k < kinds.size(); ++k) {
        const QPointF at(legend.left() + legend.width() * 0.2, legend.top() + legend.height() * (0.25 + 0.22 * k));
        drawMark(p, at, kinds.at(k), 0, unit * 0.09);
        p->setPen(QColor(0x30, 0x30, 0x30));
        p->drawText(QRectF(at.x() + unit * 0.12, at.y() - unit * 0.08, legend.width() * 0.6, unit * 0.16),
            Qt::AlignLeft | Qt::AlignVCenter, kinds.at(k));
    }
    // The number is the mark's place in the list, even when an earlier one is skipped: if the
    // second of three has an unknown view, 1 and 3 are drawn.
    for (int i = 0; i < marks.size(); ++i)
        if (all.contains(marks.at(i).view))
            drawMark(p, markPoint(box, marks.at(i)), marks.at(i).kind, i + 1, unit * 0.09);
    p->restore();
}

} // namespace Intake

// Starts read-only, with the first damage kind chosen. Strong focus lets both Tab and a click
// bring the keyboard here, which keyPressEvent depends on.
CarOutlineView::CarOutlineView(QWidget* parent)
    : QWidget(parent)
    , m_kind(Intake::damageKinds().value(0))
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(360, 230);
    setToolTip(QStringLiteral("点击车辆图标记损伤，右键删除；键盘：方向键移动十字，回车或空格标记，Delete 删除"));
}

// Emits no marksChanged, so loading marks isn't reported as a user's edit.
void CarOutlineView::setMarks(const QVector<Intake::Mark>& marks)
{
    m_marks = marks;
    update();
}

void CarOutlineView::setEditable(bool editable)
{
    m_editable = editable;
    update();
}

// Painting and hit tests share this box, so they agree after a resize. A 480 x 300 widget leaves
// 472 x 292 inside its margins; at 3:2 that gives 438 x 292, placed at (21, 4).
QRectF CarOutlineView::outlineBox() const
{
    // Kept at the drawing's proportions, centred.
    QSizeF size(width() - 8, height() - 8);
    const QSizeF fit = QSizeF(3, 2).scaled(size, Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
}

QPointF CarOutlineView::pointOf(const Intake::Mark& mark) const
{
    return Intake::markPoint(outlineBox(), mark);
}

void CarOutlineView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_editable ? QColor(Qt::white) : palette().window().color());
    p.setPen(QColor(0xb0, 0xb8, 0xc4));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    Intake::drawOutline(&p, outlineBox(), m_marks);
    if (hasFocus() && m_editable) {
        // A negative x means the cross has no place yet; it starts in the middle of the left side
        // view.
        if (m_cross.x() < 0)
            m_cross = Intake::viewBox(outlineBox(), 2).center();
        p.setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 1, Qt::DashLine));
        p.drawLine(QPointF(m_cross.x() - 10, m_cross.y()), QPointF(m_cross.x() + 10, m_cross.y()));
        p.drawLine(QPointF(m_cross.x(), m_cross.y() - 10), QPointF(m_cross.x(), m_cross.y() + 10));
    }
}

// Mouse and keyboard both add here, so the editable test covers the two. A point outside the views
// adds nothing and emits nothing.
bool CarOutlineView::addAt(const QPointF& point)
{
    Intake::Mark mark;
    if (!m_editable || !Intake::placeAt(outlineBox(), point, &mark))
        return false;
    mark.kind = m_kind;
    m_marks.append(mark);
    update();
    emit marksChanged();
    return true;
}

bool CarOutlineView::removeNear(const QPointF& point)
{
    if (!m_editable)
        return false;
    int nearest = -1;
    // Both the reach and the running minimum: marks 10 and 7 pixels away take it from 16 to 10 to
    // 7, and the second is chosen. A mark at exactly 16 is out of reach, and of two equally near
    // the earlier wins.
    double best = 16; // pixels
    for (int i = 0; i < m_marks.size(); ++i) {
        const QPointF d = pointOf(m_marks.at(i)) - point;
        const double distance = std::hypot(d.x(), d.y());
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    if (nearest < 0)
        return false;
    m_marks.removeAt(nearest);
    update();
    emit marksChanged();
    return true;
}

void CarOutlineView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    m_cross = event->position();
    if (event->button() == Qt::LeftButton)
        addAt(event->position());
    else if (event->button() == Qt::RightButton)
        removeNear(event->position());
    update();
}

void CarOutlineView::keyPressEvent(QKeyEvent* event)
{
    // The base class ignores the key, which lets it travel on to the parent; unhandled keys below
    // take the same way.
    if (!m_editable) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_cross.x() < 0)
        m_cross = Intake::viewBox(outlineBox(), 2).center();
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 24 : 6;
    switch (event->key()) {
    case Qt::Key_Left:
        // Stopping at 0 keeps the cross in the widget and also keeps x from turning negative,
        // which would read as not placed.
        m_cross.rx() = std::max(0.0, m_cross.x() - step);
        break;
    case Qt::Key_Right:
        m_cross.rx() = std::min(double(width() - 1), m_cross.x() + step);
        break;
    case Qt::Key_Up:
        m_cross.ry() = std::max(0.0, m_cross.y() - step);
        break;
    case Qt::Key_Down:
        m_cross.ry() = std::min(double(height() - 1), m_cross.y() + step);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        addAt(m_cross);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        removeNear(m_cross);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    update();
    event->accept();
}
