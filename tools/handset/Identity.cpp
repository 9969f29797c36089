// Who the phone is and whether it is locked: the manufacturer, the maker's
// information record, the message and call-log lock and the lock password.
// The model name comes from the basic family.
#include "tools/handset/CommandFamily.h"

#include <string>

namespace handset {
namespace {

constexpr const char* kManufacturer = "VELMORA";
constexpr const char* kPassword = "0000";
constexpr int kWrongPassword = 2020;

// Date order 2 (day, month, year) in the high nibble of the sixth number, image
// width 128 in bits 8 to 15 of the eighth.
constexpr const char* kInformation = "+INFO: 17,3,0,0,17,33,0,32894,20,\"VRN\",\"1.00\"";

class Identity : public CommandFamily {
public:
    std::optional<Reply> answer(const Request& request, HandsetState&) override
    {
        if (request.is("AT+CGMI"))
            return Reply{replies::line(kManufacturer), {}};
        if (request.is("AT+INFO"))
            return Reply{replies::line(kInformation), {}};
        if (request.is("AT+LOCK=?"))
            return Reply{replies::line("+LOCK: 0,0"), {}};
        // The handset lock password; the file system's own lock requests carry
        // their folder in the first fields and belong to another family.
        if (std::optional<std::string> args = request.argumentsAfter("AT+FSSL=,,,,")) {
            const bool right = *args == std::string("\"") + kPassword + "\"";
            return Reply{right ? replies::ok() : replies::cmeError(kWrongPassword), {}};
        }
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<CommandFamily> makeIdentityFamily()
{
    return std::make_unique<Identity>();
}

} // namespace handset
