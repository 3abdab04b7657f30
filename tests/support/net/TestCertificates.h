// SPDX-License-Identifier: MIT
#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// Throw-away TLS material for the test update host, made by the build (make_certificates.cmake)
// and read once per process:
//  - a test CA;
//  - a server certificate for 127.0.0.1 (CN and IP subject alternative name) issued by that CA;
//  - a self-signed certificate for 127.0.0.1 that nobody trusts;
//  - a certificate for 127.0.0.1 with the server's key, issued by the CA, that expired a day ago.
class TestCertificates
{
public:
    // The material of this process; isValid() is false when the build's files are missing or unreadable.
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

    QString m_problem;
};
