#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class DataSet;
class QTranslator;
namespace Store
{
struct DataFolder;
}

// The data module: the toolkit's texts in Chinese, the skin, the one database connection and the
// shared lookup lists, which the screens open when they need them. One per program, made at start-up and
// handed to every screen that uses the shared lists.
class TfrmDataM : public QObject
{
    Q_OBJECT
public:
    explicit TfrmDataM(QObject* parent = nullptr);
    ~TfrmDataM() override;

    // Each step that fails is reported and start-up goes on with the next one. The data (database,
    // KVSet.ini, backups) is in `dataFolder`; without one, Data/ and KVSet.ini beside the program.
    void DataModuleCreate(const QString& appPath, const Store::DataFolder* dataFolder = nullptr);

    static QString itemSql(); // charge items with their unit name

    DataSet* qryXM;
    DataSet* qryDW;
    DataSet* qryCL;
    DataSet* qryYG;

    // Qt's own texts from Debian's Qt translations (qtbase_zh_CN), the component texts from Dev/DevChs.ini.
    bool loadTranslation(const QString& appPath);

private:
    bool loadSkin(const QString& appPath);
    bool connectDatabase(const QString& path);
    // A data folder chosen away from the program, still empty, while the program's own folder keeps a
    // portable copy's data: moved there when the user agrees.
    void offerMove(const QString& appPath, const Store::DataFolder& folder);

    QTranslator* m_devTranslator = nullptr;
    QTranslator* m_qtTranslator = nullptr;
};
