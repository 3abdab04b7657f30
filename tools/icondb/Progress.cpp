// SPDX-License-Identifier: MIT
#include "Progress.h"

#include <cstdio>

#ifdef _WIN32
#  include <io.h>
#  define isatty _isatty
#  define fileno _fileno
#else
#  include <unistd.h>
#endif

// Shows a running count on one terminal line. Whether to show is settled once here, and a total of
// 0 shows nothing.
Progress::Progress(const QString &what, int total)
    : m_what(what),
      m_total(total),
      m_shown(total > 0 && isatty(fileno(stderr)))
{
}

Progress::~Progress()
{
    // Spaces over the count: a terminal without control sequences clears it too.
    if (m_width > 0)
        show(QString(m_width, QLatin1Char(' ')));
}

void Progress::advance()
{
    ++m_done;
    if (m_shown)
        show(QStringLiteral("icondb: %1: %2 of %3").arg(m_what).arg(m_done).arg(m_total));
}

void Progress::show(const QString &line)
{
    // The width only grows, so a shorter line is padded over the rest of a longer one, and the
    // destructor knows how much to blank.
    m_width = qMax(m_width, line.size());
    std::fprintf(stderr, "\r%s\r", line.leftJustified(m_width).toUtf8().constData());
    std::fflush(stderr);
}
