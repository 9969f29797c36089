// Any bytes through the CSV reader: the header, the rows and the date places
// of every cell. Every row read has the header's width.
#include "PvImportExport/CsvGrammar.h"

#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text = csv::NormaliseText(std::string(reinterpret_cast<const char*>(data), size));
    csv::Row names;
    size_t start = 0;
    if (csv::ParseHeader(text, names, start) != csv::HeaderResult::Read)
        return 0;
    if (start > text.size())
        std::abort();
    std::list<csv::Row> rows;
    csv::ParseContents(text, start, names.size(), rows);
    for (const csv::Row& row : rows) {
        if (row.size() != names.size())
            std::abort();
        for (const std::string& cell : row)
            csv::StringToDateTime(cell);
    }
    for (const std::string& name : names)
        csv::FindTitle(names, name);
    return 0;
}
