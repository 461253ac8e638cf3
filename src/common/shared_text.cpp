#include "common/shared_text.h"

#include "common/result_row.h"

#include <array>
#include <memory>
#include <ostream>

namespace vestrel {

const SharedText::Block* SharedText::Known(std::string_view text) {
    // Made once and kept to the end: a text held in a static outlives no block it points to.
    static const std::array<const Block*, 3> known = [] {
        std::array<const Block*, 3> blocks{};
        const char* const texts[] = {kStatusPending, kStatusPassed, kStatusFailed};
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            auto block = std::make_unique<Block>();
            block->Lasting = true;
            block->Text = texts[k];
            blocks[k] = block.release();
        }
        return blocks;
    }();
    if (text.size() < 6 || text.size() > 7) {
        return nullptr;
    }
    for (const Block* block : known) {
        if (block->Text == text) {
            return block;
        }
    }
    return nullptr;
}

SharedText::SharedText(std::string_view text) {
    if (text.empty()) {
        return;
    }
    block_ = Known(text);
    if (block_ == nullptr) {
        auto block = std::make_unique<Block>();
        block->Text = text;
        block_ = block.release();
    }
}

SharedText::SharedText(std::string&& text) {
    if (text.empty()) {
        return;
    }
    block_ = Known(text);
    if (block_ == nullptr) {
        auto block = std::make_unique<Block>();
        block->Text = std::move(text);
        block_ = block.release();
    }
}

void SharedText::Release() {
    // The last holder frees the block; the others only count down.
    if (block_ && !block_->Lasting && block_->Count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::unique_ptr<const Block> last(block_);
    }
    block_ = nullptr;
}

const std::string& SharedText::Empty() {
    static const std::string empty;
    return empty;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) {
    return out << text.Text();
}

SharedText TextPool::Intern(const SharedText& text) {
    if (text.empty() || text.SameAs(last_)) {
        return text.empty() ? SharedText() : last_;
    }
    if (text == last_) {
        return last_;
    }
    const auto found = texts_.find(text);
    if (found != texts_.end()) {
        last_ = *found;
        return last_;
    }
    if (texts_.size() < kMaxTexts) {
        texts_.insert(text);
    }
    last_ = text;
    return text;
}

void TextPool::Clear() {
    texts_.clear();
    last_ = SharedText();
}

} // namespace vestrel
