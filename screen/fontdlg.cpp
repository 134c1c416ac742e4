// The font dialog, the font request text and the main-font preset.
#include "screen/fontdlg.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/dlgparts.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

namespace {

constexpr std::string_view kSample = "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvXxYyZz";

// Metrics of the font selected now (xwin op 33).
void takeMetrics() {
    int x[1] = {0}, y[1] = {0};
    int op = 33;
    xwin(x, y, 0, op, "", 0, 0, 0);
}

std::string faceName(int index) {
    // Faces are numbered from 1; 0 or a number beyond the list gives an empty name.
    if (index < 1 || index > static_cast<int>(xwstate.faces.size())) return std::string();
    return xwstate.faces[static_cast<size_t>(index - 1)];
}

void selectFace(const std::string& face, int height, int width) {
    fontspec(face, static_cast<int>(face.size()), height, width);
    // Taken straight after the request, so that later layout measures the new font and not the one
    // before.
    takeMetrics();
}

// The text of a sunken box control, cleared first.
void boxText(int n, const std::string& text) {
    // One pixel inside the rectangle, which leaves the sunken border standing.
    fillrect(ctltab.x1[n] + 1, ctltab.y1[n] + 1, ctltab.x2[n] - 1, ctltab.y2[n] - 1, role(kBodyBack), role(kBodyBack));
    drawText(90, ctltab.x1[n] + 5, ctltab.y1[n] + 3, text, role(kBodyFore), 0);
}

}  // namespace

// Face Mono with height 20 and width 8 gives t'Mono'h20w8be, with width 0 t'Mono'h20, and with
// height 0 and width 8 t'Mono'w8be. The length is held between 0 and the size of face.
std::string fontRequest(std::string_view face, int length, int height, int width) {
    std::string f(face.substr(0, static_cast<size_t>(std::clamp(length, 0, static_cast<int>(face.size())))));
    std::string text = "t'" + f + "'";
    if (height > 0) {
        text += "h" + std::to_string(height);
        if (width > 0) text += "w" + std::to_string(width) + "be";
    } else {
        text += "w" + std::to_string(width) + "be";
    }
    return text;
}

// Sends the request without taking metrics; selectFace does both.
void fontspec(std::string_view face, int length, int height, int width) {
    const std::string request = fontRequest(face, length, height, width);
    int x[1] = {0}, y[1] = {0};
    int op = 32;
    xwin(x, y, 0, op, request, static_cast<int>(request.size()), 0, 0);
}

void presetMainFont() {
    const std::string face = platform::trimmed(xwstate.mainface);
    selectFace(face, xwstate.mainh, xwstate.mainw);
}

void drawFontSample(int x1, int y1, int x2, int y2) {
    sunkbox(x1, y1, x2, y2, 1, 1);
    // Letters are dropped from the end until the text fits with 3 pixels free on each side: a box
    // 200 wide takes at most 194.
    std::string text(kSample);
    while (!text.empty() && textWidth(text) > x2 - x1 - 6) text.pop_back();
    const int y = (y1 + y2) / 2 - static_cast<int>(fontmet.charh / 2);
    drawText(90, x1 + 3, y, text, role(kBodyFore), 0);
}

std::string fontLine(int height, int width, std::string_view face) {
    // Two fields of three characters, then the face with no blank between: 20, 8 and Mono give "
    // 20  8Mono".
    return platform::formatText("(2i3,a)", {height, width, platform::trimmed(face)});
}

bool writeMainFontLine(const std::string& path, int height, int width, std::string_view face) {
    std::vector<std::string> lines;
    // A file that cannot be read is left as it is.
    if (!platform::readTextLines(path, lines)) return false;
    // The main font belongs on the fifth line, so a shorter file is filled up with empty lines
    // first; a file of two lines ends up with six.
    if (lines.size() < 4) lines.resize(4);
    const std::string main = fontLine(height, width, face);
    if (lines.size() < 5)
        lines.push_back(main);
    else
        lines[4] = main;
    // The sixth line is added only when missing; one already there is kept. An empty second face
    // is written as "*".
    if (lines.size() < 6) lines.push_back(fontLine(xwstate.sech, xwstate.secw, xwstate.secface.empty() ? "*" : xwstate.secface));
    return platform::replaceTextFile(path, lines) == 0;
}

void fontdlg(int x1, int y1, int x2, int y2) {
    if (!windowOpen()) return;
    runScreen([&] {
        int height = static_cast<int>(fontmet.charh);
        int width = static_cast<int>(fontmet.charw);
        // The sizes at entry draw the dialog's own captions throughout and come back on Cancel.
        const int entryHeight = height, entryWidth = width;
        const int faces = static_cast<int>(xwstate.faces.size());
        int face = xwstate.faceUse;

        // The level covers and saves the whole window, although the frame takes only the given
        // rectangle.
        DialogLevel level(0, 0, grfgeom.width, grfgeom.height);
        const int L = level.level();
        const int lh = ctltab.lineh;
        int n = 0;
        ctltab.defctl[L] = 0;
        dlgframe(x1, y1, x2, y2, " Define Window Fonts ...", 24, 0, n);
        const int b = dlglev.border[L];
        const int left = dlglev.ix1[L] + 10;
        const int labelWidth = std::max(textWidth("Font:"), textWidth("Width:"));
        // Both boxes start after the wider of the two labels, so they line up.
        const int boxLeft = left + labelWidth + 10;

        // The face in use and its arrows.
        int y = dlglev.iy1[L] + lh;
        drawText(90, left, y + 3, "Font:", role(kBodyFore), 0);
        const int faceBoxRight = boxLeft + 19 * textWidth("A") + 10;
        // Registered inactive: evwait passes over it, and boxText finds its rectangle by the
        // number.
        addControl(n, boxLeft, y, faceBoxRight, y + lh, 0, 0, 0, 0);
        const int faceBox = n;
        sunkbox(boxLeft, y, faceBoxRight, y + lh, 1, 1);
        boxText(faceBox, faceName(face));
        arrowbtn(faceBoxRight + 6, y, faceBoxRight + 6 + lh, y + lh, 3, n + 1);
        arrowbtn(faceBoxRight + 8 + lh, y, faceBoxRight + 8 + 2 * lh, y + lh, 4, n + 2);
        // The arrow buttons are given their numbers as n + 1 and n + 2, so the counter has to be
        // moved on by hand.
        n += 2;

        // The working width and its arrows.
        y += 2 * lh;
        drawText(90, left, y + 3, "Width:", role(kBodyFore), 0);
        const int widthBoxRight = boxLeft + 3 * textWidth("0") + 12;
        addControl(n, boxLeft, y, widthBoxRight, y + lh, 0, 0, 0, 0);
        const int widthBox = n;
        sunkbox(boxLeft, y, widthBoxRight, y + lh, 1, 1);
        boxText(widthBox, platform::formatText("(i3)", {width}));
        arrowbtn(widthBoxRight + 6, y, widthBoxRight + 6 + lh, y + lh, 3, n + 1);
        arrowbtn(widthBoxRight + 8 + lh, y, widthBoxRight + 8 + 2 * lh, y + lh, 4, n + 2);
        n += 2;

        // The sample in the font in use.
        y += 2 * lh;
        const int sx1 = static_cast<int>(x1 + b + 1.5 * lh), sx2 = static_cast<int>(x2 - b - 1.5 * lh);
        const int sy1 = y, sy2 = static_cast<int>(y + 3.5 * lh);
        drawFontSample(sx1, sy1, sx2, sy2);

        buttonRow({"   OK", " Cancel", "Default"}, 1, n);
        // Set after the last button, because evwait looks for controls only up to this number.
        dlglev.last[L] = n;

        // The chosen face in the working sizes shown in the sample; the
        // dialog's own captions keep the entry font.
        auto showChoice = [&] {
            selectFace(faceName(face), height, width);
            drawFontSample(sx1, sy1, sx2, sy2);
            selectFace(faceName(xwstate.faceUse), entryHeight, entryWidth);
        };

        int x = 0, yy = 0, k = 0;
        // The codes follow the order of drawing: 3 and 4 are the face arrows, 6 and 7 the width
        // arrows, 8 to 10 the buttons OK, Cancel and Default.
        for (;;) {
            evwait(x, yy, k);
            // Leaving by a navigation key needs no undoing: showChoice has already gone back to
            // the entry font, and nothing is stored before OK or Default.
            if (k < -99) break;
            if (k == -1) continue;
            // Takes in a click beside the controls (0), control 1 and the remaining negative
            // codes.
            if (k <= 1) {
                refuseBeep();
                continue;
            }
            if (k == 3 || k == 4) {
                if (faces < 1) continue;
                // Stops at either end of the list instead of wrapping round; from 0, no face, both
                // arrows lead to face 1.
                face = std::clamp(k == 3 ? face - 1 : face + 1, 1, faces);
                boxText(faceBox, faceName(face));
                showChoice();
            } else if (k == 6 || k == 7) {
                // Sizes that the request text and the font line can carry.
                width = std::clamp(k == 6 ? width + 1 : width - 1, kMinFontWidth, kMaxFontWidth);
                // The height follows the width and is cut to a whole number: width 9 gives 22. An
                // arrow pressed at a width limit still sets it anew.
                height = static_cast<int>(width * 2.5);
                boxText(widthBox, platform::formatText("(i3)", {width}));
                showChoice();
            } else if (k == 8) {
                // With no face picked, the one in use stays and only the sizes change.
                if (face >= 1) xwstate.faceUse = face;
                const std::string chosen = faceName(xwstate.faceUse);
                selectFace(chosen, height, width);
                ctltab.defctl[L] = 0;
                // The choice is stored for this run before the file is written, so it holds
                // whatever the write returns.
                xwstate.mainface = chosen;
                xwstate.mainh = height;
                xwstate.mainw = width;
                writeMainFontLine(configFilePath(), height, width, chosen);
                break;
            } else if (k == 9) {
                ctltab.defctl[L] = 0;
                selectFace(faceName(xwstate.faceUse), entryHeight, entryWidth);
                break;
            } else if (k == 10) {
                // Goes back to the default face and sizes at once, without using the choice shown;
                // the configuration file is not written here.
                xwstate.faceUse = xwstate.faceDef;
                xwstate.mainface = faceName(xwstate.faceDef);
                xwstate.mainh = xwstate.defh;
                xwstate.mainw = xwstate.defw;
                selectFace(xwstate.mainface, xwstate.defh, xwstate.defw);
                break;
            } else {
                refuseBeep();
            }
        }
    });
}

}  // namespace zix::screen
