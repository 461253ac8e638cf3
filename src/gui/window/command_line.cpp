/*
 * Recognises an engine import file by its name alone, without opening it; a name without a dot is
 * not one.
 */
#include "gui/window/command_line.h"

#include "common/ascii.h"
#include "common/program_paths.h"

namespace vestrel {

bool IsEngineImportArgument(const std::string& argument) {
    const std::string name = FileNamePart(argument);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    // The dot is kept, so "pack.old.vsri" is compared as ".VSRI".
    return AsciiUpper(name.substr(dot)) == ".VSRI";
}

} // namespace vestrel
