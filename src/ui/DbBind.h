#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

class DataSet;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Binds an editor to a field of a DataSet: it shows the current record's value and writes what the
// user enters back into the record (only while the set is editing). One binding per editor, owned by it.
class FieldBinding : public QObject
{
    Q_OBJECT
public:
    DataSet* dataSet() const { return m_set; }
    QString field() const { return m_field; }
    QWidget* editor() const { return m_editor; }

    // The text the editor shows, as a person reads it (required-field checks use it).
    virtual QString shownText() const = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    virtual bool isReadOnly() const = 0;
    // Reads the record's value into the editor.
    virtual void refresh() = 0;

    // Binding of an editor, or nullptr.
    static FieldBinding* of(const QWidget* editor);

protected:
    FieldBinding(QWidget* editor, DataSet* set, const QString& field);
    void write(const QVariant& value);
    QVariant read() const;

    QPointer<QWidget> m_editor;
    DataSet* m_set;
    QString m_field;
    bool m_writing = false;
};

// Text, integer and number fields. A text that is not a number of the field's kind is kept in the
// record as typed, so that saving it fails; `invalidMessage`, when given, is shown on leaving the editor.
// A number with more than `maxDecimals` decimals (when 0 or more) is not one either.
FieldBinding* bindField(QLineEdit* editor, DataSet* set, const QString& field, const QString& invalidMessage = {},
    int maxDecimals = -1);
FieldBinding* bindField(QPlainTextEdit* editor, DataSet* set, const QString& field);
// A fixed list: the entries are the stored values; no other value is accepted.
FieldBinding* bindField(QComboBox* editor, DataSet* set, const QString& field, const QStringList& entries);
// A lookup list: shows `displayField` of `list`, stores its `keyField`.
FieldBinding* bindLookup(QComboBox* editor, DataSet* set, const QString& field, DataSet* list, const QString& keyField,
    const QString& displayField);
// A yes/no field stored as 1 or 0 (empty reads as no).
FieldBinding* bindField(QCheckBox* editor, DataSet* set, const QString& field);
// A date with a drop-down calendar that may be left empty (Delete or Backspace empties it).
FieldBinding* bindDate(QDateEdit* editor, DataSet* set, const QString& field);
// A date and time to the minute (stored "yyyy-MM-dd HH:mm:ss"), which may be empty as a date may.
FieldBinding* bindDateTime(QDateTimeEdit* editor, DataSet* set, const QString& field);

// Trims spaces and control characters from both ends, as required-field checks do.
QString trimmedForCheck(const QString& text);

// An unbound date box that may be empty, as bindDate's: a drop-down calendar, shown empty for the
// empty date, Delete or Backspace empties it. It starts empty.
void makeOptionalDate(QDateEdit* editor);
QDate optionalDate(const QDateEdit* editor); // null when empty
