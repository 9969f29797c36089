#pragma once
// How a contact's texts become a phonebook entry's fields: the e-mail found in
// an address or a display name, numbers kept to their dial characters, and
// texts cut to the store's byte budgets.
#include "PvOutlookImpExp/PvOutlookImpExpApi.h"

#include <string>

namespace contactrules {

// An address: itself when it holds an "@", otherwise empty.
PVOUTLOOKIMPEXP_API std::string ExtractEmail(const std::string& address);
// A display name "name (address)": the text between the nearest "(" before the
// first "@" and the nearest ")" after it. Empty when there is no "@", or no
// "(" before it or no ")" after it.
PVOUTLOOKIMPEXP_API std::string ExtractEmail2(const std::string& displayName);

// Only the dial characters "0123456789*#P+" of a number, at most maxBytes of them.
PVOUTLOOKIMPEXP_API std::string DialNumber(const std::string& text, int maxBytes);
// A UTF-8 text cut to at most maxBytes bytes between two characters.
PVOUTLOOKIMPEXP_API std::string CutUtf8(const std::string& text, int maxBytes);

} // namespace contactrules
