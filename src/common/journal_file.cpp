/*
 * Keeps a journal as text: a header line, then one checksummed record per line, appended as a run
 * goes on. EncodeJournalRecord and DecodeLine are the two halves of the line format, and reading
 * stops at the first line that does not decode. Each record is handed over with the offset just
 * past it, a length the file can be cut back to with Truncate. JournalFile holds a lock on the
 * file while it is open; Add gathers records in memory and Flush writes them. After a failure or
 * Remove, adding and writing do nothing.
 */
#include "common/journal_file.h"

#include "common/field_escape.h"
#include "common/readable_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace vestrel {
namespace {

constexpr std::string_view kMagic = "Vestrel journal ";
constexpr std::string_view kVersion = "1";

std::string HeaderLine() {
    return std::string(kMagic) + std::string(kVersion) + "\n";
}

} // namespace

std::uint32_t JournalCheckSum(std::string_view bytes) {
    uLong sum = crc32(0L, Z_NULL, 0);
    // zlib counts in uInt: a long field goes in parts.
    while (!bytes.empty()) {
        const auto part = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
        // Each part continues the sum of the one before, so the result does not depend on where
        // the text was split.
        sum = crc32(sum, reinterpret_cast<const Bytef*>(bytes.data()), part);
        bytes.remove_prefix(part);
    }
    return static_cast<std::uint32_t>(sum);
}

namespace {

// Capitals give -1 as well: the encoder writes lowercase digits only.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// One line without its LF; false when it is not a whole record of ours.
bool DecodeLine(std::string_view line, JournalRecord& record) {
    // Eight hex digits, a space and at least one byte of body make 10.
    if (line.size() < 10 || line[8] != ' ') {
        return false;
    }
    std::uint32_t written = 0;
    for (size_t i = 0; i < 8; ++i) {
        const int digit = HexValue(line[i]);
        if (digit < 0) {
            return false;
        }
        // Earlier digits move up four bits for each new one: a sum ending in "1f" adds 1, then 1
        // << 4 | 15 = 31.
        written = written << 4 | std::uint32_t(digit);
    }
    const std::string_view body = line.substr(9);
    // The sum covers the body still escaped, as the encoder took it, and is checked before
    // `record` is touched.
    if (JournalCheckSum(body) != written) {
        return false;
    }
    record.Kind.clear();
    record.Fields.clear();
    size_t start = 0;
    bool first = true;
    for (;;) {
        // The split comes before the unescaping: a tab inside a field is written as an escape, so
        // a raw one always separates. An empty last field is kept, since the text after the last
        // tab is still taken.
        const size_t tab = body.find('\t', start);
        const std::string_view part = body.substr(
            start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        std::string text;
        if (!UnescapeField(part, text)) {
            return false;
        }
        if (first) {
            record.Kind = std::move(text);
            first = false;
        } else {
            record.Fields.push_back(std::move(text));
        }
        if (tab == std::string_view::npos) {
            break;
        }
        start = tab + 1;
    }
    // On false `record` may be partly filled and must not be used.
    return !record.Kind.empty();
}

// Hands the file to `block` in blocks of kJournalReadBlock, as they are read.
template <class BlockFn> void ForEachBlock(const std::string& path, BlockFn&& block) {
    ReadableFile file(path);
    std::string buffer(kJournalReadBlock, '\0');
    for (;;) {
        const ssize_t n = ::read(file.Descriptor(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw FileOpenError(path);
        }
        // The view is good only during the call: the next read overwrites the buffer.
        if (n == 0 || !block(std::string_view(buffer.data(), size_t(n)))) {
            return;
        }
    }
}

} // namespace

std::string EncodeJournalRecord(const JournalRecord& record) {
    std::string body = EscapeField(record.Kind);
    for (const std::string& field : record.Fields) {
        body += '\t';
        body += EscapeField(field);
    }
    char sum[16];
    // Padding to eight digits keeps the body at index 9, where DecodeLine looks for it.
    std::snprintf(sum, sizeof sum, "%08x ", JournalCheckSum(body));
    return sum + body + "\n";
}

std::uint64_t ForEachJournalRecord(const std::string& path, const JournalRecordFn& each) {
    const JournalError notOurs(path + " is not a Vestrel journal; it is left in place");
    std::string line;     // the line being gathered across blocks
    std::uint64_t at = 0; // where `line` begins in the file
    std::uint64_t headerEnd = 0;
    bool header = true; // the line is the header
    bool ended = false; // a record that is not whole ended the journal
    // One record is reused for every line, so `each` must copy what it wants to keep.
    JournalRecord record;
    // The header, checked once the file ends or its line does: a header cut by the end of the
    // file is still ours, the run was cut as it began.
    const auto headerLine = [&](std::string_view text, bool whole) {
        // Compares only as many characters as both have, so a header cut to "Vest" still matches.
        if (text.substr(0, std::min(text.size(), kMagic.size())) !=
            kMagic.substr(0, std::min(text.size(), kMagic.size()))) {
            throw notOurs;
        }
        if (text.size() < kMagic.size()) {
            if (whole) {
                throw notOurs;
            }
            return;
        }
        const std::string_view version = text.substr(kMagic.size());
        // A whole line must carry exactly this version; a cut one may hold any leading part of it,
        // even none.
        if (whole ? version != kVersion : kVersion.substr(0, version.size()) != version) {
            throw JournalError(path + " is a journal of another version of Vestrel; it is left "
                                      "in place");
        }
    };
    ForEachBlock(path, [&](std::string_view block) {
        while (!block.empty()) {
            const size_t lf = block.find('\n');
            if (lf == std::string_view::npos) {
                line.append(block);
                // A header that can no longer be ours is refused without reading on.
                if (header && line.size() > kMagic.size() + kVersion.size()) {
                    // Passing true always throws here: the line is already longer than a valid
                    // header.
                    headerLine(line, true);
                }
                return true;
            }
            std::string_view text = block.substr(0, lf);
            if (!line.empty()) {
                line.append(text);
                text = line;
            }
            // The 1 is the LF. The header has 17 characters, so the first record begins at 18.
            const std::uint64_t end = at + text.size() + 1;
            if (header) {
                headerLine(text, true);
                header = false;
                headerEnd = end;
            } else if (DecodeLine(text, record)) {
                each(record, end);
            } else {
                // Nothing after a bad line is looked at, so the records handed over are an
                // unbroken run from the header on.
                ended = true;
                return false;
            }
            at = end;
            line.clear();
            block.remove_prefix(lf + 1);
        }
        return true;
    });
    // A cut header leaves headerEnd at 0, as an empty file does. A last record without its LF also
    // stays in `line` and is dropped.
    if (header && !ended && !line.empty()) {
        headerLine(line, false);
    }
    return headerEnd;
}

JournalContents ReadJournal(const std::string& path) {
    JournalContents contents;
    // Ends[i] is the offset just past Records[i]; the two grow together.
    contents.HeaderEnd =
        ForEachJournalRecord(path, [&](const JournalRecord& record, std::uint64_t end) {
            contents.Records.push_back(record);
            contents.Ends.push_back(end);
        });
    return contents;
}

JournalFile::JournalFile(std::string path) : path_(std::move(path)) {
    // The file is locked, then checked to be the one at the path: a run that removed it between
    // this open and the lock leaves a file nobody else would ever read.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // O_APPEND puts each write at the current end, so writing after a Truncate leaves no gap.
        // O_NOFOLLOW refuses a symbolic link at the path.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            throw FileCreateError(path_);
        }
        // A journal another run holds is reported at once, not waited for.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            throw JournalBusyError(path_);
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            if (!S_ISREG(held.st_mode)) {
                ::close(fd_);
                fd_ = -1;
                throw JournalError(path_ + " is not a Vestrel journal; it is left in place");
            }
            // The sync interval counts from the opening.
            lastSync_ = std::chrono::steady_clock::now();
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
    throw JournalBusyError(path_);
}

JournalFile::~JournalFile() {
    if (fd_ >= 0) {
        // Writes what is pending before the close gives up the lock. A failure here still calls
        // told_, so whatever that uses must outlive this object.
        Flush();
        ::close(fd_);
    }
}

// Counts only what has been written, not pending records; 0 also when the size cannot be read.
std::uint64_t JournalFile::Size() const {
    struct stat status {};
    return fd_ >= 0 && ::fstat(fd_, &status) == 0 ? std::uint64_t(status.st_size) : 0;
}

void JournalFile::Begin() {
    // Truncate comes first because it empties pending_, which would take the header with it.
    Truncate(0);
    pending_ = HeaderLine();
    Flush();
}

void JournalFile::Truncate(std::uint64_t bytes) {
    pending_.clear();
    if (Broken() || removed_) {
        return;
    }
    if (::ftruncate(fd_, off_t(bytes)) != 0) {
        Fail(errno);
    }
}

void JournalFile::Add(const JournalRecord& record) {
    if (!Broken() && !removed_) {
        // Held in memory only: the record is lost if the process dies before the next Flush.
        pending_ += EncodeJournalRecord(record);
    }
}

void JournalFile::Flush() {
    if (Broken() || removed_) {
        pending_.clear();
        return;
    }
    size_t done = 0;
    // A write may take only part of the text; the loop goes on from where it stopped.
    while (done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is reported as a full disk.
            Fail(n < 0 ? errno : ENOSPC);
            return;
        }
        done += size_t(n);
    }
    pending_.clear();
    const auto now = std::chrono::steady_clock::now();
    // Forcing data to disk is slow, so it is done at most once per kSyncEvery. Records written in
    // between survive the end of the process, but perhaps not a power cut.
    if (now - lastSync_ >= kSyncEvery) {
        lastSync_ = now;
        if (::fdatasync(fd_) != 0) {
            Fail(errno);
        }
    }
}

void JournalFile::Sync() {
    Flush();
    // Flush may just have failed, so the state is checked again.
    if (!Broken() && !removed_) {
        lastSync_ = std::chrono::steady_clock::now();
        if (::fdatasync(fd_) != 0) {
            Fail(errno);
        }
    }
}

void JournalFile::Remove() {
    if (removed_) {
        return;
    }
    // Removed while still locked: no other run can take the name over in between.
    ::unlink(path_.c_str());
    // The descriptor and its lock stay until the destructor, whose Flush then writes nothing.
    removed_ = true;
    pending_.clear();
}

// Only the first failure is kept and told. Pending text is dropped; a line half written by then
// fails to decode when the journal is read.
void JournalFile::Fail(int error) {
    if (Broken()) {
        return;
    }
    pending_.clear();
    problem_ = "cannot write the journal " + path_ + ": " + std::strerror(error);
    if (told_) {
        told_(problem_);
    }
}

} // namespace vestrel
