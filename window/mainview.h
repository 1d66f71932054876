#pragma once

#include "window/geometry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The settings of an open dialog, in a form neither toolkit owns: each window turns it into its
// own dialog's.
struct OpenDialogOptions
{
    std::u16string filter; // "description|pattern", pairs separated by "|"
    std::u16string defaultExt; // handed on unchanged, leading dot included
};

// What the window's behaviour (MainForm) needs of a window: its controls, its dialogs and its
// place on the screen, as operations. The Qt window and the Win32 window each answer them with
// their own controls; the behaviour's tests answer them with a fake. None of them may throw
// except where said.
class MainView
{
public:
    virtual ~MainView() = default;

    // The three buttons.
    virtual void setOpenEnabled(bool enabled) = 0;
    virtual void setSortEnabled(bool enabled) = 0;
    virtual void setSaveEnabled(bool enabled) = 0;

    // The file name field (cbFile): its text and its drop-down list.
    virtual std::u16string fileText() const = 0;
    virtual void setFileText(std::u16string_view text) = 0;
    virtual std::vector<std::u16string> fileItems() const = 0;
    // Replaces the list, leaving the field's text as it is.
    virtual void setFileItems(const std::vector<std::u16string> &items) = 0;

    // The editor (mmProject). Its text has CR LF line breaks both ways.
    virtual std::u16string editorText() const = 0;
    // Puts a newly read text in, with nothing to undo. Throws Error when the editor cannot hold
    // it; the editor then keeps its text.
    virtual void setEditorText(std::u16string_view text) = 0;
    // Replaces the whole text as one edit, which one undo takes back. Throws as setEditorText.
    virtual void replaceEditorText(std::u16string_view text) = 0;
    // Whether the editor keeps a text's null characters and what follows them; one that ends
    // its text at the first is never given such a text.
    virtual bool editorHoldsNullCharacters() const { return true; }
    // Marks the text's lines at these indexes quietly; an empty list removes the marks. A view
    // whose editor cannot mark lines does nothing.
    virtual void highlightLines(const std::vector<std::ptrdiff_t> &lines) = 0;
    // Says why a Sort left the text as it was, near the Sort button and without a box to
    // dismiss; the empty note hides it.
    virtual void showSortNote(std::u16string_view note) = 0;

    // The busy cursor over the window while `busy`: a command's work may take seconds on a large
    // project, and the window answers nothing meanwhile. Never set while a dialog or a box waits
    // for the user.
    virtual void setBusy(bool busy) = 0;

    // The version label (laVersion); it keeps its right edge as its width follows the text.
    virtual void setVersionText(std::u16string_view text) = 0;

    // The open dialog (dgOpen): the full name of the file the user confirmed, or nothing.
    virtual std::optional<std::u16string> runOpenDialog(const OpenDialogOptions &options) = 0;
    // A message box with an OK button and an error icon.
    virtual void showErrorBox(std::u16string_view caption, std::u16string_view text) = 0;
    // A question box with the system's Yes and No buttons, No the default: true for Yes.
    virtual bool askYesNo(std::u16string_view caption, std::u16string_view question) = 0;
    // The running program's file, for the error box's caption.
    virtual std::u16string executablePath() const = 0;

    // The window's place and size as they are remembered, and the pixels per inch they are in.
    virtual Rect windowPlace() const = 0;
    virtual int pixelsPerInch() const = 0;
    // The frame that windowPlace counts around the client area: none (the default) where it
    // gives the client area itself.
    virtual Margins windowFrame() const { return {}; }
    // Gives the window this size, leaving its place to the system.
    virtual void setWindowSize(int width, int height) = 0;
    // Puts the window at `place` (as windowPlace gives it), or, where that is on no screen, on
    // the nearest screen (reachablePlace).
    virtual void setWindowPlace(const Rect &place) = 0;
};
