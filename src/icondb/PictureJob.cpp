// SPDX-License-Identifier: MIT
#include "PictureJob.h"

#include "CachedPicture.h"
#include "PngCacheFile.h"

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
    // Another request may have drawn the same file since the database answered.
    const bool drawn = CachedPicture::isUsable(m_path) || PngCacheFile::draw(m_svg, m_style, m_width, m_height, m_path);
    return m_ownPicture && drawn;
}
