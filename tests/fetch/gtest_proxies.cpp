// Requests through a list of proxies: spread by each proxy's turn per host, never around them,
// and proxies that fail dropped, on real requests through loopback proxies to the stand-in.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "fetch/fetch.h"
#include "fetch/pacer.h"
#include "fetch/proxies.h"
#include "fetch/sequencer.h"
#include "fetch/services.h"
#include "fetch/valuefetch.h"
#include "proxy.h"
#include "standinfixture.h"
#include "vocab/text.h"

using namespace zorvan;
using test::toGbk;

namespace {

using zorvan::S;

const QString Marker = S("结果(共");
const QByteArray ResultPage = toGbk(S("<html>结果(共1,234条</html>"));
constexpr qint64 Allowance = 40;

class ProxiesTest : public ::testing::Test {
protected:
    test::StandinFixture fx{3000};
    HostPacer pacer;
    std::vector<std::unique_ptr<standin::Proxy>> proxies;
    QStringList dropped;

    void SetUp() override {
        fx.services.setRoute(Role::Bing, "/", standin::Page{ResultPage, 200});
        ProxyPool::global().setDroppedHandler([this](const QString& name) { dropped.append(name); });
    }
    void TearDown() override {
        ProxyPool::global().setDroppedHandler({});
        useProxyList({});
    }
    // Starts live proxies, and dead ones (nothing listens on their ports), and lists them all.
    void useProxies(int live, int dead = 0, const QByteArray& credentials = {}) {
        ProxyList list;
        list.exists = true;
        for (int i = 0; i < live + dead; ++i) {
            proxies.push_back(std::make_unique<standin::Proxy>());
            ASSERT_TRUE(proxies.back()->start());
            QString why;
            const auto entry = parseProxyLine(S("http://") + QString::fromUtf8(credentials) +
                                                  S("127.0.0.1:%1").arg(proxies.back()->port()), &why);
            ASSERT_TRUE(entry) << why.toStdString();
            list.proxies.append(*entry);
            if (i >= live) proxies.back()->stop();
        }
        useProxyList(list);
    }
    QString address(int n) const { return serviceBase(Role::Bing) + S("/search?q=") + QString::number(n); }

    // Values fetched by `chains` sequencers side by side, each a chain of `each` values.
    std::vector<ValueResult> values(int chains, int each) {
        std::vector<ValueResult> results;
        std::vector<std::unique_ptr<RequestSequencer>> all;
        for (int c = 0; c < chains; ++c) {
            all.push_back(std::make_unique<RequestSequencer>());
            all.back()->setPacer(&pacer);
            all.back()->reset(std::nullopt);
            QList<ChainStep> steps;
            for (int n = 0; n < each; ++n)
                steps.append([this, &results, n](const Chain& chain) {
                    fetchValue(chain, {address(n), Marker, S("条")}, [&results](const ValueResult& r) { results.push_back(r); });
                });
            all.back()->run(S("c"), steps);
        }
        EXPECT_TRUE(test::waitFor([&] { return std::all_of(all.begin(), all.end(), [](auto& r) { return r->isIdle(); }); },
                                  60000));
        return results;
    }
    size_t carriedInAll() const {
        size_t n = 0;
        for (const auto& p : proxies) n += p->carried().size();
        return n;
    }
};

}  // namespace

TEST_F(ProxiesTest, RequestsSpreadOverProxiesEachKeepingItsGapAndNoneGoesAround) {
    constexpr int Interval = 150;
    pacer.setInterval(Interval);
    useProxies(4);
    const auto results = values(4, 3);
    ASSERT_EQ(results.size(), 12u);
    for (const ValueResult& r : results) EXPECT_EQ(r.verdict, Verdict::Ok);
    for (const auto& p : proxies) {
        const auto carried = p->carried();
        EXPECT_EQ(carried.size(), 3u) << "each proxy takes its share";
        for (size_t i = 1; i < carried.size(); ++i)
            EXPECT_GE(carried[i].startMs - carried[i - 1].startMs, Interval - Allowance) << i;
    }
    // A fetch outside any sequencer leaves through a proxy too.
    bool done = false;
    QObject context;
    fetchAsync(address(99), defaultFetchOptions(), &context, [&](const FetchResult&) { done = true; });
    ASSERT_TRUE(test::waitFor([&] { return done; }));
    EXPECT_EQ(fx.services.log(Role::Bing).size(), 13u);
    EXPECT_EQ(carriedInAll(), 13u);
}

TEST_F(ProxiesTest, ADeadProxyIsDroppedAfterThreeFailuresAndNoFigureIsLost) {
    pacer.setInterval(100);
    useProxies(1, 1);
    const auto results = values(2, 4);
    ASSERT_EQ(results.size(), 8u);
    for (const ValueResult& r : results) EXPECT_EQ(r.verdict, Verdict::Ok) << r.detail.toStdString();
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.first(), S("http://127.0.0.1:%1").arg(proxies[1]->port()));
    EXPECT_EQ(ProxyPool::global().liveExits().size(), 1);
    EXPECT_EQ(proxies[0]->carried().size(), 8u);
}

TEST_F(ProxiesTest, AProxyAskingForCredentialsIsDroppedAndOneGivenThemCarries) {
    useProxies(1, 0, "user:wrong@");
    proxies[0]->requireCredentials("user", "s3cret");
    const auto refused = values(1, 4);
    EXPECT_EQ(dropped.size(), 1);
    EXPECT_FALSE(dropped.first().contains(S("wrong")));
    // Once all are dropped nothing is asked: the rest is "no-proxy".
    ASSERT_EQ(refused.size(), 4u);
    EXPECT_EQ(refused.back().verdict, Verdict::NoProxy);
    EXPECT_EQ(verdictKey(refused.back().verdict), S("no-proxy"));
    EXPECT_GT(ProxyPool::global().refusedRequests(), 0);
    EXPECT_TRUE(fx.services.log(Role::Bing).empty());

    proxies.clear();
    dropped.clear();
    useProxies(1, 0, "user:s3cret@");
    proxies[0]->requireCredentials("user", "s3cret");
    for (const ValueResult& r : values(1, 2)) EXPECT_EQ(r.verdict, Verdict::Ok);
    EXPECT_TRUE(dropped.isEmpty());
}

TEST_F(ProxiesTest, ASlowDownThroughOneProxyHoldsOnlyThatProxyForThatHost) {
    useProxies(2);
    fx.services.queueAnswers(Role::Bing, {standin::Page{"busy", 429, {}, "30"}});
    auto requests = std::make_unique<RequestSequencer>();
    requests->setPacer(&pacer);
    requests->setPatient(true);
    requests->reset(std::nullopt);
    ValueResult result;
    requests->run(S("c"), {[&](const Chain& chain) {
        fetchValue(chain, {address(0), Marker, S("条")}, [&](const ValueResult& r) { result = r; });
    }});
    ASSERT_TRUE(test::waitFor([&] { return requests->isIdle(); }, 20000));
    EXPECT_EQ(result.verdict, Verdict::Ok);
    const QString host = addressAuthority(address(0));
    const QStringList exits = ProxyPool::global().liveExits();
    const bool firstHeld = pacer.reserve(host, {exits[0]}).waitMs > 20000;
    const bool secondHeld = pacer.reserve(host, {exits[1]}).waitMs > 20000;
    EXPECT_NE(firstHeld, secondHeld);
    EXPECT_EQ(proxies[0]->carried().size() + proxies[1]->carried().size(), 2u);
}

TEST(ProxyList, LinesCommentsProblemsAndWhoMayReadTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(S("proxies.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# office\nhttp://10.0.0.1:3128\n\n  socks5://me:p%40ss@proxy.example:1080  \nftp://x:1\n"
               "http://u:secret@host\nhttp://h:70000\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    ProxyList list = readProxyList(path);
    EXPECT_TRUE(list.exists);
    EXPECT_FALSE(list.othersMayRead);
    ASSERT_EQ(list.proxies.size(), 2);
    EXPECT_EQ(list.proxies[0].name(), S("http://10.0.0.1:3128"));
    EXPECT_EQ(list.proxies[1].type, QNetworkProxy::Socks5Proxy);
    EXPECT_EQ(list.proxies[1].password, S("p@ss"));
    EXPECT_EQ(list.proxies[1].name(), S("socks5://proxy.example:1080"));
    ASSERT_EQ(list.problems.size(), 3);
    EXPECT_TRUE(list.problems[0].endsWith(S(":5: not http://[user:pass@]host:port or socks5://[user:pass@]host:port")));
    EXPECT_TRUE(list.problems[1].contains(S(":6: ")));
    EXPECT_FALSE(list.problems.join(u' ').contains(S("secret")));
    ASSERT_TRUE(file.setPermissions(file.permissions() | QFile::ReadGroup));
    EXPECT_TRUE(readProxyList(path).othersMayRead);
    EXPECT_FALSE(readProxyList(dir.filePath(S("none.txt"))).exists);
}
