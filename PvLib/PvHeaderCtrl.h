#pragma once
// The list views' column header: a flat header that shows the sorted column and
// its direction.
#include "PvLib/PvLibApi.h"

#include <QHeaderView>

class PVLIB_API CPvHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CPvHeaderCtrl(QWidget* parent = nullptr);
    ~CPvHeaderCtrl() override;
};
