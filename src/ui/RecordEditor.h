#pragma once

#include "core/Pinyin.h"
#include "core/Rights.h"
#include "store/Database.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

class DataSet;
class GridFooter;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// The record-editor frame: a tool bar of record commands, editors bound to the current record, and a
// read-only list of all rows. Screens add their editors, columns and rules; the frame runs the states.
class RecordEditor : public QDialog
{
    Q_OBJECT
public:
    explicit RecordEditor(QWidget* parent = nullptr);
    ~RecordEditor() override;

    DataSet* list() const { return m_list; }
    QWidget* searchRow() const { return m_searchRow; } // null on screens without one

    QToolBar* toolBar;
    QToolButton* BtnFirst;
    QToolButton* BtnPrior;
    QToolButton* BtnNext;
    QToolButton* BtnLast;
    QToolButton* BtnAdd;
    QToolButton* BtnEdit;
    QToolButton* BtnDelete;
    QToolButton* BtnSave;
    QToolButton* BtnCancel;
    QToolButton* BtnClose;
    QTableView* cxGrid1 = nullptr; // the list grid; screens without one leave it null
    GridFooter* footer = nullptr;

    virtual void btnFirstClick();
    virtual void btnPriorClick();
    virtual void btnNextClick();
    virtual void btnLastClick();
    virtual void btnAddClick();
    virtual void btnEditClick();
    virtual void btnDeleteClick();
    virtual void btnSaveClick();
    virtual void btnCancelClick();
    void btnCloseClick();

    // Every way out (close box, F5, Esc, 退出) goes through the close guard.
    void reject() override;

protected:
    // The list this screen edits; `dsName` names its data-change handlers' subject (qryDW ...).
    void setList(DataSet* list);
    // A grid over the list, with centred headers, a record indicator and a footer.
    void createListGrid(QWidget* parent, QVBoxLayout* into);
    // Captions (centred headers) of the shown columns in their order, and the hidden fields.
    // With `centred`, cells are centred except those of `leftAligned`.
    void setColumns(const QList<QPair<QString, QString>>& captions, const QStringList& hidden, bool centred = false,
        const QStringList& leftAligned = {});
    void setCountColumn(const QString& field);

    // Editors in tab order, each with its caption to its left; `wide` takes a whole row.
    QWidget* editorPanel() const { return m_editorPanel; }
    QLabel* addEditor(const QString& caption, QWidget* editor, bool wide = false);
    QList<QWidget*> editors() const { return m_editors; }
    void addRequired(QWidget* editor, const QString& message);
    void setEditorColumns(int pairsPerRow) { m_pairsPerRow = pairsPerRow; }
    // A captioned display beside the editors: placed like one, but neither an editor nor a tab stop.
    QLabel* addDisplay(const QString& caption, QWidget* display);

    // Runs `handler` whenever `editor` loses the focus to another control of the screen ("OnExit").
    // Saving first runs the handler of the editor that still has the focus, as leaving it would.
    void onExit(QWidget* editor, std::function<void()> handler);
    // Leaving the name editor while editing: pinyin code from the name, and a blank short name
    // takes the name's first 8 characters.
    void fillFromName(const QLineEdit* name, const QLineEdit* shortName, const QString& pinyinField,
        const QString& shortField, PinyinName kind = PinyinName::Thing);

    // A search row under the list (after createListGrid): captioned boxes, tab stops after the editors,
    // and the button "搜索&F" (Button1, not a tab stop). The row is enabled in browse only.
    QPushButton* addSearchRow(const QList<QPair<QString, QLineEdit*>>& boxes);
    // Reopens the list on the rows of `table` whose columns contain the boxes' texts literally;
    // an empty box adds no condition. Busy cursor while it runs.
    bool searchList(const QString& table, const QList<QPair<QString, const QLineEdit*>>& conditions);

    // A button added to the tool bar before `before` (nullptr: at the end), optionally set apart.
    QToolButton* addToolButton(const QString& name, const QString& caption, QToolButton* before,
        bool separatorBefore = false, bool separatorAfter = false);
    static void setHint(QToolButton* button);
    // The record commands with accelerators (首条&F ... 退出&X), for a screen worked by keyboard all day.
    void useAccelerators();
    // What a save the database refused is told (a duplicate or invalid value).
    static QString invalidMessage();
    // The message for a save the database refused: its own for each cause, the one above otherwise.
    static QString saveFailedMessage(Store::ErrorCause cause);
    // Tells why the list's last write failed; a refused value puts the cursor on its editor.
    void showSaveFailed();
    void showSaveFailed(Store::ErrorCause cause, const QString& message, const QString& field);

    // Hooks of the screens.
    virtual QWidget* firstEditor() const;
    virtual void afterAppend() { }
    // The in-use test before deleting: statement, its parameters and the message when in use. It is
    // asked again inside the delete's transaction.
    virtual bool inUseTest(QString* sql, QVariantList* params, QString* message) const;
    // Who may delete here: master data is the owner's; a screen of documents says otherwise.
    virtual Rights::Action deleteAction() const { return Rights::Action::DeleteMasterData; }
    // The code field a new record is given at 新增, and the next code of it. When another copy saved a
    // record with the same code meanwhile, the save takes the next one and says so. Empty: none.
    virtual QString issuedCodeField() const { return {}; }
    virtual QString nextCode() const { return {}; }
    // The log's name for a save of this screen's records (before → after, with the save); empty: none.
    virtual QString auditOperation() const { return {}; }
    // Required fields, then the write; false leaves the record in edit with the user's input.
    virtual bool checkRequired();
    virtual bool saveRecord();

    // Data-change and state-change handlers: tool bar enabling, editors and grid enabling.
    virtual void dsDataChange();
    virtual void dsStateChange();
    void updateToolBar(bool editing);
    // Whether a record lies before or after the current one; a screen holding only a window of its
    // records asks the database.
    virtual bool hasPrior() const;
    virtual bool hasNext() const;
    // A record is shown and not being changed: the state in which it may be edited, deleted or opened.
    bool onRecord() const;

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QVBoxLayout* m_root;

private:
    void syncGridToCurrent();

    DataSet* m_list = nullptr;
    QWidget* m_editorPanel;
    QGridLayout* m_editorGrid;
    int m_pairsPerRow = 3;
    int m_nextRow = 0;
    int m_nextPair = 0;
    QList<QWidget*> m_editors;
    QList<QPair<QWidget*, QString>> m_required;
    QString m_countField;
    bool m_syncing = false;
    QList<QPair<QWidget*, std::function<void()>>> m_exitHandlers;
    QWidget* m_searchRow = nullptr;
    QLabel* m_emptyHint = nullptr; // over an empty list grid
    bool m_searched = false; // the list shows a search's rows
};
