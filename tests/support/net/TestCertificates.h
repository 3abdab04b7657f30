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
    // What a server presents: a certificate and its key, read and as the build's files.
    struct Identity
    {
        QSslCertificate certificate;
        QSslKey key;
        QString certificateFile;
        QString keyFile;

        bool isValid() const;
    };

    // The material of this process; isValid() is false when the build's files are missing or unreadable.
    static const TestCertificates &instance();

    // Adds the test CA to this process's default TLS configuration (idempotent).
    static void trustTestCa();
    // True under Wine (the build's Wine wrapper sets ICONLIB_UNDER_WINE): there the build has put the
    // test CA into the prefix's ROOT store, so the programs a test starts trust it too; elsewhere only
    // a process that called trustTestCa() does.
    static bool underWine();

    bool isValid() const;
    // Why the material could not be made; empty when valid.
    QString problem() const;

    QSslCertificate caCertificate;
    Identity server;
    Identity untrusted;
    Identity expired;

private:
    TestCertificates();

    QString m_problem;
};
