// SPDX-License-Identifier: MIT
#include "TestCertificates.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSslConfiguration>

namespace {
TestCertificates::Identity readIdentity(const QDir &folder, const char *certificate, const char *key)
{
    TestCertificates::Identity identity;
    identity.certificateFile = folder.filePath(QString::fromLatin1(certificate));
    identity.keyFile = folder.filePath(QString::fromLatin1(key));
    identity.certificate = QSslCertificate(TestFiles::readFile(identity.certificateFile));
    // The key is read as RSA; a key of another algorithm would come out null and make the identity
    // invalid.
    identity.key = QSslKey(TestFiles::readFile(identity.keyFile), QSsl::Rsa);
    return identity;
}
}

bool TestCertificates::Identity::isValid() const
{
    return !certificate.isNull() && !key.isNull();
}

// The first call reads the files, and C++ makes other threads that call meanwhile wait until the
// object is complete.
const TestCertificates &TestCertificates::instance()
{
    static const TestCertificates certificates;
    return certificates;
}

void TestCertificates::trustTestCa()
{
    static QMutex mutex;
    // Reading the default configuration, extending it and writing it back must be one step, or two
    // threads could each overwrite the other's change.
    const QMutexLocker lock(&mutex);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QSslCertificate ca = instance().caCertificate;
    // A null CA leaves the configuration alone, and the search keeps repeated calls from adding
    // the CA again.
    if (ca.isNull() || configuration.caCertificates().contains(ca))
        return;
    configuration.setCaCertificates(configuration.caCertificates() << ca);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// Being set is enough: the variable's value is not looked at.
bool TestCertificates::underWine()
{
    return qEnvironmentVariableIsSet("ICONLIB_UNDER_WINE");
}

TestCertificates::TestCertificates()
{
    const QDir folder(QStringLiteral(ICONLIB_TEST_CERTIFICATES_DIR));
    caCertificate = QSslCertificate(TestFiles::readFile(folder.filePath(QString::fromLatin1("ca.crt"))));
    server = readIdentity(folder, "server.crt", "server.key");
    untrusted = readIdentity(folder, "untrusted.crt", "untrusted.key");
    // There is no separate key for the expired certificate; it was made for the server's key, so
    // both identities share that file.
    expired = readIdentity(folder, "expired.crt", "server.key");
    if (!isValid())
        m_problem = QStringLiteral("Qt could not read the certificates or keys in ") + folder.path();
}

bool TestCertificates::isValid() const
{
    return !caCertificate.isNull() && server.isValid() && untrusted.isValid() && expired.isValid();
}

QString TestCertificates::problem() const
{
    return m_problem;
}
