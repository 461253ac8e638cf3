#include "common/shared_text.h"

#include <ostream>

namespace vestrel {

SharedText::SharedText(std::string_view text) {
    if (!text.empty()) {
        text_ = std::make_shared<const std::string>(text);
    }
}

SharedText::SharedText(std::string&& text) {
    if (!text.empty()) {
        text_ = std::make_shared<const std::string>(std::move(text));
    }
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
