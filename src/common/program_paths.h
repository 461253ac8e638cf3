// Where Vestrel's files live: everything is found relative to the program file, except that
// the lists and the cache may live in a data folder of the user's (see data_folder.h).
#pragma once

#include <string>

namespace vestrel {

inline constexpr char kPathSeparator = '/';

// Appends the path separator unless the path ends in one; an empty path stays empty.
std::string AddTrailingBackslash(const std::string& path);

// The path with the extension of its file name replaced (or appended when it has none).
std::string ChangeFileExtension(const std::string& path, const std::string& extension);

// The file name part of a path: the text after its last separator.
std::string FileNamePart(const std::string& path);

class ProgramPaths {
public:
    explicit ProgramPaths(std::string programFile);
    // The engine list, exclusion list and cache in `dataFolder` (empty: the program folder).
    ProgramPaths(std::string programFile, std::string dataFolder);

    const std::string& ProgramFile() const { return programFile_; }
    // The folder that holds the program file, without a trailing separator.
    std::string Folder() const;
    // The folder of the lists and the cache: the program folder unless another was given.
    std::string DataFolder() const;
    // The engine list as the window and the search run name it: the program path with ".lst".
    std::string EngineListPath() const;
    // The engine list as the engine editor names it: "Vestrel.lst" in the program folder.
    std::string EditorEngineListPath() const;
    std::string ExclusionPath() const;
    std::string CacheFolder() const;
    // The user guide: the program path with ".html".
    std::string HelpPath() const;

    // Lists kept elsewhere than the program folder (the command line's --engines and
    // --exclude): every reader and writer of that list then uses the path given.
    void UseEngineList(std::string path);
    void UseExclusionList(std::string path);

private:
    std::string programFile_;
    std::string dataFolder_;
    std::string engineList_;    // empty: the program folder's
    std::string exclusionList_; // empty: the program folder's
};

} // namespace vestrel
