#pragma once
// The contacts exchange: the phonebook of the PC store, the phone and the SIM
// copied into the user's contacts folder (a folder of vCard files, one contact
// a file), and the folder's contacts copied into the PC store.
#include "PvOutlookImpExp/PvOutlookImpExpApi.h"

#include "PvDlg/IEWaitDlg.h"
#include "Platform/Win/Window.h"

#include <string>

class CPvDoc;

class PVOUTLOOKIMPEXP_API OutlookItemManager {
public:
    // Where the folder is kept in the settings; by default it is
    // "Contacts" in the user's data folder.
    static constexpr const char* kSettingsSection = "1.0\\Tarvell\\Settings\\Contacts";
    static constexpr const char* kFolderName = "ContactsFolder";

    OutlookItemManager() = default;
    virtual ~OutlookItemManager() = default;

    void SetDocument(CPvDoc* document) { m_document = document; }
    CPvDoc* GetDocument() const { return m_document; }
    // The progress window the exchange reports to (WM_IEWAIT_SETRANGE with
    // the number of contacts to come, WM_IEWAIT_SETPOS with the number done)
    // and closes with its OK command when it ends; none: nothing is reported.
    void SetProgressWindow(HWND window) { m_progress = window; }

    // The folder the exchange works on: the settings' choice, else the default.
    static std::string ContactsFolder();
    static bool SetContactsFolder(const std::string& folder);

    // Every phonebook entry of the PC store, the phone and the SIM becomes a
    // new contact. 1 when it ran to its end; 0 when the folder cannot be used,
    // there is nothing to export or a contact could not be written (the
    // contacts written before it stay).
    int WriteAddressBook();
    // Every contact of the folder with a name becomes a new entry of the PC
    // store. 1 when it ran to its end (also for an empty folder); 0 when the
    // folder cannot be read or an entry could not be saved (the entries saved
    // before it stay).
    int ReadAddressBook();

private:
    CPvDoc* m_document = nullptr;
    HWND m_progress = NULL_HWND;
};
