#include "scripted_tour.h"

#include "../shell/control_ids.h"

#include "console/command_console_window.h"
#include "monitor/frame_monitor_window.h"
#include "monitor/trace_session.h"
#include "session/bench_session.h"
#include "shell/bench_controller.h"
#include "shell/connect_dialog.h"
#include "shell/image_window.h"
#include "shell/operation_frame.h"
#include "shell/print_bench_app.h"
#include "shell/print_bench_dlg.h"
#include "shell/program_state.h"
#include "shell/questions.h"
#include "tools/notepad_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLocalSocket>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QWindow>
#include <cstdio>

namespace pb {

namespace {

// Answers the questions of the tour without a person: message boxes are printed, the serial
// port is the one given on the command line, Yes/No is No, file choosers are cancelled.
class TourQuestions : public Questions {
  public:
    TourQuestions(int comIndex, QString outputFolder)
        : comIndex_(comIndex), outputFolder_(std::move(outputFolder)) {}
    void message(const QString &text, const QString &title, MessageIcon) override {
        std::printf("[message %s] %s\n", qPrintable(title), qPrintable(text));
    }
    // The question and its answer go to the output, so the log shows what was declined.
    bool yesNo(const QString &text, const QString &) override {
        std::printf("[question] %s -> No\n", qPrintable(text));
        return false;
    }
    QString openFile(const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &) override { return {}; }
    // The index counts from 0: "--com 5" on the command line arrives here as 4.
    int selectComPort() override { return comIndex_; }
    // Accepts the page the dialog offers, whatever it is.
    std::optional<int> askStartPage(int startValue) override { return startValue; }
    void showNotepad(NotepadDialog &) override {}
    // The real Connect dialog is shown and photographed; the serial module is chosen.
    std::optional<ConnectRequest> askConnect(const QList<FoundModule> &modules,
                                             const ConnectRequest &start) override;

  private:
    // Serves both as the answer for the port question and as the value compared with the index of
    // the serial modules, so both must count the same way.
    int comIndex_;
    QString outputFolder_;
};

// Declared ahead because askConnect takes its picture before SaveWindow is defined.
void Settle();
bool SaveWindow(QWidget &window, const QString &path);

std::optional<ConnectRequest> TourQuestions::askConnect(const QList<FoundModule> &modules,
                                                        const ConnectRequest &start) {
    ConnectDialog dialog(modules, start);
    // The serial module is the one chosen, while a USB module is attached too.
    if (auto *list = dialog.findChild<QListWidget *>("modules"))
        for (int row = 0; row < modules.size(); ++row)
            if (modules[row].deviceType == 1 && modules[row].index == comIndex_)
                list->setCurrentRow(row);
    dialog.show();
    // A dialog that is never shown would be photographed blank: said, not passed over.
    if (!QTest::qWaitForWindowExposed(&dialog) ||
        !SaveWindow(dialog, outputFolder_ + "/connect-" + (IsChinese() ? "zh" : "en") + ".png"))
        std::printf("[connect] the dialog could not be photographed\n");
    for (const FoundModule &module : modules)
        std::printf("[connect] offered %s %s\n", qPrintable(module.name),
                    qPrintable(module.detail));
    for (const FoundModule &module : modules)
        if (module.deviceType == 1 && module.index == comIndex_) {
            ConnectRequest chosen = start;
            chosen.module = module;
            chosen.remember = false;
            return chosen;
        }
    return std::nullopt;
}

// Five rounds of event handling with 50 ms each, at least 250 ms in all, so that repaints and
// events posted by other events are done before a picture is taken.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(50);
    }
}

bool SaveWindow(QWidget &window, const QString &path) {
    Settle();
    // On a real X server the window as the server shows it; elsewhere the widget's own picture.
    QPixmap picture;
    // The window handle is tested first because a widget without a native window has none, and its
    // screen could not be asked.
    if (QApplication::platformName() == "xcb" && window.windowHandle() != nullptr)
        picture = window.windowHandle()->screen()->grabWindow(window.winId());
    // Covers both cases: another platform, where no grab was tried, and a server grab that gave
    // nothing.
    if (picture.isNull())
        picture = window.grab();
    // The suffix of the path selects the picture format. save() does not create folders, which is
    // why RunTour makes the output folder first.
    const bool saved = picture.save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED to save", qPrintable(path));
    return saved;
}

bool Capture(CPrintBenchDlg &dialog, const QString &path) {
    return SaveWindow(dialog, path);
}

// Handles events until the running operation has ended; false after 30 s.
bool WaitForOperation(CPrintBenchDlg &dialog) {
    for (int i = 0; i < 3000 && dialog.session().Operations().busy(); ++i)
        QTest::qWait(10);
    if (dialog.session().Operations().busy()) {
        std::printf("FAILED: the operation did not end\n");
        return false;
    }
    return true;
}

// Sends one line to the virtual module's control socket; true for an "ok" reply.
bool ControlModule(const QString &socketPath, const QString &line) {
    if (socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(3000))
        return false;
    socket.write((line + "\n").toUtf8());
    socket.flush();
    QByteArray reply;
    // The reply may come in pieces, so reading goes on until the newline. Each wait has its own 3
    // s limit; on a timeout or a closed connection the loop ends with what has arrived.
    while (!reply.contains('\n') && socket.waitForReadyRead(3000))
        reply += socket.readAll();
    std::printf("vmodule %s: %s", qPrintable(line), reply.constData());
    return reply.startsWith("ok");
}

// setCurrentIndex alone does not emit activated(), which Qt sends only for a choice by the user,
// so the signal is emitted by hand to reach the handlers tied to it.
void Choose(CPrintBenchDlg &dialog, int boxId, int index) {
    dialog.box(boxId)->setCurrentIndex(index);
    emit dialog.box(boxId)->activated(index);
}

// The frame monitor as an analyser: a template count whose answer the module loses (its
// timeout row), one answered, and that command's row selected with its fields and bytes.
bool ShowAnalyser(CPrintBenchDlg &dialog, const TourOptions &options, const QString &picture) {
    const bool armed = ControlModule(options.controlSocket, "arm 1 lost");
    dialog.controlAs<QPushButton>(2018)->click();
    dialog.controlAs<QPushButton>(2018)->click();
    std::printf("info: %s\n", qPrintable(dialog.ControlText(1010)));
    QTest::keyClick(&dialog, Qt::Key_M, Qt::ControlModifier);
    auto *monitor = dialog.findChild<FrameMonitorWindow *>("frameMonitor");
    if (monitor == nullptr)
        return false;
    monitor->refresh();
    const QStringList rows = monitor->shownText().split('\n', Qt::SkipEmptyParts);
    int command = -1;
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row].section('\t', 4, 4).startsWith("PSTemplateNum"))
            command = row;
    const bool timedOut = monitor->shownText().contains("\tno answer");
    if (command >= 0)
        monitor->selectRow(command);
    std::printf("analyser: %d rows, timeout row %s, selected row %d\n%s\n--\n%s\n",
                static_cast<int>(rows.size()), timedOut ? "shown" : "missing", command,
                qPrintable(monitor->detailsText()), qPrintable(monitor->bytesText()));
    monitor->resize(1180, 720);
    (void)QTest::qWaitForWindowExposed(monitor);
    const bool saved = SaveWindow(*monitor, picture);
    monitor->close();
    return saved && command >= 0 && (!armed || timedOut);
}

// The image tools: the last capture held, a new press beside it and as their difference, fitted
// to the window, with the grey value under the pointer and the figures of both.
bool TourImageTools(CPrintBenchDlg &dialog, const QString &out, const QString &here) {
    bool ok = true;
    ImageWindow *window = dialog.ShowImageWindow();
    window->resize(760, 560);
    window->holdPicture();
    dialog.controlAs<QPushButton>(ctl::kCapture)->click();
    ok &= WaitForOperation(dialog);
    ok &= dialog.ImageShown && window->heldPicture() != window->picture();
    window->setComparison(ImageWindow::Comparison::SideBySide);
    ok &= QTest::qWaitForWindowExposed(window);
    window->fitToWindow();
    auto *picture = window->findChild<QLabel *>("picture");
    QWidget *viewport = window->findChild<QScrollArea *>("pictureArea")->viewport();
    const QPoint inside = picture->mapFrom(viewport, viewport->rect().center() - QPoint(120, 0));
    QTest::mouseMove(picture, inside);
    std::printf("pixel: %s\n", qPrintable(window->pixelTextAt(picture->mapTo(viewport, inside))));
    ok &= SaveWindow(*window, out + "image-compare-" + here + ".png");
    window->setComparison(ImageWindow::Comparison::Difference);
    window->fitToWindow();
    QTest::mouseMove(picture, picture->rect().center());
    ok &= SaveWindow(*window, out + "image-difference-" + here + ".png");
    window->setComparison(ImageWindow::Comparison::None);
    window->close();
    return ok;
}

// The command console: 200 TemplateNum commands while the module is told to answer three of
// them with a failure and to lose one answer.
bool TourCommandConsole(CPrintBenchDlg &dialog, const QString &out, const QString &here,
                        const QString &controlSocket) {
    console::CommandConsoleWindow *window = dialog.ShowCommandConsole();
    window->resize(560, 720);
    window->findChild<QSpinBox *>("consoleRepeat")->setValue(200);
    window->findChild<QSpinBox *>("consoleTimeLimit")->setValue(300);
    ControlModule(controlSocket, "fail 1D 1 3");
    ControlModule(controlSocket, "arm 120 lost");
    bool ok = window->send();
    for (int i = 0; i < 3000 && window->running(); ++i)
        QTest::qWait(10);
    ok &= !window->running() && window->stats().sent() == 200;
    std::printf("console: sent %d, pass %d, fail %d, timeout %d, median %.1f ms\n",
                window->stats().sent(), window->stats().passed(), window->stats().failed(),
                window->stats().timedOut(), window->stats().median());
    ok &= QTest::qWaitForWindowExposed(window);
    ok &= SaveWindow(*window, out + "console-" + here + ".png");
    window->close();
    return ok;
}

} // namespace

int RunTour(const TourOptions &options) {
    QDir().mkpath(options.outputFolder);
    CPrintBenchApp::SetDialogColours();
    StartTraceSession();
    CPrintBenchDlg dialog(std::make_unique<TourQuestions>(options.comIndex, options.outputFolder));
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        std::printf("the window was not exposed; screenshots show the widget's own picture\n");
    const QString out = options.outputFolder + "/";
    const bool chinese = IsChinese();
    const QString here = chinese ? "zh" : "en", other = chinese ? "en" : "zh";
    bool ok = true;
    auto step = [&](const char *what) { std::printf("== %s\n", what); };
    auto report = [&] { std::printf("info: %s\n", qPrintable(dialog.ControlText(ctl::kInfo))); };

    step("start; logging on (Ctrl+R)");
    QTest::keyClick(&dialog, Qt::Key_R, Qt::ControlModifier);
    ok &= Capture(dialog, out + "start-" + here + ".png");

    step("Open Device: USB, then UDisk, then the serial port");
    dialog.controlAs<QPushButton>(ctl::kOpenDevice)->click();
    report();
    std::printf("hardware:\n%s\n", qPrintable(dialog.ControlText(ctl::kHardwareInfo)));
    const bool opened = dialog.box(ctl::kOpenedDevices)->count() == 1;
    if (!opened)
        std::printf("FAILED: no module was opened\n");
    ok &= opened;
    ok &= Capture(dialog, out + "open-" + here + ".png");

    step("Capture (the virtual module places a finger)");
    dialog.controlAs<QPushButton>(ctl::kCapture)->click();
    ok &= WaitForOperation(dialog);
    report();
    ok &= dialog.ImageShown;
    ok &= Capture(dialog, out + "main-" + here + ".png");

    step("the whole image in its window (double-click on the image box), zoomed to 150%");
    QTest::mouseDClick(dialog.control(ctl::kImageBox), Qt::LeftButton);
    ImageWindow *whole = dialog.findChild<ImageWindow *>("imageWindow");
    ok &= whole != nullptr && whole->picture().size() == QSize(256, 288);
    if (whole != nullptr) {
        whole->setZoom(150);
        whole->resize(440, 520);
        ok &= QTest::qWaitForWindowExposed(whole) &&
              SaveWindow(*whole, out + "image-window-" + here + ".png");
        whole->close();
    }

    step("Enroll (two presses) at the offered page");
    dialog.controlAs<QPushButton>(ctl::kEnroll)->click();
    ok &= WaitForOperation(dialog);
    report();
    ok &= dialog.ControlText(ctl::kInfo)
              .startsWith(chinese ? QString::fromUtf8("用户添加成功!")
                                  : QString("Success to enroll!"));
    ok &= Capture(dialog, out + "enroll-" + here + ".png");

    step("Search with the enrolled finger on the sensor");
    // The module's automatic finger moves on after a store; the enrolled one is finger 1.
    const bool placed = ControlModule(options.controlSocket, "auto off") &&
                        ControlModule(options.controlSocket, "place 1");
    dialog.controlAs<QPushButton>(ctl::kSearch)->click();
    ok &= WaitForOperation(dialog);
    report();
    if (placed)
        ok &= dialog.InfoSuccess;
    ControlModule(options.controlSocket, "auto on");
    ok &= Capture(dialog, out + "search-" + here + ".png");

    step("the frame monitor (Ctrl+M) after the search");
    QTest::keyClick(&dialog, Qt::Key_M, Qt::ControlModifier);
    FrameMonitorWindow *monitor = dialog.findChild<FrameMonitorWindow *>("frameMonitor");
    ok &= monitor != nullptr;
    if (monitor != nullptr) {
        monitor->refresh();
        monitor->resize(980, 460);
        ok &= QTest::qWaitForWindowExposed(monitor) &&
              SaveWindow(*monitor, out + "frame-monitor-" + here + ".png");
        monitor->close();
    }

    step("the frame monitor as an analyser: a lost answer, fields and bytes of a command");
    ok &= ShowAnalyser(dialog, options, out + "monitor-analyser-" + here + ".png");

    step("the image tools: a held capture beside a new one, and their difference");
    ok &= TourImageTools(dialog, out, here);

    step("the command console: 200 commands with injected faults");
    ok &= TourCommandConsole(dialog, out, here, options.controlSocket);

    step("the other language, with the device still selected");
    Choose(dialog, ctl::kLanguage, chinese ? 1 : 0);
    ok &= Capture(dialog, out + "main-" + other + ".png");
    Choose(dialog, ctl::kLanguage, chinese ? 0 : 1);

    step("security level 3 -> 4");
    Choose(dialog, ctl::kSecurityLevel, 3);
    report();
    ok &= Capture(dialog, out + "settings-" + here + ".png");

    step("special buttons (Ctrl+6)");
    QTest::keyClick(&dialog, Qt::Key_6, Qt::ControlModifier);
    ok &= Capture(dialog, out + "special-" + here + ".png");
    QTest::keyClick(&dialog, Qt::Key_6, Qt::ControlModifier);

    step("a second module on the serial port, chosen in the Connect dialog");
    dialog.controller().OnConnect();
    report();
    std::printf("opened: %d module(s)\n", dialog.box(ctl::kOpenedDevices)->count());
    ok &= Capture(dialog, out + "serial-" + here + ".png");

    step("Close Device for each");
    while (dialog.box(ctl::kOpenedDevices)->count() > 0 &&
           dialog.control(ctl::kCloseDevice)->isEnabled()) {
        dialog.controlAs<QPushButton>(ctl::kCloseDevice)->click();
        report();
    }
    ok &= Capture(dialog, out + "closed-" + here + ".png");
    dialog.close();
    return ok ? 0 : 1;
}

} // namespace pb
