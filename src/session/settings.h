// What Vestrel keeps between runs, as plain values: a front end copies them to and from its
// controls, and only its settings store reads and writes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vestrel {

// The window's normal rectangle: right and bottom lie just outside it.
struct WindowRectangle {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool operator==(const WindowRectangle&) const = default;
};

// Each value is empty when the store does not hold it (or holds nothing usable): the control
// then keeps what it has.
struct Settings {
    int FormVersion = 0; // a negative version: the store is not for this program's controls

    // The window's placement.
    std::optional<WindowRectangle> NormPos;
    std::optional<int> PixelsPerInch;
    std::optional<int> ShowCmd; // 1 normal, 2 minimised, 3 maximised (and the other values)

    // The options, in the order they are restored (chkAutoV, chkMulti, chkSingle, chkWhole1,
    // chkWhole2, chkResultsOnly): restoring the mode boxes runs their handlers.
    std::optional<bool> AutoVerify;
    std::optional<bool> Multi;
    std::optional<bool> Single;
    std::optional<bool> Whole1;
    std::optional<bool> Whole2;
    std::optional<bool> ResultsOnly; // chkResultsOnly
    // "Remember runs": every search that ends is recorded in the run history.
    std::optional<bool> RememberRuns; // chkRememberRuns
    std::optional<bool> KeepCookies;  // chkKeepCookies

    // The starting folders of the folder dialog (Get All) and the open dialog (Open).
    std::optional<std::string> DirInitialDir;
    std::optional<std::string> OpenInitialDir;

    // The network work's limits: "Parallel requests" and "Per host".
    std::optional<int> ParallelRequests;
    std::optional<int> PerHost;

    // The saved searches last saved or opened, newest first (at most six).
    std::optional<std::vector<std::string>> RecentFiles;
    // The result list's column widths as shares of its width (any scale).
    std::optional<std::vector<int>> ColumnShares;
    // The headings of the result list's columns shown ("Engine", "Rank", ...).
    std::optional<std::vector<std::string>> ShownColumns;
    // The engines the user unticked in the picker, by title: an engine added later comes ticked.
    std::optional<std::vector<std::string>> UntickedEngines;
    // What every request sends as its agent ("User agent"); how long a download may take, in
    // minutes, and how large a result page or saved file may be, in megabytes.
    std::optional<std::string> UserAgent;
    std::optional<int> TimeLimitMinutes;
    std::optional<int> SizeLimitMegabytes;
    // "Pause per engine (s)".
    std::optional<int> EnginePauseSeconds;
    // "Result pages per engine".
    std::optional<int> ResultPages;
    // "Proxy": the entry picked (0 System, 1 None, 2 Manual, 3 List), the address typed, never
    // with a password (that is kept in the desktop's keyring), and the list's file.
    std::optional<int> ProxyChoice;
    std::optional<std::string> ProxyAddress;
    // "CA certificates": the bundle file TLS peers must chain to; empty for the system's.
    std::optional<std::string> CaFile;
    // "Accept-Language" of the browser style; empty: from the user's locale.
    std::optional<std::string> AcceptLanguage;
    std::optional<std::string> ProxyListFile;
    // "Request style": 0 Classic, 1 Browser.
    std::optional<int> RequestStyleChoice;
    // "Remember link checks for N hours"; 0: off.
    std::optional<int> RememberCheckHours;

    bool operator==(const Settings&) const = default;
};

} // namespace vestrel
