#include "control/runctl.h"

namespace zix {

RunCtl runctl;
JobQ jobq;
Fnames fnames;
Supfil supfil;
Cfgnam cfgnam;
Consts consts;
std::array<float, 450> sintab{};

const std::array<std::string, kNumKeys + 1> keytab = {
    "",
    "normal        ", "seminvariants ", "invariants    ", "phase         ",
    "fourier       ", "menu          ", "end           ", "continue      ",
    "job           ", "              ", "cancel        ", "initialize    ",
    "one           ", "history       ", "%             ", "patterson     ",
    "quartets      ", "zubo          ", "use           ", "return        ",
    "              ", "structure     ", "data          ", "nowindow      ",
    "window        ", "save          ", "lsq           ", "update        ",
    "hydrogen      ", "geometry      ", "agreement     ", "weight        ",
    "              ", "              ", "              ",
};

const std::string& keyword(int code) {
    static const std::string none;
    if (code < 1 || code > kNumKeys) return none;
    return keytab[static_cast<std::size_t>(code)];
}

std::string padded(std::string_view s, std::size_t len) {
    std::string r(s.substr(0, std::min(s.size(), len)));
    r.resize(len, ' ');
    return r;
}

int trimlen(std::string_view s) {
    int n = static_cast<int>(s.size());
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return n;
}

}  // namespace zix
