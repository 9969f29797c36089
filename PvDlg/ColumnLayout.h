#pragma once
// A list's column order and widths as the settings keep them.
#include "PvDlg/PvDlgApi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QHeaderView;

namespace columnlayout {

// The order kept as one 32-bit little-endian column index per place; taken
// only when it is exactly that long and each column stands in it once.
PVDLG_API std::optional<std::vector<int>> OrderFromBytes(const std::vector<uint8_t>& bytes, int columns);
PVDLG_API std::vector<uint8_t> OrderToBytes(const std::vector<int>& order);

// Reads "ColumnOrder" in `section` and the widths ("00", "01", ...) in its
// "ColumnWidth" subsection into the header: a width of `maxWidth` or more
// (read unsigned) becomes `maxWidth`, a missing one the default.
PVDLG_API void Restore(QHeaderView& header, const std::string& section, const std::vector<int>& defaultWidths,
                       int maxWidth);
PVDLG_API void Save(const QHeaderView& header, const std::string& section);

} // namespace columnlayout
