// zorvan-cli with a proxy list: nothing leaves around it, a list whose proxies all fail ends with
// its own status, and check can ask through one proxy alone.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "clirunner.h"
#include "fakeplatform.h"
#include "proxy.h"
#include "standinfixture.h"
#include "vocab/text.h"

using namespace zorvan;
using zorvan::S;

class CliProxiesTest : public QObject, test::CliFixture {
    Q_OBJECT

    QString listOf(const QString& name, const QStringList& lines, QFile::Permissions permissions) {
        const QString path = fx->homeFile(name);
        test::writeFile(path, lines.join(u'\n').toUtf8() + "\n");
        QFile::setPermissions(path, permissions);
        return path;
    }

  private Q_SLOTS:
    void init() { QVERIFY(start()); }
    void cleanup() { stop(); }

    void everyRequestGoesThroughTheListAndAllDeadEndsWithSix() {
        standin::Proxy proxy;
        QVERIFY(proxy.start());
        listOf(S("proxies.txt"),
               {S("# the office"), S("ftp://me:s3cret@h:1"),
                S("http://127.0.0.1:%1").arg(proxy.port())},
               QFile::ReadOwner | QFile::WriteOwner);
        const test::CliRun through = cli({S("query"), S("sample.net"), S("--format"), S("json")});
        QCOMPARE(through.status, 0);
        QVERIFY2(through.err.contains("proxies.txt:2: not http://[user:pass@]host:port"),
                 through.err.constData());
        QVERIFY(!through.err.contains("other users") && !through.err.contains("s3cret"));
        QVERIFY(!fx->services.log().empty());
        QCOMPARE(proxy.carried().size(), fx->services.log().size());

        standin::Proxy dead;
        QVERIFY(dead.start());
        const int deadPort = dead.port();
        dead.stop();
        fx->services.clearLog();
        const QString list =
            listOf(S("dead.txt"), {S("http://me:s3cret@127.0.0.1:%1").arg(deadPort)},
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        const test::CliRun none =
            cli({S("query"), S("sample.net"), S("--format"), S("json"), S("--proxies"), list});
        QCOMPARE(none.status, 6);
#ifndef Q_OS_WIN
        // Windows keeps a profile's files to their user: there is no other reader to warn of.
        QVERIFY2(none.err.contains("other users can read"), none.err.constData());
#endif
        QVERIFY(none.err.contains(
            QString(S("proxy http://127.0.0.1:%1 failed 3 times").arg(deadPort)).toUtf8()));
        QVERIFY(none.err.contains("(no-proxy)"));
        QVERIFY(!none.err.contains("s3cret") && !none.out.contains("s3cret"));
        QVERIFY(fx->services.log().empty());
        QCOMPARE(QJsonDocument::fromJson(none.out).object().value(S("alexa_rank")).toString(),
                 S("X"));
    }

    // What a list without a proxy says, and nothing more: none of Qt's own messages, even when
    // its logging is turned up.
    void aListWithoutProxiesSaysSoInFewLines() {
        const QString list = listOf(S("proxies.txt"), QStringList(10000, S("nonsense")),
                                    QFile::ReadOwner | QFile::WriteOwner);
        QProcess* process = command({S("query"), S("sample.net")});
        QProcessEnvironment env = process->processEnvironment();
        env.insert(S("QT_LOGGING_RULES"), S("*=true"));
        process->setProcessEnvironment(env);
        const test::CliRun bad = test::finishCli(process);
        QCOMPARE(bad.status, 6);
        QCOMPARE(bad.err.count("line left out"), 20);
        QVERIFY2(bad.err.contains("… and 9980 more"), bad.err.constData());
        QVERIFY(bad.err.contains(QString(list + S(" holds no usable proxy")).toUtf8()));
        QCOMPARE(bad.err.count('\n'), 22);
        QVERIFY(test::writeFile(list, {}));
        const test::CliRun empty = cli({S("query"), S("sample.net")});
        QVERIFY2(empty.err.contains(QString(list + S(" holds no proxy:")).toUtf8()),
                 empty.err.constData());
    }

    void checkAsksThroughTheProxyNamed() {
        standin::Proxy first, second;
        QVERIFY(first.start() && second.start());
        listOf(S("proxies.txt"),
               {S("http://127.0.0.1:%1").arg(first.port()),
                S("http://127.0.0.1:%1").arg(second.port())},
               QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(cli({S("check"), S("sample.net"), S("--proxy"), S("2"), S("--format"), S("json")})
                     .status,
                 0);
        QVERIFY(first.carried().empty());
        QCOMPARE(second.carried().size(), fx->services.log().size());
        QCOMPARE(cli({S("check"), S("sample.net"), S("--proxy"), S("3")}).status, 2);
    }
};

QTEST_GUILESS_MAIN(CliProxiesTest)
#include "qtest_proxies.moc"
