/*
 * Finds a cursor by id, with the arrow as fallback.
 */
#include "PvLib/PvLibCursors.h"

#include "Platform/Ui/Images.h"

QCursor PvLibCursor(unsigned id)
{
    if (const auto cursor = ui::LoadCursor(id))
        return *cursor;
    return QCursor(Qt::ArrowCursor);
}
