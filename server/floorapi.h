#pragma once

#include "server/sessiondb.h"
#include "server/sessions.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <vector>

namespace httplib {
struct Request;
}

// The JSON endpoints that need a logged-in operator, as a table of routes. Each runs on the
// session's own connection and answers with a status and a JSON body.
namespace mx::srv {

struct Reply {
    int status = 200;
    QJsonValue body;
    static Reply ok(const QJsonValue &body) { return {200, body}; }
    static Reply error(int status, const QString &text);
};

// One request as a handler sees it.
struct Call {
    const httplib::Request &req;
    SessionDb &db;
    const Session &session;
    QString param(const char *name) const; // a query parameter, empty when missing
    QString match(int i) const;            // a group of the route's pattern
    QByteArray body() const;
};

using Handler = std::function<Reply(const Call &)>;
struct Route {
    const char *pattern;
    bool post;
    Handler handler;
};
const std::vector<Route> &apiRoutes();

} // namespace mx::srv
