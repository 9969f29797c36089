#include "Platform/Ui/Screenshots.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QDir>
#include <QElapsedTimer>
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

namespace {

// On a real display (an X server, Xvfb) what the screen shows of the window:
// the window system's part included, which the widget's own drawing leaves out.
QImage ScreenImage(QWidget& widget)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return GrabImage(widget);
    if (!widget.isVisible())
        widget.show();
    QWindow* window = widget.window()->windowHandle();
    QElapsedTimer waited;
    waited.start();
    while (window && !window->isExposed() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The window system draws after the window was exposed.
    while (waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QScreen* screen = widget.screen();
    if (!screen)
        return GrabImage(widget);
    const QRect frame = widget.window()->frameGeometry();
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
}

} // namespace

QString SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUILLON_SCREENSHOTS");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    // Written beside and renamed, so a reviewer never opens half a file.
    const QString partial = path + QStringLiteral(".part");
    if (!ScreenImage(widget).save(partial, "PNG"))
        return QString();
    QFile::remove(path);
    return QFile::rename(partial, path) ? path : QString();
}

} // namespace ui
