// bench_floor_scans: phones scanning into receipts at once against a running mxstock-server.
//   bench_floor_scans PORT CERT [--clients 20] [--seconds 60] [--operator admin]
// Each client logs in (password from MXSTOCK_PASSWORD, empty by default), starts a purchase
// receipt on the first warehouse and supplier, and sends one scan per batch, each of a goods
// item of the account set, as a handheld scanner does, for the given time. Printed: batches,
// errors, and the time from sending a scan to the answer with its line (median, 95th
// percentile, maximum), over HTTPS with kept-alive connections.
#include <httplib.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

// Settings read by main; a flag left out keeps the default shown here. cert is the file of the CA
// that the server's certificate is checked against.
struct Options {
    int port = 0;
    std::string cert;
    int clients = 20;
    int seconds = 60;
    std::string op = "admin";
};

// A random UUID without braces. It is used for the receipt's docId and for each batch's batchId,
// so no two batches share an id.
std::string uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Null when the request got no response at all; otherwise the parsed body. Anything but a JSON
// array (an object, or a body that does not parse) comes back as an object, so toArray() on it
// yields an empty array.
QJsonValue json(const httplib::Result &r)
{
    if (!r)
        return {};
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(r->body));
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

// Shared by all client threads. ms and firstError are touched only under mutex; errors is atomic,
// so fail() can count without the lock. ms gets one entry per answered batch, so its size is the
// batch count printed.
struct Tally {
    std::mutex mutex;
    std::vector<double> ms;
    std::atomic<int> errors{0};
    std::string firstError;
};

// One handheld: it logs in, looks up the master data, opens a receipt, then posts batches until
// the deadline. A failure before the loop ends this client after one counted error; a failed batch
// is counted and the loop goes on. index shifts the goods rotation for each client.
void client(const Options &o, int index, Tally &tally)
{
    // Each thread has its own client. With keep-alive, every request reuses one connection, so
    // only the first pays the TLS handshake. The certificate must verify for localhost.
    httplib::SSLClient c("localhost", o.port);
    c.set_ca_cert_path(o.cert);
    c.enable_server_certificate_verification(true);
    c.set_keep_alive(true);
    c.set_read_timeout(60, 0);
    // Every failure counts, but only the first message is kept for the final report.
    auto fail = [&](const std::string &what) {
        ++tally.errors;
        std::lock_guard lock(tally.mutex);
        if (tally.firstError.empty())
            tally.firstError = what;
    };
    const char *pw = std::getenv("MXSTOCK_PASSWORD");
    const std::string login = QJsonDocument(QJsonObject{{u"operator"_s, QString::fromStdString(o.op)},
                                                        {u"password"_s, QString::fromUtf8(pw ? pw : "")}})
                                  .toJson(QJsonDocument::Compact)
                                  .toStdString();
    auto r = c.Post("/api/login", login, "application/json");
    if (!r || r->status != 200)
        return fail("login: " + (r ? r->body : httplib::to_string(r.error())));
    // Keeps only the cookie's name=value, up to the first ';': "sid=ab; Path=/" gives "sid=ab".
    // With no ';', find gives npos and the whole header is kept.
    const std::string cookie = r->get_header_value("Set-Cookie").substr(0, r->get_header_value("Set-Cookie").find(';'));
    const std::string csrf = json(r).toObject().value(u"csrf"_s).toString().toStdString();
    // The session cookie and the CSRF token from the login body go on every later request.
    const httplib::Headers headers{{"Cookie", cookie}, {"X-CSRF-Token", csrf}};
    const QJsonArray warehouses = json(c.Get("/api/warehouses", headers)).toArray();
    const QJsonArray partners = json(c.Get("/api/partners?kind=supplier", headers)).toArray();
    const QJsonArray goods = json(c.Get("/api/goods", headers)).toArray();
    // A failed lookup also lands here, since json() of a missing response gives an empty array.
    if (warehouses.isEmpty() || partners.isEmpty() || goods.isEmpty())
        return fail("the account set needs a warehouse, a supplier and goods (mxstock-cli demo-data)");
    const std::string doc = uuid();
    const QJsonObject start{{u"docId"_s, QString::fromStdString(doc)},
                            {u"kind"_s, u"receive"_s},
                            {u"warehouse"_s, warehouses[0].toObject().value(u"code"_s)},
                            {u"partner"_s, partners[0].toObject().value(u"code"_s)}};
    r = c.Post("/api/docs", headers, QJsonDocument(start).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    if (!r || r->status != 200)
        return fail("new document: " + (r ? r->body : httplib::to_string(r.error())));
    // The deadline is fixed once and checked before each batch, so the last request may end after
    // it.
    const Clock::time_point end = Clock::now() + std::chrono::seconds(o.seconds);
    for (int i = 0; Clock::now() < end; ++i) {
        // Goods are taken round robin from index: with 5 goods, client 2 scans goods 2, 3, 4, 0,
        // 1, 2, and so on.
        const QJsonObject scan{{u"goods"_s, goods[(i + index) % goods.size()].toObject().value(u"code"_s)},
                               {u"qty"_s, u"1"_s}};
        const QJsonObject batch{{u"batchId"_s, QString::fromStdString(uuid())}, {u"scans"_s, QJsonArray{scan}}};
        const std::string body = QJsonDocument(batch).toJson(QJsonDocument::Compact).toStdString();
        // Timed from after the body is built, so only the request and its answer count.
        const Clock::time_point t0 = Clock::now();
        r = c.Post("/api/docs/" + doc + "/batches", headers, body, "application/json");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // A failed batch adds no time sample, and the next batch is sent at once.
        if (!r || r->status != 200) {
            fail("batch: " + (r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error())));
            continue;
        }
        std::lock_guard lock(tally.mutex);
        tally.ms.push_back(ms);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_floor_scans PORT CERT [--clients N] [--seconds N] [--operator CODE]\n");
        return 2;
    }
    o.port = args[0].toInt();
    o.cert = args[1].toStdString();
    // Options are read in pairs from the third argument. An unknown flag is skipped with its
    // value, and a last flag without a value is ignored.
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--clients"_s)
            o.clients = args[i + 1].toInt();
        else if (args[i] == u"--seconds"_s)
            o.seconds = args[i + 1].toInt();
        else if (args[i] == u"--operator"_s)
            o.op = args[i + 1].toStdString();
    }
    Tally tally;
    std::vector<std::thread> threads;
    // All threads share the options read-only and the one Tally by reference; i becomes each
    // client's index.
    for (int i = 0; i < o.clients; ++i)
        threads.emplace_back(client, std::cref(o), i, std::ref(tally));
    for (auto &t : threads)
        t.join();
    // Sorted after every thread is joined, so no lock is needed.
    std::sort(tally.ms.begin(), tally.ms.end());
    // Nearest rank, rounded down: with 21 samples the median is ms[10] (0.5*20) and the 95th
    // percentile is ms[19] (0.95*20). No samples gives 0.
    auto at = [&](double q) { return tally.ms.empty() ? 0.0 : tally.ms[size_t(q * double(tally.ms.size() - 1))]; };
    std::printf("clients\tseconds\tbatches\terrors\tmedian_ms\tp95_ms\tmax_ms\n%d\t%d\t%zu\t%d\t%.1f\t%.1f\t%.1f\n",
                o.clients, o.seconds, tally.ms.size(), tally.errors.load(), at(0.5), at(0.95),
                tally.ms.empty() ? 0.0 : tally.ms.back());
    if (!tally.firstError.empty())
        std::fprintf(stderr, "first error: %s\n", tally.firstError.c_str());
    // Exit 1 if any request failed, even when batches were timed.
    return tally.errors.load() == 0 ? 0 : 1;
}
