#pragma once

#include "workshop/JobClock.h"

#include <QDialog>

class DataSet;
class QLabel;
class QLineEdit;
class QTableView;

// 扫码报工: a USB scanner types a badge or a dispatch sheet's number and Enter (a scanner is a keyboard);
// codes may also be typed. Badge then order starts that technician's clock on it, the same again stops
// it. The list shows who is on which car now.
class TfrmBG : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBG(QWidget* parent = nullptr);

    QLineEdit* edtSM; // where the scanner types
    QLabel* lblTS; // the answer to the last scan
    QTableView* cxGridBG; // the open clocks
    DataSet* qryBG;

    void edtSMEnter();
    void refreshOpen();

private:
    Workshop::ScanState m_state;
};
