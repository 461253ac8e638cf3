#include "search/run/search_journal.h"

#include "common/rows_journal.h"

#include <string_view>

namespace vestrel {
namespace {

constexpr EngineVerdict kVerdicts[] = {EngineVerdict::Answered,  EngineVerdict::Blocked,
                                       EngineVerdict::Failed,    EngineVerdict::Stopped,
                                       EngineVerdict::Suspended, EngineVerdict::Consent};

std::optional<EngineVerdict> VerdictOf(const std::string& words) {
    for (const EngineVerdict verdict : kVerdicts) {
        if (VerdictWords(verdict) == words) {
            return verdict;
        }
    }
    return std::nullopt;
}

// The fields of a page record before its fresh addresses.
constexpr std::size_t kPageFields = 15;

} // namespace

bool FinishedPage::LeadsOn() const {
    return Outcome.Verdict == EngineVerdict::Answered && Outcome.Rows > 0 && !Next.empty();
}

JournalRecord PageRecord(const FinishedPage& page) {
    const EngineOutcome& o = page.Outcome;
    JournalRecord record{
        "page",
        {std::to_string(page.Phrase), std::to_string(page.Engine), o.Engine, std::to_string(o.Page),
         VerdictWords(o.Verdict), std::to_string(o.Status), std::to_string(o.PageBytes),
         std::to_string(o.Links), std::to_string(o.Rows), std::to_string(o.Retries),
         std::to_string(o.SuspendedUntil), o.Reason, o.RuleNote, page.Address, page.Next}};
    record.Fields.insert(record.Fields.end(), page.Fresh.begin(), page.Fresh.end());
    return record;
}

bool ApplySearchRecord(const JournalRecord& record, SearchResume& resume) {
    const std::vector<std::string>& f = record.Fields;
    if (record.Kind == "norule" && f.size() == 1) {
        resume.WithoutRule.push_back(f[0]);
        return true;
    }
    if (record.Kind == "phrase-done" && f.size() == 1) {
        const std::size_t phrase = JournalNumber(f[0]);
        if (phrase != resume.PhrasesDone) {
            return false;
        }
        resume.PhrasesDone = phrase + 1;
        resume.Seen.clear();
        return true;
    }
    if (record.Kind == "ranks" && !f.empty()) {
        resume.PendingRanks = f;
        return true;
    }
    if (record.Kind == "proxy" && f.size() == 1) {
        resume.PendingProxy = f[0];
        return true;
    }
    if (record.Kind == "seen" && f.size() == 3) {
        SeenResult seen{f[0], {f[1], 0}};
        if (!ReadJournalNumber(f[2], seen.Engine.Rank)) {
            return false;
        }
        resume.Seen.push_back(std::move(seen));
        return true;
    }
    if (record.Kind != "page" || f.size() < kPageFields) {
        return false;
    }
    FinishedPage page;
    EngineOutcome& o = page.Outcome;
    const std::optional<EngineVerdict> verdict = VerdictOf(f[4]);
    if (!ReadJournalNumber(f[0], page.Phrase) || !ReadJournalNumber(f[1], page.Engine) ||
        !ReadJournalNumber(f[3], o.Page) || !verdict || !ReadJournalNumber(f[5], o.Status) ||
        !ReadJournalNumber(f[6], o.PageBytes) || !ReadJournalNumber(f[7], o.Links) ||
        !ReadJournalNumber(f[8], o.Rows) || !ReadJournalNumber(f[9], o.Retries) ||
        !ReadJournalNumber(f[10], o.SuspendedUntil) || page.Phrase != resume.PhrasesDone) {
        return false;
    }
    o.Engine = f[2];
    o.Verdict = *verdict;
    o.Reason = f[11];
    o.RuleNote = f[12];
    page.Address = f[13];
    page.Next = f[14];
    page.Fresh.assign(f.begin() + kPageFields, f.end());
    page.Ranked = std::move(resume.PendingRanks);
    resume.PendingRanks.clear();
    o.Proxy = std::move(resume.PendingProxy);
    resume.PendingProxy.clear();
    resume.Pages.push_back(std::move(page));
    return true;
}

void SearchJournal::NoteWithoutRule(const std::string& engine) {
    file_.Add({"norule", {engine}});
}

void SearchJournal::PageFinished(const FinishedPage& page) {
    // Written just before its page, which takes it; a page that ends its engine's needs none.
    if (page.LeadsOn() && !page.Ranked.empty()) {
        file_.Add({"ranks", page.Ranked});
    }
    // Apart from the page record, whose fields end in its fresh addresses, and only where there
    // is one, so a page asked directly is written as before.
    if (!page.Outcome.Proxy.empty()) {
        file_.Add({"proxy", {page.Outcome.Proxy}});
    }
    if (page.Engine < numbers_.size() && numbers_[page.Engine] != std::size_t(-1)) {
        FinishedPage numbered = page;
        numbered.Engine = numbers_[page.Engine];
        file_.Add(PageRecord(numbered));
    } else {
        file_.Add(PageRecord(page));
    }
    file_.Flush();
}

void SearchJournal::ResultSeen(const std::string& key, const EngineRank& engine) {
    file_.Add({"seen", {key, engine.Engine, std::to_string(engine.Rank)}});
}

void SearchJournal::PhraseFinished(std::size_t phrase) {
    file_.Add({"phrase-done", {std::to_string(phrase)}});
    file_.Flush();
}

} // namespace vestrel
