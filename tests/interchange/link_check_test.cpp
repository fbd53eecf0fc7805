// SPDX-License-Identifier: GPL-3.0-or-later
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "interchange/exchange_fixture.h"
#include "interchange/link_check.h"
#include "local_http_server.h"
#include "platform/url_fetch.h"

namespace vireo::test {
namespace {

using namespace std::chrono_literals;

const sys::FetchLimits kTestLimits{
    .connectTimeoutMs = 2000, .totalTimeoutMs = 1500, .maxBody = 100 * 1024, .maxRedirects = 5};

TEST(LinkCheck, ThePhraseIsFoundWhereverThePiecesOfAPageBreak) {
    EXPECT_TRUE(HasNotFoundPhrase("<title>404 Not Found</title>"));
    EXPECT_TRUE(HasNotFoundPhrase("<h1>404</h1>\n<p>NOT   found</p>"));
    EXPECT_TRUE(HasNotFoundPhrase("4404 4040 404 not found"));
    EXPECT_FALSE(HasNotFoundPhrase("Error 404: page not found"));
    EXPECT_FALSE(HasNotFoundPhrase("404<br>not found")); // the tag joins the words

    // A page arrives in pieces that may split a tag, a run of white space or the phrase.
    const std::string page = "<html><h1 class=\"x\">Error 404</h1>\n\t<p>  NoT <b>fOUnd</b></p> 404 not";
    for (std::size_t cut1 = 0; cut1 <= page.size(); ++cut1) {
        for (std::size_t cut2 = cut1; cut2 <= page.size(); cut2 += 7) {
            NotFoundScanner scanner;
            scanner.Feed(std::string_view(page).substr(0, cut1));
            scanner.Feed(std::string_view(page).substr(cut1, cut2 - cut1));
            scanner.Feed(std::string_view(page).substr(cut2));
            ASSERT_TRUE(scanner.Found()) << cut1 << " " << cut2;
        }
    }
}

TEST(LinkCheck, HostsAreNamedByHostAndPort) {
    EXPECT_EQ(LinkHost("http://Example.COM/a/b"), "example.com:80");
    EXPECT_EQ(LinkHost("HTTPS://example.com"), "example.com:443");
    EXPECT_EQ(LinkHost("http://ann:secret@example.com#top"), "example.com:80");
    EXPECT_EQ(LinkHost("ftp://[2001:db8::1]:2121/pub"), "[2001:db8::1]:2121");
    EXPECT_EQ(LinkHost("mailto:ann@example.com"), "");
}

// Hears what a fetch hands over, judging the page as the link check does.
class CountingReader : public PageReader {
public:
    bool WantBody(long status, std::string_view) override {
        asked = status;
        return status != 404 && status != 410;
    }
    bool Feed(std::string_view data) override {
        bytes += data.size();
        return !scanner.Feed(data);
    }
    long asked = 0;
    std::size_t bytes = 0;
    NotFoundScanner scanner;
};

TEST(LinkCheck, NoMoreOfAPageIsReadThanTheJudgementNeedsNorMoreThanTheCap) {
    LocalHttpServer server;
    // Silent servers, redirection loops and refused connections: VerifyTest below.
    EXPECT_EQ(sys::FetchUrl("http://127.0.0.1:1/"), "");
    EXPECT_NE(sys::FetchUrl(server.Url("/ok")).find("Welcome"), std::string::npos);
    EXPECT_EQ(server.Agent(), "VEZidoveva");

    sys::FetchLimits limits = kTestLimits;
    limits.maxBody = kMaxPageBytes;
    sys::CurlFetcher fetcher(limits);
    const std::vector<std::string> paths = {"/gone", "/not-found-endless", "/endless"};
    std::vector<CountingReader> readers(paths.size());
    std::vector<FetchJob> jobs;
    for (std::size_t i = 0; i < paths.size(); ++i)
        jobs.push_back({server.Url(paths[i]), &readers[i]});
    std::map<std::size_t, FetchResult> results;
    fetcher.FetchAll(jobs, FetchPlan{}, [&](std::size_t j, const FetchResult& r) {
        EXPECT_EQ(results.count(j), 0u);
        results[j] = r;
    });
    ASSERT_EQ(results.size(), paths.size());

    // A 404 answer is judged by its status: its body is never handed over.
    EXPECT_EQ(results[0].status, 404);
    EXPECT_EQ(readers[0].asked, 404);
    EXPECT_EQ(readers[0].bytes, 0u);
    // A page that says so early is left as soon as it has, though it would never end.
    EXPECT_TRUE(readers[1].scanner.Found());
    EXPECT_LT(readers[1].bytes, 256u * 1024);
    EXPECT_FALSE(results[1].truncated);
    // A page that does not say so is read up to the cap and no further.
    EXPECT_TRUE(results[2].truncated);
    EXPECT_EQ(readers[2].bytes, kMaxPageBytes);
}

struct VerifyTest : ExchangeFixture {};

TEST_F(VerifyTest, EveryBookmarkGetsAReportInFolderOrder) {
    LocalHttpServer server;
    sys::CurlFetcher fetcher(kTestLimits);
    std::int16_t folder = db.AddFolder("Links", kRootFolder, FolderKind::Ordinary);
    const std::vector<std::string> paths = {"/ok",   "/not-found-text", "/gone",  "/removed",   "/broken",
                                            "/loop", "/silent",         "/moved", "/moved-gone"};
    for (const auto& p : paths)
        AddMark(folder, p, server.Url(p));
    AddMark(folder, "mail", "mailto:someone@example.com");
    AddMark(folder, "nothing", "");
    std::int32_t deleted = AddMark(folder, "deleted", server.Url("/ok"));
    db.Marks(folder).Kill(deleted, true);
    // FTP would log in as "anonymous" to any host a bookmark or a redirection names: an
    // FTP address is not checked and a redirection to one not followed, so nothing ever
    // connects to this listener.
    int ftp = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(ftp, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(ftp, 8), 0);
    ASSERT_EQ(::getsockname(ftp, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string ftpUrl = "ftp://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/pub/";
    server.SetHandler([ftpUrl](const std::string& target, LocalHttpServer::Response& r) {
        r.status = target == "/bad-request" ? 400 : 302; // 400: the lowest refusal
        r.headers = "Location: " + ftpUrl + "\r\n";
        return target == "/bad-request" || target == "/to-ftp";
    });
    AddMark(folder, "ftp", ftpUrl);
    AddMark(folder, "to-ftp", server.Url("/to-ftp"));
    AddMark(folder, "/bad-request", server.Url("/bad-request"));
    AddMark(folder, "refused", "http://127.0.0.1:1/");

    std::vector<std::int32_t> done;
    VerifyOptions options;
    options.progress = [&](const LinkReport&, std::int32_t n, std::int32_t total) {
        EXPECT_EQ(total, 15);
        done.push_back(n);
    };
    std::vector<LinkReport> reports = VerifyLinks(db, folder, fetcher, options);
    ASSERT_EQ(reports.size(), 15u);
    EXPECT_EQ(done.size(), 15u);
    EXPECT_EQ(done.back(), 15);
    pollfd waiting{ftp, POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "something connected to the FTP address";
    ::close(ftp);
    std::map<std::string, const LinkReport*> by;
    for (const auto& r : reports)
        by[r.title] = &r;
    EXPECT_EQ(reports[0].title, "/ok");
    EXPECT_EQ(reports[14].title, "refused");
    EXPECT_EQ(reports[14].position, 16);
    struct Want {
        const char* title;
        LinkState state;
        DeadReason dead; // of the dead ones
    };
    const Want wants[] = {
        {"/ok", LinkState::Alive, {}},
        {"/moved", LinkState::Alive, {}},
        {"/not-found-text", LinkState::NotFoundPage, DeadReason::NotFoundPage},
        {"/gone", LinkState::Gone, DeadReason::NotFound},
        {"/removed", LinkState::Gone, DeadReason::Gone},
        {"/moved-gone", LinkState::Gone, DeadReason::NotFound},
        {"/broken", LinkState::Unreachable, DeadReason::ServerError},
        {"/bad-request", LinkState::Unreachable, DeadReason::Refused},
        {"/loop", LinkState::Unreachable, DeadReason::Other},
        {"/silent", LinkState::Unreachable, DeadReason::NoAnswer},
        {"refused", LinkState::Unreachable, DeadReason::NoConnection},
        // Nothing to fetch is not a dead link.
        {"mail", LinkState::Skipped, {}},
        {"nothing", LinkState::Skipped, {}},
        {"ftp", LinkState::Skipped, {}},
        {"to-ftp", LinkState::Skipped, {}},
    };
    for (const Want& w : wants) {
        EXPECT_EQ(by[w.title]->state, w.state) << w.title;
        if (w.state != LinkState::Alive && w.state != LinkState::Skipped) {
            EXPECT_EQ(by[w.title]->deadReason, w.dead) << w.title;
        }
    }
    EXPECT_EQ(by["/gone"]->reason, "the server answered 404 (not found)");
    EXPECT_EQ(by["/broken"]->reason, "the server answered 500");
    EXPECT_EQ(by["ftp"]->reason, "not checked: only http and https addresses are");
    EXPECT_NE(by["to-ftp"]->reason.find("not http or https"), std::string::npos) << by["to-ftp"]->reason;
    for (const auto& r : reports)
        EXPECT_EQ(r.reason.empty(), r.state == LinkState::Alive) << r.title << ": " << r.reason;

    LinkCheckProgress counts(CollectLinks(db, folder));
    EXPECT_EQ(counts.LinksTotal(), 15);
    EXPECT_EQ(counts.HostsTotal(), 2); // the server, and port 1
    for (const auto& r : reports) {
        if (r.title == "refused") { // the last link, on a host of its own
            EXPECT_EQ(counts.HostsDone(), 1);
        }
        counts.Add(r);
    }
    EXPECT_EQ(counts.LinksDone(), 15);
    EXPECT_EQ(counts.HostsDone(), 2);
}

TEST_F(VerifyTest, NoHostGetsMoreThanItsShareOfConnections) {
    // Three sites, each its own server, with pages that take a while; the folder starts with
    // one site's pages, as folders often do.
    std::vector<std::unique_ptr<LocalHttpServer>> sites;
    std::int16_t folder = db.AddFolder("Busy", kRootFolder, FolderKind::Ordinary);
    for (int s = 0; s < 3; ++s) {
        sites.push_back(std::make_unique<LocalHttpServer>());
        sites.back()->SetSlowDelay(150ms);
        for (int i = 0; i < 12; ++i)
            AddMark(folder, "p", sites.back()->Url("/slow/" + std::to_string(i)));
    }
    sys::CurlFetcher fetcher(kTestLimits);
    VerifyOptions options;
    options.jobs = 128;
    std::vector<LinkReport> reports = VerifyLinks(db, folder, fetcher, options);
    for (const auto& r : reports)
        ASSERT_EQ(r.state, LinkState::Alive) << r.url << ": " << r.reason;
    for (auto& site : sites) {
        EXPECT_EQ(site->RequestCount(), 12);
        EXPECT_LE(site->MostAtOnce(), kLinkJobsPerHost);
        EXPECT_GE(site->MostAtOnce(), 2); // and a site's pages do not wait for one another
    }

    // Fewer fetches at once than the sites could take: a site waiting for its turn may
    // see its own connections take its last pages meanwhile.
    options.jobs = 5;
    std::vector<LinkReport> fewer = VerifyLinks(db, folder, fetcher, options);
    ASSERT_EQ(fewer.size(), 36u);
    for (const auto& r : fewer)
        ASSERT_EQ(r.state, LinkState::Alive) << r.url << ": " << r.reason;
    for (auto& site : sites)
        EXPECT_EQ(site->RequestCount(), 24);

    // The limit of all fetches at once holds as well.
    LocalHttpServer one;
    one.SetSlowDelay(150ms);
    std::int16_t single = db.AddFolder("One site", kRootFolder, FolderKind::Ordinary);
    for (int i = 0; i < 10; ++i)
        AddMark(single, "p", one.Url("/slow/" + std::to_string(i)));
    options.jobs = 3;
    options.perHost = 8;
    for (const auto& r : VerifyLinks(db, single, fetcher, options))
        ASSERT_EQ(r.state, LinkState::Alive) << r.reason;
    EXPECT_EQ(one.MostAtOnce(), 3);
}

TEST_F(VerifyTest, ACancelledCheckStopsWithoutWaitingForTheServers) {
    LocalHttpServer server;
    std::int16_t folder = db.AddFolder("Silent", kRootFolder, FolderKind::Ordinary);
    for (int i = 0; i < 20; ++i)
        AddMark(folder, "s", server.Url("/silent"));
    AddMark(folder, "mail", "mailto:ann@example.com");
    sys::CurlFetcher fetcher({.totalTimeoutMs = 60000}); // the servers would keep us a minute
    std::atomic<bool> cancel{false};
    VerifyOptions options;
    options.cancel = &cancel;
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    auto began = std::chrono::steady_clock::now();
    std::vector<LinkReport> reports = VerifyLinks(db, folder, fetcher, options);
    auto took = std::chrono::steady_clock::now() - began;
    stopper.join();
    EXPECT_LT(took, 20s);
    ASSERT_EQ(reports.size(), 21u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(reports[i].state, LinkState::NotChecked);
        EXPECT_EQ(reports[i].reason, "cancelled");
    }
    EXPECT_EQ(reports[20].state, LinkState::Skipped);
}

TEST_F(VerifyTest, MarksAreSetAndClearedByLaterChecksAndNothingElseChanges) {
    LocalHttpServer alive;
    std::int16_t folder = db.AddFolder("Links", kRootFolder, FolderKind::Ordinary);
    std::int32_t page = AddMark(folder, "Page", alive.Url("/ok"), "kept as it is");
    std::int32_t gone = AddMark(folder, "Gone", alive.Url("/gone"));
    std::int32_t mail = AddMark(folder, "Mail", "mailto:ann@example.com");
    // A bit of UserFlags that means something else survives every check.
    db.Marks(folder).Find(page)->UserFlags = 0x0100;
    const BookmarkRecord before = *db.Marks(folder).Find(page);
    const BookmarkRecord mailBefore = *db.Marks(folder).Find(mail);

    sys::CurlFetcher fetcher(kTestLimits);
    auto check = [&](OleDate when) {
        for (const LinkReport& r : VerifyLinks(db, folder, fetcher))
            RememberLinkReport(db, folder, r, when);
    };
    check(45000.25);
    const BookmarkRecord& p = *db.Marks(folder).Find(page);
    const BookmarkRecord& g = *db.Marks(folder).Find(gone);
    EXPECT_TRUE(IsDeadLink(g.UserFlags));
    EXPECT_EQ(DeadLinkReason(g.UserFlags), DeadReason::NotFound);
    EXPECT_EQ(g.Checked, 45000.25);
    EXPECT_EQ(*db.Marks(folder).Find(mail), mailBefore); // never checked, never changed
    BookmarkRecord expected = before;                    // alive: only the date of the check is new
    expected.Checked = 45000.25;
    EXPECT_EQ(p, expected);

    // The page goes away and the gone one comes back.
    for (auto [key, path] : {std::pair{page, "/not-found-text"}, std::pair{gone, "/moved"}}) {
        BookmarkRecord* r = db.Marks(folder).Find(key);
        r->url = db.Memo().SetMemo(r->url, alive.Url(path));
    }
    check(45001.5);
    EXPECT_TRUE(IsDeadLink(db.Marks(folder).Find(page)->UserFlags));
    EXPECT_EQ(DeadLinkReason(db.Marks(folder).Find(page)->UserFlags), DeadReason::NotFoundPage);
    EXPECT_EQ(db.Marks(folder).Find(page)->UserFlags & 0x0100, 0x0100);
    EXPECT_EQ(db.Marks(folder).Find(gone)->UserFlags, 0);
    EXPECT_EQ(db.Marks(folder).Find(gone)->Checked, 45001.5);

    // A bookmark deleted while its page was being fetched is left alone.
    LinkReport late;
    late.key = gone;
    late.state = LinkState::Gone;
    db.Marks(folder).Kill(gone, true);
    EXPECT_FALSE(RememberLinkReport(db, folder, late, 45002));

    // Every reason is kept in the mark, and the other bits are left alone.
    for (int r = 0; r <= 7; ++r) {
        auto reason = static_cast<DeadReason>(r);
        std::int16_t flags = WithDeadMark(0x7FF0, reason);
        EXPECT_TRUE(IsDeadLink(flags));
        EXPECT_EQ(DeadLinkReason(flags), reason);
        EXPECT_EQ(WithoutDeadMark(flags), 0x7FF0);
        EXPECT_FALSE(DeadReasonText(reason).empty());
    }
    // Marked again for another reason, the old one does not linger.
    EXPECT_EQ(DeadLinkReason(WithDeadMark(WithDeadMark(0, DeadReason::NoConnection), DeadReason::Gone)),
              DeadReason::Gone);
    BookmarkRecord r;
    r.UserFlags = WithDeadMark(0, DeadReason::Gone);
    EXPECT_EQ(DeadLinkSummary(r), "the server answered 410 (gone)");
    r.Checked = OleFromCivil({2024, 3, 5, 10, 12, 0});
    EXPECT_EQ(DeadLinkSummary(r), "the server answered 410 (gone), checked " + FormatGeneralDate(r.Checked));
}

} // namespace
} // namespace vireo::test
