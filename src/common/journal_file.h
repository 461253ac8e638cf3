// A run's journal on disk: records appended as the run goes, each on a line of its own with a
// check sum, so that a run cut off at any byte reads back up to its last whole record.
#pragma once

#include "common/errors.h"

#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vestrel {

// One record: a kind (a word) and its fields, any bytes.
struct JournalRecord {
    std::string Kind;
    std::vector<std::string> Fields;

    bool operator==(const JournalRecord&) const = default;
};

// A journal read back: its whole records, and after each where it ends in the file.
struct JournalContents {
    std::vector<JournalRecord> Records;
    std::vector<std::uint64_t> Ends;
    // Where the journal's header ends: a journal of no record yet ends there.
    std::uint64_t HeaderEnd = 0;
};

// A file at a journal's place that is none of ours: "<path> is not a Vestrel journal; it is
// left in place", or one written by another version of the program.
class JournalError : public Error {
public:
    using Error::Error;
};

// Another run holds the journal: "<path> belongs to another run that is still going".
class JournalBusyError : public Error {
public:
    explicit JournalBusyError(const std::string& path)
        : Error(path + " belongs to another run that is still going") {}
};

// A journal has no size limit: it is read in blocks of this size, one record at a time.
inline constexpr std::size_t kJournalReadBlock = std::size_t(1) << 20;

// Called for each whole record with where it ends in the file.
using JournalRecordFn = std::function<void(const JournalRecord&, std::uint64_t)>;

// Reads the journal up to its last whole record, handing each to `each` as it is read: a record
// cut off by the end of the file, or one whose check sum fails, ends it. An empty file is a
// journal of no record. Returns where the header ends (0 when there is no whole header). Throws
// JournalError when the file is not a journal of this version, FileOpenError when it cannot be
// read.
std::uint64_t ForEachJournalRecord(const std::string& path, const JournalRecordFn& each);

// The same, every record held at once.
JournalContents ReadJournal(const std::string& path);

// A journal held open for writing: its lock is held while the object lives, so no two runs
// ever write one journal.
class JournalFile {
public:
    // How long written records may wait before they are synced to the disk.
    static constexpr std::chrono::seconds kSyncEvery{2};

    // Opens the journal at `path`, making it when missing. Throws JournalBusyError when another
    // run holds it, FileCreateError when it cannot be made.
    explicit JournalFile(std::string path);
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    const std::string& Path() const { return path_; }
    // The bytes in the file now.
    std::uint64_t Size() const;
    // Starts the journal afresh: what the file held is gone, the header is written.
    void Begin();
    // Cuts what follows the first `bytes` off (a resumed run goes on from its last finished
    // step); later records follow there.
    void Truncate(std::uint64_t bytes);

    // Adds a record; it reaches the file at the next Flush.
    void Add(const JournalRecord& record);
    // Writes what was added; syncs to the disk when the last sync is kSyncEvery old.
    void Flush();
    // Writes what was added and syncs it now.
    void Sync();
    // The run ended as it should: the file is deleted and nothing more is written.
    void Remove();

    // Whether a write failed: from then on nothing more is written, so the journal keeps its
    // whole records up to there.
    bool Broken() const { return !problem_.empty(); }
    // "cannot write the journal <path>: No space left on device"; empty while none failed.
    const std::string& Problem() const { return problem_; }
    // Told once, when the first write fails.
    void OnProblem(std::function<void(const std::string&)> told) { told_ = std::move(told); }

private:
    void Fail(int error);

    std::string path_;
    int fd_ = -1;
    std::string pending_;
    std::string problem_;
    std::function<void(const std::string&)> told_;
    std::chrono::steady_clock::time_point lastSync_;
    bool removed_ = false;
};

// A number of a record's field, as the journal writes it (decimal, nothing around it); false
// for any other text.
template <class Number> bool ReadJournalNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The same for a count or an index; npos for any other text.
inline std::size_t JournalNumber(std::string_view text) {
    std::size_t value = 0;
    return ReadJournalNumber(text, value) ? value : std::string::npos;
}

// The CRC-32 of the bytes, as each record carries it.
std::uint32_t JournalCheckSum(std::string_view bytes);

// How a record is written: "<crc32 in hex> <kind>\t<field>\t<field>...\n", in each field a
// backslash, tab, LF and CR escaped as \\, \t, \n and \r.
std::string EncodeJournalRecord(const JournalRecord& record);

} // namespace vestrel
