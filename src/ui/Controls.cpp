#include "ui/Controls.h"

#include "core/DataSet.h"
#include "core/Messages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>

namespace
{
const char* const kReadOnly = "readOnly"; // the name the style sheet asks for, as on text boxes
const char* const kAlways = "alwaysReadOnly";
const char* const kGuarded = "readOnlyGuard";

// Keeps a drop-down or a check box from changing while it still looks and reads like a live one.
class ReadOnlyGuard final : public QObject
{
public:
    explicit ReadOnlyGuard(QWidget* w)
        : QObject(w)
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Asked at each event, so one guard can stay installed while the control switches between
        // read-only and editable.
        if (!watched->property(kReadOnly).toBool())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Moving on and the window's own keys still work.
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Down or a letter gives true and is swallowed before the control sees it; F5, Tab or
            // Ctrl+C gives false and goes on.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return && key != Qt::Key_Enter
                && key != Qt::Key_Escape && !(key >= Qt::Key_F1 && key <= Qt::Key_F35)
                && !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier);
        }
        default:
            return false;
        }
    }
};

// The style sheet's rules for the new state: polishing again looks them up afresh (the unpolish before
// it would only throw away what polishing sets anyway).
void repolish(QWidget* w)
{
    w->style()->polish(w);
    w->update();
}
} // namespace

namespace Controls
{

void fitToScreen(QWidget* window, int width, int height)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Room for the frame and the title bar the window manager adds.
        const QSize room = screen->availableSize() - QSize(16, 40);
        // With 1366 x 728 available, room is 1350 x 688: a wanted 1400 x 700 becomes 1350 x 688,
        // while 800 x 600 stays as it is.
        width = qMin(width, room.width());
        height = qMin(height, room.height());
    }
    window->resize(width, height);
}

void setReadOnly(QWidget* control, bool readOnly)
{
    if (!control)
        return;
    readOnly = readOnly || isAlwaysReadOnly(control);
    // Read before the branches below: on text and date boxes readOnly is Qt's own property, so
    // their setReadOnly() already changes it and a later read would never show a difference.
    const bool was = control->property(kReadOnly).toBool();
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setReadOnly(readOnly);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        spin->setReadOnly(readOnly);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setReadOnly(readOnly);
    } else if (auto* text = qobject_cast<QTextEdit*>(control)) {
        text->setReadOnly(readOnly);
    } else if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractButton*>(control)) {
        // The flag keeps repeated calls from stacking guards; the guard is the control's child and
        // goes with it.
        if (!control->property(kGuarded).toBool()) {
            control->setProperty(kGuarded, true);
            new ReadOnlyGuard(control);
        }
        // Typing in an editable drop-down goes to its inner line edit, which the guard on the box
        // does not watch.
        if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
            combo->lineEdit()->setReadOnly(readOnly);
    }
    control->setProperty(kReadOnly, readOnly);
    if (was != readOnly)
        repolish(control);
}

bool isReadOnly(const QWidget* control)
{
    return control && control->property(kReadOnly).toBool();
}

void setAlwaysReadOnly(QWidget* control)
{
    control->setProperty(kAlways, true);
    // Tab skips the control, but a click still focuses it, so its text can be selected and copied.
    control->setFocusPolicy(Qt::ClickFocus);
    setReadOnly(control, true);
}

bool isAlwaysReadOnly(const QWidget* control)
{
    return control && control->property(kAlways).toBool();
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(80);
    return b;
}

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

bool datesInOrder(QDateEdit* begin, QDateEdit* end)
{
    // Equal dates pass: a range of one day is valid.
    if (begin->date() <= end->date())
        return true;
    Messages::show(QStringLiteral("开始日期不能晚于结束日期，请重新选择！"));
    begin->setFocus();
    return false;
}

} // namespace Controls

namespace Controls
{

QString rareCharacterFamily()
{
    return QStringLiteral("BabelStone Han");
}

QFont withRareCharacters(QFont font)
{
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    // The shop's Chinese font first, so that only what it lacks comes from the fallback.
    for (const QString& f : { QStringLiteral("WenQuanYi Micro Hei"), rareCharacterFamily() })
        if (!families.contains(f))
            families << f;
    font.setFamilies(families);
    return font;
}

} // namespace Controls

namespace
{

// Letters typed in a drop-down (or its open list) find an entry by its initials.
class InitialsPicker final : public QObject
{
public:
    explicit InitialsPicker(QComboBox* combo)
        : QObject(combo)
        , m_combo(combo)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        const QString text = ke->text();
        if (text.size() != 1 || !text.at(0).isLetterOrNumber() || text.at(0).unicode() > 0x7f
            || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        if (!m_typing.isValid() || m_typing.elapsed() > QApplication::keyboardInputInterval())
            m_typed.clear();
        m_typing.restart();
        m_typed += text;
        int row = find(m_typed);
        if (row < 0 && m_typed.size() > 1) {
            m_typed = text; // a new start, as Qt's own type-ahead does
            row = find(m_typed);
        }
        if (row < 0)
            return true; // nothing starts so: the choice stays
        QAbstractItemView* list = m_combo->view();
        if (watched != m_combo)
            list->setCurrentIndex(m_combo->model()->index(row, m_combo->modelColumn()));
        else
            m_combo->setCurrentIndex(row);
        return true;
    }

private:
    int find(const QString& typed) const
    {
        for (int r = 0; r < m_combo->count(); ++r)
            if (m_combo->itemData(r, Controls::InitialsRole).toString().startsWith(typed, Qt::CaseInsensitive)
                || m_combo->itemText(r).startsWith(typed, Qt::CaseInsensitive))
                if (!m_combo->itemText(r).isEmpty())
                    return r;
        return -1;
    }

    QComboBox* m_combo;
    QString m_typed;
    QElapsedTimer m_typing;
};

} // namespace

namespace Controls
{

void pickByInitials(QComboBox* combo)
{
    auto* picker = new InitialsPicker(combo);
    combo->installEventFilter(picker);
    // The open list's keys reach the list, or its pop-up window when the list has no focus.
    combo->view()->installEventFilter(picker);
    combo->view()->window()->installEventFilter(picker);
}

void fillEmployees(QComboBox* combo, const DataSet* employees, bool blank)
{
    if (blank)
        combo->addItem(QString(), QVariant());
    for (int r = 0; r < employees->rowCount(); ++r) {
        combo->addItem(employees->value(r, QStringLiteral("YGXM")).toString(), employees->value(r, QStringLiteral("YGBH")));
        combo->setItemData(combo->count() - 1, employees->value(r, QStringLiteral("PYJM")), InitialsRole);
    }
    pickByInitials(combo);
}

} // namespace Controls
