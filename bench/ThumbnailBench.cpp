// Thumbnails of 200 JPEG pictures of 4000 x 3000: through the thumbnail pool
// (decoded at reduced size on its workers) against decoding each at full size
// and scaling it, one after another on one thread.

#include "BenchSupport.h"
#include "platform/namespace/ShellApi.h"
#include "shell/ShellRuntime.h"
#include "work/ThreadPool.h"
#include "work/ThumbnailWorkItem.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kPictures = 200;
// Thumbnails fit within 96 x 96; a 4000 x 3000 picture gives 96 x 72.
constexpr int kThumbnailSize = 96;

// A private folder "pics" as drive C: with the pictures, made at run time:
// one picture with the detail of a photograph, linked under 200 names.
class Pictures {
public:
    Pictures() {
        // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder; the run aborts
        // when it cannot.
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/velmora-thumbs-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        ::mkdir((m_root + "/pics").constData(), 0755);
        // Smooth shapes with a little grain, about the size a camera gives.
        QImage photo(4000, 3000, QImage::Format_RGB32);
        // A fixed seed makes the same picture, and so the same JPEG, on every run.
        QRandomGenerator random(42);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                // Three sine waves of amplitude 60, 25 and 30 give a shape between -115 and 115;
                // with an offset of up to 40 and grain of 0 to 9 a channel can reach 128 + 115 +
                // 40 + 9 = 292, which the clamp turns into 255.
                const double shape = std::sin(x / 230.0 + y / 170.0) * 60 +
                                     std::sin(x / 37.0 - y / 23.0) * 25 +
                                     std::sin((x * x + y * y) / 90000.0) * 30;
                const int grain = static_cast<int>(random.bounded(10u));
                const auto channel = [&](double offset) {
                    return std::clamp(static_cast<int>(128 + shape + offset) + grain, 0, 255);
                };
                line[x] = qRgb(channel(40), channel(0), channel(-40));
            }
        }
        const QByteArray first = m_root + "/pics/Bild0.jpg";
        if (!photo.save(QString::fromLocal8Bit(first), "JPEG", 90))
            std::abort();
        std::printf("picture: %lld bytes\n", static_cast<long long>(QFileInfo(first).size()));
        // The other 199 names are hard links to the first file, so the disk holds one picture.
        for (int i = 1; i < kPictures; ++i)
            ::link(first.constData(), name(i).constData());
        kernel::DriveTable table;
        // Installs m_root as drive index 2, the drive that windowsName's C: paths go through to
        // reach the pictures.
        table.setDrive(2, m_root);
        kernel::DriveTable::install(std::make_shared<const kernel::DriveTable>(table));
    }
    // Removes every name before the two folders, since rmdir takes only empty folders.
    ~Pictures() {
        for (int i = 0; i < kPictures; ++i)
            ::unlink(name(i).constData());
        ::rmdir((m_root + "/pics").constData());
        ::rmdir(m_root.constData());
    }
    QByteArray name(int i) const { return m_root + "/pics/Bild" + QByteArray::number(i) + ".jpg"; }
    static QString windowsName(int i) {
        return QStringLiteral("C:\\pics\\Bild") + QString::number(i) + QStringLiteral(".jpg");
    }

private:
    QByteArray m_root;
};

Pictures* g_pictures = nullptr;

class CountingViewer : public work::IThumbnailViewer {
public:
    // delivered counts each call, made only those with an image; the pool benchmark waits on
    // delivered and checks made.
    void SetThumbnail(const QImage& bitmap, int) override {
        ++delivered;
        made += !bitmap.isNull();
    }
    int delivered = 0;
    int made = 0;
};

void BM_BaselineFullDecodeAndScale(benchmark::State& state) {
    for (auto _ : state) {
        int made = 0;
        for (int i = 0; i < kPictures; ++i) {
            const QImage full(QString::fromLocal8Bit(g_pictures->name(i)));
            const QImage thumbnail = full.scaled(kThumbnailSize, kThumbnailSize,
                                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
            made += !thumbnail.isNull();
        }
        if (made != kPictures)
            state.SkipWithError("a picture was not decoded");
    }
}

// The scaled decoding alone, one picture after another on this thread: how
// much of the gain is the decoder's and how much the workers'.
void BM_ScaledDecodeOneThread(benchmark::State& state) {
    for (auto _ : state) {
        int made = 0;
        for (int i = 0; i < kPictures; ++i) {
            QImageReader reader(QString::fromLocal8Bit(g_pictures->name(i)));
            // The 4:3 size of 96 x 72 lets the reader decode straight to thumbnail size.
            reader.setScaledSize(QSize(kThumbnailSize, kThumbnailSize * 3 / 4));
            made += !reader.read().isNull();
        }
        benchmark::DoNotOptimize(made);
    }
}
void BM_ThumbnailPool(benchmark::State& state) {
    // The id lists are built once, outside the timing, and outlive every work item that takes a
    // view of them.
    std::vector<shellns::IdList> idLists;
    for (int i = 0; i < kPictures; ++i)
        idLists.push_back(shellns::idListOfWindowsPath(Pictures::windowsName(i)));
    for (auto _ : state) {
        // A fresh viewer per iteration, so both counts start at zero.
        CountingViewer viewer;
        for (int i = 0; i < kPictures; ++i)
            work::ThumbnailPool()->AddWorkItem(com::makeCom<work::TThumbnailWorkItem>(
                idLists[i].view(), &viewer, i, kThumbnailSize, kThumbnailSize, &viewer));
        // This thread's events are handled until all 200 deliveries have come in.
        while (viewer.delivered < kPictures)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (viewer.made != kPictures)
            state.SkipWithError("a thumbnail was not made");
    }
}

} // namespace

// One pass over all 200 pictures per repetition, three repetitions.
BENCHMARK(BM_BaselineFullDecodeAndScale)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_ScaledDecodeOneThread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_ThumbnailPool)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

int main(int argc, char** argv) {
    // The application object comes first; the pictures and their drive are in place before the
    // runtime starts and the pools are made, and the pools go before the runtime shuts down.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Pictures pictures;
    g_pictures = &pictures;
    ShellRuntime::StartUp();
    work::CreateThreadPools();
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both ratios are set against the full decode and scale.
    reporter.printRatio("thumbs", "BM_ThumbnailPool", "BM_BaselineFullDecodeAndScale");
    reporter.printRatio("thumbs_scaled_decode_one_thread", "BM_ScaledDecodeOneThread",
                        "BM_BaselineFullDecodeAndScale");
    work::DestroyThreadPools();
    ShellRuntime::ShutDown();
    return 0;
}
