// SPDX-License-Identifier: MIT
#include "PictureJob.h"

#include "PngCacheFile.h"

// Carries the drawing out of the database step as plain values: the factories fill a job, and
// run() later works from those members alone. An empty path marks a job whose answer is already
// fixed.
PictureJob PictureJob::answered(bool answer)
{
    PictureJob job;
    job.m_answer = answer;
    return job;
}

PictureJob PictureJob::draw(const QString &path, const QByteArray &svg, IconStyle style, int width, int height,
                            bool ownPicture)
{
    PictureJob job;
    job.m_path = path;
    job.m_svg = svg;
    job.m_style = style;
    job.m_width = width;
    job.m_height = height;
    job.m_ownPicture = ownPicture;
    return job;
}

bool PictureJob::run() const
{
    if (m_path.isEmpty())
        return m_answer;
    // Another request may have drawn the same file since the plan looked for it: both pictures are
    // complete, and the one put in place first stays (PngCacheFile). Looking again here would cost
    // every miss a system call for that rare case.
    const bool drawn = PngCacheFile::draw(m_svg, m_style, m_width, m_height, m_path);
    return m_ownPicture && drawn;
}
