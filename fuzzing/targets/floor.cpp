// The floor server's request bodies (login, document, batch of scans) as a phone or anyone
// on the network may send them: what is accepted is bounded as the server promises.
#include "fuzzing/fuzzsupport.h"
#include "server/requests.h"

using namespace Qt::StringLiterals;

namespace {

// Every accepted text must fit its limit, be trimmed and hold no control characters; any breach
// aborts with the field's name.
void checkText(const char *what, const QString &text, int maxLength)
{
    if (text.size() > maxLength)
        mx::fuzz::broken(what, u"too long"_s);
    if (text != text.trimmed())
        mx::fuzz::broken(what, u"not trimmed"_s);
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            mx::fuzz::broken(what, u"control character"_s);
}

void checkId(const char *what, const QString &id)
{
    // An accepted id must be 36 characters long and already in the form normalUuid returns.
    if (id.size() != 36 || mx::srv::normalUuid(id) != id)
        mx::fuzz::broken(what, id);
}

} // namespace

// The same body is tried as each of the three requests. An empty text from a parser means
// accepted, and only then are that request's fields checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    mx::fuzz::ensureApp();
    const QByteArray body = mx::fuzz::bytes(data, size);
    mx::srv::LoginRequest login;
    if (mx::srv::parseLogin(body, &login).isEmpty()) {
        checkText("login operator", login.operatorCode, 64);
        // The password is only bounded in length; it is not checked for trimming or control
        // characters.
        if (login.password.size() > 128)
            mx::fuzz::broken("login password too long");
    }
    mx::srv::DocRequest doc;
    if (mx::srv::parseDoc(body, &doc).isEmpty()) {
        checkId("doc id", doc.docId);
        checkText("doc kind", doc.kind, 16);
        checkText("doc warehouse", doc.warehouse, 64);
        checkText("doc partner", doc.partner, 64);
        checkText("doc note", doc.note, 200);
    }
    mx::srv::BatchRequest batch;
    if (mx::srv::parseBatch(body, &batch).isEmpty()) {
        checkId("batch id", batch.batchId);
        // The number of scans is bounded by MaxScansPerBatch before each scan's fields are
        // checked.
        if (batch.scans.size() > std::size_t(mx::srv::MaxScansPerBatch))
            mx::fuzz::broken("too many scans");
        for (const auto &s : batch.scans) {
            checkText("scan goods", s.goods, 64);
            checkText("scan qty", s.qty, 40);
            checkText("scan unit", s.unit, 20);
        }
    }
    return 0;
}
