// SPDX-License-Identifier: MIT
#include "TestCertificates.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSslConfiguration>

namespace {
}

const TestCertificates &TestCertificates::instance()
{
    static const TestCertificates certificates;
    return certificates;
}

void TestCertificates::trustTestCa()
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QSslCertificate ca = instance().caCertificate;
    if (ca.isNull() || configuration.caCertificates().contains(ca))
        return;
    configuration.setCaCertificates(configuration.caCertificates() << ca);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

TestCertificates::TestCertificates()
{
    const QDir folder(QStringLiteral(ICONLIB_TEST_CERTIFICATES_DIR));
    caCertificate = QSslCertificate(TestFiles::readFile(folder.filePath(QString::fromLatin1("ca.crt"))));
    serverCertificate = QSslCertificate(TestFiles::readFile(folder.filePath(QString::fromLatin1("server.crt"))));
    serverKey = QSslKey(TestFiles::readFile(folder.filePath(QString::fromLatin1("server.key"))), QSsl::Rsa);
    untrustedCertificate = QSslCertificate(TestFiles::readFile(folder.filePath(QString::fromLatin1("untrusted.crt"))));
    untrustedKey = QSslKey(TestFiles::readFile(folder.filePath(QString::fromLatin1("untrusted.key"))), QSsl::Rsa);
    expiredCertificate = QSslCertificate(TestFiles::readFile(folder.filePath(QString::fromLatin1("expired.crt"))));
    if (!isValid())
        m_problem = QStringLiteral("Qt could not read the certificates or keys in ") + folder.path();
}

bool TestCertificates::isValid() const
{
    return !caCertificate.isNull() && !serverCertificate.isNull() && !serverKey.isNull()
            && !untrustedCertificate.isNull() && !untrustedKey.isNull();
}

QString TestCertificates::problem() const
{
    return m_problem;
}
