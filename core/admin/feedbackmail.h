#pragma once

#include "core/data/outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mx::mail {

// The feedback mail's settings: SysSet.ini section [Mail] (Host, Port 587, Security
// starttls|ssl|none, User, From, To, Contacts) and the password in a credentials file
// beside it that only the user may read, in the netrc format
// ("machine HOST login USER password SECRET").
struct MailConfig {
    QString host;
    int port = 587;
    QString security = QStringLiteral("starttls");
    QString user;
    QString from;
    QString to;
    QStringList contacts; // the addresses the failure box names
    QString netrcPath;
};

QString credentialsPath(const QString &appPath);
// False when the host, the sender or the receiver is missing, or a value is
// unusable.
bool readMailConfig(const QString &appPath, MailConfig *config);
// Writes the password into the credentials file (mode 0600).
bool writeMailPassword(const QString &appPath, const QString &host, const QString &user, const QString &password,
                       QString *error = nullptr);

// What the user typed, trimmed.
struct Feedback {
    QString email, im, name, phone, down, fax, soft, text;
};

// The three required fields, in order; a refusal names the field to focus.
Outcome checkFeedback(const Feedback &f);
// The eight body lines, each prefix followed by the escaped field text, joined
// by "<br>".
QString feedbackBody(const Feedback &f);
// The whole message: headers from the settings only, subject encoded, body
// base64 UTF-8.
QByteArray composeMessage(const MailConfig &config, const QString &htmlBody);

// Sends one message over SMTP (TLS and certificate checks unless Security is
// none). Blocks: the window calls it from a worker thread. The error is
// libcurl's own text.
Outcome sendMessage(const MailConfig &config, const QByteArray &message);

// The texts of the outcome boxes.
QString successText();
QString failureText(const MailConfig &config, const QString &error);
QString notConfiguredError();

} // namespace mx::mail
