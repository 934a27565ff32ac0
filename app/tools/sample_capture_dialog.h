// The modal sample collection dialog: captures fingerprint images from one module into numbered
// BMP files of a chosen folder, continuously through the samples of each finger or one at a time.
#pragma once

#include "sample_capture_worker.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QLabel;
class QLineEdit;

namespace pb {

class Questions;

// The dialog's controls by id (SampleCaptureDialog::control).
namespace sample_dialog {
constexpr int kImageBox = 1000;
constexpr int kSamplesBox = 1058;       // samples per finger
constexpr int kFolderBox = 1061;        // the folder the files go to
constexpr int kContinuousNumber = 1062; // the next number of the continuous collection
constexpr int kSingleNumber = 1063;     // the number of a single capture
constexpr int kBrowse = 2001;
constexpr int kStart = 2002; // starts the continuous collection
constexpr int kStopContinuous = 2003;
constexpr int kCapture = 2004; // one capture
constexpr int kStopSingle = 2005;
constexpr int kExit = 2;
} // namespace sample_dialog

class SampleCaptureDialog : public QDialog, private SampleCaptureView {
    Q_OBJECT
  public:
    // The dialog works on handle and address; its questions go through questions; its images
    // are flipped while *flip (the image flip switch) is on, never without one.
    SampleCaptureDialog(DeviceHandle handle, unsigned int address, Questions &questions,
                        QWidget *parent = nullptr, const std::atomic<bool> *flip = nullptr);
    ~SampleCaptureDialog() override;

    // Every control by its id (sample_dialog above).
    QWidget *control(int id) const { return controls_.value(id, nullptr); }
    QString text(int id) const;
    // True while a capture runs.
    bool busy() const { return busy_; }
    // The picture in the image box at the moment.
    QImage shownImage() const { return imageInBox_; }

    // Closing is refused while a capture runs (Exit is disabled then).
    void reject() override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void CreateControls();
    void SetTexts();
    void ConnectButtons();
    void SetBusy(bool busy);
    void ShowLogo();
    void SetImageBox(const QImage &image, bool logo);
    void Tell(const QString &chinese, const QString &english);

    void OnStartCapture();
    void OnCaptureOne();
    void OnChooseFolder();
    void StartWorker(std::function<void()> work);
    void JoinWorker();

    // SampleCaptureView, called by the workers.
    void tell(const QString &text) override;
    bool askChangeFinger() override;
    void showNumber(const QString &number) override;
    void showImage(const QString &path) override;

    SampleLink link_;
    Questions &questions_;
    std::atomic<bool> noFlip_{false};
    const std::atomic<bool> &flip_;
    QHash<int, QWidget *> controls_;
    // Set while no capture runs and when a stop is requested; cleared when a capture starts.
    std::atomic<int> captureStop_{1};
    std::atomic<bool> workerRunning_{false};
    std::thread worker_;
    bool busy_ = false;
    bool logoShown_ = false;
    QImage imageInBox_;
};

// Runs the dialog modally; returns when it is closed.
void RunSampleCaptureDialog(DeviceHandle handle, unsigned int address, Questions &questions,
                            const std::atomic<bool> &flip, QWidget *parent);

} // namespace pb
