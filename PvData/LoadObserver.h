#pragma once
// What a load reports to, and asks of, whoever started it. The reload dialog
// implements it (progress as WM_RELOADPROGRESS to its window, cancelled when
// the window has gone, the password dialog on the GUI thread); tests answer it
// through a fake. The load calls it on the loading thread.
#include "PvData/PvDataApi.h"
#include "PvData/Types.h"

#include <string>

class PVDATA_API CLoadObserver {
public:
    virtual ~CLoadObserver();

    // True once the load should stop: before a slot the load then throws
    // _gsm_error with E_ABORT, after an entry it returns false.
    virtual bool IsCancelled() = 0;
    // The record is valid during the call only.
    virtual void Report(const ReloadProgress& progress) = 0;
    // Asks the user for the handset's lock password (at most 8 characters);
    // false when the user cancelled.
    virtual bool AskPassword(std::string& password) = 0;
};

// Never cancelled, reports nothing, and cancels a password request: for loads
// with no one watching (the PC store at start-up).
class PVDATA_API CQuietLoad : public CLoadObserver {
public:
    bool IsCancelled() override { return false; }
    void Report(const ReloadProgress&) override {}
    bool AskPassword(std::string&) override { return false; }
};
