#pragma once
// What the main window knows of the phone, taken when it went online: the
// panes and the views read these and never ask the phone themselves, so the
// GUI thread runs no phone exchange (a query can retry for forty seconds).
#include "PvMain/PvMainApi.h"

#include "VLMGSMAPI/Models.h"

struct PhoneValues {
    bool online = false;
    int dateFormat = 2;   // the phone's date type (GSM_DATEFMT); 2 while offline
    MODELID modelId = MODELID_NONE;
    // The date type the texts use: the phone's while online, else 2.
    int DateType() const { return online ? dateFormat : 2; }
};

// The frame sets them at online time (after its own phone queries, off the GUI
// thread) and again at offline time.
PVMAIN_API void SetPhoneValues(const PhoneValues& values);
PVMAIN_API PhoneValues GetPhoneValues();
