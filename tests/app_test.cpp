#include "app/application.h"
#include "app/dialogs.h"
#include "app/main.h"
#include "app/propstorage.h"
#include "app/textconvert.h"
#include "common/error.h"
#include "tests/platformtexts.h"
#include "tests/qtprinters.h"
#include "tests/qttestfiles.h"
#include "ui_main.h"
#include "versioninfo/versioninfo.h"
#include "window/design.h"
#include "window/texts.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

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
        noteCursor();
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
        noteCursor();
        captions.append(caption);
        errors.append(text);
    }
    bool askYesNo(QWidget *, const QString &, const QString &question) override
    {
        noteCursor();
        questions.append(question);
        return replaceAnswer;
    }
    // A box that waits for the user must not show the busy cursor.
    void noteCursor()
    {
        if (QGuiApplication::overrideCursor() != nullptr)
            ++busyBoxes;
    }

    std::deque<std::optional<QString>> answers;
    OpenDialogOptions lastOptions;
    int dialogsShown = 0;
    QStringList captions;
    QStringList errors;
    QStringList questions;
    bool replaceAnswer = false;
    int busyBoxes = 0;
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
    EXPECT_EQ(window->font().families().value(0), toQString(design::fontName));
    EXPECT_EQ(window->font().pointSize(), 9);
    EXPECT_EQ(window->mmProject->font().families().value(0), toQString(design::editorFontName));
    EXPECT_EQ(window->mmProject->font().pointSize(), 9); // -12 pixels at 96 per inch
    EXPECT_EQ(window->mmProject->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(window->mmProject->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window->laVersion->text(),
              toQString(FormatVersionText(toU16(QString::fromStdString(platformtexts::version)))));
    EXPECT_EQ(window->btOpen->toolTip(), u"Открыть (Ctrl+O)"_s);
    EXPECT_EQ(window->btSort->toolTip(), u"Сортировка (Ctrl+R)"_s);
    EXPECT_EQ(window->btSave->toolTip(), u"Записать (Ctrl+S)"_s);
}

// What a designed control shows as its text.
QString designedText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *field = qobject_cast<const QComboBox *>(widget))
        return field->currentText();
    if (const auto *button = qobject_cast<const QPushButton *>(widget))
        return button->text();
    if (const auto *editor = qobject_cast<const QPlainTextEdit *>(widget))
        return editor->toPlainText();
    return u"(no text)"_s;
}

bool isOfKind(const QWidget *widget, design::Kind kind)
{
    switch (kind) {
    case design::Kind::Label:
        return qobject_cast<const QLabel *>(widget) != nullptr;
    case design::Kind::Field:
        return qobject_cast<const QComboBox *>(widget) != nullptr;
    case design::Kind::Button:
        return qobject_cast<const QPushButton *>(widget) != nullptr;
    case design::Kind::Editor:
        return qobject_cast<const QPlainTextEdit *>(widget) != nullptr;
    }
    return false;
}

// The .ui holds the window of the design table, which the Win32 window is built from: the
// caption, the client size, and each control's kind, place, text and tab order, in creation
// order.
TEST(Design, TheUiFileHoldsTheDesignTable)
{
    QWidget form;
    Ui::TMainFM ui;
    ui.setupUi(&form);
    EXPECT_EQ(form.windowTitle(), toQString(design::caption));
    EXPECT_EQ(form.size(), QSize(design::clientWidth, design::clientHeight));
    EXPECT_EQ(ui.cbFile->maxVisibleItems(), design::dropDownCount);

    const QList<QWidget *> children =
            form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(std::size_t(children.size()), design::controls.size());
    std::vector<const QWidget *> tabOrder; // the table's order, labels left out
    for (std::size_t i = 0; i < design::controls.size(); ++i) {
        const design::Control &control = design::controls[i];
        const QWidget *widget = children[qsizetype(i)];
        const QString name = QString::fromLatin1(control.name);
        EXPECT_EQ(widget->objectName(), name);
        EXPECT_TRUE(isOfKind(widget, control.kind)) << control.name;
        EXPECT_EQ(widget->geometry(),
                  QRect(control.place.left, control.place.top, control.place.width,
                        control.place.height))
                << control.name;
        EXPECT_EQ(designedText(widget), toQString(control.text)) << control.name;
        if (control.kind == design::Kind::Label)
            EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << control.name;
        else
            tabOrder.push_back(widget);
    }
    // The focus chain visits the controls in the table's order (disabled buttons are skipped by
    // the keyboard, not by the order).
    for (std::size_t i = 0; i + 1 < tabOrder.size(); ++i) {
        const QWidget *next = tabOrder[i]->nextInFocusChain();
        while (next->focusProxy() == tabOrder[i] || next->parentWidget() == tabOrder[i])
            next = next->nextInFocusChain();
        EXPECT_EQ(next, tabOrder[i + 1]) << i;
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
    QList<Place> places;
    for (const design::Control &control : design::controls) {
        if (control.kind == design::Kind::Label)
            continue; // it fits its text
        auto *widget = window->findChild<QWidget *>(QString::fromLatin1(control.name));
        ASSERT_NE(widget, nullptr) << control.name;
        places.append({ widget,
                        QRect(control.place.left, control.place.top, control.place.width,
                              control.place.height) });
    }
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
    click(window->btSort);

    // Exactly the conditional's two lines, which split the units into runs sorted apart.
    const std::vector<std::ptrdiff_t> kept{ 3, 5 };
    EXPECT_EQ(window->highlightedLines(), kept);
    const QStringList text = window->projectText().split(u"\r\n"_s);
    EXPECT_EQ(text.value(3), u"  {$IFDEF DEBUG}"_s);
    EXPECT_EQ(text.value(5), u"  {$ENDIF}"_s);
    const QList<QTextEdit::ExtraSelection> selections = window->mmProject->extraSelections();
    ASSERT_EQ(std::size_t(selections.size()), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(selections[qsizetype(i)].cursor.blockNumber(), kept[i]);

    // The next Open shows another text: nothing of it is highlighted.
    click(window->btSave);
    open(copyFixture(u"cli/unsorted-utf8.dpr"_s, u"Next.dpr"_s));
    EXPECT_EQ(window->state(), CommandState::Loaded);
    EXPECT_TRUE(window->highlightedLines().empty());
    EXPECT_TRUE(window->mmProject->extraSelections().isEmpty());
}

// The note shows at the Sort button as a tooltip: no box to dismiss, no control moved.
TEST_F(MainWindow, ASortNoteShowsAtTheSortButton)
{
    const QString name = dir.filePath(u"Project.dpr"_s);
    ASSERT_TRUE(writeBytes(name, "program X;\r\n\r\nbegin\r\nend.\r\n"_ba));
    open(name);
    QList<QRect> places;
    for (const QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        places.append(control->geometry());

    click(window->btSort);
    EXPECT_EQ(sortNote(), toQString(texts::noUsesClause));
    EXPECT_FALSE(window->mmProject->document()->isUndoAvailable());
    QList<QRect> after;
    for (const QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        after.append(control->geometry());
    EXPECT_EQ(after, places);
}

// A save to an existing file other than the loaded one asks through the dialog seam: No writes
// nothing and keeps the states, Yes writes.
TEST_F(MainWindow, SavingOverAnotherFileAsksFirst)
{
    const QString project = copyFixture(u"cli/unsorted-utf8.dpr"_s, u"A.dpr"_s);
    const QString other = copyFixture(u"cli/unsorted-utf16le.dpr"_s, u"B.dpr"_s);
    const QByteArray otherBytes = fileBytes(other);
    open(project);
    click(window->btSort);
    typeFileName(other);

    dialogs.replaceAnswer = false;
    click(window->btSave);
    const QString question = u"Файл «B.dpr» уже существует. Заменить его?"_s;
    EXPECT_EQ(dialogs.questions, QStringList{ question });
    EXPECT_EQ(fileBytes(other), otherBytes);
    EXPECT_EQ(window->state(), CommandState::Sorted);
    EXPECT_FALSE(window->btOpen->isEnabled());
    EXPECT_TRUE(window->btSave->isEnabled());
    EXPECT_EQ(history(), QStringList());

    dialogs.replaceAnswer = true;
    click(window->btSave);
    EXPECT_EQ(dialogs.questions, QStringList({ question, question }));
    EXPECT_EQ(fileBytes(other), fileBytes(dataPath(u"cli/sorted-utf8.dpr"_s)));
    EXPECT_EQ(window->state(), CommandState::Idle);
    EXPECT_EQ(history(), QStringList{ other });
    EXPECT_EQ(dialogs.errors, QStringList());

    // Neither the question nor the error box showed the busy cursor, and no command left it.
    typeFileName(u"Missing.dpr"_s);
    click(window->btOpen);
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.busyBoxes, 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Runs `act` on the modal dialog that is about to show, once it shows.
void whenModalShows(const std::function<void(QWidget *)> &act)
{
    QTimer::singleShot(10, [act] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            act(dialog);
        else
            whenModalShows(act);
    });
}

// Presses `key` in the modal box that is about to show, once it shows.
void pressInModalBox(Qt::Key key)
{
    whenModalShows([key](QWidget *box) { QTest::keyClick(box, key); });
}

// The system's question box replaces a file only when Yes is chosen: Enter and Esc say No.
TEST(SystemDialogs, TheQuestionAnswersNoToEnterAndEscape)
{
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Escape }) {
        pressInModalBox(key);
        SystemDialogs dialogs;
        EXPECT_FALSE(dialogs.askYesNo(nullptr, u"Kelvane"_s, u"Replace?"_s)) << key;
    }
}

// The dialog seam gets the design's filter and extension.
TEST_F(MainWindow, OpenWithAnEmptyFieldAsksTheDialog)
{
    const QString name = copyFixture(u"cli/unsorted-utf8.dpr"_s, u"Chosen.dpr"_s);
    dialogs.answers.push_back(name);
    open(QString());

    EXPECT_EQ(dialogs.dialogsShown, 1);
    EXPECT_EQ(dialogs.lastOptions.filter, u"Проект Delphi|*.dpr|Пакет Delphi|*.dpk|Все файлы|*.*");
    EXPECT_EQ(dialogs.lastOptions.defaultExt, u".dpr");
    EXPECT_EQ(window->cbFile->currentText(), name);
    EXPECT_EQ(window->state(), CommandState::Loaded);
}

// The system's file dialog offers projects first, chosen at start, then packages and all files.
TEST(SystemDialogs, TheOpenDialogOffersProjectsFirstThenPackagesAndAllFiles)
{
    QStringList offered;
    QString chosen;
    QString suffix;
    whenModalShows([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        ASSERT_NE(files, nullptr);
        offered = files->nameFilters();
        chosen = files->selectedNameFilter();
        suffix = files->defaultSuffix();
        files->reject();
    });
    SystemDialogs dialogs;
    EXPECT_EQ(dialogs.openFileName(nullptr, openDialogOptions()), std::nullopt);
    EXPECT_EQ(offered,
              QStringList({ u"Проект Delphi (*.dpr)"_s, u"Пакет Delphi (*.dpk)"_s,
                            u"Все файлы (*.*)"_s }));
    EXPECT_EQ(chosen, offered.value(0));
    EXPECT_EQ(suffix, u"dpr"_s);
    // Several patterns of one entry are one list.
    EXPECT_EQ(qtNameFilters(u"Delphi|*.dpr;*.dpk"_s), QStringList{ u"Delphi (*.dpr *.dpk)"_s });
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

// The window is never smaller than the design's smallest client area, neither by the user's
// hand nor by a remembered size.
TEST_F(MainWindow, NeverSmallerThanTheDesignAllows)
{
    EXPECT_EQ(window->minimumSize(), QSize(400, 300));
    window->resize(100, 100);
    EXPECT_EQ(window->size(), QSize(400, 300));

    window.reset();
    ASSERT_TRUE(writeBytes(settingsFile, "[Main.Form]\nWidth=1\nHeight=150\n"_ba));
    start();
    EXPECT_EQ(window->size(), QSize(400, 300));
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
    // Other tests may have left boxes here, in any order: only this one's count.
    applicationDialogs.errors.clear();
    applicationDialogs.captions.clear();
    Throwing object;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&object, &event);
    EXPECT_EQ(applicationDialogs.errors, QStringList{ u"Something failed."_s });
    EXPECT_EQ(applicationDialogs.captions, QStringList{ u"app_test"_s });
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
