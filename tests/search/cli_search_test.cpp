// SPDX-License-Identifier: GPL-3.0-or-later
// vireo-cli search, groups, history and engines over the real library and 127.0.0.1's engines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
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

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct CliSearch : ::testing::Test {
    void SetUp() override {
        fs::path lib = fs::path(VIREO_CLI).parent_path() / ".." / "lib" / "vireo" / "libornsearch.so";
        if (!fs::exists(lib))
            GTEST_SKIP() << "the search library is not built: " << lib;
        fs::create_directories(program / "engines");
        fs::create_directories(user);
    }
    test::CliResult Cli(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--data", data};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<std::string> env = {"VIREO_REGISTRY=" + hive, "VIREO_PROGRAM_DIR=" + program.string(),
                                        "XDG_DATA_HOME=" + (tmp.path() / "xdg").string()};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return test::RunProgram(VIREO_CLI, env, all);
    }
    // Runs vireo-cli and checks its exit status and that it printed each of `texts`.
    test::CliResult Expect(const std::vector<std::string>& args, int status,
                           const std::vector<std::string>& texts = {}) {
        test::CliResult r = Cli(args);
        EXPECT_EQ(r.status, status) << args[0] << ": " << r.out;
        for (const auto& t : texts)
            EXPECT_TRUE(Has(r.out, t)) << t << " in:\n" << r.out;
        return r;
    }
    // A shipped engine asking `server` for RSS results.
    void Engine(const std::string& shortName, const std::string& name, const test::LocalHttpServer& server) {
        test::WriteRssEngine(program / "engines", shortName, name, server.Url("/search"));
    }
    test::TempDir tmp;
    std::vector<std::string> extraEnv;
    fs::path program = tmp.path() / "program";
    fs::path user = tmp.path() / "xdg" / "Vireo" / "engines";
    std::string data = tmp.file("data");
    std::string hive = tmp.file("registry.reg");
};

TEST_F(CliSearch, SearchesThreeEnginesAndGroupsAndHistoryAreTheSettingsTheWindowsUse) {
    test::LocalHttpServer one, two, three;
    ASSERT_TRUE(one.Listening() && two.Listening() && three.Listening());
    test::ServeRssEngine(one, {{"Alpha", "https://golf.example/a"},
                               {"Beta", "https://golf.example/b"},
                               {"Shared", "https://shared.example/"}});
    test::ServeRssEngine(two,
                         {{"Shared too", "https://SHARED.example"}, {"Gamma", "https://golf.example/c"}});
    test::ServeRssEngine(three, {{"Delta", "https://golf.example/d"}, {"Epsilon", "https://golf.example/e"}});
    Engine("loop1", "Loop One", one);
    Engine("loop2", "Loop Two", two);
    Engine("loop3", "Loop Three", three);

    Expect({"groups", "add", "Golf"}, 0);
    Expect({"groups", "add", "News"}, 0);
    Expect({"groups", "add", " golf "}, 2);
    // Engines by their names or by the short names `engines list` prints.
    Expect({"groups", "engines", "Golf", "loop1", "Loop Three"}, 0);
    Expect({"groups", "rename", "golf", "Links"}, 0);
    Expect({"groups", "delete", "News"}, 0);
    Expect({"groups", "delete", "All Engines"}, 2);
    EXPECT_EQ(Cli({"groups", "engines", "Links"}).out, "Loop One\nLoop Three\n");
    {
        HiveRegistry reg(hive);
        SetRegValue(reg, SettingsPath("\\search\\history"), "Query0", "from the window");
    }

    const std::string query = "golf AND courses NOT tennis";
    test::CliResult r = Expect({"search", "golf courses", "--format", "all", "--exclude", "tennis"}, 0,
                               {": My Bookmarks\\Search Results\\" + query + "\n"});
    const std::size_t at = r.out.find("Folder ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string first = std::to_string(std::atoi(r.out.c_str() + at + 7));
    // A group of two engines asks only those two.
    std::size_t asked = two.Requests().size();
    Expect({"search", "golf clubs", "--group", "links", "--max", "3"}, 0);
    EXPECT_EQ(two.Requests().size(), asked);
    // Repeating the first search fills its folder again.
    Expect({"search", "--rerun", first}, 0, {"Folder " + first + ":"});
    // Only a folder of search results can be run again.
    Expect({"search", "golf", "--rerun", "3"}, 64);
    // Nothing found anywhere: exit status 1 and no folder.
    Expect({"search", "nothing at all"}, 1);

    Database db;
    std::string error;
    ASSERT_TRUE(db.Open(data, &error)) << error;
    // The results folders by query, with their bookmark counts (which hits merge is the session's).
    std::map<std::string, std::int32_t> filed;
    for (std::int16_t id = 1; id <= db.FolderSlots(); ++id) {
        if (db.IsLiveFolder(id) && FolderKindOf(db.Folder(id)) == FolderKind::SearchResults)
            filed[db.Folder(id).SearchQuery.Text()] = db.Marks(id).Count();
    }
    EXPECT_EQ(filed, (std::map<std::string, std::int32_t>{{query, 6}, {"golf clubs", 3}}));
    Expect({"history"}, 0, {"nothing at all\ngolf clubs\ngolf courses\nfrom the window\n"});
}

TEST_F(CliSearch, EnginesAreListedTriedAndUpdatedFromAFeed) {
    test::LocalHttpServer good, busy;
    ASSERT_TRUE(good.Listening() && busy.Listening());
    busy.SetHandler([](const std::string&, test::LocalHttpServer::Response& r) {
        r.status = 429;
        r.body = "Too Many Requests";
        return true;
    });
    test::ServeRssEngine(good, {{"Alpha", "https://golf.example/a"}, {"Beta", "https://golf.example/b"}});
    Engine("loop1", "Loop One", good);
    Engine("loop2", "Loop Two", busy);
    Engine("busy", "Busy", busy);
    // The user's copy of loop2 replaces the shipped one.
    test::WriteRssEngine(user, "LOOP2", "My Loop Two", good.Url("/search"));

    Expect({"engines", "list"}, 0,
           {"loop1\tLoop One\t" + good.Url("/") + "\tshipped\n",
            "LOOP2\tMy Loop Two\t" + good.Url("/") + "\tuser\n"});
    // Without an engine feed nothing can be checked, and that is what it says.
    Expect({"engines", "update"}, 0, {"No engine feed is configured"});
    // With the log lines of the run: the request and what it gave.
    Expect({"engines", "try", "LOOP1", "golf", "clubs"}, 0,
           {"1\tAlpha\thttps://golf.example/a\tAbout Alpha\n", "2\tBeta\thttps://golf.example/b",
            "log: ", good.Url("/search")});
    // By its name too; nothing found is exit status 1, a failing engine 2.
    Expect({"engines", "try", "loop one", "nothing"}, 1);
    Expect({"engines", "try", "nope", "golf"}, 2);
    // A site turning the search away is said to, in the program's own code text as well.
    Expect({"engines", "try", "busy", "golf"}, 2,
           {"status 7: General Error.", "Busy refused the automated search", "HTTP 429, too many requests"});
    // Hits that came before the deadline are a working engine, though the next page was on its way.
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
    Engine("slowpage", "Slow Second Page", slow);
    Expect({"engines", "try", "slowpage", "golf", "--timeout", "1"}, 0,
           {"1\tEarly\thttps://golf.example/early"});

    // A feed written and signed by the project's tool with a publisher's key made for this test.
    fs::path feed = tmp.path() / "feed";
    fs::create_directories(feed);
    test::WriteRssEngine(feed, "loop3", "Loop Three", good.Url("/search"));
    std::string key = tmp.file("publisher.pem"), publicKey = tmp.file("publisher.pub.pem");
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out '" + key + "' && openssl pkey -in '" +
                           key + "' -pubout -out '" + publicKey +
                           "' && python3 " VIREO_TOOLS "/make_engine_feed.py --version 7 --key '" + key +
                           "' " + feed.string() + " >/dev/null")
                              .c_str()),
              0);
    test::LocalHttpServer feedServer;
    feedServer.SetHandler([&](const std::string& target, test::LocalHttpServer::Response& r) {
        if (target.rfind("/engines/", 0) != 0 || !fs::exists(feed / target.substr(9)))
            return false;
        r.body = test::ReadText(feed / target.substr(9));
        return true;
    });
    extraEnv = {"VIREO_ENGINE_FEED=" + feedServer.Url("/engines/index.json")};
    // The publisher's key is not trusted yet: nothing changes, and the user hears why.
    Expect({"engines", "update"}, 2, {"no public key to check the feed's signature with"});
    EXPECT_FALSE(fs::exists(user / "loop3.xml"));
    fs::create_directories(user.parent_path() / "engine-keys");
    fs::copy_file(publicKey, user.parent_path() / "engine-keys" / "publisher.pem");
    Expect({"engines", "update"}, 0);
    EXPECT_EQ(test::ReadText(user / "loop3.xml"), test::ReadText(feed / "loop3.xml"));
    Expect({"engines", "list"}, 0, {"loop3\tLoop Three\t" + good.Url("/") + "\tuser\n"});

    // 63 engines, two more than can be used: the last two by name are left out, as the list says,
    // unless a search group names them.
    Engine("extra", "Extra", good);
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
    test::CliResult crowded = Expect(
        {"engines", "list"}, 0,
        {leftOutLine("many56 (Many Fifty-Six Has A Long Name)"), leftOutLine("slowpage (Slow Second Page)")});
    EXPECT_FALSE(Has(crowded.out, "slowpage\tSlow Second Page")) << crowded.out;
    Expect({"engines", "try", "many56", "golf"}, 0);
    // A left-out engine can still join a group; names cut to 20 characters, as stored, count too.
    Expect({"groups", "add", "Golf"}, 0);
    Expect({"groups", "engines", "Golf", "slowpage"}, 0);
    {
        HiveRegistry reg(hive);
        SetRegValue(reg, SettingsPath(kGroupsSubkey) + "\\Long", "uid", 9);
        SetRegValue(reg, SettingsPath(kGroupsSubkey) + "\\Long", "engine1", "Many Fifty-Six Has A");
    }
    crowded = Expect({"engines", "list"}, 0,
                     {"slowpage\tSlow Second Page\t", "many56\tMany Fifty-Six Has A Long Name\t",
                      leftOutLine("many54 (Many many54)"), leftOutLine("many55 (Many many55)")});
    EXPECT_FALSE(Has(crowded.out, leftOutLine("slowpage (Slow Second Page)"))) << crowded.out;
}

TEST_F(CliSearch, EnginesFromTheSearxngTemplateOnePerInstance) {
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
    std::string first = shortNameOf(Expect({"engines", "add", "searxng", one.Url("/")}, 0).out);
    EXPECT_EQ(first.rfind("searxng-127-0-0-1", 0), 0u) << first;
    EXPECT_LE(first.size(), 20u) << "the program tells engines apart by 20 characters of their short name";
    Expect({"engines", "try", first, "golf"}, 0,
           {"1\tGolf clubs\thttps://one.example/clubs\tIrons & woods\n"});

    // A second instance on the same host is an engine of its own; the same instance twice is refused.
    std::string second = shortNameOf(Expect({"engines", "add", "searxng", two.Url("/searx/")}, 0).out);
    EXPECT_NE(second, first);
    EXPECT_LE(second.size(), 20u);
    Expect({"engines", "add", "searxng", one.Url("")}, 2, {"has its engine already"});
    Expect({"engines", "list"}, 0, {first + "\t", second + "\t"});
    Expect({"engines", "try", second, "golf"}, 0, {"https://two.example/clubs"});

    // Addresses that are not an instance's, and templates that do not exist, change nothing.
    for (const auto& [name, address] :
         std::vector<std::pair<std::string, std::string>>{{"searxng", "ftp://files.example"},
                                                          {"searxng", "https://x.example/search?q=1"},
                                                          {"searxng", "https://user:secret@x.example"},
                                                          {"../bing", "https://x.example"},
                                                          {"nosuch", "https://x.example"}})
        Expect({"engines", "add", name, address}, 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(user), fs::directory_iterator()), 2);
}

} // namespace
} // namespace vireo
