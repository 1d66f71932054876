// The window's behaviour, on a fake window: the command states, the handlers, the notes, the
// remembered settings and the error box, as both the Qt and the Win32 window run them.

#include "platform/utf.h"
#include "tests/namedcase.h"
#include "tests/platformtexts.h"
#include "tests/testfiles.h"
#include "versioninfo/versioninfo.h"
#include "window/design.h"
#include "window/errorbox.h"
#include "window/geometry.h"
#include "window/mainform.h"
#include "window/texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <variant>

void PrintTo(const Rect &r, std::ostream *out)
{
    *out << r.left << ',' << r.top << ' ' << r.width << 'x' << r.height;
}

namespace {

std::u16string u16(std::string_view utf8)
{
    return utf::fromUtf8(utf8);
}

// The controls as plain values; the dialog answered from a queue and error boxes recorded.
class FakeView final : public MainView
{
public:
    void setOpenEnabled(bool enabled) override { buttons.open = enabled; }
    void setSortEnabled(bool enabled) override { buttons.sort = enabled; }
    void setSaveEnabled(bool enabled) override { buttons.save = enabled; }
    std::u16string fileText() const override { return field; }
    void setFileText(std::u16string_view text) override { field = text; }
    std::vector<std::u16string> fileItems() const override { return items; }
    void setFileItems(const std::vector<std::u16string> &list) override
    {
        noteBusy(u"setFileItems");
        items = list;
    }
    std::u16string editorText() const override { return editor; }
    void setEditorText(std::u16string_view text) override
    {
        noteBusy(u"setEditorText");
        if (refuseText)
            throw Error::tooLarge();
        editor = text;
        undo.reset();
    }
    void replaceEditorText(std::u16string_view text) override
    {
        noteBusy(u"replaceEditorText");
        undo = editor;
        editor = text;
    }
    bool editorHoldsNullCharacters() const override { return holdsNullCharacters; }
    void highlightLines(const std::vector<std::ptrdiff_t> &lines) override { marked = lines; }
    void showSortNote(std::u16string_view text) override { note = text; }
    void setBusy(bool on) override { busy = on; }
    void setVersionText(std::u16string_view text) override { version = text; }
    // Records whether the busy cursor showed as `call` ran.
    void noteBusy(std::u16string_view call)
    {
        calls.push_back(std::u16string(call) + (busy ? u" busy" : u""));
    }
    std::optional<std::u16string> runOpenDialog(const OpenDialogOptions &options) override
    {
        noteBusy(u"runOpenDialog");
        lastOptions = options;
        ++dialogsShown;
        if (answers.empty())
            return std::nullopt;
        std::optional<std::u16string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showErrorBox(std::u16string_view caption, std::u16string_view text) override
    {
        noteBusy(u"showErrorBox");
        captions.emplace_back(caption);
        errors.emplace_back(text);
    }
    bool askYesNo(std::u16string_view caption, std::u16string_view question) override
    {
        noteBusy(u"askYesNo");
        questionCaptions.emplace_back(caption);
        questions.emplace_back(question);
        return replaceAnswer;
    }
    std::u16string executablePath() const override { return u"C:\\Program Files\\KELVANE.EXE"; }
    Rect windowPlace() const override { return place; }
    int pixelsPerInch() const override { return ppi; }
    Margins windowFrame() const override { return placeFrame; }
    void setWindowSize(int width, int height) override
    {
        place.width = width;
        place.height = height;
    }
    void setWindowPlace(const Rect &r) override { place = reachablePlace(r, frame, screens); }

    ButtonStates buttons{ false, false, false };
    std::u16string field = u"...";
    std::vector<std::u16string> items;
    std::u16string editor = u"...";
    std::optional<std::u16string> undo;
    bool refuseText = false;
    bool holdsNullCharacters = true;
    bool busy = false;
    std::vector<std::u16string> calls; // the calls noteBusy records
    std::vector<std::ptrdiff_t> marked;
    std::u16string note;
    std::u16string version;
    std::deque<std::optional<std::u16string>> answers;
    OpenDialogOptions lastOptions;
    int dialogsShown = 0;
    std::vector<std::u16string> captions;
    std::vector<std::u16string> errors;
    std::vector<std::u16string> questionCaptions;
    std::vector<std::u16string> questions;
    bool replaceAnswer = false;
    Rect place{ 0, 0, design::clientWidth, design::clientHeight };
    int ppi = design::pixelsPerInch;
    Margins placeFrame; // none: the place is the client area's, as the Qt window gives it
    Margins frame{ 4, 30, 4, 4 };
    std::vector<Rect> screens{ { 0, 0, 1280, 800 } };
};

using Value = std::variant<std::int64_t, std::u16string, std::vector<std::u16string>>;
using Values = std::map<std::u16string, Value, std::less<>>;

// Settings in memory, kept between the windows of one test.
class FakeSettings final : public SettingsManager
{
public:
    class Store final : public SettingsStore
    {
    public:
        explicit Store(FakeSettings &owner) : m_owner(owner), m_values(owner.values) { }
        template<typename T>
        std::optional<T> read(std::u16string_view name) const
        {
            const auto found = m_values.find(name);
            if (found == m_values.end() || !std::holds_alternative<T>(found->second))
                return std::nullopt;
            return std::get<T>(found->second);
        }
        std::optional<std::int64_t> readInteger(std::u16string_view name) const override
        {
            return read<std::int64_t>(name);
        }
        std::optional<std::u16string> readText(std::u16string_view name) const override
        {
            return read<std::u16string>(name);
        }
        std::optional<std::vector<std::u16string>>
        readTextList(std::u16string_view name) const override
        {
            return read<std::vector<std::u16string>>(name);
        }
        void writeInteger(std::u16string_view name, std::int64_t value) override
        {
            m_values[std::u16string(name)] = value;
        }
        void writeText(std::u16string_view name, std::u16string_view text) override
        {
            m_values[std::u16string(name)] = std::u16string(text);
        }
        void writeTextList(std::u16string_view name,
                           const std::vector<std::u16string> &texts) override
        {
            m_values[std::u16string(name)] = texts;
        }
        bool commit() override
        {
            ++m_owner.commits;
            if (m_owner.failCommit)
                return false;
            m_owner.values = m_values;
            return true;
        }
        std::u16string place() const override { return u"HKCU\\Test"; }

    private:
        FakeSettings &m_owner;
        Values m_values;
    };

    std::unique_ptr<SettingsStore> open(std::u16string_view section) const override
    {
        sections.emplace_back(section);
        return std::make_unique<Store>(const_cast<FakeSettings &>(*this));
    }

    Values values;
    bool failCommit = false;
    int commits = 0;
    mutable std::vector<std::u16string> sections;
};

template<typename Case>
requires requires(const Case &c)
{
    c.name;
}
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

// One window as it starts: created, then shown.
class Window : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        start();
    }
    void start(const FakeView &initial = FakeView(), std::ptrdiff_t capacity = MemoCapacity)
    {
        view = initial;
        form = std::make_unique<MainForm>(view, settings, capacity);
        form->setAnsiCodePage("windows-1251");
        form->run(&MainForm::FormCreate);
        form->run(&MainForm::FormShow);
    }
    void closeWindow()
    {
        form->run(&MainForm::FormCloseQuery);
        form->run(&MainForm::FormDestroy);
        form.reset();
    }
    // The commands as the buttons and keys run them.
    void open(const std::string &name)
    {
        view.field = u16(name);
        form->command(design::Command::Open);
    }
    void sort() { form->command(design::Command::Sort); }
    void save() { form->command(design::Command::Save); }
    // Saves the sorted cli/unsorted-utf8.dpr to `target`, the field's name, answering
    // `question` No and then Yes. No writes nothing and leaves everything as it was before Save;
    // Yes writes as any save does.
    void saveAnsweringNoThenYes(const std::string &target, const std::u16string &question)
    {
        const std::string bytes = fileBytes(target);
        const FakeView before = view;
        view.replaceAnswer = false;
        save();
        EXPECT_EQ(view.questions, std::vector<std::u16string>{ question });
        EXPECT_EQ(view.questionCaptions, std::vector<std::u16string>{ u"Kelvane" });
        EXPECT_EQ(fileBytes(target), bytes);
        EXPECT_EQ(form->state(), CommandState::Sorted);
        EXPECT_EQ(view.buttons, before.buttons);
        EXPECT_EQ(view.items, before.items);
        EXPECT_EQ(view.field, before.field);
        EXPECT_EQ(view.editor, before.editor);
        EXPECT_TRUE(view.errors.empty());

        view.replaceAnswer = true;
        save();
        EXPECT_EQ(view.questions, (std::vector<std::u16string>{ question, question }));
        EXPECT_EQ(fileBytes(target), fileBytes(dataPath("cli/sorted-utf8.dpr")));
        EXPECT_EQ(form->state(), CommandState::Idle);
        EXPECT_EQ(view.items, std::vector<std::u16string>{ u16(target) });
        EXPECT_TRUE(view.errors.empty());
    }
    std::string copyFixture(std::string_view fixture, std::string_view as)
    {
        const std::string name = dir.filePath(as);
        EXPECT_TRUE(writeBytes(name, fileBytes(dataPath(fixture))));
        return name;
    }

    TemporaryDir dir;
    FakeSettings settings;
    FakeView view;
    std::unique_ptr<MainForm> form;
};

TEST_F(Window, StartsWithOnlyOpenAndTheVersion)
{
    EXPECT_EQ(form->state(), CommandState::Idle);
    EXPECT_EQ(view.buttons, (ButtonStates{ true, false, false }));
    // The build's version, in the label's form (versioninfo_test holds that form to its cases).
    EXPECT_EQ(view.version, FormatVersionText(u16(platformtexts::version)));
    EXPECT_EQ(view.field, u"...");
    EXPECT_EQ(view.editor, u"...");
    EXPECT_TRUE(view.errors.empty());
}

struct EncodingCase
{
    std::string name; // as the fixtures' names give it
};

class TypicalRun : public Window, public testing::WithParamInterface<EncodingCase>
{ };

TEST_P(TypicalRun, OpenSortSaveWritesTheSortedFileInItsEncoding)
{
    const std::string name = copyFixture("cli/unsorted-" + GetParam().name + ".dpr", "Project.dpr");
    open(name);
    EXPECT_EQ(form->state(), CommandState::Loaded);
    EXPECT_EQ(view.buttons, (ButtonStates{ true, true, false }));
    sort();
    EXPECT_EQ(form->state(), CommandState::Sorted);
    EXPECT_EQ(view.buttons, (ButtonStates{ false, true, true }));
    save();

    EXPECT_EQ(view.errors, std::vector<std::u16string>());
    EXPECT_EQ(form->state(), CommandState::Idle);
    EXPECT_EQ(fileBytes(name), fileBytes(dataPath("cli/sorted-" + GetParam().name + ".dpr")));
    EXPECT_EQ(view.items, std::vector<std::u16string>{ u16(name) });
}

INSTANTIATE_TEST_SUITE_P(Encodings, TypicalRun,
                         testing::Values(EncodingCase{ "utf8" }, EncodingCase{ "utf16le" },
                                         EncodingCase{ "utf16be" }, EncodingCase{ "ansi1251" }),
                         CaseName());

TEST_F(Window, SortIsOneEditAndMarksTheLinesKeptInsideTheBlock)
{
    open(copyFixture("cli/irregular.dpr", "Tools.dpr"));
    const std::u16string loaded = view.editor;
    sort();
    // The conditional's lines split the units into runs, sorted apart.
    EXPECT_EQ(view.editor,
              u"program Tools;\r\n"
              u"uses\r\n"
              u"  Main  in 'Main.pas' {MainFM},\r\n"
              u"  {$IFDEF DEBUG}\r\n"
              u"  Trace in 'Debug\\Trace.pas',\r\n"
              u"  {$ENDIF}\r\n"
              u"  About in 'About.pas';\r\n"
              u"{ Total: 3 customer modules, 0 base modules }\r\n"
              u"{$R *.res}\r\n"
              u"\r\n"
              u"begin\r\n"
              u"end.\r\n");
    EXPECT_EQ(view.undo, loaded); // one undo takes it all back
    const std::vector<std::ptrdiff_t> kept{ 3, 5 };
    EXPECT_EQ(view.marked, kept);
    EXPECT_EQ(form->highlightedLines(), kept);

    // The next Open shows another text: nothing of it is marked.
    save();
    open(copyFixture("cli/unsorted-utf8.dpr", "Next.dpr"));
    EXPECT_TRUE(view.marked.empty());
}

// When a Sort leaves the text as it was, a note says why; otherwise no note.
struct NoteCase
{
    std::string name;
    std::string text; // line breaks as "\n"
    std::u16string note;
};

class SortNote : public Window, public testing::WithParamInterface<NoteCase>
{ };

TEST_P(SortNote, SaysWhyTheTextStayedAsItWas)
{
    std::string text;
    for (const char c : GetParam().text)
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string name = dir.filePath("Project.dpr");
    ASSERT_TRUE(writeBytes(name, text));
    open(name);
    const std::u16string loaded = view.editor;
    sort();
    EXPECT_EQ(view.note, GetParam().note);
    EXPECT_EQ(view.editor == loaded, !GetParam().note.empty());
    EXPECT_EQ(view.undo.has_value(), GetParam().note.empty()); // nothing to undo for a note
    EXPECT_EQ(form->state(), CommandState::Sorted);
    EXPECT_TRUE(view.errors.empty());
    // The next Open takes the note away.
    save();
    open(name);
    EXPECT_EQ(view.note, u"");
}

INSTANTIATE_TEST_SUITE_P(
        Cases, SortNote,
        testing::Values(NoteCase{ "no_uses_clause", "program X;\n\nbegin\nend.\n",
                                  std::u16string(texts::noUsesClause) },
                        NoteCase{ "no_project_units",
                                  "program X;\n\nuses\n  Forms, // kept in place\n  SysUtils;\n\n"
                                  "{$R *.res}\n\nbegin\nend.\n",
                                  std::u16string(texts::noProjectUnits) },
                        NoteCase{ "package_without_contains",
                                  "package P;\n\nrequires\n  rtl;\n\nend.\n",
                                  std::u16string(texts::noContainsClause) },
                        NoteCase{ "unreadable_uses_clause",
                                  "program X;\n\nuses\n  B in 'B.pas', { B's form\n"
                                  "  A in 'A.pas';\n\nbegin\nend.\n",
                                  u"Раздел uses не удаётся прочитать: комментарий, открытый в "
                                  u"строке 4, не закрыт; текст не изменён" },
                        NoteCase{ "unreadable_contains_clause",
                                  "package P;\n\ncontains\n  A in 'A.pas'\n\nend.\n",
                                  u"Раздел contains не удаётся прочитать: до конца файла нет "
                                  u"завершающей его «;»; текст не изменён" },
                        NoteCase{ "package_without_units",
                                  "package P;\n\ncontains\n  Forms;\n\nend.\n",
                                  std::u16string(texts::noPackageUnits) },
                        NoteCase{ "already_in_order",
                                  "program X;\n\nuses\n  Forms,\n  A in 'A.pas',\n  B in 'B.pas';\n"
                                  "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}\n\n"
                                  "begin\nend.\n",
                                  std::u16string(texts::alreadyInOrder) },
                        NoteCase{ "sorted",
                                  "uses\n  B in 'B.pas',\n  A in 'A.pas';\n\n{$R *.res}\n", u"" }),
        CaseName());

// A result longer than the editor holds: every short line padded to a very long name's column.
TEST_F(Window, ASortTooLargeForTheEditorIsAnErrorAndChangesNothing)
{
    constexpr std::ptrdiff_t capacity = 10'000;
    constexpr std::size_t nameLength = 200;
    constexpr int unitCount = 100; // unitCount * nameLength passes the capacity
    closeWindow();
    start(FakeView(), capacity);
    std::string text =
            "program Big;\r\n\r\nuses\r\n  " + std::string(nameLength, 'A') + " in 'A.pas',\r\n";
    for (int i = 0; i < unitCount; ++i)
        text += "  U" + std::to_string(i) + " in 'U" + std::to_string(i)
                + (i + 1 < unitCount ? ".pas',\r\n" : ".pas';\r\n");
    text += "\r\n{$R *.res}\r\n\r\nbegin\r\nend.\r\n";
    const std::string name = dir.filePath("Big.dpr");
    ASSERT_TRUE(writeBytes(name, text));
    open(name);
    const std::u16string loaded = view.editor;

    sort();
    EXPECT_EQ(view.errors, std::vector<std::u16string>{ u"Text exceeds memo capacity." });
    EXPECT_EQ(view.captions, std::vector<std::u16string>{ u"Kelvane" });
    EXPECT_EQ(view.editor, loaded);
    EXPECT_FALSE(view.undo.has_value());
    EXPECT_EQ(form->state(), CommandState::Loaded);
}

TEST_F(Window, OpenWithAnEmptyFieldAsksTheDialog)
{
    const std::string name = copyFixture("cli/unsorted-utf8.dpr", "Chosen.dpr");
    view.answers.push_back(u16(name));
    open("");

    EXPECT_EQ(view.dialogsShown, 1);
    EXPECT_EQ(view.lastOptions.filter, u"Проект Delphi|*.dpr|Пакет Delphi|*.dpk|Все файлы|*.*");
    EXPECT_EQ(view.lastOptions.defaultExt, u".dpr");
    EXPECT_EQ(view.field, u16(name));
    EXPECT_EQ(form->state(), CommandState::Loaded);

    // The name in the field now opens the same file without the dialog.
    form->run(&MainForm::btOpenClick);
    EXPECT_EQ(view.dialogsShown, 1);
    EXPECT_TRUE(view.errors.empty());
}

// A failed Open leaves everything as it was: the text, the states, the marks, and the encoding
// the next Save writes with. So after a failed Open of another file, the file that was open is
// still saved in its own encoding.
struct FailedOpenCase
{
    std::string name;
    // Readies the Open that fails, in `folder` and `view`: the name the field then holds (the
    // empty one asks the dialog, which is cancelled).
    std::string (*prepare)(const std::string &folder, FakeView &view);
    std::u16string error; // the error box's text; empty: "Cannot open file """ with the reason
};

class FailedOpen : public Window, public testing::WithParamInterface<FailedOpenCase>
{ };

TEST_P(FailedOpen, ChangesNothingAndTheNextSaveKeepsTheEncoding)
{
    const FailedOpenCase &c = GetParam();
    const std::string project = copyFixture("cli/unsorted-ansi1251.dpr", "Project.dpr");
    open(project);
    ASSERT_EQ(form->state(), CommandState::Loaded);
    const FakeView before = view;

    open(c.prepare(dir.path(), view));
    view.refuseText = false;

    const std::u16string error = c.error.empty()
            ? u"Cannot open file \"\". " + u16(platformtexts::noEmptyName) + u"."
            : c.error;
    EXPECT_EQ(view.errors, std::vector<std::u16string>{ error });
    EXPECT_EQ(view.editor, before.editor);
    EXPECT_EQ(view.buttons, before.buttons);
    EXPECT_EQ(form->state(), CommandState::Loaded);
    EXPECT_EQ(view.marked, before.marked);

    view.field = u16(project);
    sort();
    save();
    EXPECT_EQ(view.errors.size(), 1U);
    EXPECT_EQ(fileBytes(project), fileBytes(dataPath("cli/sorted-ansi1251.dpr")));
}

// A file of `bytes` in `folder`.
std::string fileHolding(const std::string &folder, std::string_view bytes)
{
    const std::string name = folder + "/Other.dpr";
    EXPECT_TRUE(writeBytes(name, bytes));
    return name;
}

const std::u16string noMapping =
        u"No mapping for the Unicode character exists in the target multi-byte code page.";

const FailedOpenCase failedOpens[] = {
    { "missing_file", [](const std::string &folder, FakeView &) { return folder + "/Missing.dpr"; },
      u"" },
    { "folder", [](const std::string &folder, FakeView &) { return folder; }, u"" },
    { "designed_text", [](const std::string &, FakeView &) { return std::string("..."); }, u"" },
    { "dialog_cancelled", [](const std::string &, FakeView &) { return std::string(); }, u"" },
    { "invalid_utf8",
      [](const std::string &folder, FakeView &) {
          return fileHolding(folder, "\xEF\xBB\xBFprogram \xC3;\r\n");
      },
      noMapping },
    { "odd_utf16",
      [](const std::string &folder, FakeView &) {
          return fileHolding(folder, std::string_view("\xFF\xFEp\0r", 5));
      },
      noMapping },
    { "editor_refuses",
      [](const std::string &folder, FakeView &view) {
          view.refuseText = true;
          return fileHolding(folder, std::string_view("\xFF\xFEp\0r\0", 6));
      },
      u"Text exceeds memo capacity." },
    // What follows the null character would never reach the editor, and Save would drop it.
    { "null_character_where_the_editor_ends_its_text_at_one",
      [](const std::string &folder, FakeView &view) {
          view.holdsNullCharacters = false;
          return fileHolding(folder, std::string_view("program Zero;\0\r\nend.", 20));
      },
      u"Файл «Other.dpr» содержит нулевой символ, который редактор не может показать." },
};

INSTANTIATE_TEST_SUITE_P(Cases, FailedOpen, testing::ValuesIn(failedOpens), CaseName());

TEST_F(Window, EveryTransitionOfTheCommandStates)
{
    const std::string empty = dir.filePath("Empty.dpr");
    ASSERT_TRUE(writeBytes(empty, ""));
    const std::string project = copyFixture("cli/unsorted-utf8.dpr", "Project.dpr");

    open(project); // Idle -> Loaded
    EXPECT_EQ(form->state(), CommandState::Loaded);
    open(project); // Loaded -> Loaded
    EXPECT_EQ(form->state(), CommandState::Loaded);
    open(empty); // a text of no lines: Loaded -> Idle
    EXPECT_EQ(form->state(), CommandState::Idle);
    open(project);
    sort(); // Loaded -> Sorted
    EXPECT_EQ(form->state(), CommandState::Sorted);
    sort(); // Sorted -> Sorted
    EXPECT_EQ(form->state(), CommandState::Sorted);

    const std::string nowhere = dir.filePath("gone/Project.dpr");
    view.field = u16(nowhere);
    save(); // Sorted -> Save failed
    EXPECT_EQ(form->state(), CommandState::SaveFailed);
    EXPECT_EQ(view.buttons, (ButtonStates{ false, false, true }));
    ASSERT_EQ(view.errors.size(), 1U);
    const std::u16string prefix = u"Cannot create file \"" + u16(nativeFullPath(nowhere)) + u"\". ";
    EXPECT_EQ(view.errors[0].substr(0, prefix.size()), prefix);
    EXPECT_EQ(view.errors[0].back(), u'.');
    // The name joined the history before the write failed.
    EXPECT_EQ(view.items, std::vector<std::u16string>{ u16(nowhere) });

    const std::string fixed = dir.filePath("Fixed.dpr");
    view.field = u16(fixed);
    save(); // Save failed -> Idle
    EXPECT_EQ(form->state(), CommandState::Idle);
    EXPECT_EQ(view.buttons, (ButtonStates{ true, false, false }));
    EXPECT_EQ(fileBytes(fixed), fileBytes(dataPath("cli/sorted-utf8.dpr")));
    EXPECT_EQ(view.items, (std::vector<std::u16string>{ u16(nowhere), u16(fixed) }));
}

// A slip in the field's list must not overwrite another project: a save to an existing file
// other than the one the text came from asks first. No writes nothing and leaves everything as
// it was before Save; Yes writes as any save does.
TEST_F(Window, SavingOverAnotherFileAsksFirst)
{
    const std::string project = copyFixture("cli/unsorted-utf8.dpr", "A.dpr");
    const std::string other = copyFixture("cli/unsorted-utf16le.dpr", "B.dpr");
    const std::string otherBytes = fileBytes(other);
    open(project);
    sort();
    view.field = u16(other);
    EXPECT_EQ(fileBytes(other), otherBytes);
    saveAnsweringNoThenYes(other, u"Файл «B.dpr» уже существует. Заменить его?");
}

// Names a save writes without a question: the loaded file however it is named, and names of
// no existing file.
struct SaveTargetCase
{
    std::string name;
    // Makes the name the field holds at Save, given the loaded file and its folder.
    std::string (*target)(const std::string &loaded, const std::string &folder);
    bool written; // false: the save fails as it would without the question
};

class SaveWithoutAQuestion : public Window, public testing::WithParamInterface<SaveTargetCase>
{ };

TEST_P(SaveWithoutAQuestion, WritesAsBefore)
{
    const std::string project = copyFixture("cli/unsorted-utf8.dpr", "A.dpr");
    open(project);
    sort();
    const std::string target = GetParam().target(project, dir.path());
    if (target.empty())
        GTEST_SKIP() << "this system cannot make the name";
    view.field = u16(target);
    save();

    EXPECT_TRUE(view.questions.empty());
    if (GetParam().written) {
        EXPECT_TRUE(view.errors.empty());
        EXPECT_EQ(form->state(), CommandState::Idle);
        EXPECT_EQ(fileBytes(target), fileBytes(dataPath("cli/sorted-utf8.dpr")));
    } else {
        EXPECT_EQ(view.errors.size(), 1U);
        EXPECT_EQ(form->state(), CommandState::SaveFailed);
    }
}

enum class LinkKind { Symbolic, Hard };

// `name`, made a link to `target`; empty where this system makes no such link.
std::string linkTo(const std::string &target, const std::string &name, LinkKind kind)
{
    std::error_code error;
    if (kind == LinkKind::Symbolic)
        std::filesystem::create_symlink(toPath(target), toPath(name), error);
    else
        std::filesystem::create_hard_link(toPath(target), toPath(name), error);
    return error ? std::string() : name;
}

const SaveTargetCase saveTargets[] = {
    { "the_loaded_file", [](const std::string &loaded, const std::string &) { return loaded; },
      true },
    { "the_loaded_file_by_another_path",
      [](const std::string &, const std::string &folder) {
          std::filesystem::create_directory(toPath(folder + "/sub"));
          return folder + "/sub/../A.dpr";
      },
      true },
    { "a_link_to_the_loaded_file",
      [](const std::string &loaded, const std::string &folder) {
          return linkTo(loaded, folder + "/Link.dpr", LinkKind::Symbolic);
      },
      true },
    { "a_hard_link_to_the_loaded_file",
      [](const std::string &loaded, const std::string &folder) {
          return linkTo(loaded, folder + "/Hard.dpr", LinkKind::Hard);
      },
      true },
    // The same file where names ignore letter case, a new one where they do not: no question
    // either way.
    { "the_loaded_name_in_other_letters",
      [](const std::string &, const std::string &folder) { return folder + "/a.DPR"; }, true },
    { "a_new_name",
      [](const std::string &, const std::string &folder) { return folder + "/New.dpr"; }, true },
    { "a_folder", [](const std::string &, const std::string &folder) { return folder; }, false },
};

INSTANTIATE_TEST_SUITE_P(Names, SaveWithoutAQuestion, testing::ValuesIn(saveTargets), CaseName());

// What another program may do to the loaded file between Open and Save.
struct ChangeCase
{
    std::string name;
    void (*change)(const std::string &loaded, const std::string &folder);
};

class ChangedSinceOpen : public Window, public testing::WithParamInterface<ChangeCase>
{ };

// The IDE and Kelvane often have one project open: a save over a file written, replaced or
// removed since Open asks first, No keeping what the other program wrote.
TEST_P(ChangedSinceOpen, AsksBeforeReplacingIt)
{
    const std::string project = copyFixture("cli/unsorted-utf8.dpr", "R.dpr");
    open(project);
    sort();
    GetParam().change(project, dir.path());
    saveAnsweringNoThenYes(project,
                           u"Файл «R.dpr» был изменён другой программой после открытия. "
                           u"Заменить его?");
}

// The last-write time moved well past any file system's resolution.
void touchLater(const std::string &name)
{
    const std::filesystem::path path = toPath(name);
    std::filesystem::last_write_time(
            path, std::filesystem::last_write_time(path) + std::chrono::hours(1));
}

const ChangeCase changes[] = {
    { "rewritten_to_another_size",
      [](const std::string &loaded, const std::string &) {
          EXPECT_TRUE(writeBytes(loaded, fileBytes(loaded) + "// added\r\n"));
      } },
    { "rewritten_to_the_same_size_later",
      [](const std::string &loaded, const std::string &) {
          std::string bytes = fileBytes(loaded);
          bytes.back() = bytes.back() == 'x' ? 'y' : 'x';
          EXPECT_TRUE(writeBytes(loaded, bytes));
          touchLater(loaded);
      } },
    // A save through a temporary file, as editors and git make it: the same size and time,
    // another file.
    { "replaced_by_a_copy_with_its_size_and_time",
      [](const std::string &loaded, const std::string &folder) {
          const std::string fresh = folder + "/fresh";
          EXPECT_TRUE(writeBytes(fresh, fileBytes(loaded)));
          std::filesystem::last_write_time(toPath(fresh),
                                           std::filesystem::last_write_time(toPath(loaded)));
          std::filesystem::rename(toPath(fresh), toPath(loaded));
      } },
    { "removed",
      [](const std::string &loaded, const std::string &) {
          std::filesystem::remove(toPath(loaded));
      } },
};

INSTANTIATE_TEST_SUITE_P(Changes, ChangedSinceOpen, testing::ValuesIn(changes), CaseName());

// A button or a key runs its command only while the button is enabled: nothing happens
// otherwise, not even an error box.
TEST_F(Window, ACommandRunsOnlyWhileItsButtonIsEnabled)
{
    const std::string project = copyFixture("cli/unsorted-utf8.dpr", "Project.dpr");
    const std::string other = copyFixture("cli/unsorted-utf16le.dpr", "Other.dpr");
    view.field = u16(project);
    sort(); // Idle: only Open
    save();
    EXPECT_EQ(view.editor, u"...");
    EXPECT_EQ(fileBytes(project), fileBytes(dataPath("cli/unsorted-utf8.dpr")));

    open(project);
    save(); // Loaded: no Save yet
    EXPECT_EQ(fileBytes(project), fileBytes(dataPath("cli/unsorted-utf8.dpr")));
    sort();
    const std::u16string sorted = view.editor;
    open(other); // Sorted: Open waits for a save
    EXPECT_EQ(view.editor, sorted);
    EXPECT_EQ(form->state(), CommandState::Sorted);
    EXPECT_TRUE(view.errors.empty());
    EXPECT_EQ(view.dialogsShown, 0);
}

TEST_F(Window, TheHistoryKeepsTheLastEightNamesOnceEach)
{
    const std::string project = copyFixture("cli/unsorted-utf8.dpr", "Project.dpr");
    std::vector<std::u16string> expected;
    for (int i = 0; i < 10; ++i) {
        open(project);
        sort();
        const std::string name = dir.filePath("P" + std::to_string(i) + ".dpr");
        view.field = u16(name);
        save();
        expected.push_back(u16(name));
        // The same name in other letters is not added again.
        open(project);
        sort();
        std::u16string upper = u16(name);
        upper.back() = u'R';
        view.field = upper;
        save();
    }
    expected.erase(expected.begin(), expected.end() - 8);
    EXPECT_EQ(view.items, expected);
}

TEST_F(Window, SettingsSurviveARestart)
{
    view.place = { 120, 80, 900, 700 };
    view.items = { u"C:\\First.dpr", u"C:\\Second.dpr" };
    view.field = u"Third.dpr";
    closeWindow();
    EXPECT_EQ(settings.sections, std::vector<std::u16string>({ u"Main.Form", u"Main.Form" }));
    EXPECT_EQ(settings.commits, 1); // at the close request; the end owes nothing more
    EXPECT_EQ(std::get<std::int64_t>(settings.values[u"PixelsPerInch"]), 96);

    start();
    EXPECT_EQ(view.place, (Rect{ 120, 80, 900, 700 }));
    EXPECT_EQ(view.items, (std::vector<std::u16string>{ u"C:\\First.dpr", u"C:\\Second.dpr" }));
    EXPECT_EQ(view.field, u"Third.dpr");
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(Window, DestroyedWithoutACloseRequestStillRemembers)
{
    view.field = u"Typed.dpr";
    form->run(&MainForm::FormDestroy);
    start();
    EXPECT_EQ(view.field, u"Typed.dpr");
}

TEST_F(Window, AFailedSettingsWriteIsShownOnce)
{
    settings.failCommit = true;
    form->run(&MainForm::FormCloseQuery);
    form->run(&MainForm::FormDestroy);
    EXPECT_EQ(view.errors,
              std::vector<std::u16string>{ u"Cannot save the window settings to \"HKCU\\Test\"" });
}

TEST_F(Window, ASizeStoredAtAnotherResolutionKeepsItsSizeInInches)
{
    settings.values = { { u"Width", std::int64_t(1173) },
                        { u"Height", std::int64_t(921) },
                        { u"PixelsPerInch", std::int64_t(144) } };
    start();
    EXPECT_EQ(view.place.width, 782);
    EXPECT_EQ(view.place.height, 614);
}

// A remembered size too small for any use is raised to the design's smallest client area at the
// window's resolution, with the frame where the window's place counts one.
TEST_F(Window, ARememberedSizeBelowTheSmallestIsRaisedToIt)
{
    settings.values = { { u"Width", std::int64_t(1) }, { u"Height", std::int64_t(1) } };
    start();
    EXPECT_EQ(view.place, (Rect{ 0, 0, 400, 300 }));

    FakeView framed;
    framed.ppi = 144;
    framed.placeFrame = { 8, 31, 8, 8 };
    settings.values = { { u"Left", std::int64_t(10) },
                        { u"Top", std::int64_t(20) },
                        { u"Width", std::int64_t(500) },
                        { u"Height", std::int64_t(2000) },
                        { u"PixelsPerInch", std::int64_t(144) } };
    start(framed);
    EXPECT_EQ(view.place.width, 600 + 16);
    EXPECT_EQ(view.place.height, 2000); // large enough stays
}

// Values the window never wrote: each is skipped, the others still apply, and it starts.
struct HostileCase
{
    std::string name;
    Values values;
    Rect place;
    std::vector<std::u16string> items;
    std::u16string text;
};

class HostileSettings : public Window, public testing::WithParamInterface<HostileCase>
{ };

TEST_P(HostileSettings, KeepTheDesignedValues)
{
    settings.values = GetParam().values;
    start();
    EXPECT_EQ(view.place, GetParam().place);
    EXPECT_EQ(view.items, GetParam().items);
    EXPECT_EQ(view.field, GetParam().text);
    EXPECT_EQ(form->state(), CommandState::Idle);
    EXPECT_TRUE(view.errors.empty());
}

// "File<first>.dpr" to "File<count - 1>.dpr".
std::vector<std::u16string> manyNames(int count, int first = 0)
{
    std::vector<std::u16string> names;
    for (int i = first; i < count; ++i)
        names.push_back(u"File" + u16(std::to_string(i)) + u".dpr");
    return names;
}

const Rect designed{ 0, 0, 782, 614 };

INSTANTIATE_TEST_SUITE_P(
        Cases, HostileSettings,
        testing::Values(HostileCase{ "wrong_kinds",
                                     { { u"Height", u"tall" },
                                       { u"Left", std::vector<std::u16string>{ u"1", u"2" } },
                                       { u"Top", std::int64_t(10) },
                                       { u"cbFile.Text",
                                         std::vector<std::u16string>{ u"a", u"b" } },
                                       { u"cbFile.Items", std::int64_t(3) } },
                                     designed,
                                     {},
                                     u"..." },
                        HostileCase{ "absurd_sizes",
                                     { { u"Width", std::int64_t(2'000'000'000) },
                                       { u"Height", std::int64_t(-5) },
                                       { u"PixelsPerInch", std::int64_t(0) },
                                       { u"Left", std::int64_t(-1) << 40 },
                                       { u"Top", std::int64_t(0) } },
                                     designed,
                                     {},
                                     u"..." },
                        HostileCase{ "resolution_beyond_screens",
                                     { { u"Width", std::int64_t(800) },
                                       { u"PixelsPerInch", std::int64_t(1'000'000) } },
                                     { 0, 0, 800, 614 },
                                     {},
                                     u"..." },
                        HostileCase{ "huge_history",
                                     { { u"cbFile.Items", manyNames(10'000) } },
                                     designed,
                                     manyNames(10'000, 10'000 - 8),
                                     u"..." },
                        HostileCase{ "name_longer_than_any_path",
                                     { { u"cbFile.Text", std::u16string(100'000, u'x') },
                                       { u"cbFile.Items",
                                         std::vector<std::u16string>{ std::u16string(100'000, u'x'),
                                                                      u"A.dpr" } } },
                                     designed,
                                     { u"A.dpr" },
                                     u"..." }),
        CaseName());

// A place remembered on a monitor since unplugged comes back on the screen that is left.
TEST_F(Window, APlaceOffEveryScreenComesBackOnTheScreen)
{
    settings.values = { { u"Left", std::int64_t(2500) },
                        { u"Top", std::int64_t(1500) },
                        { u"Width", std::int64_t(782) },
                        { u"Height", std::int64_t(614) } };
    start();
    EXPECT_EQ(view.place, (Rect{ 249, 106, 782, 614 }));
}

// The rule itself, on screens of our own: a frame 4 pixels wide with a 30-pixel title bar.
struct PlaceCase
{
    std::string name;
    Rect client;
    std::vector<Rect> screens;
    Rect expected;
};

class ReachablePlace : public testing::TestWithParam<PlaceCase>
{ };

TEST_P(ReachablePlace, PutsTheTitleBarWhereItCanBeGrabbed)
{
    EXPECT_EQ(reachablePlace(GetParam().client, { 4, 30, 4, 4 }, GetParam().screens),
              GetParam().expected);
}

const Rect laptop{ 0, 0, 1280, 800 };

INSTANTIATE_TEST_SUITE_P(Cases, ReachablePlace,
                         testing::Values(PlaceCase{ "visible_place_stays",
                                                    { 100, 100, 782, 614 },
                                                    { laptop },
                                                    { 100, 100, 782, 614 } },
                                         // Enough of the title bar to grab at a corner: the place
                                         // is the user's choice.
                                         PlaceCase{ "partly_visible_place_stays",
                                                    { 1240, 12, 782, 614 },
                                                    { laptop },
                                                    { 1240, 12, 782, 614 } },
                                         PlaceCase{ "unplugged_monitor",
                                                    { 2500, 1500, 782, 614 },
                                                    { laptop },
                                                    { 249, 106, 782, 614 } },
                                         PlaceCase{ "larger_than_the_screen",
                                                    { 3000, 100, 1600, 1000 },
                                                    { laptop },
                                                    { 4, 30, 1272, 766 } },
                                         PlaceCase{ "title_bar_above_the_screen",
                                                    { 100, 5, 782, 614 },
                                                    { laptop },
                                                    { 249, 106, 782, 614 } },
                                         PlaceCase{ "title_bar_sliver_at_the_edge",
                                                    { 1260, 100, 782, 614 },
                                                    { laptop },
                                                    { 249, 106, 782, 614 } },
                                         PlaceCase{ "second_monitor_still_there",
                                                    { 2500, 500, 782, 614 },
                                                    { laptop, { 1280, 0, 1920, 1080 } },
                                                    { 2500, 500, 782, 614 } },
                                         PlaceCase{ "nearest_of_two_monitors",
                                                    { -2900, 300, 782, 614 },
                                                    { laptop, { -1920, 0, 1920, 1080 } },
                                                    { -1350, 246, 782, 614 } },
                                         PlaceCase{ "no_screens_known",
                                                    { 2500, 1500, 782, 614 },
                                                    {},
                                                    { 2500, 1500, 782, 614 } }),
                         CaseName());

TEST(ErrorBox, TitleAndText)
{
    EXPECT_EQ(applicationTitle(u"C:\\Program Files\\KELVANE.EXE"), u"Kelvane");
    EXPECT_EQ(applicationTitle(u"/usr/bin/KELVANE.bin.old"), u"Kelvane");
    EXPECT_EQ(applicationTitle(u"/opt/Kelvane"), u"Kelvane");

    const std::pair<std::u16string, std::u16string> cases[] = {
        { u"Stream write error", u"Stream write error." },
        { u"Ends with a full stop.", u"Ends with a full stop." },
        { u"Ends with a bracket)", u"Ends with a bracket)" }, // ')' is 41
        { u"Ends with a slash/", u"Ends with a slash/." }, // '/' is 47
        { u"Ends in 7", u"Ends in 7." },
        { u"", u"" },
    };
    for (const auto &[message, shown] : cases)
        EXPECT_EQ(errorBoxText(message), shown);
}

// A command's work shows the busy cursor; the dialog, the question and the error box, which wait
// for the user, never do, and no command leaves the window busy.
TEST_F(Window, TheBusyCursorShowsDuringTheWorkOnly)
{
    const std::string project = copyFixture("cli/unsorted-utf8.dpr", "A.dpr");
    const std::string other = copyFixture("cli/unsorted-utf8.dpr", "B.dpr");
    view.answers.push_back(u16(project));
    open(""); // the dialog, then the load
    sort();
    view.field = u16(other);
    view.replaceAnswer = true;
    save(); // the question, then the write
    open(dir.filePath("Missing.dpr")); // the load, then the error box

    EXPECT_EQ(view.calls,
              (std::vector<std::u16string>{ u"runOpenDialog", u"setEditorText busy",
                                            u"replaceEditorText busy", u"askYesNo",
                                            u"setFileItems busy", u"showErrorBox" }));
    EXPECT_FALSE(view.busy);
}

// The boundary catches whatever a handler throws, not only the program's own errors.
TEST_F(Window, TheBoundaryShowsAnyFailure)
{
    view.field = u16(dir.path()) + u"/\xD800.dpr"; // a name no system takes
    form->run(&MainForm::btOpenClick);
    ASSERT_EQ(view.errors.size(), 1U);
    EXPECT_EQ(view.captions, std::vector<std::u16string>{ u"Kelvane" });
    EXPECT_EQ(form->state(), CommandState::Idle);
}

// The Win32 window is built from the design table: its places are what the design says.
TEST(Design, AnchoredPlacesFollowTheWindowAndTheResolution)
{
    const design::Control &field = design::controls[1];
    const design::Control &button = design::controls[2];
    const design::Control &editor = design::controls[5];
    EXPECT_EQ(design::anchoredPlace(field, 982, 714, 96, 653, 22), (Rect{ 8, 13, 853, 22 }));
    EXPECT_EQ(design::anchoredPlace(button, 982, 714, 96, 107, 33), (Rect{ 867, 47, 107, 33 }));
    EXPECT_EQ(design::anchoredPlace(editor, 982, 714, 96, 653, 565), (Rect{ 8, 41, 853, 665 }));
    // At 144 pixels per inch every designed value is half as large again.
    EXPECT_EQ(design::anchoredPlace(editor, 1173, 921, 144, 0, 0), (Rect{ 12, 62, 980, 848 }));
}

} // namespace
