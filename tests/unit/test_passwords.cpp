// Password hashes: the parameters of new hashes, and stored hashes accepted only with a
// 16-byte salt, a 32-byte hash and a round count within bounds, whatever the hash says.
#include "core/data/passwordhash.h"

#include <QtTest>
#include <openssl/evp.h>

using namespace Qt::StringLiterals;

namespace {

// A stored hash with any parameters, computed as a correct PBKDF2 would, so that only the
// parameter checks can refuse it.
QString crafted(const QString &secret, int rounds, int saltBytes, int hashBytes, const QString &roundsText = {})
{
    const QByteArray salt(saltBytes, 's');
    QByteArray out(hashBytes, '\0');
    const QByteArray pass = secret.toUtf8();
    if (hashBytes > 0 && rounds > 0)
        PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), hashBytes,
                          reinterpret_cast<unsigned char *>(out.data()));
    return u"pbkdf2-sha256$"_s + (roundsText.isEmpty() ? QString::number(rounds) : roundsText) + u'$'
           + QString::fromLatin1(salt.toBase64()) + u'$' + QString::fromLatin1(out.toBase64());
}

} // namespace

class TestPasswords : public QObject {
    Q_OBJECT
private slots:
    // At the real round count: the one test of the parameters every new hash gets.
    void newHashesUseSoundParameters()
    {
        QCOMPARE(mx::password::iterations(), mx::password::Iterations);
        QVERIFY(mx::password::Iterations >= 600000);
        const QString h = mx::password::hash(u"secret"_s);
        const QStringList parts = h.split(u'$');
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], u"pbkdf2-sha256"_s);
        QCOMPARE(parts[1].toInt(), mx::password::Iterations);
        QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
        QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
        // The same as OpenSSL's PBKDF2 with those parameters.
        const QString again = crafted(u"secret"_s, mx::password::Iterations, 16, 32);
        QByteArray expected(32, '\0');
        const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
        PKCS5_PBKDF2_HMAC("secret", 6, reinterpret_cast<const unsigned char *>(salt.constData()), 16,
                          mx::password::Iterations, EVP_sha256(), 32,
                          reinterpret_cast<unsigned char *>(expected.data()));
        QCOMPARE(parts[3], QString::fromLatin1(expected.toBase64()));
        bool rehash = true;
        QVERIFY(mx::password::verify(u"secret"_s, h, &rehash));
        QVERIFY(!rehash);
        QVERIFY(!mx::password::verify(u"Secret"_s, h));
        QVERIFY(mx::password::verify(u"secret"_s, again));
        QVERIFY(mx::password::hash(u"secret"_s) != h); // salted
    }

    void storedParametersAreChecked_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("rehash");
        const QString pw = u"secret"_s;
        QTest::newRow("no salt, no hash, one round") << u"pbkdf2-sha256$1$$"_s << false << false;
        QTest::newRow("one round") << crafted(pw, 1, 16, 32) << false << false;
        QTest::newRow("below the lower bound") << crafted(pw, 9999, 16, 32) << false << false;
        QTest::newRow("earlier hashes: accepted, replaced") << crafted(pw, 20000, 16, 32) << true << true;
        QTest::newRow("short salt") << crafted(pw, 20000, 8, 32) << false << false;
        QTest::newRow("long salt") << crafted(pw, 20000, 32, 32) << false << false;
        QTest::newRow("short hash") << crafted(pw, 20000, 16, 16) << false << false;
        QTest::newRow("long hash") << crafted(pw, 20000, 16, 64) << false << false;
        QTest::newRow("empty hash") << crafted(pw, 20000, 16, 0) << false << false;
        // Checked before any work: a login would otherwise hang for minutes.
        QTest::newRow("huge round count") << crafted(pw, 0, 16, 32, u"2000000000"_s) << false << false;
        QTest::newRow("above the upper bound") << crafted(pw, 0, 16, 32, u"2000001"_s) << false << false;
        QTest::newRow("negative rounds") << crafted(pw, 0, 16, 32, u"-20000"_s) << false << false;
        QTest::newRow("signed rounds") << crafted(pw, 20000, 16, 32, u"+20000"_s) << false << false;
        QTest::newRow("rounds with text") << crafted(pw, 20000, 16, 32, u"20000x"_s) << false << false;
        QTest::newRow("extra field") << crafted(pw, 20000, 16, 32) + u"$x"_s << false << false;
        QTest::newRow("bad base64") << u"pbkdf2-sha256$20000$!!!!$!!!!"_s << false << false;
        QTest::newRow("clear legacy value: accepted, replaced") << pw << true << true;
    }
    void storedParametersAreChecked()
    {
        QFETCH(QString, stored);
        QFETCH(bool, accepted);
        QFETCH(bool, rehash);
        bool replace = !rehash;
        QCOMPARE(mx::password::verify(u"secret"_s, stored, &replace), accepted);
        if (accepted)
            QCOMPARE(replace, rehash);
        QVERIFY(!mx::password::verify(u"wrong"_s, stored));
    }

    // The fixtures' quicker hashes are never below the accepted bound, and raising the
    // count again marks them for replacement.
    void testRoundCountStaysWithinBounds()
    {
        mx::password::setIterationsForTesting(1);
        QCOMPARE(mx::password::iterations(), mx::password::MinIterations);
        const QString quick = mx::password::hash(u"x"_s);
        bool replace = true;
        QVERIFY(mx::password::verify(u"x"_s, quick, &replace));
        QVERIFY(!replace);
        mx::password::setIterationsForTesting(100000000);
        QCOMPARE(mx::password::iterations(), mx::password::Iterations);
        QVERIFY(mx::password::verify(u"x"_s, quick, &replace));
        QVERIFY(replace);
    }
};

QTEST_GUILESS_MAIN(TestPasswords)
#include "test_passwords.moc"
