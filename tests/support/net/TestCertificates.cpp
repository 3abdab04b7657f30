#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSslConfiguration>
#include <QStringList>
#include <QTemporaryDir>

namespace {
const int kOpensslTimeoutMs = 20000;

QStringList ecKey(const QString &keyFile)
{
    return {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-keyout"), keyFile, QStringLiteral("-days"), QStringLiteral("2")};
}

QString runOpenssl(const QString &folder, const QStringList &arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(kOpensslTimeoutMs) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0)
        return QStringLiteral("openssl %1 failed: %2 %3")
            .arg(arguments.value(0), openssl.errorString(), QString::fromLocal8Bit(openssl.readAll()));
    return QString();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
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
    QTemporaryDir folder;
    if (!folder.isValid())
        m_problem = QStringLiteral("no temporary folder");
    else
        generate(folder.path());
}

bool TestCertificates::generate(const QString &folder)
{
    QFile extensions(QDir(folder).filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                            "extendedKeyUsage=serverAuth\n") < 0) {
        m_problem = QStringLiteral("cannot write server.ext");
        return false;
    }
    extensions.close();

    const QString req = QStringLiteral("req");
    const QList<QStringList> steps = {
        QStringList{req, QStringLiteral("-x509")} + ecKey(QStringLiteral("ca.key"))
            + QStringList{QStringLiteral("-out"), QStringLiteral("ca.crt"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=Icon library test CA"), QStringLiteral("-addext"),
                          QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                          QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
        QStringList{req} + ecKey(QStringLiteral("server.key"))
            + QStringList{QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=127.0.0.1")},
        QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                    QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                    QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("server.crt")},
        // Negative days: valid until a day before it was made.
        QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                    QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-days"), QStringLiteral("-1"), QStringLiteral("-extfile"),
                    QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("expired.crt")},
        QStringList{req, QStringLiteral("-x509")} + ecKey(QStringLiteral("untrusted.key"))
            + QStringList{QStringLiteral("-out"), QStringLiteral("untrusted.crt"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                          QStringLiteral("subjectAltName=IP:127.0.0.1")},
    };
    for (const QStringList &step : steps) {
        m_problem = runOpenssl(folder, step);
        if (!m_problem.isEmpty())
            return false;
    }

    const QDir dir(folder);
    caCertificate = QSslCertificate(readFile(dir.filePath(QStringLiteral("ca.crt"))));
    serverCertificate = QSslCertificate(readFile(dir.filePath(QStringLiteral("server.crt"))));
    serverKey = QSslKey(readFile(dir.filePath(QStringLiteral("server.key"))), QSsl::Ec);
    untrustedCertificate = QSslCertificate(readFile(dir.filePath(QStringLiteral("untrusted.crt"))));
    untrustedKey = QSslKey(readFile(dir.filePath(QStringLiteral("untrusted.key"))), QSsl::Ec);
    expiredCertificate = QSslCertificate(readFile(dir.filePath(QStringLiteral("expired.crt"))));
    if (!isValid())
        m_problem = QStringLiteral("Qt could not read the generated certificates or keys");
    return isValid();
}

bool TestCertificates::isValid() const
{
    return !caCertificate.isNull() && !serverCertificate.isNull() && !serverKey.isNull()
           && !untrustedCertificate.isNull() && !untrustedKey.isNull() && !expiredCertificate.isNull();
}

QString TestCertificates::problem() const
{
    return m_problem;
}
