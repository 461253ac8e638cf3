// Verify with many requests in flight: the same marks and addresses as one at a time, also when
// rows go while the pass runs; the limits hold at the server; Stop ends everything at once.
#include "checking/bulk_download.h"
#include "checking/verification.h"
#include "checking_fixture.h"
#include "search/run/search_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vestrel::test {
namespace {

using namespace std::chrono_literals;

using Marks = std::vector<std::pair<std::string, std::string>>; // address, status

class ParallelVerifyTest : public ::testing::Test, public CheckingFixture {
protected:
    ParallelVerifyTest() {
        server.Get("/ok", TestServer::Text("ok"));
        server.Get("/gone", TestServer::Text("no", 404));
        server.Get("/moved", TestServer::RedirectTo("/ok"));
        server.Get("/chain", TestServer::RedirectTo("/moved", 301));
        server.Get("/to-gone", TestServer::RedirectTo("/gone"));
        server.Get("/three", TestServer::Text("choices", 300));
        server.Get("/slow", server.SlowBody(150ms, "slow"));
        refused = RefusedUrl("/r");
    }

    // The same rows every time: every kind of answer, each several times.
    std::vector<RowId> AddRows() {
        const std::vector<std::string> paths = {"/ok",   "/gone",  "/moved",  "/chain",
                                                "/slow", "/three", "/to-gone"};
        std::vector<RowId> ids;
        for (int round = 0; round < 4; ++round) {
            const std::string query = "?r=" + std::to_string(round);
            for (const std::string& path : paths) {
                ids.push_back(session->Rows().Append(
                    ResultRow{"Engine", "phrase", server.Url(path + query), kStatusPending}));
            }
            ids.push_back(session->Rows().Append(
                ResultRow{"Engine", "phrase", refused + query, kStatusPending}));
        }
        return ids;
    }

    std::string refused;

    Marks Verify(TransferLimits limits) {
        session->Rows().Clear();
        AddRows();
        session->Net().Limits = limits;
        session->VerifyRows();
        Marks marks;
        for (const ResultRow& row : session->Rows().Rows()) {
            marks.emplace_back(row.Url, row.Status);
        }
        return marks;
    }
};

TEST_F(ParallelVerifyTest, TheMarksAreThoseOfOneAtATime) {
    const Marks one = Verify(TransferLimits{1, 1});
    ASSERT_EQ(one.size(), 32u);
    EXPECT_EQ(one[2].first, server.Url("/ok")); // a redirect rewrote its row
    EXPECT_EQ(one[1].second, kStatusFailed);
    for (const TransferLimits limits : {TransferLimits{4, 2}, TransferLimits{16, 16}}) {
        server.ResetConcurrency();
        EXPECT_EQ(Verify(limits), one) << limits.MaxInFlight << " in flight";
        // The refused rows never reach the server; the rest is one host.
        EXPECT_LE(server.MaxConcurrent(), limits.PerHost);
        EXPECT_GT(server.MaxConcurrent(), 1);
    }
}

TEST_F(ParallelVerifyTest, RowsDeletedDuringThePassKeepTheirNeighboursMarksRight) {
    const auto run = [this](TransferLimits limits) {
        session->Rows().Clear();
        const std::vector<RowId> ids = AddRows();
        session->Net().Limits = limits;
        // When the first slow row is asked for, rows go: one before it ("/moved", already
        // rewritten or not), one far after it.
        OnPumpOnceRequested("/slow", [this, before = ids[2], after = ids[25]] {
            for (const RowId id : {before, after}) {
                if (const auto row = session->Rows().IndexOf(id)) {
                    session->Rows().Remove(*row);
                }
            }
        });
        session->VerifyRows();
        Marks marks;
        for (const ResultRow& row : session->Rows().Rows()) {
            marks.emplace_back(row.Url, row.Status);
        }
        return marks;
    };
    const Marks one = run(TransferLimits{1, 1});
    EXPECT_EQ(one.size(), 30u);
    EXPECT_EQ(run(TransferLimits{16, 16}), one);
}

TEST_F(ParallelVerifyTest, StopEndsEveryRequestInFlightAndMarksNothingLater) {
    server.Get("/silent", server.SlowBody(30s, "late"));
    for (int i = 0; i < 20; ++i) {
        AddRow(server.Url("/silent?n=" + std::to_string(i)));
    }
    session->Net().Limits = TransferLimits{16, 16};
    port.When(
        [this](const PortCall& c) {
            return c.kind == PortCall::ProcessMessages && server.Requests().size() == 16;
        },
        [this] { session->RequestStop(); });

    const auto start = std::chrono::steady_clock::now();
    session->VerifyRows();
    // A generous bound: without the abort the pass would wait 30 s per request.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    // Cut off or never begun: every row as it was, none falsely "Failed".
    for (const ResultRow& row : session->Rows().Rows()) {
        EXPECT_EQ(row.Status, kStatusPending) << row.Url;
    }
    EXPECT_EQ(server.Requests().size(), 16u);
    EXPECT_TRUE(session->Net().Transfers().Idle()); // nothing left that could mark a row later
    EXPECT_FALSE(port.Busy());
}

// Get All at 16 in flight: the same marks and the same files as one at a time. Names made from
// the tick count differ from run to run; they are compared as such, with their contents.
class ParallelGetAllTest : public ::testing::Test, public CheckingFixture {
protected:
    ParallelGetAllTest() {
        for (int i = 0; i < 6; ++i) {
            const std::string k = std::to_string(i);
            server.Get("/docs/p" + k + ".html", TestServer::Text("page " + k));
            server.Get("/same/index.html", TestServer::Text("same name"));
            server.Get("/moved/" + k, TestServer::RedirectTo("/docs/p" + k + ".html"));
            server.Get("/slow/s" + k + ".html", server.SlowBody(100ms, "slow " + k));
            server.Get("/gone/g" + k + ".html", TestServer::Text("no", 404));
        }
        server.Get("/root/", TestServer::Text("a folder's page"));
        refused = RefusedUrl("/r.html");
    }

    using Files = std::vector<std::pair<std::string, std::string>>; // name or "<tick>", bytes

    std::pair<Marks, Files> GetAll(TransferLimits limits, const std::string& folder) {
        session->Rows().Clear();
        std::vector<RowId> ids;
        for (int i = 0; i < 6; ++i) {
            const std::string k = std::to_string(i);
            const std::vector<std::string> paths = {
                "/docs/p" + k + ".html", "/same/index.html",      "/moved/" + k,
                "/slow/s" + k + ".html", "/gone/g" + k + ".html", "/root/"};
            for (const std::string& path : paths) {
                ids.push_back(session->Rows().Append(
                    ResultRow{"Engine", "phrase", server.Url(path), kStatusPending}));
            }
            ids.push_back(
                session->Rows().Append(ResultRow{"Engine", "phrase", refused, kStatusPending}));
        }
        // Rows go while the first slow page is on its way: one far behind, one far ahead.
        OnPumpOnceRequested("/slow/s0.html", [this, behind = ids[1], ahead = ids[30]] {
            for (const RowId id : {behind, ahead}) {
                if (const auto row = session->Rows().IndexOf(id)) {
                    session->Rows().Remove(*row);
                }
            }
        });
        std::filesystem::create_directories(folder);
        session->Net().Limits = limits;
        session->DownloadRows(folder);

        Marks marks;
        for (const ResultRow& row : session->Rows().Rows()) {
            marks.emplace_back(row.Url, row.Status);
        }
        Files files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            const bool tickName = name.find_first_not_of("0123456789_.html") == std::string::npos;
            files.emplace_back(tickName ? "<tick>" : name, bytes);
        }
        std::sort(files.begin(), files.end());
        return {marks, files};
    }

    std::string refused;
};

TEST_F(ParallelGetAllTest, MarksAndFilesAreThoseOfOneAtATime) {
    const auto one = GetAll(TransferLimits{1, 1}, dir.File("one"));
    ASSERT_EQ(one.first.size(), 40u);
    const auto sixteen = GetAll(TransferLimits{16, 16}, dir.File("sixteen"));
    EXPECT_EQ(sixteen.first, one.first);
    EXPECT_EQ(sixteen.second, one.second);
    // The repeated name was taken once; its later rows got tick names.
    EXPECT_EQ(std::count(one.second.begin(), one.second.end(),
                         std::pair<std::string, std::string>{"index.html", "same name"}),
              1);
    EXPECT_GT(std::count_if(one.second.begin(), one.second.end(),
                            [](const auto& f) { return f.first == "<tick>"; }),
              5);
}

} // namespace
} // namespace vestrel::test
