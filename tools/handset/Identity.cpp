// Who the phone is and whether it is locked: the manufacturer, the maker's
// information record, the message and call-log lock and the lock password. The
// record, the lock and the password are the handset's state; the model name
// comes from the basic family.
#include "tools/handset/CommandFamily.h"

#include <string>

namespace handset {
namespace {

constexpr const char* kManufacturer = "VELMORA";
constexpr int kWrongPassword = 2020;

class Identity : public CommandFamily {
public:
    std::optional<Reply> answer(const Request& request, HandsetState& state) override
    {
        if (request.is("AT+CGMI"))
            return Reply{replies::line(kManufacturer), {}};
        if (request.is("AT+INFO"))
            return Reply{replies::line("+INFO: " + state.information), {}};
        if (request.is("AT+LOCK=?"))
            return Reply{replies::line("+LOCK: " + std::to_string(state.messageLock ? 1 : 0) + ","
                                       + std::to_string(state.callLogLock ? 1 : 0)),
                         {}};
        // The handset lock password; the file system's own lock requests carry
        // their folder in the first fields and belong to another family.
        if (std::optional<std::string> args = request.argumentsAfter("AT+FSSL=,,,,")) {
            const bool right = *args == "\"" + state.lockPassword + "\"";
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
