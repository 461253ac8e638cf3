// A text that rows share instead of copying: the engine title and the phrase of a run's rows are
// held once for all the rows that carry them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vestrel {

// Immutable once made; copies share one allocation, and the empty text needs none. It reads as
// a const std::string& wherever one is asked for. One pointer in size (a row carries several);
// the texts every list repeats (the row statuses) are held once for the whole program.
class SharedText {
public:
    SharedText() = default;
    SharedText(const SharedText& other) noexcept : block_(other.block_) { Hold(); }
    SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SharedText& operator=(const SharedText& other) noexcept {
        SharedText(other).Swap(*this);
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        SharedText(std::move(other)).Swap(*this);
        return *this;
    }
    ~SharedText() { Release(); }

    SharedText(const char* text) : SharedText(std::string_view(text)) {}
    SharedText(std::string_view text);
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
    SharedText(std::string&& text);

    const std::string& Text() const { return block_ ? block_->Text : Empty(); }
    operator const std::string&() const { return Text(); }
    operator std::string_view() const { return Text(); }
    bool empty() const { return !block_ || block_->Text.empty(); }
    std::size_t size() const { return block_ ? block_->Text.size() : 0; }

    // Whether both hold the very same allocation (or are both empty).
    bool SameAs(const SharedText& other) const { return block_ == other.block_; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.block_ == b.block_ || a.Text() == b.Text();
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
    struct Block {
        mutable std::atomic<std::uint32_t> Count{1};
        bool Lasting = false; // one of the program's own texts, never let go
        std::string Text;
    };
    static const std::string& Empty();
    // The program's own block of this text, or null when it has none.
    static const Block* Known(std::string_view text);
    void Hold() const {
        if (block_ && !block_->Lasting) {
            block_->Count.fetch_add(1, std::memory_order_relaxed);
        }
    }
    void Release();
    void Swap(SharedText& other) noexcept { std::swap(block_, other.block_); }

    const Block* block_ = nullptr;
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
