#include "Platform/Ui/Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace ui {

QImage GrabImage(QWidget& widget)
{
    if (!widget.isVisible())
        widget.show();
    QCoreApplication::processEvents();
    return widget.grab().toImage();
}

QString SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUILLON_SCREENSHOTS");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    // Written beside and renamed, so a reviewer never opens half a file.
    const QString partial = path + QStringLiteral(".part");
    if (!GrabImage(widget).save(partial, "PNG"))
        return QString();
    QFile::remove(path);
    return QFile::rename(partial, path) ? path : QString();
}

} // namespace ui
