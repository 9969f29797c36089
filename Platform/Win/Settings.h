#pragma once
// The settings store in place of the registry.
//
// Per-user values live in an INI file at
// $XDG_CONFIG_HOME/Velmora/Velmora Quillon.conf (~/.config when unset), under
// the section paths and value names the deliverables use as they stand
// ("1.0\Tarvell\Settings", "CommPort"). Each value keeps its type: integer,
// text or bytes. Machine-wide values are read, never written, from
// /etc/xdg/Velmora/Velmora Quillon.conf (overridable for tests).
//
// A file that cannot be read back is never lost: it is moved aside next to itself
// with a ".damaged-<time>" suffix, the store starts empty, and the damage is
// reported once through TakeDamageReport.
#include "Platform/Win/WinApi.h"
#include "Platform/Win/WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class WIN_API CSettings {
public:
    // The process-wide store; it reads its file on first use.
    static CSettings& Instance();

    // Integers are read and written as 32-bit values (DWORD or int as the caller
    // casts); texts as UTF-8.
    int GetInt(const std::string& section, const std::string& name, int defaultValue) const;
    bool SetInt(const std::string& section, const std::string& name, int value);

    std::string GetString(const std::string& section, const std::string& name,
                          const std::string& defaultValue = {}) const;
    bool SetString(const std::string& section, const std::string& name, const std::string& value);

    // Empty optional when the value is missing or of another type.
    std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& name) const;
    bool SetBinary(const std::string& section, const std::string& name, const std::vector<uint8_t>& value);

    bool Has(const std::string& section, const std::string& name) const;
    bool Remove(const std::string& section, const std::string& name);
    // Value names of a section, in file order.
    std::vector<std::string> Names(const std::string& section) const;

    // Machine-wide, read-only values.
    std::optional<int> GetMachineInt(const std::string& section, const std::string& name) const;
    std::optional<std::string> GetMachineString(const std::string& section, const std::string& name) const;

    // The message of a damaged file that was moved aside, once; empty otherwise.
    std::string TakeDamageReport();

    // The files in use; tests point them elsewhere and reload.
    std::string UserFile() const;
    void Reload(const std::string& userFile = {}, const std::string& machineFile = {});

private:
    CSettings();
    struct Impl;
    Impl* m;
};
