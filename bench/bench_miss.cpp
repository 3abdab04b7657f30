// SPDX-License-Identifier: MIT
// Times a cache miss (a picture drawn and written) through the C interface against the plain Qt
// pipeline and, when built with librsvg, librsvg + cairo, interleaved in one process over a folder
// of SVG files, and, where node and resvg-js are installed, resvg in a node child process in rounds
// alternating with them; prints the medians and their ratios; then how each of them but resvg, and bare
// file writes into one folder, scale from one thread to several. The Windows build has neither
// librsvg nor resvg.
#include "IconDbNames.h"
#include "IconDbWriter.h"
#include "TalServerIconLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTemporaryFile>

#ifdef ICONLIB_BENCH_RSVG
#  include <cairo.h>
#  include <librsvg/rsvg.h>
#endif
#ifdef ICONLIB_BENCH_RESVG_SCRIPT
#  include "ResvgProcess.h"
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;
// A batch of misses is every icon this many times: long enough that one costly icon at the end does
// not leave the other threads idle.
const int kBatchRounds = 4;
// One thread and several take turns this often, so that both see the same state of a shared machine.
const int kScalingTurns = 5;

struct Options
{
    QString appDir;
    QString svgFolder;
    int rounds = 30;
    std::vector<int> sizes{64, 256};
    int threads = 8;
    // At most this many icons, spread evenly over the folder's files in name order; 0: all of them.
    int sample = 0;
};

struct Icon
{
    QString name;
    QByteArray svg;
};

// The same files on every run: a theme's folders hold tens of thousands, so a sample is taken evenly.
std::vector<Icon> readIcons(const QString &folder, int sample)
{
    QStringList paths;
    QDirIterator it(folder, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    const int count = sample > 0 ? std::min(sample, int(paths.size())) : int(paths.size());
    std::vector<Icon> icons;
    for (int i = 0; i < count; ++i) {
        QFile file(paths.at(int(qint64(i) * paths.size() / count)));
        if (file.open(QIODevice::ReadOnly))
            icons.push_back({QStringLiteral("i%1").arg(icons.size()), file.readAll()});
    }
    return icons;
}

// One model per icon and round, so that every round of the library misses the cache; more rounds for
// the throughput on one thread and on several.
QString modelName(size_t icon, int round)
{
    return QStringLiteral("m%1_r%2").arg(icon).arg(round);
}

bool writeDatabase(const QString &path, const std::vector<Icon> &icons, int rounds)
{
    IconDbContent content;
    content.userVersion = 1;
    content.styles = {{QStringLiteral("version"), 1},
                      {QStringLiteral("dark"), QStringLiteral("#000000")},
                      {QStringLiteral("light"), QStringLiteral("#ffffff")}};
    for (size_t i = 0; i < icons.size(); ++i) {
        content.icons.push_back({icons[i].name, icons[i].svg});
        for (int r = 0; r < rounds; ++r)
            content.models.push_back({modelName(i, r), icons[i].name});
    }
    content.models.push_back({QStringLiteral("default"), icons.front().name});
    QString error;
    if (!IconDbWriter::write(path, content, &error)) {
        std::fprintf(stderr, "bench_miss: cannot write %s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}

void recolour(QDomElement element)
{
    if (element.tagName() == QLatin1String("path"))
        element.setAttribute(QStringLiteral("fill"), QStringLiteral("white"));
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        recolour(child);
}

// What a host would otherwise do with Qt alone: parse, recolour, render, save.
void qtPipeline(const QByteArray &svg, int size, const QString &path)
{
    QDomDocument document;
    document.setContent(svg, false);
    recolour(document.documentElement());
    QSvgRenderer renderer(document.toByteArray(1));
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    image.save(path);
}

// A new file put in place complete, as the library writes a picture: a temporary file renamed.
void writeNewFile(const QString &path, const QByteArray &bytes)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (file.open() && file.write(bytes) == bytes.size() && file.rename(path))
        file.setAutoRemove(false);
}

#ifdef ICONLIB_BENCH_RSVG
void rsvgPipeline(const QByteArray &svg, int size, const QString &path)
{
    RsvgHandle *handle =
            rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(svg.constData()), gsize(svg.size()), nullptr);
    if (!handle)
        return;
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t *cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(size), double(size)};
    rsvg_handle_render_document(handle, cr, &viewport, nullptr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, QFile::encodeName(path).constData());
    cairo_surface_destroy(surface);
    g_object_unref(handle);
}
#endif

double microseconds(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Each icon's median over the rounds, then the median over the icons (those with samples: resvg
// leaves some out).
double medianPerIcon(const std::vector<std::vector<double>> &perIcon)
{
    std::vector<double> medians;
    for (const std::vector<double> &rounds : perIcon) {
        if (!rounds.empty())
            medians.push_back(median(rounds));
    }
    return median(medians);
}

// The median over the icons of each icon's ratio of medians.
double medianRatio(const std::vector<std::vector<double>> &perIcon, const std::vector<std::vector<double>> &baseline)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < perIcon.size(); ++i) {
        if (!perIcon[i].empty() && !baseline[i].empty())
            ratios.push_back(median(perIcon[i]) / median(baseline[i]));
    }
    return median(ratios);
}

#ifdef ICONLIB_BENCH_RESVG_SCRIPT
// The sampled files, as NNNNN.svg in the order of the icons, for the node process.
bool writeFlatFolder(const QString &folder, const std::vector<Icon> &icons)
{
    QDir().mkpath(folder);
    for (size_t i = 0; i < icons.size(); ++i) {
        QFile file(folder + QStringLiteral("/%1.svg").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(icons[i].svg) != icons[i].svg.size())
            return false;
    }
    return true;
}
#endif

double threadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

struct Batch
{
    double perSecond = 0;
    double cpuPerItem = 0;  // microseconds of the threads' CPU time
};

// work(0) to work(count - 1), shared by threads threads.
Batch runBatch(size_t count, int threads, const std::function<void(size_t)> &work)
{
    std::atomic<size_t> next{0};
    std::vector<double> cpu(size_t(threads), 0);
    std::vector<std::thread> pool;
    const auto start = Clock::now();
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            const double before = threadCpuMicroseconds();
            for (size_t w = next++; w < count; w = next++)
                work(w);
            cpu[size_t(t)] = threadCpuMicroseconds() - before;
        });
    }
    for (std::thread &thread : pool)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    double cpuTotal = 0;
    for (double micros : cpu)
        cpuTotal += micros;
    return {count / seconds, cpuTotal / count};
}

// The scaling of one pipeline: batches on one thread and on several in turns; work(batch, item).
struct Scaling
{
    std::vector<double> ratios;
    std::vector<double> parallelPerSecond;
    std::vector<double> cpuGrowth;  // CPU time per item on several threads over that on one
    std::vector<double> busy;       // share of the threads' time on a CPU, on several threads
};

Scaling measureScaling(size_t count, int threads, const std::function<void(int, size_t)> &work)
{
    Scaling scaling;
    int batch = 0;
    for (int turn = 0; turn < kScalingTurns; ++turn) {
        const int single = batch++;
        const Batch one = runBatch(count, 1, [&](size_t w) { work(single, w); });
        const int parallel = batch++;
        const Batch many = runBatch(count, threads, [&](size_t w) { work(parallel, w); });
        scaling.ratios.push_back(many.perSecond / one.perSecond);
        scaling.parallelPerSecond.push_back(many.perSecond);
        scaling.cpuGrowth.push_back(many.cpuPerItem / one.cpuPerItem);
        scaling.busy.push_back(many.cpuPerItem * many.perSecond / threads / 1e6);
    }
    return scaling;
}

void printScaling(const char *name, const Scaling &scaling, int threads)
{
    const auto range = [](const std::vector<double> &values) {
        return std::make_pair(*std::min_element(values.begin(), values.end()),
                              *std::max_element(values.begin(), values.end()));
    };
    const auto ratios = range(scaling.ratios);
    std::printf(
            "  %-9s %.2fx (%.2f-%.2f)  %6.0f per second on %d threads  CPU per item %.2fx  threads on a CPU %.0f%%\n",
            name, median(scaling.ratios), ratios.first, ratios.second, median(scaling.parallelPerSecond), threads,
            median(scaling.cpuGrowth), 100 * median(scaling.busy));
}

bool parseOptions(int argc, char **argv, Options *options)
{
    if (argc < 3)
        return false;
    options->appDir = QString::fromLocal8Bit(argv[1]);
    options->svgFolder = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i + 1 < argc; i += 2) {
        const QByteArray name = argv[i];
        if (name == "--rounds") {
            options->rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (name == "--threads") {
            options->threads = std::max(1, std::atoi(argv[i + 1]));
        } else if (name == "--sample") {
            options->sample = std::max(0, std::atoi(argv[i + 1]));
        } else if (name == "--sizes") {
            options->sizes.clear();
            for (const QByteArray &size : QByteArray(argv[i + 1]).split(','))
                options->sizes.push_back(size.toInt());
        } else {
            return false;
        }
    }
    return true;
}

// Copies the SQLite driver of the built application folder into a scratch one beside the database.
bool makeAppFolder(const QString &builtAppDir, const QString &appDir)
{
    QDir(appDir).mkpath(QStringLiteral("sqldrivers"));
    const QDir drivers(QDir(builtAppDir).filePath(QStringLiteral("sqldrivers")));
    bool copied = false;
    for (const QString &driver : drivers.entryList(QDir::Files))
        copied = QFile::copy(drivers.filePath(driver), appDir + QStringLiteral("sqldrivers/") + driver) || copied;
    return copied;
}

}

int main(int argc, char **argv)
{
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: bench_miss BUILT_APPDIR/ SVG_FOLDER [--rounds N] [--sizes 64,256] [--threads N] [--sample "
                     "N]\n");
        return 2;
    }
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    qputenv("QT_LOGGING_RULES", "iconlib.debug=false");
    QCoreApplication app(argc, argv);

    const std::vector<Icon> icons = readIcons(options.svgFolder, options.sample);
    if (icons.empty()) {
        std::fprintf(stderr, "bench_miss: no SVG files in %s\n", qPrintable(options.svgFolder));
        return 1;
    }
    const QString appDir = scratch.filePath(QStringLiteral("app")) + QLatin1Char('/');
    const QString outDir = scratch.filePath(QStringLiteral("out")) + QLatin1Char('/');
    QDir().mkpath(outDir);
    if (!makeAppFolder(options.appDir, appDir)
        || !writeDatabase(appDir + IconDbNames::kShippedDbFile, icons,
                          options.rounds + 2 * kScalingTurns * kBatchRounds))
        return 1;

    const QByteArray appDirBytes = QFile::encodeName(appDir);
    const QByteArray downloadDir = QFile::encodeName(scratch.filePath(QStringLiteral("download")));
    QDir().mkpath(scratch.filePath(QStringLiteral("download")));
    TalIconLibHandle handle = InitialIconLibDll(appDirBytes.constData(), downloadDir.constData(), 1,
                                                "http://127.0.0.1:9/SoftwareReleaseS.xml", 0);

    using Pipeline = std::function<void(size_t icon, int round, int size)>;
    std::map<std::string, Pipeline> pipelines;
    static char answer[8192];
    pipelines["library"] = [&](size_t i, int round, int size) {
        GetImagePath(handle, modelName(i, round).toUtf8().constData(), size, size, answer);
    };
    pipelines["qt"] = [&](size_t i, int round, int size) {
        qtPipeline(icons[i].svg, size, outDir + QStringLiteral("qt_%1_%2_%3.png").arg(i).arg(round).arg(size));
    };
#ifdef ICONLIB_BENCH_RSVG
    pipelines["librsvg"] = [&](size_t i, int round, int size) {
        rsvgPipeline(icons[i].svg, size, outDir + QStringLiteral("rsvg_%1_%2_%3.png").arg(i).arg(round).arg(size));
    };
#endif

    QStringList notBuilt;
#ifndef ICONLIB_BENCH_RSVG
    notBuilt << QStringLiteral("librsvg");
#endif
#ifndef ICONLIB_BENCH_RESVG_SCRIPT
    notBuilt << QStringLiteral("resvg");
#endif
    if (!notBuilt.isEmpty())
        std::printf("%s not measured: not in this build\n", qPrintable(notBuilt.join(QStringLiteral(" and "))));
#ifdef ICONLIB_BENCH_RESVG_SCRIPT
    // resvg in its node process, a round of it after each round of the others.
    ResvgProcess resvg;
    bool resvgRuns = false;
    {
        const QString flat = scratch.filePath(QStringLiteral("resvg"));
        QString reason = QStringLiteral("cannot write the files for node");
        resvgRuns = writeFlatFolder(flat, icons)
                && resvg.start(QStringLiteral(ICONLIB_BENCH_RESVG_SCRIPT), flat, options.sizes, &reason);
        if (!resvgRuns)
            std::printf("resvg not measured: %s\n", qPrintable(reason));
    }
    const bool resvgStarted = resvgRuns;
    std::map<int, std::vector<std::vector<double>>> resvgSamples;
    for (int size : options.sizes)
        resvgSamples[size].resize(icons.size());
#endif

    std::map<int, std::map<std::string, std::vector<std::vector<double>>>> samples;
    std::vector<std::string> order;
    for (const auto &pipeline : pipelines)
        order.push_back(pipeline.first);
    for (int size : options.sizes) {
        for (const std::string &name : order)
            samples[size][name].resize(icons.size());
    }
    for (int round = 0; round < options.rounds; ++round) {
        for (int size : options.sizes) {
            for (size_t i = 0; i < icons.size(); ++i) {
                // The order rotates so that no pipeline always runs with a warm cache after another.
                std::rotate(order.begin(), order.begin() + 1, order.end());
                for (const std::string &name : order)
                    samples[size][name][i].push_back(microseconds([&] { pipelines[name](i, round, size); }));
            }
        }
#ifdef ICONLIB_BENCH_RESVG_SCRIPT
        for (size_t s = 0; s < options.sizes.size() && resvgRuns; ++s) {
            const std::vector<double> micros = resvg.round(options.sizes[s]);
            if (micros.size() != icons.size()) {
                std::printf("resvg measured no further: its node process ended in round %d\n", round + 1);
                resvgRuns = false;
            }
            for (size_t i = 0; i < micros.size(); ++i) {
                if (micros[i] >= 0)
                    resvgSamples[options.sizes[s]][i].push_back(micros[i]);
            }
        }
#endif
    }
    // Misses of different models, and for comparison the plain pipelines and bare file writes into one
    // folder (what every miss does last), each on one thread and on several.
    const int size = options.sizes.front();
    const size_t batchSize = icons.size() * kBatchRounds;
    const auto icon = [&](size_t w) { return w % icons.size(); };
    std::vector<std::pair<const char *, Scaling>> scalings;
    scalings.emplace_back("library", measureScaling(batchSize, options.threads, [&](int batch, size_t w) {
                              char out[8192];
                              const int round = options.rounds + batch * kBatchRounds + int(w / icons.size());
                              GetImagePath(handle, modelName(icon(w), round).toUtf8().constData(), size, size, out);
                          }));
    const auto outPath = [&](const char *prefix, int batch, size_t w) {
        return outDir + QStringLiteral("%1_b%2_%3.png").arg(QLatin1String(prefix)).arg(batch).arg(w);
    };
    scalings.emplace_back("qt", measureScaling(batchSize, options.threads, [&](int batch, size_t w) {
                              qtPipeline(icons[icon(w)].svg, size, outPath("qt", batch, w));
                          }));
#ifdef ICONLIB_BENCH_RSVG
    scalings.emplace_back("librsvg", measureScaling(batchSize, options.threads, [&](int batch, size_t w) {
                              rsvgPipeline(icons[icon(w)].svg, size, outPath("rsvg", batch, w));
                          }));
#endif
    const QByteArray filePicture(1024, 'p');
    scalings.emplace_back("files", measureScaling(batchSize, options.threads, [&](int batch, size_t w) {
                              writeNewFile(outPath("file", batch, w), filePicture);
                          }));
    UninitialIconLibDll(handle);

    std::printf("%zu icons from %s, %d rounds, median us per icon; ratios are medians of per-icon ratios\n",
                icons.size(), qPrintable(options.svgFolder), options.rounds);
#ifdef ICONLIB_BENCH_RESVG_SCRIPT
    if (resvg.leftOut() > 0)
        std::printf("resvg aborts on %d of the icons: they are left out of its figures\n", resvg.leftOut());
#endif
    for (int size : options.sizes) {
        std::printf("%4d px:", size);
        for (const std::string &name : order)
            std::printf("  %s %.0f", name.c_str(), medianPerIcon(samples[size][name]));
        std::printf("  | library/qt %.2f", medianRatio(samples[size]["library"], samples[size]["qt"]));
        if (samples[size].count("librsvg"))
            std::printf("  library/librsvg %.2f", medianRatio(samples[size]["library"], samples[size]["librsvg"]));
#ifdef ICONLIB_BENCH_RESVG_SCRIPT
        if (resvgStarted) {
            std::printf("  | resvg %.0f  library/resvg %.2f", medianPerIcon(resvgSamples[size]),
                        medianRatio(samples[size]["library"], resvgSamples[size]));
        }
#endif
        std::printf("\n");
    }
    std::printf("%d threads against 1 at %d px, median (range) of %d turns:\n", options.threads, size, kScalingTurns);
    for (const auto &scaling : scalings)
        printScaling(scaling.first, scaling.second, options.threads);
    return 0;
}
