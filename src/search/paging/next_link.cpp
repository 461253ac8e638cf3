#include "search/paging/next_link.h"

#include "common/ascii.h"
#include "web/url_tools.h"

#include <algorithm>
#include <array>
#include <variant>

namespace vestrel {
namespace {

// Arrows that stand for "next" beside a word or alone.
constexpr std::array<std::string_view, 5> kArrows = {">", "»", "›", "→", "≫"};

std::string_view WithoutArrows(std::string_view words, bool& hadArrow) {
    for (bool again = true; again;) {
        again = false;
        words = TrimAsciiBlanks(words);
        for (const std::string_view arrow : kArrows) {
            if (words.ends_with(arrow)) {
                words.remove_suffix(arrow.size());
                hadArrow = again = true;
            } else if (words.starts_with(arrow)) {
                words.remove_prefix(arrow.size());
                hadArrow = again = true;
            }
        }
    }
    return words;
}

constexpr std::array<std::string_view, 28> kNextWords = {"next",
                                                         "next page",
                                                         "next results",
                                                         "nächste",
                                                         "nächste seite",
                                                         "weiter",
                                                         "suivant",
                                                         "page suivante",
                                                         "siguiente",
                                                         "página siguiente",
                                                         "successiva",
                                                         "pagina successiva",
                                                         "successivo",
                                                         "próxima",
                                                         "próxima página",
                                                         "volgende",
                                                         "volgende pagina",
                                                         "следующая",
                                                         "Следующая",
                                                         "следующая страница",
                                                         "Следующая страница",
                                                         "下一页",
                                                         "下一頁",
                                                         "次へ",
                                                         "次のページ",
                                                         "다음",
                                                         "다음 페이지",
                                                         "dalej"};

bool HasToken(std::string_view list, std::string_view token) {
    for (size_t at = 0; at < list.size();) {
        while (at < list.size() && IsAsciiBlank(list[at])) {
            ++at;
        }
        size_t end = at;
        while (end < list.size() && !IsAsciiBlank(list[end])) {
            ++end;
        }
        if (AsciiLower(list.substr(at, end - at)) == token) {
            return true;
        }
        at = end;
    }
    return false;
}

bool NamesNext(std::string_view names) {
    return AsciiLower(names).find("next") != std::string::npos;
}

// An attribute value as the page meant it: apostrophes around it off, entities read.
std::string AttributeText(const std::string& value) {
    std::string_view text = value;
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        text = text.substr(1, text.size() - 2);
    }
    return DecodeEntities(text);
}

// "HTTP://Host/" read as "http://Host/": the address functions know the scheme in lower case.
std::string WithLowerScheme(const std::string& address) {
    const size_t colon = address.find(':');
    return colon == std::string::npos
               ? address
               : AsciiLower(std::string_view(address).substr(0, colon)) + address.substr(colon);
}

} // namespace

bool SaysNext(std::string_view words) {
    bool hadArrow = false;
    const std::string_view bare = WithoutArrows(words, hadArrow);
    if (bare.empty()) {
        return hadArrow;
    }
    const std::string lower = AsciiLower(bare);
    return std::find(kNextWords.begin(), kNextWords.end(), lower) != kNextWords.end();
}

void NextLinkFinder::Take(const HtmlElement& element) {
    if (const HtmlText* text = std::get_if<HtmlText>(&element)) {
        // Enough of the text to read a label; a link holding a whole article is no next link.
        if (open_ && open_->Text.size() < 200) {
            open_->Text += text->Text;
            open_->Text += ' ';
        }
        if (form_ && form_->InButton && form_->ButtonText.size() < 200) {
            form_->ButtonText += text->Text;
            form_->ButtonText += ' ';
        }
        return;
    }
    const HtmlTag& tag = std::get<HtmlTag>(element);
    const std::string name = AsciiUpper(tag.TagName);
    TakeFormTag(name, tag);
    if (name != "A" && name != "/A" && name != "LINK") {
        return;
    }
    Close();
    if (name == "/A") {
        return;
    }
    OpenLink link;
    for (const HtmlParam& param : tag.Params) {
        if (param.Key == "HREF") {
            link.Href = AdmittedAddress(
                AddressWithoutControls(DecodeEntities(param.Value, AddressCharMap)));
        } else if (param.Key == "REL") {
            link.Rel = AttributeText(param.Value);
        } else if (param.Key == "ID") {
            link.Id = AttributeText(param.Value);
        } else if (param.Key == "CLASS") {
            link.Class = AttributeText(param.Value);
        } else if (param.Key == "ARIA-LABEL") {
            link.Label = AttributeText(param.Value);
        } else if (param.Key == "TITLE") {
            link.Title = AttributeText(param.Value);
        }
    }
    if (name == "LINK") {
        if (!link.Href.empty() && HasToken(link.Rel, "next")) {
            kinds_[0].push_back(std::move(link.Href));
        }
        return;
    }
    open_ = std::move(link);
}

void NextLinkFinder::Close() {
    if (!open_) {
        return;
    }
    OpenLink link = std::move(*open_);
    open_.reset();
    if (link.Href.empty() || link.Href.starts_with('#')) {
        return;
    }
    if (HasToken(link.Rel, "next")) {
        kinds_[0].push_back(std::move(link.Href));
    } else if (SaysNext(link.Label) || SaysNext(link.Title) || SaysNext(link.Text)) {
        kinds_[1].push_back(std::move(link.Href));
    } else if (NamesNext(link.Id) || NamesNext(link.Class)) {
        kinds_[2].push_back(std::move(link.Href));
    } else if (TrimAsciiBlanks(link.Text) == std::to_string(page_ + 1)) {
        kinds_[3].push_back(std::move(link.Href));
    }
}

void NextLinkFinder::TakeFormTag(const std::string& name, const HtmlTag& tag) {
    if (name == "FORM") {
        CloseForm();
        form_.emplace();
    } else if (name == "/FORM") {
        CloseForm();
        return;
    }
    if (!form_) {
        return;
    }
    if (name == "/BUTTON") {
        form_->SaysNext = form_->SaysNext || (form_->InButton && SaysNext(form_->ButtonText));
        form_->InButton = false;
        return;
    }
    if (name != "FORM" && name != "INPUT" && name != "BUTTON") {
        return;
    }
    std::string type, field, value, action;
    for (const HtmlParam& param : tag.Params) {
        if (param.Key == "TYPE") {
            type = AsciiLower(AttributeText(param.Value));
        } else if (param.Key == "NAME") {
            field = AttributeText(param.Value);
        } else if (param.Key == "VALUE") {
            value = AttributeText(param.Value);
        } else if (param.Key == "ACTION") {
            action = AdmittedAddress(
                AddressWithoutControls(DecodeEntities(param.Value, AddressCharMap)));
        }
    }
    if (name == "FORM") {
        form_->Action = action;
        return;
    }
    if (name == "BUTTON") {
        form_->InButton = type.empty() || type == "submit";
        form_->ButtonText.clear();
        form_->SaysNext = form_->SaysNext || (form_->InButton && SaysNext(value));
        return;
    }
    if (type == "submit" || type == "image") {
        form_->SaysNext = form_->SaysNext || SaysNext(value);
    } else if (!field.empty() &&
               (type.empty() || type == "hidden" || type == "text" || type == "search")) {
        form_->Fields.emplace_back(field, value);
    }
}

void NextLinkFinder::CloseForm() {
    if (!form_) {
        return;
    }
    OpenForm form = std::move(*form_);
    form_.reset();
    if (!form.SaysNext) {
        return;
    }
    // A form without an action goes back to the page's own address, which stands as "".
    std::string address = form.Action.substr(0, form.Action.find('?'));
    char separator = '?';
    for (const auto& [field, value] : form.Fields) {
        address += separator + FormEncode(field) + "=" + FormEncode(value);
        separator = '&';
    }
    if (!address.empty()) {
        kinds_[1].push_back(std::move(address));
    }
}

std::vector<std::string> NextLinkFinder::Candidates() {
    Close();
    CloseForm();
    std::vector<std::string> all;
    for (const std::vector<std::string>& kind : kinds_) {
        all.insert(all.end(), kind.begin(), kind.end());
    }
    return all;
}

std::vector<std::string> RuleLinks(const LinkList& links, const LinkContexts& contexts,
                                   const ResultRule& rule) {
    std::vector<std::string> kept;
    if (contexts.size() != links.size()) {
        return kept;
    }
    const PageRule resolved(rule, contexts);
    for (size_t n = 0; n < links.size(); ++n) {
        if (resolved.Matches(n)) {
            if (std::string address = AdmittedAddress(links[n]); !address.empty()) {
                kept.push_back(std::move(address));
            }
        }
    }
    return kept;
}

std::string ChooseNextPage(const std::string& page, const std::vector<std::string>& candidates,
                           const std::set<std::string>& read) {
    const UrlParts from = ParseUrl(WithLowerScheme(page));
    for (const std::string& candidate : candidates) {
        std::string address = ResolveAddress(page, candidate);
        address.resize(std::min(address.size(), address.find('#')));
        const std::string scheme = AsciiLower(UrlScheme(address));
        if (scheme != "http:" && scheme != "https:") {
            continue;
        }
        const UrlParts to = ParseUrl(WithLowerScheme(address));
        if (AsciiLower(to.Host) != AsciiLower(from.Host) || to.Port != from.Port ||
            read.count(address) > 0) {
            continue;
        }
        return address;
    }
    return {};
}

} // namespace vestrel
