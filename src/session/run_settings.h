// The settings a run takes from its front end, as one value with one set of ranges: the window
// fills it from its controls, the command line from its options, and both apply it alike.
#pragma once

#include "history/remembered_checks.h"
#include "search/paging/next_page_rule.h"
#include "web/http_request.h"
#include "web/network.h"
#include "web/transfer_set.h"

#include <chrono>
#include <string>

namespace vestrel {

// The values a setting may take, and the one it has until the user picks another.
struct SettingRange {
    int Low;
    int High;
    int Default;

    int Clamp(int value) const { return value < Low ? Low : value > High ? High : value; }
};

inline constexpr SettingRange kParallelRange{1, 64, TransferLimits{}.MaxInFlight};
inline constexpr SettingRange kPerHostRange{1, 32, TransferLimits{}.PerHost};
// Minutes a download may take.
inline constexpr SettingRange kTimeLimitRange{
    1, 24 * 60,
    int(std::chrono::duration_cast<std::chrono::minutes>(DownloadLimits{}.Time).count())};
// Megabytes a result page or a file of Get All may have.
inline constexpr SettingRange kSizeLimitRange{1, 64 * 1024, int(DownloadLimits{}.PageBytes >> 20)};

// Seconds between two queries to one engine.
inline constexpr SettingRange kEnginePauseRange{0, 60, 2};
// Result pages read per engine and phrase.
inline constexpr SettingRange kResultPagesRange{1, kMaxResultPages, 1};

// Hours a link check is remembered in the run history; 0: none is.
inline constexpr SettingRange kRememberChecksRange{0, kRememberChecksMaxHours, 0};

// The file of the engines' cookies kept between runs, in the user's data folder.
inline constexpr const char* kKeptCookiesFile = "engine-cookies.txt";

struct RunSettings {
    int ParallelRequests = kParallelRange.Default; // "Parallel requests"
    int PerHost = kPerHostRange.Default;           // "Per host"
    std::string UserAgent;                         // "User agent"; empty: the default agent
    int TimeLimitMinutes = kTimeLimitRange.Default;
    int SizeLimitMegabytes = kSizeLimitRange.Default;
    bool ResultsOnly = false; // "Results only"
    // "Pause per engine (s)": the least wait between two queries to one engine.
    std::chrono::milliseconds EnginePause = std::chrono::seconds(kEnginePauseRange.Default);
    int ResultPages = kResultPagesRange.Default; // "Result pages per engine"
    // How long an engine that blocked is left alone; not a setting of the window's.
    std::chrono::milliseconds CoolDown = std::chrono::minutes(15);
    // How many phrases ahead of the one being admitted may have their pages asked; not a
    // setting of the window's.
    int PhrasesAhead = 2;
    // "Proxy": the system's, none, or the address typed (with its password put in).
    ProxySetting Proxy;
    // "CA certificates": a bundle file TLS peers must chain to instead of the system's; empty
    // for the system's.
    std::string CaFile;
    // "Request style": the program's own request, or a current browser's.
    RequestStyle Style = RequestStyle::Classic;
    // "Keep engine cookies": the browser style's cookies are kept between runs, in the user's
    // data folder.
    bool KeepCookies = false;
    // What the browser style asks for in Accept-Language; empty: the user's locale's.
    std::string AcceptLanguage;
    // "Remember link checks for N hours": a probe's or a verification's answer younger than
    // this is used instead of asking again; 0 asks every link.
    int RememberCheckHours = kRememberChecksRange.Default;

    bool operator==(const RunSettings&) const = default;
};

// Puts the settings' network part on the network, each number brought into its range.
void ApplyRunSettings(const RunSettings& settings, Network& net);

} // namespace vestrel
