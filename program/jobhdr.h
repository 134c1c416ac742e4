// Head of the listing: title block, date line, the commands and directives
// of the job, the files of the run and the contents of the structure file.
#pragma once

#include <string>

namespace zix::program {

struct JobHeaderInput {
    int reflfl = 0;        // a "refl" directive was seen
    int scatfl = 0;        // a "cont" directive was seen
    std::string reflname;  // reflection file name for the table
    int menufl = 0;        // the job holds "menu"
    int initd = 0;         // the structure file was initialised
};

// Writes the listing header; status becomes -2 on a failure of the
// support-file check or of Korvane.xen (and stays negative once it is).
void writeJobHeader(const JobHeaderInput& in, int& status);

// The date line: date, " ZIX97(1.02) runs on:   " and the structure name.
void rundate();

// Contents of the structure file, one line per stored list.
void bincont();

}  // namespace zix::program
