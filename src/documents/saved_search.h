// The saved-search file (".vsrk"): a search's inputs and its result rows as plain lines.
#pragma once

#include "common/result_row.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

// What a saved search holds, apart from the window that shows it.
struct SearchDocument {
    std::string Keywords;   // line 1: the typed phrase
    std::string PhraseFile; // line 2: the phrase file name
    bool Single = true;     // line 3: single-phrase mode; false is multiple-file mode
    // line 4: "Search Whole Phrase"; either box ticked when saving, both boxes on opening
    bool Whole = false;
    bool AutoVerify = false; // line 5: "Auto Verify Links"
    std::vector<ResultRow> Rows;

    bool operator==(const SearchDocument&) const = default;
};

// The header lines in front of the rows.
inline constexpr int kSearchFileHeaderLines = 6;

// A saved search has no size limit: every file a search writes opens again. The reader takes
// the file in blocks of this size, so only the rows and the line being read are held, never
// the whole file.
inline constexpr size_t kSearchFileReadBlock = size_t(1) << 20;

// The row as one line. Plainly caption@phrase@url@status, nothing escaped; a row whose caption
// or phrase holds "@" (or whose plain line would read back as another row) is marked instead:
// caption, phrase and status with "%" and "@" written "%25" and "%40", the address as it is, and
// a fifth field "%" at the end (caption%40x@phrase@url@status@%).
std::string FormatSavedRow(const ResultRow& row);

// The row a non-empty row line holds, with image 0; nullopt when it has fewer than four fields.
// A marked line (five fields or more, the last "%") is read back exactly. Plain lines with more
// than four fields come from an "@" inside the phrase or the address: the first field is the
// caption, the last the status, and the address starts at the first field after the phrase's
// first one that begins with a scheme ("http:", "HTTPS:", ...). A trailing "@" stands for an
// empty status.
std::optional<ResultRow> ParseSavedRow(std::string_view line);

// Every line of the file: the six header lines, then one line per row.
std::vector<std::string> SearchFileLines(const SearchDocument& document);

// Writes the file through the atomic line writer: on failure (FileCreateError) an earlier
// file of that name stays as it was. Keywords or a phrase file name holding a line break are
// refused (Error, kPhraseLineBreak) before anything is written.
void WriteSearchFile(const std::string& path, const SearchDocument& document);
// The same with `header`'s lines and the rows given (the header's own rows are not written):
// each line goes to the file as it is made, so no copy of the rows or of the file is held.
void WriteSearchFile(const std::string& path, const SearchDocument& header,
                     const std::vector<ResultRow>& rows);

// What opening read, also when it stopped early. The window applies the header values that
// were read (keywords from 1 line on, phrase file from 2, mode from 3, whole from 4, auto
// verify from 5) and every row, and then reports ErrorMessage when it is set.
struct SearchFileReading {
    SearchDocument Document;
    int HeaderLinesRead = 0;  // 0..6; fewer than 5 only when the file stopped short
    std::string ErrorMessage; // empty when the whole file was read

    bool Failed() const { return !ErrorMessage.empty(); }
    // Throws vestrel::Error with the message when reading stopped early.
    void ThrowIfFailed() const;
};

// Reads the lines of a saved search; `path` only names the file in the error text.
// Never throws: a short header or a short row line ends the reading with ErrorMessage set, the
// values and whole rows before it kept and no row begun for the bad line.
SearchFileReading ParseSearchFileLines(const std::vector<std::string>& lines,
                                       const std::string& path);

// Reads the file (CR, LF or CR LF end a line), in time and memory linear in its rows. Throws
// FileOpenError when it cannot be read; everything else is reported in the result as for
// ParseSearchFileLines.
SearchFileReading ReadSearchFile(const std::string& path);

} // namespace vestrel
