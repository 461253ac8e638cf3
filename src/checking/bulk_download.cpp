#include "checking/bulk_download.h"

#include "common/program_paths.h"
#include "common/result_row.h"
#include "common/tick_count.h"
#include "web/failure_words.h"
#include "web/page_download.h"
#include "web/url_tools.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace vestrel {
namespace {

// The longest file name, in bytes, that the file systems here take.
constexpr size_t kNameMax = NAME_MAX;

// Anything at the path counts, a folder or a dangling link too: the download must not go there.
bool Taken(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// A name in the tick-count form that nothing in the folder holds yet; a counter keeps two rows
// of the same millisecond apart. Only digits, "_" and "." so the file name cleaning keeps it.
std::string FreshTickName(const std::string& folder) {
    const std::string tick = std::to_string(TickCount());
    std::string name = tick + ".html";
    for (unsigned k = 1; Taken(folder + name); ++k) {
        name = tick + "_" + std::to_string(k) + ".html";
    }
    return name;
}

// Makes the file unless something is at the path already; a file that cannot be made for
// another reason is left to the download to report.
bool Claim(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno != EEXIST;
}

// A name longer than the file system takes is cut in front of its suffix (from its last "."),
// so the page keeps its type; a suffix that leaves no room is cut like the rest. Cleaned names
// hold single bytes only, so no character is split.
std::string FittedName(const std::string& name) {
    if (name.size() <= kNameMax) {
        return name;
    }
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot >= kNameMax) {
        return name.substr(0, kNameMax);
    }
    const std::string suffix = name.substr(dot);
    return name.substr(0, kNameMax - suffix.size()) + suffix;
}

// The file a row's page goes to: its document name cleaned (and fitted), else a fresh
// tick-count name.
std::string TargetPath(const std::string& folder, const std::string& address) {
    std::string name = UrlDocumentName(address);
    if (!name.empty()) {
        name = FittedName(SafeFileName(name));
    }
    // A name that cleaning emptied, or one that names a folder, would make the target a folder.
    if (name.empty() || name == "." || name == "..") {
        return folder + FreshTickName(folder);
    }
    const std::string path = folder + name;
    if (Taken(path)) {
        return folder + FreshTickName(folder);
    }
    return path;
}

} // namespace

void DownloadRows(const PassContext& context, const std::string& folder) {
    DownloadRows(context, folder, AllRowIds(context.Rows));
}

void RemoveUnfinishedDownloads(const std::string& folder, const PassResume& resume) {
    const std::string dir = AddTrailingBackslash(folder);
    for (const auto& [row, name] : resume.Unfinished) {
        std::error_code ignored;
        const std::string path = dir + name;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored))) {
            std::filesystem::remove(path, ignored);
        }
    }
}

void DownloadRows(const PassContext& context, const std::string& folder,
                  const std::vector<RowId>& ids) {
    RunPort& port = context.Port;
    Network& net = context.Net;
    const std::string dir = AddTrailingBackslash(folder);
    port.SetProgressMax(static_cast<int>(ids.size()) - 1);
    context.Stop.Clear();
    port.SetBusy(true);
    // Each row's file is made when its request begins, in row order, so a name is taken before
    // the next row picks its own.
    std::map<RowId, std::unique_ptr<PageDownload>> downloads;
    RowCheck check;
    check.Begin = [&](RowId id, const std::string& address) {
        // Made at once, and only where no one made a file since the name was found free:
        // another run into the folder may have taken it. Named in the journal only once it is
        // this run's, so a run that goes on never removes another run's file; a cut run leaves
        // at worst an empty file.
        std::string target = TargetPath(dir, address);
        while (!Claim(target)) {
            target = dir + FreshTickName(dir);
        }
        if (const auto row = context.Rows.IndexOf(id); row && context.Journal != nullptr) {
            context.Journal->FileChosen(*row, FileNamePart(target));
        }
        auto download = std::make_unique<PageDownload>(port, target);
        // A download that never ends fails its row; the pass goes on with the next one.
        HttpRequest request = net.Download(address, download->Sink());
        downloads.emplace(id, std::move(download));
        return request;
    };
    check.End = [&](RowId id, const HttpResult& result) {
        const std::unique_ptr<PageDownload> download = std::move(downloads.at(id));
        downloads.erase(id);
        if (!result.Started) {
            download->Discard();
            return false;
        }
        // A file alone proves nothing: an aborted download leaves what had arrived. A full
        // disk leaves no file and no success.
        const DownloadResult saved = download->Finish(result.Succeeded());
        if (result.Failure == HttpFailure::TooSlow || result.Failure == HttpFailure::TooLarge) {
            port.SetStatusText("Failed " + result.Location + ": " +
                               FailureWords(result, net.Downloads));
        }
        return saved.Succeeded && saved.FileExists;
    };
    // The animation must not go on turning for a run that is over, also when a file that
    // cannot be created ends it (the caller reports that).
    struct BusyEnd {
        RunPort& port;
        ~BusyEnd() { port.SetBusy(false); }
    } busyEnd{port};
    RunRowPass(context, check, ids);
}

} // namespace vestrel
