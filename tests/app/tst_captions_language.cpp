// Every caption of the main dialog shows whole in both languages, and Qt's own dialogs speak
// the language of the interface.
#include "app_fixture.h"

#include "shell/caption_fit.h"
#include "shell/program_state.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace pbtest;

namespace {

// The controls whose captions come from the language table, the "Language" label and the
// boxes the operator sees, by id.
QList<QWidget *> CaptionedControls(CPrintBenchDlg &dialog) {
    QList<QWidget *> controls;
    // A control missing from the dialog must not vanish silently: whatever the lookups return is
    // appended, null included, and the test checks each pointer.
    for (int id : {1001, 1002, 1003, 1004, 1005, 1006, 1063, 1050, 1051, 1064, 1065, 1066,
                   1075, 1037, 1059, 1057, 1,    2,    2001, 2002, 2003, 2004, 2005, 2006,
                   2007, 2008, 2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017, 2018,
                   2024, 2025, 2026, 2027, 2028, 1056, 1067, 1068, 1069, 1076})
        controls << dialog.control(id);
    controls << dialog.findChild<QLabel *>("languageLabel");
    return controls;
}

} // namespace

// Q_OBJECT in a .cpp file is why the generated .moc file is included at the end; without it the
// test slots would have no meta-object code.
class CaptionsLanguageTest : public QObject {
    Q_OBJECT
  private slots:
    void everyCaptionFits_data();
    void everyCaptionFits();
    void qtDialogsFollowTheLanguage();
};

void CaptionsLanguageTest::everyCaptionFits_data() {
    // The number doubles as the item index in language box 1056: 0 is Chinese, 1 is English.
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void CaptionsLanguageTest::everyCaptionFits() {
    QFETCH(int, language);
    Sandbox sandbox;
    DialogUnderTest ui;
    ui->show();
    // Waits until the window is really on screen, so the widths measured below come from a
    // finished layout.
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
    // Visiting the other language first guarantees an actual switch, whichever language the dialog
    // started in.
    Choose(*ui.dialog, 1056, language == 0 ? 1 : 0); // from the other language ...
    Choose(*ui.dialog, 1056, language);              // ... to this one
    const QList<QWidget *> controls = CaptionedControls(*ui.dialog);
    // 46 ids plus the language label. Null entries count too, so this guards the list itself and
    // the check in the loop guards the controls.
    QCOMPARE(controls.size(), 47);
    for (QWidget *control : controls) {
        QVERIFY(control != nullptr);
        const QStringList texts = pb::ShownTexts(control);
        QVERIFY2(!texts.isEmpty() && !texts.first().isEmpty(), qPrintable(control->objectName()));
        const QFontMetrics metrics(control->font());
        for (const QString &text : texts) {
            // The & marks a shortcut and is not drawn, so "&Yes" is measured as "Yes". The copy is
            // needed because remove changes the string in place.
            const int width = metrics.horizontalAdvance(QString(text).remove('&'));
            QVERIFY2(width <= pb::TextRoom(control),
                     qPrintable(QString("%1 \"%2\": %3 px in %4 px")
                                    .arg(control->objectName(), text)
                                    .arg(width)
                                    .arg(pb::TextRoom(control))));
        }
        // Nothing is made unreadably small.
        QVERIFY2(control->font().pointSizeF() >= 6.0, qPrintable(control->objectName()));
    }
    // The rooms are the controls' own: a text as wide as the dialog does not fit any of them.
    const QString wide(200, QChar('W'));
    // Guards the width check above: if TextRoom returned some huge value, every caption would
    // pass, but so would these 200 wide letters, and this would fail.
    for (QWidget *control : controls)
        QVERIFY(QFontMetrics(control->font()).horizontalAdvance(wide) > pb::TextRoom(control));
}

void CaptionsLanguageTest::qtDialogsFollowTheLanguage() {
    Sandbox sandbox;
    DialogUnderTest ui;
    // The box is built anew at each call, so its button takes the translation in force at that
    // moment.
    auto yesText = [] {
        QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
        return box.button(QMessageBox::Yes)->text();
    };
    auto fileDialogTexts = [] {
        QFileDialog chooser;
        // A native file dialog has no Qt child widgets to search, so Qt's own version is forced.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        QStringList texts;
        for (QPushButton *button : chooser.findChildren<QPushButton *>())
            texts << button->text();
        for (QLabel *label : chooser.findChildren<QLabel *>())
            texts << label->text();
        return texts.join('|');
    };
    // English comes first to record a reference text, which the last step compares with after the
    // detour through Chinese.
    Choose(*ui.dialog, 1056, 1);
    const QString englishYes = yesText();
    QCOMPARE(englishYes, QString("&Yes"));
    QVERIFY2(fileDialogTexts().contains("Cancel"), qPrintable(fileDialogTexts()));

    Choose(*ui.dialog, 1056, 0);
    const QString chineseYes = yesText();
    QVERIFY2(chineseYes.contains(QString::fromUtf8("是")), qPrintable(chineseYes));
    // Two checks are needed: the Chinese word must be present and the English one gone, which also
    // catches a dialog translated only in part.
    const QString chineseFiles = fileDialogTexts();
    QVERIFY2(chineseFiles.contains(QString::fromUtf8("取消")), qPrintable(chineseFiles));
    QVERIFY2(!chineseFiles.contains("Cancel"), qPrintable(chineseFiles));

    Choose(*ui.dialog, 1056, 1); // and back to Qt's English
    QCOMPARE(yesText(), englishYes);
}

QTEST_MAIN(CaptionsLanguageTest)
#include "tst_captions_language.moc"
