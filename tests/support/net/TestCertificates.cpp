#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSslConfiguration>

namespace {
QByteArray readFile(const QDir &folder, const char *name)
{
    QFile file(folder.filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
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
    caCertificate = QSslCertificate(readFile(folder, "ca.crt"));
    serverCertificate = QSslCertificate(readFile(folder, "server.crt"));
    serverKey = QSslKey(readFile(folder, "server.key"), QSsl::Rsa);
    untrustedCertificate = QSslCertificate(readFile(folder, "untrusted.crt"));
    untrustedKey = QSslKey(readFile(folder, "untrusted.key"), QSsl::Rsa);
    expiredCertificate = QSslCertificate(readFile(folder, "expired.crt"));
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
