// What a command line asks of one saved result page, without a window or a network: the links it
// yields as a search lists them, a result rule learned from marked results, and the rules kept.
#pragma once

#include "engines/result_profiles.h"

#include <string>
#include <vector>

namespace vestrel {

struct PageHarvestOptions {
    // The address the page came from; only its scheme, host and port count, as for an engine.
    std::string Base;
    std::string EngineTitle; // whose rule "Results only" applies; empty for none
    bool ResultsOnly = false;
    std::string ProfilesPath;  // where the rules are read under "Results only"
    std::string ExclusionPath; // the exclusion list to apply; empty excludes nothing
};

// What a search's row of a harvested link would begin its details with.
struct HarvestedResult {
    int Rank = 0; // among the page's links (under "Results only" the kept ones), from 1
    std::string Title;
    std::string Snippet; // of a link the engine's rule keeps; empty otherwise
};

struct PageHarvestResult {
    // The addresses a search would list as rows before following their redirects, in page
    // order: duplicates (letter case ignored), empty and excluded links left out.
    std::vector<std::string> Links;
    std::vector<HarvestedResult> Results; // one per entry of Links
    // Under "Results only": false when the engine has no rule, so every link is listed.
    bool RuleApplied = false;
    // Why the engine's rule could not be read; empty when it could or there is none.
    std::string RuleProblem;
};

// Harvests a saved result page. Throws FileOpenError (page, profiles or exclusion list).
PageHarvestResult HarvestPageFile(const std::string& pagePath, const PageHarvestOptions& options);

struct LearnedProfile {
    std::string Rule;                 // the rule's text; empty when none was learned
    std::string Block;                // its results' block; empty when none was learned
    std::string RuleProblem;          // why no rule was learned when results were marked
    std::string Next;                 // the next-page rule's text; empty when none was learned
    std::string NextProblem;          // why no next-page rule was learned when one was asked
    std::vector<std::string> Kept;    // the addresses the rule keeps on the page
    std::vector<std::string> Unfound; // marked addresses that no link of the page gives
};

// Learns the engine's rule from the page and the addresses of its marked results (with the
// engine's other pages, saved result pages of other phrases, as a run's pages help the window's
// learner), and its next-page rule from the address of its next-page link (either may be
// empty), and saves what
// came out in the engine's line of the profiles file (the part not learned and other lines
// unchanged). Throws Error for a title that cannot stand in that file (empty, or with a comma
// or line break), FileOpenError or FileCreateError.
LearnedProfile LearnProfile(const std::string& pagePath, const std::string& base,
                            const std::vector<std::string>& marked, const std::string& engineTitle,
                            const std::string& profilesPath, const std::string& nextLink = {},
                            const std::vector<std::string>& otherPages = {});

// The profiles file's engines and rules, in file order.
std::vector<EngineProfile> ListProfiles(const std::string& profilesPath);

} // namespace vestrel
