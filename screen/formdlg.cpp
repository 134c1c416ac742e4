// The form dialog: a word-wrapped message over labelled text fields and a
// row of buttons.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "platform/text.h"
#include "screen/boxparts.h"
#include "screen/calls.h"
#include "screen/dlglevel.h"
#include "screen/dlgparts.h"
#include "screen/screen.h"
#include "screen/textfield.h"
#include "screen/xwstate.h"

namespace zix::screen {

namespace {

// Negative events are typed keys: getevt hands a key on as minus its code, so Tab (9) arrives as
// -9 and special key 1002 as -1002.
constexpr int kEventTab = -9;
constexpr int kEventEnter = -13;
constexpr int kEventDown = -1002;
constexpr int kEventUp = -1008;
// Two letters are added to a field's width later, so 78 keeps the box within the 80 characters of
// the edit copy.
constexpr int kMaxFieldWidth = 78;
constexpr int kEditLength = 80;

// A field of the form: its box, its label and how it takes input.
struct FormField {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int kind = 0;  // 0 shown only, 1 numeric, 2 any text
    // Number addControl gave this field, needed by focmark. Field i gets number i + 2.
    int control = 0;
};

// Fields of any other kind are drawn but skipped by Tab, the arrows and clicks.
bool editable(const FormField& f) { return f.kind == 1 || f.kind == 2; }

// Keys a numeric field takes besides the special keys.
bool numericKey(int k) {
    // Special keys and backspace pass first, because they edit or move and have no character to
    // test.
    if (k <= -1000 || k == kEventBackspace) return true;
    // The event is minus the character code: -55 becomes 55, which is '7' and is accepted, while
    // -65 becomes 'A' and is refused.
    const int c = -k;
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ' ';
}

// A negative length gives an empty string and a length beyond the text gives the whole text, so
// callers can pass declared lengths unchecked.
std::string head(std::string_view text, int len) {
    return std::string(text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(std::max(len, 0)))));
}

}  // namespace

// Lays the form out twice with the same arithmetic, first to find its height, then to draw it, and
// then loops on evwait until a key or button ends it. The result is 1 to 4 for the buttons in
// order (Enter counts as 1), -12 for key 12 and -1 when no field is editable. Edited text goes
// back into `values` whenever the focus leaves a field.
void formdlg(int x1, int y1, int x2, std::string_view title, int titlelen, std::string_view message, int msglen,
             int layout, int mode, int count, std::span<const int> widths, std::span<const std::string> labels,
             int labellen, std::span<std::string> values, int valuelen, std::span<const int> kinds, int buttons,
             int& result) {
    // The shortest of the four spans limits the count, since each is indexed by the same field
    // number below.
    count = std::clamp(count, 0, static_cast<int>(std::min({widths.size(), labels.size(), values.size(), kinds.size()})));
    std::vector<FormField> fields(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) fields[static_cast<size_t>(i)].kind = kinds[static_cast<size_t>(i)];
    // At least one editable field must exist: the focus starts there, and the search in `step`
    // would not end without one.
    const auto firstEditable = std::find_if(fields.begin(), fields.end(), editable);
    if (firstEditable == fields.end()) {
        result = -1;  // nothing to edit
        return;
    }
    // Without a window the caller's result is left untouched.
    if (!windowOpen()) return;
    buttons = std::clamp(buttons, 2, 4);
    runScreen([&] {
        // The dialog opens one level above the current one, so border and title height are read
        // for that level before the frame is drawn.
        const int L = std::min(dlglev.level + 1, kMaxLevels);
        const int b = dlglev.border[L], T = dlglev.titleh[L], lh = ctltab.lineh;
        const int innerWidth = x2 - x1 - 2 * b;
        const int charw = static_cast<int>(fontmet.charw);
        const double charh = fontmet.charh;

        // The message, wrapped to the inner width less two characters.
        const auto lines = wrapMessage(head(message, msglen), innerWidth - 2 * charw, 400, 40);
        // The sign of the layout is ignored, the tens digit adds columns and the units digit
        // places the fields. For example 12 gives 2 columns with centred fields (place 2).
        const int code = std::abs(layout);
        const int columns = (code / 10) % 10 + 1, place = code % 10;
        // Rounded up, so 5 fields in 2 columns take 3 rows, the last one half filled.
        const int rows = (count + columns - 1) / columns;
        std::vector<std::string> label(static_cast<size_t>(count));
        int widest = 0;
        for (int i = 0; i < count; ++i) {
            label[static_cast<size_t>(i)] = platform::trimmed(head(labels[static_cast<size_t>(i)], labellen));
            widest = std::max(widest, textWidth(label[static_cast<size_t>(i)]));
        }
        // Tells whether a row needs an extra line above its fields. Only mode 2 writes labels
        // there, and a row whose labels are all blank saves the space.
        auto labelLine = [&](int row) {
            if (mode != 2) return false;
            for (int c = 0; c < columns; ++c) {
                const int i = row * columns + c;
                if (i < count && !label[static_cast<size_t>(i)].empty()) return true;
            }
            return false;
        };
        int height = 2 * b + T + static_cast<int>(1.4 * charh * static_cast<double>(lines.size())) + lh / 2;
        // Must match the steps of the drawing loop below. With a line height of 20 a row takes 30
        // pixels, or 50 with labels above it.
        for (int r = 0; r < rows; ++r) height += static_cast<int>(1.5 * lh) + (labelLine(r) ? lh : 0);
        height += 3 * lh;
        const int y2 = y1 + height;

        DialogLevel level(0, 0, grfgeom.width, grfgeom.height);
        // Holds the number of the last control added. The event numbers below rely on the frame
        // taking number 1, the fields 2 to count + 1 and the buttons following.
        int n = 0;
        dlgframe(x1, y1, x2, y2, title, titlelen, 0, n);
        int y = dlglev.iy1[L] + lh / 2;
        for (const auto& line : lines) {
            drawText(90, x1 + b + charw, y, line, role(kBodyFore), 0);
            y += static_cast<int>(1.4 * charh);
        }
        y += lh / 2;

        // The fields, row by row, `columns` to a row.
        const int columnWidth = innerWidth / columns;
        const int letter = textWidth("A");
        for (int r = 0; r < rows; ++r) {
            const int top = y + (labelLine(r) ? lh : 0);
            for (int c = 0; c < columns; ++c) {
                const int i = r * columns + c;
                if (i >= count) break;
                FormField& f = fields[static_cast<size_t>(i)];
                const int left = x1 + b + c * columnWidth;
                // A width of 10 makes a box of 12 letters "A". The column width less one line
                // height limits it further, which keeps a gap between columns.
                const int width = std::min(std::clamp(widths[static_cast<size_t>(i)], 1, kMaxFieldWidth) + 2,
                                           kEditLength) * letter;
                const int boxWidth = std::min(width, columnWidth - lh);
                int fx = left + lh / 2;
                // Starts the fields past the widest label, so that they line up when labels stand
                // at the left.
                if (place == 1 && mode == 1) fx = left + lh / 2 + widest + charw;
                if (place == 2) fx = left + (columnWidth - boxWidth) / 2;
                if (place == 3) fx = left + columnWidth - lh - boxWidth;
                // A box that is centred or set to the right may not start before the column's
                // margin.
                fx = std::max(fx, left + lh / 2);
                f.x1 = fx;
                f.x2 = std::min(fx + boxWidth, x2 - b - 2);
                f.y1 = top;
                f.y2 = top + lh;
                const std::string& text = label[static_cast<size_t>(i)];
                if (!text.empty()) {
                    if (mode == 2)
                        drawText(90, f.x1, top - lh + 3, text, role(kBodyFore), 0);
                    else
                        drawText(90, std::max(left + lh / 2, f.x1 - charw - textWidth(text)), top + 3, text,
                                 role(kBodyFore), 0);
                }
                // Fields that are only shown get a control too, which keeps field i at number i +
                // 2.
                addControl(n, f.x1, f.y1, f.x2, f.y2, editable(f) ? 1 : 0, 0, 0, editable(f) ? 1 : 0, text);
                f.control = n;
                sunkbox(f.x1, f.y1, f.x2, f.y2, 1, 1);
                drawText(90, f.x1 + 3, f.y1 + 3, platform::trimmed(head(values[static_cast<size_t>(i)], valuelen)),
                         role(kBodyFore), 0);
            }
            y = top + static_cast<int>(1.5 * lh);
        }
        const std::vector<std::string> all = {"OK", "Cancel", "Edit", "Browse"};
        buttonRow(std::vector<std::string>(all.begin(), all.begin() + buttons), 0, n);
        const int firstButton = count + 2;
        dlglev.last[L] = n;
        ctltab.defctl[L] = 2;

        // Copy of the values on entry, needed because leaving a field overwrites `values` long
        // before Cancel can be pressed.
        const std::vector<std::string> entry(values.begin(), values.begin() + count);
        // The focused field is edited on an 80-character copy.
        size_t cur = static_cast<size_t>(firstEditable - fields.begin());
        std::string edit;
        int first = 1, active = 0;
        const int maxlen = std::min(valuelen, kEditLength);
        // Makes field i current: loads its value into the blank-padded edit copy, scrolls back to
        // the first character and lets lineed draw it with key 0. The old field must be stored
        // first, since `edit` is overwritten.
        auto focus = [&](size_t i, int clickx) {
            cur = i;
            edit = head(values[i], valuelen);
            edit.resize(kEditLength, ' ');
            first = 1;
            const FormField& f = fields[i];
            focmark(f.control);
            lineed(f.x1 + 3, f.y1 + 3, f.x2 - f.x1 - 6, edit, kEditLength, first, maxlen, 0, clickx, active,
                   f.kind == 1 ? 1 : 0);
        };
        // A field left empty is stored as one blank, not as an empty string.
        auto storeBack = [&] {
            std::string text = platform::trimmed(edit.substr(0, static_cast<size_t>(maxlen)));
            values[cur] = text.empty() ? std::string(" ") : text;
        };
        // Position just past the drawn text, handed to `focus` as if the user had clicked there.
        auto textEnd = [&](size_t i) {
            return fields[i].x1 + 3 + textWidth(platform::trimmed(head(values[i], valuelen))) + 1;
        };
        auto step = [&](int direction) {
            size_t i = cur;
            // The cast of -1 relies on unsigned wrap-around: from field 0 of 3, 0 + 3 - 1 gives
            // field 2. A sole editable field finds itself again.
            do i = (i + fields.size() + static_cast<size_t>(direction)) % fields.size();
            while (!editable(fields[i]));
            return i;
        };
        focus(cur, textEnd(cur));

        int x = 0, yy = 0, k = 0;
        for (;;) {
            evwait(x, yy, k);
            if (k == -1) continue;
            if (k == 0) {
                refuseBeep();
                continue;
            }
            // Leaves without storing the field being edited; fields left earlier have already been
            // stored.
            if (k == -12) {
                result = -12;
                break;
            }
            if (k == kEventTab || k == kEventDown || k == kEventUp) {
                storeBack();
                const size_t next = step(k == kEventUp ? -1 : 1);
                focus(next, textEnd(next));
                continue;
            }
            if (k == kEventEnter) {
                storeBack();
                result = 1;
                break;
            }
            if (k < 0) {
                const FormField& f = fields[cur];
                // Refused characters are dropped silently and the focus stays.
                if (f.kind == 1 && !numericKey(k)) continue;
                lineed(f.x1 + 3, f.y1 + 3, f.x2 - f.x1 - 6, edit, kEditLength, first, maxlen, k, 0, active,
                       f.kind == 1 ? 1 : 0);
                continue;
            }
            // Turns the control number back into the field index. A click in another field moves
            // the focus there; a click in the current one goes to lineed with its x.
            if (k >= 2 && k <= count + 1) {
                const size_t i = static_cast<size_t>(k - 2);
                if (!editable(fields[i])) continue;
                if (i != cur) {
                    storeBack();
                    focus(i, x);
                } else if (x > fields[i].x1 && x < fields[i].x2) {
                    const FormField& f = fields[i];
                    lineed(f.x1 + 3, f.y1 + 3, f.x2 - f.x1 - 6, edit, kEditLength, first, maxlen, 0, x, active,
                           f.kind == 1 ? 1 : 0);
                }
                continue;
            }
            if (k >= firstButton && k < firstButton + buttons) {
                // Stored for every button, so Edit and Browse hand back the latest text too.
                // Cancel must restore the entry values after this step, or the last edit would
                // survive.
                storeBack();
                result = k - firstButton + 1;
                // Cancel hands the values back as they came.
                if (result == 2) std::copy(entry.begin(), entry.end(), values.begin());
                break;
            }
            refuseBeep();
        }
        // Every way out of the loop passes here, so no line field stays marked active after the
        // form.
        linefield.active = 0;
    });
}

}  // namespace zix::screen
