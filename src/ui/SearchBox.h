#pragma once

#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <functional>

class QCompleter;
class QTableView;

// A text box that searches as it is typed and lists what it found under itself: a table of a few
// columns that arrow keys move in and Enter or a click picks from, while the typing (input methods
// included) stays in the box. It only ever shows the rows its finder returns.
class SearchBox : public QLineEdit
{
    Q_OBJECT
public:
    // A row of the list: the cells of its columns.
    using Rows = QList<QStringList>;
    using Finder = std::function<Rows(const QString& typed)>;

    SearchBox(const QString& listName, const QStringList& headers, QWidget* parent = nullptr);

    // What typed text lists; and what the drop-down (F4, Alt+Down, the arrow) lists for an empty box.
    void setFinder(Finder finder) { m_finder = std::move(finder); }
    void setDropDownFinder(std::function<Rows()> finder) { m_dropDown = std::move(finder); }

    // The field's name in the message refusing a text longer than any column holds.
    void setCaption(const QString& caption) { m_caption = caption; }
    static constexpr int TextMax = 255;

    QTableView* list() const;
    bool isListShown() const;
    int rowCount() const;

    // The box's text when nothing is being typed: what the bound value shows. Leaving the box without
    // picking brings it back.
    void setShownText(const QString& text);
    QString shownText() const { return m_shown; }
    bool isTyping() const { return m_typing; }

    // Lists what `typed` finds (the box's text when empty); the drop-down lists its rows.
    void search(const QString& typed);
    void dropDown();
    void hideList();
    // Enter while typed text has no list open (after Esc): searches again and picks a single match.
    // False when Enter is not the box's to take.
    bool takeEnter();

signals:
    void picked(int row);
    // The box was left with its text emptied by the user.
    void cleared();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class RowsModel;
    // Rows the list shows at once; more scroll.
    static constexpr int kShownAtMost = 12;

    void showRows(const Rows& rows);
    void pick(int row);
    void placeList(int width);

    QStringList m_headers;
    QString m_listName;
    RowsModel* m_model;
    QCompleter* m_completer = nullptr;
    QTableView* m_list = nullptr;
    Finder m_finder;
    std::function<Rows()> m_dropDown;
    QString m_shown;
    QString m_caption;
    QString m_accepted; // the text last searched for
    bool m_typing = false;
};
