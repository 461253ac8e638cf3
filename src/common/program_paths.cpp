/*
 * Builds paths as text alone, without touching the disk. A list path given through UseEngineList
 * or UseExclusionList wins; otherwise the list lies in the data folder, which falls back to the
 * program folder. An empty string means "not given" throughout, so passing one to either setter
 * brings the default back.
 */
#include "common/program_paths.h"

#include <utility>

namespace vestrel {

std::string AddTrailingBackslash(const std::string& path) {
    if (path.empty() || path.back() == kPathSeparator) {
        return path;
    }
    return path + kPathSeparator;
}

std::string FileNamePart(const std::string& path) {
    const size_t sep = path.rfind(kPathSeparator);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string ChangeFileExtension(const std::string& path, const std::string& extension) {
    const size_t sep = path.rfind(kPathSeparator);
    const size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    const size_t dot = path.rfind('.');
    // A dot before the file name belongs to a folder: "/opt/v1.2/tool" with ".lst" gives
    // "/opt/v1.2/tool.lst", not "/opt/v1.lst".
    if (dot == std::string::npos || dot < nameStart) {
        return path + extension;
    }
    return path.substr(0, dot) + extension;
}

ProgramPaths::ProgramPaths(std::string programFile) : programFile_(std::move(programFile)) {}

ProgramPaths::ProgramPaths(std::string programFile, std::string dataFolder)
    : programFile_(std::move(programFile)), dataFolder_(std::move(dataFolder)) {}

std::string ProgramPaths::DataFolder() const {
    return dataFolder_.empty() ? Folder() : dataFolder_;
}

std::string ProgramPaths::Folder() const {
    const size_t sep = programFile_.rfind(kPathSeparator);
    if (sep == std::string::npos) {
        return ".";
    }
    // For "/tool" the text before the separator is empty, so the root itself is returned.
    return sep == 0 ? std::string(1, kPathSeparator) : programFile_.substr(0, sep);
}

std::string ProgramPaths::EngineListPath() const {
    if (!engineList_.empty()) {
        return engineList_;
    }
    // Program "/opt/tool" with data folder "/data" gives "/data/tool.lst": the name follows the
    // program, the folder does not.
    const std::string beside = ChangeFileExtension(programFile_, ".lst");
    if (dataFolder_.empty()) {
        return beside;
    }
    return AddTrailingBackslash(dataFolder_) + FileNamePart(beside);
}

std::string ProgramPaths::EditorEngineListPath() const {
    if (!engineList_.empty()) {
        return engineList_;
    }
    return AddTrailingBackslash(DataFolder()) + "Vestrel.lst";
}

std::string ProgramPaths::ExclusionPath() const {
    if (!exclusionList_.empty()) {
        return exclusionList_;
    }
    return AddTrailingBackslash(DataFolder()) + "exclude.lst";
}

std::string ProgramPaths::CacheFolder() const {
    return AddTrailingBackslash(DataFolder()) + "cache";
}

std::string ProgramPaths::HelpPath() const {
    // The data folder plays no part here: the guide stays beside the program.
    return ChangeFileExtension(programFile_, ".html");
}

void ProgramPaths::UseEngineList(std::string path) {
    engineList_ = std::move(path);
}

void ProgramPaths::UseExclusionList(std::string path) {
    exclusionList_ = std::move(path);
}

} // namespace vestrel
