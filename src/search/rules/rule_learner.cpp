#include "search/rules/rule_learner.h"

#include "common/ascii.h"
#include "search/rules/condition_cost.h"
#include "search/rules/result_group.h"
#include "search/rules/result_texts.h"
#include "web/url_tools.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vestrel {
namespace {

// A condition on one page: its kind and the number of its name in the page's strings.
using Feature = uint32_t;
constexpr uint32_t kKinds = 8; // room for every ConditionKind
constexpr Feature MakeFeature(ConditionKind kind, uint32_t name) {
    return name * kKinds + static_cast<uint32_t>(kind);
}
constexpr ConditionKind KindOf(Feature f) {
    return static_cast<ConditionKind>(f % kKinds);
}
constexpr uint32_t NameOf(Feature f) {
    return f / kKinds;
}

constexpr double kSecondCondition = 0.25;
constexpr double kMoreAlternative = 0.6;
// A link the engine also shows for other phrases is its own: keeping one weighs like this many
// stray links.
constexpr double kEngineLinkWeight = 4;
// How far out from a link the learner looks for conditions, and how many of a marked link's
// nearest conditions it pairs: what a page of thousands of nested elements costs is bounded.
constexpr std::size_t kMaxDistance = 48;
constexpr std::size_t kLongestName = 200;
constexpr std::size_t kPairedConditions = 64;
// What a condition that must not hold costs beyond its own cost.
constexpr double kNegation = 0.15;
// A condition that this share of the page's links meet tells no link from another.
constexpr double kTrivialShare = 0.9;
// An alternative that holds on none of the engine's other pages: a condition this page alone
// has, or one that keeps far more elsewhere, is this page's accident.
constexpr double kUnsupported = 2.0;
// An alternative that does not tell a result's title from the other links of its block.
constexpr double kWholeBlock = 0.35;
// An alternative of tags alone: "<h2>" also keeps every other heading's link of the page.
constexpr double kTagsAlone = 0.35;
// How many of the best alternatives are combined into rules of two or three.
constexpr std::size_t kCombinationPool = 30;

std::string Key(std::string_view address) {
    return AsciiLower(address);
}

struct Alternative {
    std::vector<Feature> Conditions;
    Bits Addresses;
    double Cost = 0; // of the conditions alone
    Bits Entries;
    std::vector<Feature> Negated; // conditions that must not hold
};

struct Candidate {
    std::vector<const Alternative*> Alternatives;
    double Score = 0;
};

class Learner {
public:
    Learner(const KeptPage& page, const std::vector<const KeptPage*>& others)
        : page_(page), contexts_(page.Contexts), others_(others) {
        for (const KeptPage* other : others) {
            otherPages_.emplace_back(*other);
        }
        entryCount_ = std::min(page.Links.size(), contexts_.size());
        IndexAddresses();
        for (const KeptPage* other : others) {
            MarkEngineLinks(*other);
        }
    }

    ProposedRule Learn(const std::vector<std::string>& marked);

private:
    void IndexAddresses();
    void MarkEngineLinks(const KeptPage& other);
    // The conditions entry n meets; with `distances`, each one's distance out from the link
    // goes there, where it is nearer than what is there already.
    std::vector<Feature> FeaturesOf(std::size_t n,
                                    std::unordered_map<Feature, std::size_t>* distances) const;
    bool Writable(Feature f) const;
    bool WritableName(Feature f) const;
    Bits AddressesOf(const Bits& entries) const;
    double Score(const Bits& kept) const;
    RuleCondition ConditionOf(Feature f) const;

    // How far an alternative holds on the engine's other pages: a share of those where it keeps
    // about as many links as the group has here.
    double Support(const Alternative& alternative) const;
    // What an alternative keeps of the group against what it keeps besides, less its cost.
    double Benefit(const Alternative& alternative) const;
    // The alternative with one condition more, that most of its stray links meet and none of
    // the results it keeps; nothing when no such condition is there.
    std::optional<Alternative>
    WithoutStrays(const Alternative& alternative,
                  const std::vector<std::vector<Feature>>& features) const;
    RuleAlternative Written(const Alternative& alternative) const;
    // The alternative with a condition more that leaves out the ads it would keep on the engine's
    // other pages, which this page need not show: "!.ad-result" where they are named so.
    RuleAlternative WithoutOthersAds(RuleAlternative alternative) const;

    // One of the engine's other pages, and which of its entries each condition keeps there
    // (asked for again and again while alternatives are weighed).
    struct OtherPage {
        explicit OtherPage(const KeptPage& page);
        const KeptPage* Page;
        std::vector<int> AddressOf; // per entry; -1 for an entry without an address
        std::size_t Addresses = 0;
        mutable std::unordered_map<Feature, Bits> EntriesWith;
        // Its ads (AdEntries): the rule will leave them out (WithoutOthersAds), so they are no
        // sign that it holds there.
        Bits Ads;
    };
    const Bits& EntriesOn(const OtherPage& other, Feature f) const;

    const KeptPage& page_;
    const LinkContexts& contexts_;
    const std::vector<const KeptPage*>& others_;
    std::vector<OtherPage> otherPages_;
    std::size_t entryCount_ = 0;
    std::vector<int> addressOf_; // per entry; -1 for an entry without an address
    std::size_t addressCount_ = 0;
    std::unordered_map<std::string, std::size_t> addressByKey_;
    std::vector<std::size_t> engineLinkAddresses_;
    Bits marked_, engine_, group_, alike_;
    bool markedAreAds_ = false;
    mutable std::unordered_map<Feature, bool> writable_;
    // How far out from a marked link its result block is (the element its holder repeats).
    std::size_t blockDistance_ = SIZE_MAX;
};

void Learner::IndexAddresses() {
    addressOf_.assign(entryCount_, -1);
    for (std::size_t n = 0; n < entryCount_; ++n) {
        const std::string address = AdmittedAddress(page_.Links[n]);
        if (address.empty()) {
            continue;
        }
        const auto [at, added] = addressByKey_.emplace(Key(address), addressCount_);
        if (added) {
            ++addressCount_;
        }
        addressOf_[n] = int(at->second);
    }
    // A row shows where a link's redirects ended: that address names the link too.
    for (const auto& [n, final] : page_.Finals) {
        if (n < entryCount_ && addressOf_[n] >= 0) {
            addressByKey_.emplace(Key(final), std::size_t(addressOf_[n]));
        }
    }
}

void Learner::MarkEngineLinks(const KeptPage& other) {
    const auto note = [this](std::string_view address) {
        const auto found = addressByKey_.find(Key(address));
        if (found != addressByKey_.end()) {
            engineLinkAddresses_.push_back(found->second);
        }
    };
    for (std::size_t n = 0; n < other.Links.size(); ++n) {
        note(AdmittedAddress(other.Links[n]));
    }
    for (const auto& final : other.Finals) {
        note(final.second);
    }
}

bool Learner::Writable(Feature f) const {
    // Asked again for the same conditions of every alternative weighed: read once.
    const auto known = writable_.find(f);
    if (known != writable_.end()) {
        return known->second;
    }
    return writable_.emplace(f, WritableName(f)).first->second;
}

bool Learner::WritableName(Feature f) const {
    const std::string_view name = contexts_.Strings()[NameOf(f)];
    // "|" parts a rule's alternatives and ";" a profile's rules; a name of hundreds of bytes is
    // generated, or a page's attempt to make the learner slow.
    if (name.empty() || name.size() > kLongestName ||
        name.find_first_of("|;") != std::string_view::npos ||
        (IsTagKind(KindOf(f)) && PageWideTag(name))) {
        return false;
    }
    try {
        return ParseResultRule(FormatCondition(ConditionOf(f))).Alternatives.front().front() ==
               ConditionOf(f);
    } catch (const RuleSyntaxError&) {
        return false;
    }
}

std::vector<Feature>
Learner::FeaturesOf(std::size_t n, std::unordered_map<Feature, std::size_t>* distances) const {
    std::vector<Feature> features;
    const auto add = [&](Feature f, std::size_t distance) {
        features.push_back(f);
        if (distances != nullptr) {
            const auto [at, added] = distances->emplace(f, distance);
            at->second = std::min(at->second, distance);
        }
    };
    const ContextNode& link = contexts_.Link(n);
    for (const uint32_t c : contexts_.Classes(link)) {
        add(MakeFeature(ConditionKind::LinkClass, c), 0);
    }
    for (const uint32_t a : contexts_.Attributes(link)) {
        add(MakeFeature(ConditionKind::LinkAttribute, a), 0);
    }
    for (const uint32_t t : contexts_.Held(n)) {
        add(MakeFeature(ConditionKind::HeldTag, t), 0);
    }
    std::size_t distance = 1;
    for (const ContextNode* node = contexts_.Parent(link);
         node != nullptr && distance <= kMaxDistance; node = contexts_.Parent(*node), ++distance) {
        add(MakeFeature(ConditionKind::InsideTag, node->Tag), distance);
        for (const uint32_t c : contexts_.Classes(*node)) {
            add(MakeFeature(ConditionKind::InsideClass, c), distance);
        }
    }
    std::sort(features.begin(), features.end());
    features.erase(std::unique(features.begin(), features.end()), features.end());
    return features;
}

RuleAlternative Learner::Written(const Alternative& alternative) const {
    RuleAlternative written;
    for (const Feature f : alternative.Conditions) {
        written.push_back(ConditionOf(f));
    }
    for (const Feature f : alternative.Negated) {
        written.push_back(ConditionOf(f));
        written.back().Negated = true;
    }
    return written;
}

// The group kept, less the strays and the engine's links weighed as Score weighs them.
double Learner::Benefit(const Alternative& a) const {
    return double(group_.Count()) - Score(a.Addresses) - a.Cost;
}

std::optional<Alternative>
Learner::WithoutStrays(const Alternative& alternative,
                       const std::vector<std::vector<Feature>>& features) const {
    if (alternative.Conditions.size() >= ResultRule::kMaxConditions) {
        return std::nullopt;
    }
    const Bits wanted = group_ | marked_ | alike_;
    // What the stray links kept meet, and what the results kept meet.
    std::unordered_map<Feature, std::size_t> onStrays;
    std::unordered_set<Feature> onResults;
    for (std::size_t n = 0; n < entryCount_; ++n) {
        if (!alternative.Entries.Test(n) || addressOf_[n] < 0) {
            continue;
        }
        const bool result = wanted.Test(std::size_t(addressOf_[n]));
        for (const Feature f : features[n]) {
            if (result) {
                onResults.insert(f);
            } else {
                ++onStrays[f];
            }
        }
    }
    Feature chosen = 0;
    std::size_t removed = 0;
    double cost = 0;
    for (const auto& [f, count] : onStrays) {
        if (onResults.contains(f) || !Writable(f)) {
            continue;
        }
        const RuleCondition condition = ConditionOf(f);
        const double own = ConditionCost(condition.Kind, condition.Name, 0);
        if (count > removed || (count == removed && own < cost)) {
            chosen = f;
            removed = count;
            cost = own;
        }
    }
    if (removed == 0) {
        return std::nullopt;
    }
    Alternative without = alternative;
    without.Negated.push_back(chosen);
    without.Cost += cost + kNegation;
    for (std::size_t n = 0; n < entryCount_; ++n) {
        if (without.Entries.Test(n) &&
            std::binary_search(features[n].begin(), features[n].end(), chosen)) {
            without.Entries.Reset(n);
        }
    }
    without.Addresses = AddressesOf(without.Entries);
    return without;
}

Learner::OtherPage::OtherPage(const KeptPage& page) : Page(&page) {
    std::unordered_map<std::string, std::size_t> ids;
    const std::size_t count = std::min(page.Links.size(), page.Contexts.size());
    AddressOf.assign(count, -1);
    for (std::size_t n = 0; n < count; ++n) {
        const std::string address = AdmittedAddress(page.Links[n]);
        if (!address.empty()) {
            AddressOf[n] = int(ids.emplace(Key(address), ids.size()).first->second);
        }
    }
    Addresses = ids.size();
    Ads = AdEntries(page.Contexts, count);
}

const Bits& Learner::EntriesOn(const OtherPage& other, Feature f) const {
    const auto found = other.EntriesWith.find(f);
    if (found != other.EntriesWith.end()) {
        return found->second;
    }
    ResultRule one;
    one.Alternatives.push_back({ConditionOf(f)});
    const std::vector<bool> keeps = PageRule(one, other.Page->Contexts).MatchAll();
    Bits entries(other.AddressOf.size());
    for (std::size_t n = 0; n < other.AddressOf.size() && n < keeps.size(); ++n) {
        if (keeps[n]) {
            entries.Set(n);
        }
    }
    return other.EntriesWith.emplace(f, std::move(entries)).first->second;
}

RuleAlternative Learner::WithoutOthersAds(RuleAlternative alternative) const {
    if (markedAreAds_ || otherPages_.empty() || alternative.size() >= ResultRule::kMaxConditions) {
        return alternative;
    }
    // The names of the ads the alternative keeps on the engine's other pages, and where.
    std::map<std::pair<std::string, bool>, std::size_t> ads; // name, on the link itself
    const ResultRule one{{alternative}};
    for (const OtherPage& other : otherPages_) {
        const LinkContexts& contexts = other.Page->Contexts;
        const std::vector<bool> keeps = PageRule(one, contexts).MatchAll();
        for (std::size_t n = 0; n < keeps.size(); ++n) {
            if (!keeps[n]) {
                continue;
            }
            bool onLink = true;
            for (const ContextNode* node = &contexts.Link(n); node != nullptr;
                 node = contexts.Parent(*node), onLink = false) {
                for (const uint32_t c : contexts.Classes(*node)) {
                    const std::string_view name = contexts.Strings()[c];
                    if (name.size() <= kLongestName && NamesAnAd(name)) {
                        ++ads[{std::string(name), onLink}];
                    }
                }
            }
        }
    }
    const auto most = std::max_element(
        ads.begin(), ads.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most != ads.end()) {
        RuleCondition negated{most->first.second ? ConditionKind::LinkClass
                                                 : ConditionKind::InsideClass,
                              most->first.first, true};
        // Only a name the rule syntax writes back the same.
        try {
            if (ParseResultRule("a.x " + FormatCondition(negated)).Alternatives.front().back() ==
                negated) {
                alternative.push_back(std::move(negated));
            }
        } catch (const RuleSyntaxError&) {
        }
    }
    return alternative;
}

double Learner::Support(const Alternative& alternative) const {
    const double group = double(std::max(group_.Count(), marked_.Count()));
    // The alike links may be results too: an alternative that keeps them there holds.
    const double most = 2 * (group + double(alike_.Count())) + 2;
    std::size_t holds = 0;
    for (const OtherPage& other : otherPages_) {
        Bits entries = EntriesOn(other, alternative.Conditions.front());
        for (std::size_t k = 1; k < alternative.Conditions.size(); ++k) {
            entries = entries & EntriesOn(other, alternative.Conditions[k]);
        }
        for (const Feature f : alternative.Negated) {
            entries = entries.Without(EntriesOn(other, f));
        }
        // Not too many links there, and enough of them no ads: ads of the results' markup are
        // left out later, so keeping only those is not holding.
        Bits kept(other.Addresses);
        Bits results(other.Addresses);
        for (std::size_t n = 0; n < other.AddressOf.size(); ++n) {
            if (other.AddressOf[n] >= 0 && entries.Test(n)) {
                kept.Set(std::size_t(other.AddressOf[n]));
                if (markedAreAds_ || !other.Ads.Test(n)) {
                    results.Set(std::size_t(other.AddressOf[n]));
                }
            }
        }
        holds += double(results.Count()) >= group / 2 && double(kept.Count()) <= most ? 1 : 0;
    }
    return double(holds) / double(otherPages_.size());
}

RuleCondition Learner::ConditionOf(Feature f) const {
    const ConditionKind kind = KindOf(f);
    const std::string_view name = contexts_.Strings()[NameOf(f)];
    return {kind, IsTagKind(kind) ? AsciiLower(name) : std::string(name)};
}

Bits Learner::AddressesOf(const Bits& entries) const {
    Bits addresses(addressCount_);
    for (std::size_t n = 0; n < entryCount_; ++n) {
        if (addressOf_[n] >= 0 && entries.Test(n)) {
            addresses.Set(std::size_t(addressOf_[n]));
        }
    }
    return addresses;
}

// Lower is better: the engine's own links kept, other links kept outside the group, and links of
// the group left out. An alike link may be a result or the engine's own block of the same markup:
// keeping it and leaving it out weigh the same, and the engine's other pages decide (Support).
double Learner::Score(const Bits& kept) const {
    const std::size_t engineKept = kept.Common(engine_);
    const std::size_t strays = kept.Without(group_).Without(engine_).Without(alike_).Count();
    const std::size_t missed = group_.Without(kept).Count();
    return kEngineLinkWeight * double(engineKept) + double(strays) + double(missed);
}

ProposedRule Learner::Learn(const std::vector<std::string>& marked) {
    ProposedRule proposal;
    marked_ = Bits(addressCount_);
    engine_ = Bits(addressCount_);
    for (const std::size_t a : engineLinkAddresses_) {
        engine_.Set(a);
    }
    for (const std::string& address : marked) {
        auto found = addressByKey_.find(Key(address));
        if (found == addressByKey_.end()) {
            found = addressByKey_.find(Key(AdmittedAddress(address)));
        }
        if (found == addressByKey_.end()) {
            proposal.Unfound.push_back(address);
        } else {
            marked_.Set(found->second);
        }
    }
    if (marked_.Count() == 0) {
        proposal.Problem = kNothingMarkedOnPage;
        return proposal;
    }
    if (marked_.Count() < 2) {
        proposal.Problem = kMarkTwo;
        return proposal;
    }
    // A marked link is a result even where the engine shows it for other phrases too.
    engine_ = engine_.Without(marked_);

    std::vector<std::size_t> representatives;
    std::vector<bool> seen(addressCount_);
    std::vector<std::vector<Feature>> features(entryCount_);
    std::set<Feature> candidates;
    std::unordered_map<Feature, std::size_t> distances; // nearest on a marked link
    for (std::size_t n = 0; n < entryCount_; ++n) {
        if (addressOf_[n] < 0) {
            continue;
        }
        const auto a = std::size_t(addressOf_[n]);
        features[n] = FeaturesOf(n, marked_.Test(a) ? &distances : nullptr);
        if (marked_.Test(a)) {
            candidates.insert(features[n].begin(), features[n].end());
            if (!seen[a]) {
                seen[a] = true;
                representatives.push_back(n);
            }
        }
    }
    // Marked links that share nothing but the elements any page is made of (a <div>, a <li>)
    // are no results of one engine's page, whatever rule would list them one by one.
    {
        std::vector<Feature> shared = features[representatives.front()];
        for (const std::size_t n : representatives) {
            std::vector<Feature> both;
            std::set_intersection(shared.begin(), shared.end(), features[n].begin(),
                                  features[n].end(), std::back_inserter(both));
            shared = std::move(both);
        }
        const bool telling = std::any_of(shared.begin(), shared.end(), [this](Feature f) {
            const std::string_view name = contexts_.Strings()[NameOf(f)];
            return Writable(f) && !(IsTagKind(KindOf(f)) && GenericTag(name)) &&
                   !(KindOf(f) == ConditionKind::LinkAttribute && AnyLinkAttribute(name));
        });
        if (!telling) {
            proposal.Problem = kNothingShared;
            return proposal;
        }
    }
    ResultGroup grouped =
        FindResultGroup(contexts_, addressOf_, addressCount_, marked_, engine_, representatives);
    group_ = std::move(grouped.Group);
    alike_ = std::move(grouped.Alike);
    blockDistance_ = grouped.BlockDistance;
    markedAreAds_ = grouped.MarkedAreAds;

    std::size_t linkEntries = 0;
    for (std::size_t n = 0; n < entryCount_; ++n) {
        linkEntries += addressOf_[n] >= 0 ? 1 : 0;
    }
    // Every condition a marked link meets, and every pair one marked link meets together.
    std::unordered_map<Feature, Bits> entriesWith;
    for (const Feature f : candidates) {
        if (Writable(f)) {
            entriesWith.emplace(f, Bits(entryCount_));
        }
    }
    for (std::size_t n = 0; n < entryCount_; ++n) {
        for (const Feature f : features[n]) {
            if (const auto found = entriesWith.find(f); found != entriesWith.end()) {
                found->second.Set(n);
            }
        }
    }
    // Alternatives that keep the same addresses are one: the cheapest stands for them.
    std::map<Bits, Alternative> byAddresses;
    const auto offer = [&](std::vector<Feature> conditions, const Bits& entries) {
        Alternative alternative{std::move(conditions), AddressesOf(entries), 0, entries, {}};
        if (alternative.Addresses.Common(marked_) == 0) {
            return;
        }
        for (std::size_t k = 0; k < alternative.Conditions.size(); ++k) {
            const RuleCondition condition = ConditionOf(alternative.Conditions[k]);
            alternative.Cost += ConditionCost(condition.Kind, condition.Name,
                                              distances.at(alternative.Conditions[k])) +
                                (k > 0 ? kSecondCondition : 0);
        }
        // Only conditions on the result block or around it, or ones nearly every link meets
        // ("a[href]"), keep the block's every link: on another page its "cached" and "more
        // from this site" links too.
        const auto pinsTitle = [&](Feature f) {
            return distances.at(f) < blockDistance_ &&
                   double(entriesWith.at(f).Count()) < kTrivialShare * double(linkEntries);
        };
        if (blockDistance_ != SIZE_MAX &&
            std::none_of(alternative.Conditions.begin(), alternative.Conditions.end(), pinsTitle)) {
            alternative.Cost += kWholeBlock;
        }
        if (std::all_of(alternative.Conditions.begin(), alternative.Conditions.end(),
                        [](Feature f) { return IsTagKind(KindOf(f)); })) {
            alternative.Cost += kTagsAlone;
        }
        // Before alternatives of the same links here become one: elsewhere they may differ.
        if (!others_.empty()) {
            alternative.Cost += kUnsupported * (1 - Support(alternative));
        }
        const auto [at, added] = byAddresses.emplace(alternative.Addresses, alternative);
        if (!added && alternative.Cost < at->second.Cost) {
            at->second = std::move(alternative);
        }
    };
    for (const Feature f : candidates) {
        if (const auto found = entriesWith.find(f); found != entriesWith.end()) {
            offer({f}, found->second);
        }
    }
    std::set<std::pair<Feature, Feature>> pairs;
    for (std::size_t n = 0; n < entryCount_; ++n) {
        if (addressOf_[n] < 0 || !marked_.Test(std::size_t(addressOf_[n]))) {
            continue;
        }
        std::vector<Feature> own;
        for (const Feature f : features[n]) {
            if (entriesWith.contains(f)) {
                own.push_back(f);
            }
        }
        // Pairs of the nearest conditions only: a page of deep elements of many classes would
        // otherwise make millions.
        std::stable_sort(own.begin(), own.end(), [&distances](Feature a, Feature b) {
            return distances.at(a) < distances.at(b);
        });
        own.resize(std::min(own.size(), kPairedConditions));
        for (std::size_t i = 0; i < own.size(); ++i) {
            for (std::size_t j = i + 1; j < own.size(); ++j) {
                pairs.emplace(own[i], own[j]);
            }
        }
    }
    for (const auto& [f, g] : pairs) {
        const Bits& first = entriesWith.at(f);
        const Bits& second = entriesWith.at(g);
        // A pair may keep what one of its conditions keeps alone, and still be the better rule:
        // "<h2>" alone would keep any heading's link, ".b_algo" alone a result's every link.
        offer({f, g}, first & second);
    }

    std::vector<const Alternative*> alternatives;
    for (const auto& entry : byAddresses) {
        alternatives.push_back(&entry.second);
    }
    // Alternatives that keep stray links get one condition more that those links meet and none
    // of the results: "!.ad-result" where ads look like results.
    std::deque<Alternative> refined;
    {
        const std::vector<const Alternative*> all = alternatives;
        for (const Alternative* alternative : all) {
            if (std::optional<Alternative> without = WithoutStrays(*alternative, features)) {
                if (!others_.empty()) {
                    without->Cost += kUnsupported * (1 - Support(*without));
                }
                refined.push_back(std::move(*without));
                alternatives.push_back(&refined.back());
            }
        }
    }
    Candidate best;
    bool found = false;
    const auto consider = [&](std::vector<const Alternative*> chosen) {
        Bits kept(addressCount_);
        double cost = 0;
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            kept |= chosen[k]->Addresses;
            cost += chosen[k]->Cost + (k > 0 ? kMoreAlternative : 0);
        }
        if (!kept.Contains(marked_)) {
            return;
        }
        const double score = Score(kept) + cost;
        if (!found || score < best.Score - 1e-9) {
            best = {std::move(chosen), score};
            found = true;
        }
    };
    for (const Alternative* alternative : alternatives) {
        consider({alternative});
    }
    // Marked links of different kinds need alternatives of their own: the best few, by what
    // they keep of the group against what they keep besides, are combined.
    std::vector<const Alternative*> pool = alternatives;
    std::stable_sort(pool.begin(), pool.end(), [this](const Alternative* x, const Alternative* y) {
        return Benefit(*x) > Benefit(*y);
    });
    pool.resize(std::min(pool.size(), kCombinationPool));
    for (std::size_t i = 0; i < pool.size(); ++i) {
        for (std::size_t j = i + 1; j < pool.size(); ++j) {
            consider({pool[i], pool[j]});
            for (std::size_t k = j + 1; k < pool.size(); ++k) {
                consider({pool[i], pool[j], pool[k]});
            }
        }
    }
    if (!found) {
        proposal.Problem = kNothingShared;
        return proposal;
    }

    for (const Alternative* alternative : best.Alternatives) {
        proposal.Rule.Alternatives.push_back(WithoutOthersAds(Written(*alternative)));
    }
    const std::vector<bool> keeps = PageRule(proposal.Rule, contexts_).MatchAll();
    for (std::size_t n = 0; n < keeps.size(); ++n) {
        if (keeps[n]) {
            proposal.Kept.push_back(n);
        }
    }
    return proposal;
}

} // namespace

ProposedRule LearnResultRule(const KeptPage& page, const std::vector<std::string>& marked,
                             const std::vector<const KeptPage*>& others) {
    ProposedRule proposed = Learner(page, others).Learn(marked);
    if (!proposed.Rule.empty()) {
        std::vector<bool> kept(page.Links.size(), false);
        for (const std::size_t n : proposed.Kept) {
            if (n < kept.size()) {
                kept[n] = true;
            }
        }
        proposed.Block = LearnResultBlock(page.Links, page.Contexts, kept);
    }
    return proposed;
}

ProposedRule LearnFromRun(const RunPages& pages, const std::string& engine,
                          const std::string& phrase, const std::vector<std::string>& marked) {
    const KeptPage* page = pages.Find(engine, phrase);
    if (page == nullptr) {
        return {{}, {}, marked, kNothingMarkedOnPage, {}};
    }
    return LearnResultRule(*page, marked, pages.OthersOf(*page));
}

} // namespace vestrel
