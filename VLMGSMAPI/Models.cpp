// Model names and identifiers.
#include "VLMGSMAPI/Models.h"

#include <cctype>
#include <cstring>

std::string NormaliseModelName(const std::string& name)
{
    std::string upper = name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const size_t wordLen = std::strlen(kMakerWord);
    // The search resumes at the cut, so a maker word that follows directly is removed too.
    // "Velmora vrn-a100" becomes " VRN-A100" here, and the loop below drops the blank.
    for (size_t at = upper.find(kMakerWord); at != std::string::npos; at = upper.find(kMakerWord, at))
        upper.erase(at, wordLen);

    size_t start = 0;
    while (start < upper.size() && std::isspace(static_cast<unsigned char>(upper[start])))
        ++start;
    return upper.substr(start);
}

MODELID ModelIdForName(const std::string& normalisedName)
{
    for (const GSM_MODEL& model : kModelTable) {
        if (normalisedName.find(model.code) != std::string::npos)
            return model.id;
    }
    return MODELID_UNKNOWN;
}

const GSM_MODEL* FindModel(MODELID id)
{
    // The table is not in identifier order (B300 stands before B250), so the identifier cannot
    // serve as an index. MODELID_NONE and MODELID_UNKNOWN have no entry and give null.
    for (const GSM_MODEL& model : kModelTable) {
        if (model.id == id)
            return &model;
    }
    return nullptr;
}
