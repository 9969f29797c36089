/*
 * Drives the kind bar, the list drag, the out bar and two small controls with simulated mouse and
 * key events and checks what arrives at recording message targets. In the drag tests the list view
 * holds the mouse, so events go to the view at points mapped over the bar or the panel;
 * CPvListDragDrop turns them into drag messages for the window under the point, and the view is
 * told of a completed drop by PALVIO_DRAGDROP. Choices in the kind bar go to a function target
 * that plays the frame. Pixels of grabbed images settle what messages cannot show, such as the
 * grey ground.
 */
#include "PvLib/PvAniCtrl.h"
#include "PvLib/PvDragMessages.h"
#include "PvLib/PvHeaderCtrl.h"
#include "PvLib/PvKindBar.h"
#include "PvLib/PvLibCursors.h"
#include "PvLib/PvListDragDrop.h"
#include "PvLib/PvOutBar.h"
#include "PvLib/tests/EditTestSupport.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <vector>

namespace {

using pvtest::WidgetTest;

// Compared member by member, so one EXPECT_EQ on two vectors checks number, order and parameters
// of the messages at once.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message&) const = default;
};

// A kind bar that keeps the drag messages it answers.
class RecordingKindBar : public CPvKindBar {
public:
    using CPvKindBar::CPvKindBar;
    std::vector<UINT> log;
    int Count(UINT message) const { return static_cast<int>(std::count(log.begin(), log.end(), message)); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Logged first, then handed on with the base's answer returned unchanged, so the bar
        // behaves as it would without the log.
        log.push_back(message);
        return CPvKindBar::WindowProc(message, wParam, lParam);
    }
};

// A list view to drag from: it keeps the PALVIO_DRAGDROP it is told.
class TestListView : public QListWidget, public CWindowTarget {
public:
    using QListWidget::QListWidget;
    // Destroys the target while this class's WindowProc is still in force; once a base destructor
    // runs, the override can no longer be reached.
    ~TestListView() override { DestroyTarget(); }
    std::vector<Message> drops;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Other messages are answered without a record, so the size of drops is the number of
        // completed drops.
        if (message == PALVIO_DRAGDROP)
            drops.push_back({message, wParam, lParam});
        return 0;
    }
};

// Another window of the program that takes no drop.
class Panel : public QWidget, public CWindowTarget {
public:
    using QWidget::QWidget;
    ~Panel() override { DestroyTarget(); }
    std::vector<UINT> log;
    int Count(UINT message) const { return static_cast<int>(std::count(log.begin(), log.end(), message)); }

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        // The drag messages too are answered 0, and the tests rely on the panel hearing a drag
        // without accepting it.
        log.push_back(message);
        return 0;
    }
};

QList<QPixmap> Icons(int size, int count)
{
    QList<QPixmap> icons;
    const QColor colours[] = {QColor(60, 120, 220), QColor(220, 170, 40), QColor(60, 170, 90), QColor(200, 70, 70),
                              QColor(140, 90, 200), QColor(40, 160, 170)};
    for (int i = 0; i < count; ++i) {
        QPixmap pm(size, size);
        // A new pixmap has undefined content; without this the corners outside the rounded shape
        // would show garbage.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The colours repeat after six pictures: picture 6 looks like picture 0.
        p.setBrush(colours[i % 6]);
        p.setPen(QPen(Qt::white, 1));
        p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), size / 5.0, size / 5.0);
        // Painting must end before the pixmap is copied into the list, since a pixmap under an
        // active painter cannot simply be shared.
        p.end();
        icons.push_back(pm);
    }
    return icons;
}

// SetUp adds the first four; tests that need a longer bar go on from index 4, keeping the same
// numbering.
const char* const kKinds[] = {"Phone", "SIM card", "PC", "Inbox", "Outbox", "Sent", "Drafts", "Archive"};

// Puts the view, the panel and the bar side by side in one window, so a drag from the view can
// cross a window that refuses it on the way to one that accepts it.
class KindBarTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        auto* layout = new QHBoxLayout(&window);
        view = new TestListView(&window);
        for (const char* name : {"Anna Berg", "Jonas Keller", "Lea Wolf"})
            view->addItem(name);
        panel = new Panel(&window);
        panel->setMinimumWidth(60);
        kinds = new RecordingKindBar(&window);
        kinds->SetNotifyWindow(frame.GetSafeHwnd());
        // Two pictures a kind, enough for all eight names: kind 7 uses pictures 14 and 15.
        kinds->SetImageList(Icons(16, 16));
        // The last argument is the kind's own number, kept apart from its row: row 1 carries 11. A
        // test can thus tell which of the two a message reports.
        for (int i = 0; i < 4; ++i)
            kinds->AddItem(kKinds[i], 2 * i, 2 * i + 1, 10 + i);
        layout->addWidget(view);
        layout->addWidget(panel);
        layout->addWidget(kinds);
        window.resize(480, 220);
        Activate();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test with the drag still running, so it is ended here, before
        // the base fixture is torn down.
        drag.Cancel();
        WidgetTest::TearDown();
    }

    // A point of the view that lies over a widget's point, for the grabbed mouse.
    QPoint Over(QWidget* w, QPoint p) const { return view->mapFromGlobal(w->mapToGlobal(p)); }
    QPoint OverItem(int row) const
    {
        // visualItemRect answers in viewport coordinates, so the point is mapped from the viewport
        // and not from the bar, whose frame would shift it.
        const QRect r = kinds->visualItemRect(kinds->topLevelItem(row));
        return Over(kinds->viewport(), r.center());
    }
    // The user presses the left button on an entry and starts dragging it.
    void StartDrag()
    {
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(20, 10));
        // Started directly, so no move past the system's drag distance is needed first.
        drag.BeginDrag(view);
    }
    // With the button held, the grabbed view sees every move.
    void MoveTo(const QPoint& p) { QTest::mouseMove(view, p); }

    // Declared before the target whose handler fills it: members are destroyed in reverse order,
    // so the log outlives the handler.
    std::vector<Message> frameLog;
    CFunctionTarget frame{[this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        frameLog.push_back({m, w, l});
        return 0;
    }};
    TestListView* view = nullptr;
    Panel* panel = nullptr;
    RecordingKindBar* kinds = nullptr;
    CPvListDragDrop drag;
};

TEST_F(KindBarTest, ChoosingAKindTellsTheFrameAndClearingTellsNobody)
{
    QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, kinds->visualItemRect(kinds->topLevelItem(1)).center());
    QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, kinds->visualItemRect(kinds->topLevelItem(3)).center());
    // wParam is the number of the new kind and lParam that of the one before, -1 when there was
    // none: row 1 gives 11 after -1, then row 3 gives 13 after 11.
    const std::vector<Message> expected = {
        {WM_KINDBARSELCHANGED, 11, -1},
        {WM_KINDBARSELCHANGED, 13, 11},
    };
    EXPECT_EQ(frameLog, expected);
    EXPECT_EQ(kinds->visualItemRect(kinds->topLevelItem(0)).height(), CPvKindBar::kItemHeight);

    frameLog.clear();
    // Kind 13 is still chosen here, so this covers the loss of a current item, which must stay
    // silent.
    kinds->DeleteAllItems();
    EXPECT_EQ(kinds->topLevelItemCount(), 0);
    EXPECT_TRUE(frameLog.empty());
    kinds->AddItem("Phone", 0, 1, 0);
    kinds->setCurrentItem(kinds->topLevelItem(0));
    ASSERT_EQ(frameLog.size(), 1u);
    // The previous kind is -1 again and not 13, so deleting forgets the old choice. The number 0
    // is a valid kind and differs from "none".
    EXPECT_EQ(frameLog[0], (Message{WM_KINDBARSELCHANGED, 0, -1}));

    const QImage shot = kinds->grab().toImage();
    // With a single item left, the lower right corner is bare ground.
    EXPECT_EQ(shot.pixelColor(shot.width() - 3, shot.height() - 3), QColor(132, 132, 132));
}

TEST_F(KindBarTest, DraggingOntoAKindMovesAndCtrlCopies)
{
    StartDrag();
    // No move has come yet, so the drag starts out refusing.
    EXPECT_EQ(drag.CursorId(), IDC_DRAG_NODROP);
    MoveTo(OverItem(2));
    EXPECT_EQ(drag.CursorId(), IDC_DRAG_MOVE);
    EXPECT_EQ(kinds->DropHighlight(), kinds->topLevelItem(2));
    Screenshot(&window, "PvLib-kind-bar-drop-highlight");

    // The mouse stays still: the key alone must switch the cursor, and its release must switch it
    // back.
    QTest::keyPress(view, Qt::Key_Control);
    EXPECT_EQ(drag.CursorId(), IDC_DRAG_COPY);
    QTest::keyRelease(view, Qt::Key_Control);
    EXPECT_EQ(drag.CursorId(), IDC_DRAG_MOVE);

    QTest::mouseRelease(view, Qt::LeftButton, {}, OverItem(2));
    ASSERT_EQ(view->drops.size(), 1u);
    // A drop reports the row, 2, and not the kind's number, 12.
    EXPECT_EQ(view->drops[0], (Message{PALVIO_DRAGDROP, 2, kDropMove}));
    EXPECT_FALSE(drag.IsDragging());
    EXPECT_EQ(kinds->DropHighlight(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A second drag on the same object shows that the first one left no state behind. Here Ctrl is
    // held at the release, which makes it a copy.
    StartDrag();
    MoveTo(OverItem(1));
    QTest::keyPress(view, Qt::Key_Control);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier, OverItem(1));
    ASSERT_EQ(view->drops.size(), 2u);
    EXPECT_EQ(view->drops[1], (Message{PALVIO_DRAGDROP, 1, kDropCopy}));
}

TEST_F(KindBarTest, EscapeTheRightButtonAndAnEmptyPlaceEndADragWithoutADrop)
{
    // Five pixels above the lower edge of the viewport, where the bar is under the pointer but
    // none of its four items is.
    const QPoint belowItems = Over(kinds->viewport(), QPoint(20, kinds->viewport()->height() - 5));
    const struct {
        const char* what;
        std::function<void()> end;
    } cases[] = {
        {"Escape", [&] {
             // The key ends the drag while the button is still down, so the release that follows,
             // though over an item, must not count as a drop.
             QTest::keyClick(view, Qt::Key_Escape);
             QTest::mouseRelease(view, Qt::LeftButton, {}, OverItem(0));
         }},
        {"the right button", [&] {
             // The same with the other button: the press ends the drag and both later releases
             // have to be ignored.
             QTest::mousePress(view, Qt::RightButton, {}, OverItem(0));
             QTest::mouseRelease(view, Qt::RightButton, {}, OverItem(0));
             QTest::mouseRelease(view, Qt::LeftButton, {}, OverItem(0));
         }},
        {"a release below the items", [&] {
             // Here the drag lives until the release, and the cursor already refuses before it.
             MoveTo(belowItems);
             EXPECT_EQ(drag.CursorId(), IDC_DRAG_NODROP);
             QTest::mouseRelease(view, Qt::LeftButton, {}, belowItems);
         }},
    };
    // The bar's log is cleared for each case but the view's drops are not, so a drop in an early
    // case also fails the later ones.
    for (const auto& c : cases) {
        kinds->log.clear();
        StartDrag();
        MoveTo(OverItem(0));
        EXPECT_EQ(kinds->DropHighlight(), kinds->topLevelItem(0)) << c.what;
        c.end();
        EXPECT_FALSE(drag.IsDragging()) << c.what;
        EXPECT_EQ(kinds->Count(PALVIO_DROP), 0) << c.what;
        EXPECT_TRUE(view->drops.empty()) << c.what;
        EXPECT_EQ(kinds->DropHighlight(), nullptr) << c.what;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.what;
    }
}

TEST_F(KindBarTest, EachWindowHearsOneEnterAndOneLeave)
{
    StartDrag();
    // Five moves, y from 10 to 50, give five PALVIO_DRAGOVER below: the move that enters a window
    // sends that message as well as the enter.
    for (int y = 10; y < 60; y += 10)
        MoveTo(Over(panel, QPoint(20, y)));
    for (int row = 0; row < 3; ++row)
        MoveTo(OverItem(row));
    EXPECT_EQ(panel->Count(PALVIO_DRAGENTER), 1);
    EXPECT_EQ(panel->Count(PALVIO_DRAGLEAVE), 1);
    EXPECT_EQ(panel->Count(PALVIO_DRAGOVER), 5);
    // Going from row to row stays inside one window, so three moves make one enter and no leave.
    EXPECT_EQ(kinds->Count(PALVIO_DRAGENTER), 1);
    EXPECT_EQ(kinds->Count(PALVIO_DRAGLEAVE), 0);
    EXPECT_EQ(drag.Target(), kinds);

    // Released over the panel without a move there: the panel under the point
    // answers, and it takes no drop.
    QTest::mouseRelease(view, Qt::LeftButton, {}, Over(panel, QPoint(20, 20)));
    EXPECT_EQ(kinds->Count(PALVIO_DRAGLEAVE), 1);
    EXPECT_EQ(kinds->Count(PALVIO_DROP), 0);
    EXPECT_TRUE(view->drops.empty());
}

TEST_F(KindBarTest, ADropOnAScrolledBarNamesTheKindUnderThePointer)
{
    for (int i = 4; i < 8; ++i)
        kinds->AddItem(kKinds[i], 2 * i, 2 * i + 1, 10 + i);
    // Room for three of the eight rows, which forces a scroll bar. The events are processed so
    // that the new height is in effect before scrolling.
    kinds->setFixedHeight(3 * CPvKindBar::kItemHeight + 4);
    QApplication::processEvents();
    kinds->scrollToItem(kinds->topLevelItem(6), QAbstractItemView::PositionAtBottom);
    QApplication::processEvents();
    ASSERT_GT(kinds->verticalScrollBar()->value(), 0);
    const int firstVisible = kinds->indexOfTopLevelItem(kinds->itemAt(QPoint(10, 2)));
    // With row 0 on top, a drop that ignored the scroll offset would still name the right row and
    // the test would prove nothing.
    ASSERT_GT(firstVisible, 0);

    StartDrag();
    MoveTo(OverItem(firstVisible));
    QTest::mouseRelease(view, Qt::LeftButton, {}, OverItem(firstVisible));
    ASSERT_EQ(view->drops.size(), 1u);
    EXPECT_EQ(view->drops[0].wParam, static_cast<WPARAM>(firstVisible));
}

TEST_F(KindBarTest, DragCursorsAreTheLibrarysOwn)
{
    for (unsigned id : {IDC_DRAG_COPY, IDC_DRAG_MOVE, IDC_DRAG_NODROP}) {
        const QCursor c = PvLibCursor(id);
        EXPECT_EQ(c.shape(), Qt::BitmapCursor) << id;
        EXPECT_EQ(c.pixmap().size(), QSize(32, 32)) << id;
    }
    // An id that is none of the library's cursors gives the plain arrow.
    EXPECT_EQ(PvLibCursor(1).shape(), Qt::ArrowCursor);
}

TEST_F(KindBarTest, KindBarScreenshot)
{
    for (int i = 4; i < 6; ++i)
        kinds->AddItem(kKinds[i], 2 * i, 2 * i + 1, 10 + i);
    kinds->setCurrentItem(kinds->topLevelItem(0));
    // High enough for all six rows, so nothing is scrolled out of the picture.
    kinds->resize(160, 6 * CPvKindBar::kItemHeight + 10);
    const QImage shot = kinds->grab().toImage();
    Screenshot(kinds, "PvLib-kind-bar");
    EXPECT_EQ(shot.pixelColor(100, 10), kinds->palette().color(QPalette::Highlight)) << "the chosen kind is marked";
    const QRect text = kinds->visualItemRect(kinds->topLevelItem(2));
    // Looks for one nearly white pixel in an unchosen row. The scan starts 20 pixels in, past the
    // 16-pixel picture, whose white outline would otherwise pass for text.
    bool white = false;
    for (int x = text.left() + 20; x < text.right(); ++x)
        for (int y = text.top(); y < text.bottom(); ++y)
            white = white || shot.pixelColor(x, y).lightness() > 230;
    EXPECT_TRUE(white) << "kind texts are white on grey";
}

// --- the out bar ----------------------------------------------------------------------

TEST_F(WidgetTest, OutBarItemClicksReachTheOwner)
{
    std::vector<std::pair<WPARAM, int>> notices;
    // Declared before the bar and so destroyed after it, which keeps the owner's handle valid as
    // long as the bar can send to it.
    CFunctionTarget owner([&](UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // lParam points to a structure of the sender, so the index is copied out during the call
        // and the pointer is not kept.
        if (m == XTWM_OUTBAR_NOTIFY)
            notices.push_back({w, reinterpret_cast<const XT_OUTBAR_INFO*>(l)->nIndex});
        return 1;
    });
    CPvOutBar bar(&window);
    bar.SetOwner(owner.GetSafeHwnd());
    bar.resize(120, 330);
    bar.SetImageList(Icons(32, 4));
    const int folder = bar.AddFolder("Velmora Quillon");
    const char* const views[] = {"Phonebook", "Messages", "Organizer", "Call records"};
    for (int i = 0; i < 4; ++i)
        bar.InsertItem(folder, i, views[i], i, i);
    bar.show();

    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.ItemRect(2).center());
    QTest::mouseClick(&bar, Qt::RightButton, {}, bar.ItemRect(1).center());
    // Two clicks, one notice: the right button does not count as an item click.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (std::pair<WPARAM, int>{OBN_XT_ITEMCLICK, 2}));
    EXPECT_EQ(bar.HitTest(QPoint(5, 5)), -1) << "a folder header is no item";
    // Inside the bar, which is 330 high, but below the fourth item.
    EXPECT_EQ(bar.HitTest(QPoint(60, 320)), -1);
    EXPECT_EQ(bar.HitTest(bar.ItemRect(3).center()), 3);

    // Leaves the pointer over an item so that the screenshot shows the bar with the mouse on it.
    QTest::mouseMove(&bar, bar.ItemRect(1).center());
    Screenshot(&bar, "PvLib-out-bar");
    const QImage shot = bar.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 320), QColor(132, 132, 132));
}

TEST_F(WidgetTest, HeaderAndAnimationControls)
{
    CPvHeaderCtrl header(&window);
    EXPECT_TRUE(header.isSortIndicatorShown());
    CPvAniCtrl ani(&window);
    // A file that cannot be opened is reported by the answer, and playing without a clip fails in
    // the same quiet way.
    EXPECT_FALSE(ani.Open("/nonexistent/clip.gif"));
    EXPECT_FALSE(ani.Play());
    EXPECT_FALSE(ani.autoFillBackground());
}

} // namespace
