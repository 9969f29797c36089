#pragma once
// The text-length rules the edits and the data model apply to the phone's text
// fields: UTF-8 bytes, the SIM's alpha fields (GSM default alphabet or one of the
// UCS2 codings 0x80, 0x81 and 0x82) and SMS septets.
#include "PvLib/PvLibApi.h"

#include <optional>
#include <string>

enum CALC_MODE : int {
    CALC_UTF8 = 0,    // bytes of UTF-8
    CALC_GSMUCS2 = 1, // bytes of a SIM alpha field
    CALC_SMS = 2,     // septets of an SMS
};

// A calculator for one field. The edits own one each; Fit is what they apply to
// every change.
class PVLIB_API CStrCalc {
public:
    explicit CStrCalc(CALC_MODE mode = CALC_UTF8) : m_mode(mode) {}

    CALC_MODE GetMode() const { return m_mode; }
    void SetMode(CALC_MODE mode) { m_mode = mode; }
    // The budget in the mode's unit; -1 (nothing fits) until the owner sets one.
    int GetMax() const { return m_max; }
    void SetMax(int max) { m_max = max; }
    // When on, this calculator counts SIM names by the 0x81/0x82 rule whatever
    // the process-wide switch says.
    bool GetUse8182() const { return m_use8182; }
    void SetUse8182(bool on) { m_use8182 = on; }

    // Fits `inserted` after `fixed` (the text that stays) into the budget. A line
    // break counts as one character. Returns true when `inserted` had to be cut;
    // it then holds the kept start with CR LF line ends. Returns false, leaving
    // `inserted` untouched, when both parts fit.
    bool Fit(const std::u16string& fixed, std::u16string& inserted) const;

    // The rule itself, with every unit counted as it stands (CR included): how
    // many units of `inserted` to keep, or nothing when no cut is needed. The
    // kept start never ends inside a surrogate pair.
    std::optional<size_t> Keep(const std::u16string& fixed, const std::u16string& inserted) const;

private:
    CALC_MODE m_mode;
    int m_max = -1;
    bool m_use8182 = false;
};

// The process-wide 0x81/0x82 switch for SIM names; the main window sets it by the
// phone's model when a phone comes online and clears it when it goes offline.
PVLIB_API void PVLIB_StrCalcUse8182(bool on);
