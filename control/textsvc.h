// Text routines for fixed-length blank-padded text (any mode), and the
// clock of the time-outs.
#pragma once

#include <string>
#include <string_view>

namespace zix::control {

// Centres text(1:lentrim) in out(1:width) (out is blank-padded to outlen) and,
// unless status is 2222, writes "  *" + out(1:width) + "*" on the listing.
void ctrtext(int status, int width, std::string& out, int outlen, std::string_view text,
             int textlen);

int lentrim(std::string_view text, int len);     // position of the last non-blank, 0 if none
void ladjust(std::string& text, int len);        // move left to the first non-blank
void wrapbk(std::string_view text, int len, int& pos);  // word-wrap step back
double rdreal(std::string& text, int len);       // simple signed decimal reader

int hsecs();  // time of day within the hour, hundredths (0..359999)

}  // namespace zix::control
