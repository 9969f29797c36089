// Any texts in the columns of the two Access layouts: the contact and the
// message made of them keep within the PC store's limits and hold only
// dialable numbers.
#include "PvImportExport/AccessImport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The input split at 0xFF bytes into the column texts; a 0xFE cell is null.
std::vector<std::vector<AccessValue>> Rows(const uint8_t* data, size_t size, size_t columns)
{
    std::vector<AccessValue> row;
    std::string cell;
    auto push = [&]() {
        AccessValue v;
        v.null = cell == "\xFE";
        if (!v.null)
            v.text = cell;
        row.push_back(v);
        cell.clear();
    };
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF)
            push();
        else
            cell.push_back(static_cast<char>(data[i]));
    }
    push();
    row.resize(columns);
    return {row};
}

std::vector<AccessColumn> Columns(size_t n)
{
    std::vector<AccessColumn> c;
    for (size_t i = 0; i < n; ++i)
        c.push_back({"c", AccessType::Text, 50});
    return c;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GSM_PB_RESTRICTION& limits = accessimport::kPcLimits;
    CAccessTable pc;
    pc.Fill("pc", Columns(11), Rows(data, size, 11));
    if (pc.Next()) {
        auto e = accessimport::PhonebookFromRow(pc, limits);
        Check(e->GetName().size() <= limits.textLength || e->GetName().empty());
        Check(e->GetMemo().size() <= limits.memoLength);
        for (const CTelephone* n : {&e->GetPhone(), &e->GetHome(), &e->GetOffice(), &e->GetFax()})
            Check(n->size() <= limits.numberLength && CTelephone::IsValidTelNo(*n));
    }
    CAccessTable sms;
    sms.Fill("SMS", Columns(9), Rows(data, size, 9));
    if (sms.Next()) {
        if (auto m = accessimport::SmsFromRow(sms, limits)) {
            Check(m->GetPhone().size() <= limits.numberLength && CTelephone::IsValidTelNo(m->GetPhone()));
            Check(m->GetMessage().size() <= 4u * accessimport::kSmsTextLength);
        }
        accessimport::SmsTimeFromText(sms.Text(4));
    }
    return 0;
}
