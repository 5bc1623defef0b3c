/*
 * Builds a dialog in which a report template is edited as plain text beside a tree of placeholders
 * to insert, a list of problems and a paged preview. Typing restarts a single-shot timer, and its
 * timeout renders the text through the caller's engine. The result is kept in one member that the
 * preview's paint callback, the problem list and the full print preview read. The document's
 * modified flag is the record of unsaved work: it drives the title, the status label and the
 * question on closing, and a successful save clears it. The editor's signals are connected only
 * after the first text is loaded, so opening the dialog starts no timer.
 */
#include "orders/uWXDDesign.h"

#include "ui/Controls.h"
#include "ui/KeyFilter.h"

#include "core/Messages.h"
#include "orders/OrderReport.h"
#include "orders/ReportPrint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

const QString kTitle = QStringLiteral("维修单打印设计");
// Holds the exact text a double-click inserts. The 函数 heading has none and so inserts nothing.
constexpr int kInsertRole = Qt::UserRole + 1;
// Holds the problem's template line, counted from 1. Rows without it read back as 0, which the
// double-click handler ignores.
constexpr int kLineRole = Qt::UserRole + 2;

// Colours the template: HTML tags, comments, placeholders and block markers.
class TemplateHighlighter final : public QSyntaxHighlighter
{
public:
    explicit TemplateHighlighter(QTextDocument* doc)
        : QSyntaxHighlighter(doc)
    {
        m_tag.setForeground(QColor(0x1f, 0x4e, 0x9c));
        m_attrValue.setForeground(QColor(0x8a, 0x4b, 0x08));
        m_comment.setForeground(QColor(0x6a, 0x73, 0x7d));
        m_comment.setFontItalic(true);
        m_placeholder.setForeground(QColor(0xa3, 0x15, 0x15));
        m_placeholder.setBackground(QColor(0xff, 0xf4, 0xcc));
        m_block.setForeground(QColor(0x7a, 0x1f, 0xa2));
        m_block.setBackground(QColor(0xf1, 0xe4, 0xfa));
        m_block.setFontWeight(QFont::Bold);
    }

protected:
    // Runs for one line of text at a time. A later setFormat replaces an earlier one on the same
    // characters, so the order of the passes is their priority: tags, then attribute values, then
    // comments, and placeholders last, which therefore stay visible even inside a comment or an
    // attribute.
    void highlightBlock(const QString& text) override
    {
        // Neither < nor > may occur inside the match, so a tag broken over two lines gets no tag
        // colour.
        static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
        static const QRegularExpression value(QStringLiteral("\"[^\"]*\"|'[^']*'"));
        // The lazy match keeps two placeholders on one line apart; a greedy one would colour
        // everything from the first opening braces to the last closing ones.
        static const QRegularExpression placeholder(QStringLiteral("\\{\\{.*?\\}\\}"));
        static const QRegularExpression block(QStringLiteral("^\\{\\{\\s*[#^/]"));

        for (auto it = tag.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_tag);
            // Values are sought only inside the tag just found, so their positions count from the
            // tag's start. With <td width="5"> at column 4, the value begins at 10 in the tag and
            // is coloured from column 14.
            for (auto v = value.globalMatch(m.captured()); v.hasNext();) {
                const auto vm = v.next();
                setFormat(int(m.capturedStart() + vm.capturedStart()), int(vm.capturedLength()), m_attrValue);
            }
        }

        // Comments may span lines: state 1 = inside one.
        int start = previousBlockState() == 1 ? 0 : int(text.indexOf(QLatin1String("<!--")));
        // The state must be set on every line, because the next line reads it to know whether it
        // starts inside a comment. When it changes, Qt highlights the following line again, so
        // opening or closing a comment recolours the text below.
        setCurrentBlockState(0);
        while (start >= 0) {
            const int end = int(text.indexOf(QLatin1String("-->"), start));
            int length;
            if (end < 0) {
                setCurrentBlockState(1);
                length = int(text.size()) - start;
            } else {
                // The 3 takes in the closing mark itself. In "a <!--b--> c" start is 2 and end is
                // 7, so 8 characters are coloured.
                length = end - start + 3;
            }
            setFormat(start, length, m_comment);
            // Looks for a further comment behind this one. After an unclosed comment the search
            // begins at the end of the line, finds nothing and ends the loop.
            start = int(text.indexOf(QLatin1String("<!--"), start + length));
        }

        for (auto it = placeholder.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const bool isBlock = block.match(m.captured()).hasMatch();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), isBlock ? m_block : m_placeholder);
        }
    }

private:
    QTextCharFormat m_tag, m_attrValue, m_comment, m_placeholder, m_block;
};

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // A QDialog makes its push buttons auto-default, and Enter could then press one of them by
    // accident.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The engine is kept by reference and must outlive the dialog. The path is used for saving and for
// display; the text to edit comes from templateText and is not read from that path.
TfrmWXDDesign::TfrmWXDDesign(
    const Report::Engine& engine, const QString& templateText, const QString& path, QWidget* parent)
    : QDialog(parent)
    , m_engine(engine)
    , m_path(path)
{
    setObjectName(QStringLiteral("TfrmWXDDesign"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    Controls::fitToScreen(this, 1280, 760);

    btnSave = makeButton(
        this, "btnSave", QStringLiteral("保存"), QStringLiteral("把模板写入 %1").arg(QDir::toNativeSeparators(path)));
    btnNew
        = makeButton(this, "btnNew", QStringLiteral("新建"), QStringLiteral("换成空白模板（A4 纵向，边距 10 毫米）"));
    btnDefault = makeButton(this, "btnDefault", QStringLiteral("默认模板"), QStringLiteral("换成程序自带的维修结算单"));
    btnPreview = makeButton(this, "btnPreview", QStringLiteral("预览"), QStringLiteral("打印预览，可打印或另存为PDF"));
    btnClose = makeButton(this, "btnClose", QStringLiteral("关闭"), QStringLiteral("关闭设计窗口"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : { btnSave, btnNew, btnDefault, btnPreview })
        buttons->addWidget(b);
    buttons->addSpacing(12);
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(btnClose);

    tvFields = new QTreeWidget(this);
    tvFields->setObjectName(QStringLiteral("tvFields"));
    tvFields->setHeaderLabel(QStringLiteral("数据集与字段（双击插入）"));
    // A double-click inserts text here, so it must not also fold or unfold a data set.
    tvFields->setExpandsOnDoubleClick(false);
    buildFields();

    memTemplate = new QPlainTextEdit(this);
    memTemplate->setObjectName(QStringLiteral("memTemplate"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(10);
    memTemplate->setFont(mono);
    memTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    memTemplate->setTabStopDistance(QFontMetricsF(mono).horizontalAdvance(QLatin1Char(' ')) * 2);
    // The document is the highlighter's parent and deletes it, so no pointer is kept.
    new TemplateHighlighter(memTemplate->document());

    lstProblems = new QListWidget(this);
    lstProblems->setObjectName(QStringLiteral("lstProblems"));
    lstProblems->setToolTip(QStringLiteral("双击转到出错的行"));

    // PDF output lets pages be laid out on a PC that has no printer installed.
    m_printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    pvPreview = new QPrintPreviewWidget(m_printer.get(), this);
    pvPreview->setObjectName(QStringLiteral("pvPreview"));
    pvPreview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    // Each repaint draws the stored result without rendering again, so m_result has to be renewed
    // before the preview is told to update.
    connect(pvPreview, &QPrintPreviewWidget::paintRequested, this,
        [this](QPrinter* p) { ReportPrint::paintPages(m_result.html, p); });

    auto* editorSplit = new QSplitter(Qt::Vertical, this);
    editorSplit->addWidget(memTemplate);
    editorSplit->addWidget(lstProblems);
    editorSplit->setStretchFactor(0, 5);
    editorSplit->setStretchFactor(1, 1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tvFields);
    split->addWidget(editorSplit);
    split->addWidget(pvPreview);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 3);
    // The three widths add up to the 1280 asked for above. With a stretch factor of 0 the tree
    // keeps its width, while the editor and the preview share what is gained.
    split->setSizes({ 230, 560, 490 });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(split, 1);

    memTemplate->setPlainText(templateText.isEmpty() ? Report::newTemplate() : templateText);
    // Whatever the dialog opens with is the baseline, even the blank template used for empty
    // input, so closing it untouched asks nothing.
    memTemplate->document()->setModified(false);

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(400);
    connect(&m_refresh, &QTimer::timeout, this, &TfrmWXDDesign::refreshPreview);
    // Every change starts the 400 ms anew, so a burst of typing costs one rendering: keys at 0,
    // 200 and 500 ms lead to a refresh at 900 ms.
    connect(memTemplate, &QPlainTextEdit::textChanged, this, [this]() { m_refresh.start(); });
    connect(memTemplate->document(), &QTextDocument::modificationChanged, this, &TfrmWXDDesign::updateTitle);
    connect(tvFields, &QTreeWidget::itemDoubleClicked, this, &TfrmWXDDesign::fieldDoubleClicked);
    connect(lstProblems, &QListWidget::itemDoubleClicked, this, &TfrmWXDDesign::problemDoubleClicked);
    connect(btnSave, &QPushButton::clicked, this, &TfrmWXDDesign::btnSaveClick);
    KeyFilter::setSaveButton(this, btnSave);
    connect(btnNew, &QPushButton::clicked, this, &TfrmWXDDesign::btnNewClick);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmWXDDesign::btnDefaultClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmWXDDesign::btnPreviewClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmWXDDesign::reject);

    // The text was set before the signals were connected, so the first rendering and the first
    // title have to be asked for here.
    refreshPreview();
    updateTitle();
    memTemplate->setFocus();
}

// Defined here because the header only declares QPrinter, and the unique_ptr needs the complete
// type to delete it.
TfrmWXDDesign::~TfrmWXDDesign() = default;

// Reads the template from the program's resources and falls back to the blank one when it cannot
// be opened, so the caller gets a template either way.
QString TfrmWXDDesign::defaultTemplate()
{
    QFile f(QStringLiteral(":/Rep/WX.fr3"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : Report::newTemplate();
}

// Makes one branch for each data set of the engine and one for its functions. Every entry that can
// be inserted carries its finished text, so the double-click handler needs no knowledge of sets or
// fields.
void TfrmWXDDesign::buildFields()
{
    auto add = [](QTreeWidgetItem* parent, const QString& text, const QString& insert, const QString& tip) {
        auto* item = new QTreeWidgetItem(parent, { text });
        item->setData(0, kInsertRole, insert);
        item->setToolTip(0, tip);
        return item;
    };
    for (const Report::DataSource& src : m_engine.dataSources()) {
        auto* top = new QTreeWidgetItem(tvFields, { src.name });
        // Both %1 marks are filled by the one arg call. A set X gives {{#X}}, an empty line and
        // {{/X}}.
        top->setData(0, kInsertRole, QStringLiteral("{{#%1}}\n\n{{/%1}}").arg(src.name));
        top->setToolTip(0, QStringLiteral("双击插入一个块：块中的内容对 %1 的每一行重复一次").arg(src.name));
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        // Aliases and fields are read by the same index, so the engine must supply a field for
        // every alias.
        for (int i = 0; i < src.aliases.size(); ++i) {
            const QString alias = src.aliases.at(i);
            // The real field name is shown only where it differs, but the alias is what gets
            // inserted: alias A of field B in set X is listed as "A  (B)" and inserts {{X.A}}.
            add(top, alias == src.fields.at(i) ? alias : QStringLiteral("%1  (%2)").arg(alias, src.fields.at(i)),
                QStringLiteral("{{%1.%2}}").arg(src.name, alias), QStringLiteral("{{%1.%2}}").arg(src.name, alias));
        }
        if (src.name == Report::kLines) // the one set printed as a repeated block
            add(top, QStringLiteral("序号"), QStringLiteral("{{%1.序号}}").arg(src.name),
                QStringLiteral("块中当前行的序号：1、2、3……"));
    }
    auto* functions = new QTreeWidgetItem(tvFields, { QStringLiteral("函数") });
    QFont bold = functions->font(0);
    bold.setBold(true);
    functions->setFont(0, bold);
    for (const Report::FunctionInfo& f : m_engine.functions()) {
        // This function is inserted with the order's total as its argument; the others get empty
        // parentheses for the user to fill in.
        const QString call = f.name.compare(QLatin1String("MoneyToCn"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("{{%1(维修单主表.合计金额)}}").arg(f.name)
            : QStringLiteral("{{%1()}}").arg(f.name);
        add(functions, f.name, call, QStringLiteral("%1\n%2\n%3").arg(f.description, f.declaration, f.category));
    }
    tvFields->expandAll();
}

QString TfrmWXDDesign::templateText() const
{
    return memTemplate->toPlainText();
}

bool TfrmWXDDesign::isModified() const
{
    return memTemplate->document()->isModified();
}

// The order matters: the result is stored first, then its page setup goes to the printer, because
// the check for wrapped numbers measures against that printer. The preview is updated last, when
// both are current.
void TfrmWXDDesign::refreshPreview()
{
    // A direct call makes a waiting timer run needless; it would only render the same text again.
    m_refresh.stop();
    const QString text = templateText();
    m_result = m_engine.render(text);
    ReportPrint::applyPageSetup(m_printer.get(), m_result.page);

    lstProblems->clear();
    // A number broken over two lines in its cell is misread on paper: said before it is printed.
    const QStringList wrapped = ReportPrint::wrappedNumbers(m_result.html, m_printer.get());
    for (const QString& text : wrapped) {
        auto* item = new QListWidgetItem(
            QStringLiteral("“%1”在格子里放不下，打印时会折行：请加宽该列，或给该格加 style=\"white-space: nowrap;\"")
                .arg(text),
            lstProblems);
        item->setForeground(QColor(0xb2, 0x5e, 0x00));
        // The row has no line number, so it is not selectable and a double-click on it moves
        // nothing.
        item->setFlags(Qt::ItemIsEnabled);
    }
    // The all-clear row appears only when both the wrapped numbers and the engine's problems are
    // empty.
    if (m_result.problems.isEmpty() && wrapped.isEmpty()) {
        auto* ok = new QListWidgetItem(QStringLiteral("模板没有发现问题"), lstProblems);
        ok->setForeground(QColor(0x2e, 0x7d, 0x32));
        ok->setFlags(Qt::ItemIsEnabled);
    }
    for (const Report::Problem& p : m_result.problems) {
        // The problem's text is filled in last, so a percent mark in it is not taken for a place
        // to fill.
        auto* item = new QListWidgetItem(QStringLiteral("第%1行：%2").arg(p.line).arg(p.text), lstProblems);
        item->setForeground(QColor(0xb0, 0x00, 0x20));
        item->setData(kLineRole, p.line);
    }
    pvPreview->updatePreview();
}

void TfrmWXDDesign::fieldDoubleClicked(QTreeWidgetItem* item)
{
    const QString insert = item ? item->data(0, kInsertRole).toString() : QString();
    if (insert.isEmpty())
        return;
    // textCursor returns a copy, but inserting through it replaces the editor's selection and
    // leaves the editor's own cursor behind the new text. Only the block case below has to set the
    // cursor back.
    QTextCursor c = memTemplate->textCursor();
    c.insertText(insert);
    // The inserted block has three lines and the cursor ends on the third, so one step back
    // reaches the middle one.
    if (insert.startsWith(QLatin1String("{{#"))) {
        // Leave the cursor on the empty line inside the new block.
        c.movePosition(QTextCursor::PreviousBlock);
        memTemplate->setTextCursor(c);
    }
    memTemplate->setFocus();
}

void TfrmWXDDesign::problemDoubleClicked()
{
    QListWidgetItem* item = lstProblems->currentItem();
    const int line = item ? item->data(kLineRole).toInt() : 0;
    if (line <= 0)
        return;
    const QTextBlock block = memTemplate->document()->findBlockByNumber(line - 1);
    // The list may be older than the text: after lines were deleted, the number can point past the
    // end until the next refresh.
    if (!block.isValid())
        return;
    memTemplate->setTextCursor(QTextCursor(block));
    memTemplate->centerCursor();
    memTemplate->setFocus();
}

// A failure at any step leaves the modified flag set, so the title keeps its star and closing
// still asks.
bool TfrmWXDDesign::save()
{
    const QFileInfo info(m_path);
    QString error;
    // QSaveFile does not create folders, so the path is made first; mkpath also succeeds when it
    // already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(info.absolutePath()));
    } else {
        // Written aside and renamed into place: a failed save leaves the old template whole.
        QSaveFile file(m_path);
        const QByteArray bytes = templateText().toUtf8();
        // The count is compared in UTF-8 bytes, not characters. After a failed open or a short
        // write, commit is not reached and the temporary file is discarded.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            error = file.errorString();
    }
    if (!error.isEmpty()) {
        Messages::show(QStringLiteral("打印模板无法保存：%1\n%2").arg(QDir::toNativeSeparators(m_path), error));
        return false;
    }
    // Clearing the flag fires modificationChanged, which takes the star off the title. The label
    // is written afterwards.
    memTemplate->document()->setModified(false);
    lblStatus->setText(QStringLiteral("已保存：%1").arg(QDir::toNativeSeparators(m_path)));
    return true;
}

void TfrmWXDDesign::btnSaveClick()
{
    save();
}

// Identical text returns before the question, so pressing the button twice neither asks nor marks
// the template as changed.
void TfrmWXDDesign::replaceText(const QString& text, const QString& question)
{
    if (templateText() == text)
        return;
    if (!Messages::confirmTitled(kTitle, question))
        return;
    // Through the cursor, so that the change can be undone.
    QTextCursor c(memTemplate->document());
    c.select(QTextCursor::Document);
    c.insertText(text);
    memTemplate->document()->setModified(true);
    // The insertion has started the timer; refreshing now shows the new template at once and stops
    // that timer.
    refreshPreview();
}

void TfrmWXDDesign::btnNewClick()
{
    replaceText(
        Report::newTemplate(), QStringLiteral("当前模板的内容将换成空白模板（A4 纵向，边距 10 毫米），是否继续？"));
}

void TfrmWXDDesign::btnDefaultClick()
{
    replaceText(defaultTemplate(), QStringLiteral("当前模板的内容将换成程序自带的默认模板，是否继续？"));
}

void TfrmWXDDesign::btnPreviewClick()
{
    // Text typed within the last 400 ms may not be rendered yet, and the print preview must show
    // what the editor holds.
    refreshPreview();
    ReportPrint::preview(m_result.html, m_result.page, ReportPrint::pdfFileName(m_zdbh), this);
}

void TfrmWXDDesign::updateTitle()
{
    QString title = kTitle + QStringLiteral(" - ") + QDir::toNativeSeparators(m_path);
    if (isModified())
        title += QStringLiteral(" *");
    setWindowTitle(title);
    // With the flag clear the label is left alone, so the message written by save stays readable.
    if (isModified())
        lblStatus->setText(QStringLiteral("模板已修改，尚未保存"));
}

void TfrmWXDDesign::reject()
{
    // The question is asked only when there are changes. Returning without the base call keeps the
    // dialog open with its text.
    if (isModified()
        && !Messages::confirmTitled(kTitle, QStringLiteral("模板已修改但还没有保存，确定不保存就关闭吗？")))
        return;
    QDialog::reject();
}
