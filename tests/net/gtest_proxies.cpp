// Requests through a list of proxies, on real requests through loopback proxies to the stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/services.h"
#include "net/pacer.h"
#include "net/proxies.h"
#include "net/sequencer.h"
#include "net/valuefetch.h"
#include "proxy.h"
#include "standinfixture.h"
#include "vocab/text.h"

using namespace zorvan;
using zorvan::S;

namespace {

class ProxiesTest : public ::testing::Test {
  protected:
    test::StandinFixture fx{3000};
    HostPacer pacer;
    std::vector<std::unique_ptr<standin::Proxy>> proxies;
    QStringList dropped;

    void SetUp() override {
        fx.services.setRoute(Role::Bing, "/",
                             standin::Page{test::toGbk(S("<html>结果(共1,234条</html>")), 200});
        ProxyPool::global().setDroppedHandler(
            [this](const QString& name) { dropped.append(name); });
    }
    void TearDown() override { useProxyList({}); }
    // Lists live proxies, then dead ones (nothing listens on their ports).
    void useProxies(int live, int dead = 0, const QString& credentials = {}) {
        ProxyList list{{}, {}, true};
        for (int i = 0; i < live + dead; ++i) {
            proxies.push_back(std::make_unique<standin::Proxy>());
            ASSERT_TRUE(proxies.back()->start());
            QString why;
            const auto entry = parseProxyLine(
                S("http://") + credentials + S("127.0.0.1:%1").arg(proxies.back()->port()), &why);
            ASSERT_TRUE(entry) << why.toStdString();
            list.proxies.append(*entry);
            if (i >= live) proxies.back()->stop();
        }
        useProxyList(list);
    }
    // `each` values on each of `chains` sequencers side by side, each one query when a deadline
    // is given.
    std::vector<ValueResult> values(int chains, int each, std::optional<int> deadlineMs = {}) {
        std::vector<ValueResult> results;
        std::vector<std::unique_ptr<RequestSequencer>> all;
        for (int c = 0; c < chains; ++c) {
            all.push_back(std::make_unique<RequestSequencer>(nullptr, pacer));
            all.back()->reset(deadlineMs);
            for (int n = 0; n < each; ++n)
                all.back()->run(
                    S("c"), {[&results, n](const Chain& chain) {
                        fetchValue(
                            chain,
                            {serviceBase(Role::Bing) + S("/s?q=%1").arg(n), S("结果(共"), S("条")},
                            [&results](const ValueResult& r) { results.push_back(r); });
                    }});
        }
        EXPECT_TRUE(test::waitFor([&] {
            return std::all_of(all.begin(), all.end(), [](auto& r) { return r->isIdle(); });
        }));
        return results;
    }
};

}  // namespace

TEST_F(ProxiesTest, RequestsSpreadOverProxiesEachKeepingItsGapAndNoneGoesAround) {
    constexpr int Interval = 150;
    pacer.setInterval(Interval);
    useProxies(4);
    for (const ValueResult& r : values(4, 3)) EXPECT_EQ(r.verdict, Verdict::Ok);
    size_t carried = 0;
    for (const auto& p : proxies) {
        const auto log = p->carried();
        EXPECT_EQ(log.size(), 3u) << "each proxy takes its share";
        // Starts as the proxy saw them: a scheduler may hold one request a little.
        for (size_t i = 1; i < log.size(); ++i)
            EXPECT_GE(log[i].startMs - log[i - 1].startMs, Interval - 40) << i;
        carried += log.size();
    }
    EXPECT_EQ(fx.services.log(Role::Bing).size(), carried);
}

TEST_F(ProxiesTest, ADeadProxyIsDroppedAfterThreeFailuresAndNoFigureIsLost) {
    pacer.setInterval(100);
    useProxies(1, 1);
    for (const ValueResult& r : values(2, 4)) EXPECT_EQ(r.verdict, Verdict::Ok);
    EXPECT_EQ(dropped, QStringList{S("http://127.0.0.1:%1").arg(proxies[1]->port())});
    EXPECT_EQ(proxies[0]->carried().size(), 8u);
}

TEST_F(ProxiesTest, CredentialsAreGivenAndAProxyRefusingThemLeavesNoProxy) {
    useProxies(1, 0, S("user:s3cret@"));
    proxies[0]->requireCredentials("user", "s3cret");
    for (const ValueResult& r : values(1, 2)) EXPECT_EQ(r.verdict, Verdict::Ok);
    proxies[0]->requireCredentials("user", "other");
    const auto refused = values(1, 4);
    EXPECT_EQ(dropped.size(), 1);
    // Those the dying proxy failed too: no proxy was left to ask them.
    for (const ValueResult& r : refused) EXPECT_EQ(verdictKey(r.verdict), S("no-proxy"));
    EXPECT_EQ(fx.services.log(Role::Bing).size(), 2u);
}

// A proxy that lets the time run out fails, not the service: the request goes again through
// another proxy, and the service is still asked in that query.
TEST_F(ProxiesTest, AProxysTimeOutIsTheProxysAndAnotherAsksInItsPlace) {
    fx.services.setFailure(Role::Maker, standin::Failure::NeverAnswer);
    FetchOptions shortLimit = defaultFetchOptions();
    shortLimit.timeoutMs = 1000;
    setDefaultFetchOptions(shortLimit);
    useProxies(1);
    ProxyList list{{}, {}, true};
    QString why;
    list.proxies = {
        *parseProxyLine(S("http://127.0.0.1:%1").arg(fx.services.port(Role::Maker)), &why),
        *parseProxyLine(S("http://127.0.0.1:%1").arg(proxies[0]->port()), &why)};
    useProxyList(list);
    const auto results = values(1, 3, 60000);
    ASSERT_EQ(results.size(), 3u);
    for (const ValueResult& r : results) EXPECT_EQ(r.verdict, Verdict::Ok);
}

TEST(ProxyLine, NamesIPv6WithBracketsAndHintsAtAnEscapedAt) {
    QString why;
    EXPECT_EQ(parseProxyLine(S("socks5://[::1]:1080"), &why)->name(), S("socks5://[::1]:1080"));
    EXPECT_FALSE(parseProxyLine(S("http://user:p@ss@proxy.example:8080"), &why));
    EXPECT_TRUE(why.contains(S("%40"))) << why.toStdString();
    EXPECT_FALSE(why.contains(S("p@ss")));
    EXPECT_EQ(parseProxyLine(S("http://user:p%40ss@proxy.example:8080"), &why)->password,
              S("p@ss"));
}
