// What the picture tests of the model window share: the window's drawing
// colours, the species of the cell content, and the drawing area against a
// golden picture beside the tests (tests/model/golden/<name>.bmp, an RLE8
// BMP), pixel by pixel and palette entry by entry; ZIX_UPDATE_GOLDEN=1
// writes the golden file instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lists/crystal_lists.h"
#include "platform/canvas.h"
#include "screen/palette.h"
#include "screen/window.h"
#include "screen/screen.h"
#include "tests/common/rle8bmp.h"

namespace zix::testing {

// The model is up in the window, drawn in the colours of the palette file.
inline void useModelColours() {
    screen::grfgeom.modelup = 1;
    if (screen::palette.drawuse[1] == 0) {
        int status = 0;
        screen::palread(status);
        screen::applyPaletteRoles();
    }
}

// One species of the cell content.
struct SpeciesRow {
    const char* symbol;
    int atomicNumber;
    float radius;  // covalent radius
};
// The species 1.. of the cell content.
inline void setSpecies(std::initializer_list<SpeciesRow> rows) {
    auto& cc = lists::celcon;
    cc.nsp = static_cast<int>(rows.size());
    int k = 0;
    for (const SpeciesRow& r : rows) {
        ++k;
        cc.sym[k] = r.symbol;
        cc.atnum[k] = r.atomicNumber;
        cc.rad[k] = r.radius;
    }
}

// The rectangle (x1, 0)..(719, 433) of the window (from x1 88 the drawing
// area of the model) saved into dir and compared with its golden picture.
inline void expectGoldenPicture(const std::filesystem::path& dir, const std::string& name, int x1 = 88) {
    const std::string golden = std::string(ZIX_SOURCE_DIR) + "/tests/model/golden/" + name + ".bmp";
    const std::string made = (dir / (name + ".bmp")).string();
    screen::savbmp(made, static_cast<int>(made.size()), x1, 0, 719, 433);
    IndexedPicture now;
    ASSERT_TRUE(platform::readBmp8(made, now.w, now.h, now.pix, now.pal)) << made;
    if (std::getenv("ZIX_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        const std::vector<uint8_t> bytes = encodeRle8Bmp(now);
        std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    }
    IndexedPicture want;
    ASSERT_TRUE(decodeRle8Bmp(fileBytes(golden), want)) << golden;
    ASSERT_EQ(now.w, want.w) << name;
    ASSERT_EQ(now.h, want.h) << name;
    EXPECT_EQ(now.pal, want.pal) << name << ": palette differs from its golden picture";
    std::size_t differ = 0, first = 0;
    for (std::size_t i = now.pix.size(); i-- > 0;)
        if (now.pix[i] != want.pix[i]) {
            ++differ;
            first = i;
        }
    EXPECT_EQ(differ, 0u) << name << " differs from its golden picture in " << differ << " pixels, the first at x "
                          << first % now.w << " y " << first / now.w;
}

}  // namespace zix::testing
