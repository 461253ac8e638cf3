#include "exclusions/exclusion_filter.h"

#include "common/errors.h"
#include "common/file_stamp.h"
#include "common/readable_file.h"
#include "exclusions/entry_matcher.h"
#include "exclusions/exclusion_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vestrel {

namespace {

// How far a file's time stamp may lag behind the clock: a kernel stamps files from a clock that
// advances once per tick (10 ms at most), and file systems that keep whole seconds round down
// to 1 or 2 seconds.
timespec StampSlack(const FileStamp& stamp) {
    const bool wholeSeconds = stamp.Modified.tv_nsec == 0 || stamp.Changed.tv_nsec == 0;
    return wholeSeconds ? timespec{3, 0} : timespec{0, 100'000'000};
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

timespec Minus(const timespec& a, const timespec& b) {
    timespec out{a.tv_sec - b.tv_sec, a.tv_nsec - b.tv_nsec};
    if (out.tv_nsec < 0) {
        out.tv_nsec += 1'000'000'000;
        --out.tv_sec;
    }
    return out;
}

} // namespace

// The file is read again when stat shows another device, inode, size, modification or change
// time (nanoseconds). Two versions can share all of these only when they were written within
// one stamp step of each other; the `unsettled` rule below covers that by comparing bytes until
// the change time lies further back than any stamp step. What stat cannot show stays unseen: a
// clock set back by more than the slack between two changes, or a network file system that
// answers stat from a stale cache.
struct ExclusionFilter::Impl {
    std::string path;
    bool loaded = false;
    FileStamp stamp;
    // The stamp was taken so soon after the file's last change that a further change could
    // carry the very same stamp: until a later read proves it settled, compare the bytes.
    bool unsettled = false;
    std::unique_ptr<EntryMatcher> matcher; // holds the list's text, upper-cased
    std::uint64_t version = 0;             // lists taken so far

    void Refresh();
    void Load();
};

void ExclusionFilter::Impl::Refresh() {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        loaded = false;
        throw FileOpenError(path);
    }
    if (loaded && !unsettled && stamp == StampOf(st)) {
        return;
    }
    Load();
}

// A change that begins after `started` is stamped no earlier than `started` less the slack, so
// once the read stamp lies further back than that, any later change shows in the stamp.
void ExclusionFilter::Impl::Load() {
    loaded = false;
    const ReadableFile file(path);
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME, &started);
    const struct stat& st = file.Status();
    if (uint64_t(std::max<off_t>(st.st_size, 0)) > kExclusionListLimit) {
        throw ExclusionListTooLarge(path);
    }
    std::string fresh;
    fresh.reserve(size_t(std::max<off_t>(st.st_size, 0)));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.Descriptor(), buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileOpenError(path);
        }
        // The file may have grown since fstat.
        if (fresh.size() + size_t(n) > kExclusionListLimit) {
            throw ExclusionListTooLarge(path);
        }
        fresh.append(buffer, size_t(n));
    }
    const FileStamp freshStamp = StampOf(st);
    // A change of letter case only gives the same answers, so the upper-cased texts decide.
    EntryMatcher::FoldCase(fresh);
    if (!matcher || fresh != matcher->Text()) {
        matcher.reset(); // the old list goes before the new one is built
        matcher = std::make_unique<EntryMatcher>(std::move(fresh));
        ++version;
    }
    stamp = freshStamp;
    // Every change of the content sets the change time (the modification time can be set back
    // by anyone), so the change time is the one that must lie safely in the past.
    unsettled = !Before(stamp.Changed, Minus(started, StampSlack(stamp)));
    loaded = true;
}

ExclusionFilter::ExclusionFilter(std::string path) : impl_(std::make_unique<Impl>()) {
    impl_->path = std::move(path);
}

ExclusionFilter::~ExclusionFilter() = default;

std::uint64_t ExclusionFilter::Version() const {
    return impl_->version;
}

bool ExclusionFilter::IsAllowed(const std::string& address) {
    impl_->Refresh();
    return !impl_->matcher->Matches(address);
}

} // namespace vestrel
