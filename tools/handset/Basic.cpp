// The basic commands: the reset and the plain attention command (which the
// character-wise wake-up ends in as well), and the model name.
#include "tools/handset/CommandFamily.h"

namespace handset {
namespace {

class Basic : public CommandFamily {
public:
    std::optional<Reply> answer(const Request& request, HandsetState& state) override
    {
        if (request.is("AT") || request.is("ATZ"))
            return Reply{replies::ok(), {}};
        if (request.is("AT+CGMM"))
            return Reply{replies::line(state.model), {}};
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<CommandFamily> makeBasicFamily()
{
    return std::make_unique<Basic>();
}

} // namespace handset
