/*
 * Finds image resources by kind and id and turns them into Qt pixmaps, icons or cursors. FindImage
 * picks the path for all three loaders; bitmaps and cursors are then decoded by Render, while an
 * icon gets the path itself. A missing image comes back as a null or empty result.
 */
#include "Platform/Ui/Images.h"

#include "Platform/Win/ResourceLibrary.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QString>

namespace ui {

namespace {

// The file of an image of `kind`: the language library's first, then the
// deliverables'; SVG before PNG.
QString FindImage(const char* kind, unsigned id)
{
    QStringList folders;
    if (const auto library = CurrentResourceLibrary())
        folders << QStringLiteral(":/quillon/lang/%1/%2/").arg(library->LanguageId()).arg(QLatin1String(kind));
    folders << QStringLiteral(":/quillon/%1/").arg(QLatin1String(kind));
    for (const QString& folder : folders) {
        // The folder outranks the extension: a language library's PNG wins over a deliverable's
        // SVG of the same id.
        for (const char* ext : {".svg", ".png"}) {
            const QString path = folder + QString::number(id) + QLatin1String(ext);
            if (QFile::exists(path))
                return path;
        }
    }
    return QString();
}

QPixmap Render(const QString& path, qreal ratio)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // Scaling is set before reading so that an SVG is drawn at the target size instead of being
    // enlarged afterwards.
    if (size.isValid() && ratio != 1.0)
        reader.setScaledSize(size * ratio);
    QImage image = reader.read();
    if (image.isNull())
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(image);
    // At ratio 1.5 a 16 by 16 image holds 24 by 24 pixels but still lays out as 16 by 16.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

QPixmap LoadBitmap(unsigned id, qreal devicePixelRatio)
{
    const QString path = FindImage("bitmap", id);
    return path.isEmpty() ? QPixmap() : Render(path, devicePixelRatio > 0 ? devicePixelRatio : 1.0);
}

QIcon LoadIcon(unsigned id)
{
    const QString path = FindImage("icon", id);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

std::optional<QCursor> LoadCursor(unsigned id)
{
    const QString path = FindImage("cursor", id);
    if (path.isEmpty())
        return std::nullopt;
    const QPixmap pixmap = Render(path, 1.0);
    if (pixmap.isNull())
        return std::nullopt;
    return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}

} // namespace ui
