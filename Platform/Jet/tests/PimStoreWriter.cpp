// A second process for the store tests.
//   PimStoreWriter <file> write <count>: adds phonebook rows one by one and
//     prints each id once the add has returned Ok.
//   PimStoreWriter <file> hold: opens the store, prints "open" and keeps it
//     open until standard input ends.
// Exit status: 0 done, 2 the store did not open (3 when busy), 4 an add failed.
#include "Platform/Jet/PimStore.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    CPimStore store;
    const PimResult opened = store.Open(argv[1]);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.detail.c_str());
        return opened.status == PimStatus::Busy ? 3 : 2;
    }
    const std::string mode = argv[2];
    if (mode == "hold") {
        std::printf("open\n");
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) > 0) {}
        return 0;
    }
    const int count = argc > 3 ? std::atoi(argv[3]) : 1000;
    for (int i = 1; i <= count; ++i) {
        PimPhonebookRecord row;
        row.name = "Entry " + std::to_string(i);
        row.mobile = "+49171" + std::to_string(1000000 + i);
        row.memo = std::string(100, 'm');
        const PimResult added = store.Add(row);
        if (!added)
            return 4;
        std::printf("%ld\n", added.id);
        std::fflush(stdout);
    }
    return 0;
}
