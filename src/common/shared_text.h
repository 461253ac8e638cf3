// A text that rows share instead of copying: the engine title and the phrase of a run's rows are
// held once for all the rows that carry them.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vestrel {

// Immutable once made; copies share one allocation, and the empty text needs none. It reads as
// a const std::string& wherever one is asked for.
class SharedText {
public:
    SharedText() = default;
    SharedText(const char* text) : SharedText(std::string_view(text)) {}
    SharedText(std::string_view text);
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
    SharedText(std::string&& text);

    const std::string& Text() const { return text_ ? *text_ : Empty(); }
    operator const std::string&() const { return Text(); }
    operator std::string_view() const { return Text(); }
    bool empty() const { return !text_ || text_->empty(); }
    std::size_t size() const { return text_ ? text_->size() : 0; }

    // Whether both hold the very same allocation (or are both empty).
    bool SameAs(const SharedText& other) const { return text_ == other.text_; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.text_ == b.text_ || a.Text() == b.Text();
    }
    // Joined as texts, each kind of operand matched exactly so that no join is ambiguous.
    friend std::string operator+(const SharedText& a, const SharedText& b) {
        return a.Text() + b.Text();
    }
    friend std::string operator+(const SharedText& a, const std::string& b) { return a.Text() + b; }
    friend std::string operator+(const std::string& a, const SharedText& b) { return a + b.Text(); }
    friend std::string operator+(const SharedText& a, const char* b) { return a.Text() + b; }
    friend std::string operator+(const char* a, const SharedText& b) { return a + b.Text(); }
    friend std::string operator+(const SharedText& a, char b) { return a.Text() + b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text);

private:
    static const std::string& Empty();
    std::shared_ptr<const std::string> text_;
};

// Equal texts made one: a list keeps each engine title and phrase once, however many rows carry
// it. It holds at most kMaxTexts texts; past that a text is kept as it comes (a file of
// millions of distinct phrases costs what it would without the pool).
class TextPool {
public:
    static constexpr std::size_t kMaxTexts = 65536;

    // The pool's text equal to `text`, or `text` itself, now in the pool.
    SharedText Intern(const SharedText& text);
    void Clear();

private:
    struct Hash {
        std::size_t operator()(const SharedText& text) const {
            return std::hash<std::string_view>()(text);
        }
    };
    std::unordered_set<SharedText, Hash> texts_;
    SharedText last_; // the text asked last, which the next row mostly repeats
};

} // namespace vestrel
