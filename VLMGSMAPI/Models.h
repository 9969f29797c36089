#pragma once
// The handset models the library knows: the one table of model codes, shared with
// the simulated handset. A model name read from the phone is matched against it
// to find the model identifier that switches features and record layouts.
#include "VLMGSMAPI/VlmGsmApi.h"

#include <cstdint>
#include <string>

// The connected handset model. 0 no model read since the connection began, 1 to
// 36 the models of the table, 255 a model name the table does not hold.
enum MODELID : uint32_t {
    MODELID_NONE = 0,
    MODELID_A100 = 1,
    MODELID_A120 = 2,
    MODELID_A150 = 3,
    MODELID_A200 = 4,
    MODELID_A220 = 5,
    MODELID_A250 = 6,
    MODELID_A300 = 7,
    MODELID_A320 = 8,
    MODELID_A350 = 9,
    MODELID_A400 = 10,
    MODELID_B100 = 11,
    MODELID_B120 = 12,
    MODELID_B150 = 13,
    MODELID_B200 = 14,
    MODELID_B220 = 15,
    MODELID_B250 = 16,
    MODELID_B260 = 17,
    MODELID_B300 = 18,
    MODELID_B320 = 19,
    MODELID_B350 = 20,
    MODELID_B400 = 21,
    MODELID_C100 = 22,
    MODELID_C120 = 23,
    MODELID_C150 = 24,
    MODELID_C200 = 25,
    MODELID_C220 = 26,
    MODELID_C250 = 27,
    MODELID_C300 = 28,
    MODELID_C320 = 29,
    MODELID_C350 = 30,
    MODELID_C400 = 31,
    MODELID_D100 = 32,
    MODELID_D200 = 33,
    MODELID_D300 = 34,
    MODELID_E100 = 35,
    MODELID_E200 = 36,
    MODELID_UNKNOWN = 255,
};

// How the phone memory lays out a phonebook entry (the SIM and the other stores
// always carry number, type and name): A the basic fields (name, five numbers and
// types, e-mail, url); B as A with group, icon and alert indexes; C as A with a
// memo, the caller group, melody and graphic indexes and files; D as C with a
// second name behind the name.
enum GSM_PB_LAYOUT : uint32_t {
    GSM_PB_LAYOUT_A = 0,
    GSM_PB_LAYOUT_B = 1,
    GSM_PB_LAYOUT_C = 2,
    GSM_PB_LAYOUT_D = 3,
};

struct GSM_MODEL {
    MODELID id;
    const char* code; // occurs in the model name the phone reports
    const char* name; // the name the handset reports, maker word included
    GSM_PB_LAYOUT pbLayout = GSM_PB_LAYOUT_A; // the phone memory's entry layout
};

// In table order; the first entry whose code occurs in a name decides.
inline constexpr GSM_MODEL kModelTable[] = {
    {MODELID_A100, "A100", "VELMORA VRN-A100"},
    {MODELID_A120, "A120", "VELMORA VRN-A120"},
    {MODELID_A150, "A150", "VELMORA VRN-A150"},
    {MODELID_A200, "A200", "VELMORA VRN-A200", GSM_PB_LAYOUT_B},
    {MODELID_A220, "A220", "VELMORA VRN-A220"},
    {MODELID_A250, "A250", "VELMORA VRN-A250", GSM_PB_LAYOUT_B},
    {MODELID_A300, "A300", "VELMORA VRN-A300"},
    {MODELID_A320, "A320", "VELMORA VRN-A320", GSM_PB_LAYOUT_B},
    {MODELID_A350, "A350", "VELMORA VRN-A350"},
    {MODELID_A400, "A400", "VELMORA VRN-A400", GSM_PB_LAYOUT_B},
    {MODELID_B100, "B100", "VELMORA VRN-B100", GSM_PB_LAYOUT_B},
    {MODELID_B120, "B120", "VELMORA VRN-B120", GSM_PB_LAYOUT_B},
    {MODELID_B150, "B150", "VELMORA VRN-B150"},
    {MODELID_B200, "B200", "VELMORA VRN-B200"},
    {MODELID_B220, "B220", "VELMORA VRN-B220"},
    {MODELID_B300, "B300", "VELMORA VRN-B300"},
    {MODELID_B320, "B320", "VELMORA VRN-B320"},
    {MODELID_B350, "B350", "VELMORA VRN-B350"},
    {MODELID_B400, "B400", "VELMORA VRN-B400"},
    {MODELID_B250, "B250", "VELMORA VRN-B250"},
    {MODELID_B260, "B260", "VELMORA VRN-B260"},
    {MODELID_C100, "C100", "VELMORA VRN-C100", GSM_PB_LAYOUT_C},
    {MODELID_C120, "C120", "VELMORA VRN-C120", GSM_PB_LAYOUT_C},
    {MODELID_C150, "C150", "VELMORA VRN-C150", GSM_PB_LAYOUT_C},
    {MODELID_C200, "C200", "VELMORA VRN-C200", GSM_PB_LAYOUT_C},
    {MODELID_C220, "C220", "VELMORA VRN-C220", GSM_PB_LAYOUT_C},
    {MODELID_C250, "C250", "VELMORA VRN-C250", GSM_PB_LAYOUT_C},
    {MODELID_C300, "C300", "VELMORA VRN-C300", GSM_PB_LAYOUT_C},
    {MODELID_C320, "C320", "VELMORA VRN-C320"},
    {MODELID_C350, "C350", "VELMORA VRN-C350", GSM_PB_LAYOUT_C},
    {MODELID_C400, "C400", "VELMORA VRN-C400"},
    {MODELID_D100, "D100", "VELMORA VRN-D100"},
    {MODELID_D200, "D200", "VELMORA VRN-D200", GSM_PB_LAYOUT_D},
    {MODELID_D300, "D300", "VELMORA VRN-D300"},
    {MODELID_E100, "E100", "VELMORA VRN-E100"},
    {MODELID_E200, "E200", "VELMORA VRN-E200"},
};
static_assert(sizeof(kModelTable) / sizeof(kModelTable[0]) == 36);

// The maker word that model names carry and the library drops.
inline constexpr const char* kMakerWord = "VELMORA";

// Upper case, every maker word removed, leading white space removed.
VLMGSMAPI_API std::string NormaliseModelName(const std::string& name);
// The identifier of a normalised name: the first table entry whose code occurs
// in it, else MODELID_UNKNOWN.
VLMGSMAPI_API MODELID ModelIdForName(const std::string& normalisedName);
// The table entry of an identifier, or null.
VLMGSMAPI_API const GSM_MODEL* FindModel(MODELID id);
