/*
 * Builds a dialog's controls from its template, runs it modal or modeless, and tears the window
 * down while the object stays usable for another run. DoModal and Create share BuildWindow,
 * OnInitDialog and FitToTemplate, in that order; DestroyWindow undoes them. Control signals go
 * through ConnectNotifications straight to SendNotify, which WM_COMMAND messages reach through
 * WindowProc. Closing by OnOK or OnCancel ends in done, which records the result. Handlers are
 * kept by control id and not by widget, so they outlast both the window and a replaced control.
 */
#include "Platform/Ui/Dialog.h"

#include "Platform/Ui/DataExchange.h"
#include "Platform/Ui/Guard.h"
#include "Platform/Ui/Idle.h"
#include "Platform/Ui/Text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace ui {

CDialog::CDialog(UINT templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {}

CDialog::~CDialog()
{
    // The derived part is already gone here, so virtual calls stop at this class: an overridden
    // OnDestroy or WindowProc sees WM_DESTROY only when DestroyWindow was called earlier, as
    // DoModal does.
    DestroyWindow();
}

HWND CDialog::GetSafeHwnd() const
{
    return m_window ? m_window->GetSafeHwnd() : NULL_HWND;
}

bool CDialog::BuildWindow()
{
    // One window at a time. EndDialog only hides a modeless dialog, so a second Create fails until
    // DestroyWindow has been called.
    if (m_window)
        return false;
    const auto items = FindDialogTemplate(m_templateId);
    if (items.empty())
        return false;
    m_ended = false;
    m_result = 0;
    m_window = std::make_unique<CWidgetTarget>(this, [this](UINT message, WPARAM wParam, LPARAM lParam) {
        const LRESULT result = WindowProc(message, wParam, lParam);
        // A message may have changed what the update handlers look at, so an idle update follows.
        // WM_KICKIDLE is left out because the idle update would otherwise schedule itself without
        // end, and WM_DESTROY because the window is going.
        if (message != WM_KICKIDLE && message != WM_DESTROY)
            ScheduleIdleUpdate();
        return result;
    });
    // Starts at -1, so an OnCreate that throws stops the creation just as one that returns -1.
    int created = -1;
    Guarded([&] { created = OnCreate(); });
    if (created == -1 || !BuildDialogTemplate(items, *this, m_controls)) {
        m_window.reset();
        return false;
    }
    // Connected before OnInitDialog runs, so a text it changes in an edit already arrives as a
    // Changed notification.
    for (UINT id : m_controls.Ids())
        ConnectNotifications(id, m_controls.Find(id));
    // The signal belongs to the application, which outlives the window, so the connection is kept
    // for DestroyWindow to cut.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this,
                                [this](QWidget* from, QWidget* to) { FocusChanged(from, to); });
    RegisterIdleClient(this, [this] {
        if (m_window)
            SendMessage(m_window->GetSafeHwnd(), WM_KICKIDLE, 0, 0);
    });
    return true;
}

// Runs after OnInitDialog, so texts and controls changed there count towards the size.
void CDialog::FitToTemplate()
{
    const auto items = FindDialogTemplate(m_templateId);
    if (items.empty() || !layout())
        return;
    const QMargins margins = contentsMargins();
    // The template's size is that of the client area, so the margins are added: 300 by 200 with
    // margins of 10 on each side gives 320 by 220.
    const QSize least = TemplateClientMinimum(items.front()) + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    layout()->activate();
    // The larger value wins in each direction: a layout minimum of 350 by 180 and a least size of
    // 320 by 220 give 350 by 220. The default MinimumWindowSize is -1 by -1 and so has no effect.
    setMinimumSize(layout()->totalMinimumSize().expandedTo(least).expandedTo(MinimumWindowSize()));
    // As wide as the controls like to be, as high as the template asks: lists
    // and multi-line edits take the lines the template gives them.
    const int width = std::max(sizeHint().width(), minimumWidth());
    // Starts from the minimum and not from sizeHint, which could make lists and edits higher than
    // the template asks.
    int height = minimumHeight();
    // Wrapped texts need the height their lines take at this width.
    if (layout()->hasHeightForWidth())
        height = std::max(height, layout()->totalHeightForWidth(width));
    resize(width, height);
}

int CDialog::DoModal()
{
    if (!BuildWindow())
        return -1;
    BOOL focus = TRUE;
    // An OnInitDialog that throws does not keep the dialog from opening; focus then stays TRUE.
    Guarded([&] { focus = OnInitDialog(); });
    FitToTemplate();
    // OnInitDialog may already have called EndDialog. Running the loop then would show a dialog
    // that has been ended, so its result is returned at once.
    if (!m_ended) {
        m_modal = true;
        if (focus)
            FocusFirstControl();
        QDialog::exec();
        m_modal = false;
    }
    // Taken before DestroyWindow, whose OnDestroy handler could still call EndDialog with another
    // value.
    const int result = m_result;
    DestroyWindow();
    return result;
}

bool CDialog::Create()
{
    if (!BuildWindow())
        return false;
    BOOL focus = TRUE;
    Guarded([&] { focus = OnInitDialog(); });
    FitToTemplate();
    // A dialog ended in OnInitDialog is not shown, yet Create answers true, since the window was
    // built.
    if (!m_ended) {
        if (focus)
            FocusFirstControl();
        show();
    }
    return true;
}

void CDialog::FocusFirstControl()
{
    for (UINT id : m_controls.Ids()) {
        QWidget* control = m_controls.Find(id);
        // isHidden is asked rather than isVisible: the dialog is not shown yet, so isVisible would
        // be false for its controls.
        if (control && control->isEnabled() && !control->isHidden() && (control->focusPolicy() & Qt::TabFocus)) {
            control->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void CDialog::EndDialog(int result)
{
    done(result);
}

void CDialog::done(int result)
{
    // Stored before QDialog::done, which hides the dialog, ends the modal loop and emits signals
    // whose receivers may look at the state.
    m_result = result;
    m_ended = true;
    QDialog::done(result);
}

void CDialog::DestroyWindow()
{
    // Makes a repeated call harmless, also one from OnDestroy: reset clears the pointer before it
    // destroys the target.
    if (!m_window)
        return;
    hide();
    // The idle client and the focus connection go first, so that neither calls into a dialog being
    // taken apart.
    UnregisterIdleClient(this);
    disconnect(m_focusConnection);
    // WM_DESTROY reaches WindowProc while the controls still exist.
    m_window.reset();
    // The template's controls go with the window; controls of the derived
    // dialog's own (subclassed members) are taken out and kept.
    for (QWidget* control : std::set<QWidget*>(m_subclassed)) {
        // Cuts the control's signals to this dialog, among them the destroyed handler set in
        // SubclassDlgItem, so the control can later die without touching the dialog. Without a
        // parent it is not deleted as a child either.
        QObject::disconnect(control, nullptr, this, nullptr);
        control->hide();
        control->setParent(nullptr);
    }
    // A group box takes its controls with it, so each is deleted only while alive.
    std::vector<QPointer<QWidget>> made;
    for (UINT id : m_controls.Ids())
        if (!m_subclassed.count(m_controls.Find(id)))
            made.emplace_back(m_controls.Find(id));
    for (QPointer<QWidget>& control : made)
        delete control.data();
    m_subclassed.clear();
    // A widget holds one layout at a time, so the old one must go before another can be installed.
    delete layout();
    for (QButtonGroup* group : findChildren<QButtonGroup*>(Qt::FindDirectChildrenOnly))
        delete group;
    // From here on GetDlgItem finds nothing, while the handlers registered by id stay for the next
    // window.
    m_controls = CControlSet();
}

QWidget* CDialog::GetDlgItem(UINT id) const
{
    return m_controls.Find(id);
}

UINT CDialog::GetDlgCtrlID(const QWidget* control) const
{
    return m_controls.IdOf(control);
}

// Copies the old control's state to the new one, swaps them in layout, tab order and control set,
// and only then deletes the old one. The caller keeps ownership of the new control. It needs a
// built window, so OnInitDialog is a fitting place to call it.
bool CDialog::SubclassDlgItem(UINT id, QWidget& control)
{
    QWidget* old = m_controls.Find(id);
    const RES_DIALOG_ITEM* item = m_controls.ItemOf(id);
    // A control already in place counts as success; a missing one fails.
    if (!old || !item || old == &control)
        return old == &control;
    QWidget* parent = old->parentWidget();
    control.setParent(parent);
    control.setObjectName(old->objectName());
    control.setProperty("ctlId", old->property("ctlId"));
    control.setProperty("ctlKind", static_cast<uint>(item->kind));
    control.setFont(old->font());
    control.setEnabled(old->isEnabled());
    control.setToolTip(old->toolTip());
    control.setFocusPolicy(old->focusPolicy());
    control.setSizePolicy(old->sizePolicy());
    // Set before ConnectNotifications, so the copied text raises no Changed notification.
    SetControlText(&control, ControlText(old));
    if (auto* from = qobject_cast<QAbstractButton*>(old)) {
        if (auto* to = qobject_cast<QAbstractButton*>(&control)) {
            // Checkable comes first, because setChecked does nothing on a button that is not
            // checkable.
            to->setCheckable(from->isCheckable());
            to->setChecked(from->isChecked());
            to->setIcon(from->icon());
        }
        auto* fromPush = qobject_cast<QPushButton*>(old);
        auto* toPush = qobject_cast<QPushButton*>(&control);
        if (fromPush && toPush) {
            toPush->setAutoDefault(fromPush->autoDefault());
            toPush->setDefault(fromPush->isDefault());
        }
        if (QButtonGroup* group = m_controls.RadioGroupOf(id)) {
            // The old button leaves first, so the exclusive group does not hold two checked
            // buttons. The new one joins under the control id, which GetCheckedRadioButton reads
            // back from the group.
            group->removeButton(from);
            if (auto* to = qobject_cast<QAbstractButton*>(&control))
                group->addButton(to, static_cast<int>(id));
        }
    }
    if (auto* from = qobject_cast<QLineEdit*>(old)) {
        if (auto* to = qobject_cast<QLineEdit*>(&control)) {
            to->setEchoMode(from->echoMode());
            to->setReadOnly(from->isReadOnly());
            to->setAlignment(from->alignment());
            to->setMaxLength(from->maxLength());
        }
    }
    ApplyTemplateSize(&control, *item);
    // The layout hands back the item that held the old control; it is ours.
    QLayoutItem* replaced = nullptr;
    if (parent && parent->layout())
        replaced = parent->layout()->replaceWidget(old, &control);
    // The control may sit in the dialog's own layout or one nested in it; replaceWidget searches
    // nested layouts too.
    if (!replaced && layout())
        replaced = layout()->replaceWidget(old, &control);
    delete replaced;
    // Places the new control right behind the old one, which must therefore still exist; deleting
    // the old one then leaves the new one in its position.
    QWidget::setTabOrder(old, &control);
    // setParent hides a widget, so visibility is set again. isHidden tells an explicit hide apart
    // from a dialog that is not shown yet.
    control.setVisible(!old->isHidden());
    m_controls.Replace(id, &control);
    m_subclassed.insert(&control);
    // A member of the derived dialog goes before this base: the window then
    // no longer has that control.
    connect(&control, &QObject::destroyed, this, [this, id, gone = &control] {
        // Only the pointer's value is used, since the widget's own class is already torn down when
        // destroyed is emitted. The comparison leaves the id alone if another control has taken it
        // over.
        m_subclassed.erase(gone);
        if (m_controls.Find(id) == gone)
            m_controls.Replace(id, nullptr);
    });
    delete old;
    ConnectNotifications(id, &control);
    return true;
}

void CDialog::SetDlgItemText(UINT id, const std::string& text)
{
    SetControlText(GetDlgItem(id), ToQ(text));
}

std::string CDialog::GetDlgItemText(UINT id) const
{
    return FromQ(ControlText(GetDlgItem(id)));
}

void CDialog::SetDlgItemInt(UINT id, int value)
{
    SetControlText(GetDlgItem(id), QString::number(value));
}

void CDialog::EnableDlgItem(UINT id, bool enable)
{
    if (QWidget* control = GetDlgItem(id))
        control->setEnabled(enable);
}

void CDialog::ShowDlgItem(UINT id, bool show)
{
    if (QWidget* control = GetDlgItem(id))
        control->setVisible(show);
}

void CDialog::CheckDlgButton(UINT id, int check)
{
    if (auto* button = Item<QAbstractButton>(id)) {
        // Without this the check would be ignored on a button that is not checkable, so a plain
        // push button becomes a toggle here.
        button->setCheckable(true);
        button->setChecked(check != 0);
    }
}

int CDialog::IsDlgButtonChecked(UINT id) const
{
    const auto* button = Item<QAbstractButton>(id);
    return button && button->isChecked() ? 1 : 0;
}

void CDialog::CheckRadioButton(UINT id)
{
    if (auto* button = Item<QAbstractButton>(id))
        button->setChecked(true);
}

UINT CDialog::GetCheckedRadioButton(UINT id) const
{
    const QButtonGroup* group = m_controls.RadioGroupOf(id);
    // Buttons are in the group under their control ids, so checkedId is the answer itself; its -1
    // for none becomes 0.
    const int checked = group ? group->checkedId() : -1;
    return checked > 0 ? static_cast<UINT>(checked) : 0;
}

void CDialog::SetWindowText(const std::string& text)
{
    setWindowTitle(ToQ(text));
}

std::string CDialog::GetWindowText() const
{
    return FromQ(windowTitle());
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    // An exchange that throws counts as failed, as does a field that called Fail.
    if (!Guarded([&] { DoDataExchange(&exchange); }))
        return false;
    return !exchange.Failed();
}

void CDialog::OnNotify(UINT id, Notify code, NotifyHandler handler)
{
    m_notify[{id, code}] = std::move(handler);
}

void CDialog::OnNotify(UINT id, Notify code, std::function<void()> handler)
{
    OnNotify(id, code, NotifyHandler([handler = std::move(handler)](const NotifyInfo&) { handler(); }));
}

void CDialog::OnUpdate(UINT id, UpdateHandler update)
{
    m_update[id] = std::move(update);
}

void CDialog::OnMessage(UINT message, MessageHandler handler)
{
    m_messages[message] = std::move(handler);
}

bool CDialog::SendNotify(const NotifyInfo& info)
{
    const auto it = m_notify.find({info.id, info.code});
    // A registered handler takes the place of the default: with one for a click on IDOK, OnOK does
    // not run unless the handler calls it. The answer is true even when the handler threw.
    if (it != m_notify.end()) {
        // Copied: the handler may replace itself or end the dialog.
        const NotifyHandler handler = it->second;
        Guarded([&] { handler(info); });
        ScheduleIdleUpdate();
        return true;
    }
    if (info.code == Notify::Clicked && info.id == static_cast<UINT>(IDOK)) {
        Guarded([this] { OnOK(); });
        return true;
    }
    if (info.code == Notify::Clicked && info.id == static_cast<UINT>(IDCANCEL)) {
        Guarded([this] { OnCancel(); });
        return true;
    }
    return false;
}

BOOL CDialog::OnInitDialog()
{
    // An override that leaves out the base call must load the controls itself, as the members are
    // not moved otherwise.
    UpdateData(false);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    // On a failed field the dialog stays open.
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnKickIdle()
{
    UpdateDialogControls();
}

void CDialog::UpdateDialogControls()
{
    for (const auto& [id, update] : m_update) {
        QWidget* control = GetDlgItem(id);
        if (!control)
            continue;
        CCmdUI state(id);
        // What a throwing update handler had set is dropped, so the control keeps its state.
        if (Guarded([&] { update(state); }))
            state.ApplyTo(*control);
    }
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Registered handlers come before the switch, so one for WM_CLOSE or WM_DESTROY replaces
    // OnCancel or OnDestroy.
    const auto handler = m_messages.find(message);
    if (handler != m_messages.end())
        return handler->second(wParam, lParam);
    switch (message) {
    case WM_COMMAND:
        // The low word is the control id and the high word the notification code: 0x00020065 gives
        // id 101 and code 2. Row and column are -1, as the message carries neither.
        SendNotify({static_cast<UINT>(wParam & 0xFFFF), static_cast<Notify>((wParam >> 16) & 0xFFFF), -1, -1, {}});
        return 0;
    case WM_CLOSE:
        OnCancel();
        return 0;
    case WM_KICKIDLE:
        OnKickIdle();
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    default:
        return 0;
    }
}

void CDialog::FocusChanged(QWidget* from, QWidget* to)
{
    // focusChanged reports widgets of the whole application; an id of 0 means the widget is none
    // of this dialog's. The control losing the focus is told before the one gaining it.
    if (const UINT id = m_controls.IdOf(from))
        SendNotify({id, Notify::KillFocus, -1, -1, {}});
    if (const UINT id = m_controls.IdOf(to))
        SendNotify({id, Notify::SetFocus, -1, -1, {}});
}

void CDialog::ConnectNotifications(UINT id, QWidget* control)
{
    if (!control)
        return;
    // The lambda holds the id and not the control. The connections below name this dialog as
    // context, so Qt drops them when either side is destroyed.
    auto notify = [this, id](Notify code, int row = -1, int column = -1, QPoint pos = {}) {
        NotifyInfo info;
        info.id = id;
        info.code = code;
        info.row = row;
        info.column = column;
        info.globalPos = pos;
        SendNotify(info);
    };
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // clicked is not emitted by setChecked, so CheckDlgButton and DDX_Check cause no
        // notification.
        connect(button, &QAbstractButton::clicked, this, [notify] { notify(Notify::Clicked); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // textChanged also reports a text set by the program, unlike the textEdited used for combo
        // boxes below.
        connect(edit, &QLineEdit::textChanged, this, [notify] { notify(Notify::Changed); });
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        connect(edit, &QPlainTextEdit::textChanged, this, [notify] { notify(Notify::Changed); });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // The user's choice only, as a combo box reports it; an index set by
        // the program is no notification.
        connect(combo, &QComboBox::activated, this, [notify](int row) { notify(Notify::SelChange, row); });
        if (combo->isEditable() && combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, [notify] { notify(Notify::Changed); });
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        connect(list, &QListWidget::itemSelectionChanged, this, [notify, list] { notify(Notify::SelChange, list->currentRow()); });
        connect(list, &QListWidget::itemDoubleClicked, this,
                [notify, list](QListWidgetItem* item) { notify(Notify::DoubleClicked, list->row(item)); });
        connect(list, &QListWidget::itemChanged, this,
                [notify, list](QListWidgetItem* item) { notify(Notify::ItemChanged, list->row(item)); });
    } else if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        // Rows count top-level items only: a nested item, like none at all, gives -1.
        auto rowOf = [tree](QTreeWidgetItem* item) { return item ? tree->indexOfTopLevelItem(item) : -1; };
        connect(tree, &QTreeWidget::itemSelectionChanged, this,
                [notify, tree, rowOf] { notify(Notify::SelChange, rowOf(tree->currentItem())); });
        connect(tree, &QTreeWidget::itemDoubleClicked, this,
                [notify, rowOf](QTreeWidgetItem* item, int column) { notify(Notify::DoubleClicked, rowOf(item), column); });
        connect(tree, &QTreeWidget::itemChanged, this,
                [notify, rowOf](QTreeWidgetItem* item, int column) { notify(Notify::ItemChanged, rowOf(item), column); });
        connect(tree, &QTreeWidget::itemExpanded, this, [notify] { notify(Notify::ItemExpanded); });
        connect(tree, &QWidget::customContextMenuRequested, this, [notify, tree, rowOf](const QPoint& at) {
            // The signal's position is relative to the viewport, which fits itemAt but must be
            // mapped to the screen for a menu.
            notify(Notify::ContextMenu, rowOf(tree->itemAt(at)), -1, tree->viewport()->mapToGlobal(at));
        });
        // A header click belongs to no row, so row is -1 and only the column is given.
        connect(tree->header(), &QHeaderView::sectionClicked, this,
                [notify](int column) { notify(Notify::ColumnClick, -1, column); });
    } else if (auto* edit = qobject_cast<QDateTimeEdit*>(control)) {
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [notify] { notify(Notify::Changed); });
    }
}

} // namespace ui
