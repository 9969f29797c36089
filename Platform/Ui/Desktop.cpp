/*
 * Opens web and mail addresses and local files through one replaceable opener: both public
 * functions check their input and then call Open, which uses the opener given to SetUrlOpener or,
 * without one, QDesktopServices.
 */
#include "Platform/Ui/Desktop.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <mutex>

namespace ui {

namespace {

std::mutex g_openerMutex;
UrlOpener g_opener;

bool Open(const QUrl& url)
{
    // Copied under the lock and called outside it, so an opener may itself call SetUrlOpener
    // without a deadlock.
    UrlOpener opener;
    {
        std::lock_guard lock(g_openerMutex);
        opener = g_opener;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

} // namespace

UrlOpener SetUrlOpener(UrlOpener opener)
{
    std::lock_guard lock(g_openerMutex);
    // After the swap the parameter holds the previous opener.
    std::swap(g_opener, opener);
    return opener;
}

bool OpenWebAddress(const std::string& address)
{
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(address).trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto")))
        return false;
    // fromUserInput turns a bare path into a file address; only what names its
    // scheme or a host counts.
    return Open(url);
}

bool OpenLocalFile(const std::string& path)
{
    const QFileInfo file(QString::fromStdString(path));
    if (!file.isFile())
        return false;
    // Made absolute, so the address does not depend on the current directory.
    return Open(QUrl::fromLocalFile(file.absoluteFilePath()));
}

} // namespace ui
