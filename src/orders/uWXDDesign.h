#pragma once

#include "orders/ReportEngine.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The template designer: the template text with syntax colouring, a live preview of the current
// order, the data sets and fields to insert, the faults found, and Save.
class TfrmWXDDesign : public QDialog
{
    Q_OBJECT
public:
    // `templateText` empty: a new template (A4 portrait, 10 mm margins) is laid out.
    TfrmWXDDesign(
        const Report::Engine& engine, const QString& templateText, const QString& path, QWidget* parent = nullptr);
    ~TfrmWXDDesign() override;

    void setOrderNumber(const QString& zdbh) { m_zdbh = zdbh; }
    QString templateText() const;
    bool isModified() const;
    // Writes the template file; false after a message when it cannot be written.
    bool save();
    // Fills the template again and repaints the preview now (otherwise shortly after typing stops).
    void refreshPreview();
    const Report::Result& lastResult() const { return m_result; }

    // The default template that comes with the program.
    static QString defaultTemplate();

    QTreeWidget* tvFields = nullptr;
    QPlainTextEdit* memTemplate = nullptr;
    QPrintPreviewWidget* pvPreview = nullptr;
    QListWidget* lstProblems = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnClose = nullptr;

public slots:
    // Every way of closing comes here: unsaved changes are not dropped without asking.
    void reject() override;

private:
    void buildFields();
    void fieldDoubleClicked(QTreeWidgetItem* item);
    void problemDoubleClicked();
    void replaceText(const QString& text, const QString& question);
    void btnSaveClick();
    void btnNewClick();
    void btnDefaultClick();
    void btnPreviewClick();
    void updateTitle();

    const Report::Engine& m_engine;
    QString m_path;
    QString m_zdbh;
    Report::Result m_result;
    std::unique_ptr<QPrinter> m_printer;
    QTimer m_refresh;
};
