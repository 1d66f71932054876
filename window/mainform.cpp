#include "window/mainform.h"

#include "common/error.h"
#include "common/filehistory.h"
#include "common/projecttext.h"
#include "platform/utf.h"
#include "versioninfo/versioninfo.h"
#include "window/errorbox.h"
#include "window/texts.h"

#include "platform/platform.h"

#include <filesystem>

ButtonStates buttonStates(CommandState state)
{
    switch (state) {
    case CommandState::Idle:
        return { true, false, false };
    case CommandState::Loaded:
        return { true, true, false };
    case CommandState::Sorted:
        return { false, true, true };
    case CommandState::SaveFailed:
        return { false, false, true };
    }
    return { true, false, false };
}

const OpenDialogOptions &openDialogOptions()
{
    // Projects first and chosen at start; packages are sorted too, and any other name may hold
    // a project.
    static const OpenDialogOptions options{ u"Проект Delphi|*.dpr|Пакет Delphi|*.dpk|Все файлы|*.*",
                                            u".dpr" };
    return options;
}

std::u16string sortNote(const SortReport &report)
{
    if (report.changed)
        return {};
    switch (report.outcome) {
    case SortReport::Outcome::NoClause:
        if (report.unreadable)
            return texts::unreadableClause(*report.unreadable, report.package);
        return std::u16string(report.package ? texts::noContainsClause : texts::noUsesClause);
    case SortReport::Outcome::NoUnitLines:
        return std::u16string(report.package ? texts::noPackageUnits : texts::noProjectUnits);
    case SortReport::Outcome::Processed:
        return std::u16string(texts::alreadyInOrder);
    case SortReport::Outcome::TooLarge:
        break; // an error, not a note
    }
    return {};
}

namespace {

// The last name of a path, as the user sees the file: "B.dpr" of "C:\Projects\B.dpr". Read
// as the system reads paths, so a backslash separates names only where it is a separator.
std::u16string lastName(const std::string &fileName)
{
    const std::u8string name =
            std::filesystem::path(std::u8string(fileName.begin(), fileName.end()))
                    .filename()
                    .u8string();
    return utf::fromUtf8(std::string(name.begin(), name.end()));
}

// The busy cursor for as long as it lives: around a command's work, never around a question.
class BusyCursor
{
public:
    explicit BusyCursor(MainView &view) : m_view(view) { m_view.setBusy(true); }
    ~BusyCursor() { m_view.setBusy(false); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    MainView &m_view;
};

} // namespace

MainForm::MainForm(MainView &view, const SettingsManager &storage, std::ptrdiff_t capacity)
    : m_view(view), m_propMain(storage, view), m_capacity(capacity)
{
    setState(CommandState::Idle);
}

void MainForm::setState(CommandState state)
{
    m_state = state;
    const ButtonStates enabled = buttonStates(state);
    m_view.setOpenEnabled(enabled.open);
    m_view.setSortEnabled(enabled.sort);
    m_view.setSaveEnabled(enabled.save);
}

void MainForm::highlight(std::vector<std::ptrdiff_t> lines)
{
    m_highlighted = std::move(lines);
    m_view.highlightLines(m_highlighted);
}

void showHandlerFailure(MainView &view)
{
    const ErrorBox box = currentErrorBox(view.executablePath());
    view.showErrorBox(box.caption, box.text);
}

void MainForm::run(void (MainForm::*handler)())
{
    try {
        (this->*handler)();
    } catch (...) {
        showHandlerFailure(m_view);
    }
}

void MainForm::command(design::Command command)
{
    const ButtonStates enabled = buttonStates(m_state);
    switch (command) {
    case design::Command::Open:
        if (enabled.open)
            run(&MainForm::btOpenClick);
        break;
    case design::Command::Sort:
        if (enabled.sort)
            run(&MainForm::btSortClick);
        break;
    case design::Command::Save:
        if (enabled.save)
            run(&MainForm::btSaveClick);
        break;
    }
}

void MainForm::FormCreate()
{
    m_view.setVersionText(FormatVersionText(GetFileVersionText()));
}

std::u16string MainForm::openFileName()
{
    const std::u16string field = m_view.fileText();
    if (field.empty()) {
        std::optional<std::u16string> chosen = m_view.runOpenDialog(openDialogOptions());
        if (!chosen)
            return {};
        m_view.setFileText(*chosen);
        return std::move(*chosen);
    }
    // A folder, or a name that names nothing, leaves the name empty: the load then fails with
    // the system's reason for an empty name.
    return platform::isFile(utf::toUtf8(field)) ? field : std::u16string();
}

void MainForm::btOpenClick()
{
    const std::string fileName = utf::toUtf8(openFileName());
    const BusyCursor busy(m_view);
    // A failed Open leaves everything as it was, the encoding the next Save writes with
    // included: a file is only ever written in an encoding it was read in.
    std::optional<platform::FileStamp> stamp;
    LoadedText loaded = loadProjectFile(fileName, m_ansiCodePage, m_capacity, &stamp);
    // An editor that ends its text at a null character would show a part of it, and Save would
    // write that part over the whole file.
    if (!m_view.editorHoldsNullCharacters() && loaded.text.find(u'\0') != std::u16string::npos)
        throw Error(utf::toUtf8(texts::nullCharacter(lastName(fileName))));
    m_view.setEditorText(loaded.text);
    m_encoding = loaded.encoding;
    // In full, so that a later change of the current folder (a file dialog's) cannot make it
    // name another file.
    m_loadedFile = platform::fullPath(fileName);
    m_loadedStamp = stamp;
    highlight({});
    m_view.showSortNote({}); // a note speaks of the text it was given for
    // Loaded from Idle or Loaded: Open is enabled and Save disabled in both, and stay so.
    setState(ProjectText::hasLines(loaded.text) ? CommandState::Loaded : CommandState::Idle);
}

void MainForm::btSortClick()
{
    const BusyCursor busy(m_view);
    ProjectText text(m_view.editorText());
    const SortReport report =
            SortUsesBlock(text, SortOptions{ .keepFirst = {}, .capacity = m_capacity });
    if (report.outcome == SortReport::Outcome::TooLarge)
        throw Error::tooLarge();
    if (report.changed)
        m_view.replaceEditorText(text.text());
    highlight(report.fixedLines);
    m_view.showSortNote(sortNote(report));
    setState(CommandState::Sorted);
}

bool MainForm::isLoadedFile(const std::string &fileName) const
{
    return platform::sameFile(fileName, m_loadedFile)
            || platform::fullPath(fileName) == m_loadedFile;
}

bool MainForm::mayWrite(const std::string &fileName)
{
    const std::u16string caption = applicationTitle(m_view.executablePath());
    // The IDE or a git pull may have written the project since it was opened: saving over it
    // without a word would lose what they wrote. Only what the system reports is compared, so
    // a write that keeps the size within the resolution of the file's time goes unseen.
    if (isLoadedFile(fileName)) {
        return platform::fileStamp(fileName) == m_loadedStamp
                || m_view.askYesNo(caption, texts::changedQuestion(lastName(fileName)));
    }
    // The field names whatever was picked or typed last: one slip in its list must not
    // overwrite another project with this one's text.
    return !platform::isFile(fileName)
            || m_view.askYesNo(caption, texts::replaceQuestion(lastName(fileName)));
}

void MainForm::btSaveClick()
{
    const std::u16string fileName = m_view.fileText();
    const std::string target = utf::toUtf8(fileName);
    if (!mayWrite(target))
        return; // declined: nothing written, nothing remembered, the states as they were
    const BusyCursor busy(m_view);
    // Sort is disabled before anything can fail; should the write fail, Open stays disabled
    // and Save enabled, so the user corrects the name and saves again.
    setState(CommandState::SaveFailed);
    FileHistory history(m_view.fileItems());
    UpdateFileHistory(history, fileName);
    m_view.setFileItems(history.entries());
    saveProjectFile(target, ProjectText(m_view.editorText()), linebreaks::Style::CrLf, m_encoding,
                    m_ansiCodePage);
    // What this save wrote is what the next one compares with.
    m_loadedFile = platform::fullPath(target);
    m_loadedStamp = platform::fileStamp(target);
    setState(CommandState::Idle);
}

void MainForm::FormShow()
{
    m_propMain.formShow();
}

void MainForm::FormCloseQuery()
{
    m_propMain.formCloseQuery();
}

void MainForm::FormDestroy()
{
    m_propMain.formDestroy();
}
