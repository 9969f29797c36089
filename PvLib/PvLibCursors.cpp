#include "PvLib/PvLibCursors.h"

#include "PvLib/PvDragMessages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// An arrow with a small sheet below it: the sheet alone for move, with a plus
// for copy; a barred circle for no drop.
QPixmap DrawCursor(unsigned id)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 17);
    arrow.lineTo(5, 13);
    arrow.lineTo(8, 20);
    arrow.lineTo(10.5, 19);
    arrow.lineTo(7.5, 12);
    arrow.lineTo(13, 12);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    if (id == IDC_DRAG_NODROP) {
        p.setPen(QPen(Qt::black, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 20, 20));
        p.drawLine(QPointF(7.5, 20.5), QPointF(20.5, 7.5));
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawEllipse(QRectF(4, 4, 20, 20));
        p.drawLine(QPointF(7.5, 20.5), QPointF(20.5, 7.5));
        return pm;
    }
    p.drawPath(arrow);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(9.5, 19.5, 14, 10));
    if (id == IDC_DRAG_COPY) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(19.5, 22.5, 10, 9));
        p.drawLine(QPointF(24.5, 24), QPointF(24.5, 30));
        p.drawLine(QPointF(21.5, 27), QPointF(27.5, 27));
    }
    return pm;
}

} // namespace

QCursor PvLibCursor(unsigned id)
{
    switch (id) {
    case IDC_DRAG_COPY:
    case IDC_DRAG_MOVE:
        return QCursor(DrawCursor(id), 1, 1);
    case IDC_DRAG_NODROP:
        return QCursor(DrawCursor(id), 14, 14);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}
