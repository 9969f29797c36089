/*
 * Decides which menu commands are available and carries them out. Bind gives the router the
 * handlers and, for the ids outside the reloads, update rules; each update takes a fresh Context
 * from the host and the active view, and EvaluateCommand decides from that record alone. Many
 * handlers open a modal dialog and then have the host update its views. Selected items are held as
 * pointer and key and looked up again with Live before use, because a dialog can change the data
 * meanwhile. Much of the phone work runs inside TellingPhoneErrors, which turns a thrown phone
 * error into a message box.
 */
#include "PvMain/FrameCommands.h"

#include "PvMain/AppSettings.h"
#include "PvMain/Languages.h"
#include "PvMain/PvListView.h"
#include "PvMain/SetupDlg.h"
#include "PvMain/ViewTexts.h"

#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Format.h"
#include "Platform/Win/MessageBox.h"
#include "Platform/Win/Paths.h"
#include "Platform/Win/Settings.h"
#include "PvData/Document.h"
#include "PvData/Organizer.h"
#include "PvData/Phonebook.h"
#include "PvData/Sms.h"
#include "PvDlg/AnniversaryDlg.h"
#include "PvDlg/NewMsgDlg.h"
#include "PvDlg/OrgCategoryDlg.h"
#include "PvDlg/PBNewDlg.h"
#include "PvDlg/PhoneWork.h"
#include "PvDlg/PreSetMsgDlg.h"
#include "PvDlg/ReservedCallDlg.h"
#include "PvDlg/ScheduleDlg.h"
#include "PvDlg/ToDoDlg.h"
#include "PvFM/FileManagerDlg.h"
#include "PvImgToPhn/ImgToPhnDlg.h"
#include "PvImportExport/IEWizard.h"
#include "PvLib/LocaleText.h"
#include "PvLiveUpdate/LiveUpdate.h"
#include "PvMelToPhn/MelToPhnDlg.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/GsmBase.h"

#include <QItemSelectionModel>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <type_traits>
#include <utility>

using namespace framecmd;

namespace {

// The commands that act on the active view, in three id ranges. ID_SORT_COLUMN_BASE is left out
// because column numbers are counted from it and it stands for no column itself.
bool IsViewCommand(UINT id)
{
    return (id >= ID_FILE_PRINT && id <= ID_FILE_PRINT_PREVIEW) || (id >= ID_EDIT_ITEM && id <= ID_EDIT_SELECT_ALL) ||
           (id >= ID_SORT_ASCENDING && id <= ID_SORT_LAST_COLUMN && id != ID_SORT_COLUMN_BASE);
}

CommandState On(bool enabled = true)
{
    // No radio value means that the update handler leaves the item's mark alone, which differs
    // from a value of false.
    return {enabled, std::nullopt};
}

CommandState Radio(bool enabled, bool mark)
{
    return {enabled, mark};
}

// The active view's selected rows in list order, each with its item's key.
std::vector<std::pair<CPvItem*, ItemKey>> SelectedEntries(CPvListView* view)
{
    std::vector<std::pair<CPvItem*, ItemKey>> out;
    if (!view || !view->selectionModel())
        return out;
    std::vector<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt does not promise the selected rows in list order, so they are sorted before the items are
    // fetched.
    std::sort(rows.begin(), rows.end());
    const auto& all = view->Model().Rows();
    // A row number outside the model's rows is dropped, so the result can be shorter than the
    // selection.
    for (int r : rows)
        if (r >= 0 && r < static_cast<int>(all.size()))
            out.emplace_back(all[static_cast<size_t>(r)].item, all[static_cast<size_t>(r)].key);
    return out;
}

// The first selected item still listed, else null.
CPvItem* FirstSelected(CPvListView* view)
{
    // The pointers are not followed here until Live has confirmed them with their keys. A vanished
    // first row does not end the search; the next one is tried.
    for (const auto& [item, key] : SelectedEntries(view))
        if (CPvItem* live = CPvListView::Live(item, key))
            return live;
    return nullptr;
}

std::string Text(UINT id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

bool IsStoreFullCode(GSM_ERROR code)
{
    return code == PVDATA_E_PB_FULL || code == PVDATA_E_ORG_FULL;
}

bool IsLinkCode(GSM_ERROR code)
{
    return code == GSM_E_LINK_LOST || code == GSM_E_NOT_ONLINE || code == GSM_E_TIMEOUT;
}

// The folder a program's path names, for its working folder.
std::string FolderOf(const std::string& path)
{
    // "/opt/tool/run" gives "/opt/tool", and a bare "run" gives an empty text.
    return std::filesystem::path(path).parent_path().string();
}

} // namespace

// The rule for one command, without side effects. The checks run from general to special: the id
// range, then the view, then the single ids, and last the view and column ranges. An id that none
// of them knows is disabled.
CommandState EvaluateCommand(UINT id, const CommandContext& c)
{
    // Bind registers no rule for the reload ids, so this test answers direct callers that ask
    // about them.
    if (id < kFirstCommand || id > kLastCommand || (id >= kFirstReload && id <= kLastReload))
        return On(false);
    // The view's own commands need a view that is not working.
    const bool idle = c.hasView && !c.viewBusy;
    // A refused sort command also gets its mark cleared, while printing and editing carry no mark.
    // The comparison with ID_SORT_ASCENDING relies on the sort ids being the highest of the three
    // ranges.
    if (IsViewCommand(id) && !idle)
        return id >= ID_SORT_ASCENDING ? Radio(false, false) : On(false);
    const bool selection = c.selectedCount > 0;
    switch (id) {
    case ID_SETUP:
    case ID_FILE_PRINT_SETUP:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_NEW_PHONEBOOK:
    case ID_NEW_SMS:
    case ID_NEW_SMS_OTHER:
    case ID_NEW_ORGANIZER:
    case ID_EDIT_SELECT_ALL:
    case ID_PRESET_MESSAGES:
    case ID_IMPORT_EXPORT:
    case ID_APP_HELP:
    case ID_LIVE_UPDATE:
        // Print, preview and select all are in this group but already passed the check for an idle
        // view above; setup, help and the new-item commands need no view.
        return On();
    case ID_EDIT_ITEM:
        // Editing needs exactly one row. Call records are excluded, and OnEditCommandRouting has
        // no case for them either.
        return On(c.selectedCount == 1 && c.currentView != kCallRecordsView);
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_DELETE:
        return On(selection);
    case ID_EDIT_PASTE:
        // Kind -1 refuses a paste even when something was cut or copied.
        return On(c.viewKind != -1 && (c.cutList || c.copyList));
    case ID_EDIT_DELETE_ALL:
        return On(c.rowCount > 0);
    case ID_SORT_ASCENDING:
        // While no column is sorted, sortColumn is negative and neither direction is marked,
        // though both can be chosen.
        return Radio(true, c.sortColumn >= 0 && c.sortAscending);
    case ID_SORT_DESCENDING:
        return Radio(true, c.sortColumn >= 0 && !c.sortAscending);
    case ID_SMS_TO_CONTACT:
        return On(c.currentView == kPhonebookView && selection);
    case ID_SEND_MAIL:
        // Offered in the SMS view too: a message mailed to its sender's address.
        return On((c.currentView == kPhonebookView || c.currentView == kSmsView) && selection);
    case ID_SMS_FROM_NUMBER:
    case ID_SMS_FROM_TEXT:
    case ID_SMS_FROM_BOTH:
        return On(c.currentView == kSmsView && selection);
    case ID_MELODY_SENDER:
    case ID_IMAGE_SENDER:
        // Offline, the two senders and the file manager are all offered. Online, A100 and A120 get
        // the senders and ids above A120 get the file manager, so the next case depends on the
        // numeric order of the model ids.
        return On(!c.online || c.modelId == static_cast<int>(MODELID_A100) || c.modelId == static_cast<int>(MODELID_A120));
    case ID_FILE_MANAGER:
        return On(!c.online || c.modelId > static_cast<int>(MODELID_A120));
    case ID_INTERNET_ACCESS:
        return On(c.internetAccessExists);
    case ID_IMAGE_EDITOR:
        return On(c.imageEditorExists);
    default:
        break;
    }
    if (id >= ID_VIEW_FIRST && id <= ID_VIEW_LAST)
        return Radio(true, c.defaultView == static_cast<int>(id - ID_VIEW_FIRST));
    if (id > ID_SORT_COLUMN_BASE && id <= ID_SORT_LAST_COLUMN) {
        // Base + 1 is column 1, so column 0 has no command of its own. With six columns, base + 5
        // is enabled and base + 6 is not.
        const int column = static_cast<int>(id - ID_SORT_COLUMN_BASE);
        return Radio(column < c.columnCount, c.sortColumn == column);
    }
    // 40960, 40973, 40981, 40986, 40989 and 41028 have no action.
    return On(false);
}

std::string MailLinkOf(const std::vector<std::string>& addresses, const std::string& body)
{
    return newmsg::MailLink(addresses, body);
}

CFrameCommands::CFrameCommands(IFrameHost& host) : m_host(host) {}

// Takes a snapshot of what the rules need. Without an active view the view's fields keep the
// defaults of CommandContext, and hasView stays false.
CommandContext CFrameCommands::Context()
{
    CommandContext c;
    c.online = m_host.IsOnline();
    c.modelId = static_cast<int>(m_host.ModelId());
    c.currentView = m_host.CurrentView();
    c.defaultView = m_host.GetDefaultView();
    if (CPvListView* view = m_host.ActiveView()) {
        c.hasView = true;
        c.viewBusy = view->IsBusy();
        c.selectedCount = view->GetSelectedCount();
        c.viewKind = view->GetCurrentKind();
        // The lists count only while something of them is still listed.
        const bool listed = view->CanPaste();
        c.cutList = listed && !view->IsCutListEmpty();
        c.copyList = listed && !view->IsCopyListEmpty();
        c.rowCount = view->Model().rowCount();
        c.columnCount = static_cast<int>(view->Columns().size());
        c.sortColumn = view->SortColumn();
        c.sortAscending = view->SortAscending();
    }
    std::string path;
    // The path itself is not used here, only whether the file exists. KeptPathExists remembers its
    // answer, so taking a context again and again does not go to the disk each time.
    c.internetAccessExists = GetInternetAccessFilePath(path);
    c.imageEditorExists = GetImageEditorFilePath(path);
    return c;
}

void CFrameCommands::Bind(ui::CommandRouter& router)
{
    // Makes a handler from a method of the view. The active view is looked up when the command
    // runs and not when it is bound, so one binding serves whichever view is shown. A virtual
    // method called through the pointer reaches the view's override, for example the call record
    // view's own delete.
    const auto view = [this](void (CPvListView::*action)()) {
        return [this, action] {
            if (CPvListView* v = m_host.ActiveView())
                (v->*action)();
        };
    };
    std::vector<std::pair<UINT, ui::CommandHandler>> handlers = {
        {ID_SETUP, [this] { DoModalSetup(); }},
        {ID_FILE_PRINT_SETUP, [this] { OnPrintSetup(); }},
        {ID_FILE_PRINT, view(&CPvListView::OnFilePrint)},
        {ID_FILE_PRINT_PREVIEW, view(&CPvListView::OnFilePrintPreview)},
        {ID_NEW_PHONEBOOK, [this] { DoModalNewPhoneBook(); }},
        {ID_NEW_SMS, [this] { DoModalNewSms(); }},
        {ID_NEW_SMS_OTHER, [this] { DoModalNewSms(); }},
        {ID_NEW_ORGANIZER, [this] { DoModalNewOrganizer(); }},
        {ID_EDIT_ITEM, [this] { OnEditCommandRouting(ID_EDIT_ITEM); }},
        {ID_EDIT_CUT, view(&CPvListView::Cut)},
        {ID_EDIT_COPY, view(&CPvListView::Copy)},
        {ID_EDIT_PASTE, view(&CPvListView::OnPaste)},
        {ID_EDIT_DELETE, view(&CPvListView::OnDeleteSelected)},
        {ID_EDIT_DELETE_ALL, view(&CPvListView::OnDeleteAll)},
        {ID_EDIT_SELECT_ALL, view(&CPvListView::SelectAll)},
        {ID_SORT_ASCENDING, [this] { OnSort(-1, true); }},
        {ID_SORT_DESCENDING, [this] { OnSort(-1, false); }},
        {ID_SMS_TO_CONTACT, [this] { SendMsgFromPB(); }},
        {ID_SEND_MAIL, [this] { OnSendMail(); }},
        {ID_SMS_FROM_NUMBER, [this] { OnEditCommandRouting(ID_SMS_FROM_NUMBER); }},
        {ID_SMS_FROM_TEXT, [this] { OnEditCommandRouting(ID_SMS_FROM_TEXT); }},
        {ID_SMS_FROM_BOTH, [this] { OnEditCommandRouting(ID_SMS_FROM_BOTH); }},
        {ID_PRESET_MESSAGES, [this] { OnPresetMessage(); }},
        {ID_MELODY_SENDER, [this] { DoModalMelToPhn(); }},
        {ID_IMAGE_SENDER, [this] { DoModalImgToPhn(); }},
        {ID_IMPORT_EXPORT, [this] { DoModalImpExp(); }},
        {ID_FILE_MANAGER, [this] { DoModalFileManager(); }},
        {ID_INTERNET_ACCESS, [this] { OpenInternetAccess(); }},
        {ID_IMAGE_EDITOR, [this] { OpenImageEditor(); }},
        {ID_APP_HELP, [this] { OnAppHelp(); }},
        {ID_LIVE_UPDATE, [this] { OnLiveUpdate(); }},
    };
    // Each handler holds its own copy of the id, so ID_VIEW_FIRST + 2 calls OnView(2).
    for (UINT id = ID_VIEW_FIRST; id <= ID_VIEW_LAST; ++id)
        handlers.emplace_back(id, [this, id] { OnView(static_cast<int>(id - ID_VIEW_FIRST)); });
    // Starts one past the base, as column 0 has no id. The missing direction tells OnSort to keep
    // the present one.
    for (UINT id = ID_SORT_COLUMN_BASE + 1; id <= ID_SORT_LAST_COLUMN; ++id)
        handlers.emplace_back(id, [this, id] { OnSort(static_cast<int>(id - ID_SORT_COLUMN_BASE), std::nullopt); });
    // The second half of each pair is moved out, so the vector is of no further use after this
    // loop.
    for (auto& [id, handler] : handlers)
        router.OnCommand(id, std::move(handler));

    // Every id of the range but the reloads gets its rule, those without an
    // action too, so a stray menu item or posted command stays refused.
    for (UINT id = kFirstCommand; id <= kLastCommand; ++id) {
        if (id >= kFirstReload && id <= kLastReload)
            continue;
        // The rule reads the state anew at each update. It keeps this object's address, so the
        // object has to live as long as the router can call it.
        router.OnUpdate(id, [this, id](ui::CCmdUI& cmd) {
            const CommandState state = EvaluateCommand(id, Context());
            cmd.Enable(state.enabled);
            // This asks whether there is a value, not whether it is true: a held false still
            // reaches SetRadio and clears an old mark.
            if (state.radio)
                cmd.SetRadio(*state.radio);
        });
    }
}

STORAGE CFrameCommands::ActiveStorage() const
{
    // In the call record view the kinds are call types and not stores, so they must not reach
    // StoreKindToStorage.
    if (m_host.CurrentView() == kCallRecordsView)
        return STORAGE_PHONE;
    // ActiveView is not a const method, which is why the constness is cast away; only the kind is
    // read from the view.
    CPvListView* view = const_cast<IFrameHost&>(m_host).ActiveView();
    return static_cast<STORAGE>(StoreKindToStorage(view ? view->GetCurrentKind() : -1));
}

void CFrameCommands::Status(UINT textId)
{
    const std::string text = Text(textId);
    // The message carries a pointer into a local text. SendMessage returns after the message has
    // been handled, so the text lives long enough; a posted message would find it gone.
    SendMessage(m_host.MainWindow(), WM_SETSTATUSTEXT, reinterpret_cast<WPARAM>(text.c_str()), 0);
}

namespace {

int Box(HWND owner, UINT textId, UINT type)
{
    return MessageBox(owner, Text(textId), Text(textid::IDS_MESSAGE_CAPTION), type);
}

// A save the dialog runs that fails on a full store shows the full-store box;
// the phonebook launchers also set their failure status.
phonework::FailureReport FullStoreReport(HWND owner, std::function<void()> onFailure = {})
{
    // The callback returns true once it has shown the box and false for codes other than a full
    // store. The launchers keep the returned object in a local variable while their dialogs run;
    // without the variable it would be destroyed before the dialog opens.
    return phonework::FailureReport([owner, onFailure = std::move(onFailure)](GSM_ERROR code, UINT) {
        // Runs for each failure, before the code is looked at, so the status text is set for a
        // lost link as well as for a full store.
        if (onFailure)
            onFailure();
        if (!IsStoreFullCode(code))
            return false;
        Box(owner, textid::IDS_STORE_FULL, MB_OK | MB_ICONWARNING);
        return true;
    });
}

// A phone error that reaches a launcher outside the dialogs' own saves is told
// by its reason; anything else goes to the router's report.
template <typename Work>
void TellingPhoneErrors(HWND owner, Work&& work)
{
    // Only _gsm_error is caught; other exceptions pass through. A throw ends the work at that
    // point, so steps after it, such as a view update, do not run.
    try {
        work();
    } catch (const _gsm_error& e) {
        const GSM_ERROR code = e.GetErrorCode();
        Box(owner,
            IsStoreFullCode(code) ? textid::IDS_STORE_FULL
            : IsLinkCode(code)    ? textid::IDS_COMMAND_LINK_LOST
                                  : textid::IDS_COMMAND_REFUSED,
            MB_OK | MB_ICONWARNING);
    }
}

} // namespace

void CFrameCommands::DoModalSetup()
{
    CSetupDlg setup;
    setup.DoModal();
}

void CFrameCommands::OnPrintSetup()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, m_host.Window());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.exec();
}

void CFrameCommands::DoModalNewPhoneBook()
{
    TellingPhoneErrors(m_host.MainWindow(), [&] {
        CPBNewDlg dialog;
        dialog.SetOpenMode(CPBNewDlg::OPEN_ADD);
        dialog.SetStorage(ActiveStorage());
        int result = IDCANCEL;
        {
            const auto report =
                FullStoreReport(m_host.MainWindow(), [this] { Status(textid::IDS_PHONEBOOK_ADD_FAILED); });
            result = dialog.DoModal();
        }
        // This return leaves the lambda and not the method. A cancelled dialog changes neither the
        // status text nor the views.
        if (result != IDOK)
            return;
        Status(textid::IDS_PHONEBOOK_ADDED);
        m_host.UpdateAllViews();
    });
}

void CFrameCommands::DoModalEditPhoneBook()
{
    TellingPhoneErrors(m_host.MainWindow(), [&] {
        const auto report = FullStoreReport(m_host.MainWindow());
        // Each row is looked up again before its dialog: an earlier dialog may
        // have moved it, or the phone gone offline meanwhile.
        for (const auto& [item, key] : SelectedEntries(m_host.ActiveView())) {
            // Live comes before the cast because the pointer may be out of date. If it finds
            // nothing the cast gives null too, so one test covers a vanished row and a row of
            // another type.
            auto* entry = dynamic_cast<CPhonebookItem*>(CPvListView::Live(item, key));
            if (!entry)
                continue;
            CPBNewDlg dialog;
            dialog.SetOpenMode(CPBNewDlg::OPEN_EDIT);
            dialog.SetPBItemToEdit(entry);
            // The entry's own store is used and not the active one, so editing works the same in a
            // list that shows several stores.
            dialog.SetStorage(entry->GetStorage());
            dialog.DoModal();
        }
        // The views are updated once after the last dialog, so this method does not refill the
        // list between two edits.
        m_host.UpdateAllViews();
    });
}

void CFrameCommands::DoModalNewSms()
{
    TellingPhoneErrors(m_host.MainWindow(), [&] {
        CNewMsgDlg dialog;
        dialog.SetOpenMode(CNewMsgDlg::MODE_NEW);
        dialog.SetStorageType(ActiveStorage());
        dialog.DoModal();
        // The dialog's result is not asked: the views are updated after a cancel too.
        m_host.UpdateAllViews();
    });
}

void CFrameCommands::DoModalEditSms(UINT id)
{
    // One command id picks one open mode. An id outside this table opens nothing.
    static constexpr std::pair<UINT, CNewMsgDlg::OPEN_MODE> kModes[] = {
        {ID_EDIT_ITEM, CNewMsgDlg::MODE_EDIT},
        {ID_SMS_FROM_NUMBER, CNewMsgDlg::MODE_REPLY},
        {ID_SMS_FROM_TEXT, CNewMsgDlg::MODE_FORWARD},
        {ID_SMS_FROM_BOTH, CNewMsgDlg::MODE_RESEND},
    };
    const auto* mode = std::find_if(std::begin(kModes), std::end(kModes), [id](const auto& m) { return m.first == id; });
    if (mode == std::end(kModes))
        return;
    // Only the first selected message still listed is used, however many are selected.
    auto* message = dynamic_cast<CSMSItem*>(FirstSelected(m_host.ActiveView()));
    if (!message)
        return;
    // This test has to come after the cast to CSMSItem, which such a message passes as well;
    // without it the message would be opened in the ordinary composer.
    if (dynamic_cast<CEMSItem*>(message)) {
        Box(m_host.MainWindow(), textid::IDS_EMS_NOT_SHOWN, MB_OK | MB_ICONINFORMATION);
        return;
    }
    TellingPhoneErrors(m_host.MainWindow(), [&] {
        CNewMsgDlg dialog;
        dialog.SetOpenMode(mode->second);
        dialog.SetItemToEdit(message);
        dialog.SetStorageType(message->GetStorage());
        dialog.DoModal();
        m_host.UpdateAllViews();
    });
}

// Returns false for a null item alone. True means that the composer was tried: it comes back after
// a cancel and after a phone error that was shown in a box.
bool CFrameCommands::SendMsg(CPhonebookItem* item)
{
    if (!item)
        return false;
    // A message to the contact's mobile number, kept in the contact's store
    // unless the composer is told otherwise.
    CSMSItem message(item->GetStorage(), -1);
    message.SetPhone(item->GetPhone(), -1);
    message.SetMessage({});
    message.SetTime(COleDateTime::GetCurrentTime());
    message.SetType(SMSTYPE_STO_UNSENT);
    TellingPhoneErrors(m_host.MainWindow(), [&] {
        CNewMsgDlg dialog;
        dialog.SetOpenMode(CNewMsgDlg::MODE_TO_CONTACT);
        // The composer gets the address of a local message, which works because DoModal ends
        // before the message goes out of scope.
        dialog.SetItemToEdit(&message);
        dialog.SetStorageType(item->GetStorage());
        dialog.DoModal();
        m_host.UpdateAllViews();
    });
    return true;
}

void CFrameCommands::SendMsgFromPB()
{
    // Takes the first selected entry still listed; further selected contacts are not addressed.
    if (auto* entry = dynamic_cast<CPhonebookItem*>(FirstSelected(m_host.ActiveView())))
        SendMsg(entry);
}

namespace {

// A note dialog (schedule, anniversary, reserved call) in its mode over the
// store, with the item it edits.
template <typename Dialog, typename Item = std::nullptr_t>
int RunNote(COrgNoteDlg::OPEN_MODE mode, STORAGE storage, Item* item = nullptr)
{
    Dialog dialog;
    dialog.SetOpenMode(mode);
    // The default Item type means that there is no item. The call is then left out at compile
    // time, so adding a note never touches SetItemToEdit.
    if constexpr (!std::is_same_v<Item, std::nullptr_t>)
        dialog.SetItemToEdit(item);
    dialog.SetStorageType(storage);
    return dialog.DoModal();
}

} // namespace

void CFrameCommands::DoModalNewOrganizer()
{
    CPvListView* view = m_host.ActiveView();
    const int kind = view ? view->GetCurrentKind() : -1;
    STORAGE target;
    // Kinds -1 and 0 add to the PC and kind 1 to the phone. With another kind the method returns
    // before the category is asked.
    if (kind == -1 || kind == 0)
        target = STORAGE_PC;
    else if (kind == 1)
        target = STORAGE_PHONE;
    else
        return;
    COrgCategoryDlg category;
    if (category.DoModal() != IDOK)
        return;
    TellingPhoneErrors(m_host.MainWindow(), [&] {
        const auto report = FullStoreReport(m_host.MainWindow());
        switch (category.GetType()) {
        case 1:
            RunNote<CScheduleDlg>(COrgNoteDlg::OPEN_ADD, target);
            break;
        case 2: {
            // The to-do dialog takes its store and mode in the constructor, so it does not fit
            // RunNote, which sets them by calls.
            CToDoDlg dialog(target, CToDoDlg::OPEN_ADD);
            dialog.DoModal();
            break;
        }
        case 3:
            RunNote<CReservedCallDlg>(COrgNoteDlg::OPEN_ADD, target);
            break;
        case 4:
            RunNote<CAnniversaryDlg>(COrgNoteDlg::OPEN_ADD, target);
            break;
        default:
            // Returns from the lambda and so skips the view update; a break would fall through to
            // it.
            return;
        }
        m_host.UpdateAllViews();
    });
}

void CFrameCommands::DoModalEditSchedule(CScheduleItem* item)
{
    // A null item does nothing, and only OK updates the views. Here and in the three methods below
    // a phone error is not caught but goes to the caller, where DoModalEditOrganizer tells it.
    if (item && RunNote<CScheduleDlg>(COrgNoteDlg::OPEN_EDIT, item->GetStorage(), item) == IDOK)
        m_host.UpdateAllViews();
}

void CFrameCommands::DoModalEditAnniversary(CAnniversaryItem* item)
{
    if (item && RunNote<CAnniversaryDlg>(COrgNoteDlg::OPEN_EDIT, item->GetStorage(), item) == IDOK)
        m_host.UpdateAllViews();
}

void CFrameCommands::DoModalEditReservedCall(CReservedCallItem* item)
{
    if (item && RunNote<CReservedCallDlg>(COrgNoteDlg::OPEN_EDIT, item->GetStorage(), item) == IDOK)
        m_host.UpdateAllViews();
}

void CFrameCommands::DoModalEditToDoList(CToDoListItem* item)
{
    if (!item)
        return;
    // The same rules as for RunNote's items: the item's own store, and an update after OK only.
    CToDoDlg dialog(item->GetStorage(), CToDoDlg::OPEN_EDIT, item);
    if (dialog.DoModal() == IDOK)
        m_host.UpdateAllViews();
}

void CFrameCommands::DoModalEditOrganizer()
{
    TellingPhoneErrors(m_host.MainWindow(), [&] {
        const auto report = FullStoreReport(m_host.MainWindow());
        for (const auto& [listed, key] : SelectedEntries(m_host.ActiveView())) {
            // An OK in an earlier dialog has already updated the views inside this loop, so the
            // pointers taken before it may be stale. If Live gives null, all four casts fail and
            // the row is skipped.
            CPvItem* item = CPvListView::Live(listed, key);
            if (auto* schedule = dynamic_cast<CScheduleItem*>(item))
                DoModalEditSchedule(schedule);
            else if (auto* anniversary = dynamic_cast<CAnniversaryItem*>(item))
                DoModalEditAnniversary(anniversary);
            else if (auto* todo = dynamic_cast<CToDoListItem*>(item))
                DoModalEditToDoList(todo);
            else if (auto* call = dynamic_cast<CReservedCallItem*>(item))
                DoModalEditReservedCall(call);
        }
    });
}

void CFrameCommands::OnEditCommandRouting(UINT id)
{
    // The current view picks the editor. The id matters for messages alone, where it chooses
    // between editing, replying, forwarding and resending.
    switch (m_host.CurrentView()) {
    case kPhonebookView:
        DoModalEditPhoneBook();
        break;
    case kSmsView:
        DoModalEditSms(id);
        break;
    case kOrganizerView:
        DoModalEditOrganizer();
        break;
    default:
        break;
    }
}

void CFrameCommands::OnSendMail()
{
    CPvListView* view = m_host.ActiveView();
    // With nothing selected a mail without an address is opened. The menu rule disables the
    // command in that state, so this serves calls that come another way.
    if (!view || view->GetSelectedCount() == 0) {
        ui::OpenWebAddress(MailLinkOf({}));
        return;
    }
    if (m_host.CurrentView() == kPhonebookView)
        SendMail_from_Phonebook();
    else if (m_host.CurrentView() == kSmsView)
        SendMail_from_SMS();
}

void CFrameCommands::SendMail_from_Phonebook()
{
    // All selected contacts share one mail. Entries without an address are left out, and if none
    // has one the mail still opens with no recipient.
    std::vector<std::string> addresses;
    for (const auto& [item, key] : SelectedEntries(m_host.ActiveView()))
        if (auto* entry = dynamic_cast<CPhonebookItem*>(CPvListView::Live(item, key)))
            if (!entry->GetEmail().empty())
                addresses.push_back(entry->GetEmail());
    ui::OpenWebAddress(MailLinkOf(addresses));
}

void CFrameCommands::SendMail_from_SMS()
{
    // The sender's address: the first PC entry with the message's number as
    // its mobile number, then (online) the phone's and the SIM's.
    const auto addressOf = [this](const CTelephone& number) -> std::string {
        // The order of this vector is the order of the search. Offline the phone and the SIM are
        // not added, so only the PC entries are compared.
        std::vector<STORAGE> stores = {STORAGE_PC};
        if (m_host.IsOnline())
            stores.insert(stores.end(), {STORAGE_PHONE, STORAGE_SIM});
        for (STORAGE store : stores) {
            std::vector<CPvItem*> entries;
            m_host.Document().GetPhonebookData(store, entries);
            for (CPvItem* item : entries) {
                const auto* entry = dynamic_cast<const CPhonebookItem*>(item);
                // Numbers are compared with IsEqual and not as plain text. The first match ends
                // the search, even if its address is empty.
                if (entry && entry->GetPhone().IsEqual(number))
                    return entry->GetEmail();
            }
        }
        return {};
    };
    // Each message is its own mail; the address and text are taken before
    // any mail program is asked.
    std::vector<std::string> links;
    for (const auto& [item, key] : SelectedEntries(m_host.ActiveView())) {
        const auto* message = dynamic_cast<const CSMSItem*>(CPvListView::Live(item, key));
        if (!message)
            continue;
        const std::string address = addressOf(message->GetPhone());
        // An empty address gives an empty list and not a list with one empty entry; the message
        // text is passed on either way.
        links.push_back(MailLinkOf(address.empty() ? std::vector<std::string>{} : std::vector<std::string>{address},
                                   message->GetMessage()));
    }
    for (const std::string& link : links)
        ui::OpenWebAddress(link);
}

void CFrameCommands::OnPresetMessage()
{
    CPreSetMsgDlg presets;
    presets.SetSelectDisable();
    presets.DoModal();
}

void CFrameCommands::DoModalMelToPhn()
{
    TellingPhoneErrors(m_host.MainWindow(), [] { RunMelodySender(); });
}

void CFrameCommands::DoModalImgToPhn()
{
    TellingPhoneErrors(m_host.MainWindow(), [] { RunImageSender(); });
}

void CFrameCommands::DoModalFileManager()
{
    TellingPhoneErrors(m_host.MainWindow(), [this] { RunFileManager(m_host.Window()); });
}

void CFrameCommands::DoModalImpExp()
{
    // The wizard switches the thread's locale for its run and puts it back.
    RunImportExportWizard(&m_host.Document(), m_host.Window());
    // An import adds items: every view shows them.
    m_host.UpdateAllViews();
}

void CFrameCommands::OnLiveUpdate()
{
    bool started = false;
    {
        // The inner block destroys the update object before CloseFrame is called; only the answer
        // leaves it.
        CLiveUpdate update;
        started = update.StartLiveUpdate();
    }
    // The installer runs: the program ends through its normal close, so the
    // settings are written and the port closed.
    if (started)
        m_host.CloseFrame();
}

std::string CFrameCommands::HelpFilePath()
{
    // A flag marks the folder as read because an empty folder is a valid answer. The setting is
    // read once, so a later change is not seen by this object.
    if (!m_helpFolderRead) {
        m_helpFolder = appsettings::Path();
        m_helpFolderRead = true;
    }
    int lcid = appsettings::Lcid();
    if (lcid == 0)
        lcid = GetThreadLocale();
    char folder[8];
    // Only the low 16 bits name the folder, so the sort id is dropped: 0x409 and 0x10409 both give
    // "0409". Four digits and the closing zero fit in the eight bytes.
    std::snprintf(folder, sizeof folder, "%04X", static_cast<unsigned>(lcid) & 0xFFFFu);
    std::error_code error;
    // Without a kept folder the current one is the base. With "/opt/app" and 0x409 the result is
    // "/opt/app/Help/0409/index.html".
    const std::filesystem::path base = m_helpFolder.empty() ? std::filesystem::current_path(error)
                                                            : std::filesystem::path(m_helpFolder);
    return (base / "Help" / folder / "index.html").string();
}

void CFrameCommands::OnAppHelp()
{
    const std::string path = HelpFilePath();
    std::error_code error;
    // The error argument keeps this test from throwing: a folder that cannot be read gives false
    // and ends in the same box as a missing file.
    if (!std::filesystem::is_regular_file(path, error)) {
        MessageBox(m_host.MainWindow(), ui::FormatResourceText(textid::IDS_HELP_MISSING, {path}),
                   Text(textid::IDS_MESSAGE_CAPTION), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!ui::OpenLocalFile(path))
        Box(m_host.MainWindow(), textid::IDS_HELP_NO_VIEWER, MB_OK | MB_ICONINFORMATION);
}

bool CFrameCommands::KeptPathExists(KeptPath& kept, const char* section, const char* name, size_t maxLength,
                                    std::string& path)
{
    // The setting and the disk are looked at on the first call only. The menu rules ask for this
    // at each update, and a file that appears or goes later does not change the answer.
    if (!kept.read) {
        kept.read = true;
        kept.path = CSettings::Instance().GetString(section, name, "");
        std::error_code error;
        // An empty path or one longer than maxLength counts as missing and is not looked up on the
        // disk.
        kept.exists = !kept.path.empty() && kept.path.size() <= maxLength &&
                      std::filesystem::exists(kept.path, error);
    }
    // The path is handed out even when the result is false, so callers must go by the return
    // value.
    path = kept.path;
    return kept.exists;
}

bool CFrameCommands::GetInternetAccessFilePath(std::string& path)
{
    return KeptPathExists(m_internetAccess, appsettings::kInformationSection, appsettings::kInternetAccessPathName,
                          std::string::npos, path);
}

bool CFrameCommands::GetImageEditorFilePath(std::string& path)
{
    return KeptPathExists(m_imageEditor, kImageEditorSection, kImageEditorValue, kMaxImageEditorPath, path);
}

bool CFrameCommands::StartExternal(const std::string& path)
{
    // The program starts with no arguments and with its own folder as the working folder, so it
    // finds files that lie beside it.
    const int pid = StartProgram(path, {}, FolderOf(path));
    if (pid <= 0) {
        MessageBox(m_host.MainWindow(), ui::FormatResourceText(textid::IDS_PROGRAM_NOT_STARTED, {path}),
                   Text(textid::IDS_MESSAGE_CAPTION), MB_OK | MB_ICONWARNING);
        return false;
    }
    // The program goes its own way; its exit is collected so it leaves no
    // zombie behind while this program runs on.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    // True means that the program was started; how it ends later is not reported.
    return true;
}

void CFrameCommands::OpenInternetAccess()
{
    if (Box(m_host.MainWindow(), textid::IDS_INTERNET_ACCESS_CLOSES, MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    std::string path;
    // The order matters: the frame closes only after the program has started. If the start fails,
    // StartExternal has shown its box and this program stays open.
    if (GetInternetAccessFilePath(path) && StartExternal(path))
        m_host.CloseFrame();
}

void CFrameCommands::OpenImageEditor()
{
    std::string path;
    // Unlike internet access, the editor runs beside this program, so there is no question and no
    // closing.
    if (GetImageEditorFilePath(path))
        StartExternal(path);
}

void CFrameCommands::OnView(int index)
{
    // The host's value is what Context reads for the menu mark, the settings store keeps the
    // choice for a later start, and SwitchView changes what is on screen.
    m_host.SetDefaultView(index);
    appsettings::SetDefaultView(index);
    m_host.SwitchView(index);
}

void CFrameCommands::OnSort(int column, std::optional<bool> ascending)
{
    CPvListView* view = m_host.ActiveView();
    if (!view)
        return;
    // Ascending or descending with no column sorted yet sorts by the first.
    if (column < 0)
        column = std::max(view->SortColumn(), 0);
    // With column 3 sorted, (-1, false) gives column 3 descending; with none sorted, max turns -1
    // into 0 and the first column is used. A column command passes no direction, so (2, nullopt)
    // keeps the view's present one.
    view->SortByColumn(column, ascending.value_or(view->SortAscending()));
}
