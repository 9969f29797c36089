#pragma once
// The main window's commands: every menu item, toolbar button, key and
// context-menu item of the range 40960-41028 but the reloads, with the rule
// that enables it and what it opens (the item dialogs, the setup, the senders,
// the file manager, the import/export wizard, the update, mail, help and the
// two external programs). The rules are one pure function of what the frame
// knows (EvaluateCommand), so the menus, the toolbar and a posted command
// agree; the frame is reached only through IFrameHost.
#include "PvMain/FrameHost.h"
#include "PvMain/PvMainApi.h"

#include "Platform/Ui/Commands.h"
#include "Platform/Win/WinTypes.h"
#include "PvData/Types.h"

#include <optional>
#include <string>
#include <vector>

class CPhonebookItem;
class CScheduleItem;
class CAnniversaryItem;
class CToDoListItem;
class CReservedCallItem;

namespace framecmd {

// The command ids of the main window (the views' own are in PvListView.h).
constexpr UINT kFirstCommand = 40960;
constexpr UINT kLastCommand = 41028;
constexpr UINT kFirstReload = 40961;
constexpr UINT kLastReload = 40965;
constexpr UINT ID_SETUP = 40966;
constexpr UINT ID_FILE_PRINT_SETUP = 40967;
constexpr UINT ID_NEW_PHONEBOOK = 40970;
constexpr UINT ID_NEW_SMS = 40971;
constexpr UINT ID_NEW_ORGANIZER = 40972;
constexpr UINT ID_VIEW_FIRST = 40982;   // 40982-40985: phonebook, SMS, organizer, call records
constexpr UINT ID_VIEW_LAST = 40985;
constexpr UINT ID_SORT_LAST_COLUMN = 41012;
constexpr UINT ID_SMS_TO_CONTACT = 41013;
constexpr UINT ID_SEND_MAIL = 41014;
constexpr UINT ID_NEW_SMS_OTHER = 41015;
constexpr UINT ID_SMS_FROM_NUMBER = 41016;
constexpr UINT ID_SMS_FROM_TEXT = 41017;
constexpr UINT ID_SMS_FROM_BOTH = 41018;
constexpr UINT ID_PRESET_MESSAGES = 41019;
constexpr UINT ID_MELODY_SENDER = 41020;
constexpr UINT ID_IMAGE_SENDER = 41021;
constexpr UINT ID_IMPORT_EXPORT = 41022;
constexpr UINT ID_FILE_MANAGER = 41023;
constexpr UINT ID_INTERNET_ACCESS = 41024;
constexpr UINT ID_IMAGE_EDITOR = 41025;
constexpr UINT ID_APP_HELP = 41026;
constexpr UINT ID_LIVE_UPDATE = 41027;

// The views by their row in the frame's view table.
constexpr int kPhonebookView = 0;
constexpr int kSmsView = 1;
constexpr int kOrganizerView = 2;
constexpr int kCallRecordsView = 3;

// Where the image editor's path is kept, and the longest path read there.
inline constexpr const char* kImageEditorSection = "Software\\Lumavo";
inline constexpr const char* kImageEditorValue = "AppPathName";
constexpr size_t kMaxImageEditorPath = 260;

} // namespace framecmd

// What the rules look at, taken from the frame and its active view.
struct CommandContext {
    bool online = false;
    int modelId = 0;
    int currentView = -1;     // 0 phonebook ... 3 call records; -1 none
    int defaultView = 0;
    bool hasView = false;     // an active view exists
    bool viewBusy = false;    // it copies, moves or deletes
    int selectedCount = 0;
    int viewKind = -1;        // the kind chosen in the kind bar
    bool cutList = false;     // the cut list holds something still listed
    bool copyList = false;    // the copy list holds something still listed
    int rowCount = 0;
    int columnCount = 0;
    int sortColumn = -1;      // -1: no column sorted
    bool sortAscending = true;
    bool internetAccessExists = false;
    bool imageEditorExists = false;
};

// What a rule says of one command: enabled, and its radio mark where it has one.
struct CommandState {
    bool enabled = false;
    std::optional<bool> radio;
    bool operator==(const CommandState&) const = default;
};

// The rule of a command id of the range; ids outside it, the reloads and the
// ids without an action are disabled.
PVMAIN_API CommandState EvaluateCommand(UINT id, const CommandContext& context);

// The mail link of some addresses and a text ("mailto:" alone for none), every
// part percent-encoded, so no address can add a header field.
PVMAIN_API std::string MailLinkOf(const std::vector<std::string>& addresses, const std::string& body = {});

class PVMAIN_API CFrameCommands {
public:
    explicit CFrameCommands(IFrameHost& host);
    CFrameCommands(const CFrameCommands&) = delete;
    CFrameCommands& operator=(const CFrameCommands&) = delete;

    // Registers the action and the update rule of every id of the range but
    // the reloads (the frame binds those) on the frame's router. The router
    // refuses a disabled command at dispatch, whatever sent it.
    void Bind(ui::CommandRouter& router);

    // The context of the rules now, from the host.
    CommandContext Context();

    // The launchers. Each runs on the GUI thread; the dialogs run their phone
    // work on the job runner.
    void DoModalSetup();
    void DoModalNewPhoneBook();
    void DoModalEditPhoneBook();
    void DoModalNewSms();
    void DoModalEditSms(UINT id);
    void DoModalNewOrganizer();
    void DoModalEditOrganizer();
    void DoModalEditSchedule(CScheduleItem* item);
    void DoModalEditAnniversary(CAnniversaryItem* item);
    void DoModalEditToDoList(CToDoListItem* item);
    void DoModalEditReservedCall(CReservedCallItem* item);
    void OnEditCommandRouting(UINT id);
    bool SendMsg(CPhonebookItem* item);
    void SendMsgFromPB();
    void OnSendMail();
    void SendMail_from_Phonebook();
    void SendMail_from_SMS();
    void OnPresetMessage();
    void DoModalMelToPhn();
    void DoModalImgToPhn();
    void DoModalImpExp();
    void DoModalFileManager();
    void OnLiveUpdate();
    void OnAppHelp();
    void OnPrintSetup();

    // The external programs' paths, read and tested once and kept for the
    // run; true when the path exists.
    bool GetInternetAccessFilePath(std::string& path);
    bool GetImageEditorFilePath(std::string& path);
    void OpenInternetAccess();
    void OpenImageEditor();

    // The help file of the chosen language: <Path>/Help/<LCID as %04X>/index.html.
    std::string HelpFilePath();

private:
    struct KeptPath {
        bool read = false;
        bool exists = false;
        std::string path;
    };
    bool KeptPathExists(KeptPath& kept, const char* section, const char* name, size_t maxLength,
                        std::string& path);
    // The storage of the active view's current kind (the call records: phone).
    STORAGE ActiveStorage() const;
    void Status(UINT textId);
    bool StartExternal(const std::string& path);
    void OnView(int index);
    void OnSort(int column, std::optional<bool> ascending);

    IFrameHost& m_host;
    KeptPath m_internetAccess;
    KeptPath m_imageEditor;
    bool m_helpFolderRead = false;
    std::string m_helpFolder;
};
