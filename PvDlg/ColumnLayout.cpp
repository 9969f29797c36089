/*
 * Moves a header's column order and widths between the view and the settings. Save writes the
 * logical column at each visual place as bytes and each width under its logical index; Restore
 * reads both back. A bad order is dropped as a whole, while the widths still apply.
 */
#include "PvDlg/ColumnLayout.h"

#include "Platform/Ui/Format.h"
#include "Platform/Win/Settings.h"

#include <QHeaderView>

#include <algorithm>

namespace columnlayout {

namespace {

constexpr const char* kOrderName = "ColumnOrder";
constexpr const char* kWidthSection = "\\ColumnWidth";

std::string WidthName(int column)
{
    return ui::FormatText("%02d", {column});
}

} // namespace

std::optional<std::vector<int>> OrderFromBytes(const std::vector<uint8_t>& bytes, int columns)
{
    // Four bytes per column: three columns need exactly 12.
    if (columns <= 0 || bytes.size() != static_cast<size_t>(columns) * 4)
        return std::nullopt;
    std::vector<int> order;
    std::vector<bool> seen(static_cast<size_t>(columns), false);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const uint32_t v = uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                           uint32_t(bytes[i + 3]) << 24;
        // A hand-edited or damaged value is no order.
        if (v >= static_cast<uint32_t>(columns) || seen[v])
            return std::nullopt;
        // With the exact length, the range check and no repeats, the result is a full permutation.
        seen[v] = true;
        order.push_back(static_cast<int>(v));
    }
    return order;
}

std::vector<uint8_t> OrderToBytes(const std::vector<int>& order)
{
    std::vector<uint8_t> bytes;
    // Lowest byte first, as OrderFromBytes reads it: 258 becomes 2, 1, 0, 0.
    for (int v : order)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    return bytes;
}

void Restore(QHeaderView& header, const std::string& section, const std::vector<int>& defaultWidths, int maxWidth)
{
    const CSettings& settings = CSettings::Instance();
    const int columns = header.count();
    for (int i = 0; i < columns; ++i) {
        const int fallback = i < static_cast<int>(defaultWidths.size()) ? defaultWidths[static_cast<size_t>(i)] : 80;
        // A negative setting turns into a huge unsigned number, so the min below also caps it at
        // maxWidth.
        const auto width = static_cast<unsigned>(settings.GetInt(section + kWidthSection, WidthName(i), fallback));
        header.resizeSection(i, static_cast<int>(std::min(width, static_cast<unsigned>(maxWidth))));
    }
    if (const auto bytes = settings.GetBinary(section, kOrderName)) {
        if (const auto order = OrderFromBytes(*bytes, columns)) {
            // Places are filled from the left. Each move shifts the sections after it, so the
            // visual index is asked anew: for {2, 0, 1} column 2 goes to place 0, and column 0 is
            // then already at place 1.
            for (int place = 0; place < columns; ++place)
                header.moveSection(header.visualIndex((*order)[static_cast<size_t>(place)]), place);
        }
    }
}

void Save(const QHeaderView& header, const std::string& section)
{
    CSettings& settings = CSettings::Instance();
    std::vector<int> order;
    for (int place = 0; place < header.count(); ++place)
        order.push_back(header.logicalIndex(place));
    settings.SetBinary(section, kOrderName, OrderToBytes(order));
    for (int i = 0; i < header.count(); ++i)
        settings.SetInt(section + kWidthSection, WidthName(i), header.sectionSize(i));
}

} // namespace columnlayout
