// SPDX-License-Identifier: MIT
#include "PictureFolderClaim.h"

#include "ProcessClaim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {
const QLatin1String kPrefix("claim-");
const QLatin1String kSuffix(".lock");
constexpr int kDigits = 8;
// A name another living process holds already is one in four billion; a few more tries settle it.
constexpr int kTries = 4;

bool isLowerHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

QString randomName()
{
    const quint32 number = QRandomGenerator::global()->generate();
    return kPrefix + QStringLiteral("%1").arg(number, kDigits, 16, QLatin1Char('0')) + kSuffix;
}
}

PictureFolderClaim::PictureFolderClaim(const QString &folder) : m_folder(folder) { }

PictureFolderClaim::~PictureFolderClaim() = default;

bool PictureFolderClaim::take()
{
    // A folder removed from outside took the claim's file with it. Letting go removes that file, so
    // an empty one stands in for it rather than have Qt warn that its lock file is missing.
    if (m_claim && m_claim->isHeld() && !QFileInfo::exists(m_claim->path()))
        QFile(m_claim->path()).open(QIODevice::WriteOnly);
    m_claim.reset();
    for (int i = 0; i < kTries; ++i) {
        auto claim = std::make_unique<ProcessClaim>(m_folder + QDir::separator() + randomName());
        if (claim->tryClaim()) {
            m_claim = std::move(claim);
            return true;
        }
        if (!QFileInfo::exists(claim->path()))
            return false;
    }
    return false;
}

QString PictureFolderClaim::fileName() const
{
    return m_claim ? QFileInfo(m_claim->path()).fileName() : QString();
}

bool PictureFolderClaim::isClaimName(const QString &name)
{
    if (name.size() != kPrefix.size() + kDigits + kSuffix.size() || !name.startsWith(kPrefix)
        || !name.endsWith(kSuffix))
        return false;
    for (int i = kPrefix.size(); i < kPrefix.size() + kDigits; ++i) {
        if (!isLowerHex(name.at(i)))
            return false;
    }
    return true;
}

bool PictureFolderClaim::isClaimed(const QString &folder, const QString &except)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name != except && isClaimName(name) && ProcessClaim::isClaimed(dir.filePath(name)))
            return true;
    }
    return false;
}
