// What assistive technology finds: the tool windows as windows with their titles (not a filler
// of the main dialog), and every entry of the context menu also behind the Tools button, each
// with the shortcut the Ctrl+Alt+H help lists.
#include "app_fixture.h"

#include "console/command_console_window.h"
#include "monitor/frame_monitor_window.h"
#include "resources/texts.h"
#include "shell/image_window.h"
#include "shell/key_filter.h"

#include <QAccessible>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace pbtest;

namespace {

QAccessibleInterface *Accessible(QObject *object) {
    return QAccessible::queryAccessibleInterface(object);
}

// The accessible children of a menu with their names, as a screen reader lists them.
QStringList EntryNames(QMenu &menu) {
    QStringList names;
    QAccessibleInterface *face = Accessible(&menu);
    for (int i = 0; face != nullptr && i < face->childCount(); ++i) {
        QAccessibleInterface *child = face->child(i);
        if (child->role() == QAccessible::MenuItem)
            names << child->text(QAccessible::Name);
    }
    return names;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
  private slots:
    void toolWindowsAreWindows();
    void toolMenuIsBehindAButton();
    void menuEntriesOpenTheirWindows();
};

void AccessibilityTest::toolWindowsAreWindows() {
    Sandbox sandbox;
    DialogUnderTest ui;
    ui->show();
    QWidget *windows[] = {ui->ShowFrameMonitor(), ui->ShowImageWindow(), ui->ShowCommandConsole()};
    const QString titles[] = {"Frame monitor", "Fingerprint image", "Command console"};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *face = Accessible(windows[i]);
        QVERIFY(face != nullptr);
        QCOMPARE(face->role(), QAccessible::Window);
        QCOMPARE(face->text(QAccessible::Name), titles[i]);
    }
    // A window made again in the other language keeps its role.
    Choose(*ui.dialog, 1056, 0);
    for (const char *name : {"frameMonitor", "imageWindow", "commandConsole"}) {
        auto *window = ui->findChild<QWidget *>(name);
        QVERIFY2(window != nullptr, name);
        QCOMPARE(Accessible(window)->role(), QAccessible::Window);
    }
    // The main dialog stays a dialog.
    QCOMPARE(Accessible(ui.dialog.get())->role(), QAccessible::Dialog);
}

void AccessibilityTest::toolMenuIsBehindAButton() {
    Sandbox sandbox;
    DialogUnderTest ui;
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
    auto *button = ui->findChild<QPushButton *>("toolMenuButton");
    QVERIFY(button != nullptr);
    QVERIFY(button->isVisible());
    QVERIFY(button->menu() != nullptr);
    // On the bus as a child of the dialog: a button that opens a menu, with a name.
    QAccessibleInterface *dialog = Accessible(ui.dialog.get());
    QAccessibleInterface *face = Accessible(button);
    QVERIFY(dialog->indexOfChild(face) >= 0);
    QCOMPARE(face->role(), QAccessible::ButtonMenu);
    QCOMPARE(face->text(QAccessible::Name), QString("Tools menu"));
    QVERIFY(face->actionInterface() != nullptr);
    QVERIFY(face->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));

    // The menu the button opens lists every entry of the context menu, with their shortcuts.
    QMenu *menu = button->menu();
    QStringList names;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = menu->isVisible();
        names = EntryNames(*menu);
        menu->close();
    });
    face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QVERIFY(!menu->actions().isEmpty());
    QStringList objectNames;
    for (QAction *action : menu->actions())
        objectNames << action->objectName();
    QCOMPARE(objectNames, (QStringList{"connectEntry", "imageEntry", "monitorEntry", "consoleEntry",
                                       "evaluateEntry", "", "aboutEntry"}));
    // Each entry's shortcut is one the help lists.
    const QString help = pb::HotkeyHelpText();
    for (QAction *action : menu->actions()) {
        if (action->shortcut().isEmpty())
            continue;
        const QString keys =
            action->shortcut().toString(QKeySequence::PortableText).replace("+", " + ");
        QVERIFY2(help.contains(keys + " : "), qPrintable(keys));
    }
    QVERIFY(shown);
    QCOMPARE(names.mid(0, 5), (QStringList{"Connect…", "Whole image…", "Frame monitor",
                                           "Command console…", "Evaluate sample folder..."}));
    QCOMPARE(names.size(), 6);
    QVERIFY2(names[5].startsWith(QString::fromUtf8("关于 PrintBench")), qPrintable(names[5]));
}

void AccessibilityTest::menuEntriesOpenTheirWindows() {
    Sandbox sandbox;
    DialogUnderTest ui;
    ui->show();
    QMenu menu;
    ui->FillToolMenu(menu);
    const struct {
        const char *entry;
        const char *window;
    } cases[] = {{"imageEntry", "imageWindow"},
                 {"monitorEntry", "frameMonitor"},
                 {"consoleEntry", "commandConsole"}};
    for (const auto &c : cases) {
        QVERIFY(ui->findChild<QWidget *>(c.window) == nullptr);
        QAction *action = menu.findChild<QAction *>(c.entry);
        QVERIFY2(action != nullptr, c.entry);
        action->trigger();
        auto *window = ui->findChild<QWidget *>(c.window);
        QVERIFY2(window != nullptr && window->isVisible(), c.window);
    }
    // The same windows from the keyboard: Ctrl+K brings the console back after it was closed.
    auto *console = ui->findChild<QWidget *>("commandConsole");
    console->close();
    QTest::keyClick(ui.dialog.get(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(console->isVisible());
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
