#pragma once
// What the four views share of their texts: the title and caption-bar lines
// by kind, the no-name text, line ends shown as blanks.
#include "PvMain/PvMainApi.h"

#include "Platform/Ui/Format.h"

#include <QString>

#include <initializer_list>
#include <string>

// Line kind + 1 of a text of lines (line 0 for kind -1); false for an empty
// or missing line.
PVMAIN_API bool KindLine(unsigned textId, int kind, std::string& line);
// The same line used as a format with the values (line 0 stands as it is).
PVMAIN_API bool KindDetail(unsigned textId, int kind, std::initializer_list<ui::FormatArg> args, QString& text);
// CR LF, CR and LF each as a blank.
PVMAIN_API QString OneLine(const std::string& utf8);
// The text, or text 28829 when it is empty.
PVMAIN_API QString NameOrNoName(const std::string& utf8);
// A number as lists show it: service-code passwords masked.
PVMAIN_API QString MaskedNumber(const std::string& number);
// Kinds 0, 1, 2 and -1 of the store kind bars: PC, phone, SIM, every store.
PVMAIN_API int StoreKindToStorage(int kind);
