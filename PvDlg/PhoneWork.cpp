/*
 * Runs a save as a job and sorts its outcome into success or one reason text, from a false result,
 * a phone error code or another exception. Run offers a failure to the innermost FailureReport
 * first and shows the warning box when no handler told the user. SaveEdited puts apply and restore
 * around the same path, both called on the caller's thread.
 */
#include "PvDlg/PhoneWork.h"

#include "PvData/Collection.h"
#include "PvData/DataInterface.h"
#include "PvData/Item.h"
#include "PvLib/LocaleText.h"
#include "Platform/Ui/JobRunner.h"
#include "Platform/Win/MessageBox.h"
#include "Resources/TextIds.h"
#include "VLMGSMAPI/GsmBase.h"

#include <exception>

namespace phonework {

namespace {

// The phone's "+CME ERROR: 20", memory full.
constexpr GSM_ERROR kMemoryFull = GSMCmeError(20);

void Tell(UINT textId)
{
    std::string text, caption;
    LoadLocaleString(text, textId);
    LoadLocaleString(caption, textid::IDS_MESSAGE_CAPTION);
    MessageBox(NULL_HWND, text, caption, MB_OK | MB_ICONWARNING);
}

UINT ReasonOf(GSM_ERROR code)
{
    if (code == GSM_E_LINK_LOST || code == GSM_E_NOT_ONLINE || code == GSM_E_TIMEOUT)
        return textid::IDS_SAVE_LINK_LOST;
    if (code == kMemoryFull)
        return textid::IDS_SAVE_STORE_FULL;
    return textid::IDS_SAVE_REFUSED;
}

// Top of a chain linked through m_outer; reports must end in reverse order of creation, as scoped
// locals do, or this would point at a dead one.
FailureReport* g_report = nullptr;

} // namespace

FailureReport::FailureReport(FailureHandler handler) : m_handler(std::move(handler)), m_outer(g_report)
{
    g_report = this;
}

FailureReport::~FailureReport()
{
    g_report = m_outer;
}

bool Run(const std::function<bool()>& work, bool phoneSide)
{
    bool ok = false;
    UINT reason = textid::IDS_SAVE_FAILED;
    GSM_ERROR code = GSM_OK;
    try {
        ui::CJobRunner runner;
        bool connected = true;
        runner.Run([&](ui::CJob&) {
            // The link is checked inside the same job, right after the false result, so that a
            // refusal can be told from a lost link.
            ok = work();
            if (!ok && phoneSide)
                connected = CommIsConnected();
        });
        if (!ok && phoneSide)
            reason = connected ? textid::IDS_SAVE_REFUSED : textid::IDS_SAVE_LINK_LOST;
    } catch (const _gsm_error& e) {
        ok = false;
        code = e.GetErrorCode();
        reason = ReasonOf(code);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok && !(g_report && g_report->m_handler && g_report->m_handler(code, reason)))
        Tell(reason);
    return ok;
}

bool SaveEdited(CPvItem& listed, const std::function<void()>& apply, const std::function<void()>& restore)
{
    apply();
    // Taken before the run, because listed must not be touched afterwards if the entry is gone by
    // then.
    CPvCollection& collection = listed.GetCollection();
    const bool ok = Run([&] { return listed.Save(); }, IsPhoneSide(listed.GetStorage()));
    // An entry the phone lost on the way is no longer listed: nothing to put back.
    if (!ok && collection.IsIn(&listed))
        restore();
    return ok;
}

} // namespace phonework
