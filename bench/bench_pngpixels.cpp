// SPDX-License-Identifier: MIT
// Checks a change of the PNG encoder over whole icon themes: draws every distinct SVG file of each
// folder at each size as the cache does (light style), encodes it, decodes the PNG again and writes one
// line per picture: folder, size, file, decoded format, a digest of the decoded pixels and the PNG's
// bytes. Given the lines of another build (--against), prints per folder and size how many pictures
// decode to the same pixels, the bytes against the other build's and the files grown most.
//   bench_pngpixels OUT_FILE FOLDER... [--sizes 64,256] [--against OTHER_OUT_FILE]
#include "IconPainter.h"
#include "PngEncoder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

// A share of the machine: other work goes on beside it.
const int kThreads = 4;

struct Options
{
    QString outFile;
    QStringList folders;
    std::vector<int> sizes{64, 256};
    QString against;
};

bool parseOptions(const QStringList &arguments, Options *options)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--sizes") && i + 1 < arguments.size()) {
            options->sizes.clear();
            for (const QString &size : arguments.at(++i).split(QLatin1Char(',')))
                options->sizes.push_back(size.toInt());
        } else if (argument == QLatin1String("--against") && i + 1 < arguments.size()) {
            options->against = arguments.at(++i);
        } else if (options->outFile.isEmpty()) {
            options->outFile = argument;
        } else {
            options->folders << argument;
        }
    }
    return !options->outFile.isEmpty() && !options->folders.isEmpty();
}

// Each file once, though themes link one file under many names.
QStringList distinctFiles(const QString &folder)
{
    std::set<QString> files;
    QDirIterator it(folder, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QFileInfo(it.next()).canonicalFilePath());
    return QStringList(files.begin(), files.end());
}

// "format digest bytes" of one picture, or "none" when it is not drawn.
QByteArray describe(const QString &path, int size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "none";
    const QImage image = IconPainter::paint(file.readAll(), IconStyle::Light, size, size);
    if (image.isNull())
        return "none";
    const QByteArray png = PngEncoder::encode(image);
    const QImage decoded = QImage::fromData(png, "PNG");
    const QImage pixels = decoded.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (int y = 0; y < pixels.height(); ++y)
        digest.addData(reinterpret_cast<const char *>(pixels.constScanLine(y)), pixels.width() * 4);
    return QByteArray::number(int(decoded.format())) + ' ' + digest.result().toHex() + ' '
            + QByteArray::number(png.size());
}

// Key "folder size file" to "format digest bytes".
using Lines = std::map<QString, QStringList>;

Lines readLines(const QString &path)
{
    Lines lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char('\t'));
        if (fields.size() == 2)
            lines[fields.at(0)] = fields.at(1).split(QLatin1Char(' '));
    }
    return lines;
}

struct Comparison
{
    int pictures = 0;
    int samePixels = 0;
    int missing = 0;
    qint64 bytes = 0;
    qint64 otherBytes = 0;
    double largestGrowth = 0;
    int grownOverTenPercent = 0;
};

void compare(const Lines &mine, const Lines &other)
{
    std::map<QString, Comparison> groups;
    for (const auto &line : mine) {
        const QStringList key = line.first.split(QLatin1Char(' '));
        Comparison &group = groups[key.at(0) + QLatin1Char(' ') + key.at(1)];
        ++group.pictures;
        const auto found = other.find(line.first);
        if (found == other.end()) {
            ++group.missing;
            continue;
        }
        const QStringList &a = line.second;
        const QStringList &b = found->second;
        if (a.size() != 3 || b.size() != 3) {
            group.samePixels += a == b;
            continue;
        }
        group.samePixels += a.at(0) == b.at(0) && a.at(1) == b.at(1);
        const qint64 bytes = a.at(2).toLongLong();
        const qint64 otherBytes = b.at(2).toLongLong();
        group.bytes += bytes;
        group.otherBytes += otherBytes;
        const double growth = double(bytes) / double(std::max<qint64>(1, otherBytes));
        group.largestGrowth = std::max(group.largestGrowth, growth);
        group.grownOverTenPercent += growth > 1.10;
    }
    for (const auto &group : groups) {
        const Comparison &c = group.second;
        std::printf("%s px: %d pictures, %d the same pixels, %d differ, %d not in the other; bytes %lld against %lld "
                    "(%.4f), largest file %.3f of its other, %d more than 10 %% larger\n",
                    qPrintable(group.first), c.pictures, c.samePixels, c.pictures - c.samePixels - c.missing, c.missing,
                    c.bytes, c.otherBytes, double(c.bytes) / double(std::max<qint64>(1, c.otherBytes)), c.largestGrowth,
                    c.grownOverTenPercent);
    }
}

}

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "iconlib.debug=false");
    QCoreApplication app(argc, argv);
    Options options;
    if (!parseOptions(app.arguments(), &options)) {
        std::fprintf(stderr, "usage: bench_pngpixels OUT_FILE FOLDER... [--sizes 64,256] [--against OTHER_OUT_FILE]\n");
        return 2;
    }
    QFile out(options.outFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "bench_pngpixels: cannot write %s\n", qPrintable(options.outFile));
        return 1;
    }
    for (const QString &folder : options.folders) {
        const QStringList files = distinctFiles(folder);
        const QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
        for (int size : options.sizes) {
            std::vector<QByteArray> described(size_t(files.size()));
            std::atomic<int> next{0};
            std::vector<std::thread> pool;
            for (int t = 0; t < kThreads; ++t) {
                pool.emplace_back([&] {
                    for (int i = next++; i < files.size(); i = next++)
                        described[size_t(i)] = describe(files.at(i), size);
                });
            }
            for (std::thread &thread : pool)
                thread.join();
            for (int i = 0; i < files.size(); ++i)
                out.write(QStringLiteral("%1 %2 %3\t").arg(name).arg(size).arg(files.at(i)).toUtf8()
                          + described[size_t(i)] + '\n');
        }
    }
    out.close();
    if (!options.against.isEmpty())
        compare(readLines(options.outFile), readLines(options.against));
    return 0;
}
