/*
 * Translates the phone's file type codes into names and decides by extension whether a folder
 * takes a PC file. All lookups go through one constant table, which holds a name to show and a
 * name to match for each code. IsFileTypeAllowed uses the matching form and FileTypesText the
 * display form.
 */
#include "PvFM/FileTypes.h"

#include <QString>

namespace {

struct FileTypeName {
    int code;
    const char* display;
    const char* match;
};

// Several codes may share a match name: MA1, MA2 and MMF all match "MMF" files, so a match name
// does not lead back to one code.
constexpr FileTypeName kFileTypes[] = {
    {GSM_FILE_ALL, "All", "*"},        {GSM_FILE_BMP, "BMP", "BMP"},       {GSM_FILE_ICN, "ICN", "ICN"},
    {GSM_FILE_PICN, "PICN", "PICN"},   {GSM_FILE_AICN, "AICN", "AICN"},    {GSM_FILE_PAICN, "PAICN", "PAICN"},
    {GSM_FILE_JPG, "JPG", "JPG"},      {GSM_FILE_GIF87A, "GIF87a", "GIF"}, {GSM_FILE_AGIF, "AGIF", "GIF"},
    {GSM_FILE_PNG, "PNG", "PNG"},      {GSM_FILE_GIF89A, "GIF89a", "GIF"}, {GSM_FILE_MBM, "MBM", "MBM"},
    {GSM_FILE_WBMP, "WBMP", "WBMP"},   {GSM_FILE_TIFF_F, "TIFF_F", "TIF"}, {GSM_FILE_AMR, "AMR", "AMR"},
    {GSM_FILE_MA1, "MA1", "MMF"},      {GSM_FILE_MA2, "MA2", "MMF"},       {GSM_FILE_MMF, "MMF", "MMF"},
    {GSM_FILE_IMELODY, "IMELODY", "IMY"}, {GSM_FILE_MP3, "MP3", "MP3"},    {GSM_FILE_AAC, "AAC", "AAC"},
    {GSM_FILE_MID, "MID", "MID"},      {GSM_FILE_WAV, "WAV", "WAV"},       {GSM_FILE_MP4, "MP4", "MP4"},
};

bool SameText(const std::string& a, const char* b)
{
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

} // namespace

std::string GetFileTypeName(int code, bool matchName)
{
    for (const FileTypeName& type : kFileTypes)
        if (type.code == code)
            return matchName ? type.match : type.display;
    return {};
}

bool IsFileTypeAllowed(const std::vector<GSM_FILE_T>& allowed, const std::string& extension)
{
    for (GSM_FILE_T code : allowed) {
        const std::string match = GetFileTypeName(code, true);
        // Without this skip, a code missing from the table would match a file that has no
        // extension, since both texts are empty.
        if (match.empty())
            continue;
        if (match == "*" || SameText(extension, match.c_str()))
            return true;
        // This works one way only: a folder that takes just BMP does not accept a "jpg" file.
        if (SameText(match, "jpg") && SameText(extension, "bmp"))
            return true;
        if (SameText(match, "mid") && SameText(extension, "midi"))
            return true;
    }
    return false;
}

std::string FileTypesText(const std::vector<GSM_FILE_T>& codes)
{
    if (codes.empty())
        return {};
    std::string text;
    for (GSM_FILE_T code : codes) {
        if (!text.empty())
            text += ", ";
        text += GetFileTypeName(code, false);
    }
    return "[" + text + "]";
}
