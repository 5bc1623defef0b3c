/*
 * Brings up what the screens share at start-up: the translated texts, the application's style, the
 * data folder and the database connection. DataModuleCreate runs the steps in a fixed order and
 * ignores their results, so a failed step shows a message and the next one still runs. The data
 * folder and settings path are set first because the database is opened through them, and old data
 * is moved before anything is opened in the new folder. The four shared data sets are only named
 * and tied to their tables here, not opened.
 */
#include "ui/uDataM.h"

#include "store/Schema.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Settings.h"
#include "ui/KeyFilter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTextStream>
#include <QTranslator>

namespace
{

// Dev/DevChs.ini: "English text=中文" lines under [Strings]; replaces the toolkit's own texts.
class IniTranslator final : public QTranslator
{
public:
    // Fails only when the file cannot be opened; a file without a usable line still loads and
    // leaves the table empty.
    bool load(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        QTextStream in(&f);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('[')))
                continue;
            // Split at the first "=", so a translation may contain "=" but the English text
            // cannot. "Cancel=取消" gives 6 and the key "Cancel"; a line without "=" gives -1 and
            // one starting with it gives 0, and both are dropped. When a text appears twice the
            // later line wins.
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                m_texts.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
        }
        return true;
    }
    // The base class looks at its own loaded data, which is never filled here, so Qt must be told
    // about the hash instead.
    bool isEmpty() const override { return m_texts.isEmpty(); }
    // Context and plural count are ignored: one English text has one translation wherever it
    // appears. A text not in the hash gives a null string, which makes Qt ask the next installed
    // translator.
    QString translate(const char*, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        return m_texts.value(QString::fromUtf8(sourceText));
    }

private:
    QHash<QString, QString> m_texts;
};

} // namespace

TfrmDataM::TfrmDataM(QObject* parent)
    : QObject(parent)
    , qryXM(new DataSet(this))
    , qryDW(new DataSet(this))
    , qryCL(new DataSet(this))
    , qryYG(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmDataM"));
    qryXM->setObjectName(QStringLiteral("qryXM"));
    qryDW->setObjectName(QStringLiteral("qryDW"));
    qryCL->setObjectName(QStringLiteral("qryCL"));
    qryYG->setObjectName(QStringLiteral("qryYG"));
    qryXM->setTable(QStringLiteral("XM"));
    qryDW->setTable(QStringLiteral("DW"));
    qryCL->setTable(QStringLiteral("CL"));
    qryYG->setTable(QStringLiteral("YG"));
    KeyFilter::ensure(); // F5 closes every window from the start
}

TfrmDataM::~TfrmDataM() = default;

// The unit name comes from a subquery and not a join, so an item whose DWBH matches no unit is
// still listed, with a null DWMC. PostgreSQL refuses the query if two units share a DWBH.
QString TfrmDataM::itemSql()
{
    return QStringLiteral("SELECT X.XMBH AS XMBH, X.XMMC AS XMMC, X.JC AS JC, X.PYJM AS PYJM, X.GG AS GG, "
                          "(SELECT DWMC FROM DW WHERE DWBH=X.DWBH) AS DWMC, X.SJ AS SJ, X.BZ AS BZ, "
                          "X.XMLX AS XMLX, X.GS AS GS, X.PYQT AS PYQT FROM XM AS X ORDER BY X.ID");
}

// `appPath` is joined to file names as it stands, so it must end with a slash: "/opt/app/" gives
// "/opt/app/Data".
void TfrmDataM::DataModuleCreate(const QString& appPath, const Store::DataFolder* dataFolder)
{
    Store::DataFolder folder;
    if (dataFolder)
        folder = *dataFolder;
    else
        folder.path = QDir::cleanPath(appPath + QStringLiteral("Data"));
    Store::setCurrentDataFolder(folder);
    Store::setSettingsPath(folder.settingsFile(appPath));
    // A missing translation or skin is cosmetic: report it and still connect the database.
    loadTranslation(appPath);
    loadSkin(appPath);
    // Has to come before the connection, so that a moved database file is already in place when it
    // is opened.
    offerMove(appPath, folder);
    connectDatabase(folder.databaseFile());
}

void TfrmDataM::offerMove(const QString& appPath, const Store::DataFolder& folder)
{
    const QStringList found = Store::portableDataToMove(appPath, folder);
    if (found.isEmpty())
        return;
    QStringList shown;
    for (const QString& f : found)
        shown << QDir::toNativeSeparators(f);
    const QString question = QStringLiteral("数据文件夹现在是 %1，里面还没有数据。\n\n程序旁边有以前的数据：\n%2\n\n"
                                            "要把它们搬到新的数据文件夹吗？（取消：从空的数据开始，原来的文件不动）")
                                 .arg(QDir::toNativeSeparators(folder.path), shown.join(QLatin1Char('\n')));
    if (!Messages::confirmTitled(QStringLiteral("搬移数据"), question))
        return;
    QString error;
    if (!Store::movePortableData(appPath, folder, &error))
        Messages::show(error);
}

// Two layers: Qt asks the translator installed last first, so the Dev/DevChs.ini texts win over
// qtbase_zh_CN. It may be called again: Qt's own file is tried once, the other is replaced. The
// result speaks for Dev/DevChs.ini alone.
bool TfrmDataM::loadTranslation(const QString& appPath)
{
    if (!m_qtTranslator) {
        m_qtTranslator = new QTranslator(this);
        if (m_qtTranslator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(m_qtTranslator);
    }
    const QString path = appPath + QStringLiteral("Dev/DevChs.ini");
    // Loaded before the old one is removed, so a failed reload keeps the earlier texts. It has no
    // parent until then and is deleted by hand on failure.
    auto* t = new IniTranslator;
    if (!t->load(path)) {
        delete t;
        Messages::show(QStringLiteral("找不到界面翻译文件：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (m_devTranslator) {
        QCoreApplication::removeTranslator(m_devTranslator);
        delete m_devTranslator;
    }
    t->setParent(this);
    m_devTranslator = t;
    QCoreApplication::installTranslator(t);
    return true;
}

bool TfrmDataM::loadSkin(const QString& appPath)
{
    const QString path = appPath + QStringLiteral("Skin/Office2007Blue.skinres");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Messages::show(QStringLiteral("找不到界面皮肤文件：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Fusion gives the style sheet the same base on every platform. Without a QApplication there
    // is nothing to style, and the step still succeeds.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            app->setStyle(fusion);
        app->setStyleSheet(QString::fromUtf8(f.readAll()));
    }
    return true;
}

// Tries once, and a second time only when the file turned out to be empty and the user agreed to
// set it aside; any other failure is final.
bool TfrmDataM::connectDatabase(const QString& path)
{
    QString error;
    // SQLite's file in the data folder unless KVSet.ini chooses a PostgreSQL server.
    if (Store::openConfigured(path, &error)) {
        for (const QString& note : Store::takeUpgradeNotes())
            Messages::info(note);
        return true;
    }
    if (Store::lastFileProblem() != Store::FileProblem::Empty) {
        Messages::show(error);
        return false;
    }
    // An empty file is what is left of the shop's data, not a new shop: keep it under another name and
    // start a new one only when asked.
    const QString kept = QFileInfo(path).absolutePath()
        + QStringLiteral("/DB_empty_%1.db").arg(Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QString question = QStringLiteral("%1\n\n原来的资料可能已经丢失，请先找回最近的备份。\n"
                                            "要把这个空文件改名为 %2 保留下来，并新建一个空的数据库吗？")
                                 .arg(error, QDir::toNativeSeparators(kept));
    if (!Messages::confirmTitled(QStringLiteral("数据库文件是空的"), question))
        return false;
    // QFile::rename does not overwrite, so it fails if the new name is taken, and then nothing is
    // created.
    if (!QFile::rename(path, kept)) {
        Messages::show(QStringLiteral("无法把 %1 改名为 %2，没有新建数据库")
                           .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept)));
        return false;
    }
    // The path is free now, so this attempt starts from no file instead of an empty one.
    if (!Store::openConfigured(path, &error)) {
        Messages::show(error);
        return false;
    }
    return true;
}
