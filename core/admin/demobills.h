#pragma once

// The demo company's half year of bills (internal to demodata).
#include "core/admin/demoworld.h"
#include "core/bills/billservice.h"

#include <QHash>
#include <map>

namespace mx::demo {

// Enters the bills day by day as the staff would: saved, then (except some of the last
// days' bills) audited, each through BillService. Keeps its own count of the audited stock
// and of the open amounts of trading bills, so issues never take more than is there and
// receipts never settle more than is open. Throws DbError with the service's text when a
// save or audit is refused.
class DemoBills {
public:
    DemoBills(Database &db, const SysParams &params, QRandomGenerator &rng, const DemoWorld &world);

    void run(const QDate &anchor, int days);
    int bills() const { return m_bills; }
    int audited() const { return m_audited; }

private:
    struct Open {
        QString partner; // CusCode
        Money total, settled;
    };
    using Lines = std::vector<bills::BillLine>;

    void day(const QDate &date, int i, bool late);
    // Saves the draft and audits it unless `provisional`; returns the code.
    QString enter(const QString &typeCode, bills::BillDraft &draft, bool provisional);

    // Lines of goods taken into a warehouse (any traded goods) or out of it (only goods it
    // holds, never more than it holds).
    Lines inbound(int lines, int qtyLo, int qtyHi, bool salePrice);
    Lines outbound(int warehouse, int lines, int qtyHi, bool salePrice);
    bills::BillLine line(int goods, Money qty, bool salePrice) const;

    void stockBill(const QString &typeCode, const QDate &date, int warehouse, const QString &partner,
                   const QString &person, Lines lines, bool provisional, int outWarehouse = -1);
    void stockTake(const QDate &date, int warehouse, bool provisional);
    void settle(const QString &typeCode, const QDate &date, const DemoPartner &partner, bool provisional);
    void fees(const QString &typeCode, const QDate &date, const QStringList &items, int lo, int hi, bool provisional);

    int pick(int n) { return int(m_rng.bounded(n)); }
    int goodsIndex(const QString &code) const { return m_index.value(code, -1); }

    Database &m_db;
    bills::BillService m_service;
    QRandomGenerator &m_rng;
    const DemoWorld &m_world;
    QHash<QString, int> m_index;
    // Audited stock by warehouse position and goods index (ordered, so the walk over it
    // is the same in every run).
    std::map<std::pair<int, int>, Money> m_stock;
    std::map<QString, Open> m_open; // audited trading bills by code
    int m_bills = 0, m_audited = 0;
};

} // namespace mx::demo
