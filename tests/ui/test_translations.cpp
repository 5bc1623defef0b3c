// Qt's own dialogs speak Chinese: the file dialog and the print preview take Debian's Qt translations.
#include "UiSupport.h"
#include "core/uSys.h"
#include "ui/uDataM.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>

// Looks for Chinese texts in widgets that Qt itself builds, and finds them by Qt's own object
// names.
class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void qtDialogsInChinese()
    {
        MessageRecorder rec;
        TempDatabase db;
        TfrmDataM dm;
        // Comes before the dialogs are made, because they take their texts while being built.
        QVERIFY(dm.loadTranslation(GetAppPath())); // as start-up does
        QVERIFY(rec.take().isEmpty());
        QFileDialog files(nullptr, QStringLiteral("导出"));
        // A native dialog would belong to the desktop and have none of the child widgets looked up
        // below.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        QVERIFY(showActive(files));
        auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QCOMPARE(lookIn->text(), QStringLiteral("查找范围："));
        auto* name = files.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        QVERIFY(name);
        // Only the words are compared, so a shortcut letter or colon in the label does no harm; on
        // failure the real text is printed.
        QVERIFY2(name->text().contains(QStringLiteral("文件名")), qPrintable(name->text()));
        auto* buttons = files.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        files.reject();

        QPrintPreviewDialog preview;
        QStringList actions;
        // Actions without text, such as separators, are left out.
        for (QAction* a : preview.findChildren<QAction*>())
            if (!a->text().isEmpty())
                actions << a->text();
        QVERIFY2(actions.contains(QStringLiteral("打印")), qPrintable(actions.join('|')));
        // An untranslated Print beside the Chinese one would pass the check above, so it is ruled
        // out here.
        QVERIFY2(!actions.contains(QStringLiteral("Print")), qPrintable(actions.join('|')));
    }
};

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
