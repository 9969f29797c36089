/*
 * Gives a horizontal header clickable sections and a sort arrow, without highlighting sections.
 */
#include "PvLib/PvHeaderCtrl.h"

CPvHeaderCtrl::CPvHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
}

CPvHeaderCtrl::~CPvHeaderCtrl() = default;
