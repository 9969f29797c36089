#pragma once
// The out bar: folders of large-icon items above the kind bar; clicking an item
// switches the main window's view. The bar is grey with white texts, draws its
// folder headers without highlight and has no right-button menu.
#include "PvLib/PvLibApi.h"
#include "Platform/Win/Window.h"

#include <QWidget>
#include <vector>

// The out bar's notification to its owner: wParam what happened, lParam a
// pointer to an XT_OUTBAR_INFO.
constexpr UINT XTWM_OUTBAR_NOTIFY = 0x65B9;
constexpr WPARAM OBN_XT_ITEMCLICK = 1;

struct XT_OUTBAR_INFO {
    int nIndex;      // the item clicked
    int nDragFrom;   // -1
    int nDragTo;     // -1
    const char* lpszText; // the item's text (UTF-8), valid during the call
    bool bFolder;    // false: an item
};

class PVLIB_API CPvOutBar : public QWidget {
    Q_OBJECT
public:
    explicit CPvOutBar(QWidget* parent = nullptr);
    ~CPvOutBar() override;

    // The large icons (32 by 32) the items' image indexes name.
    void SetImageList(const QList<QPixmap>& images);
    int AddFolder(const QString& text, LPARAM data = 0);
    int InsertItem(int folder, int index, const QString& text, int image, LPARAM data = 0);
    void RemoveAllFolders();
    void SetFolderText(int folder, const QString& text);
    void SetItemText(int folder, int index, const QString& text);
    int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
    int GetItemCount(int folder = -1) const;
    void SetSelFolder(int folder);
    int GetSelFolder() const { return m_selFolder; }
    QString GetItemText(int folder, int index) const;

    // The item of the selected folder under a point, or -1.
    int HitTest(const QPoint& point) const;
    // The rectangle of an item of the selected folder (icon and text).
    QRect ItemRect(int index) const;

    // The window that gets XTWM_OUTBAR_NOTIFY; by default the nearest enclosing
    // message target (the main window).
    void SetOwner(HWND owner) { m_owner = owner; }

    QSize sizeHint() const override { return {120, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Item {
        QString text;
        int image;
        LPARAM data;
    };
    struct Folder {
        QString text;
        LPARAM data;
        std::vector<Item> items;
    };
    QRect FolderRect(int folder) const;
    int FolderAt(const QPoint& point) const;
    HWND Owner() const;

    std::vector<Folder> m_folders;
    QList<QPixmap> m_images;
    int m_selFolder = -1;
    int m_hot = -1;
    int m_pressed = -1;
    HWND m_owner = NULL_HWND;
};
