// The cache folder of one run: a folder of its own inside the cache folder, made private
// (mode 0700) and held by a lock while the run lives, so two runs sharing a program folder never
// share a page, and a killed run's pages are removed by the next run that finds them.
#pragma once

#include <string>

namespace vestrel {

class RunCache {
public:
    // Nothing is made until the first page asks for a file.
    explicit RunCache(std::string cacheFolder);
    // Removes the run's folder with whatever it still holds.
    ~RunCache();
    RunCache(const RunCache&) = delete;
    RunCache& operator=(const RunCache&) = delete;

    // A fresh, empty page file of this run in the tick-count form ("<ticks>.html", with "_<k>"
    // added when that name is taken), created exclusively with mode 0600. On the first call the
    // cache folder is made when missing, the folders of runs whose owner is gone are removed,
    // and this run's folder is made. Throws FileCreateError when a folder or file cannot be made.
    std::string NewPagePath();
    // The run's own folder; empty until the first page.
    const std::string& Folder() const { return folder_; }
    // Removes the run's folder now; the next page makes a new one.
    void Close();

    // Removes the run folders in `cacheFolder` whose run is no longer there to hold their lock.
    static void SweepLeftovers(const std::string& cacheFolder);

private:
    std::string cacheFolder_;
    std::string folder_;
    int lockFd_ = -1;
};

} // namespace vestrel
