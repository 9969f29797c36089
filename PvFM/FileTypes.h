#pragma once
// The phone's file types by their names, and which PC files a phone folder takes.
#include "PvFM/PvFMApi.h"

#include "VLMGSMAPI/FileSystem.h"

#include <string>
#include <vector>

// The display name ("GIF87a") or, with `matchName`, the extension form used to
// match PC files ("GIF"); empty for a code the table does not hold.
PVFM_API std::string GetFileTypeName(int code, bool matchName);
// True when some allowed code's match name equals the extension without regard
// to case, or is "*", or is "jpg" for a "bmp" file (sent as a JPEG), or is "mid"
// for a "midi" file. An empty list takes nothing.
PVFM_API bool IsFileTypeAllowed(const std::vector<GSM_FILE_T>& allowed, const std::string& extension);
// "[BMP, JPG]": the display names of the codes; empty for no codes.
PVFM_API std::string FileTypesText(const std::vector<GSM_FILE_T>& codes);
