// The exclusion file's own operations: what the editor and the Exclude command read and write.
#pragma once

#include "common/errors.h"
#include "common/line_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vestrel {

// A guard against hostile input (a list handed over from elsewhere, read for every link), far
// above any list a person keeps: no reader takes an exclusion file larger than this, a larger
// one fails with ExclusionListTooLarge before it is read.
inline constexpr size_t kExclusionListMegabytes = 64;
inline constexpr uint64_t kExclusionListLimit = uint64_t(kExclusionListMegabytes) << 20;
inline constexpr SizeLimit kExclusionListSizeLimit{"exclusion list", kExclusionListMegabytes};

// "The exclusion list <path> is larger than 64 MB".
FileTooLargeError ExclusionListTooLarge(const std::string& path);

// Every line of the file, empty lines included. Throws FileOpenError, or FileTooLargeError for
// a file over the limit.
std::vector<std::string> LoadExclusions(const std::string& path);

// An entry holding a line break would become two entries.
inline constexpr const char* kEntryLineBreak = "An exclusion entry cannot hold a line break";

// Replaces the file with the entries, one per line, without taking the list's lock (the editor
// saves through WriteIfUnchanged). Throws FileCreateError.
void SaveExclusions(const std::string& path, const std::vector<std::string>& entries);

// Adds the entry as the file's last line, as it stands, holding the list's lock from the read to
// the write. The file must exist already: a missing one throws FileOpenError and nothing is
// created; one over the limit throws FileTooLargeError and is left alone. Throws
// FileCreateError when it cannot be written, ListBusyError when another writer keeps the lock,
// and Error (kEntryLineBreak) for an entry holding a CR or LF.
void AppendExclusion(const std::string& path, const std::string& entry);

} // namespace vestrel
