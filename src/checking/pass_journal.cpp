#include "checking/pass_journal.h"

#include "common/rows_journal.h"

namespace vestrel {

std::string PassKindWords(PassKind kind) {
    return kind == PassKind::GetAll ? "get-all" : "verify";
}

JournalRecord PassRecord(PassKind kind, const std::string& folder,
                         const std::vector<std::size_t>& rows) {
    JournalRecord record{"pass", {PassKindWords(kind), folder, rows.empty() ? "every" : "some"}};
    for (const std::size_t row : rows) {
        record.Fields.push_back(std::to_string(row));
    }
    return record;
}

std::vector<std::size_t> PassResume::RowsLeft(std::size_t count) const {
    std::vector<std::size_t> left;
    const auto take = [&](std::size_t row) {
        if (row < count && Marked.count(row) == 0) {
            left.push_back(row);
        }
    };
    if (Rows) {
        for (const std::size_t row : *Rows) {
            take(row);
        }
    } else {
        for (std::size_t row = 0; row < count; ++row) {
            take(row);
        }
    }
    return left;
}

bool ApplyPassRecord(const JournalRecord& record, PassResume& resume) {
    const std::vector<std::string>& f = record.Fields;
    if (record.Kind == "pass" && f.size() >= 3 && !resume.Begun) {
        if (f[0] != "verify" && f[0] != "get-all") {
            return false;
        }
        resume.Begun = true;
        resume.Kind = f[0] == "get-all" ? PassKind::GetAll : PassKind::Verify;
        resume.Folder = f[1];
        if (f[2] == "some") {
            std::vector<std::size_t> rows;
            for (std::size_t k = 3; k < f.size(); ++k) {
                const std::size_t row = JournalNumber(f[k]);
                if (row == std::string::npos) {
                    return false;
                }
                rows.push_back(row);
            }
            resume.Rows = std::move(rows);
        }
        return true;
    }
    if (record.Kind == "file" && f.size() == 2 && resume.Begun) {
        const std::size_t row = JournalNumber(f[0]);
        // Only a plain name in the pass's folder: a journal never leads outside it.
        if (row == std::string::npos || f[1].empty() || f[1] == "." || f[1] == ".." ||
            f[1].find('/') != std::string::npos) {
            return false;
        }
        resume.Unfinished[row] = f[1];
        return true;
    }
    if (const std::size_t row = MarkedIndex(record); row != std::string::npos && resume.Begun) {
        resume.Marked.insert(row);
        resume.Unfinished.erase(row);
        return true;
    }
    return false;
}

void PassJournal::FileChosen(std::size_t row, const std::string& name) {
    file_.Add({"file", {std::to_string(row), name}});
    file_.Flush();
}

void PassJournal::Marked(std::size_t row, const ResultRow& marked) {
    file_.Add(MarkRecord(row, marked));
    file_.Flush();
}

} // namespace vestrel
