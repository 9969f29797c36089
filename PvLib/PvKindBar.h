#pragma once
// The kind bar: the data kinds down the side of the main window. Choosing one
// tells the main window (WM_KINDBARSELCHANGED); list entries dragged onto a kind
// are moved or copied to it.
#include "PvLib/PvLibApi.h"
#include "Platform/Win/Window.h"

#include <QTreeWidget>

class PVLIB_API CPvKindBar : public QTreeWidget, public CWindowTarget {
    Q_OBJECT
public:
    explicit CPvKindBar(QWidget* parent = nullptr);
    ~CPvKindBar() override;

    // Sets the bar's colours and item height; false when it cannot be made.
    virtual bool Create(QWidget* parent, int id = 0);
    // A root item with its text, normal and selected image and item data.
    QTreeWidgetItem* AddItem(const QString& text, int image, int selectedImage, LPARAM data);
    // The images the items' image indexes name (16 by 16); empty for none.
    void SetImageList(const QList<QPixmap>& images);
    // Removes every item without announcing a selection change.
    void DeleteAllItems();

    // The window that gets WM_KINDBARSELCHANGED; by default the nearest
    // enclosing message target (the main window).
    void SetNotifyWindow(HWND frame) { m_notify = frame; }

    // The item shown as drop target, or none.
    QTreeWidgetItem* DropHighlight() const { return m_dropHilite; }

    static constexpr int kItemHeight = 20;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnSelChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void SetDropHighlight(QTreeWidgetItem* item);
    QTreeWidgetItem* ItemAtClient(LPARAM point) const;
    void UpdateIcons();
    HWND NotifyWindow() const;

    bool m_bNoNotify = false;
    HWND m_notify = NULL_HWND;
    QTreeWidgetItem* m_dropHilite = nullptr;
    QList<QPixmap> m_images;
};
