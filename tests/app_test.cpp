#include "application.h"
#include "dialogs.h"
#include "error.h"
#include "errorhandler.h"
#include "main.h"
#include "onscreen.h"
#include "platformtexts.h"
#include "projecttext.h"
#include "propstorage.h"
#include "qtprinters.h"
#include "qttestfiles.h"
#include "sorter.h"
#include "textconvert.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;

// Places as x,y widthxheight. Beside QRect, where GoogleTest looks for it.
void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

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

// Parameterised cases are named by their `name`, stable from build to build.
template<typename Case>
std::string caseName(const testing::TestParamInfo<Case> &p)
{
    return p.param.name;
}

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
        // Shortcuts reach only the active window.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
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
    void press(QWidget *focused, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        focused->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused, key, modifiers);
    }
    // The note a Sort left at its button; empty when none is showing.
    static QString sortNote() { return QToolTip::isVisible() ? QToolTip::text() : QString(); }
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
    EXPECT_EQ(window->btOpen->toolTip(), u"Открыть (Ctrl+O)"_s);
    EXPECT_EQ(window->btSort->toolTip(), u"Сортировка (Ctrl+R)"_s);
    EXPECT_EQ(window->btSave->toolTip(), u"Записать (Ctrl+S)"_s);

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
struct EncodingCase
{
    const char *name; // the encoding, as the fixtures' names give it
};

void PrintTo(const EncodingCase &c, std::ostream *out)
{
    *out << c.name;
}

class TypicalRun : public MainWindow, public testing::WithParamInterface<EncodingCase>
{ };

TEST_P(TypicalRun, OpenSortSaveWritesTheSortedFileInItsEncoding)
{
    const QString encoding = QString::fromLatin1(GetParam().name);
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
                         testing::Values(EncodingCase{ "utf8" }, EncodingCase{ "utf16le" },
                                         EncodingCase{ "utf16be" }, EncodingCase{ "ansi1251" }),
                         caseName<EncodingCase>);

// The same run from the keyboard alone: Enter in the field, then the shortcuts, each only while
// its button is enabled.
TEST_F(MainWindow, TheKeyboardRunsTheCommandsWhileTheirButtonsAreEnabled)
{
    const QString name = copyFixture(u"cli/unsorted-utf8.dpr"_s, u"Project.dpr"_s);
    press(window->mmProject, Qt::Key_R, Qt::ControlModifier);
    press(window->mmProject, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window->state(), CommandState::Idle);
    EXPECT_EQ(window->mmProject->toPlainText(), u"..."_s);

    typeFileName(name);
    QTest::keyClick(window->cbFile, Qt::Key_Return);
    ASSERT_EQ(window->state(), CommandState::Loaded);
    const QString loaded = window->projectText();

    // The shortcut leaves the focus in the editor, where Ctrl+Z takes back the whole Sort.
    press(window->mmProject, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(window->state(), CommandState::Sorted);
    EXPECT_NE(window->projectText(), loaded);
    EXPECT_EQ(QApplication::focusWidget(), window->mmProject);
    QTest::keyClick(window->mmProject, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->projectText(), loaded);
    QTest::keyClick(window->mmProject, Qt::Key_R, Qt::ControlModifier);

    // Open is disabled after a Sort: neither Enter in the field nor Ctrl+O opens anything.
    const QString other = copyFixture(u"cli/sorted-utf8.dpr"_s, u"Other.dpr"_s);
    typeFileName(other);
    QTest::keyClick(window->cbFile, Qt::Key_Return);
    QTest::keyClick(window->cbFile, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(window->state(), CommandState::Sorted);

    typeFileName(name);
    QTest::keyClick(window->cbFile, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window->state(), CommandState::Idle);
    EXPECT_EQ(fileBytes(name), fileBytes(dataPath(u"cli/sorted-utf8.dpr"_s)));
    EXPECT_EQ(dialogs.dialogsShown, 0);
    EXPECT_EQ(dialogs.errors, QStringList());
}

TEST_F(MainWindow, EnterClicksTheFocusedButton)
{
    const QString name = copyFixture(u"cli/unsorted-utf8.dpr"_s, u"Project.dpr"_s);
    typeFileName(name);
    press(window->btOpen, Qt::Key_Return);
    EXPECT_EQ(window->state(), CommandState::Loaded);
    press(window->btSort, Qt::Key_Enter); // the keypad's
    EXPECT_EQ(window->state(), CommandState::Sorted);
    press(window->btSave, Qt::Key_Return);
    EXPECT_EQ(window->state(), CommandState::Idle);
    EXPECT_EQ(fileBytes(name), fileBytes(dataPath(u"cli/sorted-utf8.dpr"_s)));
}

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

TEST_F(MainWindow, SortHighlightsTheLinesKeptInsideTheBlock)
{
    open(copyFixture(u"cli/irregular.dpr"_s, u"Tools.dpr"_s));
    ProjectText expected(toU16(window->projectText()));
    const SortReport report = SortUsesBlock(expected);
    click(window->btSort);

    // Exactly the lines the rewrite reports, the conditional's among them.
    EXPECT_EQ(window->highlightedLines(), report.fixedLines);
    QStringList lines;
    const QStringList text = window->projectText().split(u"\r\n"_s);
    for (const std::ptrdiff_t line : window->highlightedLines())
        lines.append(text.value(line));
    EXPECT_EQ(lines.filter(u"$IFDEF DEBUG"_s).size(), 1) << qPrintable(lines.join(u'|'));
    EXPECT_EQ(lines.filter(u"$ENDIF"_s).size(), 1) << qPrintable(lines.join(u'|'));
    const QList<QTextEdit::ExtraSelection> selections = window->mmProject->extraSelections();
    ASSERT_EQ(std::size_t(selections.size()), report.fixedLines.size());
    for (std::size_t i = 0; i < report.fixedLines.size(); ++i)
        EXPECT_EQ(selections[qsizetype(i)].cursor.blockNumber(), report.fixedLines[i]);

    // The next Open shows another text: nothing of it is highlighted.
    click(window->btSave);
    open(copyFixture(u"cli/unsorted-utf8.dpr"_s, u"Next.dpr"_s));
    EXPECT_EQ(window->state(), CommandState::Loaded);
    EXPECT_TRUE(window->highlightedLines().empty());
    EXPECT_TRUE(window->mmProject->extraSelections().isEmpty());
}

// When a Sort leaves the text as it was, a note at the Sort button says why: no box to dismiss,
// no control moved, and nothing to undo.
struct NoteCase
{
    const char *name;
    const char *text; // line breaks as "\n"
    const char16_t *note; // empty when the Sort changes the text
};

void PrintTo(const NoteCase &c, std::ostream *out)
{
    *out << c.name;
}

class SortNote : public MainWindow, public testing::WithParamInterface<NoteCase>
{ };

TEST_P(SortNote, SaysWhyTheTextStayedAsItWas)
{
    const QString note = QString::fromUtf16(GetParam().note);
    const QString name = dir.filePath(u"Project.dpr"_s);
    ASSERT_TRUE(writeBytes(name, QByteArray(GetParam().text).replace("\n", "\r\n")));
    open(name);
    const QString loaded = window->projectText();
    QList<QRect> places;
    for (const QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        places.append(control->geometry());

    click(window->btSort);
    EXPECT_EQ(sortNote(), note);
    EXPECT_EQ(window->projectText() == loaded, !note.isEmpty());
    EXPECT_EQ(window->mmProject->document()->isUndoAvailable(), note.isEmpty());
    EXPECT_EQ(window->state(), CommandState::Sorted);
    EXPECT_EQ(dialogs.errors, QStringList());
    QList<QRect> after;
    for (const QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        after.append(control->geometry());
    EXPECT_EQ(after, places);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, SortNote,
        testing::Values(
                NoteCase{ "no_uses_clause", "program X;\n\nbegin\nend.\n",
                          u"No uses clause found; the text is unchanged" },
                NoteCase{ "no_project_units",
                          "program X;\n\nuses\n  Forms, // kept in place\n  SysUtils;\n\n"
                          "{$R *.res}\n\nbegin\nend.\n",
                          u"The uses clause lists no project units (Name in 'path'); the text is "
                          u"unchanged" },
                NoteCase{ "already_in_order",
                          "program X;\n\nuses\n  Forms,\n  A in 'A.pas',\n  B in 'B.pas';\n"
                          "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}\n\n"
                          "begin\nend.\n",
                          u"The project units are already in order" },
                NoteCase{ "sorted", "uses\n  B in 'B.pas',\n  A in 'A.pas';\n\n{$R *.res}\n",
                          u"" }),
        caseName<NoteCase>);

// A result longer than the editor holds: every short line padded to a very long name's column.
TEST_F(MainWindow, ASortTooLargeForTheEditorIsAnErrorAndChangesNothing)
{
    constexpr int nameLength = 20'000;
    constexpr int unitCount = 900; // unitCount * nameLength passes MemoCapacity
    QByteArray text = "program Big;\r\n\r\nuses\r\n  "_ba + QByteArray(nameLength, 'A')
            + " in 'A.pas',\r\n"_ba;
    for (int i = 0; i < unitCount; ++i)
        text += "  U"_ba + QByteArray::number(i) + " in 'U"_ba + QByteArray::number(i)
                + (i + 1 < unitCount ? ".pas',\r\n"_ba : ".pas';\r\n"_ba);
    text += "\r\n{$R *.res}\r\n\r\nbegin\r\nend.\r\n"_ba;
    const QString name = dir.filePath(u"Big.dpr"_s);
    ASSERT_TRUE(writeBytes(name, text));
    open(name);
    const QString loaded = window->projectText();

    click(window->btSort);
    EXPECT_EQ(dialogs.errors, QStringList{ u"Text exceeds memo capacity."_s });
    EXPECT_EQ(window->projectText(), loaded);
    EXPECT_FALSE(window->mmProject->document()->isUndoAvailable());
    EXPECT_EQ(window->state(), CommandState::Loaded);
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

// A place remembered on a monitor since unplugged comes back on the screen that is left, at its
// real place, which is what the next close writes.
TEST_F(MainWindow, APlaceOffEveryScreenComesBackOnTheScreen)
{
    window.reset();
    ASSERT_TRUE(writeBytes(settingsFile,
                           "[Main.Form]\nLeft=2500\nTop=1500\nWidth=782\nHeight=614\n"_ba));
    start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect place = window->geometry();
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_TRUE(screen.contains(place)) << testing::PrintToString(place);
    EXPECT_GE(place.top() - titleBar, screen.top());
    EXPECT_EQ(place.width(), 782);
    EXPECT_LE(place.height(), screen.height() - titleBar); // shrunk to fit below its title bar

    close();
    QSettings stored(settingsFile, QSettings::IniFormat);
    EXPECT_EQ(stored.value(u"Main.Form/Left"_s).toInt(), place.x());
    EXPECT_EQ(stored.value(u"Main.Form/Top"_s).toInt(), place.y());
    EXPECT_EQ(stored.value(u"Main.Form/Height"_s).toInt(), place.height());
}

// The rule itself, on screens of our own: a frame 4 pixels wide with a 30-pixel title bar.
struct PlaceCase
{
    const char *name;
    QRect client;
    QList<QRect> screens;
    QRect expected;
};

void PrintTo(const PlaceCase &c, std::ostream *out)
{
    *out << c.name;
}

class ReachablePlace : public testing::TestWithParam<PlaceCase>
{ };

TEST_P(ReachablePlace, PutsTheTitleBarWhereItCanBeGrabbed)
{
    const QRect place =
            reachablePlace(GetParam().client, QMargins(4, 30, 4, 4), GetParam().screens);
    EXPECT_EQ(place, GetParam().expected);
}

const QRect laptop(0, 0, 1280, 800);

INSTANTIATE_TEST_SUITE_P(Cases, ReachablePlace,
                         testing::Values(PlaceCase{ "visible_place_stays",
                                                    QRect(100, 100, 782, 614),
                                                    { laptop },
                                                    QRect(100, 100, 782, 614) },
                                         // Enough of the title bar to grab at a corner: the place
                                         // is the user's choice.
                                         PlaceCase{ "partly_visible_place_stays",
                                                    QRect(1240, 12, 782, 614),
                                                    { laptop },
                                                    QRect(1240, 12, 782, 614) },
                                         PlaceCase{ "unplugged_monitor",
                                                    QRect(2500, 1500, 782, 614),
                                                    { laptop },
                                                    QRect(249, 106, 782, 614) },
                                         PlaceCase{ "larger_than_the_screen",
                                                    QRect(3000, 100, 1600, 1000),
                                                    { laptop },
                                                    QRect(4, 30, 1272, 766) },
                                         PlaceCase{ "title_bar_above_the_screen",
                                                    QRect(100, 5, 782, 614),
                                                    { laptop },
                                                    QRect(249, 106, 782, 614) },
                                         PlaceCase{ "title_bar_sliver_at_the_edge",
                                                    QRect(1260, 100, 782, 614),
                                                    { laptop },
                                                    QRect(249, 106, 782, 614) },
                                         PlaceCase{ "second_monitor_still_there",
                                                    QRect(2500, 500, 782, 614),
                                                    { laptop, QRect(1280, 0, 1920, 1080) },
                                                    QRect(2500, 500, 782, 614) },
                                         PlaceCase{ "nearest_of_two_monitors",
                                                    QRect(-2900, 300, 782, 614),
                                                    { laptop, QRect(-1920, 0, 1920, 1080) },
                                                    QRect(-1350, 246, 782, 614) },
                                         PlaceCase{ "no_screens_known",
                                                    QRect(2500, 1500, 782, 614),
                                                    {},
                                                    QRect(2500, 1500, 782, 614) }),
                         caseName<PlaceCase>);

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
