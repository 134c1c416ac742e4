// Names and writing of the report files.
#include "refine/report_files.h"

#include "platform/units.h"

using zix::platform::closeUnit;
using zix::platform::endFileHere;
using zix::platform::opnseq;
using zix::platform::writeLine;

namespace zix::refine {

std::string structureFileName(std::string_view bin, std::string_view ext) {
    std::string name(bin);
    name.erase(name.find_last_not_of(' ') + 1);
    const std::size_t slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind(".bin");
    if (dot != std::string::npos && dot >= start) name.resize(dot);
    return name + "." + std::string(ext);
}

int writeTextFile(int unit, const std::string& name, const std::vector<std::string>& lines) {
    int ios = 0;
    if (opnseq(unit, name, 80, 0, 0, 1, ios) != 0) return ios != 0 ? ios : -1;
    int st = 0;
    for (const std::string& l : lines)
        if ((st = writeLine(unit, l)) != 0) break;
    if (st == 0) st = endFileHere(unit);
    closeUnit(unit);
    return st;
}

}  // namespace zix::refine
