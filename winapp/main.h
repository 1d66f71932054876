#pragma once

#include "winapp/controls.h"
#include "winapp/holders.h"
#include "window/mainform.h"
#include "window/mainview.h"

#include <windows.h>

#include <array>
#include <memory>
#include <string>

// The main window on Win32: one window class whose procedure hands each message to a named
// handler, the designed controls made from the control table (controls.h) and scaled to the
// window's DPI, and the window's behaviour (MainForm) bound to them. The object lives as long
// as its window and is deleted at WM_NCDESTROY; from outside it is reached through the
// window's handle only, which outlives nothing it points to.
class TMainFM final : private MainView
{
public:
    // Registers the window class; false when the system refuses.
    static bool registerClass(HINSTANCE instance);
    // Creates the window, hidden, with its controls, and runs FormCreate; `storage` must outlive
    // it. Null when the window cannot be made, after a message box has said why.
    static HWND create(HINSTANCE instance, const SettingsManager &storage);
    // Restores the remembered settings and shows `window`.
    static void show(HWND window, int showCommand);
    // Lets the keyboard habits of `window` handle `message`: Enter in the field and on a button,
    // the tab order, the accelerators. True when it was handled and must not be dispatched;
    // false once the window is gone.
    static bool preTranslate(HWND window, MSG &message);

private:
    static constexpr std::size_t controlCount = controls::table.size();

    TMainFM(HWND window, const SettingsManager &storage);
    static TMainFM *of(HWND window);

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    // The message handlers.
    bool onCreate();
    void onSize();
    void onCommand(int id, int code, HWND control);
    void onGetMinMaxInfo(MINMAXINFO &limits) const;
    void onDpiChanged(int dpi, const RECT &suggested);
    void onClose();
    void onDestroy();
    void onActivate(bool active);

    // What onCreate and onDpiChanged make; each false when the system refuses, with `m_failure`
    // saying what could not be made.
    bool createControls();
    bool applyFonts();
    bool applyGlyphs();
    bool createTips();
    void refuseCreation() const;

    void layout();
    void runCommand(design::Command command);
    void completeFileName();
    void hideSortNote();
    bool handleKey(MSG &message);

    // MainView.
    void setOpenEnabled(bool enabled) override;
    void setSortEnabled(bool enabled) override;
    void setSaveEnabled(bool enabled) override;
    std::u16string fileText() const override;
    void setFileText(std::u16string_view text) override;
    std::vector<std::u16string> fileItems() const override;
    void setFileItems(const std::vector<std::u16string> &items) override;
    std::u16string editorText() const override;
    void setEditorText(std::u16string_view text) override;
    void replaceEditorText(std::u16string_view text) override;
    // The edit control ends its text at a null character.
    bool editorHoldsNullCharacters() const override { return false; }
    void highlightLines(const std::vector<std::ptrdiff_t> &lines) override;
    void showSortNote(std::u16string_view note) override;
    void setBusy(bool busy) override;
    void setVersionText(std::u16string_view text) override;
    std::optional<std::u16string> runOpenDialog(const OpenDialogOptions &options) override;
    void showErrorBox(std::u16string_view caption, std::u16string_view text) override;
    bool askYesNo(std::u16string_view caption, std::u16string_view question) override;
    std::u16string executablePath() const override;
    Rect windowPlace() const override;
    int pixelsPerInch() const override;
    Margins windowFrame() const override;
    void setWindowSize(int width, int height) override;
    void setWindowPlace(const Rect &place) override;

    void setButtonEnabled(HWND button, bool enabled);

    // The designed controls, under their design names.
    HWND control(std::size_t index) const { return m_controls.at(index); }
    HWND laVersion() const { return control(controls::indexOf("laVersion")); }
    HWND cbFile() const { return control(controls::indexOf("cbFile")); }
    HWND btSort() const { return control(controls::indexOf("btSort")); }
    HWND btSave() const { return control(controls::indexOf("btSave")); }
    HWND btOpen() const { return control(controls::indexOf("btOpen")); }
    HWND mmProject() const { return control(controls::indexOf("mmProject")); }

    HWND m_window;
    const SettingsManager &m_storage;
    int m_dpi = design::pixelsPerInch;
    std::array<HWND, controlCount> m_controls{};
    HWND m_tooltip = nullptr; // the buttons' tips
    HWND m_note = nullptr; // the Sort note's balloon
    std::wstring m_noteText;
    bool m_busy = false; // a command works: the wait cursor over the window
    HCURSOR m_cursorBefore = nullptr; // the cursor the wait cursor stands in for
    bool m_completing = false; // the field's text is being completed, not typed
    bool m_deleting = false; // the last key in the field removed text: nothing to complete
    HWND m_lastFocus = nullptr; // where the focus goes back to when the window is activated
    std::u16string m_failure; // what onCreate could not make

    // Released with the object, after the child windows that use them.
    holders::Font m_font;
    holders::Font m_editorFont;
    std::array<holders::ImageList, controlCount> m_glyphs; // a button's glyphs, by its index
    holders::Accelerators m_accelerators;

    std::unique_ptr<MainForm> m_form;
};
