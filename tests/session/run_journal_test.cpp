// Runs that keep a journal and runs that go on from one: the journal as a cut run left it at
// every moment (also cut in the middle of a record) goes on to the very rows, statuses and files
// of a run that was never cut, asking again only what was in flight; a journal of another run
// is refused saying what differs.
#include "common/journal_file.h"
#include "search/harvest_fixture.h"
#include "session/run_journal.h"
#include "support/file_bytes.h"
#include "support/small_tmpfs.h"
#include "support/test_server.h"
#include "support/tiny_proxy.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vestrel::test {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A folder's files and their bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            files[entry.path().filename().string()] = ReadBytes(entry.path().string());
        }
    }
    return files;
}

// Rows as texts, so a difference shows.
std::vector<std::string> Texts(const std::vector<ResultRow>& rows) {
    std::vector<std::string> texts;
    for (const ResultRow& row : rows) {
        texts.push_back(row.Caption + " | " + row.Phrase + " | " + row.Url + " | " + row.Status +
                        " | " + std::to_string(row.ImageIndex));
    }
    return texts;
}

// Each row's details as a text, "-" for a row without.
std::vector<std::string> DetailTexts(const RowDetails& details, size_t rows) {
    std::vector<std::string> texts;
    for (size_t k = 0; k < rows; ++k) {
        const std::optional<ResultDetails>& d =
            k < details.size() ? details[k] : std::optional<ResultDetails>();
        texts.push_back(d ? std::to_string(d->Rank) + " | " + std::to_string(d->Page) + " | " +
                                d->Title + " | " + d->Snippet + " | " + FoundByText(d->FoundBy)
                          : "-");
    }
    return texts;
}

std::vector<std::string> DetailTexts(const ResultList& rows) {
    return DetailTexts(rows.AllDetails(), rows.Count());
}

// The journal without its records of these kinds, as a build that wrote none of them left it;
// empty when it held none.
std::string WithoutRecords(const std::string& journal, const std::set<std::string>& kinds) {
    std::istringstream lines(journal);
    std::string kept;
    bool dropped = false;
    for (std::string line; std::getline(lines, line);) {
        const size_t kind = line.find(' ') + 1;
        if (kinds.count(line.substr(kind, line.find('\t', kind) - kind)) != 0) {
            dropped = true;
        } else {
            kept += line + "\n";
        }
    }
    return dropped ? kept : std::string();
}

// Report lines without the time a suspension ends.
std::vector<std::string> WithoutTimes(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        line = line.substr(0, line.find("; not asked again before"));
    }
    return lines;
}

constexpr int kPages = 3;
// Of A and B, for three phrases, and the rows of an earlier phrase's result listed again.
constexpr size_t kRows = 3 * 2 * (kPages * 3 + kPages - 1) + 2;

// Engines A and B answer three pages per phrase, each with its results and a "Next" link; some
// results redirect, B repeats one of A's, and engine C refuses every query, so it is suspended
// after its first. From the second phrase on, A's second page repeats a row of the phrase before
// (a duplicate, no row) and B's last page lists it with a tracking parameter (a row, found by
// both).
class RunJournalTest : public ::testing::Test, public SessionFixture {
protected:
    RunJournalTest() {
        for (const std::string engine : {"A", "B"}) {
            server.Get("/" + engine, [this, engine](const httplib::Request& request,
                                                    httplib::Response& response) {
                const std::string phrase = request.get_param_value("q");
                const int page =
                    request.has_param("n") ? std::stoi(request.get_param_value("n")) : 1;
                std::string body = "<html><body>";
                for (int k = 1; k <= 3; ++k) {
                    body += "<a href=\"" +
                            server.Url("/r/" + engine + "/" + phrase + "/" + std::to_string(page) +
                                       "/" + std::to_string(k)) +
                            "\">result</a>";
                }
                // B's first page lists one of A's results again.
                if (engine == "B" && page == 1) {
                    body += "<a href=\"" + server.Url("/r/A/" + phrase + "/1/1") + "\">again</a>";
                }
                const auto at = std::find(phrases.begin(), phrases.end(), phrase);
                if (at != phrases.begin() && at != phrases.end() &&
                    ((engine == "A" && page == 2) || (engine == "B" && page == kPages))) {
                    body += "<a href=\"" + server.Url("/r/B/" + *std::prev(at) + "/1/1") +
                            (engine == "B" ? "?utm_source=b" : "") + "\">before</a>";
                }
                if (page < kPages) {
                    body += "<a href=\"/" + engine + "?q=" + phrase +
                            "&amp;n=" + std::to_string(page + 1) + "\">Next</a>";
                }
                response.set_content(body + "</body></html>", "text/html");
            });
        }
        server.Get("/C", TestServer::Text("go away", 403));
        server.Otherwise([](const httplib::Request& request, httplib::Response& response) {
            // Every second result moves elsewhere.
            if (request.path.back() == '2' && request.path.rfind("/r/", 0) == 0) {
                response.status = 302;
                response.set_header("Location", "/moved" + request.path);
                return;
            }
            response.set_content("page", "text/plain");
        });
        WriteLines(paths.EngineListPath(),
                   {"A," + server.Url("/A") + "?q=,@", "B," + server.Url("/B") + "?q=,@",
                    "C," + server.Url("/C") + "?q=,@"});
        WriteLines(paths.ExclusionPath(), {"/excluded"});
        session->Apply(settings());
        request.Journal = {journal, false};
    }

    // A new session on the same folders, as the program started again.
    void Restart() {
        keeping = false; // the moments kept are those of the first run
        port.ClearCalls();
        session = std::make_unique<Session>(port, port, paths);
        session->Apply(settings());
    }
    RunSettings settings() const {
        RunSettings s = OneAtATime();
        s.ParallelRequests = 4;
        s.PerHost = 4;
        s.ResultPages = kPages;
        if (proxy) {
            s.Proxy = *proxy;
        }
        return s;
    }

    // Keeps what the journal file holds at each moment the run lets the window act, as a kill
    // there would leave it.
    void KeepSnapshots(const std::function<void()>& alsoKeep = {}) {
        // A condition that never holds is asked at every call: each pump is a moment.
        port.When(
            [this, alsoKeep](const PortCall& call) {
                if (keeping && call.kind == PortCall::ProcessMessages && Snapshot() && alsoKeep) {
                    alsoKeep();
                }
                return false;
            },
            [] {});
    }
    // True when the journal changed since the last moment kept.
    bool Snapshot() {
        std::error_code ignored;
        const auto size = fs::file_size(journal, ignored);
        if (ignored || (!snapshots.empty() && snapshots.back().size() == size)) {
            return false;
        }
        snapshots.push_back(ReadBytes(journal));
        return true;
    }

    // The rows and details of a run in which the user deleted a row.
    struct CutAfterDelete {
        std::vector<ResultRow> Rows;
        std::vector<std::string> Details;
    };
    // Searches, deleting the row of `url` listed by `engine` as soon as it is in; then goes on
    // from every moment whose journal keeps the delete, expecting the rows and details of the run
    // never cut, which it returns.
    CutAfterDelete DeleteAndGoOn(const std::string& url, const std::string& engine) {
        const auto isDeleted = [&](const ResultRow& r) {
            return r.Url == url && r.Caption == engine;
        };
        size_t deletedAt = 0; // the first moment whose journal holds the delete
        KeepSnapshots([&] {
            ResultList& list = session->Rows();
            for (size_t k = 0; deletedAt == 0 && k < list.Count(); ++k) {
                if (isDeleted(list.At(k))) {
                    list.Remove(k);
                    deletedAt = snapshots.size();
                }
            }
        });
        session->RunSearch(phrases, request);
        EXPECT_TRUE(session->LastRunComplete());
        EXPECT_NE(deletedAt, 0u);
        const CutAfterDelete whole{session->Rows().Rows(), DetailTexts(session->Rows())};
        EXPECT_TRUE(std::none_of(whole.Rows.begin(), whole.Rows.end(), isDeleted));
        session->SetJournalAside();
        size_t tried = 0;
        for (size_t k = deletedAt; deletedAt != 0 && k < snapshots.size(); ++k) {
            SCOPED_TRACE("moment " + std::to_string(k));
            WriteBytes(journal, snapshots[k]);
            const std::optional<JournaledRun> held = ReadRunJournal(journal);
            // A delete after the last finished step is undone with the rest of its page.
            if (!held || std::any_of(held->Rows.Rows.begin(), held->Rows.Rows.end(), isDeleted)) {
                continue;
            }
            Restart();
            SearchRequest resume = request;
            resume.Journal.Resume = true;
            session->RunSearch(phrases, resume);
            EXPECT_TRUE(session->LastRunComplete());
            EXPECT_EQ(Texts(session->Rows().Rows()), Texts(whole.Rows));
            EXPECT_EQ(DetailTexts(session->Rows()), whole.Details);
            session->SetJournalAside();
            ++tried;
        }
        EXPECT_GT(tried, 0u);
        return whole;
    }

    size_t PagesAsked() const {
        size_t pages = 0;
        for (const SeenRequest& seen : server.Requests()) {
            pages += seen.method == "GET" &&
                     (seen.path == "/A" || seen.path == "/B" || seen.path == "/C");
        }
        return pages;
    }
    size_t Heads() const {
        size_t heads = 0;
        for (const SeenRequest& seen : server.Requests()) {
            heads += seen.method == "HEAD";
        }
        return heads;
    }

    const std::vector<std::string> phrases = {"owl", "fox", "cat"};
    const std::string journal = dir.File("run.journal");
    SearchRequest request;
    TestServer server;
    std::vector<std::string> snapshots;
    bool keeping = true;
    std::optional<ProxySetting> proxy; // the settings' own when none
};

TEST_F(RunJournalTest, ASearchGoesOnFromEveryMomentToTheRowsOfARunNeverCut) {
    KeepSnapshots();
    session->RunSearch(phrases, request);
    ASSERT_TRUE(session->LastRunComplete());
    const std::vector<ResultRow> rows = session->Rows().Rows();
    const std::vector<std::string> details = DetailTexts(session->Rows());
    const std::vector<std::string> report = session->LastRun().Lines();
    const std::string status = port.StatusText();
    const size_t pages = PagesAsked();
    // Ranks go on across pages; a result found by both engines says so, also when A's link of it
    // was a duplicate of the phrase before's row.
    const auto detailsOf = [&](const std::string& path) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const ResultRow& r) {
            return r.Url == server.Url(path);
        });
        return row == rows.end() ? std::string("no row") : details[size_t(row - rows.begin())];
    };
    EXPECT_EQ(detailsOf("/r/A/fox/3/1"), "10 | 3 | result |  | A 10");
    EXPECT_EQ(detailsOf("/r/A/fox/1/1"), "1 | 1 | result |  | A 1, B 4");
    EXPECT_EQ(detailsOf("/r/B/owl/1/1?utm_source=b"), "13 | 3 | before |  | A 8, B 13");
    // A and B: three pages for each phrase; C once, then suspended.
    ASSERT_EQ(pages, phrases.size() * 2 * kPages + 1);
    // Each page's three results, and its "Next" link, which is a link like any other.
    ASSERT_EQ(rows.size(), kRows);
    EXPECT_NE(status.find("1 of 3 engines suspended: C (HTTP 403)"), std::string::npos) << status;
    // The journal stays until the rows it holds are written or set aside.
    EXPECT_TRUE(fs::exists(journal));
    session->SetJournalAside();
    EXPECT_FALSE(fs::exists(journal));
    ASSERT_GT(snapshots.size(), 10u);

    const std::string whole = snapshots.back();
    size_t tried = 0;
    for (size_t k = 0; k < snapshots.size(); ++k) {
        // As the kill left it, and with the next record half written.
        std::vector<std::string> cuts = {snapshots[k]};
        if (k + 1 < snapshots.size() && snapshots[k + 1].size() > snapshots[k].size() + 9) {
            cuts.push_back(snapshots[k + 1].substr(0, snapshots[k].size() + 9));
        }
        for (const std::string& cut : cuts) {
            SCOPED_TRACE("moment " + std::to_string(k) + ", " + std::to_string(cut.size()) +
                         " bytes");
            WriteBytes(journal, cut);
            const std::optional<JournaledRun> held = ReadRunJournal(journal);
            // Each list read alone is the one read beside the other.
            if (held) {
                const std::optional<JournaledRun> finishedOnly =
                    ReadRunJournal(journal, JournalRowsKept::Finished);
                const std::optional<JournaledRun> allOnly =
                    ReadRunJournal(journal, JournalRowsKept::All);
                ASSERT_TRUE(finishedOnly && allOnly);
                EXPECT_EQ(finishedOnly->Rows.Rows, held->Rows.Rows);
                EXPECT_EQ(finishedOnly->Rows.AllDetails(), held->Rows.AllDetails());
                EXPECT_EQ(finishedOnly->Search.PhraseRowsFrom, held->Search.PhraseRowsFrom);
                ASSERT_EQ(finishedOnly->Search.Seen.size(), held->Search.Seen.size());
                for (size_t s = 0; s < held->Search.Seen.size(); ++s) {
                    EXPECT_EQ(finishedOnly->Search.Seen[s].Key, held->Search.Seen[s].Key);
                    EXPECT_EQ(finishedOnly->Search.Seen[s].Engine, held->Search.Seen[s].Engine);
                }
                EXPECT_TRUE(finishedOnly->AllRows.Rows.empty());
                EXPECT_EQ(allOnly->AllRows.Rows, held->AllRows.Rows);
                EXPECT_EQ(allOnly->AllRows.AllDetails(), held->AllRows.AllDetails());
                EXPECT_TRUE(allOnly->Rows.Rows.empty());
            }
            // A suspended engine's page was never asked.
            size_t finished = 0;
            for (const FinishedPage& page :
                 held ? held->Search.Pages : std::vector<FinishedPage>()) {
                finished += page.Outcome.Verdict != EngineVerdict::Suspended;
            }
            Restart();
            server.ClearRequests();
            SearchRequest resume = request;
            resume.Journal.Resume = true;
            session->RunSearch(phrases, resume);
            EXPECT_TRUE(session->LastRunComplete());
            EXPECT_EQ(Texts(session->Rows().Rows()), Texts(rows));
            EXPECT_EQ(DetailTexts(session->Rows()), details);
            // A block the cut run had not finished happens again, later: only its time differs.
            EXPECT_EQ(WithoutTimes(session->LastRun().Lines()), WithoutTimes(report));
            for (const FinishedPage& page :
                 held ? held->Search.Pages : std::vector<FinishedPage>()) {
                if (page.Outcome.Verdict == EngineVerdict::Blocked) {
                    for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
                        if (outcome.Engine == page.Outcome.Engine) {
                            EXPECT_EQ(outcome.SuspendedUntil, page.Outcome.SuspendedUntil);
                        }
                    }
                }
            }
            EXPECT_EQ(port.StatusText(), status);
            // Only what was not finished is asked again.
            EXPECT_EQ(PagesAsked(), pages - finished);
            // Goes on again to the same journal as a run never cut.
            const std::optional<JournaledRun> after = ReadRunJournal(journal);
            ASSERT_TRUE(after);
            EXPECT_EQ(Texts(after->AllRows.Rows), Texts(rows));
            EXPECT_EQ(DetailTexts(after->AllRows.AllDetails(), after->AllRows.Rows.size()),
                      details);
            EXPECT_EQ(after->Search.PhrasesDone, phrases.size());
            session->SetJournalAside();
            ++tried;
        }
    }
    EXPECT_GT(tried, snapshots.size());
}

// With "Restore only" the rows of a page cut half way are listed too; going on drops them and
// reads that page again.
TEST_F(RunJournalTest, RestoringListsEveryRowTheJournalHolds) {
    // Stop among the first page's links: some of its rows are in, the page is not finished.
    port.OnStatus("Checking Redirect... Item(1)", [this] { session->RequestStop(); });
    session->RunSearch(phrases, request);
    ASSERT_FALSE(session->LastRunComplete());
    const std::vector<ResultRow> shown = session->Rows().Rows();
    const std::vector<std::string> details = DetailTexts(session->Rows());
    ASSERT_FALSE(shown.empty());
    Restart();
    // A copy of the journal as the stop left it, to be broken below.
    const std::string broken = journal + ".broken";
    fs::copy_file(journal, broken);
    const std::optional<JournaledRun> cutRun = ReadRunJournal(broken);
    ASSERT_TRUE(cutRun);
    session->RestoreRows(journal);
    EXPECT_EQ(Texts(session->Rows().Rows()), Texts(shown));
    EXPECT_EQ(DetailTexts(session->Rows()), details);
    EXPECT_EQ(session->KeptJournal(), journal);
    // Kept while its rows are not saved; set aside, it goes.
    session->SetJournalAside();
    EXPECT_FALSE(fs::exists(journal));

    // A record of the unfinished page that fits no row is refused, whichever rows are read.
    ASSERT_GT(cutRun->AllRows.Rows.size(), cutRun->Rows.Rows.size()); // rows of no finished page
    {
        JournalFile file(broken);
        file.Add({"gone", {"99999", "99999"}});
        file.Sync();
    }
    for (const JournalRowsKept kept :
         {JournalRowsKept::Both, JournalRowsKept::Finished, JournalRowsKept::All}) {
        EXPECT_THROW(ReadRunJournal(broken, kept), JournalError);
    }
}

// A journal written before rows had details (no "det", "found", "ranks" or "seen" records)
// goes on as it always did: the rows it holds come back without details, the rest have theirs.
TEST_F(RunJournalTest, AJournalWrittenBeforeRowsHadDetailsGoesOnWithout) {
    KeepSnapshots();
    session->RunSearch(phrases, request);
    const std::vector<ResultRow> rows = session->Rows().Rows();
    session->SetJournalAside();
    ASSERT_GT(snapshots.size(), 10u);
    // Cut half way.
    const std::string older =
        WithoutRecords(snapshots[snapshots.size() / 2], {"det", "found", "ranks", "seen"});
    ASSERT_FALSE(older.empty());
    WriteBytes(journal, older);
    const std::optional<JournaledRun> held = ReadRunJournal(journal);
    ASSERT_TRUE(held);
    ASSERT_FALSE(held->Rows.Rows.empty());
    EXPECT_EQ(held->Rows.Details.size(), 0u);

    Restart();
    SearchRequest resume = request;
    resume.Journal.Resume = true;
    session->RunSearch(phrases, resume);
    EXPECT_TRUE(session->LastRunComplete());
    EXPECT_EQ(Texts(session->Rows().Rows()), Texts(rows));
    const std::vector<std::string> after = DetailTexts(session->Rows());
    for (size_t k = 0; k < after.size(); ++k) {
        if (k < held->Rows.Rows.size()) {
            EXPECT_EQ(after[k], "-") << k;
        } else {
            EXPECT_NE(after[k], "-") << k;
        }
    }
}

// Through a list of proxies, each page's outcome names the proxy it came through; a run that
// goes on names it for the pages the cut run finished too. A journal of an earlier build, which
// kept no proxy, goes on as it did: its finished pages name none.
TEST_F(RunJournalTest, ASearchThroughAProxyListGoesOnNamingEachPagesProxy) {
    const TinyProxy through({}, {}, "p1");
    proxy = ProxySetting{ProxyMode::List, {}, {}, {through.Url()}};
    session->Apply(settings());
    KeepSnapshots();
    session->RunSearch(phrases, request);
    ASSERT_TRUE(session->LastRunComplete());
    const std::vector<ResultRow> rows = session->Rows().Rows();
    const std::vector<std::string> report = session->LastRun().Lines();
    for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
        // A suspended engine is not asked at all.
        EXPECT_EQ(outcome.Proxy, outcome.Verdict == EngineVerdict::Suspended ? "" : through.Url());
    }
    session->SetJournalAside();
    ASSERT_GT(snapshots.size(), 10u);

    // Goes on from the journal as it stands.
    const auto goOn = [&] {
        Restart();
        SearchRequest resume = request;
        resume.Journal.Resume = true;
        session->RunSearch(phrases, resume);
        EXPECT_TRUE(session->LastRunComplete());
        EXPECT_EQ(Texts(session->Rows().Rows()), Texts(rows));
    };
    size_t named = 0;
    for (size_t k = 0; k < snapshots.size(); ++k) {
        SCOPED_TRACE("moment " + std::to_string(k));
        WriteBytes(journal, snapshots[k]);
        const std::optional<JournaledRun> held = ReadRunJournal(journal);
        for (const FinishedPage& page : held ? held->Search.Pages : std::vector<FinishedPage>()) {
            named += !page.Outcome.Proxy.empty();
        }
        goOn();
        EXPECT_EQ(WithoutTimes(session->LastRun().Lines()), WithoutTimes(report));
        session->SetJournalAside();
    }
    EXPECT_GT(named, 0u);

    const std::string older = WithoutRecords(snapshots[snapshots.size() / 2], {"proxy"});
    ASSERT_FALSE(older.empty());
    WriteBytes(journal, older);
    const std::optional<JournaledRun> held = ReadRunJournal(journal);
    ASSERT_TRUE(held);
    const size_t finished = held->Search.Pages.size();
    ASSERT_GT(finished, 0u);
    goOn();
    const std::vector<EngineOutcome>& outcomes = session->LastRun().Outcomes();
    ASSERT_EQ(outcomes.size(), report.size());
    for (size_t k = 0; k < outcomes.size(); ++k) {
        const bool asked = k >= finished && outcomes[k].Verdict != EngineVerdict::Suspended;
        EXPECT_EQ(outcomes[k].Proxy, asked ? through.Url() : "") << k;
    }
    session->SetJournalAside();
}

// The user deletes the one row of a result while its phrase is under way (the window's Del): a
// later engine's link of it becomes a row naming the deleted row's engine too, and a run cut
// after the delete goes on to name it as well.
TEST_F(RunJournalTest, ARunGoneOnAfterAResultsRowWasDeletedStillNamesItsEngine) {
    const std::string deleted = server.Url("/r/A/fox/1/1");
    const CutAfterDelete run = DeleteAndGoOn(deleted, "A");
    const auto row = std::find_if(run.Rows.begin(), run.Rows.end(),
                                  [&](const ResultRow& r) { return r.Url == deleted; });
    ASSERT_NE(row, run.Rows.end());
    // B's link of it, a duplicate had A's row stayed, is its row now.
    EXPECT_EQ(row->Caption, "B");
    EXPECT_EQ(run.Details[size_t(row - run.Rows.begin())], "4 | 1 | again |  | A 1, B 4");
}

// After the delete, a link of the result that becomes no row (a duplicate of an earlier phrase's
// row) is kept for the run that goes on as well, so the row a third engine's link becomes names
// all three.
TEST_F(RunJournalTest, ALinkOfADeletedRowsResultThatBecomesNoRowIsKeptForTheRunThatGoesOn) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> engines = {
        {"D", {"/x", "/x?utm_source=d", "/d"}},
        {"E", {"/e", "/x", "/e/cat"}},
        {"F", {"/f", "/x?utm_source=f", "/f/cat"}},
    };
    std::vector<std::string> lines;
    for (const auto& [engine, links] : engines) {
        server.Get("/" + engine,
                   [this, links](const httplib::Request& request, httplib::Response& response) {
                       const auto phrase =
                           std::find(phrases.begin(), phrases.end(), request.get_param_value("q"));
                       const std::string& link = links.at(size_t(phrase - phrases.begin()));
                       response.set_content("<a href=\"" + server.Url(link) + "\">" + link + "</a>",
                                            "text/html");
                   });
        lines.push_back(engine + "," + server.Url("/" + engine) + "?q=,@");
    }
    WriteLines(paths.EngineListPath(), lines);
    const CutAfterDelete run = DeleteAndGoOn(server.Url("/x?utm_source=d"), "D");
    ASSERT_EQ(run.Rows.size(), 7u);
    EXPECT_EQ(run.Rows[3].Url, server.Url("/x?utm_source=f"));
    EXPECT_EQ(run.Details[3], "1 | 1 | /x?utm_source=f |  | D 1, E 1, F 1");
}

TEST_F(RunJournalTest, AJournalOfAnotherRunIsRefusedSayingWhatDiffers) {
    port.OnStatus("Checking Redirect... Item(1)", [this] { session->RequestStop(); });
    session->RunSearch(phrases, request);
    const std::string cut = ReadBytes(journal);
    // Requests Stop cut off may still reach the server a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.ClearRequests();
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&, SearchRequest&, RunSettings&)> change;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a phrase more", [](auto& p, auto&, auto&) { p.push_back("emu"); },
         "it has 3 phrases, this run 4"},
        {"another phrase", [](auto& p, auto&, auto&) { p[1] = "fax"; },
         "its phrase 2 is \"fox\", this run's \"fax\""},
        {"fewer engines",
         [](auto&, auto& r, auto&) {
             r.Ticked = std::vector<bool>{true, false};
         },
         "its engines are A, B, C, this run's A"},
        {"quoted", [](auto&, auto& r, auto&) { r.Whole1 = true; },
         "searching phrases whole is off in it, on in this run"},
        {"results only", [](auto&, auto&, auto& s) { s.ResultsOnly = true; },
         "Results only is off in it, on in this run"},
        {"pages", [](auto&, auto&, auto& s) { s.ResultPages = 1; },
         "it reads 3 result pages per engine, this run 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> otherPhrases = phrases;
        SearchRequest other = request;
        other.Journal.Resume = true;
        RunSettings otherSettings = settings();
        c.change(otherPhrases, other, otherSettings);
        Restart();
        session->Apply(otherSettings);
        try {
            session->RunSearch(otherPhrases, other);
            ADD_FAILURE() << "went on with another run";
        } catch (const JournalError& e) {
            EXPECT_EQ(std::string(e.what()),
                      journal + " holds another run: " + c.says + "; it is left in place");
        }
        EXPECT_EQ(ReadBytes(journal), cut);
        EXPECT_EQ(PagesAsked(), 0u);
    }
    // Not asked to go on, a new run does not write over the cut one.
    Restart();
    try {
        session->RunSearch(phrases, request);
        ADD_FAILURE() << "a new run replaced the cut one";
    } catch (const CutRunError& e) {
        EXPECT_EQ(std::string(e.what()),
                  journal + " holds a search that was cut short; go on with it, or remove it to "
                            "start afresh");
    }
    EXPECT_EQ(ReadBytes(journal), cut);
}

TEST_F(RunJournalTest, AFileThatIsNoJournalIsRefusedAndLeftInPlace) {
    WriteBytes(journal, "<html>not mine</html>\n");
    request.Journal.Resume = true;
    EXPECT_THROW(session->RunSearch(phrases, request), JournalError);
    EXPECT_EQ(ReadBytes(journal), "<html>not mine</html>\n");
    EXPECT_EQ(PagesAsked(), 0u);
}

// A verification cut at any moment goes on to the statuses of one never cut; rows it marked are
// not asked again.
TEST_F(RunJournalTest, AVerificationGoesOnWithTheRowsItDidNotMark) {
    std::vector<ResultRow> given;
    for (int k = 1; k <= 12; ++k) {
        const std::string path = k % 4 == 0 ? "/gone" : "/v/" + std::to_string(k);
        given.push_back({"A", "owl", server.Url(path), "Pending", kImagePending});
    }
    // Their details, one row in three without, go into the journal with them.
    RowDetails details;
    for (int k = 1; k <= 12; ++k) {
        details.push_back(
            k % 3 == 0
                ? std::optional<ResultDetails>()
                : ResultDetails{k, 1, "Title " + std::to_string(k), "About", {{"A", k}, {"B", 2}}});
    }
    const std::vector<std::string> detailTexts = DetailTexts(details, given.size());
    server.Get("/gone", TestServer::Text("no", 404));
    session->Rows().AppendRows(given, &details);
    KeepSnapshots();
    session->VerifyRows(JournalChoice{journal, false});
    const std::vector<ResultRow> verified = session->Rows().Rows();
    ASSERT_EQ(verified[3].Status, "Failed");
    ASSERT_EQ(verified[0].Status, "Passed");
    ASSERT_GT(snapshots.size(), 3u);
    size_t withRows = 0; // moments whose journal holds the rows
    for (size_t k = 0; k < snapshots.size(); ++k) {
        SCOPED_TRACE("moment " + std::to_string(k));
        WriteBytes(journal, snapshots[k]);
        const std::optional<JournaledRun> held = ReadRunJournal(journal);
        const size_t marked = held ? held->Pass.Marked.size() : 0;
        if (held && held->Rows.Rows.size() == given.size()) {
            EXPECT_EQ(DetailTexts(held->Rows.AllDetails(), given.size()), detailTexts);
            ++withRows;
        }
        Restart();
        session->Rows().AppendRows(given, &details);
        server.ClearRequests();
        session->VerifyRows(JournalChoice{journal, true});
        EXPECT_EQ(Texts(session->Rows().Rows()), Texts(verified));
        EXPECT_EQ(DetailTexts(session->Rows()), detailTexts);
        EXPECT_EQ(Heads(), given.size() - marked);
        session->SetJournalAside();
    }
    EXPECT_GT(withRows, 0u);
    // The journal of other rows (the saved search changed since) is refused.
    WriteBytes(journal, snapshots[snapshots.size() / 2]);
    Restart();
    given[0].Url = server.Url("/v/other");
    session->Rows().AppendRows(given);
    EXPECT_THROW(session->VerifyRows(JournalChoice{journal, true}), JournalError);
}

// A verification of more rows than the journal takes in one write, cut halfway and resumed,
// marks every row as one never cut: the journal holds each row once, details and all, and only
// the rows not yet marked are asked again.
TEST_F(RunJournalTest, AVerificationOfManyRowsCutHalfwayGoesOnToTheSameStatuses) {
    constexpr int kMany = 2600;
    std::vector<ResultRow> given;
    RowDetails details;
    for (int k = 1; k <= kMany; ++k) {
        const std::string path = k % 7 == 0 ? "/gone" : "/r/v/" + std::to_string(k);
        given.push_back({"A", "owl", server.Url(path), "Pending", kImagePending});
        details.push_back(
            k % 3 == 0 ? std::optional<ResultDetails>()
                       : ResultDetails{k, 1, "Title " + std::to_string(k), "About", {{"A", k}}});
    }
    const std::vector<std::string> detailTexts = DetailTexts(details, given.size());
    server.Get("/gone", TestServer::Text("no", 404));
    server.KeepRequests(false);
    session->Rows().AppendRows(given, &details);
    session->VerifyRows(JournalChoice{journal, false});
    const std::vector<ResultRow> verified = session->Rows().Rows();
    ASSERT_EQ(verified[6].Status, "Failed");
    ASSERT_EQ(verified[7].Status, "Passed");
    ASSERT_EQ(verified[11].Url, server.Url("/moved/r/v/12"));
    session->SetJournalAside();

    Restart();
    session->Rows().AppendRows(given, &details);
    size_t pumps = 0;
    port.When(
        [&pumps](const PortCall& call) {
            return call.kind == PortCall::ProcessMessages && ++pumps == kMany / 2;
        },
        [this] { session->RequestStop(); });
    session->VerifyRows(JournalChoice{journal, false});
    const std::optional<JournaledRun> held = ReadRunJournal(journal);
    ASSERT_TRUE(held);
    EXPECT_EQ(Texts(held->RowsBeforePass), Texts(given));
    // A pass changes no details: those before it are the finished rows' own.
    EXPECT_EQ(DetailTexts(held->Rows.AllDetails(), given.size()), detailTexts);
    const size_t marked = held->Pass.Marked.size();
    EXPECT_GT(marked, 0u);
    EXPECT_LT(marked, given.size());

    Restart();
    session->Rows().AppendRows(given, &details);
    server.KeepRequests(true);
    server.ClearRequests();
    session->VerifyRows(JournalChoice{journal, true});
    EXPECT_EQ(Texts(session->Rows().Rows()), Texts(verified));
    EXPECT_EQ(DetailTexts(session->Rows()), detailTexts);
    size_t asked = 0; // rows asked, not the redirects they followed
    for (const SeenRequest& seen : server.Requests()) {
        asked += seen.method == "HEAD" && !seen.path.starts_with("/moved");
    }
    EXPECT_EQ(asked, given.size() - marked);
    session->SetJournalAside();
}

// Get All cut at any moment goes on to the files of one never cut: the page a cut download
// left half written is made again under its own name, not beside it.
TEST_F(RunJournalTest, GetAllGoesOnToTheFilesOfARunNeverCut) {
    const fs::path folder = dir.Path() / "pages";
    fs::create_directories(folder);
    std::vector<ResultRow> given;
    for (int k = 1; k <= 6; ++k) {
        given.push_back({"A", "owl", server.Url("/doc" + std::to_string(k) + ".html"), "Pending",
                         kImagePending});
        server.Get("/doc" + std::to_string(k) + ".html",
                   server.Delayed("<p>" + std::string(2000, char('a' + k)),
                                  std::chrono::milliseconds(30), "</p>"));
    }
    session->Rows().AppendRows(given);
    std::vector<std::map<std::string, std::string>> folders;
    // Each moment: the journal and the folder as a kill would leave them.
    KeepSnapshots([&] { folders.push_back(FolderFiles(folder)); });
    session->DownloadRows(folder.string(), JournalChoice{journal, false});
    const std::map<std::string, std::string> done = FolderFiles(folder);
    const std::vector<ResultRow> marked = session->Rows().Rows();
    ASSERT_EQ(done.size(), given.size());
    ASSERT_GT(snapshots.size(), 3u);
    for (size_t k = 0; k < snapshots.size(); ++k) {
        SCOPED_TRACE("moment " + std::to_string(k));
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, bytes] : folders[k]) {
            WriteBytes((folder / name).string(), bytes);
        }
        WriteBytes(journal, snapshots[k]);
        Restart();
        session->Rows().AppendRows(given);
        session->DownloadRows(folder.string(), JournalChoice{journal, true});
        EXPECT_EQ(FolderFiles(folder), done);
        EXPECT_EQ(Texts(session->Rows().Rows()), Texts(marked));
        session->SetJournalAside();
    }
}

// The disk under the journal fills: the run says so once, goes on to all its rows, and its end
// status says it can no longer be resumed.
TEST_F(RunJournalTest, AJournalOnAFullDiskIsToldOnceAndTheRunGoesOn) {
    SmallTmpfs disk(dir.Path() / "disk");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    const std::string full = (dir.Path() / "disk" / "run.journal").string();
    std::vector<std::string> told;
    session->SetJournalNotice([&told](const std::string& problem) { told.push_back(problem); });
    // Full once the run's description is in.
    port.OnStatus(
        "Checking Redirect...", [&] { disk.Fill(); }, true);
    request.Journal = {full, false};
    session->RunSearch(phrases, request);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "cannot write the journal " + full + ": No space left on device");
    EXPECT_EQ(session->Rows().Count(), kRows);
    EXPECT_NE(port.StatusText().find("; cannot write the journal: the run can no longer be "
                                     "resumed"),
              std::string::npos)
        << port.StatusText();
}

} // namespace
} // namespace vestrel::test
