// SPDX-License-Identifier: GPL-3.0-or-later
// vireo-cli search, groups and history, run as a user runs them: the real search library
// against three engines served from 127.0.0.1, and the results checked in the store.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "cli_runner.h"
#include "local_http_server.h"
#include "platform/hive_registry.h"
#include "search/loopback_engines.h"
#include "search/search_groups.h"
#include "shell/registry.h"
#include "store/database.h"
#include "test_support.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;

void WriteEngine(const fs::path& folder, const std::string& shortName, const std::string& name,
                 const test::LocalHttpServer& server) {
    test::WriteRssEngine(folder, shortName, name, server.Url("/search"));
}

struct CliSearch : ::testing::Test {
    void SetUp() override {
        fs::create_directories(program / "engines");
        fs::create_directories(tmp.path() / "xdg");
    }
    test::CliResult Cli(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--data", data};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<std::string> env = {"VIREO_REGISTRY=" + hive, "VIREO_PROGRAM_DIR=" + program.string(),
                                        "XDG_DATA_HOME=" + (tmp.path() / "xdg").string()};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return test::RunProgram(VIREO_CLI, env, all);
    }
    // The search-results folders, by their query.
    std::map<std::string, std::int16_t> ResultFolders(Database& db) {
        std::map<std::string, std::int16_t> out;
        for (std::int32_t i = 1; i <= db.FolderSlots(); ++i) {
            auto id = static_cast<std::int16_t>(i);
            if (db.IsLiveFolder(id) && FolderKindOf(db.Folder(id)) == FolderKind::SearchResults &&
                db.Folder(id).Parent == kSearchResultsFolder)
                out[db.Folder(id).SearchQuery.Text()] = id;
        }
        return out;
    }

    test::TempDir tmp;
    std::vector<std::string> extraEnv;
    fs::path program = tmp.path() / "program";
    std::string data = tmp.file("data");
    std::string hive = tmp.file("registry.reg");
};

TEST_F(CliSearch, GroupsAndHistoryAreTheSettingsTheWindowsUse) {
    EXPECT_EQ(Cli({"groups", "add", "Golf"}).status, 0);
    EXPECT_EQ(Cli({"groups", "add", "News"}).status, 0);
    EXPECT_EQ(Cli({"groups", "add", " golf "}).status, 2);
    EXPECT_EQ(Cli({"groups", "engines", "Golf", "Engine A", "Engine B"}).status, 0);
    EXPECT_EQ(Cli({"groups", "rename", "golf", "Links"}).status, 0);
    EXPECT_EQ(Cli({"groups", "delete", "News"}).status, 0);
    EXPECT_EQ(Cli({"groups", "delete", "All Engines"}).status, 2);
    EXPECT_EQ(Cli({"groups", "delete", "Nope"}).status, 2);
    test::CliResult engines = Cli({"groups", "engines", "Links"});
    EXPECT_EQ(engines.out.substr(engines.out.find("Engine A")), "Engine A\nEngine B\n");

    HiveRegistry reg(hive);
    const std::string key = SettingsPath(kGroupsSubkey);
    EXPECT_EQ(reg.SubKeys(kHKeyCurrentUser, key), std::vector<std::string>{"Links"});
    EXPECT_EQ(GetRegText(reg, key + "\\Links", "engine2"), "Engine B");
    EXPECT_EQ(GetRegNumber(reg, key + "\\Links", "uid"), 3);

    SetRegValue(reg, SettingsPath("\\search\\history"), "Query0", "newest");
    SetRegValue(reg, SettingsPath("\\search\\history"), "Query1", "older");
    test::CliResult history = Cli({"history"});
    EXPECT_EQ(history.status, 0);
    EXPECT_EQ(history.out.substr(history.out.find("newest")), "newest\nolder\n");

    // Only a folder of search results can be run again.
    EXPECT_EQ(Cli({"search", "golf", "--rerun", "3"}).status, 64);
}

TEST_F(CliSearch, SearchesThreeEnginesAndFilesTheHits) {
    fs::path lib = fs::path(VIREO_CLI).parent_path() / ".." / "lib" / "vireo" / "libornsearch.so";
    if (!fs::exists(lib))
        GTEST_SKIP() << "the search library is not built: " << lib;
    test::LocalHttpServer one, two, three;
    ASSERT_TRUE(one.Listening() && two.Listening() && three.Listening());
    test::ServeRssEngine(one, {{"Alpha", "https://golf.example/a"},
                               {"Beta", "https://golf.example/b"},
                               {"Shared", "https://shared.example/"}});
    test::ServeRssEngine(two,
                         {{"Shared too", "https://SHARED.example"}, {"Gamma", "https://golf.example/c"}});
    test::ServeRssEngine(three, {{"Delta", "https://golf.example/d"}, {"Epsilon", "https://golf.example/e"}});
    WriteEngine(program / "engines", "loop1", "Loop One", one);
    WriteEngine(program / "engines", "loop2", "Loop Two", two);
    WriteEngine(program / "engines", "loop3", "Loop Three", three);

    test::CliResult r = Cli({"search", "golf courses", "--format", "all", "--exclude", "tennis"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string query = "golf AND courses NOT tennis";
    std::int16_t first = 0;
    {
        Database db;
        std::string error;
        ASSERT_TRUE(db.Open(data, &error)) << error;
        auto folders = ResultFolders(db);
        ASSERT_EQ(folders.count(query), 1u) << r.out;
        first = folders[query];
        EXPECT_NE(r.out.find("Folder " + std::to_string(first) + ": My Bookmarks\\Search Results\\" + query),
                  std::string::npos)
            << r.out;
        // Which hits become one bookmark, and their ranks, are the session's test.
        EXPECT_EQ(db.Marks(first).Count(), 6) << r.out;
    }
    EXPECT_NE(one.Requests().front().find("golf"), std::string::npos);

    // A group of two engines asks only those two.
    ASSERT_EQ(Cli({"groups", "add", "Pair"}).status, 0);
    // Engines by their names or by the short names `engines list` prints.
    ASSERT_EQ(Cli({"groups", "engines", "Pair", "loop1", "Loop Three"}).status, 0);
    EXPECT_EQ(Cli({"groups", "engines", "Pair"}).out, "Loop One\nLoop Three\n");
    std::size_t asked = two.Requests().size();
    test::CliResult pair = Cli({"search", "golf clubs", "--group", "pair", "--max", "3"});
    ASSERT_EQ(pair.status, 0) << pair.out;
    EXPECT_EQ(two.Requests().size(), asked);
    // Repeating the first search fills its folder again; nothing is searched twice.
    test::CliResult again = Cli({"search", "--rerun", std::to_string(first)});
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("Folder " + std::to_string(first) + ":"), std::string::npos) << again.out;
    // Nothing found anywhere: exit status 1 and no folder.
    EXPECT_EQ(Cli({"search", "nothing at all"}).status, 1);

    Database db;
    std::string error;
    ASSERT_TRUE(db.Open(data, &error)) << error;
    auto folders = ResultFolders(db);
    EXPECT_EQ(folders.size(), 2u);
    ASSERT_EQ(folders.count("golf clubs"), 1u);
    EXPECT_EQ(db.Marks(folders["golf clubs"]).Count(), 3);
    EXPECT_EQ(db.Marks(first).Count(), 6);
    test::CliResult history = Cli({"history"});
    EXPECT_NE(history.out.find("nothing at all\ngolf clubs\ngolf courses\n"), std::string::npos)
        << history.out;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(CliSearch, EnginesAreListedTriedAndUpdatedFromAFeed) {
    fs::path lib = fs::path(VIREO_CLI).parent_path() / ".." / "lib" / "vireo" / "libornsearch.so";
    if (!fs::exists(lib))
        GTEST_SKIP() << "the search library is not built: " << lib;
    test::LocalHttpServer good, missing, busy;
    ASSERT_TRUE(good.Listening() && missing.Listening() && busy.Listening());
    busy.SetHandler([](const std::string&, test::LocalHttpServer::Response& r) {
        r.status = 429;
        r.body = "Too Many Requests";
        return true;
    });
    test::ServeRssEngine(good, {{"Alpha", "https://golf.example/a"}, {"Beta", "https://golf.example/b"}});
    missing.SetHandler([](const std::string&, test::LocalHttpServer::Response& r) {
        r.status = 404;
        r.body = "gone";
        return true;
    });
    std::string refused;
    {
        test::LocalHttpServer closed;
        refused = closed.Url("/search");
    }
    fs::path user = tmp.path() / "xdg" / "Vireo" / "engines";
    fs::create_directories(user);
    WriteEngine(program / "engines", "loop1", "Loop One", good);
    test::WriteRssEngine(program / "engines", "loop2", "Loop Two", missing.Url("/search"));
    test::WriteRssEngine(program / "engines", "closed", "Closed Port", refused);
    test::WriteRssEngine(program / "engines", "busy", "Busy", busy.Url("/search"));
    // The user's copy of loop2 replaces the shipped one.
    test::WriteRssEngine(user, "LOOP2", "My Loop Two", good.Url("/search"));

    test::CliResult list = Cli({"engines", "list"});
    ASSERT_EQ(list.status, 0) << list.out;
    EXPECT_TRUE(Has(list.out, "loop1\tLoop One\t" + good.Url("/") + "\tshipped\n")) << list.out;
    EXPECT_TRUE(Has(list.out, "LOOP2\tMy Loop Two\t" + good.Url("/") + "\tuser\n")) << list.out;
    // Without an engine feed nothing can be checked, and that is what it says.
    test::CliResult noFeed = Cli({"engines", "update"});
    EXPECT_EQ(noFeed.status, 0);
    EXPECT_TRUE(Has(noFeed.out, "No engine feed is configured")) << noFeed.out;

    test::CliResult hit = Cli({"engines", "try", "LOOP1", "golf", "clubs"});
    EXPECT_EQ(hit.status, 0) << hit.out;
    EXPECT_TRUE(Has(hit.out, "1\tAlpha\thttps://golf.example/a\tAbout Alpha\n")) << hit.out;
    EXPECT_TRUE(Has(hit.out, "2\tBeta\thttps://golf.example/b")) << hit.out;
    // The log lines of the run: the request and what it gave.
    EXPECT_TRUE(Has(hit.out, "log: ") && Has(hit.out, good.Url("/search"))) << hit.out;
    // By its name too; nothing found is exit status 1, a failing engine 2.
    EXPECT_EQ(Cli({"engines", "try", "loop one", "nothing"}).status, 1);
    test::CliResult closed = Cli({"engines", "try", "closed", "golf"});
    EXPECT_EQ(closed.status, 2) << closed.out;
    EXPECT_TRUE(Has(closed.out, "status 15: Unable to connect to site.")) << closed.out;
    EXPECT_EQ(Cli({"engines", "try", "nope", "golf"}).status, 2);
    // Hits that came before the deadline are a working engine, even when the next page
    // was still on its way when time ran out.
    test::LocalHttpServer slow;
    slow.SetHandler([](const std::string& target, test::LocalHttpServer::Response& r) {
        if (target.find("start=1") == std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            return false;
        }
        r.headers = "Content-Type: application/rss+xml; charset=utf-8\r\n";
        r.body = test::RssResultPage({{"Early", "https://golf.example/early"}});
        return true;
    });
    test::WriteRssEngine(program / "engines", "slowpage", "Slow Second Page", slow.Url("/search"));
    test::CliResult late = Cli({"engines", "try", "slowpage", "golf", "--timeout", "1"});
    EXPECT_EQ(late.status, 0) << late.out;
    EXPECT_TRUE(Has(late.out, "1\tEarly\thttps://golf.example/early")) << late.out;
    // A site turning the search away is said to, in the program's own code text as well.
    test::CliResult turnedAway = Cli({"engines", "try", "busy", "golf"});
    EXPECT_EQ(turnedAway.status, 2) << turnedAway.out;
    EXPECT_TRUE(Has(turnedAway.out, "status 7: General Error.")) << turnedAway.out;
    EXPECT_TRUE(Has(turnedAway.out, "Busy refused the automated search")) << turnedAway.out;
    EXPECT_TRUE(Has(turnedAway.out, "HTTP 429, too many requests")) << turnedAway.out;

    // A feed written and signed by the project's tool, served from this machine, with
    // a publisher's key made for this test.
    fs::path feed = tmp.path() / "feed";
    fs::create_directories(feed);
    test::WriteRssEngine(feed, "loop3", "Loop Three", good.Url("/search"));
    std::string key = tmp.file("publisher.pem");
    std::string publicKey = tmp.file("publisher.pub.pem");
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out '" + key + "' && openssl pkey -in '" +
                           key + "' -pubout -out '" + publicKey + "'")
                              .c_str()),
              0);
    std::string tool = std::string("python3 ") + VIREO_TOOLS + "/make_engine_feed.py --version 7 --key '" +
                       key + "' " + feed.string() + " >/dev/null";
    ASSERT_EQ(std::system(tool.c_str()), 0);
    test::LocalHttpServer feedServer;
    std::string script = test::ReadText(feed / "loop3.xml");
    std::string index = test::ReadText(feed / "index.json");
    std::string signature = test::ReadText(feed / "index.json.sig");
    EXPECT_EQ(signature.size(), 64u);
    feedServer.SetHandler([=](const std::string& target, test::LocalHttpServer::Response& r) {
        if (target == "/engines/index.json")
            r.body = index;
        else if (target == "/engines/index.json.sig")
            r.body = signature;
        else if (target == "/engines/loop3.xml")
            r.body = script;
        else
            return false;
        return true;
    });
    extraEnv = {"VIREO_ENGINE_FEED=" + feedServer.Url("/engines/index.json")};
    // The publisher's key is not trusted yet: nothing changes, and the user hears why.
    test::CliResult untrusted = Cli({"engines", "update"});
    EXPECT_EQ(untrusted.status, 2) << untrusted.out;
    EXPECT_TRUE(Has(untrusted.out, "no public key to check the feed's signature with")) << untrusted.out;
    EXPECT_FALSE(fs::exists(user / "loop3.xml"));
    fs::path keys = user.parent_path() / "engine-keys";
    fs::create_directories(keys);
    fs::copy_file(publicKey, keys / "publisher.pem");
    test::CliResult update = Cli({"engines", "update"});
    EXPECT_EQ(update.status, 0) << update.out;
    EXPECT_EQ(test::ReadText(user / "loop3.xml"), script);
    EXPECT_TRUE(Has(Cli({"engines", "list"}).out, "loop3\tLoop Three\t" + good.Url("/") + "\tuser\n"));

    // 63 engines, two more than can be used: by name order the last two are left out, and
    // the list says so, unless a search group names them.
    for (int i = 0; i < 57; ++i) {
        char shortName[16];
        std::snprintf(shortName, sizeof shortName, "many%02d", i);
        test::WriteRssEngine(program / "engines", shortName,
                             i == 56 ? "Many Fifty-Six Has A Long Name" : std::string("Many ") + shortName,
                             good.Url("/search"));
    }
    auto leftOutLine = [](const std::string& engine) {
        return "left out, at most 61 engines are used (those in a search group first): " + engine + "\n";
    };
    test::CliResult crowded = Cli({"engines", "list"});
    EXPECT_EQ(crowded.status, 0) << crowded.out;
    EXPECT_TRUE(Has(crowded.out, leftOutLine("many56 (Many Fifty-Six Has A Long Name)"))) << crowded.out;
    EXPECT_TRUE(Has(crowded.out, leftOutLine("slowpage (Slow Second Page)"))) << crowded.out;
    EXPECT_FALSE(Has(crowded.out, "slowpage\tSlow Second Page")) << crowded.out;
    EXPECT_EQ(Cli({"engines", "try", "many56", "golf"}).status, 0);
    // A left-out engine can still be put into a group; the windows store names cut to 20
    // characters, and those count as well.
    ASSERT_EQ(Cli({"groups", "add", "Golf"}).status, 0);
    EXPECT_EQ(Cli({"groups", "engines", "Golf", "slowpage"}).status, 0);
    {
        HiveRegistry reg(hive);
        SetRegValue(reg, SettingsPath(kGroupsSubkey) + "\\Long", "uid", 9);
        SetRegValue(reg, SettingsPath(kGroupsSubkey) + "\\Long", "engine1", "Many Fifty-Six Has A");
    }
    crowded = Cli({"engines", "list"});
    EXPECT_TRUE(Has(crowded.out, "slowpage\tSlow Second Page\t")) << crowded.out;
    EXPECT_TRUE(Has(crowded.out, "many56\tMany Fifty-Six Has A Long Name\t")) << crowded.out;
    EXPECT_TRUE(Has(crowded.out, leftOutLine("many54 (Many many54)"))) << crowded.out;
    EXPECT_TRUE(Has(crowded.out, leftOutLine("many55 (Many many55)"))) << crowded.out;
    EXPECT_FALSE(Has(crowded.out, leftOutLine("slowpage (Slow Second Page)"))) << crowded.out;
}

TEST_F(CliSearch, EnginesFromTheSearxngTemplateOnePerInstance) {
    fs::path lib = fs::path(VIREO_CLI).parent_path() / ".." / "lib" / "vireo" / "libornsearch.so";
    if (!fs::exists(lib))
        GTEST_SKIP() << "the search library is not built: " << lib;
    // Two instances answering the JSON search API, one of them below a path.
    test::LocalHttpServer one, two;
    ASSERT_TRUE(one.Listening() && two.Listening());
    auto answer = [](const std::string& prefix, const std::string& site) {
        return [=](const std::string& target, test::LocalHttpServer::Response& r) {
            if (target.rfind(prefix + "/search?q=golf", 0) != 0 ||
                target.find("&format=json") == std::string::npos)
                return false;
            r.headers = "Content-Type: application/json\r\n";
            r.body = R"({"query":"golf","results":[{"url":"https://)" + site +
                     R"(/clubs","title":"Golf clubs","content":"Irons &amp; woods"}]})";
            return true;
        };
    };
    one.SetHandler(answer("", "one.example"));
    two.SetHandler(answer("/searx", "two.example"));
    fs::create_directories(program / "engines" / "templates");
    fs::copy_file(fs::path(VIREO_ENGINES_DIR) / "templates" / "searxng.xml",
                  program / "engines" / "templates" / "searxng.xml");
    test::WriteRssEngine(program / "engines", "loop1", "Loop One", one.Url("/rss"));

    // The template itself is never an engine.
    EXPECT_FALSE(Has(Cli({"engines", "list"}).out, "searx.example.org"));
    auto shortNameOf = [](const std::string& out) {
        std::size_t at = out.find("(short name ");
        return at == std::string::npos ? std::string() : out.substr(at + 12, out.find(')', at) - at - 12);
    };
    test::CliResult added = Cli({"engines", "add", "searxng", one.Url("/")});
    ASSERT_EQ(added.status, 0) << added.out;
    std::string first = shortNameOf(added.out);
    EXPECT_EQ(first.rfind("searxng-127-0-0-1", 0), 0u) << added.out;
    EXPECT_LE(first.size(), 20u) << "the program tells engines apart by 20 characters of their short name";
    test::CliResult hit = Cli({"engines", "try", first, "golf"});
    EXPECT_EQ(hit.status, 0) << hit.out;
    EXPECT_TRUE(Has(hit.out, "1\tGolf clubs\thttps://one.example/clubs\tIrons & woods\n")) << hit.out;

    // A second instance on the same host is a second engine of its own short name; the same
    // instance twice is refused.
    test::CliResult added2 = Cli({"engines", "add", "searxng", two.Url("/searx/")});
    ASSERT_EQ(added2.status, 0) << added2.out;
    std::string second = shortNameOf(added2.out);
    EXPECT_NE(second, first);
    EXPECT_LE(second.size(), 20u);
    test::CliResult again = Cli({"engines", "add", "searxng", one.Url("")});
    EXPECT_EQ(again.status, 2) << again.out;
    EXPECT_TRUE(Has(again.out, "has its engine already")) << again.out;
    test::CliResult list = Cli({"engines", "list"});
    EXPECT_TRUE(Has(list.out, first + "\t") && Has(list.out, second + "\t")) << list.out;
    hit = Cli({"engines", "try", second, "golf"});
    EXPECT_TRUE(Has(hit.out, "https://two.example/clubs")) << hit.out;

    // Addresses that are not an instance's, and templates that do not exist, change nothing.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"engines", "add", "searxng", "ftp://files.example"},
          {"engines", "add", "searxng", "https://x.example/search?q=1"},
          {"engines", "add", "searxng", "https://user:secret@x.example"},
          {"engines", "add", "../bing", "https://x.example"},
          {"engines", "add", "nosuch", "https://x.example"}}) {
        test::CliResult refused = Cli(bad);
        EXPECT_EQ(refused.status, 2) << bad[3] << ": " << refused.out;
    }
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(tmp.path() / "xdg" / "Vireo" / "engines"))
        files += e.path().extension() == ".xml";
    EXPECT_EQ(files, 2u);
}

} // namespace
} // namespace vireo
