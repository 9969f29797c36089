#pragma once
// The base of the four list views of the main window (phonebook, messages,
// organizer, call records): a table over the document's items of the current
// kind, filled by the view's display callbacks, with its columns kept in the
// settings, sorting by column type, cut, copy, paste, drag to the kind bar,
// delete, delete all and printing.
//
// Items belong to their collections. A row, the cut list and the copy list
// hold an item's address with its key; an address is used only after its
// collection still lists it with that key, so an item a reload, an offline
// switch or a delete elsewhere has freed is never touched. Phone work (copy,
// move, delete) runs off the GUI thread through the job runner while the
// window stays painted; rows are not asked for new texts meanwhile.
#include "PvMain/DateText.h"
#include "PvMain/FrameMessages.h"
#include "PvMain/PvMainApi.h"

#include "Platform/Ui/Commands.h"
#include "Platform/Win/Window.h"
#include "PvData/Item.h"
#include "PvLib/PvListDragDrop.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>
#include <string>
#include <vector>

class QPainter;
class QPrinter;
class CPvListView;

// Commands the views carry out.
constexpr UINT ID_FILE_PRINT = 40968;
constexpr UINT ID_FILE_PRINT_PREVIEW = 40969;
constexpr UINT ID_EDIT_ITEM = 40974;
constexpr UINT ID_EDIT_CUT = 40975;
constexpr UINT ID_EDIT_COPY = 40976;
constexpr UINT ID_EDIT_PASTE = 40977;
constexpr UINT ID_EDIT_DELETE = 40978;
constexpr UINT ID_EDIT_DELETE_ALL = 40979;
constexpr UINT ID_EDIT_SELECT_ALL = 40980;
constexpr UINT ID_SORT_ASCENDING = 40987;
constexpr UINT ID_SORT_DESCENDING = 40988;
constexpr UINT ID_SORT_COLUMN_BASE = 40989;   // 40990 sorts by column 1, and so on

// A kind of the view's kind bar: its text and its two icons.
struct PvListKind {
    UINT textId;
    UINT icon;
    UINT selectedIcon;
};

// The kinds of a view of stores: PC, phone, SIM; the first `count` of them.
PVMAIN_API std::vector<PvListKind> StoreKinds(int count);

// Sort types of a column.
enum PvSortType : int {
    SORT_NONE = 0,
    SORT_NUMBER = 1,
    SORT_TEXT = 2,
    SORT_DATE = 3,
    SORT_STORAGE = 5,
    SORT_CALLTYPE = 6,
};

struct PvListColumn {
    UINT textId;   // 0: no header text
    int align;     // 0 left, 2 centre
    int width;     // pixels
    int sortType;  // PvSortType
};

// One cell asked of a view: the item and the column; the view gives its text
// (and for column 0 the row's image index).
struct LVDispInfo {
    CPvItem* item = nullptr;
    int column = 0;
    QString text;
    int image = -1;
};

// The rows of a view: an item's address and key each, and the texts shown,
// asked of the view once per cell.
class PVMAIN_API CPvListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        CPvItem* item;
        ItemKey key;
        bool cut = false;
        mutable std::vector<QString> cells;   // empty until first asked
        mutable int image = -1;
        mutable bool filled = false;
    };

    explicit CPvListModel(CPvListView& view) : m_view(view) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Every row made anew from the items (the texts asked again).
    void Fill(const std::vector<CPvItem*>& items);
    void RemoveRowOf(const CPvItem* item);
    // Rows in a new order: order[i] is the old index of the new row i.
    void Reorder(const std::vector<int>& order);
    void SetCut(const std::vector<CPvItem*>& items);
    void ClearCut();
    void HeadersChanged();
    const std::vector<Row>& Rows() const { return m_rows; }
    uint64_t Generation() const { return m_generation; }
    void SetGeneration(uint64_t generation) { m_generation = generation; }
    // Drops the rows whose item is no longer listed; the rest stay in order.
    void DropRows(const std::function<bool(const Row&)>& gone);

private:
    void FillRow(const Row& row) const;
    CPvListView& m_view;
    std::vector<Row> m_rows;
    uint64_t m_generation = 0;
};

class PVMAIN_API CPvListView : public QTableView, public CWindowTarget {
    Q_OBJECT
public:
    // The settings section of every view's values.
    static constexpr const char* kSettingsSection = "1.0\\Tarvell\\Settings\\";
    static constexpr int kMaxColumnWidth = 800;
    static constexpr int kProgressWidth = 200;

    ~CPvListView() override;

    // What the WM_CREATE of the view does: header, colours, icons, columns
    // and their order from the settings, texts, the first fill. The derived
    // view's constructor calls it last.
    void Create();

    // For the frame and the commands.
    void Cut();
    void Copy();
    void ClearClipboard();   // Esc
    void SelectAll();
    void SortByColumn(int column, bool ascending);
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_sortAscending; }
    int GetSelectedCount() const;
    CPvItem* GetFirstSelectedItem() const;
    int GetCurrentKind() const { return m_kind; }
    // A kind chosen in the kind bar (-1 every store); the list is filled again.
    void SetCurrentKind(int kind);
    bool IsCutListEmpty() const { return m_cutList.empty(); }
    bool IsCopyListEmpty() const { return m_copyList.empty(); }
    // Something of the cut or copy list is still listed.
    bool CanPaste() const;
    bool IsBusy() const { return m_busy; }
    const std::string& ViewName() const { return m_viewName; }
    UINT ContextMenuId() const { return m_menuId; }
    const std::vector<PvListKind>& Kinds() const { return m_kinds; }
    const std::vector<PvListColumn>& Columns() const { return m_columns; }
    const std::vector<UINT>& HiddenCommands() const { return m_hidden; }
    const QString& StorageText(STORAGE storage) const;
    CPvListModel& Model() { return m_model; }

    // The commands of the view through the frame's command routing: cut, copy,
    // paste, delete, delete all, select all, edit, print, sorting.
    void BindCommands(ui::CommandRouter& commands);

    // The frame's refill (the document changed).
    void OnUpdate();
    // Writes the column order and widths (also done when the view goes).
    void SaveColumns();

    // The view's title and caption-bar line of a kind (-1 every store): the
    // title is line kind + 1 of the view's title text.
    virtual bool GetTitleText(int kind, QString& text);
    virtual bool GetDetailText(int kind, QString& text) = 0;

    // Prints every item of every store of the view, a page at a time; false
    // with text 28960 when there is nothing to print.
    bool Print(QPrinter& printer);
    int PageCount() const;
    // The print command: the printer chosen in the print dialog, then Print.
    void OnFilePrint();
    // The print preview, its pages drawn by Print.
    void OnFilePrintPreview();

    // Where "open" and "new" go: the frame sets a handler that opens the item
    // dialogs (WM_COMMAND 40974 / 40970 and the others); null does nothing.
    using CommandSink = std::function<void(UINT command)>;
    static void SetCommandSink(CommandSink sink);
    // The frame's command router: the context menus load through it, so their
    // items are enabled as the command table says; null: plain items that go to
    // the command sink.
    static void SetCommandRouter(ui::CommandRouter* router);
    // The main window that is told to update its caption after a fill.
    static void SetMainWindow(HWND window);

    // The data operations; public so the frame's commands and the tests reach
    // them as the user's commands do.
    virtual void OnPaste();
    virtual void OnDropItems(int kind, int operation);
    virtual void OnDeleteSelected();
    virtual void OnDeleteAll();

    // Copy, move or delete of one item on the job runner's thread; a pointer
    // the result of Copy and Move. An exception of the work is thrown again here.
    static CPvItem* RunCopy(CPvItem* item, STORAGE target);
    static CPvItem* RunMove(CPvItem* item, STORAGE target);
    static bool RunDelete(CPvItem* item);

    // An item the view holds, checked: its collection still lists that address
    // with the key, else null.
    static CPvItem* Live(CPvItem* item, const ItemKey& key);

    // The cell text of an item (the view's display callback).
    QString CellText(CPvItem& item, int column);

    // List date texts through the values the frame took at online time.
    static std::string DateText(const COleDateTime& date, unsigned flags);

protected:
    CPvListView(const char* viewName, UINT menuId, std::vector<PvListKind> kinds, std::vector<PvListColumn> columns,
                std::vector<UINT> hidden, QWidget* parent);

    // Kinds 0, 1, 2 and -1 are the PC, the phone, the SIM and every store.
    virtual STORAGE KindToStorage(int kind) const;
    // The text of the view's titles, one line per kind.
    virtual UINT TitleTextId() const = 0;
    // The document's items of the stores of the mask.
    virtual void GetDocData(int mask, std::vector<CPvItem*>& items) const = 0;
    virtual void LoadTexts();
    virtual void FillDispInfo(LVDispInfo& info) = 0;
    virtual void OnEditItem() {}
    virtual void OnNewItem() {}
    virtual bool CanDrag() const;
    virtual void GetItems(std::vector<CPvItem*>& items) const;
    // The row images, by image index.
    virtual std::vector<UINT> LoadIcons() const = 0;
    virtual long GetSortNumber(CPvItem& item, int column) const;
    virtual std::string GetSortText(CPvItem& item, int column) const;
    virtual COleDateTime GetSortDate(CPvItem& item, int column) const;

    // Printing: every item printed, how many a page, and one page's entries
    // (the base draws the title and the page number).
    virtual void GetPrintItems(std::vector<CPvItem*>& items) const;
    // The printouts' name of an item's store (28953 PC, 28954 phone, 28955 SIM).
    static QString PrintStorageName(const CPvItem& item);
    virtual int ItemsPerPage() const = 0;
    virtual UINT PrintTitleId() const = 0;
    virtual void PrintEntry(class CTwipsPainter& painter, CPvItem& item, int y) = 0;
    virtual int FirstEntryY() const = 0;
    virtual int EntrySpacing() const = 0;

    // Sends a command of the view to the frame's sink.
    static void SendCommand(UINT command);
    // The storage text of an item's store (phone 28731, SIM 28730, else PC 28729).
    const QString& StorageTextOf(const CPvItem& item) const { return StorageText(item.GetStorage()); }
    // A status text to the main window; WM_UPDATECAPTION (0, 1).
    static void Status(UINT textId);
    static void UpdateCaption();
    // A message box with text id; the caption is the application's, with " - "
    // and the suffix when one is given.
    static int Box(UINT textId, UINT type, const QString& captionSuffix = QString());
    // Whether a code means the target store is full.
    static bool IsStoreFull(GSM_ERROR code);
    HWND Owner() const { return GetSafeHwnd(); }

    // The items of the selection, in list order.
    std::vector<CPvListModel::Row> SelectedRows() const;
    // Common end of a paste or drop: the rows anew.
    void EndOperation();
    // Deletes the rows from the last to the first; false when a delete failed
    // or stopped. `skipped` counts rows left alone by `spare`.
    bool DeleteRows(const std::vector<CPvListModel::Row>& rows, UINT progressText,
                    const std::function<bool(CPvItem&)>& spare, int* skipped, bool refillEach);

    // The compare rule of the sort types.
    int CompareItems(CPvItem& a, CPvItem& b, int column) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

    std::vector<std::pair<CPvItem*, ItemKey>> m_cutList;
    std::vector<std::pair<CPvItem*, ItemKey>> m_copyList;
    bool m_busy = false;

private:
    friend class CPvListModel;
    // A marker that the view is working: no texts asked, no refill, no command.
    class BusyScope;

    void ApplyColumns();
    void OnChangeLocale();
    void OnHeaderClicked(int section);
    void Resort();
    // Rows of items that went away are dropped (after anything that can run
    // the event loop).
    void Revalidate();
    void MarkCut();

    std::string m_viewName;
    UINT m_menuId;
    std::vector<PvListKind> m_kinds;
    std::vector<PvListColumn> m_columns;
    std::vector<UINT> m_hidden;
    std::vector<QIcon> m_images;
    int m_kind = -1;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    bool m_refillPending = false;
    QString m_storageTexts[3];
    CPvListModel m_model;
    CPvListDragDrop m_drag;
    bool m_created = false;
};
