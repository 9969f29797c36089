// The reload dialog and its worker.
#include "PvMain/ReloadDlg.h"

#include "Platform/Ui/DialogTemplate.h"
#include "Platform/Ui/Format.h"
#include "Platform/Ui/GuiThread.h"
#include "Platform/Ui/Images.h"
#include "Platform/Ui/MessageBoxUi.h"
#include "Platform/Win/MessageBox.h"
#include "PvData/CallRecords.h"
#include "PvData/DataInterface.h"
#include "PvData/Document.h"
#include "PvData/Organizer.h"
#include "PvData/Phonebook.h"
#include "PvData/Sms.h"
#include "PvLib/LocaleText.h"
#include "PvLib/PasswordDlg.h"
#include "PvLib/PvDialog.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/GsmBase.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>

namespace {

// The window's size and where its parts lie, in pixels.
constexpr QSize kWindowSize{355, 272};
constexpr QRect kTextRect{QPoint(8, 229), QPoint(347, 242)};
constexpr QRect kStopRect{307, 2, 45, 15};
constexpr QRect kProgressRect{108, 247, 239, 15};
constexpr int kFirstRange = 20;   // until the first record comes

// Bitmaps: the background picture and the Stop button's skin.
constexpr UINT IDB_RELOAD_BACKGROUND = 2836;
constexpr UINT IDB_STOP_NORMAL = 2834;
constexpr UINT IDB_STOP_DOWN = 2832;
constexpr UINT IDB_STOP_OVER = 2835;
constexpr UINT IDB_STOP_MASK = 2833;

#include "Resources/Templates/TemplateSyntax.inc"
// The library's own template: the picture with the Stop button and the
// progress host over it (placed in pixels by OnInitDialog).
const RES_DIALOG_ITEM kReloadTemplate[] = {
    T_DIALOG(IDD_RELOAD, 0, 0, 0)
    T_VBOX()
      T_CONTROL(CUSTOM, IDC_RELOAD_PICTURE, 0, 0, 0, 0, 0)
      T_CONTROL(BUTTON, IDC_RELOAD_STOP, textid::IDS_RELOAD_STOP_BUTTON, 0, 0, 0, 0)
      T_CONTROL(STATIC, IDC_RELOAD_PROGRESS, 0, 0, 0, 0, 0)
    T_END()
};
#include "Resources/Templates/TemplateSyntaxEnd.inc"

const RES_TABLES kModuleTables = {sizeof(RES_TABLES), kEnglishLanguageId, nullptr, 0, kReloadTemplate,
                                  static_cast<uint32_t>(std::size(kReloadTemplate)), nullptr, 0, nullptr, 0};

void RegisterTemplate()
{
    static std::once_flag once;
    std::call_once(once, [] { ui::RegisterModuleResources(&kModuleTables); });
}

constexpr ReloadCommand kReloadCommands[] = {
    {40961, PVDATA_ALL, -1},
    {40962, PVDATA_PHONEBOOK, 0},
    {40963, PVDATA_SMS, 1},
    {40964, PVDATA_SCHEDULE | PVDATA_ANNIVERSARY | PVDATA_RESERVEDCALL | PVDATA_TODO, 2},
    {40965, PVDATA_CALLRECORDS, 3},
};

struct NameOf {
    int key;
    UINT textId;
};
constexpr NameOf kStorageNames[] = {
    {STORAGE_PC, textid::IDS_STORAGE_PC}, {STORAGE_PHONE, textid::IDS_STORAGE_PHONE}, {STORAGE_SIM, textid::IDS_STORAGE_SIM}};
constexpr NameOf kKindNames[] = {
    {PVDATA_PHONEBOOK, textid::IDS_KIND_PHONEBOOK},       {PVDATA_SMS, textid::IDS_KIND_SMS},
    {PVDATA_SCHEDULE, textid::IDS_KIND_SCHEDULE},         {PVDATA_ANNIVERSARY, textid::IDS_KIND_ANNIVERSARY},
    {PVDATA_RESERVEDCALL, textid::IDS_KIND_RESERVED_CALL}, {PVDATA_TODO, textid::IDS_KIND_TODO},
    {PVDATA_CALLRECORDS, textid::IDS_KIND_CALL_RECORDS}};

// The text of the entry for `key`; false for a key the table lacks.
template <size_t N>
bool NameText(const NameOf (&table)[N], int key, std::string& text)
{
    for (const NameOf& entry : table)
        if (entry.key == key)
            return LoadLocaleString(text, entry.textId);
    return false;
}

std::string Text(UINT id)
{
    std::string text;
    LoadLocaleString(text, id);
    return text;
}

bool DefaultPasswordPrompt(QWidget* owner, std::string& password)
{
    CPasswordDlg box(owner, textid::IDS_MESSAGE_CAPTION, textid::IDS_RELOAD_PASSWORD);
    if (box.DoModal() != IDOK)
        return false;
    password = box.GetPassword();
    return true;
}

std::mutex g_promptMutex;
CReloadDlg::PasswordPrompt g_prompt;

CReloadDlg::PasswordPrompt CurrentPrompt()
{
    std::lock_guard lock(g_promptMutex);
    return g_prompt ? g_prompt : CReloadDlg::PasswordPrompt(DefaultPasswordPrompt);
}

// Only one reload is inside the document at a time.
std::mutex g_reloadLock;

} // namespace

// What the dialog and its worker share: the worker may outlive the dialog (a
// Stop ends the dialog at once; the worker leaves at the load's next check).
struct CReloadDlg::Job : public CLoadObserver {
    explicit Job(int kinds) : kinds(kinds) {}

    bool IsCancelled() override { return cancelled.load() || !IsWindow(window.load()); }

    void Report(const ReloadProgress& progress) override
    {
        // The dialog gets a copy of its own: the record is the load's.
        ReloadProgress copy = progress;
        SendMessage(window.load(), WM_RELOADPROGRESS, reinterpret_cast<WPARAM>(&copy), 0);
    }

    bool AskPassword(std::string& password) override
    {
        if (IsCancelled())
            return false;
        const PasswordPrompt prompt = CurrentPrompt();
        const auto answered = ui::CallOnGuiThread([&] {
            // The dialog may have closed while the question travelled.
            if (cancelled.load() || !dialog)
                return false;
            return prompt(dialog, password);
        });
        return answered.value_or(false) && !cancelled.load();
    }

    const int kinds;
    std::atomic<HWND> window{NULL_HWND};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> waiting{true};
    std::atomic<bool> finished{false};
    // Read and written on the GUI thread only.
    QPointer<QWidget> dialog;
};

namespace {

using Job = CReloadDlg::Job;

// A load that could not read its store (the phone did not answer its count)
// returns with the store left loading: the first such kind and store of the
// reload, packed as kind << 8 | storage; 0 when every store was read.
LPARAM StoreLeftLoading(int kinds)
{
    CPvCollection* const collections[] = {&CPhonebook::Instance(),  &CSMS::Instance(),
                                          &CSchedule::Instance(),   &CToDoList::Instance(),
                                          &CReservedCall::Instance(), &CAnniversary::Instance(),
                                          &CCallRecords::Instance()};
    for (CPvCollection* c : collections) {
        if (!(kinds & c->GetKind()))
            continue;
        for (STORAGE storage : {STORAGE_PHONE, STORAGE_SIM})
            if (c->GetLoadState(storage) == LOADSTATE_LOADING)
                return static_cast<LPARAM>(c->GetKind()) << 8 | storage;
    }
    return 0;
}

void ReloadThreadProc(const std::shared_ptr<Job>& job)
{
    {
        std::lock_guard lock(g_reloadLock);
        job->waiting = false;
        GSM_ERROR failure = GSM_OK;
        LPARAM where = 0;
        try {
            CPvDoc* doc = CPvDoc::GetInstance();
            if (doc && !job->IsCancelled()) {
                doc->Reload(static_cast<PVDATATYPE>(job->kinds), STORAGE_PHONE_SIM, *job);
                where = job->IsCancelled() ? 0 : StoreLeftLoading(job->kinds);
                // A store not read because the link went is the frame's to tell.
                if (where)
                    failure = CommIsConnected() ? GSM_E_FAIL : GSM_E_LINK_LOST;
            }
        } catch (const _gsm_error& e) {
            failure = e.GetErrorCode();
        } catch (...) {
            failure = GSM_E_FAIL;
        }
        // To a dialog that has gone, neither arrives.
        if (failure == GSM_OK)
            PostMessage(job->window.load(), WM_COMMAND, IDOK, 0);
        else
            PostMessage(job->window.load(), WM_RELOADFAILED, static_cast<WPARAM>(failure), where);
    }
    job->finished = true;
}

// The workers, joined once done (at the next start) or at quit.
struct Worker {
    std::shared_ptr<Job> job;
    std::thread thread;
};
std::mutex g_workersMutex;
std::list<Worker> g_workers;

void StartWorker(const std::shared_ptr<Job>& job)
{
    std::list<Worker> done;
    {
        std::lock_guard lock(g_workersMutex);
        for (auto it = g_workers.begin(); it != g_workers.end();) {
            if (it->job->finished.load())
                done.splice(done.end(), g_workers, it++);
            else
                ++it;
        }
        g_workers.push_back({job, std::thread(ReloadThreadProc, job)});
    }
    for (Worker& w : done)
        w.thread.join();
}

} // namespace

const ReloadCommand* FindReloadCommand(UINT command)
{
    for (const ReloadCommand& entry : kReloadCommands)
        if (entry.command == command)
            return &entry;
    return nullptr;
}

bool ReloadEnabled(bool online, int modelId) { return online && modelId != 0; }

void CReloadDlg::SetPasswordPrompt(PasswordPrompt prompt)
{
    std::lock_guard lock(g_promptMutex);
    g_prompt = std::move(prompt);
}

void CReloadDlg::CancelAndJoinAll()
{
    std::list<Worker> workers;
    {
        std::lock_guard lock(g_workersMutex);
        workers.swap(g_workers);
    }
    for (Worker& w : workers)
        w.job->cancelled = true;
    for (Worker& w : workers) {
        // A worker may be waiting for the GUI thread (a progress record, the
        // password): its events go on until the worker is out.
        while (!w.job->finished.load()) {
            if (QCoreApplication::instance() && ui::IsGuiThread())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        w.thread.join();
    }
}

bool CReloadDlg::AnyWorkerRunning()
{
    std::lock_guard lock(g_workersMutex);
    for (const Worker& w : g_workers)
        if (!w.job->finished.load())
            return true;
    return false;
}

CReloadDlg::CReloadDlg(int kinds, QWidget* parent) : CDialog(IDD_RELOAD, parent), m_kinds(kinds)
{
    RegisterTemplate();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    OnClicked(IDC_RELOAD_STOP, [this] { OnCancel(); });
}

CReloadDlg::~CReloadDlg()
{
    if (m_job)
        m_job->cancelled = true;
}

bool CReloadDlg::WaitingForLock() const { return m_job && m_job->waiting.load() && !m_job->finished.load(); }

BOOL CReloadDlg::OnInitDialog()
{
    SubclassDlgItem(IDC_RELOAD_PICTURE, m_picture);
    SubclassDlgItem(IDC_RELOAD_STOP, m_stop);
    CDialog::OnInitDialog();

    // A fixed picture: the parts lie where the picture leaves room for them.
    delete layout();
    setFixedSize(kWindowSize);
    m_picture.setGeometry(QRect(QPoint(0, 0), kWindowSize));
    m_picture.SetPicture(ui::LoadBitmap(IDB_RELOAD_BACKGROUND, devicePixelRatioF()));
    m_picture.SetTextRect(kTextRect);
    m_picture.lower();
    if (QWidget* host = GetDlgItem(IDC_RELOAD_PROGRESS)) {
        host->setGeometry(kProgressRect);
        m_progress = std::make_unique<CSkinProgress>(host, kFirstRange);
    }
    m_stop.SetSkin(IDB_STOP_NORMAL, IDB_STOP_DOWN, IDB_STOP_OVER, 0, 0, IDB_STOP_MASK);
    m_stop.setGeometry(kStopRect);
    m_stop.raise();
    if (parentWidget()) {
        const QRect area = parentWidget()->window()->geometry();
        move(area.center() - QPoint(kWindowSize.width() / 2, kWindowSize.height() / 2));
    }

    m_job = std::make_shared<Job>(m_kinds);
    m_job->window = GetSafeHwnd();
    m_job->dialog = this;
    StartWorker(m_job);
    return FALSE;
}

LRESULT CReloadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_RELOADPROGRESS:
        if (!wParam)
            return 0;
        return OnReloadProgress(*reinterpret_cast<const ReloadProgress*>(wParam));
    case WM_RELOADFAILED:
        OnReloadFailed(static_cast<GSM_ERROR>(wParam), lParam);
        return 0;
    case WM_OFFLINE: // the phone went: no question
        EndWithoutQuestion(IDCANCEL);
        return 0;
    default:
        return CDialog::WindowProc(message, wParam, lParam);
    }
}

LRESULT CReloadDlg::OnReloadProgress(const ReloadProgress& received)
{
    ReloadProgress r = received;
    if (r.total == 0)
        return 0;
    std::string storage, kind, text;
    if (NameText(kStorageNames, r.storage, storage) && NameText(kKindNames, r.kind, kind)) {
        std::string format = Text(textid::IDS_RELOAD_PROGRESS);
        if (r.total > 0)
            text = ui::FormatText(format + " (%d/%d)", {storage, kind, r.done, r.total});
        else
            text = ui::FormatText(format, {storage, kind});
    }
    m_picture.SetText(QString::fromStdString(text));
    m_picture.repaint();
    m_last = r;
    // The password being asked, or a count not known: an empty bar.
    if (r.total < 0 || r.done < 0) {
        r.total = 1;
        r.done = 0;
    }
    if (m_progress) {
        if (r.total != m_lastRange) {
            m_progress->SetRange(0, r.total, 1);
            m_lastRange = r.total;
        }
        m_progress->SetPos(r.done);
    }
    return 1;
}

void CReloadDlg::OnReloadFailed(GSM_ERROR code, LPARAM where)
{
    // The kind and store that could not be read, else the one being read.
    if (where) {
        m_last.kind = static_cast<int32_t>(where >> 8);
        m_last.storage = static_cast<int32_t>(where & 0xFF);
    }
    // A lost link is told by the frame going offline, a cancel was the user's,
    // and the data library has told the user of a changed or lost entry.
    const bool silent = code == GSM_E_LINK_LOST || code == GSM_E_ABORT || code == PVDATA_E_PHONE_CHANGED ||
                        code == PVDATA_E_ENTRY_LOST;
    if (!silent) {
        std::string storage, kind;
        if (NameText(kStorageNames, m_last.storage, storage) && NameText(kKindNames, m_last.kind, kind))
            m_failure = ui::FormatResourceText(textid::IDS_RELOAD_FAILED, {kind, storage});
        else
            m_failure = Text(textid::IDS_RELOAD_FAILED_PLAIN);
    }
    EndWithoutQuestion(IDCANCEL);
}

void CReloadDlg::EndWithoutQuestion(int result)
{
    if (m_job)
        m_job->cancelled = true;
    EndDialog(result);
}

void CReloadDlg::OnOK() { EndDialog(IDOK); }

void CReloadDlg::OnCancel()
{
    const int answer = ::MessageBox(GetSafeHwnd(), Text(textid::IDS_RELOAD_STOP), Text(textid::IDS_MESSAGE_CAPTION),
                                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer == IDYES)
        EndWithoutQuestion(IDCANCEL);
}

void CReloadDlg::OnDestroy()
{
    if (m_job) {
        m_job->cancelled = true;
        m_job->dialog = nullptr;
    }
    m_progress.reset();
}

int CReloadDlg::DoModal()
{
    m_failure.clear();
    const int result = CDialog::DoModal();
    if (!m_failure.empty())
        ::MessageBox(NULL_HWND, m_failure, Text(textid::IDS_MESSAGE_CAPTION), MB_OK | MB_ICONWARNING);
    return result;
}
