/*
 * Turns any text into a field without raw tabs, LFs or CRs, and back, so that it can sit between
 * tabs on one line. The two functions undo each other through the same four escapes and share no
 * state.
 */
#include "common/field_escape.h"

namespace vestrel {

std::string EscapeField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Most fields hold nothing to escape: the runs between escapes are copied whole.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* escape = c == '\\'   ? "\\\\"
                             : c == '\t' ? "\\t"
                             : c == '\n' ? "\\n"
                             : c == '\r' ? "\\r"
                                         : nullptr;
        if (escape != nullptr) {
            // The plain run goes out before its escape. For "ab", a tab and "c", the run "ab" is
            // copied at i = 2, then the two characters of the escape, and the next run starts at
            // 3.
            out.append(text.substr(run, i - run));
            out.append(escape, 2);
            run = i + 1;
        }
    }
    out.append(text.substr(run));
    return out;
}

bool UnescapeField(std::string_view field, std::string& out) {
    out.clear();
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // A backslash at the very end escapes nothing, so the field was cut or is foreign.
        if (++i == field.size()) {
            return false;
        }
        switch (field[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace vestrel
