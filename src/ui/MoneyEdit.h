#pragma once

#include "core/Money.h"

#include <QLineEdit>

class QLabel;

// Currency editor: an exact amount shown as ",0.00;-,0.00" while the editor is not being typed in.
// Only digits, grouping commas, one point and a leading minus can be typed.
class MoneyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);

    // An empty editor counts as 0.
    Money value() const { return m_value; }
    bool isBlank() const { return m_blank; }
    void setValue(Money value);
    void clearValue();

signals:
    // The amount changed, by typing or by setValue.
    void valueChanged();
    // A key that changed the text was released: Tab or Enter passing through changes nothing.
    void keyReleased();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void typed(const QString& text);
    void showValue();

    Money m_value;
    bool m_blank = true;
    bool m_typed = false; // text edited since the last key release
};

// The dialogs' building blocks: a right-aligned caption and a named currency editor.
QLabel* makeCaption(const char* text, const char* name, QWidget* parent);
MoneyEdit* makeMoneyEdit(const char* name, QWidget* parent);
