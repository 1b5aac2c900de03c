// The "Firmware" page: the firmware folder (default, chooser, typed path), the newest local
// firmware file and the buttons that hand their work to a one-shot timer.

#include "MainWindowFixture.h"
#include "platformui/TabPanel.h"
#include "windows/MyMsgBoxWin.h"
#include "windows/MyYesWindow.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

// Leaves an empty file, which is enough because the tests read versions out of file names. The
// folder must already exist, since QFile does not make one. A failed check here ends only this
// helper; the test row is marked as failed but its calling function goes on.
void makeFile(const QString& path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

// Asks for an existing box, so that looking does not create one. An absent or hidden box gives an
// empty string, which is how a row with an empty message column checks that nothing was shown.
QString shownMessage()
{
    MyMsgBoxWin* box = MyMsgBoxWin::existing();
    return box && box->isVisible() ? box->MyMsgBoxText()->text() : QString();
}

}   // namespace

class TestWindow1Firmware : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typedFolder_data();
    void typedFolder();
    void defaultAndBrowse_data();
    void defaultAndBrowse();
    void buttonsComeBackAfterTheirRun_data();
    void buttonsComeBackAfterTheirRun();
    void newestLocalFile_data();
    void newestLocalFile();
    void releaseNotes_data();
    void releaseNotes();

public:
    // Takes the place of the desktop's application for local files.
    Q_INVOKABLE void openFile(const QUrl& url) { m_opened << url; }

private:
    // Answers the dialogs: the question box with `answer` ("yes" or "cancel"), the folder
    // chooser with `chosen`; records what they showed.
    void answerDialogs(const QString& answer, const QString& chosen = QString());
    // Takes its text by value because replace() changes the string in place. Text without "%1"
    // comes back as it was, so empty and relative paths pass through. Valid only between init()
    // and cleanup(), while m_root is set.
    QString at(QString text) const { return text.replace(QLatin1String("%1"), m_root->path()); }

    MainWindowFixture f;
    // Held by pointer so that each data row gets a fresh folder; resetting the pointer deletes the
    // folder with all that a row put into it.
    std::unique_ptr<QTemporaryDir> m_root;
    QStringList m_questions;   // question, then detail line, of each question box
    QList<Platform::FileRequest> m_choosers;
    // Filled through openFile(). init() does not clear it, so the test that uses it does so
    // itself.
    QList<QUrl> m_opened;
};

// Qt Test runs this before each data row, not once per test function, so no row sees folders or
// recorded dialogs of the row before it.
void TestWindow1Firmware::init()
{
    f.reset();
    m_root = std::make_unique<QTemporaryDir>();
    m_questions.clear();
    m_choosers.clear();
    // <root>/fw holds firmware 01.50, <root>/a is empty, <root>/file.txt is a file.
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("fw")) && QDir(m_root->path()).mkpath(QStringLiteral("a")));
    makeFile(at("%1/fw/wqp640fw0150.hex"));
    makeFile(at("%1/file.txt"));
}

void TestWindow1Firmware::cleanup()
{
    // The fixture finishes first, while the folder that the stored path may name still exists.
    f.finish();
    m_root.reset();
}

// The responder outlives this call, so both answers are captured by value. Any answer other than
// "yes" clicks Cancel: a question that a row did not expect is declined but still recorded, and
// the comparison of m_questions then fails.
void TestWindow1Firmware::answerDialogs(const QString& answer, const QString& chosen)
{
    Platform::Responder responder;
    responder.message = [this](const Platform::MessageRequest& r) {
        f.messages << r.message;
        return 0;
    };
    responder.modal = [this, answer](QDialog* d) {
        if (auto* question = qobject_cast<MyYesWindow*>(d)) {
            // The texts are read before the click, because click() runs the button's handlers at
            // once. One question adds two entries to the list.
            m_questions << question->LabelText()->text() << question->LabelText2()->text();
            (answer == QLatin1String("yes") ? question->YesButton() : question->CancelButton())->click();
        }
        return 0;
    };
    responder.file = [this, chosen](const Platform::FileRequest& r) {
        m_choosers << r;
        // An empty string stands for a cancelled chooser.
        return chosen;
    };
    Platform::setResponder(responder);
}

// The stored path and the field are separate columns because they can differ: typing "%1/a" stores
// "%1/a/" with a closing separator, while the field keeps the text as typed. The available column
// tells whether the folder was examined: <root>/a is empty, yet the label stays at "01.50" when an
// existing folder is typed, and turns to "missing" after one was made.
void TestWindow1Firmware::typedFolder_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");    // "%1" stands for the test's folder
    QTest::addColumn<QString>("answer");   // to the question box; empty: no question expected
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("available");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("made");   // a folder that exists afterwards
    QTest::addColumn<bool>("consumed");
    // Plain ints, because the column is declared as int and a Qt::Key streamed directly would be a
    // value of another type.
    const int ret = Qt::Key_Return, enter = Qt::Key_Enter, tab = Qt::Key_Tab;
    const QString invalid = QStringLiteral("Cannot create folder!\nInvalid Path!");
    // Before each row the stored folder is <root>/fw, examined: "01.50".
    QTest::newRow("existing, Return") << ret << "%1/a"
                                      << ""
                                      << "%1/a/"
                                      << "%1/a"
                                      << "01.50"
                                      << ""
                                      << "" << true;
    QTest::newRow("existing, closing separator, Enter") << enter << "%1/a/"
                                                        << ""
                                                        << "%1/a/"
                                                        << "%1/a/"
                                                        << "01.50"
                                                        << ""
                                                        << "" << true;
    QTest::newRow("existing, Tab") << tab << "%1/a"
                                   << ""
                                   << "%1/a/"
                                   << "%1/a"
                                   << "01.50"
                                   << ""
                                   << "" << false;
    QTest::newRow("unchanged, Return") << ret << "%1/fw/"
                                       << ""
                                       << "%1/fw/"
                                       << "%1/fw/"
                                       << "01.50"
                                       << ""
                                       << "" << true;
    // Only b and c are new here, as init() has made a. Once folders were made, the field too shows
    // the path with its closing separator.
    QTest::newRow("missing levels made") << ret << "%1/a/b/c"
                                         << "yes"
                                         << "%1/a/b/c/"
                                         << "%1/a/b/c/"
                                         << "missing"
                                         << ""
                                         << "a/b/c" << true;
    // The question shows the text as typed, doubled separators included; the stored path and the
    // field get the single ones.
    QTest::newRow("doubled separators") << ret << "%1//new//deep/"
                                        << "yes"
                                        << "%1/new/deep/"
                                        << "%1/new/deep/"
                                        << "missing"
                                        << ""
                                        << "new/deep" << true;
    QTest::newRow("missing, Tab") << tab << "%1/t"
                                  << "yes"
                                  << "%1/t/"
                                  << "%1/t/"
                                  << "missing"
                                  << ""
                                  << "t" << false;
    QTest::newRow("cancelled") << ret << "%1/new"
                               << "cancel"
                               << "%1/fw/"
                               << "%1/fw/"
                               << "01.50"
                               << ""
                               << "" << true;
    // The question comes up although the folder exists, so the first check takes the backslashes
    // literally. After "Yes" they count as separators and the path becomes <root>/a/. Nothing new
    // is made, but that empty folder is examined, hence "missing".
    QTest::newRow("backslashes name an existing folder") << ret << "%1\\a"
                                                         << "yes"
                                                         << "%1/a/"
                                                         << "%1/a/"
                                                         << "missing"
                                                         << ""
                                                         << "" << true;
    // The first part of a path without a leading separator is taken for a volume name, here "fw".
    // Nothing is made and the field goes back to the stored path, unlike the two invalid paths
    // below, which stay in the field.
    QTest::newRow("relative path") << ret << "fw/new"
                                   << "yes"
                                   << "%1/fw/"
                                   << "%1/fw/"
                                   << "01.50"
                                   << "Volume \"fw\" does not exist. Cannot create folder.."
                                   << "" << true;
    QTest::newRow("names a file") << ret << "%1/file.txt"
                                  << "yes"
                                  << "%1/fw/"
                                  << "%1/file.txt"
                                  << "01.50" << invalid << "" << true;
    // The levels are made from left to right: "new" is created, ".." leads back to the root, and
    // file.txt then stops the walk. What was made before the failure is not removed.
    QTest::newRow("a level is a file, levels made stay") << ret << "%1/new/../file.txt/sub"
                                                         << "yes"
                                                         << "%1/fw/"
                                                         << "%1/new/../file.txt/sub"
                                                         << "01.50" << invalid << "new" << true;
    // Empty text counts as a missing folder, so the question is asked with an empty detail line.
    // "Yes" then changes nothing and the field shows the stored path again, without a message.
    QTest::newRow("empty") << ret << ""
                           << "yes"
                           << "%1/fw/"
                           << "%1/fw/"
                           << "01.50"
                           << ""
                           << "" << true;
    // The key types its letter at the end of the text. The resulting <root>/ax does not exist, yet
    // no question appears, because an ordinary key does not start the check.
    QTest::newRow("other key") << int(Qt::Key_X) << "%1/a"
                               << ""
                               << "%1/fw/"
                               << "%1/ax"
                               << "01.50"
                               << ""
                               << "" << false;
}

// Return, Enter and Tab check a changed field: an existing folder is stored as it is, a missing
// one is made level by level after "Yes"; Return and Enter move the focus to the tab panel.
void TestWindow1Firmware::typedFolder()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(QString, field);
    QFETCH(QString, available);
    QFETCH(QString, message);
    QFETCH(QString, made);
    QFETCH(bool, consumed);
    Window1* w = Window1::instance();
    w->SelectTab(1);
    // Keyboard focus exists only in an active window, and the end of this test depends on where
    // the focus went.
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    Globals::m_FolderPath = at("%1/fw/");
    // Examining the folder first gives the label a known value; a later "missing" can then come
    // only from a new examination after the key.
    w->Checklocalfiles();
    QCOMPARE(w->MCUavailableTextLabel()->text(), QStringLiteral("01.50"));
    answerDialogs(answer);

    QLineEdit* folder = w->FolderPath();
    folder->setFocus(Qt::OtherFocusReason);
    folder->setText(at(typed));
    QTest::keyClick(folder, Qt::Key(key));

    if (answer.isEmpty())
        QCOMPARE(m_questions, QStringList());
    else
        QCOMPARE(m_questions, (QStringList{"The folder path entered does not exist\nDo you want to create this folder?",
                                           at(typed)}));
    QCOMPARE(Globals::m_FolderPath, at(stored));
    QCOMPARE(folder->text(), at(field));
    QCOMPARE(w->MCUavailableTextLabel()->text(), available);
    QCOMPARE(shownMessage(), message);
    // The errors of this page's field appear in the program's own message box, read above, and
    // none may go through the platform's message request.
    QVERIFY(f.messages.isEmpty());
    if (!made.isEmpty())
        QVERIFY(QDir(m_root->path()).exists(made));
    // Catches a folder made against the user's answer, as in the cancelled row: "new" may exist
    // only in rows that expect it or a folder below it.
    QVERIFY(!QDir(m_root->path()).exists(QStringLiteral("new")) || made == QLatin1String("new")
            || made.startsWith(QLatin1String("new/")));
    // The field lies on a page of the tab panel; the panel's own focus is its tab bar.
    QWidget* focus = w->focusWidget();
    // In the rows with Tab the focus is expected to stay in the field, just as after an ordinary
    // letter.
    QCOMPARE(focus == folder, !consumed);
    QCOMPARE(focus == w->TabPanel1() || focus == w->TabPanel1()->focusProxy(), consumed);
}

void TestWindow1Firmware::defaultAndBrowse_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("chosen");   // the chooser's answer
    QTest::addColumn<QString>("stored");   // "default": the default firmware folder
    QTest::addColumn<QString>("available");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("versionCheck");
    // Before each row the stored folder is the empty <root>/a; a file 01.60 then lands in it.
    QTest::newRow("Default") << "default"
                             << ""
                             << "default"
                             << "01.39"
                             << "" << true;
    // The default folder is deleted together with its 01.39 file, so the folder made in its place
    // is empty and the label reads "missing".
    QTest::newRow("Default, folder missing")
        << "default missing"
        << ""
        << "default"
        << "missing"
        << "The firmware folder path is invalid.  It will be set to the default." << true;
    QTest::newRow("Browse") << "browse"
                            << "%1/fw"
                            << "%1/fw/"
                            << "01.50"
                            << "" << false;
    // The label shows 01.60 although the stored path did not change, which proves that the folder
    // was examined again after the cancel.
    QTest::newRow("Browse cancelled") << "browse"
                                      << ""
                                      << "%1/a/"
                                      << "01.60"
                                      << "" << false;
}

// "Default" takes the default folder and identifies the tuner 250 ms later; "Browse..." takes
// the chosen folder. Both examine the folder, also after a cancel.
void TestWindow1Firmware::defaultAndBrowse()
{
    QFETCH(QString, action);
    QFETCH(QString, chosen);
    QFETCH(QString, stored);
    QFETCH(QString, available);
    QFETCH(QString, message);
    QFETCH(bool, versionCheck);
    Window1* w = Window1::instance();
    const QString defaultFolder = Window1::DefaultFirmwareFolder();
    QVERIFY(defaultFolder.endsWith(QLatin1String("/Quorvane/WQP640 Firmware/")));
    QVERIFY(QDir::isAbsolutePath(defaultFolder));
    // The file name is appended directly, which relies on the closing separator checked above. The
    // folder must exist by now, because makeFile() does not create it.
    makeFile(defaultFolder + QStringLiteral("wqp640fw0139.hex"));
    if (action == QLatin1String("default missing"))
        QVERIFY(QDir(defaultFolder).removeRecursively());
    Globals::m_FolderPath = at("%1/a/");
    w->Checklocalfiles();
    // Added after the first examination, so the label can show 01.60 only if the click looks into
    // the folder again.
    makeFile(at("%1/a/wqp640fw0160.hex"));
    answerDialogs(QString(), at(chosen));

    (action == QLatin1String("browse") ? w->BrowseButton() : w->DefaultButton())->click();

    const QString expected = stored == QLatin1String("default") ? defaultFolder : at(stored);
    QCOMPARE(Globals::m_FolderPath, expected);
    QCOMPARE(w->FolderPath()->text(), expected);
    QCOMPARE(w->MCUavailableTextLabel()->text(), available);
    QCOMPARE(f.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(QDir(defaultFolder).exists());
    // Read before the test returns to the event loop, so a timer started by the click is still
    // pending.
    QCOMPARE(w->WQP640VersionsTimer()->isActive(), versionCheck);
    QVERIFY(w->WQP640VersionsTimer()->isSingleShot());
    if (action == QLatin1String("browse")) {
        // A failed comparison leaves the function, so the element accesses below are reached only
        // with exactly one request in the list.
        QCOMPARE(m_choosers.size(), 1);
        QCOMPARE(m_choosers[0].kind, Platform::FileRequest::Folder);
        QCOMPARE(m_choosers[0].actionCaption, QStringLiteral("Select"));
        QCOMPARE(m_choosers[0].startFolder, at("%1/a/"));
    }
}

void TestWindow1Firmware::buttonsComeBackAfterTheirRun_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("examines");
    QTest::newRow("Check Versions Now") << "GetRevButton" << true;
    QTest::newRow("Copy New Files from Quorvane") << "CopyNewFilesButton" << true;
    QTest::newRow("Send Firmware to WQP640") << "SendWQP640Button" << false;
}

// Each button disables itself and hands its work to its one-shot 250 ms timer, whose run gives
// the button back at its end.
void TestWindow1Firmware::buttonsComeBackAfterTheirRun()
{
    QFETCH(QString, button);
    QFETCH(bool, examines);
    Platform::setTimeScale(0.02);   // the version check finds no tuner: keep its waits short
    Window1* w = Window1::instance();
    Globals::m_FolderPath = at("%1/fw/");
    w->Checklocalfiles();
    makeFile(at("%1/fw/wqp640fw0170.hex"));
    // Set beforehand so that a change is visible: of the three buttons only the copy button clears
    // it.
    Globals::mRETR = true;
    auto* b = qobject_cast<QPushButton*>(w->control(button));
    QTimer* timer = button == QLatin1String("GetRevButton")         ? w->WQP640VersionsTimer()
                    : button == QLatin1String("CopyNewFilesButton") ? w->FTPTimer()
                                                                    : w->SendAllTimer();
    // click() does nothing on a disabled button, whatever state the start-up or the examination
    // left it in.
    b->setEnabled(true);

    b->click();
    QVERIFY(!b->isEnabled());
    QVERIFY(timer->isActive() && timer->isSingleShot());
    // The 01.70 file arrived after the first examination. The send button does not look again, so
    // its label still reads 01.50.
    QCOMPARE(w->MCUavailableTextLabel()->text(), examines ? QStringLiteral("01.70") : QStringLiteral("01.50"));
    QCOMPARE(Globals::mRETR, button != QLatin1String("CopyNewFilesButton"));
    QVERIFY(waitUntil([&] { return b->isEnabled(); }, 5000));
    QVERIFY(!timer->isActive());
}

void TestWindow1Firmware::newestLocalFile_data()
{
    QTest::addColumn<QStringList>("names");   // a name ending in "/" is a folder
    QTest::addColumn<bool>("sendBefore");
    QTest::addColumn<QString>("available");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("sendAfter");
    QTest::newRow("empty") << QStringList() << true << "missing"
                           << "-" << false;
    QTest::newRow("release notes only") << QStringList{"wqp640fwnotes.rtf"} << true << "missing"
                                        << "-" << false;
    // A name without digits and one whose digits amount to zero both count as no firmware.
    QTest::newRow("no version value") << QStringList{"wqp640fw.hex", "wqp640fw0000.hex"} << true << "missing"
                                      << "-" << false;
    QTest::newRow("capitals count") << QStringList{"wqp640fw0139.hex", "WQP640FW0140.HEX"} << true << "01.40"
                                    << "WQP640FW0140.HEX" << true;
    // Both names give the value 139. The winner is the first in name order, where "0" sorts before
    // "1", not the first one created.
    QTest::newRow("equal values: first listed") << QStringList{"wqp640fw139.hex", "wqp640fw0139.hex"} << true << "01.39"
                                                << "wqp640fw0139.hex" << true;
    QTest::newRow("a folder counts") << QStringList{"wqp640fw0141.hex/", "wqp640fw0139.hex"} << true << "01.41"
                                     << "wqp640fw0141.hex" << true;
    // The last two digits follow the point and all digits before them are kept: 12345 becomes
    // 123.45.
    QTest::newRow("five digits") << QStringList{"wqp640fw12345.hex"} << true << "123.45"
                                 << "wqp640fw12345.hex" << true;
    // The value passes through a double, whose neighbours are 2048 apart at this size.
    // 12345678901234567890 becomes 12345678901234567168, and splitting off the last two digits
    // gives the text expected here.
    QTest::newRow("beyond 64 bits") << QStringList{"wqp640fw12345678901234567890.hex"} << true
                                    << "123456789012345671.68"
                                    << "wqp640fw12345678901234567890.hex" << true;
    // Examining a folder can disable the send button but does not enable it, so a button disabled
    // for another reason stays so.
    QTest::newRow("disabled send stays disabled") << QStringList{"wqp640fw0139.hex"} << false << "01.39"
                                                  << "wqp640fw0139.hex" << false;
}

void TestWindow1Firmware::newestLocalFile()
{
    QFETCH(QStringList, names);
    QFETCH(bool, sendBefore);
    QFETCH(QString, available);
    QFETCH(QString, chosen);
    QFETCH(bool, sendAfter);
    Window1* w = Window1::instance();
    // A folder of its own, because the one from init() already holds firmware 01.50 and would not
    // suit the empty row.
    QTemporaryDir folder;
    for (const QString& name : names) {
        if (name.endsWith(QLatin1Char('/')))
            QVERIFY(QDir(folder.path()).mkdir(name.chopped(1)));
        else
            makeFile(QDir(folder.path()).filePath(name));
    }
    Globals::m_FolderPath = folder.path() + QLatin1Char('/');
    w->SendWQP640Button()->setEnabled(sendBefore);

    w->Checklocalfiles();
    QCOMPARE(w->MCUavailableTextLabel()->text(), available);
    QCOMPARE(VersionedFilename::m_mstrPath, chosen);
    QCOMPARE(VersionedFilename::HasRequiredFiles(), chosen != QLatin1String("-"));
    QCOMPARE(w->SendWQP640Button()->isEnabled(), sendAfter);
    QCOMPARE(w->FolderPath()->text(), Globals::m_FolderPath);
    QVERIFY(f.messages.isEmpty());
}

void TestWindow1Firmware::releaseNotes_data()
{
    QTest::addColumn<QString>("folder");   // the stored folder path, "%1" the test's folder
    QTest::addColumn<QString>("notes");    // where release notes lie, or empty
    QTest::addColumn<bool>("opened");
    // Blanks, quotes and "$(x)" would be changed by a shell; the file must be opened under its
    // literal name.
    QTest::newRow("folder with blanks and quotes") << "%1/my \"fw\" $(x)/"
                                                   << "%1/my \"fw\" $(x)/wqp640fwnotes.rtf" << true;
    QTest::newRow("no notes yet") << "%1/fw/"
                                  << "" << false;
    QTest::newRow("a folder of that name") << "%1/fw/"
                                           << "%1/fw/wqp640fwnotes.rtf/" << false;
    // The notes lie in the current directory, where an empty folder path would find them by
    // accident. They must not be opened.
    QTest::newRow("relative folder path") << ""
                                          << "wqp640fwnotes.rtf" << false;
}

// The Help menu's release notes open in the desktop's application for them; without them a
// message says so and the menu item counts as not handled.
void TestWindow1Firmware::releaseNotes()
{
    QFETCH(QString, folder);
    QFETCH(QString, notes);
    QFETCH(bool, opened);
    Window1* w = Window1::instance();
    // The handler is called by name through the meta-object, which is why openFile() is marked
    // Q_INVOKABLE.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openFile");
    // A guard, because a failed comparison returns early and the handler would otherwise remain
    // registered for later rows.
    const auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    m_opened.clear();
    const QString path = at(notes);
    // Only the relative row writes outside the temporary folder, so only its file needs removing
    // here; the others go with m_root.
    const auto removeRelative = qScopeGuard([path] {
        if (!path.isEmpty() && QDir::isRelativePath(path))
            QFile::remove(path);
    });
    if (path.endsWith(QLatin1Char('/')))
        QVERIFY(QDir().mkpath(path));
    else if (!path.isEmpty()) {
        // The folder with blanks and quotes does not exist yet, and makeFile() needs it.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        makeFile(path);
    }
    Globals::m_FolderPath = at(folder);

    const bool handled = w->HelpReleaseNotes_Action();

    QCOMPARE(handled, opened);
    QCOMPARE(m_opened, opened ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>());
    QCOMPARE(f.messages, opened ? QStringList() : QStringList{"ERROR: File not found! (wqp640fwnotes.rtf)"});
}

QTEST_MAIN(TestWindow1Firmware)
#include "tst_window1_firmware.moc"
