#pragma once

#include "platform/platform.h"
#include "projectfile/projectfile.h"
#include "sorter/sorter.h"
#include "window/design.h"
#include "window/mainview.h"
#include "window/settings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The enable states of the three commands. Every change of state goes through setState, so
// buttonStates is the one place that says which buttons a state enables.
enum class CommandState {
    Idle, // only Open
    Loaded, // Open and Sort
    Sorted, // Sort and Save: another file can be opened only after a save
    SaveFailed, // only Save, so that the name can be corrected and the save tried again
};

struct ButtonStates
{
    bool open, sort, save;
    bool operator==(const ButtonStates &) const = default;
};
ButtonStates buttonStates(CommandState state);

// The open dialog's settings: projects (the first filter, chosen at start), packages and all
// files, and ".dpr" as the extension a name without one is given.
const OpenDialogOptions &openDialogOptions();

// Why a Sort left the text as it was; empty when it changed something.
std::u16string sortNote(const SortReport &report);

// Shows the exception being handled in `view`'s error box, titled after the program, as the
// platform's default error handler would. Call it only from a catch block.
void showHandlerFailure(MainView &view);

// What the main window does, whatever toolkit draws it: the four handlers, the command states,
// the notes, the remembered settings and the error boundary. A window creates one over itself
// (its MainView) and its settings (regMain), runs FormCreate once its controls exist, and calls
// the handlers through run() from its events.
class MainForm
{
public:
    // `view` and `storage` must outlive the form. `capacity` is the longest text, in code units,
    // that Open loads and Sort makes: the editor's.
    MainForm(MainView &view, const SettingsManager &storage,
             std::ptrdiff_t capacity = MemoCapacity);

    // The handlers. Each throws Error when its command fails, ending it at the failing step.
    void FormCreate();
    void btOpenClick();
    void btSortClick();
    void btSaveClick();

    // The moments the remembered settings are read and written: each show of the window, a
    // close request that goes ahead, and the window's end.
    void FormShow();
    void FormCloseQuery();
    void FormDestroy();

    // The error boundary of a window: runs `handler`; a failure it throws is shown in an error
    // box titled after the program, and nothing escapes.
    void run(void (MainForm::*handler)());
    // Runs the handler of `command` through the error boundary, and only while its button is
    // enabled: a key bound to a command does nothing while the button is disabled.
    void command(design::Command command);

    CommandState state() const { return m_state; }
    // The lines inside the sorted block that are not unit lines, which split the units into
    // runs sorted apart, as indexes of the editor's text. Marked until the next Open or Sort.
    const std::vector<std::ptrdiff_t> &highlightedLines() const { return m_highlighted; }
    // Which code page stands for the system's ANSI code page; empty (the default) is the
    // system's own.
    void setAnsiCodePage(std::string codePage) { m_ansiCodePage = std::move(codePage); }

private:
    void setState(CommandState state);
    void highlight(std::vector<std::ptrdiff_t> lines);
    std::u16string openFileName();
    // Whether the text may be written to `fileName`: a new name, or the file the text was read
    // from as it was read, without a question; that file written, replaced or removed by
    // another program since, or any other existing file, only when the user agrees to replace
    // it.
    bool mayWrite(const std::string &fileName);
    // Whether `fileName` stands where the text was read from: the same file, or the name it
    // had, whatever stands there now.
    bool isLoadedFile(const std::string &fileName) const;

    MainView &m_view;
    PropStorage m_propMain;
    std::ptrdiff_t m_capacity;
    CommandState m_state = CommandState::Idle;
    TextEncoding m_encoding = TextEncoding::Ansi; // the last file opened was in it; saves write it
    std::string m_ansiCodePage;
    std::string m_loadedFile; // the full name of the file the text was read from
    // What the system reported of that file as it was read, or as the last save left it.
    std::optional<platform::FileStamp> m_loadedStamp;
    std::vector<std::ptrdiff_t> m_highlighted;
};
