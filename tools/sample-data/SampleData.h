#pragma once
// Sample data for a first look at the program: what a phone in use holds
// (contacts in the phone memory and on the SIM, messages received, sent and
// kept, organizer entries) written into the simulated handset, a few entries
// in the PC store, and the settings that take the program to the handset's
// port. `quillon-handset --sample` and the end-to-end test use it.
#include "Platform/Jet/PimStore.h"

#include <string>
#include <vector>

#if defined(SAMPLEDATA_BUILDING)
#define SAMPLEDATA_API __attribute__((visibility("default")))
#else
#define SAMPLEDATA_API
#endif

namespace handset {
class Handset;
}

namespace sample {

// A contact of the phone memory or the SIM.
struct Contact {
    std::string name;
    std::string mobile;
    std::string home;
    std::string office;
    std::string email;
};

// A message in one of the phone's stores, with the status word it was kept as.
struct Message {
    std::string store;    // "ME" or "SM"
    std::string stat;     // "REC READ", "REC UNREAD", "STO SENT", "STO UNSENT"
    std::string number;
    std::string text;
};

SAMPLEDATA_API const std::vector<Contact>& PhoneContacts();
SAMPLEDATA_API const std::vector<Contact>& SimContacts();
SAMPLEDATA_API const std::vector<Message>& Messages();
// The subjects of the schedule entries (the other organizer lists get a few
// entries of their own).
SAMPLEDATA_API const std::vector<std::string>& ScheduleSubjects();

// Writes the sample data into the handset behind `devicePath` through its own
// commands, as the program writes entries. Empty on success, else what the
// handset refused. Call records have no command: FillCallRecords puts them in.
SAMPLEDATA_API std::string SeedHandset(const std::string& devicePath);

// Fills each of the handset's three call lists to its 20 records: calls of the
// last two weeks or so, the newest first, with the numbers of sample contacts.
SAMPLEDATA_API void FillCallRecords(handset::Handset& phone);

// Fills the phone memory's slots 1 to `count` with contacts of made-up names
// and numbers (for the benchmarks' large phonebooks). Empty on success, else
// what the handset refused.
SAMPLEDATA_API std::string SeedManyContacts(const std::string& devicePath, int count);

// Adds the sample PC entries to the store at `path` (the program's own when
// empty) when it holds none yet, so that a second start adds nothing. Busy
// when the program has the store open.
SAMPLEDATA_API PimResult SeedPcStore(const std::string& path = {});

// Maps COM<port> to `devicePath` in the port map and makes it the program's
// port, in the current settings file.
SAMPLEDATA_API bool UsePort(int port, const std::string& devicePath);

} // namespace sample
