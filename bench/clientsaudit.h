#pragma once

// What mxbench-clients makes of a run: the clients' logs summed up (outcomes, throughput,
// latencies, what each bill's audits and un-audits add up to) and the checks of the
// account set afterwards.
#include "core/data/database.h"

#include <QMap>
#include <QString>
#include <QTextStream>
#include <map>
#include <vector>

namespace clients {

class Tally {
public:
    // Adds one client's log; false when it cannot be read.
    bool read(const QString &logFile);
    // Operations by kind (attempts, done, refused, retryable; done per second; median and
    // 95th percentile time of the done ones), the refusal texts and the retryable failures.
    // Returns the number of retryable failures (each one a fault).
    int print(QTextStream &out, int seconds) const;
    int count(const QString &verdict) const;
    // "TABLE:CODE" -> successful audits minus successful un-audits.
    const std::map<QString, int> &netPostings() const { return m_net; }

private:
    struct Kind {
        int ok = 0, refused = 0, retryable = 0;
        std::vector<qint64> okMicros;
    };
    std::map<QString, Kind> m_kinds;
    QMap<QString, int> m_refusals, m_retryable;
    std::map<QString, int> m_net;
};

// Checks the account set after the run and prints each violation: codes unique per table
// and no lines without their header; each bill's audits and un-audits add up to its state;
// StockInfo and the cost basis unchanged by a rebuild of stock and of cost; every settled
// amount, partner balance and bank balance equal to what the audited receipts and payments
// imply. Returns the number of violations.
int checkAccountSet(mx::Database &db, const Tally &tally, QTextStream &out);

} // namespace clients
