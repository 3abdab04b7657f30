#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// Throw-away TLS material for the test update host, made once per process with the openssl command
// in a temporary folder that is removed as soon as they are read:
//  - a test CA;
//  - a server certificate for 127.0.0.1 (CN and IP subject alternative name) issued by that CA;
//  - a self-signed certificate for 127.0.0.1 that nobody trusts;
//  - a certificate for 127.0.0.1 with the server's key, issued by the CA, that expired a day ago.
class TestCertificates
{
public:
    // The material of this process; isValid() is false when openssl failed or is missing.
    static const TestCertificates &instance();

    // Adds the test CA to this process's default TLS configuration (idempotent).
    static void trustTestCa();

    bool isValid() const;
    // Why the material could not be made; empty when valid.
    QString problem() const;

    QSslCertificate caCertificate;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
    QSslCertificate untrustedCertificate;
    QSslKey untrustedKey;
    QSslCertificate expiredCertificate;

private:
    TestCertificates();
    bool generate(const QString &folder);

    QString m_problem;
};
