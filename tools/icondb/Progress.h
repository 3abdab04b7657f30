// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// A count of the work done ("checking icons: 12 of 50"), rewritten in place on standard error while
// that is a terminal, and gone when the work is; nothing at all when standard error is not a terminal,
// so that scripts and logs see only results and problems.
class Progress
{
public:
    Progress(const QString &what, int total);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void advance();

private:
    void show(const QString &line);

    QString m_what;
    int m_total;
    int m_done = 0;
    bool m_shown;
    int m_width = 0;
};
