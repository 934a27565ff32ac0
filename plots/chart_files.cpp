/*
 * Turns charts into PNG files without showing a window. Both plot-saving functions first create an
 * ApplicationForRendering, because charts need a QApplication, and then hand each new chart to
 * SaveChartPng, which lays it out, paints it into an image and writes that. A failure travels back
 * as a QString reason, converted to std::string for the callers that use no Qt types.
 */
#include "chart_files.h"

#include "evaluation_charts.h"
#include "files/replacement_file.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <memory>

namespace plots {

namespace {
// QApplication keeps referring to its argc and argv, so these have static storage and outlive it.
int argumentCount = 1;
char programName[] = "printbench";
char *arguments[] = {programName, nullptr};
} // namespace

ApplicationForRendering::ApplicationForRendering() {
    // With an application already running own_ stays null, and the destructor's delete does
    // nothing.
    if (QCoreApplication::instance() != nullptr)
        return;
    // Qt picks its platform while the QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    own_ = new QApplication(argumentCount, arguments);
}

ApplicationForRendering::~ApplicationForRendering() {
    delete own_;
}

bool SaveChartPng(QChart *chart, const QString &path, int width, int height, QString &error) {
    QGraphicsScene scene; // owns the chart from here on
    scene.addItem(chart);
    chart->setGeometry(QRectF(0, 0, width, height));
    // The chart lays itself out on posted layout requests; let them run before painting.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels.
    image.fill(Qt::white);
    {
        // The painter ends with this block, before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
    }
    QSaveFile file(path);
    // commit runs only after a complete write; without it the temporary file is dropped and an
    // existing file at path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        error = QStringLiteral("cannot write '%1': %2").arg(path, file.errorString());
        return false;
    }
    // The rename survives a power cut once the folder is synced too.
    if (!benchcore::SyncFolderOf(QFile::encodeName(path).toStdString())) {
        // The new PNG is already in place under path here, although the result is false.
        error = QStringLiteral("cannot sync the folder of '%1'").arg(path);
        return false;
    }
    return true;
}

bool SaveEvaluationPlots(const ChartData &data, const std::string &folder,
                         std::vector<benchcore::evaluation::PlotFile> &written,
                         std::string &error) {
    // Declared first, so that it exists before the first chart is made and outlasts the last one.
    ApplicationForRendering application;
    struct Plot {
        const char *fileName, *caption;
        QChart *(*make)(const ChartData &);
    };
    const Plot plots[] = {
        {"det.png", "DET curve: FNMR against FMR (normal deviate axes, measured steps)",
         MakeDetChart},
        {"roc.png", "ROC curve: genuine accept rate against FMR", MakeRocChart},
        {"histogram.png", "Genuine and impostor score histograms with the pass threshold",
         MakeHistogramChart},
        {"rates.png", "FMR and FNMR against the threshold", MakeThresholdChart},
    };
    // Stops at the first failure: if roc.png fails, det.png stays on disk and in written, and the
    // later two are not tried.
    for (const Plot &plot : plots) {
        QString reason;
        const QString path = QString::fromStdString(folder) + "/" + plot.fileName;
        if (!SaveChartPng(plot.make(data), path, 800, 560, reason)) {
            error = reason.toStdString();
            return false;
        }
        written.push_back({plot.fileName, plot.caption});
    }
    return true;
}

bool SaveCompareDetPlot(const std::vector<NamedChartData> &runs, const std::string &path,
                        std::string &error) {
    ApplicationForRendering application;
    QString reason;
    if (!SaveChartPng(MakeCompareDetChart(runs), QString::fromStdString(path), 800, 560, reason)) {
        error = reason.toStdString();
        return false;
    }
    return true;
}

} // namespace plots
