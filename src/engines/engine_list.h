// The engine list file: one engine per line, "Title,BeforeTerm,AfterTerm" ("@" for empty).
#pragma once

#include "common/run_port.h"
#include "common/search_engine.h"

#include <string>
#include <vector>

namespace vestrel {

// The engine line's written form.
std::string EngineLine(const SearchEngine& engine);

// The engines of the file's lines that give at least one field, in file order; missing fields
// read as empty, and an AfterTerm of exactly "@" reads as empty. Throws FileOpenError.
std::vector<SearchEngine> ReadEngineList(const std::string& path);

// The picker's entries: the first field of every line that gives one. Throws FileOpenError.
std::vector<std::string> LoadEngineList(const std::string& path);

// Merges the import file's lines into the engine list (whole lines, letter case ignored), then
// writes the list back, holding the list's lock from the read to the write. A missing engine
// list counts as empty; one that cannot be read is an error.
void ImportEngines(RunPort& port, const std::string& listPath, const std::string& importPath);

// The editor's rows: every line of three or more fields, AfterTerm as written ("@" kept).
std::vector<SearchEngine> LoadEngines(const std::string& path);
// Writes the editor's rows, three fields each, replacing the file.
void SaveEngines(const std::string& path, const std::vector<SearchEngine>& rows);

} // namespace vestrel
