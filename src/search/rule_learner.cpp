#include "search/rule_learner.h"

#include "common/ascii.h"
#include "web/url_tools.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vestrel {
namespace {

// A set of small numbers (a page's entries or addresses).
class Bits {
public:
    Bits() = default;
    explicit Bits(std::size_t size) : words_((size + 63) / 64) {}

    void Set(std::size_t k) { words_[k / 64] |= uint64_t(1) << (k % 64); }
    bool Test(std::size_t k) const { return (words_[k / 64] >> (k % 64)) & 1; }
    std::size_t Count() const {
        std::size_t count = 0;
        for (const uint64_t w : words_) {
            count += std::size_t(std::popcount(w));
        }
        return count;
    }
    // |this & other|, |this & ~other|
    std::size_t Common(const Bits& other) const {
        std::size_t count = 0;
        for (std::size_t k = 0; k < words_.size(); ++k) {
            count += std::size_t(std::popcount(words_[k] & other.words_[k]));
        }
        return count;
    }
    bool Contains(const Bits& other) const {
        for (std::size_t k = 0; k < words_.size(); ++k) {
            if ((other.words_[k] & ~words_[k]) != 0) {
                return false;
            }
        }
        return true;
    }
    Bits& operator|=(const Bits& other) {
        for (std::size_t k = 0; k < words_.size(); ++k) {
            words_[k] |= other.words_[k];
        }
        return *this;
    }
    Bits operator&(const Bits& other) const {
        Bits both = *this;
        for (std::size_t k = 0; k < words_.size(); ++k) {
            both.words_[k] &= other.words_[k];
        }
        return both;
    }
    Bits Without(const Bits& other) const {
        Bits rest = *this;
        for (std::size_t k = 0; k < words_.size(); ++k) {
            rest.words_[k] &= ~other.words_[k];
        }
        return rest;
    }
    bool operator==(const Bits&) const = default;
    bool operator<(const Bits& other) const { return words_ < other.words_; }

private:
    std::vector<uint64_t> words_;
};

// A condition on one page: its kind and the number of its name in the page's strings.
using Feature = uint32_t;
constexpr Feature MakeFeature(ConditionKind kind, uint32_t name) {
    return name * 4 + static_cast<uint32_t>(kind);
}
constexpr ConditionKind KindOf(Feature f) {
    return static_cast<ConditionKind>(f % 4);
}
constexpr uint32_t NameOf(Feature f) {
    return f / 4;
}

// What a condition costs beyond what it keeps: generic tags and names that look generated
// (many digits) are likelier to change or to mean something else on the engine's next page, and
// an element far around the link likelier holds other links there. `distance` counts the
// elements from the link out to the one that meets the condition (0 for the link's own).
double ConditionCost(ConditionKind kind, std::string_view name, std::size_t distance) {
    double cost = 0.004 * double(std::min<std::size_t>(distance, 20));
    switch (kind) {
    case ConditionKind::LinkClass:
        break;
    case ConditionKind::InsideClass:
        cost += 0.02;
        break;
    case ConditionKind::LinkAttribute:
        cost += 0.04;
        break;
    case ConditionKind::InsideTag:
        cost += 0.15;
        break;
    }
    const auto digits = std::count_if(name.begin(), name.end(), IsAsciiDigit);
    if (digits >= 2) {
        cost += 0.2;
    }
    return cost;
}

constexpr double kSecondCondition = 0.3;
constexpr double kMoreAlternative = 0.6;
// A link the engine also shows for other phrases is its own: keeping one weighs like this many
// stray links.
constexpr double kEngineLinkWeight = 4;
// A kept link of the group's shape in a look-alike holder elsewhere: perhaps a result.
constexpr double kAlikeWeight = 0.5;
// How many of the best alternatives are combined into rules of two or three.
constexpr std::size_t kCombinationPool = 30;

std::string Key(std::string_view address) {
    return AsciiLower(address);
}

struct Alternative {
    std::vector<Feature> Conditions;
    Bits Addresses;
    double Cost = 0; // of the conditions alone
};

struct Candidate {
    std::vector<const Alternative*> Alternatives;
    double Score = 0;
};

class Learner {
public:
    Learner(const KeptPage& page, const std::vector<const KeptPage*>& others)
        : page_(page), contexts_(page.Contexts) {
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
    std::vector<const ContextNode*> Chain(std::size_t n) const;
    void FindGroup(const std::vector<std::size_t>& representatives);
    // The conditions entry n meets; with `distances`, each one's distance out from the link
    // goes there, where it is nearer than what is there already.
    std::vector<Feature> FeaturesOf(std::size_t n,
                                    std::unordered_map<Feature, std::size_t>* distances) const;
    bool Writable(Feature f) const;
    Bits AddressesOf(const Bits& entries) const;
    double Score(const Bits& kept) const;
    RuleCondition ConditionOf(Feature f) const;

    const KeptPage& page_;
    const LinkContexts& contexts_;
    std::size_t entryCount_ = 0;
    std::vector<int> addressOf_; // per entry; -1 for an entry without an address
    std::size_t addressCount_ = 0;
    std::unordered_map<std::string, std::size_t> addressByKey_;
    std::vector<std::size_t> engineLinkAddresses_;
    Bits marked_, engine_, group_, alike_;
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

std::vector<const ContextNode*> Learner::Chain(std::size_t n) const {
    std::vector<const ContextNode*> chain;
    for (const ContextNode* node = &contexts_.Link(n); node != nullptr;
         node = contexts_.Parent(*node)) {
        chain.push_back(node);
    }
    return chain;
}

// The repeated group the marked links belong to: the links whose elements, from the link up to
// the element that holds every marked link, have the tags of a marked link's and at least the
// classes that the marked links of that shape share, inside that holder. Marked links of
// different kinds (no class in common at some level) make shapes of their own. Links of the same
// shape in a look-alike holder elsewhere (its tag, at least its classes) may be results or the
// engine's own block of the same markup: they are only "alike".
void Learner::FindGroup(const std::vector<std::size_t>& representatives) {
    group_ = marked_;
    alike_ = Bits(addressCount_);
    if (representatives.size() < 2) {
        return;
    }
    std::vector<std::vector<const ContextNode*>> chains;
    for (const std::size_t n : representatives) {
        chains.push_back(Chain(n));
    }
    const ContextNode* holder = nullptr;
    for (const ContextNode* node : chains.front()) {
        const bool common = std::all_of(chains.begin() + 1, chains.end(), [node](const auto& c) {
            return std::find(c.begin(), c.end(), node) != c.end();
        });
        if (common) {
            holder = node;
            break;
        }
    }
    const auto sortedClasses = [this](const ContextNode& node) {
        const auto own = contexts_.Classes(node);
        std::vector<uint32_t> sorted(own.begin(), own.end());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    const auto hasAll = [this](const ContextNode& node, const std::vector<uint32_t>& classes) {
        const auto own = contexts_.Classes(node);
        return std::all_of(classes.begin(), classes.end(), [&own](uint32_t c) {
            return std::find(own.begin(), own.end(), c) != own.end();
        });
    };

    struct Shape {
        std::vector<uint32_t> Tags;
        std::vector<std::vector<uint32_t>> Classes;
    };
    std::vector<Shape> shapes;
    for (const auto& chain : chains) {
        Shape own;
        const auto end =
            holder == nullptr ? chain.end() : std::find(chain.begin(), chain.end(), holder);
        for (auto it = chain.begin(); it != end; ++it) {
            own.Tags.push_back((*it)->Tag);
            own.Classes.push_back(sortedClasses(**it));
        }
        bool merged = false;
        for (Shape& shape : shapes) {
            if (shape.Tags != own.Tags) {
                continue;
            }
            std::vector<std::vector<uint32_t>> shared(own.Tags.size());
            bool alike = true;
            for (std::size_t level = 0; alike && level < own.Tags.size(); ++level) {
                std::set_intersection(shape.Classes[level].begin(), shape.Classes[level].end(),
                                      own.Classes[level].begin(), own.Classes[level].end(),
                                      std::back_inserter(shared[level]));
                alike = !shared[level].empty() ||
                        (shape.Classes[level].empty() && own.Classes[level].empty());
            }
            if (alike) {
                shape.Classes = std::move(shared);
                merged = true;
                break;
            }
        }
        if (!merged) {
            shapes.push_back(std::move(own));
        }
    }
    const std::vector<uint32_t> holderClasses =
        holder == nullptr ? std::vector<uint32_t>() : sortedClasses(*holder);

    for (std::size_t n = 0; n < entryCount_; ++n) {
        if (addressOf_[n] < 0) {
            continue;
        }
        const std::vector<const ContextNode*> chain = Chain(n);
        for (const Shape& shape : shapes) {
            const std::size_t depth = shape.Tags.size();
            if (chain.size() < depth + (holder == nullptr ? 0 : 1)) {
                continue;
            }
            bool fits = holder == nullptr ||
                        (chain[depth]->Tag == holder->Tag && hasAll(*chain[depth], holderClasses));
            for (std::size_t level = 0; fits && level < depth; ++level) {
                fits = chain[level]->Tag == shape.Tags[level] &&
                       hasAll(*chain[level], shape.Classes[level]);
            }
            if (fits) {
                (holder == nullptr || chain[depth] == holder ? group_ : alike_)
                    .Set(std::size_t(addressOf_[n]));
                break;
            }
        }
    }
    group_ = group_.Without(engine_);
    alike_ = alike_.Without(group_).Without(engine_);
}

bool Learner::Writable(Feature f) const {
    const std::string_view name = contexts_.Strings()[NameOf(f)];
    // "|" parts a rule's alternatives and ";" a profile's rules.
    if (name.empty() || name.find_first_of("|;") != std::string_view::npos) {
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
    std::size_t distance = 1;
    for (const ContextNode* node = contexts_.Parent(link); node != nullptr;
         node = contexts_.Parent(*node), ++distance) {
        add(MakeFeature(ConditionKind::InsideTag, node->Tag), distance);
        for (const uint32_t c : contexts_.Classes(*node)) {
            add(MakeFeature(ConditionKind::InsideClass, c), distance);
        }
    }
    std::sort(features.begin(), features.end());
    features.erase(std::unique(features.begin(), features.end()), features.end());
    return features;
}

RuleCondition Learner::ConditionOf(Feature f) const {
    const ConditionKind kind = KindOf(f);
    const std::string_view name = contexts_.Strings()[NameOf(f)];
    return {kind, kind == ConditionKind::InsideTag ? AsciiLower(name) : std::string(name)};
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

// Lower is better: the engine's own links kept, other links kept outside the group (the alike
// ones weigh less), and links of the group left out.
double Learner::Score(const Bits& kept) const {
    const std::size_t engineKept = kept.Common(engine_);
    const std::size_t alike = kept.Common(alike_);
    const std::size_t strays = kept.Without(group_).Without(engine_).Without(alike_).Count();
    const std::size_t missed = group_.Without(kept).Count();
    return kEngineLinkWeight * double(engineKept) + kAlikeWeight * double(alike) + double(strays) +
           double(missed);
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
    FindGroup(representatives);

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
        Alternative alternative{std::move(conditions), AddressesOf(entries), 0};
        if (alternative.Addresses.Common(marked_) == 0) {
            return;
        }
        for (std::size_t k = 0; k < alternative.Conditions.size(); ++k) {
            const RuleCondition condition = ConditionOf(alternative.Conditions[k]);
            alternative.Cost += ConditionCost(condition.Kind, condition.Name,
                                              distances.at(alternative.Conditions[k])) +
                                (k > 0 ? kSecondCondition : 0);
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
        for (std::size_t i = 0; i < own.size(); ++i) {
            for (std::size_t j = i + 1; j < own.size(); ++j) {
                pairs.emplace(own[i], own[j]);
            }
        }
    }
    for (const auto& [f, g] : pairs) {
        const Bits& first = entriesWith.at(f);
        const Bits& second = entriesWith.at(g);
        const Bits both = first & second;
        // A pair that keeps what one of its conditions keeps alone says nothing more.
        if (both == first || both == second) {
            continue;
        }
        offer({f, g}, both);
    }

    std::vector<const Alternative*> alternatives;
    for (const auto& entry : byAddresses) {
        alternatives.push_back(&entry.second);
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
    const auto benefit = [this](const Alternative* a) {
        return double(a->Addresses.Common(group_)) -
               double(a->Addresses.Without(group_).Without(engine_).Without(alike_).Count()) -
               kAlikeWeight * double(a->Addresses.Common(alike_)) -
               kEngineLinkWeight * double(a->Addresses.Common(engine_)) - a->Cost;
    };
    std::stable_sort(
        pool.begin(), pool.end(),
        [&benefit](const Alternative* x, const Alternative* y) { return benefit(x) > benefit(y); });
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
        return proposal;
    }

    for (const Alternative* alternative : best.Alternatives) {
        RuleAlternative& written = proposal.Rule.Alternatives.emplace_back();
        for (const Feature f : alternative->Conditions) {
            written.push_back(ConditionOf(f));
        }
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
    return Learner(page, others).Learn(marked);
}

ProposedRule LearnFromRun(const RunPages& pages, const std::string& engine,
                          const std::string& phrase, const std::vector<std::string>& marked) {
    const KeptPage* page = pages.Find(engine, phrase);
    if (page == nullptr) {
        return {{}, {}, marked};
    }
    return LearnResultRule(*page, marked, pages.OthersOf(*page));
}

} // namespace vestrel
