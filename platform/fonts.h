// Installed fonts: listing, matching, measuring and drawing text.
//
// Faces are found through fontconfig and rendered by FreeType as one-bit
// glyphs, so text pixels are the same on every run. A request text selects
// a font: t'face' the face name, hN the cell height in pixels, wN the
// average character width in pixels, nN the N-th font of the installed list;
// other letters are accepted and ignored. The faces "Arial", "Courier" and
// "Times New Roman" resolve to their metric-compatible free faces.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zix::platform {

class Canvas;

struct FontMetrics {
    int ascent = 12;
    int fixedw = 0;   // fixed pixel width, 0 for a proportional face
    int height = 15;
    int avgw = 7;
    int type = 0;     // 1 proportional, 0 fixed
    std::string face;
};

class FontSystem {
public:
    FontSystem();
    ~FontSystem();
    FontSystem(const FontSystem&) = delete;
    FontSystem& operator=(const FontSystem&) = delete;

    // Builds the list of installed fonts; returns their number, negative on failure.
    int listFonts();
    int count() const;
    // Face name of font i (1-based) of the list.
    std::string faceOf(int i) const;
    // Selects a font by request text; false when nothing could be loaded
    // (the previous font stays).
    bool select(std::string_view request);
    FontMetrics metrics() const;
    int textWidth(std::string_view text) const;
    // Draws text with its top left at (x, y) in the canvas's current colour.
    void draw(Canvas& canvas, int x, int y, std::string_view text) const;

    // Maps a requested face to the face that is installed for it.
    static std::string resolveFace(std::string_view face);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zix::platform
