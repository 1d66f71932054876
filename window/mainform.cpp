#include "mainform.h"

#include "error.h"
#include "errorbox.h"
#include "filehistory.h"
#include "projecttext.h"
#include "utf.h"
#include "versioninfo.h"

#include <filesystem>
#include <system_error>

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
    static const OpenDialogOptions options{ u"Проект Delphi|*.dpr", u".dpr" };
    return options;
}

std::u16string sortNote(const SortReport &report)
{
    if (report.changed)
        return {};
    switch (report.outcome) {
    case SortReport::Outcome::NoClause:
        return report.package ? u"No contains clause found; the text is unchanged"
                              : u"No uses clause found; the text is unchanged";
    case SortReport::Outcome::NoUnitLines:
        return report.package ? u"The contains clause lists no units (Name in 'path'); the text "
                                u"is unchanged"
                              : u"The uses clause lists no project units (Name in 'path'); the "
                                u"text is unchanged";
    case SortReport::Outcome::Processed:
        return u"The project units are already in order";
    case SortReport::Outcome::TooLarge:
        break; // an error, not a note
    }
    return {};
}

namespace {

// Whether `name` names something that can be opened as a file: it exists, following links,
// and is not a folder.
bool namesAFile(std::u16string_view name)
{
    std::error_code error;
    const std::filesystem::file_status status =
            std::filesystem::status(std::filesystem::path(std::u16string(name)), error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

} // namespace

MainForm::MainForm(MainView &view, const SettingsManager &storage)
    : m_view(view), m_propMain(storage, view)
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
    view.showErrorBox(applicationTitle(view.executablePath()),
                      errorBoxText(currentExceptionText()));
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
    return namesAFile(field) ? field : std::u16string();
}

void MainForm::btOpenClick()
{
    const std::u16string fileName = openFileName();
    // A failed Open leaves everything as it was, the encoding the next Save writes with
    // included: a file is only ever written in an encoding it was read in.
    LoadedText loaded = loadProjectFile(utf::toUtf8(fileName), m_ansiCodePage);
    m_view.setEditorText(loaded.text);
    m_encoding = loaded.encoding;
    highlight({});
    m_view.showSortNote({}); // a note speaks of the text it was given for
    // Loaded from Idle or Loaded: Open is enabled and Save disabled in both, and stay so.
    setState(ProjectText(std::move(loaded.text)).lineCount() > 0 ? CommandState::Loaded
                                                                 : CommandState::Idle);
}

void MainForm::btSortClick()
{
    ProjectText text(m_view.editorText());
    const SortReport report = SortUsesBlock(text);
    if (report.outcome == SortReport::Outcome::TooLarge)
        throw Error::tooLarge();
    if (report.changed)
        m_view.replaceEditorText(text.text());
    highlight(report.fixedLines);
    m_view.showSortNote(sortNote(report));
    setState(CommandState::Sorted);
}

void MainForm::btSaveClick()
{
    // Sort is disabled before anything can fail; should the write fail, Open stays disabled
    // and Save enabled, so the user corrects the name and saves again.
    setState(CommandState::SaveFailed);
    const std::u16string fileName = m_view.fileText();
    FileHistory history(m_view.fileItems());
    UpdateFileHistory(history, fileName);
    m_view.setFileItems(history.entries());
    saveProjectFile(utf::toUtf8(fileName), ProjectText(m_view.editorText()),
                    linebreaks::Style::CrLf, m_encoding, m_ansiCodePage);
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
