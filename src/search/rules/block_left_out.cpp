#include "search/rules/block_left_out.h"

#include "common/ascii.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vestrel {
namespace {

// A class needs elements in this many blocks before their words tell a pattern.
constexpr std::size_t kLeastBlocks = 3;
// A word is the blocks' own when this share of the class's elements have it...
constexpr double kSharedWord = 0.5;
// ...and an element's text is none of its result's when this share of its words are such.
constexpr double kSharedText = 0.8;
// A line of data (a size, a date, a count of votes) has at most this many words on average, and
// at least this share of them are numbers.
constexpr double kLongestLine = 24;
constexpr double kNumberShare = 0.25;

constexpr const char* kNumber = "#";

// The words of a text as a person compares them: runs of ASCII letters (in small letters), runs
// of digits all as one word, and each other character but punctuation and blanks.
std::vector<std::string> WordsOf(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t k = 0; k < text.size();) {
        const char c = text[k];
        if (IsAsciiDigit(c)) {
            while (k < text.size() && IsAsciiDigit(text[k])) {
                ++k;
            }
            words.emplace_back(kNumber);
            continue;
        }
        if (IsAsciiLetter(c)) {
            const std::size_t begin = k;
            while (k < text.size() && IsAsciiLetter(text[k])) {
                ++k;
            }
            words.push_back(AsciiLower(text.substr(begin, k - begin)));
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            ++k;
            continue;
        }
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        length = std::min(length, text.size() - k);
        const std::string_view character = text.substr(k, length);
        k += length;
        // General punctuation, the CJK and the full-width punctuation, a no-break space and a
        // middle dot separate words.
        const bool punctuation =
            character.starts_with("\xE2\x80") || character.starts_with("\xE2\x81") ||
            character.starts_with("\xE3\x80") || character.starts_with("\xEF\xBC") ||
            character == "\xC2\xA0" || character == "\xC2\xB7";
        if (!punctuation) {
            words.emplace_back(character);
        }
    }
    return words;
}

std::vector<std::string_view> ClassNames(std::string_view value) {
    std::vector<std::string_view> names;
    for (std::size_t pos = 0; pos < value.size();) {
        const std::size_t end = std::min(value.find_first_of(" \t\n\r\f", pos), value.size());
        if (end > pos) {
            names.push_back(value.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return names;
}

// Whether "!.NAME" reads back as itself in a block.
bool Writable(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.find_first_of("|;") != std::string_view::npos) {
        return false;
    }
    const RuleCondition condition{ConditionKind::InsideClass, std::string(name), true};
    try {
        const ResultBlock block = ParseResultBlock(".x " + FormatCondition(condition));
        return block.LeftOut.size() == 1 && block.LeftOut.front() == condition;
    } catch (const RuleSyntaxError&) {
        return false;
    }
}

// The pieces of `all` (sorted by where they begin) that begin inside `range`.
void AddInside(const std::vector<TextRange>& all, TextRange range, std::vector<TextRange>& out) {
    auto it = std::lower_bound(all.begin(), all.end(), range.Begin,
                               [](const TextRange& r, std::uint32_t at) { return r.Begin < at; });
    for (; it != all.end() && it->Begin < range.End; ++it) {
        out.push_back(*it);
    }
}

struct ElementWords {
    std::size_t Block = 0;
    TextRange Text;
    std::vector<std::string> Words;
};

} // namespace

std::vector<RuleCondition> LearnLeftOut(const LinkList& links, const LinkContexts& contexts,
                                        const std::vector<const ContextNode*>& blocks) {
    std::vector<const ContextNode*> distinct;
    for (const ContextNode* block : blocks) {
        if (block != nullptr) {
            distinct.push_back(block);
        }
    }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() < kLeastBlocks) {
        return {};
    }
    // A class a block itself has would leave the whole block out.
    std::set<std::string_view> ownClasses;
    for (const ContextNode* block : distinct) {
        for (const ContextNode* node = block; node != nullptr; node = contexts.Parent(*node)) {
            for (const uint32_t c : contexts.Classes(*node)) {
                ownClasses.insert(contexts.Strings()[c]);
            }
        }
    }
    std::vector<TextRange> linkRanges(links.size());
    for (std::size_t n = 0; n < links.size(); ++n) {
        linkRanges[n] = links.TextOf(n);
    }
    const auto& classed = contexts.ClassedElements();
    // Each class's outermost elements inside the blocks, with the words a snippet would keep.
    std::map<std::string_view, std::vector<ElementWords>> byClass;
    for (std::size_t b = 0; b < distinct.size(); ++b) {
        const TextRange range = distinct[b]->Text;
        auto it = std::lower_bound(
            classed.begin(), classed.end(), range.Begin,
            [](const LinkContexts::Classed& c, std::uint32_t at) { return c.Text.Begin < at; });
        std::vector<const LinkContexts::Classed*> inside;
        for (; it != classed.end() && it->Text.Begin < range.End; ++it) {
            if (it->Text.End <= range.End &&
                !(it->Text.Begin == range.Begin && it->Text.End == range.End)) {
                inside.push_back(&*it);
            }
        }
        // Inner elements close first: of two that begin together the longer is outside.
        std::stable_sort(inside.begin(), inside.end(), [](const auto* x, const auto* y) {
            return x->Text.Begin < y->Text.Begin ||
                   (x->Text.Begin == y->Text.Begin && x->Text.End > y->Text.End);
        });
        std::uint32_t coveredUntil = range.Begin;
        for (const LinkContexts::Classed* element : inside) {
            if (element->Text.Begin < coveredUntil) {
                continue;
            }
            coveredUntil = element->Text.End;
            std::vector<TextRange> cuts;
            AddInside(linkRanges, element->Text, cuts);
            AddInside(contexts.Cites(), element->Text, cuts);
            AddInside(contexts.ShownAddresses(), element->Text, cuts);
            std::vector<std::string> words =
                WordsOf(TextWithout(links.PageText(), element->Text, cuts, SIZE_MAX));
            if (words.empty()) {
                continue;
            }
            for (const std::string_view name : ClassNames(contexts.ClassValues()[element->Value])) {
                byClass[name].push_back({b, element->Text, words});
            }
        }
    }
    struct Found {
        std::string_view Name;
        std::size_t Words = 0; // what leaving it out takes from the snippets
        std::vector<TextRange> Elements;
    };
    std::vector<Found> found;
    for (const auto& [name, elements] : byClass) {
        std::set<std::size_t> inBlocks;
        for (const ElementWords& element : elements) {
            inBlocks.insert(element.Block);
        }
        if (inBlocks.size() < kLeastBlocks || ownClasses.contains(name) || !Writable(name)) {
            continue;
        }
        std::unordered_map<std::string, std::size_t> having;
        for (const ElementWords& element : elements) {
            const std::set<std::string> once(element.Words.begin(), element.Words.end());
            for (const std::string& word : once) {
                ++having[word];
            }
        }
        const double least = std::max(2.0, kSharedWord * double(elements.size()));
        std::size_t words = 0;
        std::size_t shared = 0;
        std::size_t numbers = 0;
        for (const ElementWords& element : elements) {
            words += element.Words.size();
            for (const std::string& word : element.Words) {
                shared += double(having[word]) >= least ? 1 : 0;
                numbers += word == kNumber ? 1 : 0;
            }
        }
        // A line of data is short, says the same in every block and is much of numbers; the
        // snippets of one phrase share many words too, but run on in words.
        const double mean = double(words) / double(elements.size());
        if (double(shared) >= kSharedText * double(words) && mean <= kLongestLine &&
            double(numbers) >= kNumberShare * double(words)) {
            Found f{name, words, {}};
            for (const ElementWords& element : elements) {
                f.Elements.push_back(element.Text);
            }
            found.push_back(std::move(f));
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.Words > b.Words; });
    std::vector<RuleCondition> leftOut;
    std::vector<TextRange> taken;
    for (const Found& f : found) {
        if (leftOut.size() >= ResultBlock::kMaxLeftOut) {
            break;
        }
        // A second name of elements already left out adds nothing.
        const bool more = std::any_of(f.Elements.begin(), f.Elements.end(), [&](TextRange e) {
            return std::none_of(taken.begin(), taken.end(),
                                [e](TextRange t) { return t.Begin == e.Begin && t.End == e.End; });
        });
        if (!more) {
            continue;
        }
        taken.insert(taken.end(), f.Elements.begin(), f.Elements.end());
        leftOut.push_back({ConditionKind::InsideClass, std::string(f.Name), true});
    }
    return leftOut;
}

} // namespace vestrel
