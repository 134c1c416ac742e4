// The directive lines of the running command.
#include "refine/directive_text.h"

#include "control/dirline.h"
#include "control/section.h"

using zix::control::CommandLines;
using zix::control::commandLines;
using zix::control::lnorm;
using zix::control::locase;

namespace zix::refine {

// Each line is worked on in a copy, first normalised and then lower-cased. The command is marked
// read once all its lines are copied, and a command without directive lines gives just "end".
std::vector<std::string> directiveText() {
    std::vector<std::string> lines;
    const CommandLines cl = commandLines();
    for (int k = 0; k < cl.count; ++k) {
        std::string t = cl.line(k);
        int n = 0;
        lnorm(t, static_cast<int>(t.size()), n);
        locase(t, static_cast<int>(t.size()));
        lines.push_back(t);
    }
    cl.markRead();
    lines.emplace_back("end");
    return lines;
}

}  // namespace zix::refine
