/*
 * Keeps input widgets and the fields of a DataSet's current record in step. A user's edit goes
 * through write() into the set, and the set's dataChanged signal brings values back through
 * refresh(); guard flags and user-only signals keep one direction from setting off the other. Each
 * binding is a child of its editor, which also points to it through a dynamic property, so of()
 * can find it again. Date boxes cannot hold "no date", so one fixed day stands for it throughout.
 */
#include "ui/DbBind.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/TypedNumber.h"
#include "core/uSys.h"
#include "ui/Controls.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>

namespace
{
const char* const kBindingProperty = "fieldBinding";
// Stands for an empty date in the box, since a QDateTimeEdit holds some date at any time. It
// becomes null on the way to the record, so a stored 1900-01-01 also shows as empty.
const QDate kEmptyDate(1900, 1, 1);
} // namespace

// Leaves the first refresh() to the derived constructors: it is pure virtual here, and the derived
// part does not exist yet.
FieldBinding::FieldBinding(QWidget* editor, DataSet* set, const QString& field)
    : QObject(editor)
    , m_editor(editor)
    , m_set(set)
    , m_field(field)
{
    editor->setProperty(kBindingProperty, QVariant::fromValue<QObject*>(this));
    // Follows every change of the record: another row, a state change, a value set by code.
    connect(set, &DataSet::dataChanged, this, [this] {
        // A change raised by this binding's own write is skipped, or the text could be reformatted
        // and the cursor moved while the user types. Other bindings on the same field have their
        // own flag and do refresh.
        if (!m_writing)
            refresh();
    });
}

FieldBinding* FieldBinding::of(const QWidget* editor)
{
    return editor ? qobject_cast<FieldBinding*>(editor->property(kBindingProperty).value<QObject*>()) : nullptr;
}

// Drops the value silently when the set is not being edited; the editor then goes on showing what
// was entered until the next refresh().
void FieldBinding::write(const QVariant& value)
{
    if (!m_set->isEditing())
        return;
    m_writing = true;
    m_set->setValue(m_field, value);
    m_writing = false;
}

QVariant FieldBinding::read() const
{
    return m_set->value(m_field);
}

// Compares UTF-16 units with the plain space, so tabs and line breaks go too, while a full-width
// space (U+3000) stays. For blank text the first loop runs b up to e, the second stops at once and
// the result is empty.
QString trimmedForCheck(const QString& text)
{
    int b = 0, e = int(text.size());
    while (b < e && text[b].unicode() <= ' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= ' ')
        --e;
    return text.mid(b, e - b);
}

namespace
{

class LineBinding final : public FieldBinding
{
public:
    LineBinding(QLineEdit* e, DataSet* set, const QString& field, const QString& invalidMessage, int maxDecimals)
        : FieldBinding(e, set, field)
        , m_edit(e)
        , m_invalidMessage(invalidMessage)
        , m_maxDecimals(maxDecimals)
    {
        // textEdited fires for the user's changes only, so setText() in refresh() writes nothing
        // back and no guard flag is needed. Each keystroke is parsed and written.
        connect(e, &QLineEdit::textEdited, this, [this](const QString& t) { write(toValue(t)); });
        connect(e, &QLineEdit::editingFinished, this, [this] {
            // Only warns: the text was already written while it was typed. A read-only box or a
            // set not being edited stays quiet.
            if (!m_invalidMessage.isEmpty() && !m_edit->isReadOnly() && m_set->isEditing() && !isValid(m_edit->text()))
                Messages::show(m_invalidMessage);
        });
        refresh();
    }
    QString shownText() const override { return m_edit->text(); }
    void setReadOnly(bool ro) override { Controls::setReadOnly(m_edit, ro); }
    bool isReadOnly() const override { return Controls::isReadOnly(m_edit); }
    void refresh() override
    {
        const QVariant v = read();
        const QString t = m_set->isActive() && m_set->currentRow() >= 0
            ? DataSetModel::displayPlain(v, m_set->fieldKind(m_field))
            : QString();
        // Setting an equal text would still move the cursor to the end and drop the undo history.
        if (t != m_edit->text())
            m_edit->setText(t);
    }

private:
    bool isValid(const QString& t) const
    {
        return !TypedNumber::isNumericKind(m_set->fieldKind(m_field)) || !TypedNumber::isKeptAsTyped(toValue(t));
    }
    QVariant toValue(const QString& t) const { return TypedNumber::parse(m_set->fieldKind(m_field), t, m_maxDecimals); }

    QLineEdit* m_edit;
    QString m_invalidMessage;
    int m_maxDecimals;
};

// textChanged also fires when the program sets the text, so m_refreshing marks the changes made by
// refresh(); without it, moving to another record would write that record's own value back into
// it.
class MemoBinding final : public FieldBinding
{
public:
    MemoBinding(QPlainTextEdit* e, DataSet* set, const QString& field)
        : FieldBinding(e, set, field)
        , m_edit(e)
    {
        connect(e, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_refreshing)
                write(m_edit->toPlainText());
        });
        refresh();
    }
    QString shownText() const override { return m_edit->toPlainText(); }
    void setReadOnly(bool ro) override { Controls::setReadOnly(m_edit, ro); }
    bool isReadOnly() const override { return Controls::isReadOnly(m_edit); }
    void refresh() override
    {
        const QString t = read().toString();
        if (t != m_edit->toPlainText()) {
            m_refreshing = true;
            m_edit->setPlainText(t);
            m_refreshing = false;
        }
    }

private:
    QPlainTextEdit* m_edit;
    bool m_refreshing = false;
};

class CheckBinding final : public FieldBinding
{
public:
    CheckBinding(QCheckBox* e, DataSet* set, const QString& field)
        : FieldBinding(e, set, field)
        , m_check(e)
    {
        // Clicked only: a box ticked by refresh() writes nothing.
        connect(e, &QCheckBox::clicked, this, [this](bool on) {
            write(QVariant::fromValue<qlonglong>(on ? 1 : 0));
            refresh(); // a record not being edited keeps its value, and the box shows it
        });
        refresh();
    }
    QString shownText() const override { return m_check->isChecked() ? m_check->text() : QString(); }
    void setReadOnly(bool ro) override { Controls::setReadOnly(m_check, ro); }
    bool isReadOnly() const override { return Controls::isReadOnly(m_check); }
    void refresh() override
    {
        const bool on = m_set->isActive() && m_set->currentRow() >= 0 && read().toLongLong() != 0;
        if (on != m_check->isChecked())
            m_check->setChecked(on);
    }

private:
    QCheckBox* m_check;
};

// Shared by fixed and lookup lists: item data holds the stored value.
// The rows of a lookup list as a combo box's items, read from the list when shown: a long list is
// neither copied into the box nor read whole.
class LookupItems final : public QAbstractListModel
{
public:
    LookupItems(DataSet* list, const QString& keyField, const QString& displayField, QObject* parent)
        : QAbstractListModel(parent)
        , m_list(list)
        , m_keyField(keyField)
        , m_displayField(displayField)
    {
    }
    // Reports the count taken by the last reload(), not the list's current one: a model may change
    // its row count only between the begin and end signals of a reset.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_list->rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_list->value(index.row(), m_displayField).toString();
        if (role == Qt::UserRole)
            return m_list->value(index.row(), m_keyField);
        return {};
    }
    // A reset does not preserve the box's selection; ComboBinding::reload() therefore calls
    // refresh() right after this.
    void reload()
    {
        beginResetModel();
        m_rows = m_list->rowCount();
        endResetModel();
    }

private:
    DataSet* m_list;
    QString m_keyField;
    QString m_displayField;
    int m_rows = 0;
};

class ComboBinding final : public FieldBinding
{
public:
    ComboBinding(QComboBox* e, DataSet* set, const QString& field, DataSet* list, const QString& keyField,
        const QString& displayField)
        : FieldBinding(e, set, field)
        , m_combo(e)
        , m_list(list)
        , m_keyField(keyField)
        , m_displayField(displayField)
    {
        e->setEditable(false);
        connect(e, &QComboBox::activated, this, [this](int index) { write(m_combo->itemData(index)); });
        if (list) {
            m_items = new LookupItems(list, keyField, displayField, this);
            e->setModel(m_items);
            connect(list, &DataSet::stateChanged, this, &ComboBinding::reload);
            connect(list, &DataSet::dataChanged, this, [this] {
                // dataChanged also comes with a mere move to another row of the list, so the items
                // are rebuilt only when the number of rows differs from the last reload.
                if (m_list->rowCount() != m_loadedRows)
                    reload();
            });
            reload();
        }
        refresh();
    }
    QString shownText() const override { return m_combo->currentIndex() >= 0 ? m_combo->currentText() : QString(); }
    void setReadOnly(bool ro) override { Controls::setReadOnly(m_combo, ro); }
    bool isReadOnly() const override { return Controls::isReadOnly(m_combo); }
    // Selects the entry whose key equals the record's value, or none (-1) for a null value, no
    // current row or an unknown key. The record keeps an unknown value; the box just shows blank.
    void refresh() override
    {
        const QVariant v = read();
        int index = -1;
        if (!v.isNull() && m_set->currentRow() >= 0) {
            if (m_list && m_list->isLazy()) {
                index = m_list->locate(m_keyField, v); // the database finds it
            } else {
                // Keys are compared as text, so a numeric 3 matches a stored "3"; with keys 1, 3,
                // 5 the loop stops at index 1. The first of equal keys wins.
                const QString key = v.toString();
                for (int i = 0; i < m_combo->count(); ++i)
                    if (m_combo->itemData(i).toString() == key) {
                        index = i;
                        break;
                    }
            }
            // locate() answers for the list as it is now, while the box counts the rows of the
            // last reload(); a row beyond that cannot be selected yet.
            if (index >= m_combo->count())
                index = -1;
        }
        if (index != m_combo->currentIndex())
            m_combo->setCurrentIndex(index);
    }

private:
    // Order matters: the size settings come first so that the reset does not measure a long list,
    // and refresh() comes last because it needs the new rows. A list of exactly 1000 rows still
    // counts as short.
    void reload()
    {
        m_loadedRows = m_list->rowCount();
        // A long list would be read whole to size the box and its drop-down: both follow what is shown.
        if (m_loadedRows > kLongList) {
            m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            m_combo->setMinimumContentsLength(16);
            if (auto* view = qobject_cast<QListView*>(m_combo->view()))
                view->setUniformItemSizes(true);
        }
        m_items->reload();
        refresh();
    }

    static constexpr int kLongList = 1000;
    LookupItems* m_items = nullptr;
    QComboBox* m_combo;
    DataSet* m_list;
    QString m_keyField;
    QString m_displayField;
    int m_loadedRows = -1;
};

// Delete or Backspace empties a date box that may be empty.
class EmptyDateKeys final : public QObject
{
public:
    explicit EmptyDateKeys(QDateTimeEdit* e)
        : QObject(e)
        , m_edit(e)
    {
        e->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The calendar is made just before the box's mouse or keys can open it, not with every window.
        if (watched == m_edit && !m_calendar
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
            // calendarWidget() returns null unless the calendar pop-up is on, so
            // setCalendarPopup(true) must come before any event reaches this filter.
            m_calendar = m_edit->calendarWidget();
            m_calendar->installEventFilter(this);
        }
        // The calendar of an empty box opens on this month, not on the empty date's January 1900.
        if (watched == m_calendar && event->type() == QEvent::Show && m_edit->date() == kEmptyDate) {
            const QDate today = Clock::today();
            m_calendar->setCurrentPage(today.year(), today.month());
            return false;
        }
        if (watched == m_edit && event->type() == QEvent::KeyPress && !m_edit->isReadOnly()) {
            const auto* ke = static_cast<QKeyEvent*>(event);
            const int key = ke->key();
            if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
                // Clears the whole date rather than the selected section. The box's change signal
                // then lets a binding write null.
                m_edit->setDate(kEmptyDate);
                return true;
            }
            // An empty box shows no sections to type into: a digit starts from today, year first.
            if (m_edit->date() == kEmptyDate && !ke->text().isEmpty() && ke->text().at(0).isDigit()) {
                // The key is not swallowed: it goes on to the box and becomes the first digit of
                // the selected year. By then the box already holds today, and a bound record being
                // edited has received that date.
                m_edit->setDate(Clock::today());
                m_edit->setSelectedSection(QDateTimeEdit::YearSection);
            }
            // A full section moves on by itself: the separator typed after it must not skip the next one.
            if (ke->text() == QLatin1String("-") || ke->text() == QLatin1String("/")
                || ke->text() == QLatin1String(".")) {
                if (const auto* line = m_edit->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
                    // In 2024-05-17 with the month selected, the start is 5 and the character
                    // before it is '-', so the typed separator is swallowed. Inside a section that
                    // character is a digit and the key goes through.
                    const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
                    if (at > 0 && line->text().at(at - 1) == QLatin1Char('-'))
                        return true;
                }
            }
        }
        return false;
    }

private:
    QDateTimeEdit* m_edit;
    QCalendarWidget* m_calendar = nullptr;
};

// A date equal to the minimum is shown as the special text, so the empty date has to be the
// minimum. The text is one space because QDateTimeEdit ignores an empty one.
void setUpOptionalDate(QDateTimeEdit* e, const QString& format = QStringLiteral("yyyy-MM-dd"))
{
    e->setCalendarPopup(true);
    e->setDisplayFormat(format);
    e->setMinimumDate(kEmptyDate);
    e->setSpecialValueText(QStringLiteral(" "));
    new EmptyDateKeys(e);
}

class DateBinding final : public FieldBinding
{
public:
    DateBinding(QDateEdit* e, DataSet* set, const QString& field)
        : FieldBinding(e, set, field)
        , m_edit(e)
    {
        setUpOptionalDate(e);
        connect(e, &QDateEdit::dateChanged, this, [this](const QDate& d) {
            if (!m_refreshing)
                write(d == kEmptyDate ? QVariant() : QVariant(DateText(d)));
        });
        refresh();
    }
    QString shownText() const override { return m_edit->date() == kEmptyDate ? QString() : m_edit->text(); }
    void setReadOnly(bool ro) override { Controls::setReadOnly(m_edit, ro); }
    bool isReadOnly() const override { return Controls::isReadOnly(m_edit); }
    void refresh() override
    {
        // Only the first ten characters count: "2024-05-17 08:30:00" gives 2024-05-17. Null or
        // unreadable text makes an invalid date and shows as empty.
        const QDate d = QDate::fromString(read().toString().left(10), QStringLiteral("yyyy-MM-dd"));
        m_refreshing = true;
        m_edit->setDate(d.isValid() ? d : kEmptyDate);
        m_refreshing = false;
    }

private:
    QDateEdit* m_edit;
    bool m_refreshing = false;
};

// A date with its time (minutes), or empty.
class DateTimeBinding final : public FieldBinding
{
public:
    DateTimeBinding(QDateTimeEdit* e, DataSet* set, const QString& field)
        : FieldBinding(e, set, field)
        , m_edit(e)
    {
        setUpOptionalDate(e, QStringLiteral("yyyy-MM-dd HH:mm"));
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& d) {
            if (!m_refreshing)
                write(d.date() == kEmptyDate ? QVariant() : QVariant(DateTimeText(d)));
        });
        refresh();
    }
    QString shownText() const override { return m_edit->date() == kEmptyDate ? QString() : m_edit->text(); }
    void setReadOnly(bool ro) override { Controls::setReadOnly(m_edit, ro); }
    bool isReadOnly() const override { return Controls::isReadOnly(m_edit); }
    void refresh() override
    {
        const QString text = read().toString();
        // Tries the full form first, cutting anything after the seconds; a value with a date only,
        // such as "2024-05-17", falls back to midnight. If neither parses, the box shows empty.
        QDateTime d = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!d.isValid())
            d = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        m_refreshing = true;
        m_edit->setDateTime(d.isValid() ? d : QDateTime(kEmptyDate, QTime(0, 0)));
        m_refreshing = false;
    }

private:
    QDateTimeEdit* m_edit;
    bool m_refreshing = false;
};

} // namespace

FieldBinding* bindDateTime(QDateTimeEdit* editor, DataSet* set, const QString& field)
{
    return new DateTimeBinding(editor, set, field);
}

FieldBinding* bindField(
    QLineEdit* editor, DataSet* set, const QString& field, const QString& invalidMessage, int maxDecimals)
{
    return new LineBinding(editor, set, field, invalidMessage, maxDecimals);
}

FieldBinding* bindField(QPlainTextEdit* editor, DataSet* set, const QString& field)
{
    return new MemoBinding(editor, set, field);
}

FieldBinding* bindField(QCheckBox* editor, DataSet* set, const QString& field)
{
    return new CheckBinding(editor, set, field);
}

// Replaces whatever entries the box had. With no list given, the binding searches the box's own
// items.
FieldBinding* bindField(QComboBox* editor, DataSet* set, const QString& field, const QStringList& entries)
{
    editor->clear();
    for (const QString& e : entries)
        editor->addItem(e, e);
    return new ComboBinding(editor, set, field, nullptr, {}, {});
}

FieldBinding* bindLookup(QComboBox* editor, DataSet* set, const QString& field, DataSet* list, const QString& keyField,
    const QString& displayField)
{
    return new ComboBinding(editor, set, field, list, keyField, displayField);
}

FieldBinding* bindDate(QDateEdit* editor, DataSet* set, const QString& field)
{
    return new DateBinding(editor, set, field);
}

void makeOptionalDate(QDateEdit* editor)
{
    setUpOptionalDate(editor);
    editor->setDate(kEmptyDate);
}

// Callers get a null QDate for the empty date and never see 1900-01-01 itself.
QDate optionalDate(const QDateEdit* editor)
{
    return editor->date() == kEmptyDate ? QDate() : editor->date();
}
