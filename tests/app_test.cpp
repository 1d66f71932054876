#include "application.h"
#include "dialogs.h"
#include "error.h"
#include "errorhandler.h"
#include "main.h"
#include "platformtexts.h"
#include "propstorage.h"
#include "qtprinters.h"
#include "qttestfiles.h"
#include "textconvert.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;

namespace {

QString dataPath(const QString &name)
{
    return QStringLiteral(KELVANE_TEST_DATA "/") + name;
}

// Answers the open dialog from a queue and records the error boxes instead of showing them.
class FakeDialogs final : public Dialogs
{
public:
    std::optional<QString> openFileName(QWidget *, const OpenDialogOptions &options) override
    {
        lastOptions = options;
        ++dialogsShown;
        if (answers.empty())
            return std::nullopt;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showError(QWidget *, const QString &caption, const QString &text) override
    {
        captions.append(caption);
        errors.append(text);
    }

    std::deque<std::optional<QString>> answers;
    OpenDialogOptions lastOptions;
    int dialogsShown = 0;
    QStringList captions;
    QStringList errors;
};

FakeDialogs applicationDialogs;

// One window over settings in a temporary file, driven through its controls as a user would.
class MainWindow : public testing::Test
{
protected:
    void SetUp() override { start(); }

    void start()
    {
        window = std::make_unique<TMainFM>(dialogs, storage);
        window->setAnsiCodePage(u"windows-1251"_s);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Closes the window as the user would and destroys it.
    void close()
    {
        window->close();
        window.reset();
    }

    void typeFileName(const QString &name)
    {
        window->cbFile->setFocus();
        window->cbFile->lineEdit()->selectAll();
        if (name.isEmpty())
            QTest::keyClick(window->cbFile, Qt::Key_Delete);
        else
            QTest::keyClicks(window->cbFile, name);
    }
    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    void open(const QString &name)
    {
        typeFileName(name);
        click(window->btOpen);
    }
    QString copyFixture(const QString &fixture, const QString &as)
    {
        const QString name = dir.filePath(as);
        QFile::copy(dataPath(fixture), name);
        QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return name;
    }
    QStringList history() const { return toQStringList(window->fileHistory().entries()); }

    QTemporaryDir dir;
    QString settingsFile = dir.filePath(u"settings.ini"_s);
    RegPropStorageMan storage{ [this] {
        return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    } };
    FakeDialogs dialogs;
    std::unique_ptr<TMainFM> window;
};

TEST_F(MainWindow, StartsAsDesigned)
{
    EXPECT_EQ(window->windowTitle(), u"Сортировка файлов проекта"_s);
    EXPECT_EQ(window->size(), QSize(782, 614));
    EXPECT_EQ(window->cbFile->currentText(), u"..."_s);
    EXPECT_EQ(window->cbFile->count(), 0);
    EXPECT_EQ(window->cbFile->maxVisibleItems(), 8);
    EXPECT_EQ(window->mmProject->toPlainText(), u"..."_s);
    EXPECT_EQ(window->btOpen->text(), u"Открыть"_s);
    EXPECT_EQ(window->btSort->text(), u"Сортировка"_s);
    EXPECT_EQ(window->btSave->text(), u"Записать"_s);
    EXPECT_EQ(window->state(), CommandState::Idle);
    EXPECT_TRUE(window->btOpen->isEnabled());
    EXPECT_FALSE(window->btSort->isEnabled());
    EXPECT_FALSE(window->btSave->isEnabled());
    EXPECT_EQ(window->mmProject->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(window->mmProject->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window->laVersion->text(), u"1.0.00100013"_s);

    // Tab order of the design: field, Sort, Save, Open, editor (disabled buttons are skipped
    // by the keyboard, not by the order).
    const QList<QWidget *> order = { window->cbFile, window->btSort, window->btSave, window->btOpen,
                                     window->mmProject };
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget *next = order[i]->nextInFocusChain();
        while (next->focusProxy() == order[i] || next->parentWidget() == order[i])
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << i;
    }
}

TEST_F(MainWindow, TypingCompletesFromTheHistory)
{
    setComboItems(window->cbFile, { u"C:\\Projects\\Alpha.dpr"_s, u"C:\\Projects\\Beta.dpr"_s });
    typeFileName(u"c:\\projects\\b"_s);
    // The rest of the matching entry is filled in, without regard to letter case.
    EXPECT_EQ(window->cbFile->currentText(), u"c:\\projects\\beta.dpr"_s);
}

TEST_F(MainWindow, ControlsKeepTheirAnchorsWhenTheWindowGrows)
{
    struct Place
    {
        QWidget *control;
        QRect designed;
    };
    const QList<Place> places = {
        { window->cbFile, QRect(8, 13, 653, 22) },     { window->btSort, QRect(667, 47, 107, 33) },
        { window->btSave, QRect(667, 86, 107, 33) },   { window->btOpen, QRect(667, 8, 107, 33) },
        { window->mmProject, QRect(8, 41, 653, 565) },
    };
    for (const Place &place : places)
        EXPECT_EQ(place.control->geometry(), place.designed)
                << qPrintable(place.control->objectName());
    // The label fits its text and keeps its right and bottom edges.
    EXPECT_EQ(window->laVersion->geometry().right() + 1, 774);
    EXPECT_EQ(window->laVersion->geometry().bottom() + 1, 606);

    window->resize(782 + 200, 614 + 100);
    EXPECT_EQ(window->cbFile->geometry(), QRect(8, 13, 853, 22));
    EXPECT_EQ(window->btSort->geometry(), QRect(867, 47, 107, 33));
    EXPECT_EQ(window->btSave->geometry(), QRect(867, 86, 107, 33));
    EXPECT_EQ(window->btOpen->geometry(), QRect(867, 8, 107, 33));
    EXPECT_EQ(window->mmProject->geometry(), QRect(8, 41, 853, 665));
    EXPECT_EQ(window->laVersion->geometry().right() + 1, 974);
    EXPECT_EQ(window->laVersion->geometry().bottom() + 1, 706);
}

// Open, Sort and Save through the buttons: the bytes on disk are what kelvane-sort writes.
class TypicalRun : public MainWindow, public testing::WithParamInterface<const char *>
{ };

TEST_P(TypicalRun, OpenSortSaveWritesTheSortedFileInItsEncoding)
{
    const QString encoding = QString::fromLatin1(GetParam());
    const QString name = copyFixture(u"cli/unsorted-"_s + encoding + u".dpr"_s, u"Project.dpr"_s);

    open(name);
    EXPECT_EQ(window->state(), CommandState::Loaded);
    click(window->btSort);
    EXPECT_EQ(window->state(), CommandState::Sorted);
    click(window->btSave);

    EXPECT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(window->state(), CommandState::Idle);
    EXPECT_EQ(fileBytes(name), fileBytes(dataPath(u"cli/sorted-"_s + encoding + u".dpr"_s)));
    EXPECT_EQ(history(), QStringList{ name });
}

INSTANTIATE_TEST_SUITE_P(Encodings, TypicalRun,
                         testing::Values("utf8", "utf16le", "utf16be", "ansi1251"));

TEST_F(MainWindow, OneUndoTakesBackAWholeSort)
{
    const QString name = copyFixture(u"cli/unsorted-utf8.dpr"_s, u"Project.dpr"_s);
    open(name);
    const QString loaded = window->projectText();
    click(window->btSort);
    ASSERT_NE(window->projectText(), loaded);

    window->mmProject->setFocus();
    QTest::keyClick(window->mmProject, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->projectText(), loaded);
}

TEST_F(MainWindow, SortHighlightsTheLinesThatWereNotUnitLines)
{
    open(copyFixture(u"cli/irregular.dpr"_s, u"Tools.dpr"_s));
    click(window->btSort);
    // What the rewrite made of the {$IFDEF} and {$ENDIF} lines and of the unit line that ended
    // in a blank.
    QStringList lines;
    const QStringList text = window->projectText().split(u"\r\n"_s);
    for (const qsizetype line : window->highlightedLines())
        lines.append(text.value(line));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.filter(u"$IFDEF DEBUG"_s).size() == 1) << qPrintable(lines.join(u'|'));
    EXPECT_TRUE(lines.filter(u"$ENDIF"_s).size() == 1) << qPrintable(lines.join(u'|'));
    EXPECT_TRUE(lines.filter(u"Trace.pas"_s).size() == 1) << qPrintable(lines.join(u'|'));
    EXPECT_EQ(window->mmProject->extraSelections().size(), 3);
}

TEST_F(MainWindow, OpenWithAnEmptyFieldAsksTheDialog)
{
    const QString name = copyFixture(u"cli/unsorted-utf8.dpr"_s, u"Chosen.dpr"_s);
    dialogs.answers.push_back(name);
    open(QString());

    EXPECT_EQ(dialogs.dialogsShown, 1);
    EXPECT_EQ(dialogs.lastOptions.filter, u"Проект Delphi|*.dpr"_s);
    EXPECT_EQ(dialogs.lastOptions.defaultExt, u".dpr"_s);
    EXPECT_EQ(window->cbFile->currentText(), name);
    EXPECT_EQ(window->state(), CommandState::Loaded);

    // The name in the field now opens the same file without the dialog.
    click(window->btOpen);
    EXPECT_EQ(dialogs.dialogsShown, 1);
    EXPECT_EQ(dialogs.errors, QStringList());
}

// Each failure as its error box shows it, and the state and text it leaves behind.
TEST_F(MainWindow, FailedOpenShowsTheReasonAndChangesNothing)
{
    const QString good = copyFixture(u"cli/unsorted-utf8.dpr"_s, u"Good.dpr"_s);
    open(good);
    const QString loaded = window->projectText();

    open(u"..."_s); // the designed text names no file
    open(dir.filePath(u"missing.dpr"_s));
    open(dir.path()); // a folder is not a file
    dialogs.answers.push_back(std::nullopt); // the dialog cancelled
    open(QString());
    const QString noFile =
            u"Cannot open file \"\". %1."_s.arg(QString::fromStdString(platformtexts::noEmptyName));
    EXPECT_EQ(dialogs.errors, QStringList({ noFile, noFile, noFile, noFile }));
    EXPECT_EQ(window->projectText(), loaded);
    EXPECT_EQ(window->state(), CommandState::Loaded);
    EXPECT_EQ(window->encoding(), TextEncoding::Utf8);

    // A bad UTF-8 file: its encoding is remembered, the text stays.
    const QString bad = dir.filePath(u"Bad.dpr"_s);
    ASSERT_TRUE(writeBytes(bad, "program Bad;\r\n"_ba));
    open(bad);
    EXPECT_EQ(window->encoding(), TextEncoding::Ansi);
    ASSERT_TRUE(writeBytes(bad, "\xEF\xBB\xBFprogram \xC3;\r\n"_ba));
    open(bad);
    EXPECT_EQ(dialogs.errors.last(),
              u"No mapping for the Unicode character exists in the target multi-byte code page."_s);
    EXPECT_EQ(window->encoding(), TextEncoding::Utf8);
    EXPECT_EQ(window->projectText(), u"program Bad;\r\n"_s);
}

TEST_F(MainWindow, EveryTransitionOfTheCommandStates)
{
    const QString empty = dir.filePath(u"Empty.dpr"_s);
    ASSERT_TRUE(writeBytes(empty, QByteArray()));
    const QString project = copyFixture(u"cli/unsorted-utf8.dpr"_s, u"Project.dpr"_s);

    open(project); // Idle -> Loaded
    EXPECT_EQ(window->state(), CommandState::Loaded);
    open(project); // Loaded -> Loaded
    EXPECT_EQ(window->state(), CommandState::Loaded);
    open(empty); // a text of no lines: Loaded -> Idle
    EXPECT_EQ(window->state(), CommandState::Idle);
    open(project);
    click(window->btSort); // Loaded -> Sorted
    EXPECT_EQ(window->state(), CommandState::Sorted);
    click(window->btSort); // Sorted -> Sorted
    EXPECT_EQ(window->state(), CommandState::Sorted);
    EXPECT_FALSE(window->btOpen->isEnabled());

    const QString nowhere = dir.filePath(u"gone/Project.dpr"_s);
    typeFileName(nowhere);
    click(window->btSave); // Sorted -> Save failed
    EXPECT_EQ(window->state(), CommandState::SaveFailed);
    EXPECT_FALSE(window->btOpen->isEnabled());
    EXPECT_FALSE(window->btSort->isEnabled());
    EXPECT_TRUE(window->btSave->isEnabled());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith(u"Cannot create file \""_s
                                             + QDir::toNativeSeparators(nowhere) + u"\". "_s))
            << qPrintable(dialogs.errors[0]);
    EXPECT_TRUE(dialogs.errors[0].endsWith(u'.'));
    // The name joined the history before the write failed.
    EXPECT_EQ(history(), QStringList{ nowhere });

    const QString fixed = dir.filePath(u"Fixed.dpr"_s);
    typeFileName(fixed);
    click(window->btSave); // Save failed -> Idle
    EXPECT_EQ(window->state(), CommandState::Idle);
    EXPECT_TRUE(QFile::exists(fixed));
    EXPECT_EQ(history(), QStringList({ nowhere, fixed }));
}

TEST_F(MainWindow, SettingsSurviveARestart)
{
    const QString first = copyFixture(u"cli/unsorted-utf8.dpr"_s, u"First.dpr"_s);
    const QString second = copyFixture(u"cli/unsorted-utf8.dpr"_s, u"Second.dpr"_s);
    window->move(120, 80);
    window->resize(900, 700);
    for (const QString &name : { first, second }) {
        open(name);
        click(window->btSort);
        click(window->btSave);
    }
    typeFileName(u"Third.dpr"_s);
    close();

    start();
    EXPECT_EQ(window->pos(), QPoint(120, 80));
    EXPECT_EQ(window->size(), QSize(900, 700));
    EXPECT_EQ(history(), QStringList({ first, second }));
    EXPECT_EQ(window->cbFile->currentText(), u"Third.dpr"_s);
    EXPECT_EQ(dialogs.errors, QStringList());
}

TEST_F(MainWindow, DestroyedWithoutACloseRequestStillRemembers)
{
    typeFileName(u"Typed.dpr"_s);
    window.reset();
    start();
    EXPECT_EQ(window->cbFile->currentText(), u"Typed.dpr"_s);
}

TEST_F(MainWindow, AFailedSettingsWriteIsShownAndTheWindowStillCloses)
{
    window.reset();
    // A settings file inside a regular file can never be written.
    ASSERT_TRUE(writeBytes(dir.filePath(u"blocker"_s), "x"_ba));
    settingsFile = dir.filePath(u"blocker/settings.ini"_s);
    start();
    window->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith(u"Cannot save the window settings to"_s))
            << qPrintable(dialogs.errors[0]);
    window.reset(); // written once already: destruction adds no second box
    EXPECT_EQ(dialogs.errors.size(), 1);
}

TEST_F(MainWindow, HostileSettingsKeepTheDesignedValues)
{
    window.reset();
    // Wrong types, absurd sizes, a list where a text belongs, and a huge history.
    QByteArray ini = "[Main.Form]\nHeight=tall\nWidth=2000000000\nLeft=1, 2\nTop=10\n"
                     "cbFile.Text=a, b\ncbFile.Items="_ba;
    for (int i = 0; i < 10'000; ++i)
        ini += (i > 0 ? ", File"_ba : "File"_ba) + QByteArray::number(i) + ".dpr"_ba;
    ASSERT_TRUE(writeBytes(settingsFile, ini + "\n"_ba));

    start();
    EXPECT_EQ(window->size(), QSize(782, 614));
    EXPECT_EQ(window->cbFile->currentText(), u"..."_s);
    EXPECT_EQ(history().size(), 8);
    EXPECT_EQ(history().last(), u"File9999.dpr"_s);
    EXPECT_EQ(dialogs.errors, QStringList());
}

TEST_F(MainWindow, InvalidBytesInTheSettingsFileDoNotStopTheStart)
{
    window.reset();
    ASSERT_TRUE(writeBytes(
            settingsFile,
            "[Main.Form]\nHeight=\xFF\xFE\nWidth=-5\ncbFile.Items=\xC3\x28, @Variant(\\0\\0)\n"
            "cbFile.Text=\"unterminated\n\x00\x01garbage\n"_ba));
    start();
    EXPECT_EQ(window->size(), QSize(782, 614));
    EXPECT_LE(history().size(), 8);
    EXPECT_EQ(window->state(), CommandState::Idle);
}

TEST(ErrorBox, TitleAndText)
{
    EXPECT_EQ(applicationTitle(u"C:/Program Files/KELVANE.EXE"_s), u"Kelvane"_s);
    EXPECT_EQ(applicationTitle(u"/usr/bin/KELVANE.bin.old"_s), u"Kelvane"_s);
    EXPECT_EQ(applicationTitle(u"/opt/Kelvane"_s), u"Kelvane"_s);

    struct Case
    {
        QString message, shown;
    };
    const Case cases[] = {
        { u"Stream write error"_s, u"Stream write error."_s },
        { u"Ends with a full stop."_s, u"Ends with a full stop."_s },
        { u"Ends with a bracket)"_s, u"Ends with a bracket)"_s }, // ')' is 41
        { u"Ends with a slash/"_s, u"Ends with a slash/."_s }, // '/' is 47
        { u"Ends in 7"_s, u"Ends in 7."_s },
        { QString(), QString() },
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorBoxText(c.message), c.shown);
}

// What the application object catches: a failure in any event handler becomes an error box
// titled with the program's name, and the program goes on.
class Throwing : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw Error("Something failed");
        return QObject::event(event);
    }
};

TEST(Application, ShowsAFailureEscapingAnEventHandler)
{
    applicationDialogs.errors.clear();
    Throwing object;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&object, &event);
    EXPECT_EQ(applicationDialogs.errors, QStringList{ u"Something failed."_s });
    EXPECT_EQ(applicationDialogs.captions,
              QStringList{ applicationTitle(QCoreApplication::applicationFilePath()) });
}

} // namespace

int main(int argc, char *argv[])
{
    // Headless unless told otherwise; CTest's environment does not reach test discovery.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv, applicationDialogs);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
